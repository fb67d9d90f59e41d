/*
 * Tests LinvaraDevice against a SimulatedBelt peripheral. The name rules are checked on devices
 * built from an advertised name alone: layout, variants, sub-names and capabilities. Start,
 * streaming, stop, calibration, impedance, LED commands and the watchdog run through a Rig, which
 * couples the driver to the simulator and gives it a manual clock. Every slot builds its own Rig.
 * init installs both family signing keys before each slot and cleanup clears them afterwards, so a
 * slot that clears or replaces a key affects only itself. Notifications travel from the simulator
 * through the driver's signals into lists the Rig holds, but only once bletest::drainEvents has
 * processed the queued events.
 */
#include "BeltTestSupport.h"
#include "BleTestSupport.h"
#include "KrTest.h"
#include "SimulatedBelt.h"
#include "devices/DataCounter.h"
#include "devices/belt/LinvaraDevice.h"

#include <QSignalSpy>

namespace {

using Block = QList<QList<float>>;

// Signing keys, one per family. init hands both to the driver, and Rig gives the simulator the key
// of its own family, so signed commands verify unless a slot replaces or clears a key.
const QByteArray BeltTestKey = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const QByteArray SensorTestKey = QByteArray::fromHex("603deb1015ca71be2b73aef0857d7781");

// UUID of the standard Bluetooth Client Characteristic Configuration descriptor. Its value "0100"
// means notifications are enabled on that characteristic.
QBluetoothUuid cccd()
{
    return QBluetoothUuid(quint16(0x2902));
}

// Builds device info with a fixed address in which only the advertised name varies. That is all
// the name-based checks need, and they run without any simulator.
QBluetoothDeviceInfo infoNamed(const QString &name)
{
    return QBluetoothDeviceInfo(QBluetoothAddress(quint64(0x00C0FFEE0001ULL)), name, 0);
}

// A simulated belt or sensor, its driver, a manual clock and local waits that take no real time.
struct Rig : bletest::DriverRig
{
    // The simulator gets the key of its own family, which is the same key init gave the driver, so
    // its signature check passes by default.
    Rig(const QString &name, SimulatedBelt::Family family, int channels, const QString &mode)
        : belt(std::make_unique<SimulatedBelt>(name, family, channels,
                                               family == SimulatedBelt::Belt ? BeltTestKey : SensorTestKey)),
          device(std::make_unique<LinvaraDevice>(belt->deviceInfo(), nullptr, mode))
    {
        // Registers the driver with the rig base. The second argument is passed as false.
        attach(device.get(), false);
        // Collects accelerometer blocks and impedance lists apart from the data blocks the base
        // records, so tests can check each stream on its own.
        QObject::connect(device.get(), &AbstractDevice::accelerometerDataReady,
                         [this](const Block &b) { accelerometer.append(b); });
        QObject::connect(device.get(), &AbstractDevice::impedanceFetched,
                         [this](const QList<double> &v) { impedances.append(v); });
    }

    // Lists only the commands that passed the simulator's signature check. Refused ones show up
    // only in refusedCommands.
    QList<QByteArray> commands() const { return belt->acceptedCommands(); }
    // Reads the descriptor of the given characteristic on the simulator side, which shows whether
    // the driver switched its notifications on.
    QByteArray notificationState(const QBluetoothUuid &characteristic) const
    {
        return belt->descriptorValue(characteristic, cccd());
    }

    std::unique_ptr<SimulatedBelt> belt;
    std::unique_ptr<LinvaraDevice> device;
    QList<Block> accelerometer;
    QList<QList<double>> impedances;
};

// What the driver must make of the raw values the simulator sent.
Block expectedFromRaw(const QList<QList<qint32>> &raw, int reference, const QList<double> &gains = {},
                      const QList<double> &offsets = {})
{
    // The second argument is true exactly when the raw list has two entries. Empty gains and
    // offsets are passed on unchanged.
    return beltpackets::expectedBelt(raw, raw.size() == 2, reference, gains, offsets);
}

using beltpackets::compareBlocks;

// A 16-channel calibration record: zero codes zero, zero + 1, ... and
// calibration codes code, code + 1000, ...
QByteArray calibrationRecord16(float reference, qint16 zero, qint32 code)
{
    // Example: zero -50 and code 3000000 give zeros -50, -49, … -35 and codes 3000000, 3001000, …
    // 3015000.
    QList<qint16> zeros;
    QList<qint32> codes;
    for (int i = 0; i < 16; ++i) {
        zeros.append(qint16(zero + i));
        codes.append(code + 1000 * i);
    }
    return beltpackets::calibrationRecord(16, reference, zeros, codes);
}

} // namespace

class TestLinvaraDevice : public QObject
{
    Q_OBJECT
private slots:
    // Installed once for the whole case so that every Rig's driver reaches a simulated peripheral.
    // cleanupTestCase removes it at the end.
    void initTestCase() { SimulatedPeripheral::installFactory(); }
    void cleanupTestCase() { SimulatedPeripheral::uninstallFactory(); }
    void init()
    {
        // Runs before every slot, restoring both keys after a slot that cleared or replaced one.
        LinvaraDevice::setFamilyKey(LinvaraDevice::BeltFamily, BeltTestKey);
        LinvaraDevice::setFamilyKey(LinvaraDevice::SensorFamily, SensorTestKey);
    }
    // Clears the keys after each slot so that no key state leaks into the next one.
    void cleanup() { LinvaraDevice::clearFamilyKeys(); }

    // Each row gives an advertised name and a mode, then what the driver must derive from them:
    // display name, channel names, rate, reference index, family number (0 belt, 1 sensor),
    // impedance and accelerometer support, and serial.
    void layoutRules_data()
    {
        QTest::addColumn<QString>("advertised");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<float>("rate");
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("impedance");
        QTest::addColumn<bool>("accelerometer");
        QTest::addColumn<QString>("serial");
        const QStringList one = LinvaraDevice::LQ_ChanNames1, sixteen = LinvaraDevice::LQ_ChanNames16,
                          wide = LinvaraDevice::LQ_ChanNames21, mini = LinvaraDevice::LQ_ChanNames21Mini;
        // Unit 1024 shows a display name and serial unrelated to its advertised digits. It keeps
        // 16 channels and rate 0 even in ECGx1 mode, and reports no impedance.
        QTest::newRow("fixed unit") << "LQ2-EEG16-1024"
                                    << "ECGx1"
                                    << "CN16-Ryx (0001)" << sixteen << 0.0f << 15 << 0 << false << false
                                    << "Ryx (0001)";
        // Unit 1033 with no mode gets one channel at 1000 Hz and the display name "AMB-1033".
        QTest::newRow("listed unit") << "LQ2-EEG16-1033"
                                     << ""
                                     << "AMB-1033" << one << 1000.0f << 15 << 0 << true << false << "1033";
        // Lower-case advertising keeps the one-channel layout and the serial, but the display name
        // stays as advertised.
        QTest::newRow("listed unit, small letters")
            << "lq2-eeg16-1033"
            << ""
            << "lq2-eeg16-1033" << one << 1000.0f << 15 << 0 << true << false << "1033";
        QTest::newRow("ECGx1 mode") << "LQ2-EEG16-2001"
                                    << "ECGx1"
                                    << "AMB-2001" << one << 1000.0f << 15 << 0 << true << false << "2001";
        QTest::newRow("ECG mode") << "LQ2-EEG16-2001"
                                  << "ECG"
                                  << "AMB-2001" << one << 1000.0f << 15 << 0 << true << false << "2001";
        // The 16-channel layouts report rate 0 here; streamBelt shows the rate they run at once
        // started.
        QTest::newRow("16 channels") << "LQ2-EEG16-2001"
                                     << "EEGx16"
                                     << "LQ2-EEG16-2001" << sixteen << 0.0f << 15 << 0 << true << false << "2001";
        // Mini and VelTor differ in channel names and in the reference index (17 against 16).
        // Having no mode behaves like VelTor.
        QTest::newRow("21 Mini") << "LQ2-EEG21-0042"
                                 << "Mini"
                                 << "LQ2-EEG21-0042" << mini << 250.0f << 17 << 0 << true << false << "0042";
        QTest::newRow("21 VelTor") << "LQ2-EEG21-0042"
                                   << "VelTor"
                                   << "LQ2-EEG21-0042" << wide << 250.0f << 16 << 0 << true << false << "0042";
        QTest::newRow("21 no mode") << "lq2-eeg21-0042"
                                    << ""
                                    << "lq2-eeg21-0042" << wide << 250.0f << 16 << 0 << true << false << "0042";
        QTest::newRow("sensor eEMGXYZ") << "EMG-TAVO-0007"
                                        << "eEMGXYZ"
                                        << "EMG-TAVO-0007" << QStringList{"eEMG"} << 100.0f << 15 << 1 << true << true
                                        << "0007";
        QTest::newRow("sensor ECG") << "EMG-TAVO-0007"
                                    << "ECG"
                                    << "EMG-TAVO-0007" << QStringList{"ECG"} << 1000.0f << 15 << 1 << true << false
                                    << "0007";
        QTest::newRow("sensor, no mode") << "emg-tavo-0007"
                                         << ""
                                         << "emg-tavo-0007" << QStringList{"EMG"} << 1000.0f << 15 << 1 << true << false
                                         << "0007";
        // Without a trailing number, the serial is the part after the last dash, "TAVO".
        QTest::newRow("sensor EMGXYZ") << "EMG-TAVO"
                                       << "EMGXYZ"
                                       << "EMG-TAVO" << QStringList{"EMG"} << 1000.0f << 15 << 1 << true << true
                                       << "TAVO";
        // A name without a dash becomes its own serial and gets the 16-channel layout.
        QTest::newRow("no dash") << "LQ2X"
                                 << ""
                                 << "LQ2X" << sixteen << 0.0f << 15 << 0 << true << false << "LQ2X";
    }
    void layoutRules()
    {
        QFETCH(QString, advertised);
        QFETCH(QString, mode);
        QFETCH(QString, displayName);
        QFETCH(QStringList, channels);
        QFETCH(float, rate);
        QFETCH(int, reference);
        QFETCH(int, family);
        QFETCH(bool, impedance);
        QFETCH(bool, accelerometer);
        QFETCH(QString, serial);
        // No simulator is attached, so everything compared below is derived from the name and mode
        // at construction.
        LinvaraDevice device(infoNamed(advertised), nullptr, mode);
        QCOMPARE(device.name(), displayName);
        QCOMPARE(device.privateName(), advertised);
        QCOMPARE(device.channelNames(), channels);
        QCOMPARE(device.channelCount(), int(channels.size()));
        QCOMPARE(device.samplingRate(), rate);
        QCOMPARE(device.referenceChannelIndex(), reference);
        QCOMPARE(int(device.linvaraType()), family);
        QCOMPARE(device.hasImpedance(), impedance);
        QCOMPARE(device.hasAccelerometer(), accelerometer);
        QCOMPARE(device.serialNumber(), serial);
        QCOMPARE(device.variant(), mode);
        // Only the belt family (0) reads the standard model service.
        QCOMPARE(device.readStandardModelService(), family == 0);
        QCOMPARE(device.deviceType(), QStringLiteral("Linvara"));
        QCOMPARE(device.deviceVersion(), QStringLiteral("1"));
        // Before any calibration, scales and offsets always hold 21 default entries, whatever the
        // channel count.
        QCOMPARE(device.scales(), QList<double>(21, 1.0));
        QCOMPARE(device.offsets(), QList<double>(21, 0.0));
    }

    void variantsAndNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("variants");
        QTest::addColumn<QString>("subName");
        QTest::addColumn<bool>("valid");
        // "AMB-1033" has a variant list yet is not a valid Linvara name. The "listed" row shows
        // subName mapping lower-case unit 1112 to "AMB-1112".
        QTest::newRow("AMB") << "AMB-1033" << QStringList{"ECG"} << "AMB-1033" << false;
        QTest::newRow("16") << "LQ2-EEG16-2001" << QStringList{"EEGx16", "ECGx1"} << "LQ2-EEG16-2001" << true;
        QTest::newRow("listed") << "lq2-eeg16-1112" << QStringList{"EEG", "ECG"} << "AMB-1112" << true;
        QTest::newRow("sensor") << "EMG-TAVO-1" << QStringList{"eEMG", "EMG", "ECG", "eEMGXYZ", "EMGXYZ"}
                                << "EMG-TAVO-1" << true;
        QTest::newRow("21") << "LQ2-EEG21-5" << QStringList{"VelTor", "Mini"} << "LQ2-EEG21-5" << true;
        QTest::newRow("other") << "Belt" << QStringList{"EEG", "ECG"} << "Belt" << false;
    }
    void variantsAndNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, variants);
        QFETCH(QString, subName);
        QFETCH(bool, valid);
        QCOMPARE(LinvaraDevice::DeviceVariants(name), variants);
        QCOMPARE(LinvaraDevice::subName(name), subName);
        QCOMPARE(LinvaraDevice::isLinvaraName(name), valid);
        // The prefix list is constant and is checked again on every row.
        QCOMPARE(LinvaraDevice::ValidNames(), (QStringList{"LQ2", "EMG-TAVO"}));
    }

    void capabilities_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("type");
        // Here the capability reports the rate as an int. Its type separates "Linvara16" from
        // "Linvara" and "EMG-TAVO", and an unknown name yields an empty capability.
        QTest::newRow("sensor") << "emg-tavo-1"
                                << "" << QStringList{"EMG"} << 1000 << "EMG-TAVO";
        QTest::newRow("sensor eEMG") << "EMG-TAVO-1"
                                     << "eEMGXYZ" << QStringList{"eEMG"} << 100 << "EMG-TAVO";
        QTest::newRow("sensor ECG") << "EMG-TAVO-1"
                                    << "ECG" << QStringList{"ECG"} << 1000 << "EMG-TAVO";
        QTest::newRow("21") << "LQ2-EEG21-1"
                            << "" << LinvaraDevice::LQ_ChanNames21 << 1000 << "Linvara";
        QTest::newRow("16") << "lq2-x"
                            << "" << LinvaraDevice::LQ_ChanNames16 << 1000 << "Linvara16";
        QTest::newRow("other") << "Belt"
                               << "" << QStringList{} << 0 << "";
    }
    void capabilities()
    {
        QFETCH(QString, name);
        QFETCH(QString, mode);
        QFETCH(QStringList, channels);
        QFETCH(int, rate);
        QFETCH(QString, type);
        const DeviceCapability cap = LinvaraDevice::capabilityByDeviceName(name, mode);
        QCOMPARE(cap.channelNames, channels);
        QCOMPARE(cap.samplingRate, rate);
        QCOMPARE(cap.type, type);
    }

    // Start, stream and stop through the driver against the simulated belt.
    void streamBelt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("effectiveRate");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("reference");
        // Each row gives the name, mode, simulator channel count and requested rate. It then gives
        // the rate the driver settles on, the only command the belt must accept, and the reference
        // index used for the expected conversion.
        QTest::newRow("16 channels at 1000 Hz")
            << "LQ2-EEG16-2001"
            << "EEGx16" << 16 << 1000 << 1000.0f
            << QByteArray::fromHex("01 00 00 03 00 FF FF 00 02 19 00 00 00 1E 00 00 00 02") << 15;
        // The one-channel layout uses reference -1 in the expected conversion.
        QTest::newRow("1 channel at 1000 Hz")
            << "LQ2-EEG16-1033"
            << "" << 1 << 1000 << 1000.0f
            << QByteArray::fromHex("01 00 00 03 00 03 00 00 02 19 00 00 00 1E 00 00 00 02") << -1;
        QTest::newRow("21 channels at 250 Hz")
            << "LQ2-EEG21-0042"
            << "" << 21 << 250 << 250.0f << QByteArray::fromHex("01 00 00 01 00 FF FF FF FF 00 02 00 00 00 02") << 16;
        // A 300 Hz request is not kept: the driver reports 250 Hz afterwards.
        QTest::newRow("300 Hz becomes 250 Hz")
            << "LQ2-EEG16-2001"
            << "EEGx16" << 16 << 300 << 250.0f
            << QByteArray::fromHex("01 00 00 01 00 FF FF 00 02 19 00 00 00 1E 00 00 00 02") << 15;
    }
    void streamBelt()
    {
        QFETCH(QString, name);
        QFETCH(QString, mode);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(float, effectiveRate);
        QFETCH(QByteArray, command);
        QFETCH(int, reference);
        // The simulator is built with the row's channel count, so its packets match the layout.
        Rig rig(name, SimulatedBelt::Belt, channels, mode);
        QVERIFY(rig.openAndStart(rate));
        QCOMPARE(rig.device->samplingRate(), effectiveRate);
        QCOMPARE(rig.belt->refusedCommands(), 0);
        // Start must produce exactly one accepted command, and it must match the row byte for
        // byte.
        QCOMPARE(rig.commands(), QList<QByteArray>{command});
        // The raw write is the command plus 32 bytes. For example, an 18-byte command becomes a
        // 50-byte write, the same length startBeforeDiscovery checks in the debug output.
        QCOMPARE(rig.belt->writesTo(LinvaraDevice::commandCharacteristicUuid()).first().size(), command.size() + 32);
        QCOMPARE(rig.notificationState(LinvaraDevice::dataCharacteristicUuid()), QByteArray::fromHex("0100"));
        // Start reads the configuration characteristic exactly once, which is where the
        // calibration record comes from.
        QCOMPARE(rig.belt->readCount(LinvaraDevice::configurationCharacteristicUuid()), 1);
        QVERIFY(rig.belt->isStreaming());
        QVERIFY(rig.device->isRunning());
        QVERIFY(rig.device->isWatchdogActive());

        // streamWaveform returns the number of packets sent, and each packet must give one block:
        // 12 here.
        QCOMPARE(rig.belt->streamWaveform(12), 12);
        bletest::drainEvents();
        QCOMPARE(rig.blocks.size(), 12);
        // Samples must match the conversion of what the simulator sent, using the row's reference
        // and default gains and offsets.
        compareBlocks(rig.received(), expectedFromRaw(rig.belt->sentRaw(), reference));
        // While streaming, the only event is "connected".
        QCOMPARE(rig.events, QStringList{"connected"});
        QCOMPARE(rig.device->connectionState(), AbstractDevice::CONNECTED);

        // stop returns at once; draining lets the stop command and the disconnect run.
        QVERIFY(rig.device->stop());
        bletest::drainEvents();
        QCOMPARE(rig.commands().last(), QByteArray::fromHex("02"));
        QCOMPARE(rig.belt->refusedCommands(), 0);
        QVERIFY(!rig.belt->isStreaming());
        QVERIFY(!rig.device->isRunning());
        // Stopping waits through the rig's wait, and the last wait must have a 200 ms limit.
        QVERIFY(!rig.wait.calls.isEmpty());
        QCOMPARE(rig.wait.calls.last().limitMs, qint64(200));
        // Stop ends the link, so "disconnected" follows "connected".
        QCOMPARE(rig.events, (QStringList{"connected", "disconnected"}));
    }

    // Start before discovery is pending and runs by itself once the last needed
    // characteristic turns up.
    void startBeforeDiscovery()
    {
        Rig rig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        bletest::DebugCapture debug;
        // Calls open on its own, without openAndStart, so that start comes before discovery has
        // finished.
        rig.device->open();
        // start returns false while it cannot yet run and writes nothing. The request is held
        // until the characteristics turn up.
        QVERIFY(!rig.device->start(500));
        QVERIFY(rig.commands().isEmpty());
        // Draining completes discovery, which sends the held start.
        bletest::drainEvents();
        // The settings go to the debug output: signed message and channel mask.
        const QString signedHex =
            QString::fromLatin1(rig.belt->writesTo(LinvaraDevice::commandCharacteristicUuid()).value(0).toHex(' '));
        // Fifty bytes shown as hex pairs with single spaces take 50 × 3 − 1 = 149 characters: an
        // 18-byte command plus 32 bytes.
        QCOMPARE(signedHex.size(), 50 * 3 - 1);
        // The mask follows the hex in decimal; 65535 has all 16 low bits set.
        QVERIFY(debug.contains(QStringLiteral("Settings ") + signedHex + QStringLiteral(" 65535")));
        // Exactly one command is accepted, the one sent by the held start.
        QCOMPARE(rig.commands(),
                 QList<QByteArray>{QByteArray::fromHex("01 00 00 02 00 FF FF 00 02 19 00 00 00 1E 00 00 00 02")});
        QVERIFY(rig.belt->isStreaming());
    }

    // A belt without an impedance characteristic starts by itself as well, also
    // when its data service is the last to be discovered.
    void startWithoutImpedanceCharacteristic()
    {
        Rig rig("LQ2-EEG16-1024", SimulatedBelt::Belt, 16, "ECGx1");
        // Removed before open, so discovery never reports the impedance characteristic.
        rig.belt->removeCharacteristic(LinvaraDevice::dataServiceUuid(), LinvaraDevice::impedanceCharacteristicUuid());
        // Guards the precondition that the data service is discovered last, so the held start
        // depends on that final discovery.
        QCOMPARE(rig.belt->serviceUuids().last(), LinvaraDevice::dataServiceUuid());
        rig.device->open();
        QVERIFY(!rig.device->start(1000));
        bletest::drainEvents();
        QCOMPARE(rig.commands().size(), 1);
        QVERIFY(rig.belt->isStreaming());
        // With the characteristic missing, the driver reports no impedance support.
        QVERIFY(!rig.device->hasImpedance());
    }

    // A belt without the configuration characteristic never has all it needs:
    // start writes nothing and says so.
    void startWithoutConfiguration()
    {
        Rig rig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        rig.belt->removeCharacteristic(LinvaraDevice::controlServiceUuid(),
                                       LinvaraDevice::configurationCharacteristicUuid());
        bletest::DebugCapture debug;
        // Unlike wrongKey, openAndStart itself reports failure here.
        QVERIFY(!rig.openAndStart(1000));
        QVERIFY(rig.belt->writesTo(LinvaraDevice::commandCharacteristicUuid()).isEmpty());
        QVERIFY(debug.contains("no configuration characteristic"));
        // A failed start leaves the watchdog off.
        QVERIFY(!rig.device->isWatchdogActive());
    }

    // Without the family's key the device is not started and the debug output says why.
    void startWithoutKey()
    {
        // Overrides the keys from init for this slot only; cleanup and the next init set them
        // again.
        LinvaraDevice::clearFamilyKeys();
        Rig rig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        bletest::DebugCapture debug;
        QVERIFY(!rig.openAndStart(1000));
        QVERIFY(rig.belt->writesTo(LinvaraDevice::commandCharacteristicUuid()).isEmpty());
        QVERIFY(debug.contains("the signing key of the belt family is not set"));
        QVERIFY(!rig.belt->isStreaming());
        // Stopping sends no unsigned stop either.
        QVERIFY(rig.device->stop());
        bletest::drainEvents();
        QVERIFY(rig.belt->writesTo(LinvaraDevice::commandCharacteristicUuid()).isEmpty());
    }

    // A belt with another key refuses the commands: nothing streams.
    void wrongKey()
    {
        // A 16-byte key that differs from the simulator's belt key. cleanup clears it afterwards.
        LinvaraDevice::setFamilyKey(LinvaraDevice::BeltFamily, QByteArray(16, '\x11'));
        Rig rig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        // The driver reports success because the refusal happens on the belt. Only the simulator's
        // counter shows the one refused command.
        QVERIFY(rig.openAndStart(1000));
        QCOMPARE(rig.belt->refusedCommands(), 1);
        QVERIFY(!rig.belt->isStreaming());
    }

    void calibration_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("applied");
        // The valid record comes from calibrationRecord16. An all-zero 256-byte block and the
        // first 60 bytes of the valid record must both be refused.
        QTest::newRow("valid record") << calibrationRecord16(2.4f, -50, 3000000) << true;
        QTest::newRow("zeroed record") << QByteArray(256, '\0') << false;
        QTest::newRow("short record") << calibrationRecord16(2.4f, -50, 3000000).left(60) << false;
    }
    // The record read after start sets the gains of later packets; an invalid
    // one is refused and the previous gains stay.
    void calibration()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, applied);
        Rig rig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        // Set before open so that the read made during start returns this record.
        rig.belt->setCalibrationRecord(record);
        bletest::DebugCapture debug;
        QVERIFY(rig.openAndStart(1000));
        // The defaults are 21 ones and 21 zeros, as in layoutRules. They stay unchanged when the
        // record is refused.
        QList<double> gains(21, 1.0), offsets(21, 0.0);
        double reference = 1.0;
        if (applied) {
            // For a valid record, the expected values come from the driver's own static parser,
            // which must report 16 channels. The test then checks that the driver applied those
            // same values.
            QCOMPARE(LinvaraDevice::parseCalibrationRecord(record, 16, gains, offsets, reference), 16);
            // The reference is the float 2.4 widened to double, which is not the same as the
            // double 2.4.
            QCOMPARE(rig.device->reference(), double(2.4f));
        } else {
            QVERIFY(debug.contains("Calibration record refused"));
        }
        QCOMPARE(rig.device->scales(), gains);
        QCOMPARE(rig.device->offsets(), offsets);
        // Packets after start are converted with whatever gains and offsets the driver now holds.
        rig.belt->streamWaveform(3);
        bletest::drainEvents();
        compareBlocks(rig.received(), expectedFromRaw(rig.belt->sentRaw(), 15, gains, offsets));
    }

    void impedance()
    {
        Rig rig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        QList<quint32> words;
        QList<double> expected;
        for (int i = 0; i < 16; ++i) {
            // Channel 3 gets a word near the top of the 32-bit range and must read -1.0. The
            // others follow a linear map: word 1200000 gives 1200000 × 0.020457980851329924 −
            // 23703.325309687512 ≈ 846.25, and each channel's extra 1000 adds about 20.46.
            words.append(i == 3 ? 4294967000u : quint32(1200000 + 1000 * i));
            expected.append(i == 3 ? -1.0 : double(words.last()) * 0.020457980851329924 - 23703.325309687512);
        }
        // The simulator answers impedance reads with these 16 words.
        rig.belt->setImpedanceWords(words);
        QVERIFY(rig.openAndStart(1000));
        rig.belt->streamWaveform(2);
        bletest::drainEvents();

        // Switching impedance on stops streaming and restarts the belt in impedance mode, giving
        // three accepted commands in all.
        rig.device->measureImpedance(true);
        bletest::drainEvents();
        QCOMPARE(rig.commands().size(), 3);
        QCOMPARE(rig.commands().at(1), QByteArray::fromHex("02"));
        QCOMPARE(rig.commands().at(2), QByteArray::fromHex("01 01 00 01 00 FF FF 00 02 19 00 00 00 1E 00 00 00 02"));
        QVERIFY(rig.belt->inImpedanceMode());
        QVERIFY(!rig.belt->isStreaming());
        // The impedance timer runs at 1000 ms. The test calls readImpedance directly instead of
        // waiting for it.
        QVERIFY(rig.device->isImpedanceTimerActive());
        QCOMPARE(rig.device->impedanceTimerInterval(), 1000);

        rig.device->readImpedance();
        bletest::drainEvents();
        QCOMPARE(rig.impedances, QList<QList<double>>{expected});
        // A value of the wrong length is ignored; reading goes on.
        rig.belt->setImpedanceWords(words.mid(1));
        rig.device->readImpedance();
        bletest::drainEvents();
        QCOMPARE(rig.impedances.size(), 1);
        QVERIFY(rig.device->isImpedanceTimerActive());

        // Switching off stops the timer and resumes streaming with the same command as the
        // 16-channel streamBelt row, with notifications on again.
        rig.device->measureImpedance(false);
        bletest::drainEvents();
        QVERIFY(!rig.device->isImpedanceTimerActive());
        QCOMPARE(rig.commands().last(), QByteArray::fromHex("01 00 00 03 00 FF FF 00 02 19 00 00 00 1E 00 00 00 02"));
        QVERIFY(rig.belt->isStreaming());
        QCOMPARE(rig.notificationState(LinvaraDevice::dataCharacteristicUuid()), QByteArray::fromHex("0100"));
    }

    void impedance21Channels()
    {
        Rig rig("LQ2-EEG21-0042", SimulatedBelt::Belt, 21, "");
        QList<quint32> words;
        QList<double> expected;
        for (int i = 0; i < 21; ++i) {
            // Channel 0 wraps near the top of 32 bits (4294967290); the others are 7 × i.
            words.append(quint32(7 * i) + (i == 0 ? 4294967290u : 0u));
            // For 21 channels the words must come through unchanged as doubles, with no linear map
            // and no -1 even near the top of the range.
            expected.append(double(words.last()));
        }
        rig.belt->setImpedanceWords(words);
        QVERIFY(rig.openAndStart(250));
        // There is no drain between the two calls, so switching on and reading are processed in a
        // single drain.
        rig.device->measureImpedance(true);
        rig.device->readImpedance();
        bletest::drainEvents();
        // The last accepted command is the 21-channel impedance start.
        QCOMPARE(rig.commands().last(), QByteArray::fromHex("01 01 00 01 00 FF FF FF FF 00 02 00 00 00 02"));
        QCOMPARE(rig.impedances, QList<QList<double>>{expected});
    }

    // The model number "1904" switches a belt to the Mini layout.
    void modelNumber_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<bool>("mini");
        // Only an exact "1904" switches the layout; "19040" shows that a prefix match is not
        // enough.
        QTest::newRow("1904") << QByteArray("1904") << true;
        QTest::newRow("19040") << QByteArray("19040") << false;
        QTest::newRow("other") << QByteArray("LQ2") << false;
    }
    void modelNumber()
    {
        QFETCH(QByteArray, model);
        QFETCH(bool, mini);
        // Starts in VelTor mode so that a switch to Mini is visible.
        Rig rig("LQ2-EEG21-0042", SimulatedBelt::Belt, 21, "VelTor");
        rig.belt->setModelNumber(model);
        QSignalSpy changed(rig.device.get(), &AbstractDevice::channelsChanged);
        rig.open();
        // channelsChanged fires once on a switch and never when the model leaves the layout as it
        // was.
        QCOMPARE(changed.count(), mini ? 1 : 0);
        QCOMPARE(rig.device->channelNames(), mini ? LinvaraDevice::LQ_ChanNames21Mini : LinvaraDevice::LQ_ChanNames21);
        QCOMPARE(rig.device->referenceChannelIndex(), mini ? 17 : 16);
        // The channel count stays 21 either way; only the names and the reference index change.
        QCOMPARE(rig.device->channelCount(), 21);
        // 0x2A24 is the standard Model Number String characteristic, which open must have read at
        // least once.
        QVERIFY(rig.belt->readCount(QBluetoothUuid(quint16(0x2A24))) >= 1);
    }

    void sensorStreams_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("command");
        // Each mode must yield its own start command; the "no mode" row gives the default one.
        QTest::newRow("eEMGXYZ") << "eEMGXYZ" << QByteArray::fromHex("01 00 64 00 1E 00 00 02 00");
        QTest::newRow("EMGXYZ") << "EMGXYZ" << QByteArray::fromHex("01 00 64 00 1D 00 00 02 00");
        QTest::newRow("eEMG") << "eEMG" << QByteArray::fromHex("01 00 64 00 02 00 00 02 00");
        QTest::newRow("no mode") << "" << QByteArray::fromHex("01 00 64 00 01 00 00 02 00");
    }
    void sensorStreams()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, command);
        Rig rig("EMG-TAVO-0007", SimulatedBelt::Sensor, 1, mode);
        // Asks for the device's own rate so that the rate derived from the mode stays in force.
        QVERIFY(rig.openAndStart(int(rig.device->samplingRate())));
        QCOMPARE(rig.commands(), QList<QByteArray>{command});
        QCOMPARE(rig.notificationState(LinvaraDevice::dataCharacteristicUuid()), QByteArray::fromHex("0100"));
        // Sensors switch notifications on for both the data and the auxiliary characteristic.
        QCOMPARE(rig.notificationState(LinvaraDevice::auxDataCharacteristicUuid()), QByteArray::fromHex("0100"));
        // The sensor has no model number read and no calibration read.
        QCOMPARE(rig.belt->readCount(QBluetoothUuid(quint16(0x2A24))), 0);
        QCOMPARE(rig.belt->readCount(LinvaraDevice::configurationCharacteristicUuid()), 0);

        // Samples on the data characteristic: 32 EMG samples a packet.
        QCOMPARE(rig.belt->streamWaveform(2), 2);
        bletest::drainEvents();
        QCOMPARE(rig.blocks.size(), 2);
        // The two blocks add up to one channel of 64 samples, 32 per packet, and each sample is
        // its raw value times a fixed factor.
        QCOMPARE(rig.received().size(), 1);
        QCOMPARE(rig.received()[0].size(), 64);
        QCOMPARE(rig.received()[0][5], float(rig.belt->sentRaw()[0][5] * 0.011447318226901655));

        // The auxiliary characteristic by variant.
        rig.blocks.clear();
        // Four groups of eight: eEMG values 10 to 80, then three groups of constant 1, 2 and 3.
        const QList<QList<qint16>> four{{10, 20, 30, 40, 50, 60, 70, 80},
                                        {1, 1, 1, 1, 1, 1, 1, 1},
                                        {2, 2, 2, 2, 2, 2, 2, 2},
                                        {3, 3, 3, 3, 3, 3, 3, 3}};
        // eEMGXYZ sends all four groups, eEMG sends the first with eight flags set, and every
        // other mode sends only the three constant groups.
        if (mode == "eEMGXYZ")
            QVERIFY(rig.belt->sendAux(beltpackets::encodeGroups(four)));
        else if (mode == "eEMG")
            QVERIFY(rig.belt->sendAux(beltpackets::encodeEemg(four[0], QList<bool>(8, true))));
        else
            QVERIFY(rig.belt->sendAux(beltpackets::encodeGroups(four.mid(1))));
        bletest::drainEvents();
        // Both eEMG modes must give one one-channel block, whose sample 7 is 80 times the factor.
        const bool eemg = mode.startsWith("eEMG");
        QCOMPARE(rig.blocks.size(), eemg ? 1 : 0);
        if (eemg) {
            QCOMPARE(rig.blocks[0].size(), 1);
            QCOMPARE(rig.blocks[0][0][7], float(80 * 0.11911881609679141));
        }
        // Every mode except eEMG, "no mode" included, must give one accelerometer block of three
        // axes, with axis 2 starting at 3 times the factor.
        const bool xyz = mode != "eEMG";
        QCOMPARE(rig.accelerometer.size(), xyz ? 1 : 0);
        if (xyz) {
            QCOMPARE(rig.accelerometer[0].size(), 3);
            QCOMPARE(rig.accelerometer[0][2][0], float(3 * 0.061036087586785685));
        }

        // Stopping a sensor sends the same "02" command as stopping a belt.
        QVERIFY(rig.device->stop());
        bletest::drainEvents();
        QCOMPARE(rig.commands().last(), QByteArray::fromHex("02"));
        QVERIFY(!rig.belt->isStreaming());
    }

    void ledCommands()
    {
        Rig rig("EMG-TAVO-0007", SimulatedBelt::Sensor, 1, "");
        QVERIFY(rig.openAndStart(1000));
        // Four calls, with mixed case and one non-LED command, must yield exactly these three LED
        // writes on the sensor.
        rig.device->customCommand("led=255,300,7");
        rig.device->customCommand("led=1,2");
        rig.device->customCommand("LED=1,2,3");
        rig.device->customCommand("blink");
        bletest::drainEvents();
        QCOMPARE(rig.belt->ledCommands(),
                 (QList<QByteArray>{QByteArray::fromHex("00ffff07"), QByteArray::fromHex("00000000"),
                                    QByteArray::fromHex("0000ff00")}));
        // LED commands are not signed: the sensor took them without a refusal.
        QCOMPARE(rig.belt->refusedCommands(), 0);

        // A belt gets no writes from the same commands: the command-write count is the same before
        // and after.
        Rig beltRig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        QVERIFY(beltRig.openAndStart(1000));
        const int writes = int(beltRig.belt->writesTo(LinvaraDevice::commandCharacteristicUuid()).size());
        beltRig.device->customCommand("blink");
        beltRig.device->customCommand("led=1,2,3");
        bletest::drainEvents();
        QCOMPARE(beltRig.belt->writesTo(LinvaraDevice::commandCharacteristicUuid()).size(), writes);
    }

    // A belt that keeps the link but stops sending is stopped by the data
    // watchdog; in impedance mode every answered read keeps it alive (here the
    // belt answers with an empty value, which gives no impedances).
    void silentBelt()
    {
        Rig rig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        QVERIFY(rig.openAndStart(1000));
        rig.belt->streamWaveform(1);
        bletest::drainEvents();
        // After one packet, a tick following 5000 ms of silence must leave the link up.
        rig.clock.advance(5000);
        rig.device->onWatchdogTick();
        bletest::drainEvents();
        QCOMPARE(rig.events, QStringList{"connected"});

        // In impedance mode the simulator answers each read with an empty value, so no impedances
        // are emitted.
        rig.device->measureImpedance(true);
        // Eight steps of 1000 ms make 8000 ms, more than the 5000 ms tolerated above, so only the
        // answered reads keep the link alive.
        for (int second = 0; second < 8; ++second) {
            rig.clock.advance(1000);
            rig.device->readImpedance();
            bletest::drainEvents();
            rig.device->onWatchdogTick();
            bletest::drainEvents();
        }
        QCOMPARE(rig.events, QStringList{"connected"});
        QVERIFY(rig.device->isImpedanceTimerActive());

        // After switching back, 5001 ms of silence and a tick must end the link: the driver sends
        // a stop and the simulator disconnects.
        rig.device->measureImpedance(false);
        bletest::drainEvents();
        rig.clock.advance(5001);
        rig.device->onWatchdogTick();
        bletest::drainEvents();
        QCOMPARE(rig.events, (QStringList{"connected", "disconnected"}));
        QCOMPARE(rig.commands().last(), QByteArray::fromHex("02"));
        QVERIFY(!rig.belt->isConnected());
    }

    // Notifications still queued when the stop closed the link are dropped: a
    // stopped belt or sensor does not turn connected again or deliver more data.
    void notificationsAfterStopAreDropped_data()
    {
        // Each row gives the device, its family, its mode and whether the late payload targets the
        // auxiliary characteristic.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("aux");
        QTest::newRow("belt data") << "LQ2-EEG16-2001" << int(SimulatedBelt::Belt) << "EEGx16" << false;
        QTest::newRow("sensor data") << "EMG-TAVO-0007" << int(SimulatedBelt::Sensor) << "" << false;
        QTest::newRow("sensor eEMG") << "EMG-TAVO-0007" << int(SimulatedBelt::Sensor) << "eEMG" << true;
        QTest::newRow("sensor accelerometer") << "EMG-TAVO-0007" << int(SimulatedBelt::Sensor) << "EMGXYZ" << true;
    }
    void notificationsAfterStopAreDropped()
    {
        QFETCH(QString, name);
        QFETCH(int, family);
        QFETCH(QString, mode);
        QFETCH(bool, aux);
        const auto f = SimulatedBelt::Family(family);
        Rig rig(name, f, f == SimulatedBelt::Belt ? 16 : 1, mode);
        QVERIFY(rig.openAndStart(int(rig.device->samplingRate())));
        QCOMPARE(rig.belt->streamWaveform(1), 1);
        bletest::drainEvents();
        QVERIFY(rig.device->stop());
        bletest::drainEvents();
        QCOMPARE(rig.events, (QStringList{"connected", "disconnected"}));
        // The block count at stop, against which the late notification is measured.
        const int blocks = int(rig.blocks.size());

        // Looks for the driver's data service among its child objects; if several match, the last
        // one is kept.
        BleService *service = nullptr;
        for (BleService *s : rig.device->findChildren<BleService *>())
            if (s->serviceUuid() == LinvaraDevice::dataServiceUuid())
                service = s;
        QVERIFY(service);
        // The handle is marked valid and given the chosen characteristic's UUID, the way the
        // service itself would emit it.
        BleCharacteristicHandle characteristic;
        characteristic.uuid =
            aux ? LinvaraDevice::auxDataCharacteristicUuid() : LinvaraDevice::dataCharacteristicUuid();
        characteristic.valid = true;
        // The late payload is 80 bytes of 0x05 for data, or three groups of eight fives for the
        // auxiliary characteristic.
        const QByteArray late = aux ? beltpackets::encodeGroups(QList<QList<qint16>>(3, QList<qint16>(8, 5)))
                                    : QByteArray(80, '\x05');
        // Emitting directly bypasses the simulator, which has already disconnected.
        emit service->characteristicChanged(characteristic, late); // as if delivered late
        bletest::drainEvents();
        // The late value must add no blocks or accelerometer data, keep the state NOT_CONNECTED
        // and add no event.
        QCOMPARE(rig.blocks.size(), blocks);
        QVERIFY(rig.accelerometer.isEmpty());
        QCOMPARE(rig.device->connectionState(), AbstractDevice::NOT_CONNECTED);
        QCOMPARE(rig.events, (QStringList{"connected", "disconnected"}));
    }

    // Arbitrary notifications through the driver: no crash, only finite samples.
    void randomNotifications()
    {
        Rig rig("LQ2-EEG16-2001", SimulatedBelt::Belt, 16, "EEGx16");
        QVERIFY(rig.openAndStart(1000));
        // The fixed seed makes the 300 packets the same on every run.
        QRandomGenerator rng(4242);
        for (int i = 0; i < 300; ++i) {
            // Lengths run from 0 to 119 because the upper bound is exclusive, so empty packets are
            // included.
            QByteArray packet(rng.bounded(0, 120), '\0');
            for (char &b : packet)
                b = char(rng.bounded(256));
            rig.belt->sendData(packet);
        }
        bletest::drainEvents();
        // Every packet, even an empty or short one, must give exactly one 16-channel block.
        QCOMPARE(rig.blocks.size(), 300);
        for (const Block &b : std::as_const(rig.blocks)) {
            QCOMPARE(b.size(), 16);
            for (const auto &ch : b)
                for (float v : ch)
                    QVERIFY(std::isfinite(v));
        }
    }
};

KR_TEST_MAIN(TestLinvaraDevice)
#include "tst_linvaradevice.moc"
