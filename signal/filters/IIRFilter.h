#pragma once
// Recursive filter engine: one direct-form I filter of numerator and
// denominator coefficients, or a cascade of such filters followed by a gain.

#include "signal/filters/AbstractFilter.h"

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
};
