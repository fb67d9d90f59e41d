/*
 * Numeric helpers over Qt and standard lists and points: clamping, medians, averages, min and max,
 * sample mean and deviation, moving-average smoothing, angle wrapping and element-wise
 * conversions. Most public overloads forward to templates in the anonymous namespace, so float,
 * double and both container kinds share one algorithm. The int median and int average have their
 * own bodies that widen the arithmetic. Empty input gives zero, or leaves the outputs untouched in
 * the case of minmax, rather than failing.
 */
#include "foundation/NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// Ascending order on "<"; NaN values are placed last so that the comparison stays a
// strict weak order and the sort is well defined for any input.
template <typename T> bool lessNanLast(T a, T b)
{
    // Example: 1, NaN, 0 sorts to 0, 1, NaN.
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// Takes the container by value and sorts that copy, so the caller's list stays unchanged. An odd
// count gives the middle element and an even count the mean of the two middle ones: 4, 1, 3, 2
// sorts to 1, 2, 3, 4 and gives 2.5.
template <typename T, typename C> T medianOf(C copy)
{
    const qsizetype n = static_cast<qsizetype>(copy.size());
    if (n == 0)
        return T(0);
    std::sort(copy.begin(), copy.end(), lessNanLast<T>);
    if (n % 2 == 1)
        return copy[n / 2];
    return (copy[n / 2 - 1] + copy[n / 2]) * T(0.5);
}

template <typename T, typename C> void minmaxOf(const C &list, T &min, T &max)
{
    // An empty list leaves min and max as the caller set them.
    if (list.empty())
        return;
    min = list.front();
    max = list.front();
    for (const T &v : list) {
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
}

template <typename T> T averageOf(const QList<T> &list)
{
    if (list.isEmpty())
        return T(0);
    // A single element is returned without summing or dividing.
    if (list.size() == 1)
        return list.first();
    T s = T(0);
    for (const T &v : list)
        s += v;
    return s / static_cast<T>(static_cast<int>(list.size()));
}

// Trailing moving average: output element i is the mean of list[i..i+window-1], and the last mean
// is repeated window-1 times so the output keeps the input's length. Window 3 over 1, 2, 3, 4, 5
// gives 2, 3, 4, 4, 4. A window of 1 or less, or one not shorter than the list, returns the list
// unchanged; integer means are truncated.
template <typename T> QList<T> smoothen(const QList<T> &list, int window)
{
    const qsizetype len = list.size();
    if (window <= 1 || window >= len)
        return list;
    QList<T> out;
    out.reserve(len);
    for (qsizetype i = 0; i + window <= len; ++i) {
        // Integer windows are summed in 64 bits so that long windows of large values cannot overflow.
        using Acc = std::conditional_t<std::is_integral_v<T>, qint64, T>;
        Acc s = Acc(0);
        for (int k = 0; k < window; ++k)
            s += list.at(i + k);
        out.append(static_cast<T>(s / static_cast<Acc>(window)));
    }
    const T last = out.last();
    for (int k = 1; k < window; ++k)
        out.append(last);
    return out;
}

// Sample statistics: the mean over n values, the variance with an n - 1 divisor and the deviation
// as its square root. For 1, 2, 3 the mean is 2, the variance (1 + 0 + 1) / 2 = 1 and the
// deviation 1. Each null output pointer is skipped.
template <typename T> void meanDeviation(const QList<T> &list, T *mean, T *variance, T *deviation)
{
    T m = T(0), var = T(0), dev = T(0);
    const int n = static_cast<int>(list.size());
    if (n > 0) {
        T s = T(0);
        for (const T &v : list)
            s += v;
        m = s / static_cast<T>(n);
        // A single value has no spread; n - 1 would divide 0 by 0.
        if (n > 1) {
            T sq = T(0);
            for (const T &v : list)
                sq += (v - m) * (v - m);
            var = sq / static_cast<T>(n - 1);
            dev = std::sqrt(var);
        }
    }
    if (mean)
        *mean = m;
    if (variance)
        *variance = var;
    if (deviation)
        *deviation = dev;
}

} // namespace

// Clamps into [lower, upper], checking lower first; 15 in [0, 10] gives 10.
int cropToMinMax(int value, int lower, int upper)
{
    if (value < lower)
        return lower;
    if (value < upper)
        return value;
    return upper;
}

double cropToMinMax(double value, double lower, double upper)
{
    if (value < lower)
        return lower;
    if (upper < value)
        return upper;
    return value;
}

int limit(int value, int lower, int upper)
{
    return cropToMinMax(value, lower, upper);
}

float limit(float value, float lower, float upper)
{
    if (value < lower)
        return lower;
    if (upper < value)
        return upper;
    return value;
}

double limit(double value, double lower, double upper)
{
    return cropToMinMax(value, lower, upper);
}

double median(QList<double> list)
{
    return medianOf<double>(std::move(list));
}

float median(QList<float> list)
{
    return medianOf<float>(std::move(list));
}

// Has its own body rather than using medianOf, so the even-count mean is taken in double and
// truncated toward zero: 2 and 3 give 2, and -3 and -2 give -2.
int median(QList<int> list)
{
    const qsizetype n = list.size();
    if (n == 0)
        return 0;
    std::sort(list.begin(), list.end());
    if (n % 2 == 1)
        return list[n / 2];
    // Summed in double: two int values add exactly there and cannot overflow.
    return static_cast<int>((static_cast<double>(list[n / 2 - 1]) + static_cast<double>(list[n / 2])) * 0.5);
}

float median(std::vector<float> list)
{
    return medianOf<float>(std::move(list));
}

double median(std::vector<double> list)
{
    return medianOf<double>(std::move(list));
}

// Median of the 2 * halfWidth + 1 values centred on index, or 0 when that window would run past
// either end. With five values, index 2 and halfWidth 2 take all five, while index 3 and halfWidth
// 2 would need position 5 and return 0. The operands are widened to qint64 so the sums cannot
// wrap.
double medianParams(QList<double> list, unsigned int index, unsigned int halfWidth)
{
    const qint64 n = list.size();
    const qint64 i = index;
    const qint64 h = halfWidth;
    if (h > i || i + h >= n)
        return 0.0;
    return median(list.mid(i - h, 2 * h + 1));
}

double distance(const QPoint &a, const QPoint &b)
{
    const double dx = double(a.x()) - double(b.x());
    const double dy = double(a.y()) - double(b.y());
    return std::sqrt(dx * dx + dy * dy);
}

double distanceX(const QPoint &a, const QPoint &b)
{
    return std::fabs(double(a.x()) - double(b.x()));
}

double distanceY(const QPoint &a, const QPoint &b)
{
    return std::fabs(double(a.y()) - double(b.y()));
}

QPoint middlePoint(const QPoint &a, const QPoint &b)
{
    // Sums in qint64 so two large coordinates cannot overflow before halving; the halves truncate
    // toward zero, so (1, 0) and (2, 0) give (1, 0).
    return QPoint(static_cast<int>((qint64(a.x()) + b.x()) / 2), static_cast<int>((qint64(a.y()) + b.y()) / 2));
}

QPoint deltaPoint(const QPoint &a, const QPoint &b)
{
    return QPoint(a.x() - b.x(), a.y() - b.y());
}

QPoint middlePoint(const QList<QPoint> &points)
{
    if (points.isEmpty())
        return QPoint();
    double sx = 0.0, sy = 0.0;
    for (const QPoint &p : points) {
        sx += p.x();
        sy += p.y();
    }
    const double n = static_cast<double>(points.size());
    // The centroid is summed in double and truncated toward zero on each axis.
    return QPoint(static_cast<int>(sx / n), static_cast<int>(sy / n));
}

QPoint middlePoint(NList<QPoint> points)
{
    return middlePoint(static_cast<const QList<QPoint> &>(points));
}

// Multiplies x into itself n - 1 times; n = 0 gives 1, and powerInt(2, 3) gives 8.
double powerInt(double x, unsigned int n)
{
    if (n == 0)
        return 1.0;
    double result = x;
    for (unsigned int i = 1; i < n; ++i)
        result *= x;
    return result;
}

double limitAngle(double angle, double lower, double upper)
{
    // Non-finite inputs come back unchanged, since the loops below would never end on them.
    if (!std::isfinite(angle) || !std::isfinite(lower) || !std::isfinite(upper))
        return angle;
    // Far-away angles are first brought near the window in one step so that the loops stay short.
    constexpr double kFar = 360.0 * 1000.0;
    if (angle < lower - kFar || angle > upper + kFar)
        angle = lower + std::fmod(angle - lower, 360.0);
    // Both bounds are inclusive: in 0 to 360, 360 stays 360 and 370 becomes 10; in -180 to 180,
    // -190 becomes 170.
    while (angle < lower)
        angle += 360.0;
    while (angle > upper)
        angle -= 360.0;
    return angle;
}

double limitAngle360(double angle)
{
    return limitAngle(angle, 0.0, 360.0);
}

double limitAngle180(double angle)
{
    return limitAngle(angle, -180.0, 180.0);
}

void minmax(const QList<double> &list, double &min, double &max)
{
    minmaxOf(list, min, max);
}

void minmax(const QList<float> &list, float &min, float &max)
{
    minmaxOf(list, min, max);
}

void minmax(const QList<int> &list, int &min, int &max)
{
    minmaxOf(list, min, max);
}

void minmax(const std::vector<double> &list, double &min, double &max)
{
    minmaxOf(list, min, max);
}

void minmax(const std::vector<float> &list, float &min, float &max)
{
    minmaxOf(list, min, max);
}

void minmax(const std::vector<int> &list, int &min, int &max)
{
    minmaxOf(list, min, max);
}

QList<float> convertVectorDoubleToFloat(const QList<double> &list)
{
    QList<float> out;
    out.reserve(list.size());
    for (double v : list)
        out.append(static_cast<float>(v));
    return out;
}

QList<double> convertVectorFloatToDouble(const QList<float> &list)
{
    QList<double> out;
    out.reserve(list.size());
    for (float v : list)
        out.append(static_cast<double>(v));
    return out;
}

std::vector<float> stdVectorDoubleToFloat(const std::vector<double> &list)
{
    // The range constructor converts each double to float.
    return std::vector<float>(list.begin(), list.end());
}

float average(const QList<float> &list)
{
    return averageOf(list);
}

double average(const QList<double> &list)
{
    return averageOf(list);
}

int average(const QList<int> &list)
{
    if (list.isEmpty())
        return 0;
    if (list.size() == 1)
        return list.first();
    // 64-bit sum: the same result as a 32-bit one wherever that does not overflow.
    qint64 s = 0;
    for (int v : list)
        s += v;
    // Integer division truncates toward zero, so 1 and 2 average to 1.
    return static_cast<int>(s / static_cast<qint64>(list.size()));
}

float average(const std::vector<float> &list)
{
    return averageOf(QList<float>(list.begin(), list.end()));
}

double average(const std::vector<double> &list)
{
    return averageOf(QList<double>(list.begin(), list.end()));
}

double sum(const QList<double> &list)
{
    double s = 0.0;
    for (double v : list)
        s += v;
    return s;
}

QList<double> smoothenVector(const QList<double> &list, int window)
{
    return smoothen(list, window);
}

QList<float> smoothenVector(const QList<float> &list, int window)
{
    return smoothen(list, window);
}

QList<int> smoothenVector(const QList<int> &list, int window)
{
    return smoothen(list, window);
}

QList<float> multiplyVector(const QList<float> &list, float factor)
{
    QList<float> out = list;
    multiplyVectorInplace(out, factor);
    return out;
}

QList<double> multiplyVector(const QList<double> &list, double factor)
{
    QList<double> out = list;
    multiplyVectorInplace(out, factor);
    return out;
}

void multiplyVectorInplace(QList<float> &list, float factor)
{
    for (float &v : list)
        v *= factor;
}

void multiplyVectorInplace(QList<double> &list, double factor)
{
    for (double &v : list)
        v *= factor;
}

// Forwards to meanDeviation; any of the three output pointers may be null.
void m_d_cko(const QList<double> &list, double *mean, double *variance, double *deviation)
{
    meanDeviation(list, mean, variance, deviation);
}

void m_d_cko(const QList<float> &list, float *mean, float *variance, float *deviation)
{
    meanDeviation(list, mean, variance, deviation);
}
