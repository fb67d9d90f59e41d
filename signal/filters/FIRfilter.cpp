/*
 * Designs a low-pass or high-pass Butterworth cascade at construction, then runs each sample
 * through its second-order sections in turn. The constructor rounds the order up to even, checks
 * the rate and cut-off, and designs one section per two orders. It widens an unstable design, then
 * packs the coefficients into m_coef with a zeroed state of five values per section.
 * InternalProcess walks m_coef and m_state in step, five at a time. calcCoefs fills `taps` apart
 * from this path.
 */
#include "signal/filters/FIRfilter.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

FIRfilter::FIRfilter(AbstractFilter::FilterTypeEnum type, WindowTypeEnum /*window*/, int order, float fs,
                     float cutoff, QObject *parent)
    : AbstractFilter(FIR, QStringLiteral("FIRFilter"), parent)
{
    // An odd order is raised by one: 5 becomes 6, giving three sections.
    if (order % 2)
        order += 1;
    m_order = order;
    // With no sections built, InternalProcess skips its loop and returns each sample unchanged;
    // the same holds after every early return below.
    if (order < 2)
        return;
    const bool highPass = type == HighPass;
    if (!(fs > 0.0f) || !std::isfinite(fs)) {
        qWarning() << "FIRfilter: sampling rate" << fs << "is not usable; the filter passes samples unchanged";
        return;
    }
    const float half = fs / 2.0f;
    // A cut-off of 0 (or below, or NaN) means no filter; a low-pass at or above
    // the Nyquist rate passes everything. Otherwise the mirrored design below
    // would put the poles on or outside the unit circle.
    if (!(cutoff > 0.0f))
        return;
    if (!highPass && cutoff >= half)
        return;
    if (highPass && cutoff >= half) {
        // For example, a 600 Hz high-pass at 1000 Hz is designed at 490 Hz.
        const float clamped = float(kMaxHighPassFraction * fs);
        qDebug() << "FIRfilter: high-pass cut-off" << cutoff << "Hz is at or above half the rate" << fs
                 << "Hz; designed at" << clamped << "Hz";
        cutoff = clamped;
    }

    const int m = order / 2;
    auto design = [&](float fc) {
        QList<QList<double>> rows;
        // A high-pass is designed as the low-pass at fs/2 - fc, then mirrored by negating c1 and
        // c3 (z replaced by -z). w is tan(pi u / fs): for a 490 Hz high-pass at 1000 Hz, u is 10
        // Hz and w is about 0.0314.
        const float u = highPass ? half - fc : fc;
        const double arg = kPi * double(u) / double(fs);
        const double w = std::sin(arg) / std::cos(arg);
        for (int i = 0; i < m; ++i) {
            // s is the sine of the angle of the i-th Butterworth pole pair, so the m sections
            // together carry the poles of an order-2m design.
            const double s = std::sin((2.0 * i + 1.0) * kPi / (4.0 * m));
            const double a0 = 1.0 + 2.0 * w * s + w * w;
            QList<double> c{w * w, 2.0 * w * w, w * w, 2.0 * (1.0 - w * w), -(1.0 - 2.0 * w * s + w * w)};
            if (a0 != 0.0)
                for (double &v : c)
                    v /= a0;
            if (highPass) {
                c[1] = -c[1];
                c[3] = -c[3];
            }
            rows.append(c);
        }
        return rows;
    };
    // Stability triangle of 1 - c3 z^-1 - c4 z^-2.
    auto stable = [](const QList<QList<double>> &rows) {
        for (const QList<double> &c : rows) {
            // c3 and c4 hold the negated denominator terms, so a1 and a2 rebuild the denominator's
            // own coefficients for the test.
            const double a1 = -c[3], a2 = -c[4];
            if (!(a2 < 1.0 && 1.0 + a1 + a2 > 0.0 && 1.0 - a1 + a2 > 0.0))
                return false;
        }
        return true;
    };
    // A cut-off so close to 0 Hz that the poles land on the unit circle (about
    // 1e-7 fs for a high-pass, where fs/2 - cutoff rounds to fs/2) is designed
    // at the nearest cut-off whose sections are stable.
    const float requested = cutoff;
    sectionCoefficients = design(cutoff);
    while (!stable(sectionCoefficients) && cutoff < float(kMaxHighPassFraction * fs)) {
        // Each retry raises the cut-off by a quarter, capped at 0.49 fs, so the loop ends once the
        // cap has been designed.
        cutoff = std::min(cutoff * 1.25f, float(kMaxHighPassFraction * fs));
        sectionCoefficients = design(cutoff);
    }
    if (cutoff != requested)
        qDebug() << "FIRfilter: cut-off" << requested << "Hz at" << fs << "Hz is not stable; designed at" << cutoff
                 << "Hz";
    for (const QList<double> &c : std::as_const(sectionCoefficients))
        m_coef.insert(m_coef.end(), c.cbegin(), c.cend());
    m_state.assign(m_coef.size(), 0.0);
}

float FIRfilter::InternalProcess(float x)
{
    const double *c = m_coef.data();
    double *s = m_state.data();
    const size_t n = m_coef.size();
    // Each section takes the previous section's output as input, rounded to float between
    // sections.
    for (size_t k = 0; k < n; k += 5, c += 5, s += 5) {
        s[0] = double(x);
        double y = 0.0;
        y += c[0] * s[0];
        y += c[1] * s[1];
        y += c[2] * s[2];
        y += c[3] * s[3];
        y += c[4] * s[4];
        // Shifted oldest first so no value is overwritten before it moves: s[4] takes the old
        // y[n-1] before s[3] becomes the new output.
        s[4] = s[3];
        s[2] = s[1];
        s[1] = s[0];
        s[3] = y;
        x = float(y);
    }
    return x;
}

void FIRfilter::Reset()
{
    tapBuffer.fill(0.0f, taps.size());
    std::fill(m_state.begin(), m_state.end(), 0.0);
}

QList<QList<double>> FIRfilter::sectionStates() const
{
    QList<QList<double>> out;
    for (size_t k = 0; k + 5 <= m_state.size(); k += 5)
        out.append(QList<double>(m_state.begin() + qsizetype(k), m_state.begin() + qsizetype(k) + 5));
    return out;
}

void FIRfilter::calcCoefs(AbstractFilter::FilterTypeEnum type, int M, float f1, float f2, float fs)
{
    // A negative order or unusable rate clears `taps` and leaves tapBuffer as it was.
    if (M < 0 || !(fs > 0.0f)) {
        taps.clear();
        return;
    }
    taps.fill(0.0f, M + 1);
    const double w1 = 2.0 * kPi * double(f1) / double(fs);
    const double w2 = 2.0 * kPi * double(f2) / double(fs);
    // An even order centres the taps on h = M/2 and fills them symmetrically: for M = 4, taps[2]
    // is the centre, and n = 1, 2 set taps[3]/taps[1] and taps[4]/taps[0].
    if (M % 2 == 0) {
        const int h = M / 2;
        switch (type) {
        case LowPass:
            taps[h] = float(2.0 * double(f1) / double(fs));
            break;
        case HighPass:
            taps[h] = float(1.0 - 2.0 * double(f1) / double(fs));
            break;
        case BandPass:
            taps[h] = float(2.0 * double(f2 - f1) / double(fs));
            break;
        case BandStop:
            taps[h] = float(1.0 - 2.0 * double(f2 - f1) / double(fs));
            break;
        }
        for (int n = 1; n <= h; ++n) {
            double v = 0.0;
            switch (type) {
            case LowPass:
                v = std::sin(n * w1) / (n * kPi);
                break;
            case HighPass:
                v = -std::sin(n * w2) / (n * kPi);
                break;
            case BandPass:
            case BandStop:
                v = (std::sin(n * w2) - std::sin(n * w1)) / (n * kPi);
                break;
            }
            taps[h + n] = taps[h - n] = float(v);
        }
    } else {
        // An odd order has no centre tap; the pairs sit half a sample from the middle: for M = 3,
        // h is 2, and n = 1, 2 set taps[2]/taps[1] and taps[3]/taps[0].
        const int h = (M + 1) / 2;
        if (type == BandStop)
            return; // an odd-order band-stop has no taps
        for (int n = 1; n <= h; ++n) {
            const double v = n - 0.5;
            double t = 0.0;
            switch (type) {
            case LowPass:
                t = std::sin(v * w1) / (v * kPi);
                break;
            case HighPass:
                t = (std::sin(v * kPi) - std::sin(v * w2)) / (v * kPi);
                break;
            case BandPass:
                t = (std::sin(v * w2) - std::sin(v * w1)) / (v * kPi);
                break;
            case BandStop:
                break;
            }
            taps[h - 1 + n] = taps[h - n] = float(t);
        }
    }
    tapBuffer.fill(0.0f, taps.size());
}
