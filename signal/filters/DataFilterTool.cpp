/*
 * Builds the notch, low-pass and high-pass filters that were asked for into a Chain and runs
 * samples through them in that order. Each filter works in place over the whole buffer before the
 * next one starts. process() filters a copy, so the caller's list keeps its values.
 */
#include "signal/filters/DataFilterTool.h"

#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/NotchFilter.h"

#include <memory>
#include <vector>

DataFilterTool::DataFilterTool(QObject *parent) : QObject(parent) {}

QList<float> DataFilterTool::process(QList<float> &data, double fs, float lpf, float hpf, float bsf)
{
    Chain chain(fs, lpf, hpf, bsf);
    QList<float> result = data;
    chain.process(result.data(), int(result.size()));
    return result;
}

DataFilterTool::Chain::Chain(double fs, float lpf, float hpf, float bsf)
{
    const float rate = float(fs);
    if (bsf > 0.0f)
        m_filters.emplace_back(new NotchFilter(rate, bsf, 1.0f));
    if (lpf > 0.0f)
        m_filters.emplace_back(new ButterworthFilter(AbstractFilter::LowPass, 4, rate, lpf, lpf));
    if (hpf > 0.0f)
        m_filters.emplace_back(new ButterworthFilter(AbstractFilter::HighPass, 4, rate, hpf, hpf));
}

DataFilterTool::Chain::~Chain() = default;

void DataFilterTool::Chain::process(float *samples, int count)
{
    for (const auto &filter : m_filters)
        filter->Process(samples, count);
}
