/*
 * Keeps the absolute values of the latest samples in a ring of `window` slots and returns their
 * mean.
 */
#include "signal/filters/EMGFilter.h"

#include <cmath>

EMGFilter::EMGFilter(int w, QObject *parent)
    : AbstractFilter(FIR, QStringLiteral("EMG"), parent), window(w < 1 ? 1 : w)
{
    m_values.assign(size_t(window), 0.0f);
}

float EMGFilter::InternalProcess(float x)
{
    const qsizetype cap = qsizetype(m_values.size());
    // Until the ring is full, the mean covers only the samples seen so far: with window 4, inputs
    // -2 then 4 give 2 then 3.
    if (m_count < cap) {
        m_values[size_t((m_oldest + m_count) % cap)] = std::fabs(x);
        ++m_count;
    } else {
        m_values[size_t(m_oldest)] = std::fabs(x);
        m_oldest = (m_oldest + 1) % cap;
    }
    // Summed oldest first, in float.
    float sum = 0.0f;
    for (qsizetype i = 0; i < m_count; ++i)
        sum += m_values[size_t((m_oldest + i) % cap)];
    return sum / float(m_count);
}
