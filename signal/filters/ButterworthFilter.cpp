/*
 * Designs and runs the Butterworth stages. The constructor clamps the cut-offs to half the rate
 * and builds up to two IIRFilter stages through buildStage. buildStage calls Butter for the
 * section coefficients and raises the cut-off until the float sections pass sectionsStable. Butter
 * places the bilinear-mapped poles of the low-pass prototype, one section per conjugate pair, and
 * for a high-pass hands the rows to FilterTransform, which substitutes an all-pass for z^-1.
 * InternalProcess sends each sample through the stages in order; a null stage passes the sample
 * unchanged, and both stages are owned and deleted here.
 */
#include "signal/filters/ButterworthFilter.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Coefficients (ascending powers of z^-1) of a*b, both of `n` values.
void polyMul(const double *a, int na, const double *b, int nb, double *out)
{
    // The products are accumulated into out, so its na + nb - 1 terms are zeroed first.
    for (int i = 0; i < na + nb - 1; ++i)
        out[i] = 0.0;
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
            out[i + j] += a[i] * b[j];
}

// One row b0 + b1 z^-1 + b2 z^-2 with z^-1 -> N/D becomes b0 D^2 + b1 N D + b2 N^2.
void substitute(const double *row, const double *N, const double *D, int len, double *out)
{
    // Squaring a polynomial of len terms gives 2 len - 1 terms, at most 5 for len 3; with len 2
    // the last two values of out stay 0.
    double dd[5], nd[5], nn[5];
    polyMul(D, len, D, len, dd);
    polyMul(N, len, D, len, nd);
    polyMul(N, len, N, len, nn);
    const int outLen = 2 * len - 1;
    for (int i = 0; i < 5; ++i)
        out[i] = 0.0;
    for (int i = 0; i < outLen; ++i)
        out[i] = row[0] * dd[i] + row[1] * nd[i] + row[2] * nn[i];
}
} // namespace

ButterworthFilter::ButterworthFilter(AbstractFilter::FilterTypeEnum filterType, int order, float fs, float f1,
                                     float f2, QObject *parent)
    : AbstractFilter(IIR, QStringLiteral("ButterworthFilter"), parent), type(filterType)
{
    // For a type outside the four, both stages stay null and InternalProcess returns every sample
    // unchanged.
    if (type < LowPass || type > BandStop)
        return;
    if (!(fs > 0.0f) || !std::isfinite(fs)) {
        qWarning() << "ButterworthFilter: sampling rate" << fs << "is not usable; the filter passes samples unchanged";
        return;
    }
    const float half = fs / 2.0f;
    // NaN counts as 0.
    const float F1 = std::min(half, f1 > 0.0f ? f1 : 0.0f);
    // f > 0 is false for NaN and negatives, so both become 0, and values above half the rate
    // become half. For example, fs 250 with f1 300 gives F1 125, which buildStage treats as no
    // low-pass.
    const float F2 = std::min(half, f2 > 0.0f ? f2 : 0.0f);

    switch (type) {
    case LowPass:
        firstStage = buildStage(LowPass, order, fs, F1);
        break;
    case HighPass:
        // HighPass takes the second cut-off and stores its stage as secondStage, the one
        // InternalProcess runs for this type.
        secondStage = buildStage(HighPass, order, fs, F2);
        break;
    case BandPass:
        firstStage = buildStage(HighPass, order, fs, F1);
        secondStage = buildStage(LowPass, order, fs, F2);
        break;
    case BandStop:
        firstStage = buildStage(LowPass, order, fs, F1);
        secondStage = buildStage(HighPass, order, fs, F2);
        break;
    }
    hasFirstStage = firstStage != nullptr;
    hasSecondStage = secondStage != nullptr;
}

ButterworthFilter::~ButterworthFilter()
{
    // Each stage is reset before it is deleted; the pointers are owned only by this filter.
    if (firstStage) {
        firstStage->Reset();
        delete firstStage;
    }
    if (secondStage) {
        secondStage->Reset();
        delete secondStage;
    }
}

IIRFilter *ButterworthFilter::buildStage(AbstractFilter::FilterTypeEnum stageType, int order, float fs, float cutoff)
{
    const float half = fs / 2.0f;
    if (order <= 0)
        return nullptr; // no sections: samples pass unchanged
    if (stageType == LowPass && (cutoff <= 0.0f || cutoff >= half))
        return nullptr; // a low-pass at 0 means none; at the Nyquist rate it passes everything
    if (stageType == HighPass) {
        if (cutoff <= 0.0f)
            return nullptr; // a high-pass at 0 Hz passes everything
        // For example, fs 500 with a 300 Hz high-pass is designed at 0.49 × 500 = 245 Hz.
        if (cutoff >= half) {
            const float clamped = float(kMaxHighPassFraction * fs);
            qDebug() << "ButterworthFilter: high-pass cut-off" << cutoff << "Hz is at or above half the rate" << fs
                     << "Hz; designed at" << clamped << "Hz";
            cutoff = clamped;
        }
    }
    QList<QList<float>> sectionRows;
    float stageGain = 1.0f;
    Butter(&sectionRows, &stageGain, stageType, order, cutoff, cutoff, fs);
    // Very low cut-offs (about 1e-5 fs and below) put the poles so close to
    // z = 1 that rounding the coefficients to float moves them onto or past the
    // unit circle. Such a stage is designed at the nearest cut-off whose float
    // sections are stable.
    const float requested = cutoff;
    // The cut-off grows by 1.25 per try and is capped at 0.49 fs, so the loop ends after finitely
    // many designs even when no stable one exists below the cap. For example, 0.001 Hz becomes
    // 0.00125, then 0.0015625, and so on.
    while (!sectionsStable(sectionRows) && cutoff < float(kMaxHighPassFraction * fs)) {
        cutoff = std::min(cutoff * 1.25f, float(kMaxHighPassFraction * fs));
        Butter(&sectionRows, &stageGain, stageType, order, cutoff, cutoff, fs);
    }
    if (cutoff != requested)
        qDebug() << "ButterworthFilter: cut-off" << requested << "Hz at" << fs << "Hz is not stable in float; designed at"
                 << cutoff << "Hz";
    if (sectionRows.isEmpty())
        return nullptr;
    return new IIRFilter(&sectionRows, stageGain);
}

bool ButterworthFilter::sectionsStable(const QList<QList<float>> &sections)
{
    // Stability triangle of 1 + a1 z^-1 + a2 z^-2 (after division by a0).
    for (const QList<float> &s : sections) {
        // Short rows and a zero a0 count as unstable, so the design loop keeps raising the
        // cut-off.
        if (s.size() < 6 || s[3] == 0.0f)
            return false;
        const double a1 = double(s[4] / s[3]);
        const double a2 = double(s[5] / s[3]);
        // Together these three tests give |a2| < 1 and |a1| < 1 + a2. For example, a1 = -1.9 and
        // a2 = 0.91 pass, since 1 - a1 + a2 = 3.81 and 1 + a1 + a2 = 0.01 are both positive.
        if (!(a2 < 1.0 && 1.0 + a1 + a2 > 0.0 && 1.0 - a1 + a2 > 0.0))
            return false;
    }
    return true;
}

void ButterworthFilter::Reset()
{
    if (firstStage)
        firstStage->Reset();
    if (secondStage)
        secondStage->Reset();
}

float ButterworthFilter::InternalProcess(float x)
{
    switch (type) {
    case LowPass:
        return runStage(firstStage, x);
    case HighPass:
        return runStage(secondStage, x);
    case BandPass:
    case BandStop:
        // BandPass and BandStop run the first stage, then feed its output to the second.
        return runStage(secondStage, runStage(firstStage, x));
    }
    return x;
}

void ButterworthFilter::Butter(QList<QList<float>> *sections, float *gain, AbstractFilter::FilterTypeEnum stageType,
                               int order, float f1, float f2, float fs)
{
    if (!sections || !gain)
        return;
    *gain = 1.0f;
    sections->clear();
    if (order <= 0)
        return;
    // An odd order is raised to the next even one and capped at maxOrder; e.g. order 5 gives N 6
    // and three sections. The 20-row arrays below then hold at most 10 used rows.
    int N = (order % 2) ? order + 1 : order;
    N = std::min(N, maxOrder);
    const int count = N / 2;
    // The rows start as pass-through sections with gain 1, which is what a type other than LowPass
    // or HighPass returns.
    for (int k = 0; k < count; ++k)
        sections->append(QList<float>{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    if (stageType != LowPass && stageType != HighPass)
        return;

    // A high-pass prototype is designed at the mirrored frequency (fs - f1) / fs and mapped back
    // by FilterTransform. x is the pre-warped tan(pi p).
    const float p = stageType == LowPass ? f1 / fs : (fs - f1) / fs;
    const float x = float(std::tan(kPi * double(p)));

    double B[20][5] = {};
    double A[20][5] = {};
    for (int k = 0; k < count; ++k) {
        const double theta = (2.0 * k + 1.0) * kPi / (2.0 * N);
        // c + j d is the analog pole of pair k scaled by x. re + j im is its image under z = (1 +
        // s) / (1 - s), and A holds 1 - 2 re z^-1 + |z|^2 z^-2.
        const float c = -x * float(std::cos(theta));
        const float d = x * float(std::sin(theta));
        const float den = (1.0f - c) * (1.0f - c) + d * d;
        const float re = (1.0f - c * c - d * d) / den;
        const float im = 2.0f * d / den;
        A[k][0] = 1.0;
        A[k][1] = -2.0 * double(re);
        A[k][2] = double(re) * double(re) + double(im) * double(im);
        // With B = scale × (1 + z^-1)^2, B sums to 4 × scale, which equals the sum of A, so each
        // prototype section has gain 1 at z = 1.
        const double scale = (A[k][0] + A[k][1] + A[k][2]) / 4.0;
        B[k][0] = 1.0 * scale;
        B[k][1] = 2.0 * scale;
        B[k][2] = 1.0 * scale;
    }
    if (stageType == HighPass)
        FilterTransform(count, p, f1 / fs, f2 / fs, HighPass, B, A);

    // Each numerator is divided by its b0, and b0 is multiplied into the shared gain, so every
    // stored section has b0 = 1 and a0 from A.
    for (int k = 0; k < count; ++k) {
        const double b0 = B[k][0];
        *gain = float(double(*gain) * b0);
        (*sections)[k] = QList<float>{1.0f,          float(B[k][1] / b0), float(B[k][2] / b0),
                                      float(A[k][0]), float(A[k][1]),      float(A[k][2])};
    }
}

int ButterworthFilter::FilterTransform(int count, double p, double f1n, double f2n,
                                       AbstractFilter::FilterTypeEnum filterType, double (*numerator)[5],
                                       double (*denominator)[5])
{
    // N / D is the all-pass that replaces z^-1. It is first order (len 2) for LowPass and HighPass
    // and second order (len 3) for BandPass and BandStop, which is why 3 or 5 coefficients per row
    // are returned.
    double N[3] = {0, 0, 0};
    double D[3] = {0, 0, 0};
    int len = 0;
    switch (filterType) {
    case LowPass: {
        const double alpha = std::sin(kPi * (p - f1n)) / std::sin(kPi * (p + f1n));
        N[0] = -alpha; N[1] = 1.0;
        D[0] = 1.0; D[1] = -alpha;
        len = 2;
        break;
    }
    case HighPass: {
        const double alpha = -std::cos(kPi * (p + f1n)) / std::cos(kPi * (p - f1n));
        N[0] = -alpha; N[1] = -1.0;
        D[0] = 1.0; D[1] = alpha;
        len = 2;
        break;
    }
    case BandPass: {
        const double alpha = std::cos(kPi * (f2n + f1n)) / std::cos(kPi * (f2n - f1n));
        const double k = std::tan(kPi * p) / std::tan(kPi * (f2n - f1n));
        const double c1 = 2.0 * alpha * k / (k + 1.0);
        const double c2 = (k - 1.0) / (k + 1.0);
        N[0] = -c2; N[1] = c1; N[2] = -1.0;
        D[0] = 1.0; D[1] = -c1; D[2] = c2;
        len = 3;
        break;
    }
    case BandStop: {
        const double alpha = std::cos(kPi * (f2n + f1n)) / std::cos(kPi * (f2n - f1n));
        const double k = std::tan(kPi * (f2n - f1n)) * std::tan(kPi * p);
        const double c1 = 2.0 * alpha / (1.0 + k);
        const double c2 = (1.0 - k) / (1.0 + k);
        N[0] = c2; N[1] = -c1; N[2] = 1.0;
        D[0] = 1.0; D[1] = -c1; D[2] = c2;
        len = 3;
        break;
    }
    default:
        return -1;
    }
    // substitute reads only the first three values of each row. Both results are divided by the
    // new a0, so every transformed denominator starts with 1.
    for (int r = 0; r < count; ++r) {
        double b[5], a[5];
        substitute(numerator[r], N, D, len, b);
        substitute(denominator[r], N, D, len, a);
        const double a0 = a[0];
        for (int i = 0; i < 5; ++i) {
            numerator[r][i] = b[i] / a0;
            denominator[r][i] = a[i] / a0;
        }
    }
    return len == 2 ? 3 : 5;
}

int ButterworthFilter::FilterTransform(int count, double p, double f1n, double f2n,
                                       AbstractFilter::FilterTypeEnum filterType, QList<QList<double>> &numerator,
                                       QList<QList<double>> &denominator)
{
    if (filterType < LowPass || filterType > BandStop)
        return -1;
    // Only rows present in both lists and within count are transformed.
    count = int(std::min<qsizetype>({qsizetype(count), numerator.size(), denominator.size()}));
    const int result = (filterType == LowPass || filterType == HighPass) ? 3 : 5;
    for (int r = 0; r < count; ++r) {
        // Each row is copied into a zero-padded five-value array, transformed alone, and written
        // back, with shorter rows grown to five values.
        double b[1][5] = {}, a[1][5] = {};
        for (int i = 0; i < 5 && i < numerator[r].size(); ++i)
            b[0][i] = numerator[r][i];
        for (int i = 0; i < 5 && i < denominator[r].size(); ++i)
            a[0][i] = denominator[r][i];
        FilterTransform(1, p, f1n, f2n, filterType, b, a);
        if (numerator[r].size() < 5)
            numerator[r].resize(5);
        if (denominator[r].size() < 5)
            denominator[r].resize(5);
        for (int i = 0; i < 5; ++i) {
            numerator[r][i] = b[0][i];
            denominator[r][i] = a[0][i];
        }
    }
    return result;
}
