// DataFilterTool against the same chain in scipy (lfilter notch, then sosfilt
// of butter(4) low-pass, then high-pass), from zero state.

#include "FilterRef.h"

#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/DataFilterTool.h"
#include "signal/filters/NotchFilter.h"

// The reference chain data are generated once in initTestCase. The scipy comparison skips when
// they are unavailable, while chainOrderAndAbsentFilters needs no reference.
class TestDataFilterTool : public QObject
{
    Q_OBJECT
    filterref::Reference ref;

private slots:
    void initTestCase() { ref.generate(); }

    // Columns are the rate, the low-pass, high-pass and notch frequencies, and a tolerance. A
    // frequency of 0 leaves that filter out of the chain.
    void againstScipyChain_data()
    {
        QTest::addColumn<int>("fs");
        QTest::addColumn<float>("lpf");
        QTest::addColumn<float>("hpf");
        QTest::addColumn<float>("bsf");
        QTest::addColumn<double>("tol");
        QTest::newRow("250: 40 / 0.5 / 50") << 250 << 40.0f << 0.5f << 50.0f << 5e-4;
        QTest::newRow("500: 70 / 1 / 50") << 500 << 70.0f << 1.0f << 50.0f << 5e-4;
        QTest::newRow("1000: 100 / 0.5 / 60") << 1000 << 100.0f << 0.5f << 60.0f << 1e-3;
        // Low-pass and notch set to 0, so only the 0.5 Hz high-pass runs.
        QTest::newRow("250: high-pass only") << 250 << 0.0f << 0.5f << 0.0f << 5e-4;
        // Only the notch runs, which is why float rounding alone sets the 1e-5 tolerance.
        QTest::newRow("360: notch only") << 360 << 0.0f << 0.0f << 100.0f << 1e-5;
    }

    // Peak-relative tolerance: the notch alone is float rounding (1e-5); with
    // the float-designed 0.5 Hz high-pass in the chain it is that filter's
    // 5e-4 (1e-3 at 1000 Hz).
    void againstScipyChain()
    {
        if (!ref.available())
            QSKIP(qPrintable(ref.unavailableReason()));
        QFETCH(int, fs);
        QFETCH(float, lpf);
        QFETCH(float, hpf);
        QFETCH(float, bsf);
        QFETCH(double, tol);
        QList<float> x = ref.floats(QStringLiteral("x_%1.f32").arg(fs));
        QVERIFY(!x.isEmpty());
        // The copy checks that process leaves its input list as it was.
        const QList<float> original = x;
        const QList<float> y = DataFilterTool::process(x, fs, lpf, hpf, bsf);
        QCOMPARE(x, original);
        // The three-argument arg fills %1 to %3 with the formatted frequencies and the next arg
        // fills %4 with the rate. For example, fs 250 with 40/0.5/50 gives "chain_" + fmt(40) +
        // "_" + fmt(0.5) + "_" + fmt(50) + "_250.f64".
        const QList<double> expected = ref.doubles(QStringLiteral("chain_%1_%2_%3_%4.f64")
                                                       .arg(filterref::fmt(lpf), filterref::fmt(hpf),
                                                            filterref::fmt(bsf))
                                                       .arg(fs));
        const double err = filterref::peakRelativeError(y, expected);
        QVERIFY2(err <= tol, qPrintable(QString::number(err)));
    }

    void chainOrderAndAbsentFilters()
    {
        QList<float> x;
        for (int i = 0; i < 1000; ++i)
            x.append(float(std::sin(i * 0.3) + 0.5 * std::sin(i * 1.26) + (i > 300 ? 1.0 : 0.0)));
        const QList<float> original = x;
        // Zero and negative frequencies both mean no filter, so the input comes back unchanged.
        QCOMPARE(DataFilterTool::process(x, 250, 0, 0, 0), x);
        QCOMPARE(DataFilterTool::process(x, 250, -40, -0.5f, -50), x);

        // The expected result is built by hand with the chain in the order notch, low-pass,
        // high-pass, each filtering the list in place from zero state.
        NotchFilter notch(250, 50, 1);
        ButterworthFilter lp(AbstractFilter::LowPass, 4, 250, 40, 40);
        ButterworthFilter hp(AbstractFilter::HighPass, 4, 250, 0.5f, 0.5f);
        QList<float> expected = x;
        notch.Process(&expected, -1);
        lp.Process(&expected, -1);
        hp.Process(&expected, -1);
        QCOMPARE(DataFilterTool::process(x, 250, 40, 0.5f, 50), expected);
        // No state is carried from one call to the next.
        QCOMPARE(DataFilterTool::process(x, 250, 40, 0.5f, 50), expected);
        QCOMPARE(x, original);

        QList<float> empty;
        // An empty input must give an empty output rather than fail.
        QVERIFY(DataFilterTool::process(empty, 250, 40, 0.5f, 50).isEmpty());
    }
};

KR_TEST_MAIN(TestDataFilterTool)
#include "tst_datafiltertool.moc"
