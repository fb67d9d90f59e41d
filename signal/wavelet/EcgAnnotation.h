#pragma once

#include "signal/wavelet/Signal.h"
#include "signal/wavelet/SignalSource.h"

#include <QString>

#include <cstdint>
#include <vector>

// Parameters of the wavelet ECG annotator. Times in seconds, frequencies in Hz,
// heart rates in beats per minute, amplitudes in signal units.
struct EcgAnnotationParams
{
    std::int32_t minHeartRate = 40;
    std::int32_t maxHeartRate = 200;
    double minQrsWidth = 0.04;
    double maxQrsWidth = 0.2;
    double qrsFilterFrequency = 13.0;
    std::int32_t squaredQrsFilter = 0; // 1: signed square and "bior13.flt"
    double minQrsWaveAmplitude = 0.2;
    double minPq = 0.07;
    double maxPq = 0.2;
    double minQt = 0.21;
    double maxQt = 0.48;
    double pFilterFrequency = 9.0;
    double tFilterFrequency = 3.0;
    std::int32_t gaussianTWave = 0; // 1: T search with the Gaussian wavelet
};

// One annotation: sample index into the annotated signal, code (an index into
// annotationCodeNames) and an auxiliary value (always -1).
struct AnnotationEntry
{
    std::int32_t sample = 0;
    std::int32_t code = 0;
    std::int32_t aux = -1;
};

// Wavelet ECG annotator for one lead.
//
// Use one object per signal: detectQrs, then markEctopicBeats and annotateWaves
// on the returned QRS table, then read the tables (heartRateSequence, writers).
// Tables are arrays of entries owned by the annotator; they die with it.
//
// QRS table: entry 2k is the onset of complex k (code 1 "N", 46 "ECT" after the
// ectopic test, 16 "ARFCT" after the morphology step), entry 2k+1 its end
// (code 40 ")").
class EcgAnnotation : public Signal
{
public:
    // Annotation codes written by the annotator (indexes into annotationCodeNames).
    enum Code {
        CodeNotQrs = 0, CodeNormal = 1, CodeNoise = 14, CodeSmallQ = 15, CodeArtefact = 16, CodeQ = 17,
        CodeP = 24, CodeT = 27, CodeOpen = 39, CodeQrsEnd = 40, CodePOnset = 42, CodePEnd = 43,
        CodeTOnset = 44, CodeTEnd = 45, CodeEctopic = 46, CodeSmallR = 47, CodeR = 48, CodeSmallS = 49, CodeS = 50
    };

    explicit EcgAnnotation(const EcgAnnotationParams *params = nullptr);
    ~EcgAnnotation() override;
    EcgAnnotation(const EcgAnnotation &) = delete;
    EcgAnnotation &operator=(const EcgAnnotation &) = delete;

    // QRS detection. A null folder (QString()) means that the signal is
    // already filtered (exactly zero outside the complexes). Returns the QRS
    // table (2 x qrsCount() entries) or null when no complex was found or the
    // pre-filter failed. A sampling rate that is not finite and positive, or
    // whose windows (half a second at most with the default parameters) do
    // not fit an int beside the length, fails at once. The signal is not
    // changed.
    AnnotationEntry *detectQrs(const double *signal, int length, const QString &filterFolder, double samplingRate);
    AnnotationEntry *detectQrs(const double *signal, int length, const wchar_t *filterFolder, double samplingRate)
    {
        return detectQrs(signal, length, filterFolder ? QString::fromWCharArray(filterFolder) : QString(),
                         samplingRate);
    }
    // The same table over a signal read in pieces: every step runs on blocks
    // of about blockSamples samples with enough overlap that the table is
    // the one of the whole signal at once; besides a few blocks, memory holds
    // one bit per sample. A signal of not much more than one block, or a rate
    // whose threshold blocks do not share a grid of a few blocks, is read
    // whole.
    AnnotationEntry *detectQrs(const SignalSource &signal, const QString &filterFolder, double samplingRate,
                               int blockSamples);
    // Pre-filter of the detector, in place: continuous wavelet transform at the
    // QRS frequency, then a fast wavelet transform whose detail bands are hard
    // thresholded per two-second block and whose approximation is removed.
    // Fails for a rate past what an int holds and for a signal shorter than
    // one block of the transform's levels (2^levels samples).
    bool prefilterQrs(double *signal, int length, const QString &filterFolder, double samplingRate);

    // Relabels premature beats of the QRS table (onset code 46 "ECT").
    void markEctopicBeats(AnnotationEntry *qrs, int count, double samplingRate);

    // P and T wave search, QRS morphology and the full annotation table
    // (annotationCount() entries), or null for no complex. The folder is used for
    // the baseline removal of the morphology step.
    AnnotationEntry *annotateWaves(const double *signal, int length, const QString &filterFolder,
                                   AnnotationEntry *qrs, int count, double samplingRate);
    AnnotationEntry *annotateWaves(const double *signal, int length, const wchar_t *filterFolder,
                                   AnnotationEntry *qrs, int count, double samplingRate)
    {
        return annotateWaves(signal, length, filterFolder ? QString::fromWCharArray(filterFolder) : QString(), qrs,
                             count, samplingRate);
    }

    // The same over a signal read in pieces, for a table of detectQrs
    // (complexes in ascending order); see detectQrs for the blocks.
    AnnotationEntry *annotateWaves(const SignalSource &signal, const QString &filterFolder, AnnotationEntry *qrs,
                                   int count, double samplingRate, int blockSamples);

    // Beat-to-beat heart rates of a table: one rate per accepted pair of
    // consecutive beats (within minHeartRate .. maxHeartRate, no "NOISE" or
    // "ARFCT" between them) and the reference position of the pair's earlier
    // beat. Both lists are emptied first; true when a rate was produced.
    bool heartRateSequence(const AnnotationEntry *table, int count, std::vector<double> &rates,
                           std::vector<int> &positions, double samplingRate) const;
    // Every beat of a table: its reference position (as heartRateSequence picks
    // it), in table order, and for each beat but the last whether the pair it
    // starts with the next beat yields an accepted rate (same run, rate within
    // the limits). Both lists are emptied first; `accepted` has one entry less
    // than `beats` (none for an empty list).
    void beatSequence(const AnnotationEntry *table, int count, std::vector<int> &beats,
                      std::vector<bool> &accepted, double samplingRate) const;

    void shiftPositions(int offset);

    bool writeAnnotationText(const QString &path, const AnnotationEntry *table, int count) const;
    bool saveQtIntervals(const QString &path, const AnnotationEntry *table, int count, int length,
                         double samplingRate) const;
    bool savePqIntervals(const QString &path, const AnnotationEntry *table, int count, int length,
                         double samplingRate) const;
    bool savePDurations(const QString &path, const AnnotationEntry *table, int count, int length,
                        double samplingRate) const;
    // Append "_RR.dat" or "_SS.dat" ("_RRn.dat", "_SSn.dat") to `path` before writing.
    bool saveHeartRates(QString &path, const AnnotationEntry *table, int count, int length,
                        double samplingRate) const;
    bool saveNormalHeartRates(QString &path, const AnnotationEntry *table, int count, int length,
                              double samplingRate) const;

    const EcgAnnotationParams &params() const { return m_params; }
    AnnotationEntry *qrsTable() { return m_qrs.empty() ? nullptr : m_qrs.data(); }
    int qrsCount() const { return m_qrsCount; }
    AnnotationEntry *annotationTable() { return m_annotations.empty() ? nullptr : m_annotations.data(); }
    int annotationCount() const { return m_annotationCount; }
    const std::vector<int> &noiseOnsets() const { return m_noiseOnsets; }
    // T and P lists of the last annotateWaves: (onset, peak, end) per RR interval, zeros for none.
    const std::vector<int> &tWaves() const { return m_tWaves; }
    const std::vector<int> &pWaves() const { return m_pWaves; }

    static bool isBeatCode(int code);
    static bool isBreakCode(int code);

private:
    // The zero-run walk over the pre-filtered signal, of which only whether
    // each sample is zero counts.
    AnnotationEntry *walkQrs(const std::vector<bool> &active, double fs);
    bool prefilterInBlocks(const SignalSource &signal, const QString &filterFolder, double fs, int blockSamples,
                           std::vector<bool> &active);
    void searchWaves(SampleWindow &signal, const AnnotationEntry *qrs, int count, double fs);
    void classifyComplexes(const double *signal, int length, const QString &filterFolder, AnnotationEntry *qrs,
                           int count, double fs);
    void classifyComplexesInBlocks(const SignalSource &signal, const QString &filterFolder, AnnotationEntry *qrs,
                                   int count, double fs, int blockSamples);
    // Complex i against the baseline-free signal x, whose first value is sample `origin`.
    void classifyComplex(const double *x, int origin, int length, AnnotationEntry *qrs, int count, int i);
    AnnotationEntry *buildAnnotationTable(AnnotationEntry *qrs, int count);
    bool sDominant(const AnnotationEntry *table, int count, float factor) const;
    int referencePosition(const AnnotationEntry *table, int count, int j, bool sDom) const;
    // Rates (per minute) between neighbouring beats (`isBeat`) within the allowed range; a code
    // accepted by `isBreak` starts the pairing again.
    std::vector<double> adjacentHeartRates(const AnnotationEntry *table, int count, double fs, bool sDom,
                                           bool (*isBreak)(int), bool (*isBeat)(int)) const;
    bool saveSeries(const QString &path, const std::vector<double> &values, int length, double fs) const;

    EcgAnnotationParams m_params;
    std::vector<AnnotationEntry> m_qrs;
    int m_qrsCount = 0;
    std::vector<AnnotationEntry> m_annotations;
    int m_annotationCount = 0;
    std::vector<int> m_noiseOnsets;

    std::vector<int> m_tWaves, m_pWaves;
    int m_tCount = 0, m_pCount = 0;
    // Q, R, S slots per complex (position 0 = empty) with their codes.
    std::vector<int> m_slotPos, m_slotCode;
    int m_slotCount = 0;
};
