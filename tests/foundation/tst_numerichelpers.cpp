/*
 * Checks the numeric helpers in two ways. First, against reference results read once from
 * numeric_ref.json, looping over its double, float and int cases and comparing through close with
 * a relative tolerance for each type. Second, against fixed hand-worked cases that pin exact edge
 * behaviour: empty input, int overflow, NaN ordering, crossed bounds, truncation of negative
 * halves and huge angles. The fixed cases also check that every overload (QList, std::vector,
 * double, float, int) and every alias name gives the same result for the same data.
 */
#include "KrTest.h"
#include "foundation/NumericHelpers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

QJsonObject reference()
{
    // Loaded on first use and cached for the process; an unreadable file yields an empty object,
    // which initTestCase turns into a failure before any test runs.
    static const QJsonObject ref = [] {
        QFile f(krtest::dataPath("numeric_ref.json"));
        if (!f.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(f.readAll()).object();
    }();
    return ref;
}

// Every element goes through double, so int lists take static_cast truncation; a value that is not
// an array gives an empty list.
template <typename T> QList<T> toList(const QJsonValue &v)
{
    QList<T> out;
    for (const QJsonValue &x : v.toArray())
        out.append(static_cast<T>(x.toDouble()));
    return out;
}

// Relative tolerance with a floor of 1: with rel 1e-12, expected 1000 allows a gap of 1e-9, while
// expected 0.001 still allows 1e-12, so small values are compared absolutely.
bool close(double actual, double expected, double rel)
{
    return std::fabs(actual - expected) <= rel * std::max(1.0, std::fabs(expected));
}

} // namespace

class TestNumericHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!reference().isEmpty(), "numeric_ref.json missing"); }

    // ---- against numpy -------------------------------------------------------
    void doublesAgainstNumpy()
    {
        for (const QJsonValue &cv : reference().value("double").toArray()) {
            const QJsonObject c = cv.toObject();
            const QList<double> v = toList<double>(c.value("values"));
            const QList<double> unsorted = v;
            // Compared exactly, since a median only picks or averages existing values.
            QCOMPARE(median(v), c.value("median").toDouble());
            QCOMPARE(v, unsorted); // the caller's list keeps its order
            QCOMPARE(median(std::vector<double>(v.begin(), v.end())), c.value("median").toDouble());
            // Sums may differ in the last bits with summation order, hence the tolerance.
            QVERIFY(close(average(v), c.value("average").toDouble(), 1e-12));
            QVERIFY(close(sum(v), c.value("sum").toDouble(), 1e-12));
            double mean = -1, var = -1, dev = -1;
            m_d_cko(v, &mean, &var, &dev);
            QVERIFY(close(mean, c.value("mean").toDouble(), 1e-12));
            // Variance gets a looser 1e-10 because squaring the deviations enlarges rounding
            // error.
            QVERIFY2(close(var, c.value("variance").toDouble(), 1e-10), qPrintable(QString::number(var)));
            QVERIFY(close(dev, c.value("deviation").toDouble(), 1e-10));
            // Skipped for empty cases, where minmax leaves its outputs untouched.
            if (!v.isEmpty()) {
                double mn = 0, mx = 0;
                minmax(v, mn, mx);
                QCOMPARE(mn, c.value("min").toDouble());
                QCOMPARE(mx, c.value("max").toDouble());
            }
            const QJsonObject smooth = c.value("smooth").toObject();
            // Keys are window widths as strings, such as "3", each mapping to the expected
            // smoothed list.
            for (const QString &w : smooth.keys()) {
                const QList<double> expected = toList<double>(smooth.value(w));
                const QList<double> actual = smoothenVector(v, w.toInt());
                QCOMPARE(actual.size(), expected.size());
                for (int i = 0; i < actual.size(); ++i)
                    QVERIFY(close(actual[i], expected[i], 1e-12));
            }
            for (const QJsonValue &mp : c.value("medianParams").toArray()) {
                const QJsonArray a = mp.toArray();
                // Each entry is a triple: the two integer arguments and the expected result.
                QCOMPARE(medianParams(v, a[0].toInt(), a[1].toInt()), a[2].toDouble());
            }
        }
    }

    void floatsAgainstNumpy()
    {
        for (const QJsonValue &cv : reference().value("float").toArray()) {
            const QJsonObject c = cv.toObject();
            const QList<float> v = toList<float>(c.value("values"));
            QCOMPARE(median(v), float(c.value("median").toDouble()));
            QCOMPARE(median(std::vector<float>(v.begin(), v.end())), float(c.value("median").toDouble()));
            // Float results get tolerances of 1e-5, and 1e-4 for variance and deviation.
            QVERIFY(close(average(v), c.value("average").toDouble(), 1e-5));
            float mean = -1, var = -1, dev = -1;
            m_d_cko(v, &mean, &var, &dev);
            QVERIFY(close(mean, c.value("mean").toDouble(), 1e-5));
            QVERIFY(close(var, c.value("variance").toDouble(), 1e-4));
            QVERIFY(close(dev, c.value("deviation").toDouble(), 1e-4));
            if (!v.isEmpty()) {
                float mn = 0, mx = 0;
                minmax(v, mn, mx);
                QCOMPARE(mn, float(c.value("min").toDouble()));
                QCOMPARE(mx, float(c.value("max").toDouble()));
            }
            const QJsonObject smooth = c.value("smooth").toObject();
            for (const QString &w : smooth.keys()) {
                const QList<double> expected = toList<double>(smooth.value(w));
                const QList<float> actual = smoothenVector(v, w.toInt());
                QCOMPARE(actual.size(), expected.size());
                for (int i = 0; i < actual.size(); ++i)
                    QVERIFY(close(actual[i], expected[i], 1e-5));
            }
        }
    }

    void intsAgainstNumpy()
    {
        for (const QJsonValue &cv : reference().value("int").toArray()) {
            const QJsonObject c = cv.toObject();
            const QList<int> v = toList<int>(c.value("values"));
            QCOMPARE(median(v), c.value("median").toInt());
            // Compared exactly, so the reference must round like the helper, which truncates
            // toward zero (see averagesAndSums).
            QCOMPARE(average(v), c.value("average").toInt());
            if (!v.isEmpty()) {
                int mn = 0, mx = 0;
                minmax(v, mn, mx);
                QCOMPARE(mn, c.value("min").toInt());
                QCOMPARE(mx, c.value("max").toInt());
                // The std::vector overload must find the same maximum.
                minmax(std::vector<int>(v.begin(), v.end()), mn, mx);
                QCOMPARE(mx, c.value("max").toInt());
            }
            const QJsonObject smooth = c.value("smooth").toObject();
            // Int smoothing is compared exactly, truncation included.
            for (const QString &w : smooth.keys())
                QCOMPARE(smoothenVector(v, w.toInt()), toList<int>(smooth.value(w)));
        }
    }

    // ---- fixed cases ---------------------------------------------------------
    void medians()
    {
        // Empty gives 0 and one element gives itself; {4,1,3,2} sorts to 1,2,3,4 and the middle
        // pair gives (2+3)/2 = 2.5, while d keeps its order.
        QCOMPARE(median(QList<double>{}), 0.0);
        QCOMPARE(median(QList<double>{3}), 3.0);
        QList<double> d{4, 1, 3, 2};
        QCOMPARE(median(d), 2.5);
        QCOMPARE(d, QList<double>({4, 1, 3, 2}));
        // An even-count int median truncates toward zero: (1+2)/2 gives 1, and (-2-1)/2 = -1.5
        // gives -1.
        QCOMPARE(median(QList<int>{1, 2}), 1);
        QCOMPARE(median(QList<int>{-2, -1}), -1);
        QCOMPARE(median(QList<float>{1.f, 2.f}), 1.5f);
        // Mended: the two middle ints are added without 32-bit overflow.
        const int mx = std::numeric_limits<int>::max();
        // Sorted middle pair mx-2 and mx averages to mx-1; two minimums stay the minimum.
        QCOMPARE(median(QList<int>{mx, mx - 2}), mx - 1);
        QCOMPARE(median(QList<int>{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()}),
                 std::numeric_limits<int>::min());
        // NaN values do not break the sort.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Sorted, the eight values are 0,1,2,3,4 followed by three NaNs, so the middle pair at
        // positions 3 and 4 is 3 and 4, giving 3.5.
        QCOMPARE(median(QList<double>{nan, 1, 2, 3, nan, nan, 4, 0}), 3.5); // NaN sorts last

        const QList<double> five{5, 1, 4, 2, 3};
        // On the five values, (2,2) and (4,0) give the median 3, while (1,2), (3,2) and the pair
        // beyond int range give 0.0.
        QCOMPARE(medianParams(five, 2, 2), 3.0);
        QCOMPARE(medianParams(five, 1, 2), 0.0);
        QCOMPARE(medianParams(five, 3, 2), 0.0);
        QCOMPARE(medianParams(five, 4, 0), 3.0);
        QCOMPARE(medianParams(five, 4000000000u, 4000000000u), 0.0);
    }

    void smoothing()
    {
        const QList<double> d{1, 2, 3, 4, 5};
        // Window 2 averages each value with the next, (1+2)/2 = 1.5 and so on, and the last
        // position repeats 4.5; widths of 1, the list length or below 1 return the input
        // unchanged.
        QCOMPARE(smoothenVector(d, 2), QList<double>({1.5, 2.5, 3.5, 4.5, 4.5}));
        QCOMPARE(smoothenVector(d, 5), d);
        QCOMPARE(smoothenVector(d, 1), d);
        QCOMPARE(smoothenVector(d, -3), d);
        // Window 3: (1+2+4)/3 = 7/3 gives 2 and (2+4+7)/3 = 13/3 gives 4, then the last two repeat
        // 4; for {-1,-2,0}, -3/2 and -2/2 both give -1, and the end repeats it.
        QCOMPARE(smoothenVector(QList<int>{1, 2, 4, 7}, 3), QList<int>({2, 4, 4, 4}));
        QCOMPARE(smoothenVector(QList<int>{-1, -2, 0}, 2), QList<int>({-1, -1, -1}));
        QCOMPARE(smoothenVector(QList<float>{}, 3), QList<float>());
    }

    void averagesAndSums()
    {
        // Int averages truncate toward zero: 3/2 gives 1 and -3/2 gives -1; empty input gives 0
        // for every type and container.
        QCOMPARE(average(QList<int>{1, 2}), 1);
        QCOMPARE(average(QList<int>{-1, -2}), -1);
        QCOMPARE(average(QList<int>{}), 0);
        QCOMPARE(average(QList<float>{}), 0.f);
        QCOMPARE(average(QList<double>{}), 0.0);
        QCOMPARE(average(std::vector<double>{}), 0.0);
        QCOMPARE(average(std::vector<float>{1.f, 2.f}), 1.5f);
        QCOMPARE(average(QList<double>{7}), 7.0);
        QCOMPARE(sum(QList<double>{}), 0.0);
    }

    void minmaxLeavesOutputsForEmpty()
    {
        // Outputs start at marker values to show that empty input writes nothing.
        double mn = 11, mx = 12;
        minmax(QList<double>{}, mn, mx);
        QCOMPARE(mn, 11.0);
        QCOMPARE(mx, 12.0);
        int imn = 0, imx = 0;
        minmax(QList<int>{3, -1, 7}, imn, imx);
        QCOMPARE(imn, -1);
        QCOMPARE(imx, 7);
        float fmn = 0, fmx = 0;
        minmax(std::vector<float>{3, -1, 7}, fmn, fmx);
        QCOMPARE(fmn, -1.f);
        QCOMPARE(fmx, 7.f);
    }

    void meanDeviation_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("variance");
        QTest::addColumn<double>("deviation");
        // Variance divides by n-1: 1..4 has mean 2.5, squared deviations 2.25+0.25+0.25+2.25 = 5,
        // so 5/3.
        QTest::newRow("four") << QList<double>{1, 2, 3, 4} << 2.5 << 5.0 / 3.0 << std::sqrt(5.0 / 3.0);
        // Mended: one value has no spread instead of NaN.
        QTest::newRow("one") << QList<double>{5} << 5.0 << 0.0 << 0.0;
        QTest::newRow("empty") << QList<double>{} << 0.0 << 0.0 << 0.0;
        QTest::newRow("equal") << QList<double>{2, 2, 2} << 2.0 << 0.0 << 0.0;
    }
    void meanDeviation()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, mean);
        QFETCH(double, variance);
        QFETCH(double, deviation);
        double m = -1, v = -1, d = -1;
        m_d_cko(values, &m, &v, &d);
        QCOMPARE(m, mean);
        QCOMPARE(v, variance);
        QCOMPARE(d, deviation);
        float fm = -1, fv = -1, fd = -1;
        // The float overload gets the same data and must match in every row, including finite
        // results for a single value.
        m_d_cko(convertVectorDoubleToFloat(values), &fm, &fv, &fd);
        QCOMPARE(fm, float(mean));
        QCOMPARE(fv, float(variance));
        QCOMPARE(fd, float(deviation));
        QVERIFY(!std::isnan(fd));
    }

    void clamping_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside") << 5.0 << 0.0 << 10.0 << 5.0;
        QTest::newRow("below") << -1.0 << 0.0 << 10.0 << 0.0;
        QTest::newRow("above") << 11.0 << 0.0 << 10.0 << 10.0;
        QTest::newRow("at upper") << 10.0 << 0.0 << 10.0 << 10.0;
        // Crossed bounds behave as if the lower bound is checked first: 5 is below 10 and gives
        // 10, while 15 passes that check and is above 0, giving 0.
        QTest::newRow("crossed bounds, value between") << 5.0 << 10.0 << 0.0 << 10.0;
        QTest::newRow("crossed bounds, value above") << 15.0 << 10.0 << 0.0 << 0.0;
    }
    void clamping()
    {
        QFETCH(double, value);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, expected);
        QCOMPARE(cropToMinMax(value, lower, upper), expected);
        // Both names and all three types must agree on every row.
        QCOMPARE(limit(value, lower, upper), expected);
        QCOMPARE(limit(float(value), float(lower), float(upper)), float(expected));
        QCOMPARE(cropToMinMax(int(value), int(lower), int(upper)), int(expected));
        QCOMPARE(limit(int(value), int(lower), int(upper)), int(expected));
    }

    void angles_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("a360");
        QTest::addColumn<double>("a180");
        QTest::newRow("-30") << -30.0 << 330.0 << -30.0;
        // The 360 form maps multiples of a full turn to 360, not 0, and -180 to 180; the 180 form
        // keeps -180 and maps 190 to -170.
        QTest::newRow("720") << 720.0 << 360.0 << 0.0;
        QTest::newRow("190") << 190.0 << 190.0 << -170.0;
        QTest::newRow("-180") << -180.0 << 180.0 << -180.0;
        QTest::newRow("360") << 360.0 << 360.0 << 0.0;
        // -1e9 = -2777778 * 360 + 80, so both forms give 80.
        QTest::newRow("-1e9 is reduced, not looped") << -1e9 << 80.0 << 80.0;
    }
    void angles()
    {
        QFETCH(double, angle);
        QFETCH(double, a360);
        QFETCH(double, a180);
        QCOMPARE(limitAngle360(angle), a360);
        QCOMPARE(limitAngle180(angle), a180);
    }

    void anglesNonFiniteAndNarrowWindow()
    {
        // Non-finite input comes back non-finite instead of looping.
        QVERIFY(std::isinf(limitAngle360(-std::numeric_limits<double>::infinity())));
        QVERIFY(std::isnan(limitAngle180(std::numeric_limits<double>::quiet_NaN())));
        // A window narrower than 360 degrees can end below its lower bound.
        QCOMPARE(limitAngle(200.0, 0.0, 90.0), -160.0);
    }

    void points()
    {
        // Distances use the 3-4-5 triangle; deltaPoint(a, c) is (3-(-1), 4-0) = (4,4).
        const QPoint a(3, 4), b(0, 0), c(-1, 0), d(-2, 0);
        QCOMPARE(distance(a, b), 5.0);
        QCOMPARE(distanceX(b, a), 3.0);
        QCOMPARE(distanceY(b, a), 4.0);
        // Midpoints truncate toward zero: (-1-2)/2 = -1.5 gives -1, and 1.5 gives 1.
        QCOMPARE(middlePoint(c, d), QPoint(-1, 0));
        QCOMPARE(deltaPoint(a, c), QPoint(4, 4));
        QCOMPARE(middlePoint(QList<QPoint>{QPoint(1, 1), QPoint(2, 2)}), QPoint(1, 1));
        QCOMPARE(middlePoint(NList<QPoint>(QList<QPoint>{QPoint(-1, 3), QPoint(-2, 4)})), QPoint(-1, 3));
        // An empty list gives the origin; INT_MAX with itself stays INT_MAX without wrapping.
        QCOMPARE(middlePoint(QList<QPoint>{}), QPoint(0, 0));
        const QPoint far(std::numeric_limits<int>::max(), 0);
        QCOMPARE(middlePoint(far, far), far);
        // Squared distance 1e10 is beyond int range, yet the result is exact.
        QCOMPARE(distance(QPoint(-50000, 0), QPoint(50000, 0)), 100000.0);
    }

    void powers_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<uint>("n");
        QTest::addColumn<double>("expected");
        // Any base to the power 0 is 1, including 0.
        QTest::newRow("2^0 is 1 (mended)") << 2.0 << 0u << 1.0;
        QTest::newRow("2^1") << 2.0 << 1u << 2.0;
        QTest::newRow("2^3") << 2.0 << 3u << 8.0;
        QTest::newRow("-3^3") << -3.0 << 3u << -27.0;
        QTest::newRow("0^0") << 0.0 << 0u << 1.0;
    }
    void powers()
    {
        QFETCH(double, x);
        QFETCH(uint, n);
        QFETCH(double, expected);
        QCOMPARE(powerInt(x, n), expected);
    }

    void conversionsAndScaling()
    {
        QList<double> d{0.1, 2.5, -3};
        const QList<float> f = convertVectorDoubleToFloat(d);
        QCOMPARE(f, QList<float>({0.1f, 2.5f, -3.f}));
        // The float rounding of 0.1 stays after widening, so the expected value is double(0.1f).
        QCOMPARE(convertVectorFloatToDouble(f), QList<double>({double(0.1f), 2.5, -3.0}));
        QCOMPARE(stdVectorDoubleToFloat({0.1, 2.0}), std::vector<float>({0.1f, 2.f}));
        // multiplyVector returns a new list and leaves d as it was; multiplyVectorInplace changes
        // it.
        QCOMPARE(multiplyVector(d, 2.0), QList<double>({0.2, 5.0, -6.0}));
        QCOMPARE(d, QList<double>({0.1, 2.5, -3}));
        multiplyVectorInplace(d, -1.0);
        QCOMPARE(d, QList<double>({-0.1, -2.5, 3}));
        QList<float> ff{1.f, 2.f};
        QCOMPARE(multiplyVector(ff, 0.5f), QList<float>({0.5f, 1.f}));
        multiplyVectorInplace(ff, 3.f);
        QCOMPARE(ff, QList<float>({3.f, 6.f}));
    }
};

KR_TEST_MAIN(TestNumericHelpers)
#include "tst_numerichelpers.moc"
