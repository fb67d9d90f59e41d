/*
 * Builds one notch section at construction, checked first with isUsable, with a pass-through
 * section as the fallback. It hands the coefficients to an owned direct-form IIRFilter, which does
 * all processing; `ready` guards Reset.
 */
#include "signal/filters/NotchFilter.h"

#include <QDebug>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

NotchFilter::NotchFilter(float fs, float f0, float bandwidth, QObject *parent)
    : AbstractFilter(IIR, QStringLiteral("NotchFilter"), parent)
{
    QList<float> numerator(3, 0.0f);
    QList<float> denominator(3, 0.0f);
    if (isUsable(fs, f0, bandwidth)) {
        Calculate(&numerator, &denominator, BandStop, fs, f0, bandwidth);
    } else {
        // Outside these values the section would divide by zero or put its
        // poles on or outside the unit circle: pass samples unchanged instead.
        qDebug() << "NotchFilter: centre" << f0 << "Hz, bandwidth" << bandwidth << "Hz at" << fs
                 << "Hz cannot be built; the filter passes samples unchanged";
        numerator = {1.0f, 0.0f, 0.0f};
        denominator = {1.0f, 0.0f, 0.0f};
    }
    filter = new IIRFilter(&numerator, &denominator);
    ready = true;
}

NotchFilter::~NotchFilter()
{
    delete filter;
}

bool NotchFilter::isUsable(float fs, float f0, float bandwidth)
{
    if (!(fs > 0.0f) || !std::isfinite(fs) || !(f0 > 0.0f) || f0 > fs / 2.0f)
        return false;
    // R is the pole radius: at 250 Hz, a 1 Hz bandwidth gives 1 - 3/250 = 0.988.
    const double R = 1.0 - 3.0 * std::fabs(double(bandwidth)) / double(fs);
    if (!(R < 1.0 && R > -1.0))
        return false;
    // A centre so close to 0 Hz that its cosine rounds to 1 divides by zero.
    QList<float> num(3, 0.0f), den(3, 0.0f);
    // The trial coefficients catch what the range tests cannot, such as a zero denominator in K.
    Calculate(&num, &den, BandStop, fs, f0, bandwidth);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(num[i]) || !std::isfinite(den[i]))
            return false;
    return true;
}

void NotchFilter::Calculate(QList<float> *numerator, QList<float> *denominator, AbstractFilter::FilterTypeEnum type,
                            float fs, float f0, float bandwidth)
{
    if (!numerator || !denominator || (type != BandPass && type != BandStop))
        return;
    if (numerator->size() < 3)
        numerator->resize(3);
    if (denominator->size() < 3)
        denominator->resize(3);
    const float ratio = f0 / fs;
    // The zeros lie on the unit circle at f0 (1 - 2c z^-1 + z^-2), and the poles at radius R on
    // the same angle.
    const double c = std::cos(2.0 * kPi * double(ratio));
    const float R = float(1.0 - 3.0 * std::fabs(double(bandwidth)) / double(fs));
    const float R2 = R * R;
    // K sets the gain at 0 Hz to 1: at z = 1, the band-stop numerator K(2 - 2c) equals the
    // denominator 1 - 2Rc + R^2.
    const float K = float((1.0 - 2.0 * double(R) * c + double(R2)) / (2.0 - 2.0 * c));

    (*denominator)[0] = 1.0f;
    (*denominator)[1] = float(-2.0 * double(R) * c);
    (*denominator)[2] = R2;
    if (type == BandStop) {
        (*numerator)[0] = K;
        (*numerator)[1] = float(-2.0 * double(K) * c);
        (*numerator)[2] = K;
    } else {
        (*numerator)[0] = 1.0f - K;
        (*numerator)[1] = float(2.0 * (double(K) - double(R)) * c);
        (*numerator)[2] = R2 - K;
    }
}

float NotchFilter::InternalProcess(float x)
{
    return filter->InternalProcess(x);
}

void NotchFilter::Reset()
{
    if (ready)
        filter->Reset();
}
