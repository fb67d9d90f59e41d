/*
 * Turns a stream of samples into amplitude spectra and band percentages. Each setter and addRhythm
 * calls refreshData, which derives the window and step in samples, the FFT length, the bin
 * frequencies and each band's bin range, and empties the buffer. addDataSample buffers samples and
 * hands each full window to calculateSpectrum. That method removes the mean, tapers the edges,
 * zero-pads to a power of two, runs the radix-2 transform with cached twiddles and converts bins
 * to amplitudes, and calculateRhythms then sums them per band. The dominant and mean-frequency
 * queries read the last spectrum and band values those calls left behind.
 */
#include "signal/spectrum/SpectrumAnalyzer.h"

#include <QDebug>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kLn2 = 0.6931471805599453;
constexpr double kPi = 3.14159265358979323846;

// Clearing the lowest set bit with n & (n - 1) leaves zero only when a single bit is set: 8 & 7 is
// 0, 12 & 11 is 8.
bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Rounds half away from zero; values that do not fit an int (or are not
// numbers) give 0 or INT_MAX instead of undefined behaviour.
int roundToInt(float v)
{
    const float r = std::round(v);
    // The negated test also catches NaN and every negative value, which all map to 0.
    if (!(r > 0))
        return 0;
    // 2147483648 is 2^31, the smallest float above the int range.
    if (r >= 2147483648.0f)
        return INT_MAX;
    return static_cast<int>(r);
}

// Truncates toward zero like a cast, but only for values that fit an int.
bool truncToInt(float v, int &out)
{
    // Both bounds are excluded, and out is written only when the function returns true.
    if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Radix-2 decimation in time over a bit-reversed copy, in place in `out`.
// `twiddles` holds exp(-2 pi i k / twiddleLength) for k < twiddleLength / 2,
// twiddleLength a power of two >= n. Stage by stage this performs exactly
// the butterflies of the recursive even/odd split (same twiddle values, same
// complex float operations in the same order), so the results are identical,
// without a temporary array per level.
void transform(int n, const SpectrumAnalyzer::Complex *in, SpectrumAnalyzer::Complex *out,
               const SpectrumAnalyzer::Complex *twiddles, int twiddleLength)
{
    using Complex = SpectrumAnalyzer::Complex;
    if (in != out)
        std::copy(in, in + n, out);
    if (n == 1)
        return;
    // Bit-reversal permutation: j is i with its log2(n) bits reversed, advanced by adding one at
    // the top bit and carrying downward, and swapping only when i < j moves each pair once. For n
    // 8, index 1 pairs with 4 and index 3 with 6.
    for (int i = 0, j = 0; i < n; ++i) {
        if (i < j)
            std::swap(out[i], out[j]);
        int bit = n >> 1;
        while (j & bit) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    // Length 2: plain sum and difference, as in the recursion's last level.
    for (int i = 0; i < n; i += 2) {
        const Complex a = out[i];
        const Complex b = out[i + 1];
        out[i] = a + b;
        out[i + 1] = a - b;
    }
    // Each later stage merges blocks of half the size. stride maps the stage's root of unity onto
    // the table: for m 4 and a table of length 8, stride 2 reads entries 0 and 2, that is 1 and
    // -i.
    for (int m = 4; m <= n; m <<= 1) {
        const int half = m >> 1;
        const int stride = twiddleLength / m;
        for (int base = 0; base < n; base += m) {
            Complex *even = out + base;
            Complex *odd = even + half;
            for (int k = 0; k < half; ++k) {
                // w x odd spelled out: the same products and sums as the
                // complex multiplication, without its not-a-number recovery
                // call, which keeps the loop simple enough to vectorise.
                const Complex w = twiddles[k * stride];
                const float tr = w.real() * odd[k].real() - w.imag() * odd[k].imag();
                const float ti = w.real() * odd[k].imag() + w.imag() * odd[k].real();
                const float er = even[k].real();
                const float ei = even[k].imag();
                // Butterfly: even becomes e + w·o and odd becomes e − w·o, and both overwrite
                // their inputs, so e and the product are read before either store.
                even[k] = Complex(er + tr, ei + ti);
                odd[k] = Complex(er - tr, ei - ti);
            }
        }
    }
}

void buildTwiddles(int n, std::vector<SpectrumAnalyzer::Complex> &table)
{
    // The table has at least one entry, so a length-1 transform still passes a pointer with
    // storage behind it.
    table.resize(static_cast<size_t>(std::max(n / 2, 1)));
    for (int k = 0; k < n / 2; ++k)
        SpectrumAnalyzer::make_w(k, n, table[static_cast<size_t>(k)]);
}

} // namespace

SpectrumAnalyzer::SpectrumAnalyzer(QObject *parent) : QObject(parent) {}

void SpectrumAnalyzer::setWindowSize(float seconds)
{
    // A NaN fails the comparison and also becomes the minimum, as it does in the other setters.
    m_windowSize = seconds >= 0.1f ? seconds : 0.1f;
    refreshData();
}

void SpectrumAnalyzer::setWindowStep(float seconds)
{
    m_windowStep = seconds >= 0.01f ? seconds : 0.01f;
    refreshData();
}

void SpectrumAnalyzer::setDataFrequency(float hz)
{
    m_dataFrequency = hz >= 0 ? hz : 0.0f;
    refreshData();
}

void SpectrumAnalyzer::setSmoothingWindowPercent(float p)
{
    m_smoothingPercent = p >= 0 ? std::min(p, 50.0f) : 0.0f;
    refreshData();
}

void SpectrumAnalyzer::addRhythm(const QString &name, float from, float to)
{
    addRhythm(SpectrumRhythm{name, from, to});
}

void SpectrumAnalyzer::addRhythm(const SpectrumRhythm &rhythm)
{
    m_rhythms.append(rhythm);
    refreshData();
}

float SpectrumAnalyzer::getFrequencyStep() const
{
    return m_frequencies.size() >= 2 ? m_frequencies.at(1) : 0.0f;
}

void SpectrumAnalyzer::refreshData()
{
    // Buffered samples were cut for the old window and step, so they are dropped. For example, 250
    // Hz with a 1 s window and a 0.1 s step gives 250 window samples, 25 step samples, an FFT
    // length of 256 and 129 bin frequencies 0.9765625 Hz apart. A rate of 0 leaves zero samples
    // and no frequencies.
    m_buffer.clear();
    m_windowSamples = roundToInt(m_windowSize * m_dataFrequency);
    m_stepSamples = roundToInt(m_windowStep * m_dataFrequency);
    m_nfft = CalcSpectrumNFFT(m_dataFrequency, m_windowSamples);
    m_frequencies = CalcSpectrumFrequencies(m_dataFrequency, m_windowSamples);
    rebuildRhythms();
    // The taper depends on the window length and the percentage, so it is rebuilt on the next
    // spectrum.
    m_rebuildTaper = true;
    m_taper.clear();
}

void SpectrumAnalyzer::rebuildRhythms()
{
    // The bounds start inverted so that the first band found sets both. With no band, the lowest
    // stays at the bin count and calculateRhythms returns an empty map.
    m_lowestBandBin = m_frequencies.size();
    m_highestBandBin = 0;
    m_bandIndexes.clear();
    for (const SpectrumRhythm &r : std::as_const(m_rhythms))
        m_bandIndexes.append(rhythmArrayIndexes(r.from, r.to));
}

QPair<int, int> SpectrumAnalyzer::rhythmArrayIndexes(float from, float to)
{
    if (m_frequencies.isEmpty())
        return {0, 0};
    const int count = m_frequencies.size();
    int first = 0;
    // first is the first bin at or above from, and end is the first bin at or above to, so the
    // band spans bins first to end − 1. A bound above every bin leaves that index at 0 and does
    // not widen the lowest or highest band bin.
    for (int i = 0; i < count; ++i) {
        if (m_frequencies.at(i) >= from) {
            first = i;
            m_lowestBandBin = std::min(m_lowestBandBin, first);
            break;
        }
    }
    int end = 0;
    for (int i = 0; i < count; ++i) {
        if (m_frequencies.at(i) >= to) {
            end = i;
            m_highestBandBin = std::max(m_highestBandBin, end);
            break;
        }
    }
    return {first, end};
}

QList<float> SpectrumAnalyzer::addDataSample(const QList<float> &samples)
{
    m_buffer.append(samples);
    // A zero window, as when no rate is set, only accumulates samples.
    if (m_windowSamples <= 0 || m_buffer.size() < m_windowSamples)
        return {};
    // Windows of two samples or fewer are not transformed; the previous spectrum is emitted and
    // returned again.
    if (m_windowSamples > 2)
        m_lastSpectrum = calculateSpectrum(m_buffer.mid(0, m_windowSamples));
    emit spectrumCalculated(m_lastSpectrum);
    // A slot may have changed the parameters (which empties the buffer).
    if (m_stepSamples > 0)
        m_buffer.remove(0, std::min<qsizetype>(m_stepSamples, m_buffer.size()));
    return m_lastSpectrum;
}

QList<float> SpectrumAnalyzer::calculateSpectrum(QList<float> x)
{
    // These are cleared first, so a rejected window leaves an empty last spectrum and a zero
    // total.
    m_lastSpectrum.clear();
    m_total = 0;
    const int N = static_cast<int>(x.size());
    if (N != m_windowSamples || N <= 0)
        return m_lastSpectrum;

    float sum = 0;
    for (float v : std::as_const(x))
        sum += v;
    // Subtracting the mean removes the constant offset, which would otherwise dominate bin 0 and
    // the band total.
    const float mean = sum / N;
    float *data = x.data();
    for (int k = 0; k < N; ++k)
        data[k] -= mean;

    const double share = std::min(std::max(static_cast<double>(m_smoothingPercent) / 100.0, 0.0), 0.5);
    // n is the taper length, the share at each end doubled: 10 % of 250 samples gives n 50, which
    // tapers 25 samples at each end.
    const int n = static_cast<int>(2.0 * N * share);
    if (n > 0) {
        if (m_taper.isEmpty() || m_rebuildTaper) {
            m_taper.resize(n);
            for (int k = 0; k < n; ++k)
                m_taper[k] = static_cast<float>((1.0 - std::cos(2.0 * kPi * k / n)) / 2.0);
            m_rebuildTaper = false;
            // The gain restores the window's overall weight. With N 250 and n 50 the taper sums to
            // 25, so g is 225 and the gain is 250 / 225 ≈ 1.11.
            float g = static_cast<float>(N - n);
            for (int k = 0; k < n; ++k)
                g = static_cast<float>(g + m_taper.at(k));
            // g is zero only for a one-sample window, which has nothing to correct.
            m_taperGain = g > 0 ? N / static_cast<double>(g) : 1.0;
        }
        const double *taper = m_taper.constData();
        // The rising half scales the first n/2 samples and the falling half the last n/2; the
        // middle samples stay unweighted until the gain.
        for (int k = 0; k < n / 2; ++k)
            data[k] = static_cast<float>(data[k] * taper[k]);
        for (int k = n / 2; k < n; ++k)
            data[N - n + k] = static_cast<float>(data[N - n + k] * taper[k]);
        for (int k = 0; k < N; ++k)
            data[k] = static_cast<float>(data[k] * m_taperGain);
    }

    // m_nfft is the next power of two at or above N. When it is 0 because the window is too long,
    // the window length itself is tried and rejected unless it is a power of two.
    const int length = std::max(m_nfft, N);
    if (!isPowerOfTwo(length)) {
        qDebug() << "SpectrumAnalyzer: no transform length for a window of" << N << "samples";
        return m_lastSpectrum;
    }
    // Zero-pads the mean-free, tapered window to the transform length, for example 250 samples
    // into 256.
    ConvertDataForFFt(length, x, m_fftIn);
    // Twiddles are rebuilt only when the length changes, so a stream reuses them window after
    // window.
    if (m_twiddleLength != length) {
        buildTwiddles(length, m_twiddles);
        m_twiddleLength = length;
    }
    m_fftOut.resize(static_cast<size_t>(length));
    transform(length, m_fftIn.constData(), m_fftOut.data(), m_twiddles.data(), m_twiddleLength);

    // Only bins 0 to length/2 are kept, which are the nonnegative frequencies of a real input.
    const int bins = std::min(static_cast<int>(m_frequencies.size()), length);
    m_lastSpectrum.resize(bins);
    float *amp = m_lastSpectrum.data();
    for (int k = 0; k < bins; ++k) {
        const float re = m_fftOut[static_cast<size_t>(k)].real();
        const float im = m_fftOut[static_cast<size_t>(k)].imag();
        // 2|X|/N is scaled so that a sine of amplitude A near a bin reads about A. The divisor is
        // N, not the padded length.
        amp[k] = 2.0f * std::sqrt(re * re + im * im) / static_cast<float>(N);
    }
    m_lastRhythms = calculateRhythms(m_lastSpectrum);
    emit spectrumRhythmsCalculated(m_lastRhythms);
    return m_lastSpectrum;
}

QMap<QString, float> SpectrumAnalyzer::calculateRhythms(const QList<float> &spectrum)
{
    QMap<QString, float> result;
    const int C = static_cast<int>(spectrum.size());
    // Both band bounds must lie inside the spectrum; otherwise no percentages are computed.
    if (!(m_lowestBandBin >= 0 && m_lowestBandBin < C && m_highestBandBin >= 0 && m_highestBandBin < C))
        return result;
    float total = 0;
    for (float v : spectrum)
        total += v;
    if (m_outputRhythmsValues)
        m_lastRhythmsValues.insert(QStringLiteral("sum"), spectrum);
    // A zero or NaN total gives an empty map instead of dividing by it.
    if (!(total > 0))
        return result;
    for (int i = 0; i < m_rhythms.size() && i < m_bandIndexes.size(); ++i) {
        const int first = m_bandIndexes.at(i).first;
        const int end = m_bandIndexes.at(i).second;
        if (first < 0 || first >= C || end < 0 || end >= C)
            continue;
        float s = 0;
        // The loop sums bins first to end − 1, and the percentage is of the whole spectrum: a band
        // summing to 5 out of 50 gives 10.
        for (int b = first; b < end; ++b)
            s += spectrum.at(b);
        const QString &name = m_rhythms.at(i).name;
        result.insert(name, s * 100 / total);
        if (m_outputRhythmsValues)
            m_lastRhythmsValues.insert(name, end > first ? spectrum.mid(first, end - first) : QList<float>());
    }
    m_total = total;
    // The sum entry carries the spectrum total, not a percentage.
    result.insert(QStringLiteral("sum"), total);
    return result;
}

float SpectrumAnalyzer::calculateCustomRhythm(float from, float to)
{
    if (m_lastSpectrum.isEmpty())
        return 0;
    // rhythmArrayIndexes also widens the stored lowest and highest band bins as a side effect.
    const QPair<int, int> band = rhythmArrayIndexes(from, to);
    const int C = static_cast<int>(m_lastSpectrum.size());
    float s = 0;
    for (int b = std::max(band.first, 0); b < band.second && b < C; ++b)
        s += m_lastSpectrum.at(b);
    // When no total is stored, one is built by truncating each running sum to an int (INT_MAX once
    // out of range) and integer-dividing by the bin count. Bins 0.4, 0.9 and 1.8 give running sums
    // 0, 0 and 1, then 1 / 3 = 0, so the result is 0.
    if (m_total == 0) {
        int acc = 0;
        for (float v : std::as_const(m_lastSpectrum)) {
            int next = 0;
            acc = truncToInt(acc + v, next) ? next : INT_MAX;
        }
        m_total = static_cast<float>(acc / C);
    }
    // Unlike calculateRhythms, this returns a ratio, not a percentage.
    return m_total == 0 ? 0.0f : s / m_total;
}

QList<float> SpectrumAnalyzer::lastRhythmValues(const QString &name, int *firstBin) const
{
    int index = -1;
    // The first rhythm with the given name wins.
    for (int i = 0; i < m_rhythms.size(); ++i) {
        if (m_rhythms.at(i).name == name) {
            index = i;
            break;
        }
    }
    if (index < 0 || index >= m_bandIndexes.size())
        return {};
    *firstBin = m_bandIndexes.at(index).first;
    // The list is empty when band values were not kept or the rhythm's band was skipped.
    return m_lastRhythmsValues.value(name);
}

float SpectrumAnalyzer::calcWeightedAverageFrequency(const QString &name) const
{
    int first = 0;
    const QList<float> values = lastRhythmValues(name, &first);
    if (values.isEmpty())
        return 0;
    float weighted = 0;
    float sum = 0;
    // Amplitude-weighted mean: amplitudes 1 and 3 at 8 and 9 Hz give (8 + 27) / 4 = 8.75 Hz.
    for (int j = 0; j < values.size() && first + j < m_frequencies.size(); ++j) {
        weighted += values.at(j) * m_frequencies.at(first + j);
        sum += values.at(j);
    }
    // A band without any amplitude has no mean frequency.
    return sum != 0 ? weighted / sum : 0.0f;
}

float SpectrumAnalyzer::calcMaximumDominantFrequency(const QString &name, double width) const
{
    int first = 0;
    const QList<float> values = lastRhythmValues(name, &first);
    if (values.isEmpty())
        return 0;
    // A positive width returns the band's first bin frequency without searching.
    if (width > 0)
        return m_frequencies.value(first, 0.0f);
    int best = 0;
    // The strict > keeps the lowest bin among equal peaks.
    for (int j = 1; j < values.size(); ++j) {
        if (values.at(j) > values.at(best))
            best = j;
    }
    return m_frequencies.value(first + best, 0.0f);
}

float SpectrumAnalyzer::calcMaximumDominantFrequency(float from, float to, double width) const
{
    if (m_frequencies.size() < 2 || m_frequencies.at(1) < 0)
        return 0;
    const float step = m_frequencies.at(1);
    if (!(step > 0)) // no sampling rate: every bin sits at 0 Hz
        return 0;
    int i = 0;
    int e = 0;
    // The bounds become bins by truncation. With a step of 0.9765625 Hz, 8 to 13 Hz gives 8.19 → 8
    // and 13.3 → 13, so bins 8 to 12 are searched.
    if (!truncToInt(from / step, i) || !truncToInt(to / step, e))
        return 0;
    // The range must be nonempty and lie within the last spectrum.
    if (i < 0 || e < 0 || i >= e || m_lastSpectrum.size() < e)
        return 0;
    if (width > 0)
        return m_frequencies.value(i, 0.0f);
    int best = i;
    for (int k = i + 1; k < e; ++k) {
        if (m_lastSpectrum.at(k) > m_lastSpectrum.at(best))
            best = k;
    }
    return static_cast<float>(best * step);
}

int SpectrumAnalyzer::CalcSpectrumNFFT(float rate, int samples)
{
    Q_UNUSED(rate)
    if (samples <= 0)
        return 0;
    // The exponent is log2 of the sample count rounded up: 250 gives 7.97, so 8 and an FFT length
    // of 256.
    const double exponent = std::ceil(std::log(static_cast<double>(samples)) / kLn2);
    if (exponent > 30) // a longer transform does not fit an int
        return 0;
    return static_cast<int>(std::pow(2.0, exponent));
}

QList<float> SpectrumAnalyzer::CalcSpectrumFrequencies(float rate, int samples)
{
    QList<float> frequencies;
    const int nfft = CalcSpectrumNFFT(rate, samples);
    if (nfft <= 0)
        return frequencies;
    // Bins are spaced rate/nfft apart up to nfft/2, which gives 129 values for nfft 256.
    const float step = CalcSpectrumFrequenciesStepFromNFFT(rate, nfft);
    frequencies.resize(nfft / 2 + 1);
    for (int k = 0; k <= nfft / 2; ++k)
        frequencies[k] = static_cast<float>(k) * step;
    return frequencies;
}

float SpectrumAnalyzer::CalcSpectrumFrequenciesStep(float rate, int samples)
{
    return CalcSpectrumFrequenciesStepFromNFFT(rate, CalcSpectrumNFFT(rate, samples));
}

float SpectrumAnalyzer::CalcSpectrumFrequenciesStepFromNFFT(float rate, int nfft)
{
    // A zero length gives a step of 0 rather than dividing by it.
    return nfft > 0 ? rate / static_cast<float>(nfft) : 0.0f;
}

void SpectrumAnalyzer::ConvertDataForFFt(int length, const QList<float> &samples, QList<Complex> &out)
{
    const qsizetype count = samples.size();
    // The output is never shorter than the input, and the entries past the samples are zero.
    const qsizetype size = std::max<qsizetype>(length, count);
    out.resize(size);
    Complex *dst = out.data();
    const float *src = samples.constData();
    for (qsizetype k = 0; k < count; ++k)
        dst[k] = Complex(src[k], 0.0f);
    for (qsizetype k = count; k < size; ++k)
        dst[k] = Complex(0.0f, 0.0f);
}

double SpectrumAnalyzer::make_w(int k, int n, Complex &out)
{
    // A k that is a multiple of n gives exactly 1, and an n of 0 avoids the division. The return
    // value is the fraction k / n of a turn, or 0 when n is 0.
    if (n == 0 || k % n == 0) {
        out = Complex(1.0f, 0.0f);
        return n == 0 ? 0.0 : static_cast<double>(k) / n;
    }
    const double a = -2.0 * kPi * k / n;
    // The angle is narrowed to float, so cos and sin run in single precision.
    const float af = static_cast<float>(a);
    out = Complex(std::cos(af), std::sin(af));
    return static_cast<double>(k) / n;
}

bool SpectrumAnalyzer::fft(int n, const Complex *input, Complex *output)
{
    if (!isPowerOfTwo(n) || !input || !output) {
        qDebug() << "SpectrumAnalyzer::fft: length" << n << "is not a power of two";
        return false;
    }
    // A fresh table is built on each call; calculateSpectrum keeps its own cached one instead.
    std::vector<Complex> twiddles;
    buildTwiddles(n, twiddles);
    transform(n, input, output, twiddles.data(), n);
    return true;
}
