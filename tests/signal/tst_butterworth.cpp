// ButterworthFilter and FIRfilter (the live low-/high-pass) against
// scipy.signal.sosfilt(butter(...)) and against their documented responses.

#include "FilterRef.h"

#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/FIRfilter.h"

#include <memory>

namespace {

// Time the filters get to settle before their gain is measured.
constexpr double kSettleSeconds = 30.0;

// Builds the filter under test; any kind other than "butterworth" gives an FIRfilter with a
// Rectangular window. ButterworthFilter receives fc as both cut-off arguments because
// cutoffArguments shows that low-pass reads the first and high-pass reads the second, so passing
// it twice serves either type.
std::unique_ptr<AbstractFilter> make(const QString &kind, AbstractFilter::FilterTypeEnum type, int order, float fs,
                                     float fc)
{
    // Only the exact string "butterworth" picks the IIR filter, so "fir" or any misspelled kind
    // falls through to FIRfilter.
    if (kind == QLatin1String("butterworth"))
        return std::make_unique<ButterworthFilter>(type, order, fs, fc, fc);
    return std::make_unique<FIRfilter>(type, FIRfilter::Rectangular, order, fs, fc);
}

} // namespace

// The reference data are generated once for the whole class in initTestCase. When they cannot be
// generated, matchesScipy skips each row while the other tests still run, since they need no
// reference files.
class TestButterworth : public QObject
{
    Q_OBJECT
    filterref::Reference ref;

private slots:
    // Runs before any test function, so every matchesScipy row can read the generated x_*.f32 and
    // sos_*.f64 files without building them again.
    void initTestCase() { ref.generate(); }

    // The filter type is stored as an int column and cast back to FilterTypeEnum in the test. The
    // loops yield 2 kinds × 3 rates × 8 orders × 4 cut-offs = 192 rows.
    void matchesScipy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("fs");
        QTest::addColumn<double>("fc");
        for (const char *kind : {"butterworth", "fir"})
            for (int fs : {250, 500, 1000})
                for (int order = 1; order <= 8; ++order) {
                    // Low-pass cut-offs of 40 and 100 Hz stay below the 125 Hz Nyquist limit of
                    // the slowest rate, so each one is valid at every fs.
                    for (double fc : {40.0, 100.0})
                        QTest::addRow("%s LP N%d %g Hz fs%d", kind, order, fc, fs)
                            << QString::fromLatin1(kind) << int(AbstractFilter::LowPass) << order << fs << fc;
                    // High-pass cut-offs of 0.5 and 5 Hz; the 0.5 Hz rows at 1000 Hz are the ones
                    // that need the loosest Butterworth tolerance below.
                    for (double fc : {0.5, 5.0})
                        QTest::addRow("%s HP N%d %g Hz fs%d", kind, order, fc, fs)
                            << QString::fromLatin1(kind) << int(AbstractFilter::HighPass) << order << fs << fc;
                }
    }

    // Sample outputs from zero state against scipy (double precision). An odd
    // order is designed as the next even one, so scipy gets that order too.
    // Tolerance: error relative to the output's peak. The float cascade of
    // ButterworthFilter stays within 2e-5 for the low-passes. Its high-pass is
    // designed in float from the mirrored prototype: at 0.5 Hz and 1000 Hz the
    // poles lie within 1e-3 of z = 1 and float coefficients (7 digits) move the
    // cut-off by a few 1e-4, so 1e-3 there (measured up to 6.4e-4) and 1e-4 at
    // 5 Hz. FIRfilter designs and keeps its state in double and rounds only
    // between sections: 2e-6.
    void matchesScipy()
    {
        // Without the reference data each row skips and reports the reason instead of failing.
        if (!ref.available())
            QSKIP(qPrintable(ref.unavailableReason()));
        QFETCH(QString, kind);
        QFETCH(int, type);
        QFETCH(int, order);
        QFETCH(int, fs);
        QFETCH(double, fc);
        // One input signal per sampling rate, shared by every filter and order at that rate, e.g.
        // "x_250.f32" for fs 250.
        QList<float> x = ref.floats(QStringLiteral("x_%1.f32").arg(fs));
        QVERIFY(!x.isEmpty());
        // Reference name built from type, order, formatted cut-off and rate, e.g. a low-pass of
        // order 3 at 250 Hz reads "sos_lp_3_" + fmt(40) + "_250.f64".
        const QString name = QStringLiteral("sos_%1_%2_%3_%4.f64")
                                 .arg(type == AbstractFilter::LowPass ? "lp" : "hp")
                                 .arg(order)
                                 .arg(filterref::fmt(fc))
                                 .arg(fs);
        const QList<double> expected = ref.doubles(name);
        // Equal lengths are needed because peakRelativeError pairs output and reference sample by
        // sample.
        QCOMPARE(expected.size(), x.size());

        // A freshly built filter starts from zero state, which matches scipy's sosfilt without
        // initial conditions.
        auto filter = make(kind, AbstractFilter::FilterTypeEnum(type), order, float(fs), float(fc));
        QList<float> y;
        filter->Process(&x, &y, -1);
        const double err = filterref::peakRelativeError(y, expected);
        // Worked choice: FIR rows always use 2e-6; Butterworth low-pass uses 2e-5; Butterworth
        // high-pass at 0.5 Hz uses 1e-3 (fc < 1) and at 5 Hz uses 1e-4.
        double tol = 2e-6;
        if (kind == QLatin1String("butterworth"))
            tol = type == AbstractFilter::LowPass ? 2e-5 : (fc < 1.0 ? 1e-3 : 1e-4);
        // QFAIL with a message instead of QVERIFY so that the measured error and the limit show up
        // in the test log.
        if (err > tol)
            QFAIL(qPrintable(QStringLiteral("peak-relative error %1 > %2").arg(err).arg(tol)));
    }

    // Six fixed points per kind on the order-4 response at 250 Hz: low-pass 40 Hz at DC, below, at
    // and above the cut-off, and high-pass 0.5 Hz at its cut-off and at the 125 Hz Nyquist
    // frequency.
    void documentedResponse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("fc");
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("tol");
        for (const char *kind : {"butterworth", "fir"}) {
            const QString k = QString::fromLatin1(kind);
            // Gains that should be exactly 1 (DC for the low-pass, Nyquist for the high-pass) get
            // the tighter 1e-4 tolerance. Points on the slope get 1e-3.
            QTest::addRow("%s LP40 at 0", kind) << k << int(AbstractFilter::LowPass) << 40.0 << 0.0 << 1.0 << 1e-4;
            QTest::addRow("%s LP40 at 30", kind) << k << int(AbstractFilter::LowPass) << 40.0 << 30.0 << 0.966 << 1e-3;
            QTest::addRow("%s LP40 at 40", kind) << k << int(AbstractFilter::LowPass) << 40.0 << 40.0 << M_SQRT1_2 << 1e-3;
            QTest::addRow("%s LP40 at 50", kind) << k << int(AbstractFilter::LowPass) << 40.0 << 50.0 << 0.312 << 1e-3;
            QTest::addRow("%s HP0.5 at 0.5", kind) << k << int(AbstractFilter::HighPass) << 0.5 << 0.5 << M_SQRT1_2 << 1e-3;
            QTest::addRow("%s HP0.5 at 125", kind) << k << int(AbstractFilter::HighPass) << 0.5 << 125.0 << 1.0 << 1e-4;
        }
    }

    // Order 4 at 250 Hz, measured on a sine after the transient.
    void documentedResponse()
    {
        QFETCH(QString, kind);
        QFETCH(int, type);
        QFETCH(double, fc);
        QFETCH(double, f);
        QFETCH(double, gain);
        QFETCH(double, tol);
        // Order and rate are fixed at 4 and 250 Hz for every row, so only the kind, type and
        // cut-off vary.
        auto filter = make(kind, AbstractFilter::FilterTypeEnum(type), 4, 250.0f, float(fc));
        // kSettleSeconds lets the slow 0.5 Hz high-pass finish its transient before the sine
        // amplitude is read.
        const double g = filterref::measuredGain(*filter, 250.0, f, kSettleSeconds);
        // Absolute difference, since the expected gains all lie between 0.3 and 1.
        if (std::fabs(g - gain) > tol)
            QFAIL(qPrintable(QStringLiteral("gain %1, expected %2").arg(g, 0, 'g', 7).arg(gain)));
    }

    // The section count is the order rounded up to even and then halved, e.g. 3 → 4 → 2 and 1 → 2
    // → 1. Order 30 is capped at 20 and so gives 10.
    void sectionCounts_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("sections");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("3") << 3 << 2;
        QTest::newRow("4") << 4 << 2;
        QTest::newRow("8") << 8 << 4;
        QTest::newRow("30 capped at 20") << 30 << 10;
    }

    void sectionCounts()
    {
        QFETCH(int, order);
        QFETCH(int, sections);
        // A low-pass fills only the first stage and a high-pass only the second. The section lists
        // of these stages are what the counts are checked against.
        ButterworthFilter lp(AbstractFilter::LowPass, order, 250, 40, 40);
        QVERIFY(lp.hasFirstStage && !lp.hasSecondStage);
        QCOMPARE(lp.firstStage->sections.size(), sections);
        ButterworthFilter hp(AbstractFilter::HighPass, order, 250, 0.5f, 0.5f);
        QVERIFY(!hp.hasFirstStage && hp.hasSecondStage);
        QCOMPARE(hp.secondStage->sections.size(), sections);
        // The name and impulse-response fields are checked once here on the low-pass instance.
        QCOMPARE(lp.name, QStringLiteral("ButterworthFilter"));
        QCOMPARE(lp.impulseResponse, AbstractFilter::IIR);
    }

    // An odd order must behave exactly like the next even order for both filters. For FIRfilter
    // the window argument must also make no difference to the section coefficients.
    void oddOrderEqualsNextEven()
    {
        ButterworthFilter b3(AbstractFilter::LowPass, 3, 250, 40, 40), b4(AbstractFilter::LowPass, 4, 250, 40, 40);
        FIRfilter f3(AbstractFilter::LowPass, FIRfilter::Rectangular, 3, 250, 40);
        FIRfilter f4(AbstractFilter::LowPass, FIRfilter::Hamming, 4, 250, 40); // the window is ignored
        QCOMPARE(f3.sectionCount(), 2);
        QCOMPARE(f3.sectionCoefficients, f4.sectionCoefficients);
        for (int i = 0; i < 200; ++i) {
            // A sine plus a single spike of 5 at sample 7, so both the steady response and the
            // impulse transient are compared.
            const float x = float(std::sin(i * 0.3) + (i == 7 ? 5 : 0));
            // Each InternalProcess call advances that filter's state, so the pairs are compared
            // step by step over the same input history.
            QCOMPARE(b3.InternalProcess(x), b4.InternalProcess(x));
            QCOMPARE(f3.InternalProcess(x), f4.InternalProcess(x));
        }
        QCOMPARE(f4.name, QStringLiteral("FIRFilter"));
        QCOMPARE(f4.impulseResponse, AbstractFilter::FIR);
    }

    // Which cut-off argument each type uses, band-pass composition and an unknown type.
    void cutoffArguments()
    {
        // High-pass at (10, 20) must equal high-pass at (20, 20), and low-pass at (10, 20) must
        // equal low-pass at (10, 10). Band-pass at (5, 30) must equal a 5 Hz high-pass followed by
        // a 30 Hz low-pass. Type 7 passes samples through unchanged.
        ButterworthFilter hp(AbstractFilter::HighPass, 4, 250, 10, 20);
        ButterworthFilter hp20(AbstractFilter::HighPass, 4, 250, 20, 20);
        ButterworthFilter lp(AbstractFilter::LowPass, 4, 250, 10, 20);
        ButterworthFilter lp10(AbstractFilter::LowPass, 4, 250, 10, 10);
        ButterworthFilter bp(AbstractFilter::BandPass, 4, 250, 5, 30);
        ButterworthFilter hp5(AbstractFilter::HighPass, 4, 250, 5, 5);
        ButterworthFilter lp30(AbstractFilter::LowPass, 4, 250, 30, 30);
        ButterworthFilter other(AbstractFilter::FilterTypeEnum(7), 4, 250, 10, 20);
        for (int i = 0; i < 500; ++i) {
            // A slow sine, a fast sine and a unit step from sample 101 on, so DC, passband and
            // stopband content are all present.
            const float x = float(std::sin(i * 0.11) + 0.3 * std::sin(i * 1.7) + (i > 100 ? 1 : 0));
            QCOMPARE(hp.InternalProcess(x), hp20.InternalProcess(x));
            QCOMPARE(lp.InternalProcess(x), lp10.InternalProcess(x));
            // The inner call runs first, so the composition being checked is high-pass, then
            // low-pass.
            QCOMPARE(bp.InternalProcess(x), lp30.InternalProcess(hp5.InternalProcess(x)));
            QCOMPARE(other.InternalProcess(x), x);
        }
        // A new band-pass is built because bp's state has already been advanced by the loop. The
        // gain must be about 1 at 12 Hz, inside the 5–30 Hz band, and below 0.01 at 0.5 and 80 Hz.
        ButterworthFilter bpCheck(AbstractFilter::BandPass, 4, 250, 5, 30);
        QVERIFY(std::fabs(filterref::measuredGain(bpCheck, 250, 12, kSettleSeconds) - 1.0) < 0.02);
        QVERIFY(filterref::measuredGain(bpCheck, 250, 0.5, kSettleSeconds) < 0.01);
        QVERIFY(filterref::measuredGain(bpCheck, 250, 80, kSettleSeconds) < 0.01);
    }

    // FilterTransform: the high-pass substitution of a mirrored low-pass row
    // gives the scipy high-pass biquad; unknown types change nothing.
    void filterTransform()
    {
        // One row of five numerator and five denominator coefficients. An unknown type returns -1
        // and must leave b untouched, which is why b[0][1] is still 2.
        double b[1][5] = {{1, 2, 1, 0, 0}};
        double a[1][5] = {{1, 0, 0, 0, 0}};
        QCOMPARE(ButterworthFilter::FilterTransform(1, 0.3, 0.1, 0.1, AbstractFilter::FilterTypeEnum(9), b, a), -1);
        QCOMPARE(b[0][1], 2.0);
        // The same arrays are reused; they are still unchanged after the -1 call, so the band-pass
        // call sees the original row.
        QCOMPARE(ButterworthFilter::FilterTransform(1, 0.3, 0.1, 0.2, AbstractFilter::BandPass, b, a), 5);
        // The QList overload and the array overload receive identical inputs for BandStop. They
        // must return 5 and produce the same coefficients element by element.
        QList<QList<double>> bl{{1, 2, 1, 0, 0}}, al{{1, 0, 0, 0, 0}};
        double b2[1][5] = {{1, 2, 1, 0, 0}};
        double a2[1][5] = {{1, 0, 0, 0, 0}};
        QCOMPARE(ButterworthFilter::FilterTransform(1, 0.3, 0.1, 0.2, AbstractFilter::BandStop, bl, al), 5);
        ButterworthFilter::FilterTransform(1, 0.3, 0.1, 0.2, AbstractFilter::BandStop, b2, a2);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(bl[0][i], b2[0][i]);
            QCOMPARE(al[0][i], a2[0][i]);
        }
        // The leading denominator coefficient stays 1 after the transform.
        QCOMPARE(al[0][0], 1.0);
    }
};

KR_TEST_MAIN(TestButterworth)
#include "tst_butterworth.moc"
