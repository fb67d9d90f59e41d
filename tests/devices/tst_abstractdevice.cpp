/*
 * Tests AbstractDevice through a minimal concrete subclass: its defaults, the order of signals
 * emitSample produces and how it feeds the data counter, connection state transitions, the battery
 * level cap, name fallback, accelerometer blocks and the release of held connections on
 * destruction. Data-driven tests pair a _data function that builds rows with a test that fetches
 * them and records each emission as text, so each row's expected list spells out the signal order.
 */
#include "KrTest.h"
#include "devices/AbstractDevice.h"
#include "devices/DataCounter.h"
#include "devices/MonotonicClock.h"

#include <QSignalSpy>

namespace {
// The smallest concrete device: exposes the members drivers write.
class PlainDevice : public AbstractDevice
{
    Q_OBJECT
public:
    using AbstractDevice::AbstractDevice;
    // Every driver hook is a no-op, so only the base class's own behaviour is exercised.
    void open() override {}
    void close() override {}
    bool start(int) override { return true; }
    bool stop() override { return true; }
    bool hasBattery() override { return false; }
    bool hasImpedance() override { return false; }
    QString deviceType() override { return QStringLiteral("Plain"); }
    QString deviceVersion() override { return QStringLiteral("1"); }

    // Exposes the protected counter so tests can check what emitSample counted.
    DataCounter *counter() const { return dataCounter; }
    void setNames(const QString &display, const QString &advertised)
    {
        displayName = display;
        privateDeviceName = advertised;
    }
};

using Block = QList<QList<float>>;
} // namespace

class TestAbstractDevice : public QObject
{
    Q_OBJECT
private slots:
    void initialValues()
    {
        PlainDevice d;
        QCOMPARE(d.connectionState(), AbstractDevice::NOT_CONNECTED);
        QCOMPARE(d.batteryLevel(), -1);
        QCOMPARE(d.samplingRate(), 0.0f);
        QCOMPARE(d.channelCount(), 0);
        QVERIFY(d.channelNames().isEmpty());
        QVERIFY(d.variants().isEmpty());
        QVERIFY(!d.hasAccelerometer());
        QVERIFY(d.counter() != nullptr);
        QCOMPARE(d.counter()->intervalMS(), 3000);
        QCOMPARE(d.dataRate(), 0.0f);
        // Pinned because stateTransitions_data stores states as plain ints: 0 connected, 1 not
        // connected, 2 awaiting.
        QCOMPARE(int(AbstractDevice::CONNECTED), 0);
        QCOMPARE(int(AbstractDevice::NOT_CONNECTED), 1);
        QCOMPARE(int(AbstractDevice::AWAITING_CONNECTION), 2);
    }

    // Records every device signal in order, as one text per emission.
    void emitSampleOrderAndCounting_data()
    {
        QTest::addColumn<QList<Block>>("blocks");
        QTest::addColumn<QStringList>("expected");
        // counted is the sum of first-channel lengths over the blocks, e.g. 2 + 3 + 1 = 6 in the
        // third row.
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("finalState");

        // An empty block produces no signal, no count and no state change.
        QTest::newRow("empty block ignored") << QList<Block>{Block{}} << QStringList{} << 0
                                             << int(AbstractDevice::NOT_CONNECTED);
        QTest::newRow("first block: data, then connected")
            << QList<Block>{Block{{1, 2, 3}, {4, 5, 6}}}
            << QStringList{"data:2x3", "stateChanged", "connected"} << 3 << int(AbstractDevice::CONNECTED);
        // connected follows only the first block; the empty third block is skipped entirely.
        QTest::newRow("later blocks emit data only")
            << QList<Block>{Block{{1, 2}}, Block{{3, 4, 5}}, Block{}, Block{{6}}}
            << QStringList{"data:1x2", "stateChanged", "connected", "data:1x3", "data:1x1"} << 6
            << int(AbstractDevice::CONNECTED);
        // A block whose first channel is empty still emits and connects, but adds 0 to the counter
        // and leaves its timestamp unchanged.
        QTest::newRow("empty first channel is emitted but not counted")
            << QList<Block>{Block{{}, {1, 2}}} << QStringList{"data:2x0", "stateChanged", "connected"} << 0
            << int(AbstractDevice::CONNECTED);
    }
    void emitSampleOrderAndCounting()
    {
        QFETCH(QList<Block>, blocks);
        QFETCH(QStringList, expected);
        QFETCH(int, counted);
        QFETCH(int, finalState);

        ManualClock clock;
        PlainDevice d;
        QStringList seen;
        connect(&d, &AbstractDevice::dataReady, this, [&](const Block &b) {
            // Formats each block as channel count x first-channel length, using 0 for a block
            // without channels.
            seen << QStringLiteral("data:%1x%2").arg(b.size()).arg(b.isEmpty() ? 0 : b.first().size());
        });
        connect(&d, &AbstractDevice::connectionStateChanged, this, [&] { seen << "stateChanged"; });
        connect(&d, &AbstractDevice::connected, this, [&] { seen << "connected"; });
        connect(&d, &AbstractDevice::disconnected, this, [&] { seen << "disconnected"; });
        // Taken before any block so that rows counting nothing can show the timestamp stayed put.
        const qint64 before = d.counter()->lastDataTimestamp();
        for (const Block &b : blocks) {
            // Each block gets a distinct time; in every counting row the last block is counted, so
            // the final stamp must equal now().
            clock.advance(10);
            d.emitSample(b);
        }
        QCOMPARE(seen, expected);
        QCOMPARE(d.counter()->packets(), counted);
        QCOMPARE(int(d.connectionState()), finalState);
        if (counted == 0)
            QCOMPARE(d.counter()->lastDataTimestamp(), before);
        else
            QCOMPARE(d.counter()->lastDataTimestamp(), clock.now());
    }

    void queuedReceiverSeesDataBeforeConnected()
    {
        PlainDevice d;
        QStringList seen;
        QObject receiver;
        // Queued to a separate receiver, so both lambdas run only inside processEvents.
        connect(&d, &AbstractDevice::dataReady, &receiver, [&](const Block &b) { seen << QString::number(b.first().first()); },
                Qt::QueuedConnection);
        connect(&d, &AbstractDevice::connected, &receiver, [&] { seen << "connected"; }, Qt::QueuedConnection);
        d.emitSample(Block{{7.5f}});
        QVERIFY(seen.isEmpty()); // queued: nothing runs inside emitSample
        QCoreApplication::processEvents();
        // Queued delivery keeps emission order: the sample arrives before connected.
        QCOMPARE(seen, (QStringList{"7.5", "connected"}));
    }

    // A receiver of connectionStateChanged that changes the state again decides
    // which of connected()/disconnected() follows.
    void stateReadAgainAfterStateChanged()
    {
        PlainDevice d;
        QStringList seen;
        // Limits the handler to one state change, so re-entry cannot recurse endlessly.
        bool bounce = true;
        connect(&d, &AbstractDevice::connectionStateChanged, this, [&] {
            seen << "changed";
            if (bounce && d.connectionState() == AbstractDevice::CONNECTED) {
                bounce = false;
                // Changes the state from inside the handler of the first change, while emitSample
                // is still running.
                d.setConnectedState(AbstractDevice::AWAITING_CONNECTION);
            }
        });
        connect(&d, &AbstractDevice::connected, this, [&] { seen << "connected"; });
        connect(&d, &AbstractDevice::disconnected, this, [&] { seen << "disconnected"; });
        d.emitSample(Block{{1}});
        // The inner change announces nothing (awaiting), and the outer one reads
        // AWAITING_CONNECTION again, so no connected() at all.
        QCOMPARE(seen, (QStringList{"changed", "changed"}));
        QCOMPARE(d.connectionState(), AbstractDevice::AWAITING_CONNECTION);
    }

    void stateTransitions_data()
    {
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QStringList>("expected");
        // The device starts NOT_CONNECTED (1), so setting it again is no change.
        QTest::newRow("same state emits nothing") << QList<int>{1} << QStringList{};
        // The repeated 0 is silent; 1 then announces the change and disconnected.
        QTest::newRow("connect then disconnect")
            << QList<int>{0, 0, 1} << QStringList{"changed", "connected", "changed", "disconnected"};
        // Entering AWAITING_CONNECTION emits connectionStateChanged but neither connected nor
        // disconnected.
        QTest::newRow("awaiting announces only the change")
            << QList<int>{2, 2, 0} << QStringList{"changed", "changed", "connected"};
    }
    void stateTransitions()
    {
        QFETCH(QList<int>, states);
        QFETCH(QStringList, expected);
        PlainDevice d;
        QStringList seen;
        connect(&d, &AbstractDevice::connectionStateChanged, this, [&] { seen << "changed"; });
        connect(&d, &AbstractDevice::connected, this, [&] { seen << "connected"; });
        connect(&d, &AbstractDevice::disconnected, this, [&] { seen << "disconnected"; });
        for (int s : states)
            d.setConnectedState(AbstractDevice::ConnectionState(s));
        QCOMPARE(seen, expected);
    }

    void setConnectedMapsOntoStates()
    {
        PlainDevice d;
        QSignalSpy conn(&d, &AbstractDevice::connected);
        QSignalSpy disc(&d, &AbstractDevice::disconnected);
        // true maps to CONNECTED and false to NOT_CONNECTED, each emitting its signal once.
        d.setConnected(true);
        QCOMPARE(d.connectionState(), AbstractDevice::CONNECTED);
        d.setConnected(false);
        QCOMPARE(d.connectionState(), AbstractDevice::NOT_CONNECTED);
        QCOMPARE(conn.count(), 1);
        QCOMPARE(disc.count(), 1);
    }

    void batteryLevel_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<int>("stored");
        // 150 is stored and reported as 100, so the following 100 is a repeat and stays silent.
        QTest::newRow("capped at 100, repeat silent") << QList<int>{150, 100} << QList<int>{100} << 100;
        // Only the upper end is capped; negative levels pass through.
        QTest::newRow("negative stored as is") << QList<int>{-5} << QList<int>{-5} << -5;
        // The initial level is -1, so setting -1 is no change.
        QTest::newRow("initial -1 is no change") << QList<int>{-1} << QList<int>{} << -1;
        // 255 is capped to 100; 42 then differs from the stored 100 and is reported.
        QTest::newRow("0 to 255") << QList<int>{0, 255, 42} << QList<int>{0, 100, 42} << 42;
    }
    void batteryLevel()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QList<int>, reported);
        QFETCH(int, stored);
        PlainDevice d;
        QList<int> seen;
        connect(&d, &AbstractDevice::batteryLevelUpdated, this, [&](int v) { seen << v; });
        for (int l : levels)
            d.setBatteryLevel(l);
        QCOMPARE(seen, reported);
        QCOMPARE(d.batteryLevel(), stored);
    }

    void namesAndReceiver()
    {
        PlainDevice d;
        // With an empty advertised name, privateName() falls back to the display name.
        d.setNames("Display", QString());
        QCOMPARE(d.privateName(), QStringLiteral("Display"));
        d.setNames("Display", "Advertised");
        QCOMPARE(d.privateName(), QStringLiteral("Advertised"));
        QCOMPARE(d.name(), QStringLiteral("Display"));
        d.setReceiverId("rx");
        QCOMPARE(d.receiverId(), QStringLiteral("rx"));
    }

    void accelerometerBlocksLeaveCounterAndState()
    {
        PlainDevice d;
        QSignalSpy acc(&d, &AbstractDevice::accelerometerDataReady);
        QSignalSpy data(&d, &AbstractDevice::dataReady);
        // The empty block emits nothing, so only the second call is seen.
        d.emitAccelerometerSample(Block{});
        d.emitAccelerometerSample(Block{{1, 2}, {3, 4}, {5, 6}});
        QCOMPARE(acc.count(), 1);
        QCOMPARE(data.count(), 0);
        // Accelerometer blocks neither feed the data counter nor mark the device connected.
        QCOMPARE(d.counter()->packets(), 0);
        QCOMPARE(d.connectionState(), AbstractDevice::NOT_CONNECTED);
    }

    void destructionDropsHeldConnections()
    {
        QObject source;
        int hits = 0;
        {
            class Holder : public PlainDevice
            {
            public:
                void hold(QObject *src, int *h)
                {
                    // Appends to the base class's connections list; the lambda has no context
                    // object, so only the device's own teardown can cut it.
                    connections << QObject::connect(src, &QObject::objectNameChanged, [h] { ++*h; });
                }
            } d;
            d.hold(&source, &hits);
            source.setObjectName("a");
            QCOMPARE(hits, 1);
        }
        // After the device is destroyed its held connection is gone, so the count stays at 1.
        source.setObjectName("b");
        QCOMPARE(hits, 1);
    }
};

KR_TEST_MAIN(TestAbstractDevice)
#include "tst_abstractdevice.moc"
