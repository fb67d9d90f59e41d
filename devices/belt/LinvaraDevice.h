#pragma once

#include "devices/ble/AbstractBleDevice.h"
#include "devices/ble/DeviceCapability.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

class QTimer;

// Settings command of the one- and 16-channel belts (18 bytes on the wire).
struct LinvaraSettings
{
    quint8 mode = 0; // 0 normal, 1 impedance
    quint8 reserved1 = 0;
    quint8 rateCode = 0;
    quint8 reserved2 = 0;
    quint16 channelMask = 0xFFFF;
    quint8 reserved3 = 0;
    quint8 reserved4 = 2;
    quint8 reserved5 = 0x19;
    quint32 reserved6 = 30;
    quint16 reserved7 = 0;
    quint16 reserved8 = 2;
};

// Settings command of the 21-channel belts (15 bytes on the wire).
struct LinvaraSettings21
{
    quint8 mode = 0;
    quint8 reserved1 = 0;
    quint8 rateCode = 0;
    quint8 reserved2 = 0;
    quint32 channelMask = 0xFFFFFFFF;
    quint8 reserved3 = 0;
    quint8 reserved4 = 2;
    quint8 reserved5 = 0;
    quint8 reserved6 = 0;
    quint16 reserved7 = 2;
};

// Settings command of the sensor family (9 bytes on the wire). The fourth field
// is not sent: the mode code of the variant takes its place.
struct EmgTavoSettings
{
    quint8 field1 = 0;
    quint8 field2 = 0x64;
    quint8 field3 = 0;
    quint8 field4 = 0;
    quint8 field5 = 0;
    quint8 field6 = 0;
    quint8 field7 = 2;
    quint8 field8 = 0;
};

// Driver of the second-generation belts (one-, 16- and 21-channel layouts) and
// of the EMG sensor family. Two custom services: a data service notifying
// sample packets (and, on the sensors, eEMG and accelerometer packets) and
// holding the electrode impedances, and a control service taking signed
// settings and stop commands and holding the calibration record.
//
// The settings and stop commands carry a signature made with the family's key.
// The keys are not part of the program: they are installed at run time with
// setFamilyKey() (BeltKeySettings does it from the settings file). Without the
// key of its family a device is not started.
class LinvaraDevice : public AbstractBleDevice
{
    Q_OBJECT
public:
    enum LinvaraType
    {
        BeltFamily = 0,
        SensorFamily = 1
    };
    Q_ENUM(LinvaraType)

    using Block = QList<QList<float>>;

    static const QStringList LQ_ChanNames1;
    static const QStringList LQ_ChanNames16;
    static const QStringList LQ_ChanNames21;
    static const QStringList LQ_ChanNames21Mini;
    static const QStringList ListedUnits;

    // Name of the belt whose layout never changes and which has no impedance.
    static const QString FixedUnitName;

    // Scale factors of the decoders.
    static constexpr double BeltSampleScale = 0.0242076659560245;
    static constexpr double EmgSampleScale = 0.011447318226901655;
    static constexpr double EemgSampleScale = 0.11911881609679141;
    static constexpr double AccelerometerScale = 0.061036087586785685;
    static constexpr double CalibrationDivisor = 1.7881394498431353e-08;
    static constexpr double ImpedanceScale = 0.020457980851329924;
    static constexpr double ImpedanceOffset = 23703.325309687512;
    static constexpr quint32 ImpedanceNoContact = 4294967000u;

    static constexpr int ImpedanceIntervalMs = 1000;
    static constexpr int StopWaitMs = 200;
    static constexpr int SignatureSize = 32;
    static constexpr int KeySize = 16;

    // Bluetooth identifiers of the custom services and characteristics.
    static QBluetoothUuid controlServiceUuid();
    static QBluetoothUuid configurationCharacteristicUuid();
    static QBluetoothUuid commandCharacteristicUuid();
    static QBluetoothUuid dataServiceUuid();
    static QBluetoothUuid dataCharacteristicUuid();
    static QBluetoothUuid spareCharacteristicUuid();
    static QBluetoothUuid impedanceCharacteristicUuid();
    static QBluetoothUuid auxDataCharacteristicUuid();

    LinvaraDevice(const QBluetoothDeviceInfo &info, QObject *parent, QString mode);
    ~LinvaraDevice() override;

    // --- naming and variants ------------------------------------------------
    static QStringList DeviceVariants(QString name);
    static QString subName(QString name);
    static QStringList ValidNames();
    static bool isLinvaraName(QString name);
    static DeviceCapability capabilityByDeviceName(QString name, QString mode);

    // --- keys and signing ---------------------------------------------------
    // Installs the 16-byte key of a family; anything else than 16 bytes removes it.
    // Returns whether a key is installed afterwards.
    static bool setFamilyKey(LinvaraType type, const QByteArray &key);
    static bool hasFamilyKey(LinvaraType type);
    static void clearFamilyKeys();

    // SHA-256 of the command, encrypted with the family's key (AES-128, CBC,
    // zero vector, zero padding): 32 bytes. Empty when the family has no key or
    // the cipher fails.
    static QByteArray signData(QByteArray command, LinvaraType type);
    // The command followed by its signature; empty when it cannot be signed.
    static QByteArray signedMessageBytes(QByteArray command, LinvaraType type);
    static QByteArray ledBytes(unsigned char r, unsigned char g, unsigned char b);

    // Unsigned command bytes.
    static QByteArray settingsCommand(const LinvaraSettings &settings);
    static QByteArray settingsCommand21(const LinvaraSettings21 &settings);
    static QByteArray settingsCommandEMG(const EmgTavoSettings &settings, const QString &variant);
    static QByteArray stopCommand();
    static quint8 emgModeCode(const QString &variant);
    // Rate code of a sampling rate, -1 for a rate the belts do not know.
    static int rateCode(int rate);
    // Colour of a "led=r,g,b" text: each part an unsigned decimal number, clamped to 255.
    static QByteArray ledCommandFromText(const QString &arguments);
    // The LED commands of "blink" with their delays after the command.
    struct BlinkStep
    {
        int delayMs;
        QByteArray colour;
    };
    static const QList<BlinkStep> &blinkSchedule();

    // --- decoders -------------------------------------------------------------
    static int read3BytesToInt(const QByteArray &value, int position);
    static Block ParseData(QByteArray value, int channelCount, int referenceChannel, QList<double> scales,
                           QList<double> offsets, unsigned short *word = nullptr);
    static Block ParseData16to1(QByteArray value, unsigned short *word = nullptr);
    static Block ParseEMGData(QByteArray value, unsigned short *word = nullptr);
    static Block ParseXYZData(QByteArray value, unsigned short *word = nullptr);
    static Block ParseEEMGData(QByteArray value, unsigned short *word = nullptr);
    static Block ParseEEMG_XYZData(QByteArray value, unsigned short *word = nullptr);
    static QPair<Block, Block> ParseEEMG_XYZData_Separate(QByteArray value, unsigned short *word = nullptr);

    // Calibration record of a layout with `channelCount` channels (21: the
    // 21-channel layout, anything else the 16-channel one). On success the
    // per-channel gains and offsets and the reference are replaced; a channel
    // whose gain would not be a finite non-zero number keeps its previous
    // values. A record too short for its layout, or with a reference that is
    // not a finite non-zero number, changes nothing. Returns the number of
    // channels updated (0 when refused).
    static int parseCalibrationRecord(const QByteArray &value, int channelCount, QList<double> &scales,
                                      QList<double> &offsets, double &reference);
    // Impedances of a read of the impedance characteristic: one value per channel,
    // empty when the length is not 4 x channelCount.
    static QList<double> decodeImpedances(const QByteArray &value, int channelCount);

    Block receiveData(QByteArray value);
    void parseControlCharacteristic(const BleCharacteristicHandle &characteristic, const QByteArray &value);

    // --- state --------------------------------------------------------------
    LinvaraType linvaraType() const { return linvaraFamily; }
    int referenceChannelIndex() const { return referenceChannel; }
    bool isRunning() const { return running; }
    bool allServicesValid() const;
    QList<double> scales() const { return channelScales; }
    QList<double> offsets() const { return channelOffsets; }
    double reference() const { return calibrationReference; }
    bool isImpedanceTimerActive() const;
    int impedanceTimerInterval() const;

    bool writeSettings(LinvaraSettings settings);
    bool writeSettings21(LinvaraSettings21 settings);
    bool writeSettingsEMG(EmgTavoSettings settings);

public slots:
    bool start(int rate) override;
    bool hasImpedance() override;
    bool hasAccelerometer() override;
    void measureImpedance(bool on) override;
    QString deviceType() override { return QStringLiteral("Linvara"); }
    QString deviceVersion() override { return QStringLiteral("1"); }
    QStringList variants() override;
    void customCommand(QString text) override;

    bool readStandardModelService() override { return readsModelNumber; }
    void parseDiscoveredService(QBluetoothUuid uuid) override;
    void innerStop() override;

    // One read of the impedance characteristic (the impedance timer's handler).
    void readImpedance();

protected:
    void onDataServiceState(QLowEnergyService::ServiceState state);
    void onControlServiceState(QLowEnergyService::ServiceState state);
    void onDeviceInfoServiceState(QLowEnergyService::ServiceState state);
    void onDataNotification(const BleCharacteristicHandle &characteristic, const QByteArray &value);
    void onDeviceInfoRead(const BleCharacteristicHandle &characteristic, const QByteArray &value);
    void handleImpedance(const QByteArray &value);
    void retryPendingStart();
    bool writeCommand(const QByteArray &bytes);
    static const char *familyName(LinvaraType type);

    BleService *dataService = nullptr;
    BleService *controlService = nullptr;
    BleService *deviceInfoService = nullptr;
    BleCharacteristicHandle commandCharacteristic;
    BleCharacteristicHandle modelNumberCharacteristic;
    BleCharacteristicHandle dataCharacteristic;
    BleCharacteristicHandle configurationCharacteristic;
    BleCharacteristicHandle impedanceCharacteristic;
    BleDescriptorHandle dataNotification;
    BleCharacteristicHandle auxDataCharacteristic;
    BleDescriptorHandle auxNotification;

    bool running = false;
    bool impedanceMode = false;
    QList<double> channelScales;
    QList<double> channelOffsets;
    double calibrationReference = 1.0;
    QTimer *impedanceTimer = nullptr;
    LinvaraType linvaraFamily = BeltFamily;
    int referenceChannel = -1;
    bool readsModelNumber = true;
};
