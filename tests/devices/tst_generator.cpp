#include "KrTest.h"
#include "devices/MonotonicClock.h"
#include "devices/virtual/GeneratorVirtualDevice.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <cmath>

using Block = QList<QList<float>>;
using G = GeneratorVirtualDevice;

namespace {
constexpr double kTwoPi = 6.283185307179586;

struct Capture
{
    QList<Block> blocks;
    QList<QList<float>> series; // per channel, all blocks joined

    explicit Capture(G &gen)
    {
        QObject::connect(&gen, &AbstractDevice::dataReady, [this](const Block &b) {
            blocks << b;
            if (series.size() < b.size())
                series.resize(b.size());
            for (int i = 0; i < b.size(); ++i)
                series[i] << b[i];
        });
    }
    int total() const { return series.isEmpty() ? 0 : int(series.first().size()); }
};

void tick(G &gen)
{
    QVERIFY(QMetaObject::invokeMethod(&gen, "onDataTimer", Qt::DirectConnection));
}

// Starts the clock (the first tick delivers nothing) and then runs `ticks`
// ticks of `stepMs` each.
void runTicks(G &gen, ManualClock &clock, int ticks, int stepMs = 50)
{
    tick(gen);
    for (int i = 0; i < ticks; ++i) {
        clock.advance(stepMs);
        tick(gen);
    }
}

// The beat template by its closed form: position p of a beat of length L lies
// in the segment [s, e) and takes y((p - s) / n).
double beatValue(int p, int L)
{
    for (const G::EcgWaveSegment &g : G::ecgSegments()) {
        const int s = int(g.startPercent * L / 100.0);
        const int e = int(g.endPercent * L / 100.0);
        if (p >= s && p < e) {
            const double x = double(p - s) / (e - s);
            return g.a * x * x + g.b * x + g.c + g.d + g.d * std::sin(g.f * x + g.phase);
        }
    }
    return 0.0;
}

QStringList names(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("C%1").arg(i);
    return out;
}
} // namespace

class TestGenerator : public QObject
{
    Q_OBJECT
private slots:
    void identity()
    {
        G gen;
        QCOMPARE(gen.name(), QStringLiteral("GeneratorDevice"));
        QCOMPARE(G::deviceName, QStringLiteral("GeneratorDevice"));
        QCOMPARE(gen.deviceType(), QStringLiteral("GeneratorDevice"));
        QCOMPARE(gen.deviceVersion(), QStringLiteral("1"));
        QVERIFY(!gen.hasBattery());
        QVERIFY(!gen.hasImpedance());
        QCOMPARE(gen.samplingRate(), 0.0f);
        QCOMPARE(gen.channelCount(), 0);
        QCOMPARE(QMetaType::fromName("GeneratorType"), QMetaType::fromType<G::GeneratorType>());
        const QMetaEnum e = QMetaEnum::fromType<G::GeneratorType>();
        QCOMPARE(e.keyCount(), 7);
        QCOMPARE(e.keyToValue("ECG"), 6);
        QCOMPARE(e.keyToValue("Random"), 2);
    }

    // Closed-form waveforms, sample by sample over two seconds of ticks.
    void waveforms_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("rate");
        QTest::addColumn<float>("base");
        QTest::addColumn<float>("increment");
        QTest::addColumn<float>("second");
        QTest::addColumn<int>("channels");

        QTest::newRow("sine 10 Hz at 125") << int(G::Sine) << 125.0f << 10.0f << 0.0f << 2.0f << 1;
        QTest::newRow("sine with 1 Hz increment") << int(G::Sine) << 125.0f << 10.0f << 1.0f << 2.0f << 3;
        QTest::newRow("sine 2000 Hz rate") << int(G::Sine) << 2000.0f << 50.0f << 0.0f << 0.0f << 2;
        QTest::newRow("double sine") << int(G::DoubleSine) << 125.0f << 10.0f << 1.0f << 2.0f << 2;
        QTest::newRow("modulated sine") << int(G::ModulatedSine) << 250.0f << 10.0f << 1.0f << 2.0f << 2;
        QTest::newRow("saw") << int(G::Saw) << 125.0f << 10.0f << 1.0f << 0.0f << 2;
        QTest::newRow("saw without frequency") << int(G::Saw) << 125.0f << 0.0f << 0.0f << 0.0f << 1;
        QTest::newRow("meander 10 Hz at 125") << int(G::Meander) << 125.0f << 10.0f << 0.0f << 0.0f << 1;
        QTest::newRow("meander with increment") << int(G::Meander) << 500.0f << 10.0f << 5.0f << 0.0f << 3;
        QTest::newRow("meander 100 Hz at 125 has 2-sample halves") << int(G::Meander) << 125.0f << 100.0f << 0.0f << 0.0f << 1;
    }
    void waveforms()
    {
        QFETCH(int, type);
        QFETCH(float, rate);
        QFETCH(float, base);
        QFETCH(float, increment);
        QFETCH(float, second);
        QFETCH(int, channels);
        const double A = 250.0;

        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(rate, base, increment, float(A), names(channels), type, second);
        QCOMPARE(gen.channelCount(), channels);
        QCOMPARE(gen.samplingRate(), rate);
        runTicks(gen, clock, 40);
        QCOMPARE(cap.total(), int(rate * 2));
        QCOMPARE(cap.series.size(), channels);

        for (int i = 0; i < channels; ++i) {
            const double fi = base + i * increment;
            const QList<float> &s = cap.series[i];
            QCOMPARE(s.size(), cap.total());
            for (int n = 0; n < s.size(); ++n) {
                const double t = kTwoPi * n / rate;
                double expected = 0;
                switch (type) {
                case G::Sine:
                    expected = A * std::sin(fi * t);
                    break;
                case G::DoubleSine:
                    expected = A * (std::sin(fi * t) + std::sin(t * (i * increment + second)));
                    break;
                case G::ModulatedSine:
                    expected = A * std::sin(fi * t) * std::fabs(std::sin(t * second));
                    break;
                case G::Saw: {
                    const int p = fi == 0 ? 2 : std::max(2, int(rate / fi) < 3 ? 2 : int(rate / fi));
                    expected = (n % p) * A / p;
                    break;
                }
                case G::Meander: {
                    const int h = fi == 0 || int(rate / fi) < 3 ? 2 : int(rate / fi);
                    expected = ((n / h) % 2 == 1) ? A : 0.0;
                    break;
                }
                }
                if (std::fabs(s[n] - expected) > 0.05) {
                    qWarning() << "channel" << i << "sample" << n << "got" << s[n] << "expected" << expected;
                    QFAIL("waveform differs from its formula");
                }
            }
        }
    }

    void meanderHalvesAndSawSteps()
    {
        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(125, 10, 0, 250, {"A"}, G::Meander, 0);
        runTicks(gen, clock, 4); // 25 samples
        const QList<float> expected = QList<float>(12, 0.0f) + QList<float>(12, 250.0f) + QList<float>{0.0f};
        QCOMPARE(cap.series[0], expected);

        G saw;
        Capture sawCap(saw);
        saw.setSettings(125, 0, 0, 250, {"A"}, G::Saw, 0);
        runTicks(saw, clock, 1);
        QCOMPARE(sawCap.series[0], (QList<float>{0, 125, 0, 125, 0, 125}));
    }

    void noiseFollowsItsSource()
    {
        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(1000, 10, 0, 100, names(2), G::Random, 0);
        runTicks(gen, clock, 10);
        QCOMPARE(cap.blocks.size(), 10);
        // The source is seeded with 1; within a block channel 0's samples come
        // first, then channel 1's.
        QRandomGenerator ref(1);
        double sum = 0;
        int count = 0;
        for (const Block &b : std::as_const(cap.blocks)) {
            for (const QList<float> &ch : b) {
                for (float v : ch) {
                    const double u = double(ref.generate64() >> 11) * std::ldexp(1.0, -53);
                    QCOMPARE(v, float(-100.0 + 200.0 * u));
                    QVERIFY(v >= -100.0f && v < 100.0f);
                    sum += v;
                    ++count;
                }
            }
        }
        QCOMPARE(count, 1000);
        QVERIFY(std::fabs(sum / count) < 10.0); // centred on 0
    }

    void ecgBeatShape()
    {
        ManualClock clock;
        G gen;
        Capture cap(gen);
        // 60 bpm at 125 Hz: a 125-sample beat; the default variation 0.5 gives a
        // step of (int)(12 * 0.5 / 5) = 1 sample per beat.
        gen.setSettings(125, 10, 0, 250, {"A"}, G::ECG, 0);
        runTicks(gen, clock, 20); // 125 samples: exactly the first beat
        const QList<float> &s = cap.series[0];
        QCOMPARE(s.size(), 125);
        QCOMPARE(s[36], -250.0f); // the main spike, 29 % of 125 truncated
        for (int p = 0; p < 125; ++p) {
            QVERIFY2(std::fabs(s[p] - (-250.0 * beatValue(p, 125))) < 1e-3, qPrintable(QString::number(p)));
            if (p != 36)
                QVERIFY(s[p] > -250.0f);
        }
        QCOMPARE(s[0], 0.0f);
        QVERIFY(std::fabs(s[9] - (-25.0f)) < 1e-3); // top of the first bump (0.1)
        QCOMPARE(s[18], 0.0f);                      // gap after the first bump
        QCOMPARE(s[120], 0.0f);                     // baseline
    }

    // Beat lengths sweep by `step` samples per beat between L - R/10 and L.
    void ecgBeatLengthsVary_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<int>("spikeAt");
        QTest::addColumn<QList<int>>("intervals");
        // 1000 Hz: max shortening 100, the default variation 0.5 gives a step of 10.
        QTest::newRow("1000 Hz") << 1000.0f << 290
                                 << QList<int>{1000, 990, 980, 970, 960, 950, 940, 930, 920, 910, 900, 910, 920};
        // 125 Hz: max 12, step 1.
        QTest::newRow("125 Hz") << 125.0f << 36 << QList<int>{125, 124, 123, 122, 121, 120};
    }
    void ecgBeatLengthsVary()
    {
        QFETCH(float, rate);
        QFETCH(int, spikeAt);
        QFETCH(QList<int>, intervals);
        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(rate, 10, 0, 250, {"A"}, G::ECG, 0);
        runTicks(gen, clock, 300); // 15 s
        QList<int> spikes;
        const QList<float> &s = cap.series[0];
        for (int n = 0; n < s.size(); ++n)
            if (s[n] == -250.0f)
                spikes << n;
        QCOMPARE(spikes.first(), spikeAt);
        QList<int> got;
        for (int k = 1; k < spikes.size() && got.size() < intervals.size(); ++k)
            got << spikes[k] - spikes[k - 1];
        QCOMPARE(got, intervals);
    }

    // A beat that becomes shorter while its position lies beyond the new end
    // loses one sample and starts over; it does not stall.
    void ecgRecoversWhenTheBeatShrinks()
    {
        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(125, 10, 0, 250, names(2), G::ECG, 0);
        runTicks(gen, clock, 16); // 100 samples, both channels at position 100
        QCOMPARE(cap.total(), 100);
        // Channel 1 now beats at 1 + 1 Hz: a 62-sample beat.
        gen.setSettings(125, 10, 1, 250, names(2), G::ECG, 0);
        cap.blocks.clear();
        QTest::ignoreMessage(QtDebugMsg, "BAD ECG sample");
        runTicks(gen, clock, 40);
        QCOMPARE(cap.blocks.first()[0].size(), cap.blocks.first()[1].size() + 1);
        for (int b = 1; b < cap.blocks.size(); ++b)
            QCOMPARE(cap.blocks[b][0].size(), cap.blocks[b][1].size());
        // Channel 1 beats again: its spike (29 % of 62 = 17) appears.
        QVERIFY(cap.blocks.size() > 3);
        int spikes = 0;
        for (const Block &b : std::as_const(cap.blocks))
            spikes += int(b[1].count(-250.0f));
        QVERIFY(spikes >= 3);
    }

    // Sample totals follow the clock with the fraction carried on, whatever the
    // tick jitter.
    void totalsFollowTheClock_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QList<int>>("steps");
        const QList<int> jitter{50, 37, 63, 50, 49, 51, 80, 20, 50, 55};
        QTest::newRow("125 Hz steady") << 125.0f << QList<int>(200, 50);
        QTest::newRow("125 Hz jitter") << 125.0f << jitter;
        QTest::newRow("250 Hz jitter") << 250.0f << jitter;
        QTest::newRow("300 Hz jitter") << 300.0f << jitter;
        QTest::newRow("1000 Hz steady") << 1000.0f << QList<int>(100, 50);
        QTest::newRow("2000 Hz jitter") << 2000.0f << jitter;
        QTest::newRow("10 Hz (less than one per tick)") << 10.0f << QList<int>(73, 50);
    }
    void totalsFollowTheClock()
    {
        QFETCH(float, rate);
        QFETCH(QList<int>, steps);
        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(rate, 10, 0, 250, names(2), G::Sine, 0);
        QSignalSpy data(&gen, &AbstractDevice::dataReady);
        tick(gen);
        QCOMPARE(data.count(), 0); // the first tick only starts the clock
        qint64 elapsed = 0;
        for (int step : steps) {
            clock.advance(step);
            elapsed += step;
            tick(gen);
            const double due = rate * elapsed / 1000.0;
            QVERIFY2(std::fabs(cap.total() - std::floor(due)) <= 1, qPrintable(QString::number(cap.total())));
        }
        // 125 Hz at 50 ms: 6.25 per tick, so 6, 6, 6, 7, ...
        if (rate == 125.0f && steps.first() == 50 && steps.size() == 200) {
            QCOMPARE(cap.blocks.mid(0, 4).size(), 4);
            QCOMPARE(cap.blocks[0][0].size(), 6);
            QCOMPARE(cap.blocks[3][0].size(), 7);
            QCOMPARE(cap.total(), 1250);
        }
    }

    void startStopAndConnectionState()
    {
        ManualClock clock;
        G gen;
        QStringList seen;
        connect(&gen, &AbstractDevice::connected, this, [&] { seen << "connected"; });
        connect(&gen, &AbstractDevice::disconnected, this, [&] { seen << "disconnected"; });
        connect(&gen, &AbstractDevice::dataReady, this, [&] { seen << "data"; });
        gen.setSettings(125, 10, 0, 250, {"A"}, G::Sine, 0);
        QVERIFY(!gen.isRunning());
        QCOMPARE(gen.connectionState(), AbstractDevice::NOT_CONNECTED);
        gen.open();
        QVERIFY(gen.isRunning());
        QCOMPARE(gen.connectionState(), AbstractDevice::CONNECTED);
        runTicks(gen, clock, 2);
        QVERIFY(gen.stop());
        QVERIFY(!gen.isRunning());
        QCOMPARE(gen.connectionState(), AbstractDevice::CONNECTED); // stop leaves the state
        QVERIFY(gen.start(500));
        gen.close();
        QVERIFY(!gen.isRunning());
        QCOMPARE(seen, (QStringList{"connected", "data", "data"}));
        QCOMPARE(gen.samplingRate(), 125.0f); // the argument of start is not used
    }

    // The device's own 50 ms timer drives the ticks (a few real ticks).
    void timerDrivesTheTicks()
    {
        ManualClock clock;
        G gen;
        QSignalSpy data(&gen, &AbstractDevice::dataReady);
        gen.setSettings(125, 10, 0, 250, {"A"}, G::Sine, 0);
        QTimer *timer = gen.findChild<QTimer *>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 50);
        gen.open();
        QVERIFY(timer->isActive());
        // Each real tick sees 50 ms more on the test clock.
        connect(timer, &QTimer::timeout, this, [&] { clock.advance(50); });
        QVERIFY(QTest::qWaitFor([&] { return data.count() >= 2; }, 5000));
        gen.close();
        QVERIFY(!timer->isActive());
    }

    // After a stop the stopped time is not delivered as one block: a start
    // resumes counting from the moment of the start.
    void startAfterLongStopDeliversOneTick()
    {
        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(125, 10, 0, 250, {"A"}, G::Sine, 0);
        gen.start(0);
        runTicks(gen, clock, 4); // 25 samples
        QCOMPARE(cap.total(), 25);
        gen.stop();
        clock.advance(60 * 60 * 1000); // an hour later
        gen.start(0);
        cap.blocks.clear();
        clock.advance(50);
        tick(gen);
        QCOMPARE(cap.blocks.size(), 1);
        QCOMPARE(cap.blocks[0][0].size(), 6);
        // The waveform carries on where it stopped.
        QVERIFY(std::fabs(cap.series[0][25] - float(250 * std::sin(kTwoPi * 10 * 25 / 125))) < 0.05);
        gen.stop();
    }

    // A tick held up by a busy event loop catches up in blocks of one tick's
    // worth; nothing is lost and no block spans the whole delay.
    void lateTickCatchesUpInTickSizedBlocks()
    {
        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(1000, 10, 0, 250, names(3), G::Saw, 0);
        runTicks(gen, clock, 1);
        QCOMPARE(cap.total(), 50);
        cap.blocks.clear();
        clock.advance(3000);
        tick(gen);
        QCOMPARE(cap.total(), 3050);
        QCOMPARE(cap.blocks.size(), 60);
        for (const Block &b : std::as_const(cap.blocks)) {
            QCOMPARE(b.size(), 3);
            QCOMPARE(b[0].size(), 50);
        }
        // A slightly late tick (two ticks' worth or less) stays one block.
        cap.blocks.clear();
        clock.advance(90);
        tick(gen);
        QCOMPARE(cap.blocks.size(), 1);
        QCOMPARE(cap.blocks[0][0].size(), 90);
        // The saw is continuous across the split blocks.
        const QList<float> &s = cap.series[0];
        for (int n = 0; n < s.size(); ++n)
            QCOMPARE(s[n], float((n % 100) * 250.0f / 100.0f));
    }

    void settingsRestartTheClock()
    {
        ManualClock clock;
        G gen;
        QSignalSpy data(&gen, &AbstractDevice::dataReady);
        gen.setSettings(125, 10, 0, 250, {"A"}, G::Sine, 0);
        runTicks(gen, clock, 2);
        QCOMPARE(data.count(), 2);
        clock.advance(50);
        gen.setSettings(125, 10, 0, 250, {"A"}, G::Sine, 0);
        tick(gen);
        QCOMPARE(data.count(), 2); // empty tick
        clock.advance(50);
        tick(gen);
        QCOMPARE(data.count(), 3);
    }

    void nothingFlowsWithoutRateOrChannels()
    {
        ManualClock clock;
        {
            G gen; // new generator: rate 0, no samples per ms
            QSignalSpy data(&gen, &AbstractDevice::dataReady);
            gen.setSettings(0, 10, 0, 250, {"A"}, G::Sine, 0);
            runTicks(gen, clock, 5);
            QCOMPARE(data.count(), 0);
            QCOMPARE(gen.lastTickSamples(), 0);
        }
        {
            G gen;
            QSignalSpy data(&gen, &AbstractDevice::dataReady);
            gen.setSettings(125, 10, 0, 250, {}, G::Sine, 0);
            runTicks(gen, clock, 5);
            QCOMPARE(data.count(), 0);
            QCOMPARE(gen.connectionState(), AbstractDevice::NOT_CONNECTED);
        }
        {
            // A rate of 0 after a working one keeps the samples per ms, but no
            // waveform can be sampled at rate 0: nothing (and no NaN) is sent.
            G gen;
            QSignalSpy data(&gen, &AbstractDevice::dataReady);
            gen.setSettings(125, 10, 0, 250, {"A"}, G::Sine, 0);
            runTicks(gen, clock, 1);
            QCOMPARE(data.count(), 1);
            gen.setSettings(-5, 10, 0, 250, {"A"}, G::Sine, 0);
            runTicks(gen, clock, 3);
            QVERIFY(gen.lastTickSamples() >= 6);
            QCOMPARE(data.count(), 1);
        }
        {
            G gen; // an unknown type produces nothing
            QSignalSpy data(&gen, &AbstractDevice::dataReady);
            gen.setSettings(125, 10, 0, 250, {"A"}, 42, 0);
            runTicks(gen, clock, 3);
            QCOMPARE(data.count(), 0);
        }
    }

    // The sine counter is shared by all channels and goes on across a channel
    // count change; the saw positions start again.
    void channelCountChangeResetsPerChannelState()
    {
        ManualClock clock;
        G sine;
        Capture s(sine);
        sine.setSettings(125, 10, 0, 250, names(2), G::Sine, 0);
        runTicks(sine, clock, 4); // 25 samples
        sine.setSettings(125, 10, 0, 250, names(3), G::Sine, 0);
        s.blocks.clear();
        runTicks(sine, clock, 1);
        QCOMPARE(s.blocks[0].size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(std::fabs(s.blocks[0][i][0] - float(250 * std::sin(kTwoPi * 10 * 25 / 125))) < 0.05);

        G saw;
        Capture w(saw);
        saw.setSettings(125, 10, 0, 250, names(1), G::Saw, 0);
        runTicks(saw, clock, 1);
        QCOMPARE(w.series[0].last(), float(5 * 250.0f / 12));
        saw.setSettings(125, 10, 0, 250, names(2), G::Saw, 0);
        w.blocks.clear();
        runTicks(saw, clock, 1);
        QCOMPARE(w.blocks[0][0][0], 0.0f);
        QCOMPARE(w.blocks[0][1][0], 0.0f);
    }

    void plainSettersAndSecondFrequencies()
    {
        ManualClock clock;
        G gen;
        Capture cap(gen);
        gen.setSettings(125, 10, 0, 250, {"A"}, G::DoubleSine, 2);
        gen.setSignalType(G::Sine); // the second frequency stays: still a double sine
        gen.setAmplitude(100);
        gen.setBaseFreq(5);
        gen.setFreqIncrement(0);
        gen.setChannelNames({"X", "Y"});
        gen.setFrequency(250);
        QCOMPARE(gen.channelCount(), 2);
        QCOMPARE(gen.samplingRate(), 250.0f);
        runTicks(gen, clock, 2);
        QCOMPARE(cap.total(), 25); // 12.5 per tick at 250 Hz: 12, then 13
        for (int n = 0; n < cap.total(); ++n) {
            const double t = kTwoPi * n / 250.0;
            QVERIFY(std::fabs(cap.series[1][n] - 100 * (std::sin(5 * t) + std::sin(2 * t))) < 0.05);
        }
        gen.setFrequency(0); // ignored for the samples per ms
        gen.calcSampleOnPack();
        clock.advance(100);
        gen.calcSampleOnPack();
        QCOMPARE(gen.lastTickSamples(), 25);
    }
};

KR_TEST_MAIN(TestGenerator)
#include "tst_generator.moc"
