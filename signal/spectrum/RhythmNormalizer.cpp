/*
 * Each reading is clamped and appended to a bounded list of recent readings. Low is set to the
 * mean of the recent values below their mean, and top to the mean of those at or above it, each
 * within its limits. The reading is then scaled to a percentage of the low-to-top range and
 * smoothed over the last window levels. init resets every list and seeds the readings; partial
 * values are averaged into a single reading; current and the history lists record each step.
 */
#include "signal/spectrum/RhythmNormalizer.h"

#include <algorithm>

namespace {
// Mean of those of the last `size` values that lie below their own mean (with `upper`:
// at or above it); false when no value does.
bool tailSideMean(const QList<float> &values, int size, bool upper, float *result)
{
    const int n = static_cast<int>(values.size());
    float mean = 0;
    // Example: 2, 4, 6, 8 with size 4 give a mean of 5, a lower-side mean of 3 and an upper-side
    // mean of 7; equal values leave nothing below the mean, so the lower side fails.
    for (int i = n - size; i < n; ++i)
        mean += values.at(i) / size;
    int count = 0;
    float sum = 0;
    for (int i = n - size; i < n; ++i) {
        if (upper ? values.at(i) >= mean : values.at(i) < mean) {
            ++count;
            sum += values.at(i);
        }
    }
    if (count == 0)
        return false;
    *result = sum / count;
    return true;
}
} // namespace

RhythmNormalizer::RhythmNormalizer(float low, float top, float lowMin, float lowMax, int historySizeLow, float topMin,
                                   float topMax, int historySizeTop, int historySize, int window, bool limitTo100)
{
    init(low, top, lowMin, lowMax, historySizeLow, topMin, topMax, historySizeTop, historySize, window, limitTo100);
}

void RhythmNormalizer::init(float low, float top, float lowMin, float lowMax, int historySizeLow, float topMin,
                            float topMax, int historySizeTop, int historySize, int window, bool limitTo100)
{
    m_historySizeLow = historySizeLow;
    m_historySizeTop = historySizeTop;
    m_historySize = historySize;
    m_lowMin = lowMin;
    m_lowMax = lowMax;
    m_topMin = topMin;
    m_topMax = topMax;
    m_limitTo100 = limitTo100;

    m_low = std::max(low, lowMin);
    m_top = std::max(top, topMin);

    m_values.clear();
    m_historyLow.clear();
    m_historyTop.clear();
    m_historyValues.clear();
    m_levels.clear();
    m_partialValues.clear();

    // Seed the values with (low, top) pairs so that the first readings are
    // measured against the initial range.
    for (int i = 0; i < historySize; i += 2) {
        m_values.append(low);
        m_values.append(top);
    }
    // Only the low 8 bits are kept: 300 becomes 44.
    m_window = static_cast<quint8>(window & 0xFF);
}

void RhythmNormalizer::addValue(float value, long long time)
{
    float v = value < 0 ? 0.0f : value;
    if (m_limitTo100 && v > 100)
        v = 100;

    m_values.append(v);
    // A negative size counts as 0: nothing is kept.
    const qsizetype keep = std::max(m_historySize, 0);
    // With a size of 0 every value is removed, and the return below leaves low, top, the histories
    // and current unchanged.
    if (m_values.size() > keep)
        m_values.remove(0, m_values.size() - keep);
    const int n = static_cast<int>(m_values.size());
    if (n < 1)
        return;

    float side = 0;
    if (m_historySizeLow > 0 && m_historySizeLow <= n && tailSideMean(m_values, m_historySizeLow, false, &side))
        m_low = std::min(m_lowMax, std::max(m_lowMin, side));
    if (m_historySizeTop > 0 && m_historySizeTop <= n && tailSideMean(m_values, m_historySizeTop, true, &side))
        m_top = std::min(m_topMax, std::max(m_topMin, side));

    // For a low of 5, top becomes 5.01 and the range in the division below is 0.01.
    if (m_low >= m_top)
        m_top = static_cast<float>(static_cast<double>(m_low) + 0.01);

    // Example: low 10, top 60 and a reading of 35 give 50.
    float result = (v - m_low) * 100 / (m_top - m_low);
    if (m_limitTo100 && result > 100)
        result = 100;
    else if (result < 0)
        result = 0;

    m_historyLow.append(m_low);
    m_historyTop.append(m_top);
    m_historyValues.append(result);
    m_lastValue = result;

    // A window of 0 would trim away every level and leave the mean below dividing by zero.
    if (m_window == 0)
        m_window = 1;
    // Without the limit a result can exceed what an int holds; saturate instead of overflowing.
    m_levels.append(!(result == result) ? 0 : result < 2147483647.0f ? static_cast<int>(result) : 2147483647);
    if (m_levels.size() > m_window)
        m_levels.remove(0, m_levels.size() - m_window);
    long long levelSum = 0;
    for (int l : std::as_const(m_levels))
        levelSum += l;
    // Integer mean of the last window levels: 50 and 51 give 50.
    const long long level = levelSum / m_levels.size();

    current.value = v;
    current.low = m_low;
    current.top = m_top;
    current.level = static_cast<float>(level);
    current.timestampMs = time;
}

bool RhythmNormalizer::addValueFromPartial(long long time)
{
    if (m_partialValues.isEmpty())
        return false;
    float sum = 0;
    for (float v : std::as_const(m_partialValues))
        sum += v;
    const float mean = sum / m_partialValues.size();
    // Cleared before addValue; 2, 4 and 9 add one reading of 5.
    m_partialValues.clear();
    addValue(mean, time);
    return true;
}

int RhythmNormalizer::clampHistorySize(int size)
{
    // Zero and negative sizes also give 1, and anything above 100000 gives 100000.
    if (size < 2)
        return 1;
    return std::min(size, 100000);
}
