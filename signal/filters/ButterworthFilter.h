#pragma once
// Digital Butterworth filter of even order: analog prototype, bilinear
// transform with pre-warping, realised as cascades of second-order sections.
// LowPass uses the first cut-off, HighPass the second; BandPass is a high-pass
// at the first followed by a low-pass at the second.

#include "signal/filters/IIRFilter.h"

class ButterworthFilter : public AbstractFilter
{
    Q_OBJECT
public:
    ButterworthFilter(AbstractFilter::FilterTypeEnum type, int order, float fs, float f1, float f2,
                      QObject *parent = nullptr);
    ~ButterworthFilter() override;

    void Reset() override;
    float InternalProcess(float x) override;

    // Sections [b0, b1, b2, a0, a1, a2] and the shared gain of a low-pass or high-pass.
    void Butter(QList<QList<float>> *sections, float *gain, AbstractFilter::FilterTypeEnum type, int order, float f1,
                float f2, float fs);
    // Spectral transformation of `count` low-pass prototype rows; returns the
    // number of meaningful coefficients per row (3 or 5), or -1 for an unknown type.
    static int FilterTransform(int count, double p, double f1n, double f2n, AbstractFilter::FilterTypeEnum type,
                               double (*numerator)[5], double (*denominator)[5]);
    static int FilterTransform(int count, double p, double f1n, double f2n, AbstractFilter::FilterTypeEnum type,
                               QList<QList<double>> &numerator, QList<QList<double>> &denominator);

    // Highest cut-off a high-pass stage is designed at, as a fraction of the
    // sampling rate, used in place of a cut-off at or above half the rate.
    static constexpr double kMaxHighPassFraction = 0.49;
    // True when every section [b0, b1, b2, a0, a1, a2] has its poles inside the unit circle.
    static bool sectionsStable(const QList<QList<float>> &sections);

    AbstractFilter::FilterTypeEnum type;
    int maxOrder = 20;
    IIRFilter *firstStage = nullptr;
    bool hasFirstStage = false;
    IIRFilter *secondStage = nullptr;
    bool hasSecondStage = false;

private:
    IIRFilter *buildStage(AbstractFilter::FilterTypeEnum stageType, int order, float fs, float cutoff);
    float runStage(IIRFilter *stage, float x) const { return stage ? stage->InternalProcess(x) : x; }
};
