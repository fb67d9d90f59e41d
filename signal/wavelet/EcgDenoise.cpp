/*
 * Wavelet baseline and noise removal for one sample array. setSignal copies the borrowed samples
 * into a padded buffer. removeBaseline, suppressNoise and removeBaselineAndNoise run the inherited
 * FWT over that buffer (load a bank, decompose, edit bands, reconstruct), copy the data part back
 * into the borrowed array and free the transform buffers, so each call loads its filter file
 * again. An empty padded buffer, which setSignal leaves for input it refuses, makes every
 * operation fail. removeBaselineInBlocks builds the same padding value by value through
 * PaddedSignal and runs the baseline transform on overlapping pieces of it, falling back to the
 * whole-array path when one piece would do.
 */
#include "signal/wavelet/EcgDenoise.h"

#include "signal/wavelet/WaveletBlocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Levels ceil(log2(rate / divisor)) - subtract; INT_MIN when the rate is unusable.
int levelsFor(double rate, double divisor, int subtract)
{
    // Zero, negative rates and NaN fail the first test and infinity fails the second, so the log
    // below always gets a finite positive argument.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return std::numeric_limits<int>::min();
    // Dividing by ln 2 turns the natural log into log2. At 360 Hz the baseline levels are
    // ceil(log2(450)) - 1 = 9 - 1 = 8 and the noise levels are ceil(log2(15.65)) - 2 = 4 - 2 = 2.
    const double l = std::ceil(std::log(rate / divisor) / 0.6931471805599453) - subtract;
    // The bounds keep int(l), and later shifts by it, in range; a result outside them counts as an
    // unusable rate.
    if (l < -1000.0 || l > 30.0)
        return std::numeric_limits<int>::min();
    return int(l);
}

// Longest signal (with its padding) the denoiser accepts.
constexpr double kMaxPadded = 1 << 30;

} // namespace

EcgDenoise::EcgDenoise() = default;

EcgDenoise::~EcgDenoise()
{
    releaseBuffer();
}

int EcgDenoise::baselineLevels(double samplingRate)
{
    return levelsFor(samplingRate, 0.8, 1);
}

// A rate that gives at least zero noise levels (above 46 Hz) gives at least five more baseline
// levels, so the padded length, a multiple of 2^baseline levels, halves evenly at every noise
// level.
int EcgDenoise::noiseLevels(double samplingRate)
{
    return levelsFor(samplingRate, 23.0, 2);
}

QString EcgDenoise::filterPath(const char *name) const
{
    return m_folder + QLatin1Char('/') + QLatin1String(name);
}

void EcgDenoise::setSignal(const QString &filterFolder, double *data, int length, double samplingRate, bool mirror)
{
    // The earlier buffer is freed first, so a refused call leaves no stale padding for the
    // operations to run on.
    releaseBuffer();
    m_folder = filterFolder;
    m_target = data;
    m_length = length;
    m_samplingRate = samplingRate;
    m_lead = 0;
    // The rate test also rejects NaN. The length bound keeps the padded size, rounding included,
    // inside an int.
    if (!data || length < 0 || !(samplingRate >= 0.0) || 2.0 * samplingRate + length > kMaxPadded)
        return; // no work buffer: every operation fails

    const int n = length;
    const int p = int(samplingRate);
    const int base = int(2.0 * samplingRate + length); // one second in front, one (or a bit more) behind
    // Round up to a multiple of 2^L of the baseline transform so that the whole
    // padded signal is rebuilt; the extra values continue the end padding.
    const int levels = baselineLevels(samplingRate);
    // A rate with no baseline level (1.6 Hz or less, or zero) needs no rounding; baselineSteps
    // refuses it later.
    const long block = (levels >= 1) ? (1L << levels) : 1L;
    // At 360 Hz with 1000 samples: p = 360, base = 1720, block = 256 and total = 7 x 256 = 1792,
    // so 72 rounding values follow the 360 end-padding values.
    const long total = ((base + block - 1) / block) * block;
    m_padded.assign(std::size_t(total), 0.0);
    m_lead = p;

    std::copy(data, data + n, m_padded.begin() + p);
    if (n == 0)
        return;
    // endPad is at least p, and one more when the rate has a fraction: 250.5 Hz gives p = 250 and
    // endPad = 251.
    const int endPad = base - p - n;
    // Mirroring reflects about the edge samples without repeating them: index p - 1 gets data[1]
    // and index p + n gets data[n - 2]. It needs more samples than either padding run, or the
    // reflection would index past the array, so shorter signals repeat data[0] and data[n - 1]
    // instead.
    if (mirror && n > p && n > endPad) {
        for (int k = 0; k < p; ++k)
            m_padded[std::size_t(k)] = data[p - k];
        for (int k = 0; k < endPad; ++k)
            m_padded[std::size_t(p + n + k)] = data[n - 2 - k];
    } else {
        std::fill(m_padded.begin(), m_padded.begin() + p, data[0]);
        std::fill(m_padded.begin() + p + n, m_padded.begin() + base, data[n - 1]);
    }
    // The rounding tail repeats the last padding value.
    std::fill(m_padded.begin() + base, m_padded.end(), m_padded[std::size_t(base - 1)]);
}

void EcgDenoise::releaseBuffer()
{
    // Swapping with an empty vector frees the memory, which clear() would keep.
    std::vector<double>().swap(m_padded);
}

void EcgDenoise::copyBack()
{
    // Only the data part is copied and the padding of the result is dropped; this needs the
    // transform buffer from prepare, so it must run before release().
    const double *t = transformBuffer();
    std::copy(t + m_lead, t + m_lead + m_length, m_target);
}

bool EcgDenoise::baselineSteps()
{
    const int levels = baselineLevels(m_samplingRate);
    if (m_padded.empty() || levels < 1)
        return false;
    const int total = int(m_padded.size());
    if (!prepare(filterPath("daub2.flt"), m_padded.data(), total))
        return false;
    decompose(levels);
    // detailLengths also fills the table that reconstruct walks, so it must run between decompose
    // and reconstruct.
    const std::vector<int> &table = detailLengths(levels, total);
    // After decompose the approximation fills the first total >> levels values, which is table[0]
    // because total is a multiple of 2^levels; zeroing it and rebuilding keeps only the detail
    // bands.
    std::fill(transformBuffer(), transformBuffer() + table[0], 0.0);
    reconstruct(levels);
    return true;
}

bool EcgDenoise::noiseSteps()
{
    const int levels = noiseLevels(m_samplingRate);
    // Zero levels passes: nothing is decomposed or thresholded, and the later reconstruct does
    // nothing.
    if (m_padded.empty() || levels < 0)
        return false;
    const int total = int(m_padded.size());
    if (!prepare(filterPath("bior97.flt"), m_padded.data(), total))
        return false;
    decompose(levels);
    const std::vector<int> &table = detailLengths(levels, total);
    int detailTotal = 0, approximation = 0;
    bandSizes(levels, total, detailTotal, approximation);
    // Detail bands follow the approximation, coarsest first, so band starts at the coarsest one
    // and steps forward by each band's length table[i] = total >> l.
    double *band = transformBuffer() + (total - detailTotal);
    for (int l = levels, i = 0; l >= 1; --l, ++i) {
        // Each block spans three seconds at that band's rate: at 360 Hz, 540 values at level 1 and
        // 270 at level 2.
        const int blockLength = int(3.0 * m_samplingRate / double(1L << l));
        thresholdBlocks(band, table[std::size_t(i)], blockLength, Minimax, true);
        band += table[std::size_t(i)];
    }
    // Kept for the reconstruct that callers run afterwards, since noiseSteps stops before it.
    m_noiseLevels = levels;
    return true;
}

bool EcgDenoise::removeBaseline()
{
    if (!baselineSteps())
        return false;
    copyBack();
    release();
    return true;
}

bool EcgDenoise::suppressNoise()
{
    if (!noiseSteps())
        return false;
    reconstruct(m_noiseLevels);
    copyBack();
    release();
    return true;
}

bool EcgDenoise::removeBaselineAndNoise()
{
    // Checked before any work, so a rate too low for the noise transform fails before the baseline
    // step overwrites the padded buffer.
    if (m_padded.empty() || noiseLevels(m_samplingRate) < 0)
        return false;
    if (!baselineSteps())
        return false;
    // The baseline-free result, padding included, becomes the input of the noise step; it must be
    // copied before release() frees the transform buffer.
    std::copy(transformBuffer(), transformBuffer() + m_padded.size(), m_padded.begin());
    double low = 0.0, high = 0.0;
    // low and high are the range of the data samples after baseline removal, handed to
    // rescaleToRange once the noise step has run.
    if (m_length > 0)
        minMax(m_padded.data() + m_lead, m_length, low, high);
    release();
    if (!noiseSteps())
        return false;
    reconstruct(m_noiseLevels);
    copyBack();
    if (m_length > 0)
        rescaleToRange(m_target, m_length, low, high);
    release();
    return true;
}

namespace {

// The padded signal of setSignal, value by value, from the samples near the
// ends (kept once) and the source.
class PaddedSignal
{
public:
    // Repeats the size arithmetic of setSignal so that each value equals the one in the buffer
    // setSignal would build for the same input.
    PaddedSignal(const SignalSource &signal, double samplingRate, bool mirror)
        : m_signal(signal), m_n(signal.length()), m_p(int(samplingRate)),
          m_base(int(2.0 * samplingRate + signal.length()))
    {
        const int endPad = m_base - m_p - m_n;
        m_mirror = mirror && m_n > m_p && m_n > endPad;
        // The padding reads data[0 .. p] in front and data[n - 2 - endPad .. n - 1] behind.
        const int headCount = std::min(m_n, m_p + 1);
        m_head.resize(std::size_t(headCount));
        signal.read(0, headCount, m_head.data());
        m_tailFrom = std::max(0, m_n - endPad - 2);
        m_tail.resize(std::size_t(m_n - m_tailFrom));
        signal.read(m_tailFrom, m_n - m_tailFrom, m_tail.data());
        // The value setSignal repeats over the rounding tail at and beyond base.
        m_last = m_base >= 1 ? edge(m_base - 1) : 0.0;
    }

    // Values first .. first + count - 1 of the padded signal into out.
    void read(int first, int count, double *out) const
    {
        int j = first;
        const int end = first + count;
        // Runs of real samples are read from the source in one call each; padding values are made
        // one at a time.
        while (j < end) {
            if (j >= m_p && j < m_p + m_n) {
                const int to = std::min(end, m_p + m_n);
                m_signal.read(j - m_p, to - j, out + (j - first));
                j = to;
            } else {
                out[j - first] = j >= m_base ? m_last : edge(j);
                ++j;
            }
        }
    }

private:
    double data(int i) const
    {
        // Requested indexes lie either in the head (0 .. p) or, for the padding behind, at or
        // after m_tailFrom.
        if (i < int(m_head.size()))
            return m_head[std::size_t(i)];
        return m_tail[std::size_t(i - m_tailFrom)];
    }
    // A value in front of or behind the samples (or a sample itself).
    double edge(int j) const
    {
        if (j >= m_p && j < m_p + m_n)
            return data(j - m_p);
        if (j < m_p)
            return m_mirror ? data(m_p - j) : data(0);
        return m_mirror ? data(m_n - 2 - (j - m_p - m_n)) : data(m_n - 1);
    }

    const SignalSource &m_signal;
    int m_n;
    int m_p;
    int m_base;
    bool m_mirror = false;
    std::vector<double> m_head;
    std::vector<double> m_tail;
    int m_tailFrom = 0;
    double m_last = 0.0;
};

} // namespace

bool EcgDenoise::removeBaselineInBlocks(const QString &filterFolder, const SignalSource &signal, double samplingRate,
                                        bool mirror, int blockSamples,
                                        const std::function<void(int from, int count, const double *values)> &sink)
{
    using namespace WaveletBlocks;
    const int n = signal.length();
    const int levels = baselineLevels(samplingRate);
    // The same tests as setSignal plus the baseline-level test, so exactly the inputs
    // removeBaseline refuses are refused here.
    const bool refused = n < 0 || !(samplingRate >= 0.0) || 2.0 * samplingRate + n > kMaxPadded || levels < 1;
    const QString bank = filterFolder + QStringLiteral("/daub2.flt");
    BlockPlan plan;
    if (!refused && n > 0)
        plan = blockPlan(1LL << levels, 0, largestTapCount(bank), levels, blockSamples);
    const int lead = int(samplingRate);
    const int base = int(2.0 * samplingRate + n);
    const long long unitOfTotal = levels >= 1 ? (1LL << levels) : 1LL;
    const long long total = (base + unitOfTotal - 1) / unitOfTotal * unitOfTotal;

    // For refused input setSignal leaves no buffer, so removeBaseline returns false before the
    // sink is ever called; otherwise this path hands on all n values in one piece.
    if (refused || n == 0 || !plan.valid() || total <= plan.block + 2 * plan.margin) {
        std::vector<double> whole(std::size_t(std::max(n, 0)));
        if (n > 0)
            signal.read(0, n, whole.data());
        EcgDenoise denoise;
        denoise.setSignal(filterFolder, whole.data(), n, samplingRate, mirror);
        if (!denoise.removeBaseline())
            return false;
        if (n > 0)
            sink(0, n, whole.data());
        return true;
    }

    const PaddedSignal padded(signal, samplingRate, mirror);
    std::vector<double> piece;
    bool ok = true;
    // Each piece runs the same bank and levels over its read range; only its kept range, clipped
    // to the data samples, reaches the sink, with the first sample shifted back by the lead
    // padding. After a failed piece the remaining pieces are skipped.
    forEachPiece(plan, total, [&](int readFrom, int readTo, int keptFrom, int keptTo) {
        if (!ok)
            return;
        const int length = readTo - readFrom;
        piece.resize(std::size_t(length));
        padded.read(readFrom, length, piece.data());
        FWT fwt;
        if (!fwt.prepare(bank, piece.data(), length)) {
            ok = false;
            return;
        }
        fwt.decompose(levels);
        const std::vector<int> &table = fwt.detailLengths(levels, length);
        // As in baselineSteps, the first table[0] values hold the approximation being removed.
        std::fill(fwt.transformBuffer(), fwt.transformBuffer() + table[0], 0.0);
        fwt.reconstruct(levels);
        // The samples among the kept values.
        const int from = std::max(keptFrom, lead), to = std::min(keptTo, lead + n);
        if (from < to)
            sink(from - lead, to - from, fwt.transformBuffer() + (from - readFrom));
    });
    return ok;
}
