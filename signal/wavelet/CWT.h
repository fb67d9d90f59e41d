#pragma once

#include "signal/wavelet/Signal.h"

#include <QString>

#include <vector>

// Continuous wavelet transform at one scale: every output sample is the
// correlation of the signal with the mother wavelet stretched to the scale
// and centred on that sample, divided by sqrt(scale). The scale is given as a
// centre frequency: scale = rate x f / frequency, f depending on the kind.
//
// Kinds (t = k / scale, g = exp(-t^2 / 2)):
//   0 Mexican hat (1 - t^2) g          1 t g
//   2 Morlet (cos 6.28t - sin 6.28t) g   3 Morlet modulus (cos, sin 6.28t) g
//   4 complex Morlet with centre w0     5 Gaussian g
//   6..12 first to seventh derivative of the Gaussian
// The wavelet is cut once it has decayed (16th sample whose real part is
// below 1e-7); its arrays hold only the 2L - 1 samples actually built.
//
// Calling order: prepare, transform (once or more on the same length), read
// the output, release.
class CWT : public Signal
{
public:
    enum WaveletKind {
        MexicanHat = 0, Inverted = 1, Morlet = 2, MorletPower = 3, ComplexMorlet = 4, Gaussian = 5,
        Gaussian1 = 6, Gaussian2 = 7, Gaussian3 = 8, Gaussian4 = 9, Gaussian5 = 10, Gaussian6 = 11, Gaussian7 = 12
    };

    CWT();
    ~CWT() override;

    // A sampling rate of 0 keeps the previous one. Frees the arrays of an earlier prepare.
    void prepare(int length, int kind, double w0, double samplingRate);
    // Returns the output array (length values, owned, valid until release), or
    // null when not prepared or the kind, frequency or rate cannot give a scale.
    double *transform(const double *signal, int mirror, double frequency, double leftValue, double rightValue);
    void release();

    static double frequencyToScale(int kind, double frequency, double samplingRate, double w0);
    static void appendWaveletSuffix(QString &text, int kind, double w0);

    int kind() const { return m_kind; }
    double w0() const { return m_w0; }
    // Half-length L of the last built wavelet (it spans -(L-1) .. L-1) and whether it was cut.
    int waveletHalfLength() const { return m_half; }
    bool waveletCut() const { return m_cut; }
    double *output() { return m_output.empty() ? nullptr : m_output.data(); }

private:
    static double scaleFactor(int kind, double w0);
    bool buildWavelet(double scale);
    double extended(int k) const;

    int m_kind = 0;
    double m_w0 = 0.0;
    std::vector<double> m_output;
    std::vector<double> m_real;      // sample k at index L - 1 + k
    std::vector<double> m_imaginary; // kinds 3 and 4 only

    // current transform
    const double *m_signal = nullptr;
    bool m_mirror = false;
    double m_leftValue = 0.0;
    double m_rightValue = 0.0;
    int m_half = 0;
    bool m_cut = false;
};
