#pragma once
// The live low-pass / high-pass filter. Despite the name it is a recursive
// Butterworth filter: a cascade of second-order sections from the closed-form
// Butterworth biquad formulas, run in double precision. The finite-impulse-
// response tap design (calcCoefs) is kept for completeness and takes no part
// in filtering.

#include "signal/filters/AbstractFilter.h"

#include <vector>

class FIRfilter : public AbstractFilter
{
    Q_OBJECT
public:
    enum WindowTypeEnum { Rectangular = 0, Hamming = 1, Hanning = 2, Blackman = 3 };
    Q_ENUM(WindowTypeEnum)

    // Any type other than HighPass designs a low-pass. The window is ignored.
    FIRfilter(AbstractFilter::FilterTypeEnum type, WindowTypeEnum window, int order, float fs, float cutoff,
              QObject *parent = nullptr);

    float InternalProcess(float x) override;
    // Clears the tap buffer and returns every section to its fresh (zero) state.
    void Reset() override;

    // Ideal (unwindowed) sinc taps of order M into `taps`; not used for filtering.
    void calcCoefs(AbstractFilter::FilterTypeEnum type, int order, float f1, float f2, float fs);

    int order() const { return m_order; }
    int sectionCount() const { return int(sectionCoefficients.size()); }
    // One list [x[n], x[n-1], x[n-2], y[n-1], y[n-2]] per section.
    QList<QList<double>> sectionStates() const;

    // Highest cut-off a high-pass is designed at, as a fraction of the sampling
    // rate, used in place of a cut-off at or above half the rate.
    static constexpr double kMaxHighPassFraction = 0.49;

    // [c0, c1, c2, c3, c4] per section: y = c0 x[n] + c1 x[n-1] + c2 x[n-2] + c3 y[n-1] + c4 y[n-2].
    QList<QList<double>> sectionCoefficients;
    QList<float> taps;
    QList<float> tapBuffer;

private:
    int m_order = 0;
    std::vector<double> m_coef;  // 5 per section, copy of sectionCoefficients
    std::vector<double> m_state; // 5 per section
};
