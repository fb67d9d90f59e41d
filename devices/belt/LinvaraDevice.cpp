/*
 * Bluetooth LE driver for the belt and sensor families. The constructor fixes the channels, rate
 * and family from the advertised name and the variant. Service discovery then fills in the
 * characteristics; a start() requested before they are all present stays pending until a discovery
 * handler retries it. Once started, signed settings select the rate, notifications bring samples
 * through emitSample(), and the configuration characteristic is read for calibration gains.
 * Impedance mode replaces acquisition with timer-driven reads, and sensor units also accept LED
 * commands.
 */
#include "devices/belt/LinvaraDevice.h"

#include "devices/DataCounter.h"

#include <QDebug>
#include <QTimer>
#include <QUuid>

const QStringList LinvaraDevice::LQ_ChanNames1{"ECG"};
const QStringList LinvaraDevice::LQ_ChanNames16{"Fp1", "Fp2", "F3", "F4", "C3", "C4", "P3", "P4",
                                                "O1",  "O2",  "T7", "T8", "Fz", "Cz", "Pz", "Aux"};
const QStringList LinvaraDevice::LQ_ChanNames21{"Fp1", "Fp2", "F3", "F4", "C3", "C4", "P3", "P4", "O1", "O2", "F7",
                                                "F8",  "T3",  "T4", "T5", "T6", "A1", "A2", "Fz", "Cz", "Pz"};
const QStringList LinvaraDevice::LQ_ChanNames21Mini{"C4", "A2",  "F8", "T6", "F4", "P4", "Fp2", "O2", "Cz", "Pz", "Fz",
                                                    "O1", "Fp1", "P3", "F3", "T5", "F7", "A1",  "C3", "T3", "T4"};
// Units with these names become single-channel ECG devices: the constructor gives them one channel
// at 1000 Hz and renames their displayed prefix.
const QStringList LinvaraDevice::ListedUnits{"LQ2-EEG16-1033", "LQ2-EEG16-1112", "LQ2-EEG16-1086", "LQ2-EEG16-1106",
                                             "LQ2-EEG16-1107", "LQ2-EEG16-1108", "LQ2-EEG16-1109", "LQ2-EEG16-1110",
                                             "LQ2-EEG16-1111", "LQ2-EEG16-1162", "LQ2-EEG16-1163", "LQ2-EEG16-1164",
                                             "LQ2-EEG16-1165", "LQ2-EEG16-1166", "LQ2-EEG16-1167", "LQ2-EEG16-1168",
                                             "LQ2-EEG16-1169", "LQ2-EEG16-1170", "LQ2-EEG16-1171"};
// The unit with this name gets a display name of its own and reports no impedance.
const QString LinvaraDevice::FixedUnitName = QStringLiteral("LQ2-EEG16-1024");

namespace {

QBluetoothUuid uuidOf(const char *text)
{
    // Parses the braced text form. Each accessor below builds its UUID once, in a function-local
    // static.
    return QBluetoothUuid(QUuid::fromString(QLatin1String(text)));
}

bool isListedUnit(const QString &name)
{
    // Compared without regard to case, so a lower-case name still counts.
    for (const QString &unit : LinvaraDevice::ListedUnits)
        if (name.compare(unit, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QBluetoothUuid LinvaraDevice::controlServiceUuid()
{
    static const QBluetoothUuid uuid = uuidOf("{a183c5a7-1e93-8deb-a113-e8d5bb5581db}");
    return uuid;
}
QBluetoothUuid LinvaraDevice::configurationCharacteristicUuid()
{
    static const QBluetoothUuid uuid = uuidOf("{13553757-7d95-5fd9-91b3-87cf759abc79}");
    return uuid;
}
QBluetoothUuid LinvaraDevice::commandCharacteristicUuid()
{
    static const QBluetoothUuid uuid = uuidOf("{7395ca15-5997-5a1b-a138-75a7a573b8e5}");
    return uuid;
}
QBluetoothUuid LinvaraDevice::dataServiceUuid()
{
    static const QBluetoothUuid uuid = uuidOf("{5775ab91-ee53-57e1-a77b-1c87183bd78c}");
    return uuid;
}
QBluetoothUuid LinvaraDevice::dataCharacteristicUuid()
{
    static const QBluetoothUuid uuid = uuidOf("{75851135-953a-7739-c781-5a935531397a}");
    return uuid;
}
QBluetoothUuid LinvaraDevice::spareCharacteristicUuid()
{
    static const QBluetoothUuid uuid = uuidOf("{f553739f-9f1f-538d-a7d3-cd987b395eb5}");
    return uuid;
}
QBluetoothUuid LinvaraDevice::impedanceCharacteristicUuid()
{
    static const QBluetoothUuid uuid = uuidOf("{7cece531-5773-5598-b885-5c193377de57}");
    return uuid;
}
QBluetoothUuid LinvaraDevice::auxDataCharacteristicUuid()
{
    static const QBluetoothUuid uuid = uuidOf("{a397cc38-e8c3-5d7c-9353-31bae53881ff}");
    return uuid;
}

LinvaraDevice::LinvaraDevice(const QBluetoothDeviceInfo &info, QObject *parent, QString mode)
    : AbstractBleDevice(info, parent)
{
    const QString name = info.name();
    displayName = name;
    privateDeviceName = name;
    // Defaults are those of a 16-channel belt: the last channel, index 15, is the reference, and a
    // rate of 0 makes start() fall back to 250 Hz.
    channelList = LQ_ChanNames16;
    referenceChannel = int(LQ_ChanNames16.size()) - 1;
    variantText = mode;
    linvaraFamily = BeltFamily;
    readsModelNumber = true;
    rate = 0;

    if (name == FixedUnitName) {
        displayName = QStringLiteral("CN16-Ryx (0001)");
    } else if (name.startsWith(QLatin1String("LQ2-EEG21-"), Qt::CaseInsensitive)) {
        // The reference is A1 wherever the order puts it: index 16 in the standard 21-channel
        // order, index 17 in the Mini order.
        channelList = mode == QLatin1String("Mini") ? LQ_ChanNames21Mini : LQ_ChanNames21;
        referenceChannel = int(channelList.indexOf(QStringLiteral("A1")));
        rate = 250;
    } else if (name.startsWith(QLatin1String("EMG-TAVO"), Qt::CaseInsensitive)) {
        linvaraFamily = SensorFamily;
        // Sensor units take no part in the model-number read, so parseDiscoveredService() does not
        // discover device information for them.
        readsModelNumber = false;
        rate = 1000;
        channelList = QStringList{QStringLiteral("EMG")};
        // Both eEMG variants, with or without XYZ, run one eEMG channel at 100 Hz; the other modes
        // stay at 1000 Hz.
        if (mode.startsWith(QLatin1String("eEMG"))) {
            rate = 100;
            channelList = QStringList{QStringLiteral("eEMG")};
        } else if (mode == QLatin1String("ECG")) {
            channelList = QStringList{QStringLiteral("ECG")};
        }
    } else if (isListedUnit(name) || (name.startsWith(QLatin1String("LQ2-EEG16-"), Qt::CaseInsensitive) &&
                                      (mode == QLatin1String("ECGx1") || mode == QLatin1String("ECG")))) {
        channelList = LQ_ChanNames1;
        rate = 1000;
        // Only the display name is renamed. privateDeviceName keeps the advertised name, which
        // hasImpedance() compares.
        displayName.replace(QLatin1String("LQ2-EEG16-"), QLatin1String("AMB-"));
    }

    // channelTotal follows the list chosen above and is not changed when the list is swapped
    // later.
    channelTotal = int(channelList.size());
    // The serial is the text after the last dash of the display name, so a renamed listed unit
    // keeps its numeric suffix. A name without a dash is used whole.
    serial = displayName.contains(QLatin1Char('-')) ? displayName.split(QLatin1Char('-')).last() : displayName;
    // Gains and offsets are sized for 21 channels whatever the layout, so even the largest layout
    // has a slot for each channel.
    channelScales = QList<double>(21, 1.0);
    channelOffsets = QList<double>(21, 0.0);
}

LinvaraDevice::~LinvaraDevice()
{
    if (impedanceTimer)
        impedanceTimer->stop();
}

// --- naming -------------------------------------------------------------------

QStringList LinvaraDevice::DeviceVariants(QString name)
{
    // The tests run in this order on case-sensitive substrings. A renamed listed unit therefore
    // matches the first test and offers ECG only, and unknown names get EEG and ECG.
    if (name.contains(QLatin1String("AMB")))
        return {QStringLiteral("ECG")};
    if (name.contains(QLatin1String("LQ2-EEG16")))
        return {QStringLiteral("EEGx16"), QStringLiteral("ECGx1")};
    if (name.contains(QLatin1String("EMG-TAVO")))
        return {QStringLiteral("eEMG"), QStringLiteral("EMG"), QStringLiteral("ECG"), QStringLiteral("eEMGXYZ"),
                QStringLiteral("EMGXYZ")};
    if (name.contains(QLatin1String("EEG21")))
        return {QStringLiteral("VelTor"), QStringLiteral("Mini")};
    return {QStringLiteral("EEG"), QStringLiteral("ECG")};
}

QString LinvaraDevice::subName(QString name)
{
    // Only listed units are renamed, ignoring case; any other name is returned as given.
    if (isListedUnit(name))
        return name.replace(QLatin1String("LQ2-EEG16-"), QLatin1String("AMB-"), Qt::CaseInsensitive);
    return name;
}

QStringList LinvaraDevice::ValidNames()
{
    static const QStringList names{QStringLiteral("LQ2"), QStringLiteral("EMG-TAVO")};
    return names;
}

bool LinvaraDevice::isLinvaraName(QString name)
{
    // A name counts when it starts with either prefix, ignoring case.
    for (const QString &prefix : ValidNames())
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

DeviceCapability LinvaraDevice::capabilityByDeviceName(QString name, QString mode)
{
    // Works from the name alone, without a device. The sensor prefix yields one channel whose name
    // and rate depend on the mode. The other prefix gives 1000 Hz with the 21- or 16-channel list.
    // Any other name gives a default DeviceCapability.
    DeviceCapability cap;
    if (name.startsWith(QLatin1String("EMG-TAVO"), Qt::CaseInsensitive)) {
        cap.channelNames = QStringList{QStringLiteral("EMG")};
        cap.samplingRate = 1000;
        cap.type = QStringLiteral("EMG-TAVO");
        if (mode.startsWith(QLatin1String("eEMG"))) {
            cap.channelNames = QStringList{QStringLiteral("eEMG")};
            cap.samplingRate = 100;
        } else if (mode == QLatin1String("ECG")) {
            cap.channelNames = QStringList{QStringLiteral("ECG")};
        }
    } else if (name.startsWith(QLatin1String("LQ2"), Qt::CaseInsensitive)) {
        cap.samplingRate = 1000;
        if (name.contains(QLatin1String("EEG21"))) {
            cap.channelNames = LQ_ChanNames21;
            cap.type = QStringLiteral("Linvara");
        } else {
            cap.channelNames = LQ_ChanNames16;
            cap.type = QStringLiteral("Linvara16");
        }
    }
    return cap;
}

QStringList LinvaraDevice::variants()
{
    // Uses the display name, so renamed listed units offer only ECG.
    return DeviceVariants(displayName);
}

bool LinvaraDevice::hasImpedance()
{
    // Compares the advertised name kept in privateDeviceName, because that unit's display name is
    // replaced.
    return privateDeviceName != FixedUnitName;
}

bool LinvaraDevice::hasAccelerometer()
{
    // Only the XYZ variants deliver accelerometer data.
    return variantText.contains(QLatin1String("XYZ"));
}

bool LinvaraDevice::isImpedanceTimerActive() const
{
    return impedanceTimer && impedanceTimer->isActive();
}

int LinvaraDevice::impedanceTimerInterval() const
{
    return impedanceTimer ? impedanceTimer->interval() : 0;
}

// --- services -----------------------------------------------------------------

bool LinvaraDevice::allServicesValid() const
{
    // Both families need both services, the command characteristic and the data characteristic.
    // Belts also need the configuration characteristic, and sensor units the auxiliary data one.
    return dataService && controlService && commandCharacteristic.isValid() &&
           (configurationCharacteristic.isValid() || linvaraFamily == SensorFamily) && dataCharacteristic.isValid() &&
           (linvaraFamily != SensorFamily || auxDataCharacteristic.isValid());
}

void LinvaraDevice::parseDiscoveredService(QBluetoothUuid uuid)
{
    // Without a controller no service object can be made, so the discovery is ignored.
    if (!controller)
        return;
    if (uuid == dataServiceUuid()) {
        dataService = controller->createServiceObject(uuid, this);
        if (!dataService)
            return;
        // All connections are queued, so the handlers run from the event loop after the service
        // signal returns; they are also tracked in connections.
        connections << connect(dataService, &BleService::stateChanged, this, &LinvaraDevice::onDataServiceState,
                               Qt::QueuedConnection);
        connections << connect(dataService, &BleService::characteristicChanged, this,
                               &LinvaraDevice::onDataNotification, Qt::QueuedConnection);
        // Reads on the data service go to the same parser as control reads, because the impedance
        // characteristic lives on the data service.
        connections << connect(dataService, &BleService::characteristicRead, this,
                               &LinvaraDevice::parseControlCharacteristic, Qt::QueuedConnection);
        dataService->discoverDetails();
    } else if (uuid == controlServiceUuid()) {
        controlService = controller->createServiceObject(uuid, this);
        if (!controlService)
            return;
        connections << connect(controlService, &BleService::stateChanged, this, &LinvaraDevice::onControlServiceState,
                               Qt::QueuedConnection);
        connections << connect(controlService, &BleService::characteristicRead, this,
                               &LinvaraDevice::parseControlCharacteristic, Qt::QueuedConnection);
        controlService->discoverDetails();
    } else if (uuid == BleUuids::deviceInformationService()) {
        qDebug() << "FOUND DEV INFO";
        deviceInfoService = controller->createServiceObject(uuid, this);
        if (!deviceInfoService)
            return;
        connections << connect(deviceInfoService, &BleService::stateChanged, this,
                               &LinvaraDevice::onDeviceInfoServiceState, Qt::QueuedConnection);
        connections << connect(deviceInfoService, &BleService::characteristicRead, this,
                               &LinvaraDevice::onDeviceInfoRead, Qt::QueuedConnection);
        // The base discovers this service when it reads the model number. Over
        // Qt Bluetooth every object of one service shares that discovery (this
        // call then does nothing); objects that do not share it are discovered
        // here, on the same condition.
        if (readsModelNumber && deviceInfoService->state() == QLowEnergyService::RemoteService)
            deviceInfoService->discoverDetails();
    }
}

void LinvaraDevice::retryPendingStart()
{
    // Does nothing unless an earlier start() was left pending; the retry uses the stored rate.
    if (startPending && allServicesValid())
        start(int(rate));
}

void LinvaraDevice::onDataServiceState(QLowEnergyService::ServiceState state)
{
    // Only a finished discovery matters; earlier states and a service already dropped are ignored.
    if (state != QLowEnergyService::RemoteServiceDiscovered || !dataService)
        return;
    dataCharacteristic = dataService->characteristic(dataCharacteristicUuid());
    if (dataCharacteristic.isValid()) {
        dataNotification = dataCharacteristic.descriptor(BleUuids::clientCharacteristicConfiguration());
        if (linvaraFamily == BeltFamily) {
            impedanceCharacteristic = dataService->characteristic(impedanceCharacteristicUuid());
            if (impedanceCharacteristic.isValid())
                qDebug() << "FOUND IMPEDANCE CHAR";
        }
        // Acquisition does not need the impedance characteristic: a belt
        // without one still starts when this service is the last to be ready.
        retryPendingStart();
    }
    // For sensor units, allServicesValid() also needs the auxiliary characteristic looked up here,
    // so this second retry is the one that can complete the start.
    if (linvaraFamily == SensorFamily && dataService) {
        auxDataCharacteristic = dataService->characteristic(auxDataCharacteristicUuid());
        if (auxDataCharacteristic.isValid()) {
            auxNotification = auxDataCharacteristic.descriptor(BleUuids::clientCharacteristicConfiguration());
            retryPendingStart();
        }
    }
}

void LinvaraDevice::onControlServiceState(QLowEnergyService::ServiceState state)
{
    if (state != QLowEnergyService::RemoteServiceDiscovered || !controlService)
        return;
    commandCharacteristic = controlService->characteristic(commandCharacteristicUuid());
    if (!commandCharacteristic.isValid())
        return;
    // A belt is retried only once the configuration characteristic exists. A sensor unit needs
    // only the command characteristic from this service.
    if (linvaraFamily == BeltFamily) {
        configurationCharacteristic = controlService->characteristic(configurationCharacteristicUuid());
        if (configurationCharacteristic.isValid())
            retryPendingStart();
    } else {
        retryPendingStart();
    }
}

void LinvaraDevice::onDeviceInfoServiceState(QLowEnergyService::ServiceState state)
{
    if (state != QLowEnergyService::RemoteServiceDiscovered || !deviceInfoService)
        return;
    modelNumberCharacteristic = deviceInfoService->characteristic(BleUuids::modelNumberString());
    // The answer arrives through onDeviceInfoRead().
    if (modelNumberCharacteristic.isValid())
        deviceInfoService->readCharacteristic(modelNumberCharacteristic);
}

void LinvaraDevice::onDeviceInfoRead(const BleCharacteristicHandle &characteristic, const QByteArray &value)
{
    if (characteristic.uuid != BleUuids::modelNumberString())
        return;
    // Any model number other than this literal leaves the channels as they are.
    if (value != QByteArrayLiteral("1904"))
        return;
    // Switching to the Mini order moves the reference to index 17 and tells receivers that the
    // names changed; channelTotal stays as it was.
    if (channelList != LQ_ChanNames21Mini)
        channelList = LQ_ChanNames21Mini;
    referenceChannel = int(channelList.indexOf(QStringLiteral("A1")));
    emit channelsChanged();
}

// --- data -----------------------------------------------------------------------

void LinvaraDevice::onDataNotification(const BleCharacteristicHandle &characteristic, const QByteArray &value)
{
    // A notification still queued when the device was stopped and closed must
    // not bring it back: a closed link delivers no data.
    if (!controller)
        return;
    // Samples come on the data characteristic. Depending on the variant, the auxiliary one carries
    // eEMG samples, accelerometer data, or both.
    if (characteristic.uuid == dataCharacteristicUuid()) {
        emitSample(receiveData(value));
    } else if (characteristic.uuid == auxDataCharacteristicUuid()) {
        if (variantText == QLatin1String("eEMGXYZ")) {
            const QPair<Block, Block> parts = ParseEEMG_XYZData_Separate(value);
            if (!parts.first.isEmpty())
                emitSample(parts.first);
            // Accelerometer data is passed on only when there are exactly three channel lists, one
            // per axis.
            if (parts.second.size() == 3)
                emitAccelerometerSample(parts.second);
        } else if (variantText == QLatin1String("eEMG")) {
            emitSample(ParseEEMGData(value));
        } else {
            // Every other variant, EMG and ECG included, treats the auxiliary data as
            // accelerometer samples.
            emitAccelerometerSample(ParseXYZData(value));
        }
    }
}

void LinvaraDevice::parseControlCharacteristic(const BleCharacteristicHandle &characteristic, const QByteArray &value)
{
    if (characteristic.uuid == configurationCharacteristicUuid()) {
        // Parsed into copies, so a refused record leaves the previous gains, offsets and reference
        // untouched.
        QList<double> scales = channelScales;
        QList<double> offsets = channelOffsets;
        double reference = calibrationReference;
        // A one-channel unit counts as the 16-channel layout. Example: a 16-channel record with
        // usable gains for 14 channels is accepted, and the log says 2 keep their previous gains.
        const int layout = channelTotal == 21 ? 21 : 16;
        const int updated = parseCalibrationRecord(value, channelTotal, scales, offsets, reference);
        if (updated == 0) {
            qDebug() << displayName << "Calibration record refused (" << value.size()
                     << "bytes): the previous gains stay";
            return;
        }
        if (updated < layout)
            qDebug() << displayName << "Calibration record: " << layout - updated
                     << "channels without a usable gain keep their previous gains";
        channelScales = scales;
        channelOffsets = offsets;
        calibrationReference = reference;
    } else if (characteristic.uuid == impedanceCharacteristicUuid()) {
        handleImpedance(value);
    }
}

// --- impedance --------------------------------------------------------------------

void LinvaraDevice::handleImpedance(const QByteArray &value)
{
    // An answered read shows the link is alive while no samples flow.
    if (impedanceMode && dataCounter)
        dataCounter->updateTime();
    // An answer that decodes to nothing still counts as a sign of life above, but emits no
    // impedances.
    const QList<double> impedances = decodeImpedances(value, channelTotal);
    if (impedances.isEmpty())
        return;
    emit impedanceFetched(impedances);
}

void LinvaraDevice::readImpedance()
{
    // Called by the impedance timer; the answer comes back through parseControlCharacteristic().
    if (dataService && impedanceCharacteristic.isValid())
        dataService->readCharacteristic(impedanceCharacteristic);
}

void LinvaraDevice::measureImpedance(bool on)
{
    // Leaving impedance mode always restarts acquisition at the stored rate.
    if (!on) {
        if (impedanceTimer)
            impedanceTimer->stop();
        impedanceMode = false;
        start(int(rate));
        return;
    }
    // A running acquisition is stopped with the signed stop command first, because the impedance
    // settings replace it.
    if (running)
        innerStop();
    // The timer is created once and kept for later measurements. The direct connection calls
    // readImpedance() from the timeout itself.
    if (!impedanceTimer) {
        impedanceTimer = new QTimer(this);
        impedanceTimer->setInterval(ImpedanceIntervalMs);
        connections << connect(impedanceTimer, &QTimer::timeout, this, &LinvaraDevice::readImpedance,
                               Qt::DirectConnection);
    }
    bool written = false;
    // Impedance settings use mode 1 and rate code 1, the code rateCode() gives for 250 Hz. The
    // 16-channel form enables all 16 mask bits.
    if (channelTotal == 21) {
        LinvaraSettings21 settings;
        settings.mode = 1;
        settings.rateCode = 1;
        written = writeSettings21(settings);
    } else {
        LinvaraSettings settings;
        settings.mode = 1;
        settings.rateCode = 1;
        settings.channelMask = 0xFFFF;
        written = writeSettings(settings);
    }
    // When the write fails, for example for want of a key, this call neither sets impedance mode
    // nor starts the timer.
    if (!written) {
        qDebug() << displayName << "Impedance measurement not started";
        return;
    }
    impedanceMode = true;
    // Without an impedance characteristic nothing answers in this mode, so the
    // data watchdog would take the quiet link for a lost one.
    if (!impedanceCharacteristic.isValid() && watchdog)
        watchdog->stop();
    impedanceTimer->start();
}

// --- start and stop ---------------------------------------------------------------

bool LinvaraDevice::start(int requestedRate)
{
    qDebug() << "LQ ADC" << requestedRate;
    // An unsupported rate falls back to 250 Hz: the default 0 of a 16-channel belt, or 2000, gives
    // code 1. The rate is stored before the key check, so it holds the request even when starting
    // fails.
    int code = rateCode(requestedRate);
    if (code < 0) {
        requestedRate = 250;
        code = 1;
    }
    rate = float(requestedRate);

    // Without a family key nothing is sent, and the device is marked neither running nor pending.
    if (!hasFamilyKey(linvaraFamily)) {
        qDebug() << displayName << "Not started: the signing key of the" << familyName(linvaraFamily)
                 << "family is not set";
        return false;
    }

    if (impedanceTimer)
        impedanceTimer->stop();
    impedanceMode = false;
    // The device is marked running and the battery read begins before the services are checked, so
    // a pending start already counts as running.
    running = true;
    startReadBattery();

    // Missing parts leave the start pending; the discovery handlers call retryPendingStart() as
    // they arrive.
    if (!dataService || !controlService || !commandCharacteristic.isValid() || !dataCharacteristic.isValid()) {
        startPending = true;
        return false;
    }
    if (!allServicesValid()) {
        // Stays pending: the discovery handlers start the device once the
        // missing characteristic turns up.
        startPending = true;
        qDebug() << displayName << "Not started:"
                 << (linvaraFamily == SensorFamily ? "no auxiliary data characteristic"
                                                   : "no configuration characteristic");
        return false;
    }
    startPending = false;

    // Notifications are enabled even if the settings write that follows fails.
    dataService->writeDescriptor(dataNotification, BleUuids::notificationsOn());
    bool written = false;
    if (linvaraFamily == SensorFamily) {
        dataService->writeDescriptor(auxNotification, BleUuids::notificationsOn());
        // Sensor units are configured with default EmgTavoSettings; only the mode code, taken from
        // the variant, differs.
        written = writeSettingsEMG(EmgTavoSettings());
    } else {
        if (channelTotal == 21) {
            LinvaraSettings21 settings;
            settings.rateCode = quint8(code);
            written = writeSettings21(settings);
        } else {
            LinvaraSettings settings;
            settings.rateCode = quint8(code);
            // A single-channel unit enables only the bits of 0x0300, while other 16-channel belts
            // enable all 16.
            settings.channelMask = channelTotal == 1 ? 0x0300 : 0xFFFF;
            written = writeSettings(settings);
        }
        // The configuration read brings the calibration record to parseControlCharacteristic().
        if (controlService && configurationCharacteristic.isValid())
            controlService->readCharacteristic(configurationCharacteristic);
    }
    // -1 keeps the window. The total, the samples and the last-data time restart, so both the rate
    // and the watchdog measure from this start.
    dataCounter->reset(-1);
    if (!written)
        return false;
    // A belt that keeps the link but stops sending is noticed by the data
    // watchdog like any other Bluetooth device.
    watchConnection();
    return true;
}

void LinvaraDevice::innerStop()
{
    if (impedanceTimer)
        impedanceTimer->stop();
    impedanceMode = false;
    running = false;
    // The stop command is signed like settings. Without the service or a key it is skipped, but
    // notifications are still turned off below.
    if (controlService && commandCharacteristic.isValid()) {
        const QByteArray message = signedMessageBytes(stopCommand(), linvaraFamily);
        if (message.isEmpty()) {
            qDebug() << displayName << "Stop command not sent: no signing key for the" << familyName(linvaraFamily)
                     << "family";
        } else {
            writeCommand(message);
            // waitLocally() is called with StopWaitMs before the notifications are turned off.
            waitLocally({}, StopWaitMs, StopWaitMs);
        }
    }
    if (dataService) {
        if (dataNotification.isValid())
            dataService->writeDescriptor(dataNotification, BleUuids::notificationsOff());
        if (auxNotification.isValid())
            dataService->writeDescriptor(auxNotification, BleUuids::notificationsOff());
    }
}

const QList<LinvaraDevice::BlinkStep> &LinvaraDevice::blinkSchedule()
{
    // Green at once, then off and green every 500 ms, ending blue after 5500 ms.
    static const QList<BlinkStep> schedule = [] {
        const QByteArray green = ledBytes(0, 255, 0);
        const QByteArray off = ledBytes(0, 0, 0);
        const QByteArray blue = ledBytes(0, 0, 255);
        QList<BlinkStep> steps{{0, green}};
        // Odd steps (500, 1500 up to 4500 ms) are off and even ones (1000 up to 5000 ms) green,
        // giving 12 steps in all, built once.
        for (int step = 1; step <= 10; ++step)
            steps.append({500 * step, step % 2 == 1 ? off : green});
        steps.append({5500, blue});
        return steps;
    }();
    return schedule;
}

// --- sensor LED --------------------------------------------------------------------

void LinvaraDevice::customCommand(QString text)
{
    // Only sensor units accept commands; any text other than blink or led= is ignored.
    if (linvaraFamily != SensorFamily)
        return;
    if (text == QLatin1String("blink")) {
        for (const BlinkStep &step : blinkSchedule()) {
            if (step.delayMs == 0) {
                // The first step is written at once. Later steps run on single-shot timers with
                // this device as context, so Qt drops them if the device is destroyed first.
                writeCommand(step.colour);
                continue;
            }
            const QByteArray colour = step.colour;
            QTimer::singleShot(step.delayMs, this, [this, colour] { writeCommand(colour); });
        }
    } else if (text.startsWith(QLatin1String("led="))) {
        // The text after led= holds the colour, for example led=0,0,255 for blue; the LED bytes
        // are written without a signature.
        writeCommand(ledCommandFromText(text.mid(4)));
    }
}
