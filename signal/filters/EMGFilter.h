#pragma once
// Moving average of absolute values: an envelope of muscle activity.

#include "signal/filters/AbstractFilter.h"

#include <vector>

class EMGFilter : public AbstractFilter
{
    Q_OBJECT
public:
    // A window below 1 is taken as 1.
    Q_INVOKABLE explicit EMGFilter(int window = 100, QObject *parent = nullptr);

    float InternalProcess(float x) override;
    // Keeps the values: the envelope continues as if no reset had happened.
    void Reset() override {}

    int window = 100;

private:
    std::vector<float> m_values; // ring of the latest |x|, at most `window`
    qsizetype m_oldest = 0;
    qsizetype m_count = 0;
};

Q_DECLARE_METATYPE(EMGFilter *)
