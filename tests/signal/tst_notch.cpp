// NotchFilter: coefficients against the formulas evaluated in double (numpy),
// the section's response against scipy.signal.freqz, and the documented table.

#include "FilterRef.h"

#include "signal/filters/NotchFilter.h"

namespace {
// Time the notch gets to settle before its gain is measured.
constexpr double kSettleSeconds = 20.0;
} // namespace

// Checks NotchFilter against reference data generated once per run; rows skip when the reference
// cannot be had.
class TestNotch : public QObject
{
    Q_OBJECT
    filterref::Reference ref;

private slots:
    // The reference data is generated once, before any test function runs.
    void initTestCase() { ref.generate(); }

    void againstFreqz_data()
    {
        QTest::addColumn<double>("fs");
        QTest::addColumn<double>("f0");
        QTest::addColumn<double>("bw");
        QTest::newRow("50 Hz at 250") << 250.0 << 50.0 << 1.0;
        QTest::newRow("50 Hz at 500") << 500.0 << 50.0 << 1.0;
        QTest::newRow("60 Hz at 1000") << 1000.0 << 60.0 << 1.0;
        QTest::newRow("100 Hz at 250") << 250.0 << 100.0 << 1.0;
        QTest::newRow("50 Hz at 500, 4 Hz wide") << 500.0 << 50.0 << 4.0;
    }

    // Coefficients: float rounding of the double formulas (relative 1e-6).
    // Response: the filter run on sines against freqz of the double
    // coefficients, within 2e-3 (absolute; the notch sits 5e-3 from the unit
    // circle, so float coefficients move the response near f0 by ~1e-3).
    void againstFreqz()
    {
        if (!ref.available())
            QSKIP(qPrintable(ref.unavailableReason()));
        QFETCH(double, fs);
        QFETCH(double, f0);
        QFETCH(double, bw);
        // The two-argument arg fills %1 and %2 together, then the int fills %3, so the tag ends
        // with the sampling rate as a whole number.
        const QString tag = QStringLiteral("notch_%1_%2_%3").arg(filterref::fmt(f0), filterref::fmt(bw)).arg(int(fs));
        const QList<double> coef = ref.doubles(tag + ".coef.f64");
        // Six values: the three numerator coefficients, then the three denominator ones.
        QCOMPARE(coef.size(), 6);
        QList<float> num(3, 0.0f), den(3, 0.0f);
        NotchFilter::Calculate(&num, &den, AbstractFilter::BandStop, float(fs), float(f0), float(bw));
        for (int i = 0; i < 3; ++i) {
            // The 1e-7 absolute term keeps coefficients at or near zero from needing an exact
            // match.
            QVERIFY2(std::fabs(num[i] - coef[i]) <= 1e-6 * std::fabs(coef[i]) + 1e-7, qPrintable(QString::number(i)));
            QVERIFY2(std::fabs(den[i] - coef[3 + i]) <= 1e-6 * std::fabs(coef[3 + i]) + 1e-7,
                     qPrintable(QString::number(i)));
        }
        const QList<double> resp = ref.doubles(tag + ".resp.f64");
        QVERIFY(resp.size() >= 6);
        // resp holds pairs of frequency and gain, so the index steps by two.
        for (qsizetype i = 0; i + 1 < resp.size(); i += 2) {
            // A new filter for each frequency, so the state left by one sine does not affect the
            // next measurement.
            NotchFilter n{float(fs), float(f0), float(bw)};
            const double g = filterref::measuredGain(n, fs, resp[i], kSettleSeconds);
            QVERIFY2(std::fabs(g - resp[i + 1]) < 2e-3,
                     qPrintable(QStringLiteral("at %1 Hz: %2, freqz %3").arg(resp[i]).arg(g).arg(resp[i + 1])));
        }
    }

    void documentedTable_data()
    {
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // 0 Hz and 125 Hz, the Nyquist frequency at 250 Hz, pass at unity; 50 Hz is cut below
        // 1e-3, and the gain is back near 0.9 one hertz away and near 0.97 two hertz away.
        QTest::newRow("0 Hz") << 0.0 << 0.9999 << 1.0001;
        QTest::newRow("125 Hz") << 125.0 << 0.9999 << 1.0001;
        QTest::newRow("50 Hz") << 50.0 << 0.0 << 1e-3;
        QTest::newRow("49 Hz") << 49.0 << 0.89 << 0.91;
        QTest::newRow("51 Hz") << 51.0 << 0.89 << 0.91;
        QTest::newRow("48 Hz") << 48.0 << 0.965 << 0.975;
        QTest::newRow("52 Hz") << 52.0 << 0.965 << 0.975;
        QTest::newRow("40 Hz") << 40.0 << 0.998 << 1.001;
        QTest::newRow("60 Hz") << 60.0 << 0.998 << 1.001;
    }

    // 50 Hz, 1 Hz wide, at 250 Hz.
    void documentedTable()
    {
        QFETCH(double, f);
        QFETCH(double, low);
        QFETCH(double, high);
        NotchFilter n(250, 50, 1);
        const double g = filterref::measuredGain(n, 250, f, kSettleSeconds);
        QVERIFY2(g >= low && g <= high, qPrintable(QString::number(g, 'g', 7)));
    }

    void designDetails()
    {
        NotchFilter n(250, 50, 1);
        QCOMPARE(n.name, QStringLiteral("NotchFilter"));
        QCOMPARE(n.impulseResponse, AbstractFilter::IIR);
        QCOMPARE(n.type, AbstractFilter::BandStop);
        QVERIFY(n.ready);
        // For 50 Hz, 1 Hz wide at 250 Hz, the last denominator coefficient equals 0.988 squared,
        // in float.
        QCOMPARE(n.filter->denominator[2], 0.988f * 0.988f);
        // A negative bandwidth gives the same section as its magnitude.
        NotchFilter negative(250, 50, -1);
        QCOMPARE(negative.filter->numerator, n.filter->numerator);
        QCOMPARE(negative.filter->denominator, n.filter->denominator);

        // Band-pass formulas; other types write nothing.
        QList<float> num(3, 7.0f), den(3, 7.0f);
        NotchFilter::Calculate(&num, &den, AbstractFilter::LowPass, 250, 50, 1);
        // LowPass leaves the prefilled 7s in place.
        QCOMPARE(num, QList<float>(3, 7.0f));
        NotchFilter::Calculate(&num, &den, AbstractFilter::BandPass, 250, 50, 1);
        QList<float> sn(3, 0.0f), sd(3, 0.0f);
        NotchFilter::Calculate(&sn, &sd, AbstractFilter::BandStop, 250, 50, 1);
        QCOMPARE(den, sd);
        // K is the band-stop's first numerator coefficient; the band-pass numerator is built from
        // it and the shared denominator, 1 - K first and den[2] - K last.
        const float K = sn[0];
        QCOMPARE(num[0], 1.0f - K);
        QCOMPARE(num[2], sd[2] - K);
        // The band-pass passes f0 and stops 0 Hz.
        QList<float> bn = num, bd = den;
        // The section is built on copies, so the band-pass is measured on its own.
        IIRFilter bp(&bn, &bd);
        QVERIFY(std::fabs(filterref::measuredGain(bp, 250, 50, kSettleSeconds) - 1.0) < 0.01);
        QVERIFY(filterref::measuredGain(bp, 250, 0, kSettleSeconds) < 0.01);
    }

    // Values whose section would divide by zero or be unstable pass samples unchanged.
    void unusableValuesPassThrough_data()
    {
        QTest::addColumn<float>("fs");
        QTest::addColumn<float>("f0");
        QTest::addColumn<float>("bw");
        QTest::newRow("f0 0") << 250.0f << 0.0f << 1.0f;
        QTest::newRow("f0 negative") << 250.0f << -50.0f << 1.0f;
        QTest::newRow("f0 rounds to 0 Hz") << 1000.0f << 1e-6f << 1.0f;
        QTest::newRow("f0 = fs") << 50.0f << 50.0f << 1.0f;
        QTest::newRow("f0 above Nyquist") << 125.0f << 100.0f << 1.0f;
        QTest::newRow("bandwidth 0") << 250.0f << 50.0f << 0.0f;
        QTest::newRow("bandwidth too wide") << 250.0f << 50.0f << 200.0f;
        QTest::newRow("fs 0") << 0.0f << 50.0f << 1.0f;
    }

    void unusableValuesPassThrough()
    {
        QFETCH(float, fs);
        QFETCH(float, f0);
        QFETCH(float, bw);
        // isUsable rejects each row, and a filter built from such values returns every sample
        // unchanged, 1e6 included.
        QVERIFY(!NotchFilter::isUsable(fs, f0, bw));
        NotchFilter n(fs, f0, bw);
        for (float x : {1.0f, -3.5f, 0.25f, 1e6f})
            QCOMPARE(n.InternalProcess(x), x);
    }
};

KR_TEST_MAIN(TestNotch)
#include "tst_notch.moc"
