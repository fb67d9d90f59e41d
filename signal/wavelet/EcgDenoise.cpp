#include "signal/wavelet/EcgDenoise.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Levels ceil(log2(rate / divisor)) - subtract; INT_MIN when the rate is unusable.
int levelsFor(double rate, double divisor, int subtract)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return std::numeric_limits<int>::min();
    const double l = std::ceil(std::log(rate / divisor) / 0.6931471805599453) - subtract;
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
    releaseBuffer();
    m_folder = filterFolder;
    m_target = data;
    m_length = length;
    m_samplingRate = samplingRate;
    m_lead = 0;
    if (!data || length < 0 || !(samplingRate >= 0.0) || 2.0 * samplingRate + length > kMaxPadded)
        return; // no work buffer: every operation fails

    const int n = length;
    const int p = int(samplingRate);
    const int base = int(2.0 * samplingRate + length); // one second in front, one (or a bit more) behind
    // Round up to a multiple of 2^L of the baseline transform so that the whole
    // padded signal is rebuilt; the extra values continue the end padding.
    const int levels = baselineLevels(samplingRate);
    const long block = (levels >= 1) ? (1L << levels) : 1L;
    const long total = ((base + block - 1) / block) * block;
    m_padded.assign(std::size_t(total), 0.0);
    m_lead = p;

    std::copy(data, data + n, m_padded.begin() + p);
    if (n == 0)
        return;
    const int endPad = base - p - n;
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
    std::vector<double>().swap(m_padded);
}

void EcgDenoise::copyBack()
{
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
    const std::vector<int> &table = detailLengths(levels, total);
    std::fill(transformBuffer(), transformBuffer() + table[0], 0.0);
    reconstruct(levels);
    return true;
}

bool EcgDenoise::noiseSteps()
{
    const int levels = noiseLevels(m_samplingRate);
    if (m_padded.empty() || levels < 0)
        return false;
    const int total = int(m_padded.size());
    if (!prepare(filterPath("bior97.flt"), m_padded.data(), total))
        return false;
    decompose(levels);
    const std::vector<int> &table = detailLengths(levels, total);
    int detailTotal = 0, approximation = 0;
    bandSizes(levels, total, detailTotal, approximation);
    double *band = transformBuffer() + (total - detailTotal);
    for (int l = levels, i = 0; l >= 1; --l, ++i) {
        const int blockLength = int(3.0 * m_samplingRate / double(1L << l));
        thresholdBlocks(band, table[std::size_t(i)], blockLength, Minimax, true);
        band += table[std::size_t(i)];
    }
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
    if (m_padded.empty() || noiseLevels(m_samplingRate) < 0)
        return false;
    if (!baselineSteps())
        return false;
    std::copy(transformBuffer(), transformBuffer() + m_padded.size(), m_padded.begin());
    double low = 0.0, high = 0.0;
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
