#include "signal/filters/DataFilterTool.h"

#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/NotchFilter.h"

#include <memory>
#include <vector>

DataFilterTool::DataFilterTool(QObject *parent) : QObject(parent) {}

QList<float> DataFilterTool::process(QList<float> &data, double fs, float lpf, float hpf, float bsf)
{
    const float rate = float(fs);
    std::vector<std::unique_ptr<AbstractFilter>> chain;
    if (bsf > 0.0f)
        chain.emplace_back(new NotchFilter(rate, bsf, 1.0f));
    if (lpf > 0.0f)
        chain.emplace_back(new ButterworthFilter(AbstractFilter::LowPass, 4, rate, lpf, lpf));
    if (hpf > 0.0f)
        chain.emplace_back(new ButterworthFilter(AbstractFilter::HighPass, 4, rate, hpf, hpf));

    QList<float> result = data;
    const int n = int(result.size());
    for (const auto &filter : chain) {
        QList<float> temp;
        filter->Process(&result, &temp, n);
        result = std::move(temp);
    }
    return result;
}
