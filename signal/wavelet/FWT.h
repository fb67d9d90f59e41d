#pragma once

#include "signal/wavelet/Signal.h"

#include <QString>

#include <vector>

// Multi-level discrete wavelet transform (pyramid scheme, down-sampling by two)
// with its filter bank read from a filter file (".flt"; the program's banks
// live in ":/ECG/filters").
//
// Calling order: prepare (stop on false), decompose(L), detailLengths(L, N)
// (and bandSizes to find the deepest detail band at N - detail total), change
// coefficients in transformBuffer(), reconstruct(L), read transformBuffer(),
// release().
//
// Layout of the transform buffer after decomposing L levels of N values: the
// approximation of level L (N / 2^L values) at the front, then the detail
// bands of levels L, L-1, ..., 1; band l holds N / 2^l values and band 1 ends
// at the last element. After reconstruct(L) the first (N / 2^L) * 2^L values
// are rebuilt and currentLength() equals that number.
//
// Filter file: four blocks (analysis low-pass, analysis high-pass, synthesis
// low-pass, synthesis high-pass), each "count offset" followed by count
// coefficients, all whitespace separated. Tap k of a filter with offset m
// weighs the sample at centre + k - m. A missing or malformed number reads
// as 0. A file whose tap count or offset leaves its taps (count above 4096,
// offset outside 0 .. count - 1) is refused. Outside a band of length C, index n reads |n| when |n| < C and the
// sample C - 2 otherwise.
class FWT : public Signal
{
public:
    enum FilterIndex { AnalysisLowPass = 0, AnalysisHighPass = 1, SynthesisLowPass = 2, SynthesisHighPass = 3 };

    FWT();
    ~FWT() override;

    bool prepare(const QString &filterPath, const double *data, int length);
    bool prepare(const wchar_t *filterPath, const double *data, int length)
    {
        return prepare(filterPath ? QString::fromWCharArray(filterPath) : QString(), data, length);
    }
    bool loadFilters(const QString &filterPath);
    bool loadFilters(const wchar_t *filterPath)
    {
        return loadFilters(filterPath ? QString::fromWCharArray(filterPath) : QString());
    }
    void decompose(int levels);
    void analysisStep();
    // Table of detail band lengths, deepest level first: entry i = length / 2^(levels - i).
    // Empty for a negative level count. Owned by the transform; replaced on every call.
    const std::vector<int> &detailLengths(int levels, int length);
    static void bandSizes(int levels, int length, int &detailTotal, int &approximationLength);
    void reconstruct(int levels);
    void synthesisStep();
    void release();
    bool saveTransform(const QString &path, const double *details, const double *approximation,
                       const DataHeader &header);

    double *transformBuffer() { return m_transform.empty() ? nullptr : m_transform.data(); }
    const double *transformBuffer() const { return m_transform.empty() ? nullptr : m_transform.data(); }
    int currentLength() const { return m_currentLength; }
    int fullLength() const { return m_fullLength; }
    int levelCounter() const { return m_levelCounter; }
    int detailPosition() const { return m_detailPosition; }
    int detailTotal() const { return m_detailTotal; }
    int approximationLength() const { return m_approximationLength; }

    const std::vector<double> &filter(FilterIndex which) const { return m_filters[which]; }
    int filterTapCount(FilterIndex which) const { return int(m_filters[which].size()); }
    int filterOffset(FilterIndex which) const { return m_offsets[which]; }

private:
    struct Tap
    {
        int shift; // j: the tap meets band sample i - j
        double coefficient;
    };
    void buildSynthesisTaps();

    std::vector<double> m_filters[4];
    int m_offsets[4] = {0, 0, 0, 0};
    std::vector<Tap> m_synthesisTaps[2][2]; // [parity][low/high]

    int m_levelCounter = 0;
    std::vector<int> m_table;
    int m_fullLength = 0;
    int m_currentLength = 0;
    std::vector<double> m_transform;
    std::vector<double> m_work;
    int m_detailPosition = 0;
    int m_detailTotal = 0;
    int m_approximationLength = 0;
};
