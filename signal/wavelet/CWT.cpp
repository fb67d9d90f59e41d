/*
 * Computes one scale of a continuous wavelet transform by direct correlation. transform turns the
 * frequency into a scale and rejects non-positive or non-finite ones. buildWavelet then samples
 * the wavelet over symmetric offsets into m_real and, for the complex kinds, m_imaginary. Each
 * output sample sums signal times wavelet around its position, reading the raw signal when the
 * window fits and extended otherwise, then applies the kind's normalisation and 1/sqrt(scale).
 * m_signal and the edge settings that extended reads are held only during one transform call.
 */
#include "signal/wavelet/CWT.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMorletNorm = 0.3990434422338111;
constexpr double kComplexMorletNorm = 0.7512207717995425;
constexpr double kSmall = 1e-7;
// The counter never resets, so the below-threshold samples need not be consecutive; the sixteenth
// one ends the positive side.
constexpr int kSmallBeforeCut = 15;

// The labels are indexed by kind. The kind-4 slot is null because that suffix carries w0 and is
// built separately.
const char *const kLabels[] = {"(mHat).w", "(Inv).w", "(Morl).w", "(MPow).w", nullptr, "(Gaussian).w",
                               "(1Gauss).w", "(2Gauss).w", "(3Gauss).w", "(4Gauss).w", "(5Gauss).w",
                               "(6Gauss).w", "(7Gauss).w"};

// t is the offset already divided by the scale. Real kinds leave im at 0, and an unknown kind
// gives 0.
inline void waveletAt(int kind, double t, double w0, double &re, double &im)
{
    const double g = std::exp(-t * t / 2.0);
    const double t2 = t * t;
    im = 0.0;
    switch (kind) {
    case 0: re = (1.0 - t2) * g; break;
    case 1: re = t * g; break;
    case 2: re = (std::cos(6.28 * t) - std::sin(6.28 * t)) * g; break;
    case 3:
        re = std::cos(6.28 * t) * g;
        im = std::sin(6.28 * t) * g;
        break;
    case 4: {
        const double c = std::exp(-w0 * w0 / 2.0);
        re = (std::cos(w0 * t) - c) * g;
        im = (std::sin(w0 * t) - c) * g;
        break;
    }
    case 5: re = g; break;
    case 6: re = -t * g; break;
    case 7: re = (t2 - 1.0) * g; break;
    case 8: re = (3.0 * t - t2 * t) * g; break;
    case 9: re = (t2 * t2 - 6.0 * t2 + 3.0) * g; break;
    case 10: re = (-t2 * t2 * t + 10.0 * t2 * t - 15.0 * t) * g; break;
    case 11: re = (t2 * t2 * t2 - 15.0 * t2 * t2 + 45.0 * t2 - 15.0) * g; break;
    case 12: re = (-t2 * t2 * t2 * t + 21.0 * t2 * t2 * t - 105.0 * t2 * t + 105.0 * t) * g; break;
    default: re = 0.0; break;
    }
}

inline bool isComplex(int kind)
{
    return kind == 3 || kind == 4;
}

} // namespace

CWT::CWT() = default;
CWT::~CWT() = default;

double CWT::scaleFactor(int kind, double w0)
{
    static const double factors[] = {0.22222, 0.15833, 1.0, 1.0, 0.0, 0.2, 0.16, 0.224, 0.272, 0.316, 0.354, 0.388, 0.42};
    // Outside 0..12 the factor is 0, so frequencyToScale gives 0 and transform returns null. Kind
    // 4 ignores its table slot and scales with w0 instead.
    if (kind < 0 || kind > 12)
        return 0.0;
    return kind == 4 ? 0.1589 * w0 : factors[kind];
}

double CWT::frequencyToScale(int kind, double frequency, double samplingRate, double w0)
{
    // For example, rate 1000, factor 1.0 and frequency 10 give a scale of 100. A zero frequency
    // gives an infinite or NaN scale, which transform rejects.
    return samplingRate * scaleFactor(kind, w0) / frequency;
}

void CWT::appendWaveletSuffix(QString &text, int kind, double w0)
{
    if (kind < 0 || kind > 12)
        return;
    if (kind == 4) {
        // w0 is clamped to the int range, with NaN taken as 0, then truncated and cut to three
        // characters: 6.5 gives (MComp6).w and 1234 gives (MComp123).w.
        const double clamped = std::isnan(w0) ? 0.0 : std::clamp(w0, -2147483648.0, 2147483647.0);
        text += QStringLiteral("(MComp") + QString::number(int(clamped)).left(3) + QStringLiteral(").w");
        return;
    }
    text += QLatin1String(kLabels[kind]);
}

void CWT::prepare(int length, int kind, double w0, double samplingRate)
{
    release();
    m_length = std::max(length, 0);
    m_kind = kind;
    m_w0 = w0;
    if (samplingRate != 0.0)
        m_samplingRate = samplingRate;
    m_output.assign(std::size_t(m_length), 0.0);
}

void CWT::release()
{
    // Swapping with an empty vector releases the storage, which clear would keep.
    std::vector<double>().swap(m_output);
    std::vector<double>().swap(m_real);
    std::vector<double>().swap(m_imaginary);
    m_signal = nullptr;
    m_half = 0;
    m_cut = false;
}

bool CWT::buildWavelet(double scale)
{
    const int n = m_length;
    const bool cplx = isComplex(m_kind);
    // Positive side first, into temporary order; cut after the decay.
    std::vector<double> re, im;
    re.reserve(64);
    if (cplx)
        im.reserve(64);
    int small = 0;
    int half = n;
    bool cut = false;
    // If every sample from 40 on is below 1e-7, samples 40 to 54 are kept and k 55 makes the cut,
    // giving L 55 and arrays of 109. Without a cut, L is the signal length.
    for (int k = 0; k < n; ++k) {
        double r, i;
        waveletAt(m_kind, k / scale, m_w0, r, i);
        if (std::fabs(r) < kSmall) {
            if (small == kSmallBeforeCut) {
                half = k;
                cut = true;
                break;
            }
            ++small;
        }
        re.push_back(r);
        if (cplx)
            im.push_back(i);
    }
    m_half = half;
    m_cut = cut;
    // Arrays of 2L - 1 samples: sample k at index L - 1 + k.
    const std::size_t size = std::size_t(2 * half - 1);
    m_real.assign(size, 0.0);
    m_imaginary.assign(cplx ? size : 0, 0.0);
    for (int k = 0; k < half; ++k) {
        m_real[std::size_t(half - 1 + k)] = re[std::size_t(k)];
        if (cplx)
            m_imaginary[std::size_t(half - 1 + k)] = im[std::size_t(k)];
    }
    // The negative side is evaluated directly rather than mirrored, because some kinds are odd or
    // asymmetric in t.
    for (int k = -(half - 1); k <= -1; ++k) {
        double r, i;
        waveletAt(m_kind, k / scale, m_w0, r, i);
        m_real[std::size_t(half - 1 + k)] = r;
        if (cplx)
            m_imaginary[std::size_t(half - 1 + k)] = i;
    }
    return true;
}

// Signal sample k, extended before the start and after the end.
double CWT::extended(int k) const
{
    const int n = m_length;
    const double *d = m_signal;
    if (k < 0) {
        // Mirroring reflects about the edge sample without repeating it: k −1 reads d[1] and k n
        // reads d[n − 2]. Because L never exceeds n, the reflected indices stay within 0..n − 1.
        if (m_mirror)
            return d[-k];
        // A zero edge value means the edge sample is repeated instead.
        return m_leftValue != 0.0 ? m_leftValue : d[0];
    }
    if (k >= n) {
        if (m_mirror)
            return d[2 * (n - 1) - k];
        return m_rightValue != 0.0 ? m_rightValue : d[n - 1];
    }
    return d[k];
}

double *CWT::transform(const double *signal, int mirror, double frequency, double leftValue, double rightValue)
{
    const int n = m_length;
    if (m_output.size() != std::size_t(n) || n < 1 || !signal)
        return nullptr;
    const double scale = frequencyToScale(m_kind, frequency, m_samplingRate, m_w0);
    if (!(scale > 0.0) || !std::isfinite(scale))
        return nullptr;
    m_signal = signal;
    m_mirror = mirror != 0;
    m_leftValue = leftValue;
    m_rightValue = rightValue;
    buildWavelet(scale);

    const int half = m_half;
    const int width = 2 * half - 1;
    const bool cplx = isComplex(m_kind);
    const double *wr = m_real.data();
    const double *wi = cplx ? m_imaginary.data() : nullptr;
    const double norm = 1.0 / std::sqrt(scale);
    for (int x = 0; x < n; ++x) {
        // sum over k = x - L + 1 .. x + L - 1 of d(k) w(k - x); w(k - x) at index k - x + L - 1
        const int first = x - half + 1;
        double re = 0.0, im = 0.0;
        // The fast path is taken when the whole window lies inside the signal; otherwise every
        // sample goes through extended.
        if (first >= 0 && first + width <= n) {
            const double *d = signal + first;
            for (int j = 0; j < width; ++j)
                re += d[j] * wr[j];
            if (cplx)
                for (int j = 0; j < width; ++j)
                    im += d[j] * wi[j];
        } else {
            for (int j = 0; j < width; ++j) {
                const double v = extended(first + j);
                re += v * wr[j];
                if (cplx)
                    im += v * wi[j];
            }
        }
        double value;
        switch (m_kind) {
        case 2: value = re * kMorletNorm; break;
        // Kinds 3 and 4 output the modulus of the complex correlation.
        case 3: value = std::sqrt(re * re + im * im) * kMorletNorm; break;
        case 4: value = std::sqrt(re * re + im * im) * kComplexMorletNorm; break;
        default: value = re; break;
        }
        // Dividing by sqrt(scale) keeps the stretched wavelet's energy the same across scales.
        m_output[std::size_t(x)] = value * norm;
    }
    // The caller's signal pointer is not kept past the call.
    m_signal = nullptr;
    return m_output.data();
}
