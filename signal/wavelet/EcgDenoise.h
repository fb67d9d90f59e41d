#pragma once

#include "signal/wavelet/FWT.h"
#include "signal/wavelet/SignalSource.h"

#include <QString>

#include <functional>
#include <vector>

// Removes the slow baseline drift and suppresses high-frequency noise of one
// ECG sample array with the fast wavelet transform. The signal is padded with
// one second of samples in front (P = the rate truncated) and at least one
// second behind, up to a multiple of 2^L of the baseline transform, so that
// every data sample lies inside the rebuilt part of the transform.
//
// Filter banks: "daub2.flt" (baseline) and "bior97.flt" (noise) from the
// filter folder given to setSignal (the path is folder + "/" + name).
class EcgDenoise : public FWT
{
public:
    EcgDenoise();
    ~EcgDenoise() override;

    // Borrows `data` (length values); the array must outlive the last operation,
    // which writes its result into it. `mirror` pads with reflections of the
    // signal instead of repeating its first and last sample.
    void setSignal(const QString &filterFolder, double *data, int length, double samplingRate, bool mirror);
    void setSignal(const wchar_t *filterFolder, double *data, int length, double samplingRate, bool mirror)
    {
        setSignal(filterFolder ? QString::fromWCharArray(filterFolder) : QString(), data, length, samplingRate, mirror);
    }

    // Each returns true when the data array now holds the result; false (data
    // unchanged) when a filter file cannot be read, no signal is set or the
    // sampling rate is too low for the transform.
    bool removeBaseline();
    bool suppressNoise();
    bool removeBaselineAndNoise();

    void releaseBuffer();

    // What removeBaseline gives for the whole signal of `signal` (padded as
    // setSignal pads it), computed in pieces of about blockSamples samples:
    // `sink` gets the values in consecutive pieces (first sample, count,
    // values) from the first sample to the last. False, with nothing handed
    // on, where removeBaseline fails.
    static bool removeBaselineInBlocks(const QString &filterFolder, const SignalSource &signal, double samplingRate,
                                       bool mirror, int blockSamples,
                                       const std::function<void(int from, int count, const double *values)> &sink);

    // Padded signal, for tests and diagnostics: paddedLength() values.
    const double *paddedSignal() const { return m_padded.empty() ? nullptr : m_padded.data(); }
    int paddedLength() const { return int(m_padded.size()); }
    int leadingPadding() const { return m_lead; }

    static int baselineLevels(double samplingRate);
    static int noiseLevels(double samplingRate);

private:
    bool baselineSteps(); // prepare, decompose, zero the approximation, reconstruct
    bool noiseSteps();    // prepare, decompose, threshold the detail bands
    void copyBack();
    QString filterPath(const char *name) const;

    QString m_folder;
    double *m_target = nullptr;
    std::vector<double> m_padded;
    int m_lead = 0;
    int m_noiseLevels = 0;
};
