// The filter interface, IIRFilter against scipy.signal.lfilter, block splits,
// Reset, EMGFilter, and the guarantee that no filter produces inf or NaN for
// any cut-off a setting can hold.

#include "FilterRef.h"

#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/EMGFilter.h"
#include "signal/filters/FIRfilter.h"
#include "signal/filters/IIRFilter.h"
#include "signal/filters/NotchFilter.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<std::unique_ptr<AbstractFilter>()>;

// Combines a slow sine, a fast 0.9 rad/sample sine, uniform noise of ±0.05 from a seeded generator
// and a 0.7 step after the first third, so filters see low, high and DC content. The same seed
// always gives the same samples.
QList<float> testSignal(int n, quint32 seed = 7)
{
    QRandomGenerator rng(seed);
    QList<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = float(std::sin(i * 0.05) + 0.4 * std::sin(i * 0.9) + 0.1 * (rng.generateDouble() - 0.5) +
                     (i > n / 3 ? 0.7 : 0.0));
    return x;
}

// Takes the signal by value, so the caller's list stays unfiltered; a count of -1 processes the
// whole list.
QList<float> runWhole(AbstractFilter &f, QList<float> x)
{
    f.Process(&x, -1);
    return x;
}

// Each factory builds a fresh filter with fixed parameters, so two calls give filters in the same
// starting state. The keys, in QMap's sorted order, become the row names of the data-driven tests.
// The direct form has a leading denominator of 1.5 and unequal lengths; the cascade uses six-value
// sections with an overall gain of 0.25.
QMap<QString, Factory> allKinds()
{
    QMap<QString, Factory> m;
    m["IIRFilter direct"] = [] {
        QList<float> b{0.2f, -0.1f, 0.05f, 0.3f}, a{1.5f, -0.6f, 0.2f};
        return std::make_unique<IIRFilter>(&b, &a);
    };
    m["IIRFilter cascade"] = [] {
        QList<QList<float>> s{{1, 2, 1, 1, -1.2f, 0.5f}, {1, -1, 0, 1, -0.3f, 0.1f}};
        return std::make_unique<IIRFilter>(&s, 0.25f);
    };
    m["Butterworth LP"] = [] { return std::make_unique<ButterworthFilter>(AbstractFilter::LowPass, 4, 250, 40, 40); };
    m["Butterworth HP"] = [] { return std::make_unique<ButterworthFilter>(AbstractFilter::HighPass, 6, 500, 1, 1); };
    m["Butterworth BP"] = [] { return std::make_unique<ButterworthFilter>(AbstractFilter::BandPass, 4, 250, 1, 40); };
    m["FIRfilter LP"] = [] {
        return std::make_unique<FIRfilter>(AbstractFilter::LowPass, FIRfilter::Rectangular, 4, 250, 40);
    };
    m["FIRfilter HP"] = [] {
        return std::make_unique<FIRfilter>(AbstractFilter::HighPass, FIRfilter::Rectangular, 8, 1000, 0.5f);
    };
    m["Notch"] = [] { return std::make_unique<NotchFilter>(250, 50, 1); };
    m["EMG"] = [] { return std::make_unique<EMGFilter>(7); };
    return m;
}

} // namespace

class TestFilters : public QObject
{
    Q_OBJECT
    filterref::Reference ref;

private slots:
    // Reference files are produced once for the whole program; lfilterReference skips itself when
    // they are not available.
    void initTestCase() { ref.generate(); }

    void processOverloads()
    {
        // b = {2}, a = {1} is a pure gain of two with no memory. Every overload's result can be
        // read straight off, and earlier calls never affect later ones.
        QList<float> b{2.0f}, a{1.0f};
        IIRFilter twice(&b, &a);
        QVERIFY(b.isEmpty() && a.isEmpty()); // the lists were taken over

        QList<float> empty;
        twice.Process(&empty, -1);
        QVERIFY(empty.isEmpty());

        QList<float> in{1, 2, 3}, out;
        twice.Process(&in, &out, -1);
        QCOMPARE(out, (QList<float>{2, 4, 6}));
        QCOMPARE(in, (QList<float>{1, 2, 3}));

        // An explicit count of 2 filters only the first two samples; a count of 0 leaves the list
        // as it is.
        QList<float> data{1, 2, 3, 4};
        twice.Process(&data, 2);
        QCOMPARE(data, (QList<float>{2, 4, 3, 4}));
        twice.Process(&data, 0);
        QCOMPARE(data, (QList<float>{2, 4, 3, 4}));

        // A count of 3 with stride 2 touches only the even slots, so the 9s stay in place.
        float strided[6] = {1, 9, 2, 9, 3, 9};
        twice.Process(strided, 3, 2);
        QCOMPARE(QList<float>(strided, strided + 6), (QList<float>{2, 9, 4, 9, 6, 9}));
        float arr[3] = {1, 2, 3}, arrOut[3] = {0, 0, 0};
        twice.Process(arr, 3);
        QCOMPARE(QList<float>(arr, arr + 3), (QList<float>{2, 4, 6}));
        // arr already holds 2, 4, 6 here. Only two outputs are written, so arrOut[2] keeps its 0.
        twice.Process(arr, arrOut, 2);
        QCOMPARE(QList<float>(arrOut, arrOut + 3), (QList<float>{4, 8, 0}));
        // A null buffer and a negative count must both leave memory untouched without crashing.
        twice.Process(static_cast<float *>(nullptr), 5); // nothing happens
        twice.Process(arr, -3, 1);
        QCOMPARE(arr[0], 2.0f);
    }

    // Counts beyond what the lists hold are cut to the lists' sizes.
    void processSizesAreChecked()
    {
        // Gain of three. Each oversized call below must emit the quoted warning, because
        // QTest::ignoreMessage fails the test when an expected message never appears. The count
        // must also be clamped to the shorter list: asking for 5 with two outputs writes two, and
        // asking for 3 with one input writes one.
        QList<float> b{3.0f}, a{1.0f};
        IIRFilter triple(&b, &a);
        QList<float> in{1, 2, 3, 4, 5}, out{0, 0};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("asked for 5 samples"));
        triple.Process(&in, &out, 5);
        QCOMPARE(out, (QList<float>{3, 6}));
        QList<float> shortIn{1}, out3{0, 0, 0};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("asked for 3 samples"));
        triple.Process(&shortIn, &out3, 3);
        QCOMPARE(out3, (QList<float>{3, 0, 0}));
        QList<float> data{1, 2};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("asked for 10 samples"));
        triple.Process(&data, 10);
        QCOMPARE(data, (QList<float>{3, 6}));
        triple.Process(&in, static_cast<QList<float> *>(nullptr), 3); // no crash
        // The same list as input and output is filtered in place.
        QList<float> same{1, 2};
        triple.Process(&same, &same, -1);
        QCOMPARE(same, (QList<float>{3, 6}));
    }

    void directFormEdgeCases()
    {
        // a[0] = 2 divides every coefficient, giving numerator 0.5, 1, 0.5 and denominator 1, 0,
        // 0, with histories sized to three. With no feedback left, the impulse 1 yields 0.5, 1,
        // 0.5, and the 2 at index 4 yields only its first tap, 1.
        QList<float> b{1, 2, 1}, a{2, 0, 0};
        IIRFilter f(&b, &a);
        QCOMPARE(f.numerator, (QList<float>{0.5f, 1, 0.5f}));
        QCOMPARE(f.denominator, (QList<float>{1, 0, 0}));
        QCOMPARE(f.inputHistory.size(), 3);
        QCOMPARE(f.outputHistory.size(), 3);
        QList<float> x{1, 0, 0, 0, 2}, y;
        f.Process(&x, &y, -1);
        QCOMPARE(y, (QList<float>{0.5f, 1, 0.5f, 0, 1}));
        QCOMPARE(f.name, QStringLiteral("IIRFilter"));
        QCOMPARE(f.impulseResponse, AbstractFilter::IIR);

        // Single-coefficient case: 3 / 4 × 2 = 1.5.
        QList<float> b1{3}, a1{4};
        IIRFilter scale(&b1, &a1);
        QCOMPARE(scale.InternalProcess(2.0f), 1.5f);
    }

    void cascadeEdgeCases()
    {
        // The section {b0, b1, b2, a0, a1, a2} = {1, 0, 0, 1, 0, 0} passes samples unchanged, so
        // only the gain 0.5 shows. In cascade mode the direct-form lists stay empty.
        QList<QList<float>> s{{1, 0, 0, 1, 0, 0}};
        IIRFilter half(&s, 0.5f);
        QVERIFY(half.isCascade());
        QVERIFY(half.numerator.isEmpty() && half.denominator.isEmpty());
        QCOMPARE(half.InternalProcess(3.0f), 1.5f);
        QCOMPARE(half.InternalProcess(-1.0f), -0.5f);

        // Odd length 2n + 1: n numerator and n denominator values, the last one ignored.
        QList<QList<float>> odd{{2, 1, 4, 0, 99}};
        // For {2, 1, 4, 0, 99}, n = 2: the numerator is 2, 1 and the denominator is 4, 0, and both
        // are then divided by the leading denominator 4.
        IIRFilter o(&odd, 1.0f);
        QCOMPARE(o.sections.size(), 1);
        QCOMPARE(o.sections[0]->numerator, (QList<float>{0.5f, 0.25f}));
        QCOMPARE(o.sections[0]->denominator, (QList<float>{1, 0}));

        // No sections at all (an empty list or none): the gain alone, no read of missing coefficients.
        QList<QList<float>> none;
        IIRFilter empty(&none, 0.5f);
        QCOMPARE(empty.InternalProcess(3.0f), 1.5f);
        IIRFilter null(nullptr, 2.0f);
        QList<float> y{1, -2};
        null.Process(&y, -1);
        QCOMPARE(y, (QList<float>{2, -4}));
        // Reset must also run on a filter that has no sections.
        null.Reset();
    }

    void lfilterReference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<float>>("b");
        QTest::addColumn<QList<float>>("a");
        QTest::newRow("b121 a200") << "b121_a200" << QList<float>{1, 2, 1} << QList<float>{2, 0, 0};
        QTest::newRow("unequal lengths") << "mixed" << QList<float>{0.2f, -0.1f, 0.05f, 0.3f}
                                         << QList<float>{1.5f, -0.6f, 0.2f};
        QTest::newRow("butter 4 as one polynomial") << "butter4" << QList<float>{} << QList<float>{};
    }

    // Against scipy.signal.lfilter in double. The coefficients are rounded to
    // float, so the tolerance (peak-relative) is 1e-6 for the short filters and
    // 1e-4 for the fourth-order polynomial, whose coefficients are sensitive.
    void lfilterReference()
    {
        if (!ref.available())
            QSKIP(qPrintable(ref.unavailableReason()));
        QFETCH(QString, name);
        QFETCH(QList<float>, b);
        QFETCH(QList<float>, a);
        double tol = 1e-6;
        // An empty row reads ten doubles from lfilter_<name>.coef.f64: the first five are b and
        // the last five are a, one fourth-order polynomial each.
        if (b.isEmpty()) {
            const QList<double> c = ref.doubles("lfilter_" + name + ".coef.f64");
            QCOMPARE(c.size(), 10);
            for (int i = 0; i < 5; ++i) {
                b.append(float(c[i]));
                a.append(float(c[5 + i]));
            }
            tol = 1e-4;
        }
        // Every row filters the same input, x_250.f32, and compares the result with
        // lfilter_<name>.f64.
        QList<float> x = ref.floats("x_250.f32"), y;
        IIRFilter f(&b, &a);
        f.Process(&x, &y, -1);
        const double err = filterref::peakRelativeError(y, ref.doubles("lfilter_" + name + ".f64"));
        QVERIFY2(err <= tol, qPrintable(QString::number(err)));
    }

    void blockSplitsGiveOneCallOutput_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &k : allKinds().keys())
            QTest::newRow(qPrintable(k)) << k;
    }

    // Running a signal in random blocks through the three list overloads gives
    // exactly (bit for bit) the output of one call.
    void blockSplitsGiveOneCallOutput()
    {
        QFETCH(QString, kind);
        const Factory make = allKinds().value(kind);
        const QList<float> x = testSignal(3000);
        auto whole = make();
        // The expected output comes from one call on a separate filter built by the same factory.
        const QList<float> expected = runWhole(*whole, x);
        QRandomGenerator rng(42);
        for (int round = 0; round < 5; ++round) {
            auto f = make();
            QList<float> got;
            int pos = 0;
            while (pos < x.size()) {
                // Block lengths run from 1 to 399, since bounded's upper end is exclusive, and are
                // cut at the end of the signal. The generator is seeded once, so the five rounds
                // split differently yet reproducibly.
                const int len = std::min(int(x.size()) - pos, int(rng.bounded(1, 400)));
                QList<float> block = x.mid(pos, len);
                // Each block goes through a randomly chosen overload (in place by list, list to
                // list with an explicit count, or raw pointer), all on the same filter, so its
                // state must carry over between blocks.
                switch (rng.bounded(3)) {
                case 0:
                    f->Process(&block, -1);
                    got += block;
                    break;
                case 1: {
                    QList<float> out;
                    f->Process(&block, &out, len);
                    got += out;
                    break;
                }
                default:
                    f->Process(block.data(), len);
                    got += block;
                    break;
                }
                pos += len;
            }
            QCOMPARE(got, expected);
        }
    }

    void resetGivesFreshFilter_data() { blockSplitsGiveOneCallOutput_data(); }

    void resetGivesFreshFilter()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("EMG"))
            QSKIP("EMGFilter::Reset keeps its values (checked in emgFilter)");
        const Factory make = allKinds().value(kind);
        const QList<float> x = testSignal(800, 3);
        auto used = make();
        // The filter first runs on a different signal (500 samples, seed 9), so its history is
        // non-zero before Reset.
        runWhole(*used, testSignal(500, 9));
        used->Reset();
        auto fresh = make();
        // After Reset, the used filter must give the same output as a new one on the same input.
        QCOMPARE(runWhole(*used, x), runWhole(*fresh, x));
    }

    void emgFilter()
    {
        // A window of 3 averages the absolute values of up to the last three samples: 1, then (1 +
        // 2) / 2 = 1.5, (1 + 2 + 3) / 3 = 2 and (2 + 3 + 4) / 3 = 3.
        EMGFilter f(3);
        QCOMPARE(f.name, QStringLiteral("EMG"));
        QCOMPARE(f.impulseResponse, AbstractFilter::FIR);
        QList<float> x{1, -2, 3, -4}, y;
        f.Process(&x, &y, -1);
        QCOMPARE(y, (QList<float>{1, 1.5f, 2, 3}));
        f.Reset();
        QCOMPARE(f.InternalProcess(5), 4.0f); // (3 + 4 + 5) / 3: the values survived Reset
        EMGFilter byDefault;
        QCOMPARE(byDefault.window, 100);
        // A window of 0 yields the absolute value of each sample: 2 for -2 and 3 for 3.
        EMGFilter zero(0);
        QCOMPARE(zero.InternalProcess(-2), 2.0f);
        QCOMPARE(zero.InternalProcess(3), 3.0f);
        // The meta-type system can build one by default construction.
        QObject *made = EMGFilter::staticMetaObject.newInstance(Q_ARG(int, 100), Q_ARG(QObject *, nullptr));
        QVERIFY(qobject_cast<EMGFilter *>(made));
        delete made;
    }

    void noInfOrNaNForAnyCutoff_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<float>("fs");
        QTest::addColumn<float>("fc");
        // 3 rates × 13 cut-offs × 6 kinds gives 234 rows. The cut-offs cover negative, zero, tiny,
        // just below, at and past half the rate, far above it, and NaN.
        for (float fs : {125.0f, 250.0f, 1000.0f})
            for (float fc : {-5.0f, 0.0f, 1e-30f, 1e-6f, 0.01f, fs * 0.45f, fs * 0.499f, fs * 0.5f, fs * 0.56f, fs, 2 * fs, 1e6f,
                             float(NAN)})
                for (const char *kind : {"butterworth LP", "butterworth HP", "butterworth BP", "fir LP", "fir HP",
                                         "notch"})
                    QTest::addRow("%s fs %g fc %g", kind, double(fs), double(fc)) << QString(kind) << fs << fc;
    }

    // Every cut-off a setting can hold gives finite, bounded output; a
    // low-pass at or above half the rate (or at 0) passes samples unchanged.
    void noInfOrNaNForAnyCutoff()
    {
        QFETCH(QString, kind);
        QFETCH(float, fs);
        QFETCH(float, fc);
        std::unique_ptr<AbstractFilter> f;
        // Orders 1, 4 and 8 are each built and run. The band-pass keeps its lower edge at 0.5 Hz
        // and moves only the upper one, and the notch gets a bandwidth argument of 1.
        for (int order : {1, 4, 8}) {
            if (kind == "butterworth LP")
                f = std::make_unique<ButterworthFilter>(AbstractFilter::LowPass, order, fs, fc, fc);
            else if (kind == "butterworth HP")
                f = std::make_unique<ButterworthFilter>(AbstractFilter::HighPass, order, fs, fc, fc);
            else if (kind == "butterworth BP")
                f = std::make_unique<ButterworthFilter>(AbstractFilter::BandPass, order, fs, 0.5f, fc);
            else if (kind == "fir LP")
                f = std::make_unique<FIRfilter>(AbstractFilter::LowPass, FIRfilter::Rectangular, order, fs, fc);
            else if (kind == "fir HP")
                f = std::make_unique<FIRfilter>(AbstractFilter::HighPass, FIRfilter::Rectangular, order, fs, fc);
            else
                f = std::make_unique<NotchFilter>(fs, fc, 1.0f);
            // Sixty seconds at the rate under test, for example 7500 samples at 125 Hz.
            QList<float> x = testSignal(int(fs) * 60, 11);
            x[5] = 50.0f; // an impulse excites every mode
            for (int i = 0; i < x.size(); i += 2)
                x[i] += 0.5f; // energy at the Nyquist rate too
            const QList<float> in = x;
            f->Process(&x, -1);
            // peak collects the largest output magnitude. The input's largest sample is the 50
            // impulse, so the bound of 1000 allows a gain of about twenty.
            float peak = 0;
            for (float v : std::as_const(x)) {
                QVERIFY2(std::isfinite(v), qPrintable(QStringLiteral("order %1").arg(order)));
                peak = std::max(peak, std::fabs(v));
            }
            // A notch centred closer to 0 Hz than its bandwidth has, by its
            // formulas, a large (finite) gain away from 0 Hz; skip the bound there.
            if (kind != "notch" || fc >= 1.0f)
                QVERIFY2(peak < 1000.0f, qPrintable(QStringLiteral("order %1 peak %2").arg(order).arg(peak)));
            // Only the two low-pass kinds end in "LP"; for them a cut-off outside (0, fs / 2) must
            // leave the samples unchanged. At 250 Hz, 112.5 (0.45 fs) is filtered, while 125 (0.5
            // fs), -5 and NaN pass through, NaN because every comparison with it is false.
            const bool lowPass = kind.endsWith("LP");
            if (lowPass && !(fc > 0 && fc < fs / 2))
                QCOMPARE(x, in);
        }
    }

    // A high-pass at or above half the rate is designed just below it, at 0.49 fs.
    void highPassAboveNyquistIsClamped()
    {
        // 0.49 × 250 = 122.5, so a Butterworth high-pass asked for at 300 Hz must give exactly the
        // output of one designed at 122.5 Hz. The FIR pair at 125 and 122.5 must have equal
        // section coefficients.
        ButterworthFilter over(AbstractFilter::HighPass, 4, 250, 300, 300);
        ButterworthFilter at(AbstractFilter::HighPass, 4, 250, 122.5f, 122.5f);
        FIRfilter fOver(AbstractFilter::HighPass, FIRfilter::Rectangular, 4, 250, 125);
        FIRfilter fAt(AbstractFilter::HighPass, FIRfilter::Rectangular, 4, 250, 122.5f);
        QCOMPARE(fOver.sectionCoefficients, fAt.sectionCoefficients);
        const QList<float> x = testSignal(500);
        QCOMPARE(runWhole(over, x), runWhole(at, x));
    }
};

KR_TEST_MAIN(TestFilters)
#include "tst_filters.moc"
