#pragma once
// Recursive filter engine: one direct-form I filter of numerator and
// denominator coefficients, or a cascade of such filters followed by a gain.

#include "signal/filters/AbstractFilter.h"

#include <vector>

class IIRFilter : public AbstractFilter
{
    Q_OBJECT
public:
    // Cascade form: each inner list holds n numerator values followed by n
    // denominator values (n = length / 2; an odd last value is ignored).
    IIRFilter(QList<QList<float>> *sections, float gain, QObject *parent = nullptr);
    // Direct form: takes over both lists (leaving the caller's empty) and
    // divides every coefficient by the first denominator coefficient.
    IIRFilter(QList<float> *numerator, QList<float> *denominator, QObject *parent = nullptr);
    ~IIRFilter() override;

    void Reset() override;
    float InternalProcess(float x) override;

    bool isCascade() const { return !sections.isEmpty(); }

    QList<float> numerator;
    QList<float> denominator;
    float gain = 1.0f;
    QList<IIRFilter *> sections;
    QList<float> inputHistory;
    QList<float> outputHistory;

private:
    float processDirect(float x);

    // A cascade of biquads (every section with three numerator and three
    // denominator values, as every Butterworth design) runs from this packed
    // copy of the coefficients with the states beside them; the arithmetic is
    // the direct-form recursion above, in the same order.
    struct Biquad {
        float b0, b1, b2, a1, a2;
        float x1, x2, y1, y2;
    };
    std::vector<Biquad> m_biquads;
};
