/*
 * Runs recursive filters in direct form I, either alone or as an owned cascade of such filters
 * whose output is scaled by `gain`. The cascade constructor builds one normalized direct-form
 * section per row. When every section is a biquad, it also packs their coefficients, with separate
 * state, into m_biquads, which InternalProcess then uses instead of the sections' own histories.
 * Reset clears both, so either path restarts from zero.
 */
#include "signal/filters/IIRFilter.h"

IIRFilter::IIRFilter(QList<QList<float>> *sectionList, float cascadeGain, QObject *parent)
    : AbstractFilter(IIR, QStringLiteral("IIRFilter"), parent), gain(cascadeGain)
{
    if (!sectionList)
        return;
    for (const QList<float> &row : std::as_const(*sectionList)) {
        // For a row of six values, the first three are the numerator and the last three the
        // denominator.
        const qsizetype n = row.size() / 2;
        QList<float> num = row.mid(0, n);
        QList<float> den = row.mid(n, n);
        sections.append(new IIRFilter(&num, &den));
    }
    bool allBiquads = !sections.isEmpty();
    for (const IIRFilter *s : std::as_const(sections))
        allBiquads = allBiquads && s->numerator.size() == 3 && s->denominator.size() == 3;
    if (allBiquads) {
        for (const IIRFilter *s : std::as_const(sections)) {
            const float *b = s->numerator.constData();
            const float *a = s->denominator.constData();
            // a0 is left out: the section constructor has already divided by it, making it 1.
            m_biquads.push_back(Biquad{b[0], b[1], b[2], a[1], a[2], 0.0f, 0.0f, 0.0f, 0.0f});
        }
    }
}

IIRFilter::IIRFilter(QList<float> *num, QList<float> *den, QObject *parent)
    : AbstractFilter(IIR, QStringLiteral("IIRFilter"), parent)
{
    if (num)
        numerator.swap(*num);
    if (den)
        denominator.swap(*den);
    // A direct-form filter needs at least b0 and a0.
    if (numerator.isEmpty())
        numerator.append(0.0f);
    if (denominator.isEmpty())
        denominator.append(1.0f);
    const float a0 = denominator.first();
    for (float &b : numerator)
        b /= a0;
    for (float &a : denominator)
        a /= a0;
    inputHistory.fill(0.0f, numerator.size());
    outputHistory.fill(0.0f, denominator.size());
}

IIRFilter::~IIRFilter()
{
    for (IIRFilter *s : std::as_const(sections)) {
        s->Reset();
        delete s;
    }
}

void IIRFilter::Reset()
{
    inputHistory.fill(0.0f);
    outputHistory.fill(0.0f);
    for (IIRFilter *s : std::as_const(sections))
        s->Reset();
    for (Biquad &q : m_biquads)
        q.x1 = q.x2 = q.y1 = q.y2 = 0.0f;
}

float IIRFilter::InternalProcess(float x)
{
    if (sections.isEmpty())
        return processDirect(x);
    float y = x;
    if (!m_biquads.empty()) {
        for (Biquad &q : m_biquads) {
            // The same additions in the same order as processDirect's biquad branch, so both paths
            // round identically in float.
            float v = q.b0 * y;
            v = v + q.b2 * q.x2;
            v = v + q.b1 * q.x1;
            q.x2 = q.x1;
            q.x1 = y;
            v = v - q.a2 * q.y2;
            v = v - q.a1 * q.y1;
            q.y2 = q.y1;
            q.y1 = v;
            y = v;
        }
        return y * gain;
    }
    for (IIRFilter *s : std::as_const(sections))
        y = s->processDirect(y);
    return y * gain;
}

float IIRFilter::processDirect(float x)
{
    // y[k] = sum b_i x[k-i] - sum(i >= 1) a_i y[k-i], in float; a0 is 1.
    const float *b = numerator.constData();
    const float *a = denominator.constData();
    float *ih = inputHistory.data();
    float *oh = outputHistory.data();
    const qsizetype nb = numerator.size();
    const qsizetype na = denominator.size();

    float y = b[0] * x;
    if (nb == 3 && na == 3) {
        // The biquad of every cascade, unrolled in the same order as the general loop.
        y = y + b[2] * ih[1];
        y = y + b[1] * ih[0];
        ih[1] = ih[0];
        ih[0] = x;
        y = y - a[2] * oh[1];
        y = y - a[1] * oh[0];
        oh[1] = oh[0];
        oh[0] = y;
        return y;
    }
    // Walks from the oldest term down, so each history value is read before the shift overwrites
    // it; ih[i - 1] holds x[k - i]. For three coefficients: b2 uses ih[1], ih[2] takes ih[1], b1
    // uses ih[0], ih[1] takes ih[0], then ih[0] gets x.
    for (qsizetype i = nb - 1; i >= 1; --i) {
        y = y + b[i] * ih[i - 1];
        ih[i] = ih[i - 1];
    }
    ih[0] = x;
    for (qsizetype i = na - 1; i >= 1; --i) {
        y = y - a[i] * oh[i - 1];
        oh[i] = oh[i - 1];
    }
    oh[0] = y;
    return y;
}
