#pragma once
// Single two-pole, two-zero notch (mains interference), run by a direct-form
// IIRFilter. Calculate also designs the matching narrow band-pass.

#include "signal/filters/IIRFilter.h"

class NotchFilter : public AbstractFilter
{
    Q_OBJECT
public:
    // fs: sampling rate, f0: centre frequency, bandwidth: width of the band, all in Hz.
    NotchFilter(float fs, float f0, float bandwidth, QObject *parent = nullptr);
    ~NotchFilter() override;

    // Writes the three coefficients of each list in place (both already hold
    // three values). Types other than BandPass and BandStop write nothing.
    static void Calculate(QList<float> *numerator, QList<float> *denominator, AbstractFilter::FilterTypeEnum type,
                          float fs, float f0, float bandwidth);
    // True when a notch with these values has its poles inside the unit circle
    // and finite coefficients: 0 < f0 <= fs/2, 0 < 3|bandwidth|/fs < 2 and f0
    // far enough from 0 Hz for its cosine to differ from 1.
    static bool isUsable(float fs, float f0, float bandwidth);

    float InternalProcess(float x) override;
    void Reset() override;

    IIRFilter *filter = nullptr;
    AbstractFilter::FilterTypeEnum type = BandStop;
    bool ready = false;
};
