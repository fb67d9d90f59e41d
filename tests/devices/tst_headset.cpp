/*
 * Drives the headset driver against a simulated headset and checks what comes out of it. Each test
 * builds a Rig or a bare device, opens and starts it, pushes encoded packets or raw notifications
 * through the simulated peripheral, and then drains events before it checks the decoded blocks,
 * the connection events, the written commands and the console output. A manual clock and recorded
 * waits stand in for real time, so the watchdog and stop timeouts are reached by advancing the
 * clock and calling onWatchdogTick by hand. Table-driven rows cover name parsing, start commands,
 * the watchdog timeouts and the rate watch.
 */
#include "BleTestSupport.h"
#include "HeadsetPacketEncoder.h"
#include "KrTest.h"
#include "SimulatedHeadset.h"
#include "devices/DataCounter.h"
#include "devices/headset/CorvaneDevice.h"

#include <QRandomGenerator>
#include <QSignalSpy>

namespace {

using Block = QList<QList<float>>;

// Exposes the driver's inner state that tests look at.
class TestableCorvane : public CorvaneDevice
{
public:
    using CorvaneDevice::CorvaneDevice;
    using CorvaneDevice::watchRate;
    // Reads the driver's own lost-packet tally, so it can be compared with the grabber's count.
    int counterLostPackets() const { return dataCounter->lostPackets; }
};

// A simulated headset, its driver, a manual clock and local waits that take no real time.
struct Rig : bletest::DriverRig
{
    // The headset member is declared before the device, so it is built first and its deviceInfo()
    // already exists when the device is constructed. Members are destroyed in reverse order, so
    // the device goes away before the headset it talks to.
    Rig(const QString &name, int channels)
        : headset(std::make_unique<SimulatedHeadset>(name, channels)),
          device(std::make_unique<TestableCorvane>(headset->deviceInfo(), nullptr))
    {
        // Every test that uses a Rig relies on this attach having happened before open() or
        // openAndStart().
        attach(device.get(), true);
    }

    std::unique_ptr<SimulatedHeadset> headset;
    std::unique_ptr<TestableCorvane> device;
};

// The range runs from -8388608 up to but not including 8388608, which is the whole signed 24-bit
// range. A fixed seed gives the same counts on every run, so a failure can be repeated.
QList<QList<qint32>> randomCounts(int channels, int samples, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<QList<qint32>> counts(channels);
    for (auto &ch : counts)
        for (int i = 0; i < samples; ++i)
            ch.append(qint32(rng.bounded(-8388608, 8388608)));
    return counts;
}

// Turns decoded values back into integer counts with the encoder's own conversion, so the
// comparisons are exact counts and not float tolerances.
QList<qint32> countsOf(const QList<float> &values)
{
    QList<qint32> counts;
    for (float v : values)
        counts.append(HeadsetPacketEncoder::countsFor(v));
    return counts;
}

} // namespace

class TestHeadset : public QObject
{
    Q_OBJECT
private slots:
    // The factory is installed once for the whole case, so every device created in these tests
    // connects to a simulated peripheral.
    void initTestCase() { SimulatedPeripheral::installFactory(); }
    void cleanupTestCase() { SimulatedPeripheral::uninstallFactory(); }

    // Each row maps an advertised name to the channels, rate, display name, serial and frame
    // layout the driver derives from it. In these rows, CN8T (0030) and (0035) become a
    // one-channel ECG "Ambrel" at 1000 Hz, while CN8T (0031) stays an eight-channel device at 125
    // Hz.
    void nameRules_data()
    {
        QTest::addColumn<QString>("advertised");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("sixByThree");
        const QStringList ecg{"ECG"}, ecg2{"ECG", "ECG2"}, cn2{"O1", "O2"}, cn4{"O1", "Fp1", "Fp2", "O2"},
            cn6{"O1", "T3", "Fp1", "Fp2", "T4", "O2"}, cn8{"O1", "P3", "C3", "F3", "F4", "C4", "P4", "O2"};
        QTest::newRow("CN8T (0030)") << "CN8T (0030)" << ecg << 1000 << "Ambrel (0030)"
                                     << "0030" << false;
        QTest::newRow("CN8T (0035)") << "CN8T (0035)" << ecg << 1000 << "Ambrel (0035)"
                                     << "0035" << false;
        QTest::newRow("CN8T (0031)") << "CN8T (0031)" << cn8 << 125 << "CN8T (0031)"
                                     << "0031" << false;
        QTest::newRow("Ambrel-2") << "Ambrel-2 (0107)" << ecg2 << 500 << "Ambrel-2 (0107)"
                                  << "0107" << false;
        QTest::newRow("Ambrel") << "Ambrel (0001)" << ecg << 1000 << "Ambrel (0001)"
                                << "0001" << false;
        QTest::newRow("ambrel-2 lower") << "ambrel-2 (9)" << cn8 << 125 << "ambrel-2 (9)"
                                        << "9" << false;
        QTest::newRow("Amb inside") << "XAmbY" << ecg << 1000 << "XAmbY"
                                    << "" << false;
        QTest::newRow("CN8T (2R") << "CN8T (2R01)" << cn2 << 250 << "CN8T (2R01)"
                                  << "2R01" << false;
        QTest::newRow("corvane-4 lower") << "corvane-4 (12)" << cn4 << 125 << "corvane-4 (12)"
                                         << "12" << false;
        QTest::newRow("CJ4") << "CJ4" << cn4 << 125 << "CJ4"
                             << "" << false;
        // Only the exact "Corvane-6T" spelling is renamed to 6R. The lower-case spelling keeps its
        // name but still gets the 6x3 layout.
        QTest::newRow("Corvane-6T") << "Corvane-6T (0001)" << cn6 << 125 << "Corvane-6R (0001)"
                                    << "0001" << true;
        QTest::newRow("corvane-6t lower") << "corvane-6t (0001)" << cn6 << 125 << "corvane-6t (0001)"
                                          << "0001" << true;
        QTest::newRow("CN6") << "CN6-x" << cn6 << 125 << "CN6-x"
                             << "" << false;
        QTest::newRow("OrnaK") << "ornak 5" << cn6 << 125 << "ornak 5"
                               << "" << false;
        QTest::newRow("Halvik") << "Halvik" << cn6 << 125 << "Halvik"
                                << "" << false;
        // In these last rows the serial is the text between "(" and ")". It stays empty when
        // either bracket is missing or when ")" comes first.
        QTest::newRow("other") << "Corvane-8 (77)" << cn8 << 125 << "Corvane-8 (77)"
                               << "77" << false;
        QTest::newRow(") before (") << "Corvane )1(" << cn8 << 125 << "Corvane )1("
                                    << "" << false;
        QTest::newRow("no )") << "Corvane (12" << cn8 << 125 << "Corvane (12"
                              << "" << false;
        QTest::newRow("no (") << "Corvane" << cn8 << 125 << "Corvane"
                              << "" << false;
    }
    void nameRules()
    {
        QFETCH(QString, advertised);
        QFETCH(QStringList, channels);
        QFETCH(int, rate);
        QFETCH(QString, displayName);
        QFETCH(QString, serial);
        QFETCH(bool, sixByThree);
        // The static lookup and a constructed device must agree, so both are checked against the
        // same row.
        const DeviceCapability cap = CorvaneDevice::capabilityByDeviceName(advertised);
        QCOMPARE(cap.channelNames, channels);
        QCOMPARE(cap.samplingRate, rate);
        QCOMPARE(cap.type, QStringLiteral("Corvane"));

        // The simulated headset advertises the row's name with as many channels as the row
        // expects.
        SimulatedHeadset headset(advertised, int(channels.size()));
        CorvaneDevice device(headset.deviceInfo(), nullptr);
        QCOMPARE(device.channelNames(), channels);
        QCOMPARE(device.channelCount(), int(channels.size()));
        QCOMPARE(device.samplingRate(), float(rate));
        QCOMPARE(device.name(), displayName);
        QCOMPARE(device.privateName(), advertised);
        QCOMPARE(device.serialNumber(), serial);
        QCOMPARE(device.isSupportFrameFormat6x3(), sixByThree);
        QCOMPARE(device.deviceType(), QStringLiteral("Corvane"));
        QVERIFY(!device.hasImpedance());
        QVERIFY(device.hasBattery());
    }

    void validNames()
    {
        // The name checks below show that matching ignores case: "cn8t" and "AMBREL-2" both pass.
        QCOMPARE(CorvaneDevice::ValidNames(), (QStringList{"Corvane", "CN", "Ambrel"}));
        QVERIFY(CorvaneDevice::isCorvaneName("cn8t (0030)"));
        QVERIFY(CorvaneDevice::isCorvaneName("AMBREL-2"));
        QVERIFY(!CorvaneDevice::isCorvaneName("LQ2"));
    }

    void startWritesCommand_data()
    {
        QTest::addColumn<QString>("advertised");
        QTest::addColumn<int>("requested");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<float>("rate");
        // The requested rates 300 and 0 are not supported, so both fall back to 125 Hz and send
        // the same command as a plain 125 Hz request.
        QTest::newRow("1000") << "CN8T (0030)" << 1000 << QByteArray::fromHex("0108") << 1000.0f;
        QTest::newRow("500") << "Ambrel-2 (0107)" << 500 << QByteArray::fromHex("0104") << 500.0f;
        QTest::newRow("250") << "CN8T (2R01)" << 250 << QByteArray::fromHex("0102") << 250.0f;
        QTest::newRow("300 falls back to 125") << "Corvane-8 (1)" << 300 << QByteArray::fromHex("0101") << 125.0f;
        QTest::newRow("0 falls back to 125") << "Corvane-8 (1)" << 0 << QByteArray::fromHex("0101") << 125.0f;
        QTest::newRow("6T") << "Corvane-6T (0001)" << 1000 << QByteArray::fromHex("0208") << 1000.0f;
    }
    void startWritesCommand()
    {
        QFETCH(QString, advertised);
        QFETCH(int, requested);
        QFETCH(QByteArray, command);
        QFETCH(float, rate);
        // One channel is enough here, because only the writes and the rate are checked.
        Rig rig(advertised, 1);
        const int batteryReads = 1; // when the Battery service was found
        QVERIFY(rig.openAndStart(requested));

        // Notifications on first, then the command, with response.
        const QList<SimulatedPeripheral::Write> writes = rig.headset->writes();
        // Exactly two writes are expected: the descriptor write that turns notifications on, then
        // the start command.
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes.at(0).characteristic, SimulatedHeadset::dataUuid());
        QCOMPARE(writes.at(0).descriptor, BleUuids::clientCharacteristicConfiguration());
        QCOMPARE(writes.at(0).value, QByteArray::fromHex("0100"));
        QCOMPARE(writes.at(1).characteristic, SimulatedHeadset::commandUuid());
        QCOMPARE(writes.at(1).value, command);
        QVERIFY(writes.at(1).withResponse);
        QVERIFY(rig.headset->isStreaming());
        QVERIFY(rig.headset->notificationsEnabled(SimulatedHeadset::dataUuid()));
        QCOMPARE(rig.device->samplingRate(), rate);
        // The start let events run for 100 ms between the two writes.
        QCOMPARE(rig.wait.calls.size(), 1);
        // A wait records a limit one below the time it spends when it runs out, so a limit of 99
        // ends after 100 ms.
        QCOMPARE(rig.wait.calls.at(0).limitMs, qint64(99));
        QCOMPARE(rig.wait.calls.at(0).spentMs, qint64(100));
        QVERIFY(rig.device->isWatchdogActive());
        // One battery read happens when the Battery service is found and a second one happens at
        // start.
        QCOMPARE(rig.headset->readCount(BleUuids::batteryLevel()), batteryReads + 1);
    }

    void startBeforeServicesIsPending_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("1000 stays 1000") << 1000 << QByteArray::fromHex("0108");
        QTest::newRow("300 becomes 125") << 300 << QByteArray::fromHex("0101");
    }
    void startBeforeServicesIsPending()
    {
        QFETCH(int, requested);
        QFETCH(QByteArray, command);
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        // start() returns false before the services exist, but the request is kept and replayed by
        // open() with the requested rate already resolved.
        QVERIFY(!rig.device->start(requested));
        QVERIFY(!rig.device->isWatchdogActive());
        rig.open(); // the service comes up and the pending start runs
        QCOMPARE(rig.headset->lastStartCommand(), command);
        QCOMPARE(rig.headset->writesTo(SimulatedHeadset::commandUuid()), QList<QByteArray>{command});
        QVERIFY(rig.device->isWatchdogActive());
    }

    void missingDataCharacteristicKeepsStartPending()
    {
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        // Without the data characteristic, notifications cannot be enabled, so the pending start
        // must never send its command.
        rig.headset->removeCharacteristic(SimulatedHeadset::serviceUuid(), SimulatedHeadset::dataUuid());
        rig.open();
        QVERIFY(!rig.device->start(1000));
        bletest::drainEvents();
        QVERIFY(rig.headset->writesTo(SimulatedHeadset::commandUuid()).isEmpty());
        QVERIFY(!rig.device->isWatchdogActive());
    }

    // Frames built by the device's encoder come out as channel-wise blocks with
    // the values sent; the first block arrives before connected().
    void framesArriveChannelWise_data()
    {
        QTest::addColumn<QString>("advertised");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("blockLength");
        QTest::newRow("1 channel") << "CN8T (0030)" << 1 << 24;
        QTest::newRow("2 channels") << "Ambrel-2 (0107)" << 2 << 12;
        QTest::newRow("4 channels") << "Corvane-4 (1)" << 4 << 3;
        QTest::newRow("8 channels") << "Corvane-8 (1)" << 8 << 3;
        QTest::newRow("6x3") << "Corvane-6T (0001)" << 6 << 1;
    }
    void framesArriveChannelWise()
    {
        QFETCH(QString, advertised);
        QFETCH(int, channels);
        QFETCH(int, blockLength);
        const bool sixByThree = advertised.startsWith("Corvane-6T");
        Rig rig(advertised, channels);
        QVERIFY(rig.openAndStart(1000));

        // The 6x3 layout carries 4 instants per frame. Other layouts take their per-frame sample
        // count from the encoder.
        const int perFrame = sixByThree ? 4 : HeadsetPacketEncoder::samplesPerFrame(channels);
        QList<QList<qint32>> counts = randomCounts(channels, perFrame * 6, 7);
        // 00 03 E8 and 80 00 00 (sent after the 6x3 layout's first, counter-setting packet).
        const int at = sixByThree ? 1 : 0;
        counts[0][at] = 1000;
        counts[0][at + 1] = -8388608;
        // The return value is 24 in every row, so one check covers all channel counts.
        QCOMPARE(rig.headset->stream(counts), 24); // six frames of four packets, or 24 instants
        bletest::drainEvents();

        QVERIFY(!rig.blocks.isEmpty());
        for (const Block &b : rig.blocks) {
            QCOMPARE(b.size(), channels);
            for (const QList<float> &ch : b)
                QCOMPARE(ch.size(), blockLength);
        }
        const QList<QList<float>> got = rig.received();
        // A count of -8388608 decodes to -400000, so one count is 400000 / 8388608 ≈ 0.0477. The
        // count 1000 then decodes to 47.6837158203125.
        QCOMPARE(got.at(0).at(0), 47.6837158203125f);
        for (int ch = 0; ch < channels; ++ch)
            QCOMPARE(countsOf(got.at(ch)), sixByThree ? counts.at(ch).mid(1) : counts.at(ch));
        QCOMPARE(got.at(0).at(1), -400000.0f);
        // The first block is delivered before connected(), and connected() is emitted only once
        // however many blocks follow.
        QCOMPARE(rig.events.mid(0, 2), (QStringList{"data", "connected"}));
        QCOMPARE(rig.events.count("connected"), 1);
        QCOMPARE(rig.device->connectionState(), AbstractDevice::CONNECTED);
        QCOMPARE(rig.device->packetGrabber()->name(), rig.device->name());
    }

    // One packet lost on the air in the default layout: the grabber slides past
    // the broken frame one packet per notification (three reports) and the
    // following frames decode as sent.
    void lostPacketCostsItsFrame()
    {
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        QVERIFY(rig.openAndStart(1000));
        bletest::ConsoleCapture console;
        // In one-channel mode a frame holds 24 samples, so 48 samples make two whole frames.
        // Dropping the next packet breaks the third frame, samples 48 to 71.
        const QList<QList<qint32>> counts = randomCounts(1, 24 * 5, 11);
        rig.headset->stream({counts.at(0).mid(0, 48)});
        rig.headset->dropNext(1); // the first packet of the third frame
        rig.headset->stream({counts.at(0).mid(48)});
        bletest::drainEvents();

        QList<qint32> expected = counts.at(0).mid(0, 48);
        expected.append(counts.at(0).mid(72));
        QCOMPARE(countsOf(rig.received().at(0)), expected);
        // The grabber reports three losses as it slides past the remaining packets of the broken
        // frame, and the driver's own tally agrees.
        QCOMPARE(rig.device->packetGrabber()->lostPacketCount(), 3);
        QCOMPARE(rig.device->counterLostPackets(), 3);
        // Only the first of the three report lines is compared in full; the others are just
        // counted.
        QCOMPARE(console.lines.first(), QStringLiteral("Lost packet [1] Ambrel (0030) 1:9 2:10 3:11 4:12"));
        QCOMPARE(console.lines.size(), 3);
    }

    void sixByThreeGapIsReportedAndKept()
    {
        Rig rig(QStringLiteral("Corvane-6T (0001)"), 6);
        QVERIFY(rig.openAndStart(125));
        bletest::ConsoleCapture console;
        // Eight instants are sent in two halves of four, with two counter values skipped between
        // the halves.
        const QList<QList<qint32>> counts = randomCounts(6, 8, 5);
        rig.headset->stream([&] {
            QList<QList<qint32>> c;
            for (auto &ch : counts)
                c.append(ch.mid(0, 4));
            return c;
        }());
        rig.headset->skipCounters(2);
        rig.headset->stream([&] {
            QList<QList<qint32>> c;
            for (auto &ch : counts)
                c.append(ch.mid(4));
            return c;
        }());
        bletest::drainEvents();
        // Channel 3 gets seven samples: the first instant is taken by the counter-setting packet,
        // and the gap is neither padded nor trimmed.
        QCOMPARE(countsOf(rig.received().at(3)), counts.at(3).mid(1)); // nothing filled in, nothing dropped
        QCOMPARE(rig.device->packetGrabber()->lostPacketCount(), 1);
        QCOMPARE(console.lines, QStringList{"Lost packet [6 ch] Corvane-6R (0001) n6 o3"});
    }

    // Packets out of order never make a frame: no samples come from them.
    void reorderedPacketsGiveNoSamples()
    {
        Rig rig(QStringLiteral("Corvane-8 (1)"), 8);
        QVERIFY(rig.openAndStart(125));
        bletest::DebugCapture quiet;
        // Every pair of packets is swapped, so no frame ever arrives in order.
        rig.headset->swapPairs = true;
        rig.headset->streamFrames(10);
        bletest::drainEvents();
        QVERIFY(rig.blocks.isEmpty());
        // With no frame decoded, no data ever arrives, so the device never leaves
        // AWAITING_CONNECTION.
        QVERIFY(rig.device->packetGrabber()->lostPacketCount() >= 36);
        QCOMPARE(rig.device->connectionState(), AbstractDevice::AWAITING_CONNECTION);
    }

    void oddLengthNotificationsAreIgnored()
    {
        Rig rig(QStringLiteral("Ambrel-2 (0107)"), 2);
        QVERIFY(rig.openAndStart(500));
        const QList<QList<qint32>> counts = randomCounts(2, 12 * 4, 3);
        HeadsetPacketEncoder reference;
        const QList<QByteArray> packets = reference.encode(counts);
        // Each valid packet is preceded by a copy one byte short, one with an extra byte and an
        // empty one. None of these three may decode or count as lost.
        for (int i = 0; i < packets.size(); ++i) {
            rig.headset->sendRaw(packets.at(i).left(19));
            rig.headset->sendRaw(packets.at(i) + 'x');
            rig.headset->sendRaw(QByteArray());
            rig.headset->sendRaw(packets.at(i));
        }
        bletest::drainEvents();
        QCOMPARE(countsOf(rig.received().at(0)), counts.at(0));
        QCOMPARE(countsOf(rig.received().at(1)), counts.at(1));
        // Ignored notifications do not add to the lost-packet count.
        QCOMPARE(rig.device->packetGrabber()->lostPacketCount(), 0);
    }

    void batteryLevelReachesSignal()
    {
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        // The level is set before open(), so the read made when the service is found already
        // reports 57.
        rig.headset->setBatteryLevel(57);
        QSignalSpy battery(rig.device.get(), &AbstractDevice::batteryLevelUpdated);
        rig.open();
        QCOMPARE(battery.count(), 1);
        QCOMPARE(battery.at(0).at(0).toInt(), 57);
        rig.headset->setBatteryLevel(0xFF);
        QVERIFY(rig.device->start(1000)); // a start reads the level again
        bletest::drainEvents();
        QCOMPARE(battery.count(), 2);
        // A raw level of 255 is reported as 100.
        QCOMPARE(rig.device->batteryLevel(), 100);
    }

    // A headset that stays linked but sends nothing is stopped by the watchdog
    // once more than 5000 ms have passed since its last data.
    void silentHeadsetIsStoppedAfter5000ms()
    {
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        QVERIFY(rig.openAndStart(1000));
        rig.headset->streamFrames(2);
        bletest::drainEvents();
        QCOMPARE(rig.device->connectionState(), AbstractDevice::CONNECTED);
        bletest::DebugCapture debug;

        // At exactly 5000 ms since the last data the watchdog still leaves the headset alone.
        rig.clock.advance(5000);
        rig.device->onWatchdogTick();
        bletest::drainEvents();
        QCOMPARE(rig.device->connectionState(), AbstractDevice::CONNECTED);
        QVERIFY(rig.headset->isStreaming());

        // One more millisecond, 5001 in all, is past the limit, and the watchdog stops the device.
        rig.clock.advance(1);
        rig.device->onWatchdogTick();
        bletest::drainEvents();
        QVERIFY(debug.contains(QStringLiteral("BLE DEVICE DISCONNECTED")));
        QCOMPARE(rig.device->connectionState(), AbstractDevice::NOT_CONNECTED);
        QCOMPARE(rig.events.count("disconnected"), 1);
        // The stop told the headset to stop and waited for the confirmation.
        QCOMPARE(rig.headset->writesTo(SimulatedHeadset::commandUuid()).last(), QByteArray::fromHex("0000"));
        QVERIFY(!rig.headset->isStreaming());
        QVERIFY(!rig.headset->isConnected());
        QVERIFY(!rig.device->isWatchdogActive());
    }

    // The link drops while streaming: the device reports the loss at once; its
    // watchdog later stops it without sending a command to the lost headset.
    void linkDropWhileStreaming()
    {
        Rig rig(QStringLiteral("Ambrel-2 (0107)"), 2);
        QVERIFY(rig.openAndStart(500));
        rig.headset->streamFrames(3);
        bletest::drainEvents();
        bletest::DebugCapture debug;
        rig.headset->dropLink();
        bletest::drainEvents();
        QCOMPARE(rig.device->connectionState(), AbstractDevice::NOT_CONNECTED);
        QCOMPARE(rig.events.count("disconnected"), 1);
        QVERIFY(debug.contains(QStringLiteral("LowEnergy controller disconnected")));
        // sendRaw fails once the link is gone, so no late data can reach the device.
        QVERIFY(!rig.headset->sendRaw(QByteArray(20, '\0'))); // nothing reaches a lost link

        rig.clock.advance(5001);
        rig.device->onWatchdogTick();
        bletest::drainEvents();
        // The watchdog still stops the device, but the stop is logged as already stopped, and the
        // only command ever written is the start's.
        QVERIFY(debug.contains(QStringLiteral("ALREADY STOPPED \"Ambrel-2 (0107)\"")));
        QCOMPARE(rig.headset->writesTo(SimulatedHeadset::commandUuid()),
                 QList<QByteArray>{QByteArray::fromHex("0104")});
        QCOMPARE(rig.events.count("disconnected"), 1);
        QVERIFY(!rig.device->isWatchdogActive());
    }

    // The stop waits for the confirmation of its command for up to 2000 ms.
    void stopWaitsForWriteConfirmation_data()
    {
        QTest::addColumn<bool>("withhold");
        QTest::addColumn<qint64>("spent");
        // When nothing is withheld, the confirmation arrives at once and the wait spends 0 ms.
        // When it is never released, the wait runs out at 2000 ms.
        QTest::newRow("confirmed") << false << qint64(0);
        QTest::newRow("never confirmed") << true << qint64(2000);
        QTest::newRow("confirmed after 700 ms") << true << qint64(700);
        QTest::newRow("confirmed after 1999 ms") << true << qint64(1999);
        QTest::newRow("confirmed after 2000 ms") << true << qint64(2000);
    }
    void stopWaitsForWriteConfirmation()
    {
        QFETCH(bool, withhold);
        QFETCH(qint64, spent);
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        QVERIFY(rig.openAndStart(1000));
        rig.headset->streamFrames(1);
        bletest::drainEvents();
        rig.headset->withholdWriteConfirmations = withhold;
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        // The rows that answer late release the withheld confirmations from the wait's step
        // callback, at the row's number of milliseconds.
        if (row.startsWith("confirmed after")) // the headset answers late
            rig.wait.onStep = [&](qint64 spentMs) {
                if (spentMs == spent)
                    rig.headset->releaseWithheldConfirmations();
            };
        bletest::DebugCapture debug;
        QVERIFY(rig.device->stop());
        // Two waits are recorded: the start's, then the stop's, with a limit of 1999.
        QCOMPARE(rig.wait.calls.size(), 2);
        QCOMPARE(rig.wait.calls.at(1).limitMs, qint64(1999));
        QCOMPARE(rig.wait.calls.at(1).spentMs, spent);
        QVERIFY2(debug.contains(QStringLiteral("STOPPED \"Ambrel (0030)\" in %1 ms").arg(spent)),
                 qPrintable(debug.lines.join('\n')));
        const QList<SimulatedPeripheral::Write> writes = rig.headset->writes();
        // The stop turns notifications off first and then writes the stop command, so those are
        // the last two writes.
        QCOMPARE(writes.at(writes.size() - 2).value, QByteArray::fromHex("0000")); // notifications off
        QCOMPARE(writes.at(writes.size() - 2).descriptor, BleUuids::clientCharacteristicConfiguration());
        QCOMPARE(writes.last().characteristic, SimulatedHeadset::commandUuid());
        QCOMPARE(writes.last().value, QByteArray::fromHex("0000"));
        bletest::drainEvents();
        QCOMPARE(rig.device->connectionState(), AbstractDevice::NOT_CONNECTED);
        QVERIFY(!rig.headset->isConnected());
    }

    // Notifications still queued when the stop closed the link are dropped: a
    // stopped headset does not turn connected again or deliver more data.
    void notificationsAfterStopAreDropped()
    {
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        QVERIFY(rig.openAndStart(1000));
        rig.headset->streamFrames(1);
        bletest::drainEvents();
        QVERIFY(rig.device->stop());
        bletest::drainEvents();
        const int blocks = int(rig.blocks.size());
        BleService *service = nullptr;
        // The service object is found among the device's children by UUID, so a notification can
        // be raised on it directly.
        for (BleService *s : rig.device->findChildren<BleService *>())
            if (s->serviceUuid() == SimulatedHeadset::serviceUuid())
                service = s;
        QVERIFY(service);
        HeadsetPacketEncoder late(false, 8);
        BleCharacteristicHandle data;
        data.uuid = SimulatedHeadset::dataUuid();
        data.valid = true;
        for (const QByteArray &p : late.encode({QList<qint32>(24, 5)}))
            emit service->characteristicChanged(data, p); // as if delivered late
        bletest::drainEvents();
        // No new blocks and no reconnect: the stopped device discards them.
        QCOMPARE(rig.blocks.size(), blocks);
        QCOMPARE(rig.device->connectionState(), AbstractDevice::NOT_CONNECTED);
        QCOMPARE(rig.events.last(), QStringLiteral("disconnected"));
    }

    void stopWithoutDataSendsNoCommand()
    {
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        QVERIFY(rig.openAndStart(1000));
        bletest::DebugCapture debug;
        QVERIFY(rig.device->stop());
        // A device that never received data logs "ALREADY STOPPED", writes no stop command and
        // starts no second wait.
        QVERIFY(debug.contains(QStringLiteral("ALREADY STOPPED \"Ambrel (0030)\"")));
        QCOMPARE(rig.headset->writesTo(SimulatedHeadset::commandUuid()),
                 QList<QByteArray>{QByteArray::fromHex("0108")});
        QCOMPARE(rig.wait.calls.size(), 1); // only the start's
        bletest::drainEvents();
        QVERIFY(!rig.headset->isConnected());
    }

    // Rate watch: a ratio of the measured to the nominal rate outside 0.59..1.3
    // is a bad tick; ratios up to 0.3 are not judged; wrongDataRate fires when
    // the running count reaches exactly 5.
    void rateWatch_data()
    {
        QTest::addColumn<QList<double>>("ratios");
        QTest::addColumn<QList<int>>("emittedAt");
        QTest::addColumn<int>("finalCount");
        // A good tick lowers the running count by one. Four bad, one good and two bad therefore go
        // 4, 3, 4, 5 and fire on tick 7.
        QTest::newRow("five bad") << QList<double>(5, 0.5) << QList<int>{5} << 5;
        QTest::newRow("four bad, good, two bad")
            << QList<double>{0.5, 0.5, 0.5, 0.5, 1.0, 0.5, 0.5} << QList<int>{7} << 5;
        QTest::newRow("0.25 not judged") << QList<double>(8, 0.25) << QList<int>{} << 0;
        QTest::newRow("no data not judged") << QList<double>(8, 0.0) << QList<int>{} << 0;
        // Six bad ticks reach 6 and fire at 5; the good tick drops the count back to 5, which
        // fires again at tick 7.
        QTest::newRow("back to five from six")
            << QList<double>{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0} << QList<int>{5, 7} << 5;
        QTest::newRow("above 1.3") << QList<double>(5, 1.31) << QList<int>{5} << 5;
        QTest::newRow("1.3 and 0.59 are good") << QList<double>{1.3, 0.59, 1.3, 0.59, 1.3} << QList<int>{} << 0;
        // The signal fires only when the count lands on exactly 5. Eight bad ticks therefore fire
        // once, at tick 5, and leave the count at 8.
        QTest::newRow("more than five emit nothing") << QList<double>(8, 2.0) << QList<int>{5} << 8;
    }
    void rateWatch()
    {
        QFETCH(QList<double>, ratios);
        QFETCH(QList<int>, emittedAt);
        QFETCH(int, finalCount);
        SimulatedHeadset headset(QStringLiteral("CN8T (0030)"), 1);
        TestableCorvane device(headset.deviceInfo(), nullptr);
        QList<int> emitted;
        int tick = 0;
        connect(&device, &AbstractDevice::wrongDataRate, [&] { emitted.append(tick); });
        bletest::ConsoleCapture console;
        for (double r : ratios) {
            ++tick;
            // The ratio is scaled by the nominal rate of 1000 Hz, so 0.5 means 500 samples per
            // second were measured.
            device.watchRate(r * 1000.0);
        }
        QCOMPARE(emitted, emittedAt);
        QCOMPARE(device.badRateTicks(), finalCount);
        QCOMPARE(console.lines.count("WRONG DATA RATE!!!"), emittedAt.size());
        // A ratio of 0.5 is also logged with its value, next to the counted warnings.
        if (ratios.contains(0.5))
            QVERIFY(console.lines.contains("KINDA WRONG DATA RATE 0.5"));
    }

    void rateWatchEndsAfter100Ticks()
    {
        SimulatedHeadset headset(QStringLiteral("CN8T (0030)"), 1);
        TestableCorvane device(headset.deviceInfo(), nullptr);
        QSignalSpy wrong(&device, &AbstractDevice::wrongDataRate);
        bletest::ConsoleCapture console;
        // Ninety-nine good ticks log nothing.
        for (int tick = 1; tick <= 99; ++tick)
            device.watchRate(1000.0);
        QVERIFY(console.lines.isEmpty());
        // From the 100th call on, no rate is judged, even ratios of 100. The end of watching is
        // logged once.
        for (int tick = 100; tick <= 120; ++tick)
            device.watchRate(100000.0);
        QCOMPARE(wrong.count(), 0);
        QCOMPARE(device.badRateTicks(), 0);
        QCOMPARE(console.lines, QStringList{"From now on bad frame rate is not watched"});
    }

    // The rate watch on a streaming headset: data at 40 % of the nominal rate
    // end in wrongDataRate; data at the nominal rate never do.
    void rateWatchOnStreamingHeadset_data()
    {
        QTest::addColumn<int>("framesPerSecond");
        QTest::addColumn<int>("expected");
        // 42 frames of 24 samples give 1008 samples per second, a ratio near 1. 17 frames give 408
        // per second, a ratio of 0.408, which is a bad tick.
        QTest::newRow("nominal") << 42 << 0;    // 1008 samples/s
        QTest::newRow("40 percent") << 17 << 1; // 408 samples/s
    }
    void rateWatchOnStreamingHeadset()
    {
        QFETCH(int, framesPerSecond);
        QFETCH(int, expected);
        Rig rig(QStringLiteral("CN8T (0030)"), 1);
        QVERIFY(rig.openAndStart(1000));
        QSignalSpy wrong(rig.device.get(), &AbstractDevice::wrongDataRate);
        bletest::DebugCapture quiet;
        // Each loop is one second: data arrives at its middle and the watchdog ticks at its end.
        // Twelve ticks of data at 40 % reach the count of 5, so the signal fires once, and the
        // headset is never silent long enough to be stopped.
        for (int tick = 0; tick < 12; ++tick) {
            rig.clock.advance(500);
            rig.headset->streamFrames(framesPerSecond);
            bletest::drainEvents();
            rig.clock.advance(500);
            rig.device->onWatchdogTick();
            bletest::drainEvents();
        }
        QCOMPARE(wrong.count(), expected);
        QCOMPARE(rig.device->connectionState(), AbstractDevice::CONNECTED);
    }
};

KR_TEST_MAIN(TestHeadset)
#include "tst_headset.moc"
