/*
 * Finds QRS complexes, P and T waves and Q/R/S peaks in a single-lead ECG, and turns them into
 * annotation tables, rate series and files. Detection prefilters a copy of the signal with a
 * Gaussian-derivative CWT, then a wavelet decomposition with blockwise thresholding and a zeroed
 * approximation; it reads nonzero samples as activity. walkQrs turns that mask into onset/end
 * pairs and keeps noise onsets in members. annotateWaves must run after detection: searchWaves
 * reads those noise onsets and stores one T and one P triple per gap, classifyComplex may clear
 * triples, and buildAnnotationTable merges it all. SignalSource overloads do the same work block
 * by block.
 */
#include "signal/wavelet/EcgAnnotation.h"

#include "signal/wavelet/CWT.h"
#include "signal/wavelet/EcgDenoise.h"
#include "signal/wavelet/FWT.h"
#include "signal/wavelet/WaveletBlocks.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// True when none of the `count` flags starting at `from` is set. The caller must keep from + count
// within the vector, because nothing here checks the bound.
bool allZero(const std::vector<bool> &active, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        if (active[std::size_t(i)])
            return false;
    return true;
}

// Positions (relative) of the last minimum and the last maximum of `count` values.
void lastExtremes(const double *x, int count, int &minPos, int &maxPos)
{
    // The tests use ==, so ties go to the last occurrence. For {1, 3, -2, 3, -2}, minPos is 4 and
    // maxPos is 3. The -1 is left only when no value compares equal to the extremes.
    double mn = 0.0, mx = 0.0;
    Signal::minMax(x, count, mn, mx);
    minPos = maxPos = -1;
    for (int i = 0; i < count; ++i) {
        if (x[i] == mn)
            minPos = i;
        if (x[i] == mx)
            maxPos = i;
    }
}

// First position p in a .. b-1 (relative to the window start) where the transform
// reaches zero coming from the sign it has at a; -1 when there is none.
int zeroCrossing(const double *w, int a, int b)
{
    // Zero counts as the negative side, so the scan stops at the first sample of the other sign.
    // From a = 0 over {-2, -1, 0.5}, it returns 2.
    const bool fromNegative = w[a] <= 0.0;
    for (int p = a; p < b; ++p) {
        if (fromNegative ? w[p] >= 0.0 : w[p] <= 0.0)
            return p;
    }
    return -1;
}

bool oppositeSigns(double u, double v)
{
    // Strict on both sides: a zero in either value gives false, so a flat extreme never passes as
    // a wave lobe.
    return (u < 0.0 && v > 0.0) || (u > 0.0 && v < 0.0);
}

// Whether the detector's windows at the rate fit an int beside the signal
// length, so that no sample index it forms can overflow: the longest complex,
// the quiet gap after it (0.1 s when the rate leaves it under one sample),
// half a second of search, the 0.1 s skip step. False for a rate that is not
// a number or not finite.
bool windowsFit(const EcgAnnotationParams &p, double fs, int n)
{
    // The gap is in seconds. A maximum rate of 250 and a QRS width of 0.1 give 0.24 - 0.1 = 0.14
    // s. Half a second always enters the maximum, so it covers walkQrs's 0.1 s fallback gap and
    // skip step as well.
    const double gap = p.maxHeartRate > 0 ? 60.0 / double(p.maxHeartRate) - p.maxQrsWidth : 0.0;
    const double longest = std::max({0.5, p.maxQrsWidth, gap}) * fs;
    return longest <= double(std::numeric_limits<int>::max() - n);
}

// Ratio of the shorter side of z to the longer side within a..b. For a = 10, z = 14, b = 20, it is
// 4 / 6 ≈ 0.67. It is 0 when both sides are empty.
double symmetry(int a, int z, int b)
{
    const int left = z - a, right = b - z;
    const int hi = std::max(left, right);
    return hi > 0 ? double(std::min(left, right)) / double(hi) : 0.0;
}

} // namespace

// With a null pointer, m_params keeps the defaults it was built with.
EcgAnnotation::EcgAnnotation(const EcgAnnotationParams *params)
{
    if (params)
        m_params = *params;
}

EcgAnnotation::~EcgAnnotation() = default;

// Only the listed codes and every code above 50 count as beats. beatSequence and saveHeartRates
// take their beats from this test.
bool EcgAnnotation::isBeatCode(int code)
{
    return (code >= 1 && code <= 13) || code == 34 || code == 35 || code == 38 || code == 39 || code == 41 ||
           code == 46 || code > 50;
}

// A noise or artefact entry breaks the chain of beats, so no rate is formed across it.
bool EcgAnnotation::isBreakCode(int code)
{
    return code == CodeNoise || code == CodeArtefact;
}

// ---------------------------------------------------------------------------
// QRS pre-filter and detection

bool EcgAnnotation::prefilterQrs(double *signal, int n, const QString &folder, double fs)
{
    // The first level's two-second blocks are fs samples long: a rate past
    // what an int holds (or not a number) is refused before anything is
    // derived from it.
    if (!signal || n < 1 || !(fs > 0.0) || !(fs <= double(std::numeric_limits<int>::max())))
        return false;
    // The number of wavelet levels grows with the rate: ceil(log2(fs / 23)) - 2. At 250 Hz,
    // log2(10.87) = 3.44 gives 4 - 2 = 2. At 1000 Hz it gives 6 - 2 = 4. Any rate of 46 Hz or less
    // gives a negative count, which is refused further down.
    const int levels = int(std::ceil(std::log(fs / 23.0) / std::log(2.0))) - 2;
    // The reconstruction keeps whole blocks of 2^levels samples; a signal
    // shorter than one block has nothing to keep.
    if (levels >= 0 && (1 << levels) > n)
        return false;
    {
        // A single-scale transform at qrsFilterFrequency replaces the samples. The scope ends the
        // CWT object before the FWT below is set up.
        CWT cwt;
        cwt.prepare(n, CWT::Gaussian1, 0.0, fs);
        const double *out = cwt.transform(signal, 1, m_params.qrsFilterFrequency, 0.0, 0.0);
        if (!out)
            return false;
        std::copy(out, out + n, signal);
        cwt.release();
    }

    QString file = folder + QStringLiteral("/inter1.flt");
    // The squared variant also switches to a different filter file. The output must match the
    // filter that prefilterInBlocks plans its pieces with.
    if (m_params.squaredQrsFilter == 1) {
        // square with the sign kept, halved
        for (int i = 0; i < n; ++i)
            signal[i] = 0.5 * signal[i] * std::fabs(signal[i]);
        // Signed squaring: -2 becomes -2 and 3 becomes 4.5, so large deflections stand out more
        // than small ones.
        file = folder + QStringLiteral("/bior13.flt");
    }

    FWT fwt;
    if (!fwt.prepare(file, signal, n))
        return false;
    if (levels < 0)
        return false;
    // The buffer holds the approximation first, then the detail bands from n - detailTotal onward.
    // The loop below walks them from level `levels` down to 1, taking each length from `bands` in
    // the same order.
    fwt.decompose(levels);
    const std::vector<int> &bands = fwt.detailLengths(levels, n);
    int detailTotal = 0, approximation = 0;
    FWT::bandSizes(levels, n, detailTotal, approximation);
    double *buffer = fwt.transformBuffer();
    double *band = buffer + (n - detailTotal);
    for (int k = levels, i = 0; k >= 1; --k, ++i) {
        // Each threshold block covers two seconds at that level's rate fs / 2^k. At 360 Hz that is
        // 360 coefficients at level 1 and 180 at level 2.
        const int blockLength = int(2.0 * fs / double(1L << k));
        const int size = bands[std::size_t(i)];
        Signal::thresholdBlocks(band, size, blockLength, Signal::Minimax, false);
        band += size;
    }
    // Zeroing the approximation removes the slowest content. Samples whose contributing
    // coefficients were all thresholded to zero then reconstruct as exactly 0.0, which the
    // detector reads as quiet.
    std::fill(buffer, buffer + approximation, 0.0);
    fwt.reconstruct(levels);
    // Only whole blocks of 2^levels samples come back. With n = 1001 and levels = 2, 1000 samples
    // are copied and the last one is set to zero.
    const int rebuilt = (n >> levels) << levels;
    std::copy(buffer, buffer + rebuilt, signal);
    std::fill(signal + rebuilt, signal + n, 0.0);
    fwt.release();
    return true;
}

// Builds the same activity mask as prefilterQrs over the whole signal, but from overlapping pieces
// read from the source. A piece's edges fall in margins that are read and then dropped.
bool EcgAnnotation::prefilterInBlocks(const SignalSource &signal, const QString &folder, double fs,
                                      int blockSamples, std::vector<bool> &active)
{
    using namespace WaveletBlocks;
    const int n = signal.length();
    active.assign(std::size_t(n), false);
    // Whatever the whole signal is refused for is refused here.
    if (n < 1 || !(fs > 0.0) || !(fs <= double(std::numeric_limits<int>::max())))
        return false;
    const int levels = int(std::ceil(std::log(fs / 23.0) / std::log(2.0))) - 2;
    if (levels >= 0 && (1 << levels) > n)
        return false;

    BlockPlan plan;
    if (levels >= 0 && levels <= 24) {
        // The piece alignment is a common multiple of 2^levels and each level's 2^k × blockLength,
        // bounded by kLargestUnit. Shifting a piece by a multiple of it moves every level by whole
        // threshold blocks. At 360 Hz with two levels, 4, 720 and 720 give 720.
        qint64 unit = qint64(1) << levels;
        for (int k = 1; k <= levels && unit > 0; ++k) {
            const int blockLength = int(2.0 * fs / double(1L << k));
            if (blockLength >= 1)
                unit = commonMultiple(unit, (qint64(1) << k) * blockLength, kLargestUnit);
        }
        // The wavelet's reach, when it is cut well within a piece.
        CWT probe;
        // A transform of 2^16 zeros only serves to ask the CWT how far its wavelet reaches. A
        // block plan is built only when the wavelet reports a cut.
        const int probeLength = 1 << 16;
        std::vector<double> zeros(std::size_t(probeLength), 0.0);
        probe.prepare(probeLength, CWT::Gaussian1, 0.0, fs);
        const bool cut = probe.transform(zeros.data(), 1, m_params.qrsFilterFrequency, 0.0, 0.0) && probe.waveletCut();
        const QString file =
            folder + (m_params.squaredQrsFilter == 1 ? QStringLiteral("/bior13.flt") : QStringLiteral("/inter1.flt"));
        if (cut)
            plan = blockPlan(unit, probe.waveletHalfLength(), largestTapCount(file), levels, blockSamples);
    }

    std::vector<double> piece;
    // Without a usable plan, or when the signal fits in one block plus both margins, the whole
    // signal is filtered at once.
    if (!plan.valid() || qint64(n) <= plan.block + 2 * plan.margin) {
        piece.resize(std::size_t(n));
        signal.read(0, n, piece.data());
        if (!prefilterQrs(piece.data(), n, folder, fs))
            return false;
        for (int i = 0; i < n; ++i)
            active[std::size_t(i)] = piece[std::size_t(i)] != 0.0;
        return true;
    }
    bool ok = true;
    // Only the kept range of each piece goes into the mask. After the first failure, the remaining
    // pieces are skipped, and the mask keeps the false values it was assigned for the rest.
    forEachPiece(plan, n, [&](int readFrom, int readTo, int keptFrom, int keptTo) {
        if (!ok)
            return;
        const int length = readTo - readFrom;
        piece.resize(std::size_t(length));
        signal.read(readFrom, length, piece.data());
        if (!prefilterQrs(piece.data(), length, folder, fs)) {
            ok = false;
            return;
        }
        for (int i = keptFrom; i < keptTo; ++i)
            active[std::size_t(i)] = piece[std::size_t(i - readFrom)] != 0.0;
    });
    return ok;
}

AnnotationEntry *EcgAnnotation::detectQrs(const double *signal, int n, const QString &folder, double fs)
{
    if (!signal || n < 1 || !(fs > 0.0) || !windowsFit(m_params, fs, n))
        return nullptr;
    // The filter works on a copy, so the caller's samples are not changed. A null folder skips the
    // prefilter and treats the input as already filtered.
    std::vector<double> x(signal, signal + n);
    if (!folder.isNull() && !prefilterQrs(x.data(), n, folder, fs))
        return nullptr;
    std::vector<bool> active(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        active[std::size_t(i)] = x[std::size_t(i)] != 0.0;
    // Swapping with an empty vector releases the copy before the walk, leaving only the bit mask
    // in memory.
    std::vector<double>().swap(x);
    return walkQrs(active, fs);
}

AnnotationEntry *EcgAnnotation::detectQrs(const SignalSource &signal, const QString &folder, double fs,
                                          int blockSamples)
{
    const int n = signal.length();
    if (n < 1 || !(fs > 0.0) || !windowsFit(m_params, fs, n))
        return nullptr;
    std::vector<bool> active;
    if (folder.isNull()) {
        active.resize(std::size_t(n));
        // Without filtering, the source is read in spans of blockSamples (at least one sample
        // each) and only its nonzero pattern is kept.
        SampleWindow window(signal, blockSamples);
        for (int from = 0; from < n;) {
            const int to = int(std::min<qint64>(n, qint64(from) + std::max(blockSamples, 1)));
            const double *x = window.span(from, to);
            for (int i = from; i < to; ++i)
                active[std::size_t(i)] = x[i - from] != 0.0;
            from = to;
        }
    } else if (!prefilterInBlocks(signal, folder, fs, blockSamples, active)) {
        return nullptr;
    }
    return walkQrs(active, fs);
}

// Turns the activity mask into QRS onset/end pairs in m_qrs. Stretches that stay active beyond the
// longest complex and the following gap go into m_noiseOnsets instead. The returned pointer stays
// valid until the next walk.
AnnotationEntry *EcgAnnotation::walkQrs(const std::vector<bool> &active, double fs)
{
    const int n = int(active.size());
    m_qrs.clear();
    m_qrsCount = 0;

    // The gap is the shortest quiet time after a complex that the maximum rate allows. When it is
    // under one sample, or the rate is zero, 0.1 s is used. maxHeartRate is then rewritten, which
    // changes the limits used by every later method: a width of 0.12 s gives int(60 / 0.22) = 272.
    double gap = m_params.maxHeartRate > 0 ? 60.0 / double(m_params.maxHeartRate) - m_params.maxQrsWidth : 0.0;
    if (!(gap * fs >= 1.0)) {
        gap = 0.1;
        m_params.maxHeartRate = int(60.0 / (m_params.maxQrsWidth + 0.1));
    }
    // At 250 Hz, with a maximum rate of 250 and a width of 0.1 s, G = 35, H = 125 and W = 25
    // samples.
    const int G = int(gap * fs);
    const int H = int(0.5 * fs);
    const int W = int(m_params.maxQrsWidth * fs);
    const double Wmin = m_params.minQrsWidth * fs;

    std::vector<int> pos;
    int i = 0;
    // A signal that starts active would start with a cut complex. The walk skips ahead in 0.1 s
    // steps until it lands on a quiet sample.
    if (active[0]) {
        const int step = std::max(1, int(0.1 * fs));
        while (i < n && active[std::size_t(i)])
            i += step;
    }
    while (i < n && !active[std::size_t(i)])
        ++i;
    if (i < n) {
        int p = i;
        // `pos` holds onsets and ends in turn. An onset is taken one sample before the first
        // active one.
        pos.push_back(p - 1);
        int d = p;
        int lastNoiseSlot = 0;
        for (;;) {
            const int h = std::min(d + W, n - 1);
            // The window of the longest complex plus the gap would pass the end. The pending onset
            // is dropped, because its end cannot be confirmed.
            if (h + G >= n) {
                pos.pop_back();
                break;
            }
            if (allZero(active, h, G)) {
                // The end is found by backing up from the width limit to the last active sample.
                // It is placed two samples after it.
                int q = h;
                while (q > 0 && !active[std::size_t(q)])
                    --q;
                const int e = q + 2;
                // A complex no wider than the minimum width is dropped together with its onset.
                if (double(e - pos.back() - 1) > Wmin)
                    pos.push_back(e);
                else
                    pos.pop_back();
                // Less than half a second left after the gap is too little for a complex and its
                // waves, so the walk stops.
                if (n - (h + G) < H)
                    break;
                int j = h + G;
                while (j < n && !active[std::size_t(j)])
                    ++j;
                if (j >= n || n - j < H)
                    break;
                p = j;
                pos.push_back(p - 1);
                d = p + 1;
                if (d >= n)
                    break;
            } else {
                // still active after the longest complex and the gap: noise
                const int onset = pos.back();
                pos.pop_back();
                const int slot = int(pos.size());
                if (slot != lastNoiseSlot)
                    m_noiseOnsets.push_back(onset);
                lastNoiseSlot = slot;
                int s = h;
                bool quiet = false;
                // The walk moves in steps of G samples until it finds a fully quiet G-long
                // stretch. The next active sample after that stretch starts a new onset.
                while (s < n - G) {
                    if (allZero(active, s, G)) {
                        quiet = true;
                        break;
                    }
                    s += G;
                }
                if (!quiet)
                    break;
                int j = s;
                while (j < n && !active[std::size_t(j)])
                    ++j;
                if (j >= n)
                    break;
                p = j;
                pos.push_back(p - 1);
                d = p + 1;
                if (d >= n)
                    break;
            }
        }
    }

    // Integer division drops an onset that was left without an end.
    m_qrsCount = int(pos.size() / 2);
    if (m_qrsCount < 1)
        return nullptr;
    m_qrs.resize(std::size_t(2 * m_qrsCount));
    for (int k = 0; k < m_qrsCount; ++k) {
        // Entries alternate between the onset, coded as normal, and the end, so complex k sits at
        // indices 2k and 2k + 1.
        m_qrs[std::size_t(2 * k)] = {pos[std::size_t(2 * k)], CodeNormal, -1};
        m_qrs[std::size_t(2 * k + 1)] = {pos[std::size_t(2 * k + 1)], CodeQrsEnd, -1};
    }
    return m_qrs.data();
}

// ---------------------------------------------------------------------------
// Ectopic beats

void EcgAnnotation::markEctopicBeats(AnnotationEntry *qrs, int K, double fs)
{
    // At least three complexes are needed: the first beats borrow rr[1], and the last interval
    // copies rr[K - 2].
    if (!qrs || K <= 2 || !(fs > 0.0))
        return;
    std::vector<double> rr(static_cast<std::size_t>(K));
    // rr[k] is the time in seconds from the onset of beat k to the onset of beat k + 1.
    for (int k = 0; k < K - 1; ++k)
        rr[std::size_t(k)] = double(qrs[2 * (k + 1)].sample - qrs[2 * k].sample) / fs;
    rr[std::size_t(K - 1)] = rr[std::size_t(K - 2)];

    auto inRange = [this](double interval) {
        const double hr = 60.0 / interval;
        return hr >= m_params.minHeartRate && hr <= m_params.maxHeartRate;
    };
    for (int m = 0; m < K; ++m) {
        double a, b, c;
        if (m == 0) {
            a = rr[1];
            b = rr[0];
            c = rr[0];
        } else if (m == 1) {
            a = rr[1];
            b = rr[0];
            c = rr[1];
        } else {
            // b is the interval before beat m, a is the one before that, and c is the one after. A
            // triple is judged only when all three rates lie within the configured range.
            a = rr[std::size_t(m - 2)];
            b = rr[std::size_t(m - 1)];
            c = rr[std::size_t(m)];
        }
        if (!inRange(a) || !inRange(b) || !inRange(c))
            continue;
        // Premature beat: b is more than 15 % shorter than both neighbours. For a = 0.8, b = 0.6
        // and c = 0.9, the limit 0.69 is exceeded by both, so the beat is marked. Pause: two
        // similar short intervals followed by one over 2.4 times their sum, such as 0.5, 0.55 and
        // 2.6.
        const bool early = a > 1.15 * b && c > 1.15 * b;
        const bool pause = std::fabs(a - b) < 0.3 && a < 0.8 && b < 0.8 && c > 2.4 * (a + b);
        if (early || pause)
            qrs[2 * m].code = CodeEctopic;
    }
}

// ---------------------------------------------------------------------------
// P and T waves

void EcgAnnotation::searchWaves(SampleWindow &window, const AnnotationEntry *qrs, int K, double fs)
{
    m_tWaves.clear();
    m_pWaves.clear();
    m_tCount = m_pCount = 0;
    std::size_t noiseIndex = 0;
    // Every gap between complexes k and k + 1 adds exactly one T triple and one P triple, with
    // zeros when no wave is found. buildAnnotationTable and classifyComplex index both lists as 3
    // × k.
    auto zeros = [](std::vector<int> &list) { list.insert(list.end(), 3, 0); };

    for (int k = 0; k + 1 < K; ++k) {
        const int onset = qrs[2 * k].sample;
        const int end = qrs[2 * k + 1].sample;
        const int next = qrs[2 * (k + 1)].sample;

        bool noisy = false;
        // A noise onset strictly inside the gap after this complex rules out waves there.
        // noiseIndex advances by one for each noisy gap.
        for (std::size_t j = noiseIndex; j < m_noiseOnsets.size(); ++j) {
            if (m_noiseOnsets[j] > end && m_noiseOnsets[j] < next) {
                noisy = true;
                break;
            }
        }
        if (noisy) {
            zeros(m_tWaves);
            zeros(m_pWaves);
            ++noiseIndex;
            continue;
        }
        // The rate is taken onset to onset: 200 samples at 250 Hz give 0.8 s, or 75 bpm. The upper
        // limit is 20 below the maximum rate.
        const double hr = 60.0 / (double(next - onset) / fs);
        if (hr < m_params.minHeartRate || hr > m_params.maxHeartRate - 20) {
            zeros(m_tWaves);
            zeros(m_pWaves);
            continue;
        }

        // Both waves lie between the end of complex k and the onset of the
        // next: s[i] is sample end + i.
        const double *const s = next > end ? window.span(end, next) : nullptr;
        // T wave after complex k
        bool tFound = false;
        int tEnd = 0;
        {
            // The T window runs from the QRS end up to the longest QT minus this complex's width,
            // and no further than the next onset.
            int L = int(m_params.maxQt * fs - double(end - onset));
            if (next - end < L)
                L = next - end;
            if (L > 0) {
                CWT cwt;
                cwt.prepare(L, m_params.gaussianTWave == 1 ? CWT::Gaussian : CWT::Gaussian1, 0.0, fs);
                const double *w = cwt.transform(s, 1, m_params.tFilterFrequency, 0.0, 0.0);
                if (w) {
                    int minPos, maxPos;
                    lastExtremes(w, L, minPos, maxPos);
                    // The last extreme of each sign bounds the wave. It is accepted only if the
                    // two lobes have opposite signs, the wave lasts at least 90 ms, and
                    // onset-to-T-end lies within the QT limits.
                    const int ra = std::min(minPos, maxPos), rb = std::max(minPos, maxPos);
                    const int a = end + ra, b = end + rb;
                    if (ra >= 0 && oppositeSigns(w[ra], w[rb]) && double(b - a) >= 0.09 * fs &&
                        m_params.minQt * fs <= double(b - onset) && double(b - onset) <= m_params.maxQt * fs) {
                        const int rz = zeroCrossing(w, ra, rb);
                        // The zero crossing must sit near the middle, with the shorter side at
                        // least 40 % of the longer one.
                        if (rz >= 0 && symmetry(a, end + rz, b) >= 0.4) {
                            const int z = end + rz;
                            int pMax = a, pMin = a;
                            for (int p = a; p < b; ++p) {
                                if (s[p - end] > s[pMax - end])
                                    pMax = p;
                                if (s[p - end] < s[pMin - end])
                                    pMin = p;
                            }
                            // The peak is whichever lies closer to the wave's middle: the signal
                            // extreme nearest that middle, or the zero crossing. With a = 100 and
                            // b = 160, the middle is 130; a maximum at 128 beats a crossing at
                            // 135.
                            const int middle = a + (b - a) / 2;
                            const int dMax = std::abs(pMax - middle), dMin = std::abs(pMin - middle);
                            const int candidate = dMax < dMin ? pMax : pMin;
                            const int peak = std::abs(candidate - middle) < std::abs(z - middle) ? candidate : z;
                            m_tWaves.insert(m_tWaves.end(), {a, peak, b});
                            ++m_tCount;
                            tFound = true;
                            tEnd = b;
                        }
                    }
                }
                cwt.release();
            }
            if (!tFound)
                zeros(m_tWaves);
        }

        // P wave before complex k + 1
        {
            // The P window spans at most maxPq before the next onset. When a T wave was found, the
            // window starts no earlier than 40 ms after its end. At 250 Hz, with next = 1000, tEnd
            // = 960 and maxPq = 0.2 s, L shrinks from 50 to 30 samples.
            const int margin = int(0.04 * fs);
            int L = int(m_params.maxPq * fs);
            if (next - end <= L)
                L = next - end;
            if (tFound && next - L - margin < tEnd)
                L = next - margin - tEnd;
            bool pFound = false;
            if (double(L) > 0.03 * fs) {
                const int start = next - L;
                CWT cwt;
                cwt.prepare(L, CWT::Gaussian1, 0.0, fs);
                const double *w = cwt.transform(s + (start - end), 1, m_params.pFilterFrequency, 0.0, 0.0);
                if (w) {
                    int minPos, maxPos;
                    lastExtremes(w, L, minPos, maxPos);
                    const int ra = std::min(minPos, maxPos), rb = std::max(minPos, maxPos);
                    const int a = start + ra, b = start + rb;
                    // A P wave must last between 30 and 150 ms, and its onset must lie within the
                    // PQ limits before the next complex. Its peak is the zero crossing.
                    if (ra >= 0 && oppositeSigns(w[ra], w[rb]) && double(b - a) >= 0.03 * fs &&
                        double(b - a) <= 0.15 * fs && m_params.minPq * fs <= double(next - a) &&
                        double(next - a) <= m_params.maxPq * fs) {
                        const int rz = zeroCrossing(w, ra, rb);
                        if (rz >= 0 && symmetry(a, start + rz, b) >= double(0.4f)) {
                            m_pWaves.insert(m_pWaves.end(), {a, start + rz, b});
                            ++m_pCount;
                            pFound = true;
                        }
                    }
                }
                cwt.release();
            }
            if (!pFound)
                zeros(m_pWaves);
        }
    }
}

// ---------------------------------------------------------------------------
// QRS morphology

void EcgAnnotation::classifyComplexes(const double *signal, int n, const QString &folder, AnnotationEntry *qrs,
                                      int K, double fs)
{
    // Three slots per complex, for Q, R and S. A zero position means the slot is empty.
    m_slotPos.assign(std::size_t(3 * std::max(K, 0)), 0);
    m_slotCode.assign(std::size_t(3 * std::max(K, 0)), 0);
    m_slotCount = 0;
    if (K < 1)
        return;
    std::vector<double> x(signal, signal + n);
    {
        EcgDenoise denoise;
        // The baseline is removed from a copy. When removal fails, no complex is classified and
        // every slot stays empty.
        denoise.setSignal(folder, x.data(), n, fs, true);
        if (!denoise.removeBaseline())
            return;
    }
    for (int i = 0; i < K; ++i)
        classifyComplex(x.data(), 0, n, qrs, K, i);
}

void EcgAnnotation::classifyComplexesInBlocks(const SignalSource &signal, const QString &folder,
                                              AnnotationEntry *qrs, int K, double fs, int blockSamples)
{
    m_slotPos.assign(std::size_t(3 * std::max(K, 0)), 0);
    m_slotCode.assign(std::size_t(3 * std::max(K, 0)), 0);
    m_slotCount = 0;
    if (K < 1)
        return;
    const int n = signal.length();
    // The baseline-free samples from `origin` on that a complex still to
    // classify may need: the complexes come in ascending order.
    std::vector<double> x;
    int origin = 0;
    int next = 0;
    const auto classifyReady = [&](bool all) {
        for (; next < K; ++next) {
            const int o = qrs[2 * next].sample, e = qrs[2 * next + 1].sample;
            if (!(o < 0 || e >= n || e < o)) {
                if (!all && e >= origin + int(x.size()))
                    break;
                if (o < origin)
                    continue; // not in ascending order: no table of the detector
            }
            classifyComplex(x.data(), origin, n, qrs, K, next);
        }
        // Samples before the next complex's onset can no longer be needed. They are dropped, and
        // origin moves with them.
        const int keep = next < K ? std::clamp(qrs[2 * next].sample, origin, origin + int(x.size())) : origin;
        x.erase(x.begin(), x.begin() + (keep - origin));
        origin = keep;
    };
    const bool ok = EcgDenoise::removeBaselineInBlocks(folder, signal, fs, true, blockSamples,
                                                       [&](int from, int count, const double *values) {
                                                           // An empty buffer restarts at the block just
                                                           // delivered, so origin always matches x[0].
                                                           if (x.empty())
                                                               origin = from;
                                                           x.insert(x.end(), values, values + count);
                                                           classifyReady(false);
                                                       });
    // After a failed baseline pass, the complexes not yet reached stay unclassified.
    if (ok)
        classifyReady(true);
}

void EcgAnnotation::classifyComplex(const double *samples, int origin, int n, AnnotationEntry *qrs, int K, int i)
{
    const int o = qrs[2 * i].sample, e = qrs[2 * i + 1].sample, w = e - o;
    if (o < 0 || e >= n || w < 0)
        return;
    const double A = m_params.minQrsWaveAmplitude;
    // x(p) is sample p of the baseline-free signal
    const auto x = [samples, origin](int p) { return samples[p - origin]; };

    // first position in from+1 .. to-1 holding v; 0 when none
    auto firstAt = [&x](int from, int to, double v) {
        for (int p = from + 1; p <= to - 1; ++p)
            if (x(p) == v)
                return p;
        return 0;
    };
    // Looks for a wave of the given sign between two positions. Its extreme must not be at either
    // end, and it must differ by at least 0.05 from the reference sample u.
    auto secondary = [&](int from, int to, int u, bool negative) {
        if (to - from < 2)
            return 0;
        double mn = 0.0, mx = 0.0;
        Signal::minMax(samples + (from - origin), to - from + 1, mn, mx);
        const double m = negative ? mn : mx;
        if (negative ? m > 0.0 : m < 0.0)
            return 0;
        if (m == x(from) || m == x(to) || std::fabs(m - x(u)) < 0.05)
            return 0;
        return firstAt(from, to, m);
    };

    double mn = 0.0, mx = 0.0;
    Signal::minMax(samples + (o - origin), w + 1, mn, mx);
    const double xo = x(o), xe = x(e);
    int plus = 0, minus = 0;
    // A positive and a negative peak are each taken only inside the complex, away from its ends,
    // in a complex at least two samples wide, and when they reach minQrsWaveAmplitude.
    if (mx >= 0.0 && mx != xo && mx != xe && w >= 2 && mx >= A)
        plus = firstAt(o, e, mx);
    if (mn <= 0.0 && mn != xo && mn != xe && w >= 2 && -mn >= A)
        minus = firstAt(o, e, mn);

    int q = 0, r = 0, s = 0;
    // With only a positive peak, it is R; Q and S are searched as negative waves before and after
    // it. With only a negative peak, it is S, with an R searched before it.
    if (plus && !minus) {
        r = plus;
        q = secondary(o, plus, o, true);
        s = secondary(plus, e, e, true);
    } else if (minus && !plus) {
        s = minus;
        r = secondary(o, minus, o, false);
    } else if (plus && minus) {
        // With both peaks: a dip after the rise gives R then S. A dip before a taller rise gives Q
        // then R. A dip before a smaller rise keeps the rise as R and the dip as S.
        if (minus >= plus) {
            r = plus;
            s = minus;
            q = secondary(o, plus, o, true);
        } else if (x(plus) > -x(minus)) {
            q = minus;
            r = plus;
            s = secondary(plus, e, e, true);
        } else {
            r = plus;
            s = minus;
        }
    } else {
        // Neither peak means an artefact. The P triple before this complex and the T triple after
        // it are cleared, which requires searchWaves to have run first.
        qrs[2 * i].code = CodeArtefact;
        if (i > 0 && m_pWaves[std::size_t(3 * (i - 1))] != 0) {
            std::fill_n(m_pWaves.begin() + 3 * (i - 1), 3, 0);
            --m_pCount;
        }
        if (i < K - 1 && m_tWaves[std::size_t(3 * i)] != 0) {
            std::fill_n(m_tWaves.begin() + 3 * i, 3, 0);
            --m_tCount;
        }
        return;
    }
    const int found[3] = {q, r, s};
    const int big[3] = {CodeQ, CodeR, CodeS};
    const int small[3] = {CodeSmallQ, CodeSmallR, CodeSmallS};
    for (int k = 0; k < 3; ++k) {
        if (!found[k])
            continue;
        m_slotPos[std::size_t(3 * i + k)] = found[k];
        // The code size follows the amplitude: 0.8 gives the capital code, and 0.3 gives the small
        // one.
        m_slotCode[std::size_t(3 * i + k)] = std::fabs(x(found[k])) > 0.5 ? big[k] : small[k];
        ++m_slotCount;
    }
}

AnnotationEntry *EcgAnnotation::annotateWaves(const double *signal, int n, const QString &folder,
                                              AnnotationEntry *qrs, int K, double fs)
{
    m_annotations.clear();
    m_annotationCount = 0;
    if (!signal || !qrs || K < 1 || n < 1 || !(fs > 0.0))
        return nullptr;

    // Waves are searched before classification because classifyComplex may clear wave triples.
    SampleWindow window(signal, n);
    searchWaves(window, qrs, K, fs);
    classifyComplexes(signal, n, folder, qrs, K, fs);
    return buildAnnotationTable(qrs, K);
}

AnnotationEntry *EcgAnnotation::annotateWaves(const SignalSource &signal, const QString &folder, AnnotationEntry *qrs,
                                              int K, double fs, int blockSamples)
{
    m_annotations.clear();
    m_annotationCount = 0;
    const int n = signal.length();
    if (!qrs || K < 1 || n < 1 || !(fs > 0.0))
        return nullptr;

    {
        // The scope ends the window before the baseline pass reads the source again.
        SampleWindow window(signal, blockSamples);
        searchWaves(window, qrs, K, fs);
    }
    classifyComplexesInBlocks(signal, folder, qrs, K, fs, blockSamples);
    return buildAnnotationTable(qrs, K);
}

AnnotationEntry *EcgAnnotation::buildAnnotationTable(AnnotationEntry *qrs, int K)
{
    const int total = m_slotCount + 2 * K + 3 * (m_tCount + m_pCount);
    if (total <= K)
        return nullptr;
    // The extra K entries leave room for noise markers: at most one per gap and one after the last
    // complex.
    m_annotations.reserve(std::size_t(total + K));

    auto push = [this](int sample, int code) { m_annotations.push_back({sample, code, -1}); };
    // Each complex is written as its onset, the filled Q, R, S slots in that slot order, and then
    // its end.
    auto pushComplex = [&](int i) {
        m_annotations.push_back(qrs[2 * i]);
        for (int k = 0; k < 3; ++k)
            if (m_slotPos[std::size_t(3 * i + k)])
                push(m_slotPos[std::size_t(3 * i + k)], m_slotCode[std::size_t(3 * i + k)]);
        m_annotations.push_back(qrs[2 * i + 1]);
    };

    std::size_t noiseIndex = 0;
    for (int i = 0; i + 1 < K; ++i) {
        pushComplex(i);
        const std::size_t t = std::size_t(3 * i);
        const bool hasT = m_tWaves[t] != 0;
        const bool hasP = m_pWaves[t] != 0;
        if (hasT) {
            push(m_tWaves[t], CodeTOnset);
            push(m_tWaves[t + 1], CodeT);
            push(m_tWaves[t + 2], CodeTEnd);
        }
        if (hasP) {
            push(m_pWaves[t], CodePOnset);
            push(m_pWaves[t + 1], CodeP);
            push(m_pWaves[t + 2], CodePEnd);
        }
        // A gap with neither wave gets a marker for the first unused noise onset that lies
        // strictly inside it.
        if (!hasT && !hasP) {
            const int end = qrs[2 * i + 1].sample, next = qrs[2 * (i + 1)].sample;
            for (std::size_t j = noiseIndex; j < m_noiseOnsets.size(); ++j) {
                if (m_noiseOnsets[j] > end && m_noiseOnsets[j] < next) {
                    push(m_noiseOnsets[j], CodeNoise);
                    ++noiseIndex;
                    break;
                }
            }
        }
    }
    pushComplex(K - 1);
    // A noise onset left over after the last complex is written as well.
    if (noiseIndex < m_noiseOnsets.size() && m_noiseOnsets[noiseIndex] > qrs[2 * (K - 1) + 1].sample)
        push(m_noiseOnsets[noiseIndex], CodeNoise);

    m_annotationCount = int(m_annotations.size());
    return m_annotations.data();
}

// ---------------------------------------------------------------------------
// Heart-rate series

bool EcgAnnotation::sDominant(const AnnotationEntry *table, int count, float factor) const
{
    // S-dominance: S waves outnumber R waves by more than the factor. With factor 1.2 and 10 R
    // waves, 13 S waves are needed.
    int nR = 0, nS = 0;
    for (int i = 0; i < count; ++i) {
        const int c = table[i].code;
        if (c == CodeSmallR || c == CodeR)
            ++nR;
        else if (c == CodeSmallS || c == CodeS)
            ++nS;
    }
    return nS > int(factor * float(nR));
}

// Gives the sample used as the time of the beat at entry j. It prefers an R wave in the next two
// entries. In S-dominant tables it prefers an S wave in the next three, then R. It falls back to
// the onset itself; codeAt gives -1 past the table end.
int EcgAnnotation::referencePosition(const AnnotationEntry *table, int count, int j, bool sDom) const
{
    auto codeAt = [&](int k) { return k < count ? table[k].code : -1; };
    auto isR = [&](int k) { return codeAt(k) == CodeSmallR || codeAt(k) == CodeR; };
    auto isS = [&](int k) { return codeAt(k) == CodeSmallS || codeAt(k) == CodeS; };
    if (!sDom) {
        if (isR(j + 1))
            return table[j + 1].sample;
        if (isR(j + 2))
            return table[j + 2].sample;
        return table[j].sample;
    }
    if (codeAt(j + 1) == CodeQrsEnd)
        return table[j].sample;
    if (isS(j + 1))
        return table[j + 1].sample;
    if (isS(j + 2))
        return table[j + 2].sample;
    if (isS(j + 3))
        return table[j + 3].sample;
    if (isR(j + 1))
        return table[j + 1].sample;
    if (isR(j + 2))
        return table[j + 2].sample;
    return table[j].sample; // does not occur in the annotator's own tables
}

void EcgAnnotation::beatSequence(const AnnotationEntry *table, int count, std::vector<int> &beats,
                                 std::vector<bool> &accepted, double fs) const
{
    beats.clear();
    accepted.clear();
    if (!table || count < 1 || !(fs > 0.0))
        return;
    // accepted[i] judges the interval beats[i] → beats[i + 1]. It is true only when no break entry
    // lies between them and the rate is within range, so it has one element fewer than beats.
    const bool sDom = sDominant(table, count, 1.2f);
    bool haveG = false;
    for (int h = 0; h < count; ++h) {
        const int code = table[h].code;
        if (isBreakCode(code)) {
            haveG = false;
            continue;
        }
        if (!isBeatCode(code))
            continue;
        const int ref = referencePosition(table, count, h, sDom);
        if (!beats.empty()) {
            bool ok = false;
            if (haveG) {
                const double hr = 60.0 / (double(ref - beats.back()) / fs);
                ok = hr >= m_params.minHeartRate && hr <= m_params.maxHeartRate;
            }
            accepted.push_back(ok);
        }
        beats.push_back(ref);
        haveG = true;
    }
}

bool EcgAnnotation::heartRateSequence(const AnnotationEntry *table, int count, std::vector<double> &rates,
                                      std::vector<int> &positions, double fs) const
{
    rates.clear();
    positions.clear();
    std::vector<int> beats;
    std::vector<bool> accepted;
    beatSequence(table, count, beats, accepted, fs);
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        if (!accepted[i])
            continue;
        // Each rate is paired with its earlier beat: 1000 and 1200 at 250 Hz give 0.8 s, or 75
        // bpm, at position 1000.
        rates.push_back(60.0 / (double(beats[i + 1] - beats[i]) / fs));
        positions.push_back(beats[i]);
    }
    return !rates.empty();
}

// ---------------------------------------------------------------------------
// Positions and files

void EcgAnnotation::shiftPositions(int offset)
{
    // Only the QRS and annotation tables move. Noise onsets and the wave and slot lists keep their
    // positions.
    for (AnnotationEntry &e : m_qrs)
        e.sample += offset;
    for (AnnotationEntry &e : m_annotations)
        e.sample += offset;
}

bool EcgAnnotation::writeAnnotationText(const QString &path, const AnnotationEntry *table, int count) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    if (table && count > 0) {
        out << "Samples" << table[0].sample << "\n";
        // Each word packs the code above bit 10 and the interval in the low 10 bits. Code 1 with
        // an interval of 250 gives 1274. The first entry carries interval 0.
        out << "AnnCode" << quint16(table[0].code << 10) << "\n";
        for (int i = 1; i < count; ++i) {
            const int d = table[i].sample - table[i - 1].sample;
            int interval = d;
            // An interval of 1024 or more does not fit in 10 bits. It is written out in decimal
            // first, and the word then carries 0.
            if (d >= 1024) {
                out << d;
                interval = 0;
            }
            const quint16 w = quint16(table[i].code * 1024 + interval);
            out << " [" << w << "]\n";
            // The word is also written as its low and high bytes, as two Latin-1 characters.
            out << QChar(QLatin1Char(char(w & 0xff))) << QChar(QLatin1Char(char(w >> 8))) << "\n";
        }
    }
    out.flush();
    const bool ok = out.status() == QTextStream::Ok;
    file.close();
    // Success requires both the stream and the file to report no error after closing.
    return ok && file.error() == QFileDevice::NoError;
}

bool EcgAnnotation::saveSeries(const QString &path, const std::vector<double> &values, int length, double fs) const
{
    // Returns false only for an empty series. The header rate is values per second of the
    // recording: 100 values over 75000 samples at 250 Hz give 0.33.
    if (values.empty())
        return false;
    DataHeader header;
    header.setDataMagic();
    header.samples = std::int32_t(values.size());
    header.samplingRate = float(double(values.size()) / (double(length) / fs));
    header.bits = 32;
    header.gain = 1;
    Signal::saveFile(path, values.data(), header);
    return true;
}

namespace {
// Its own list of complex codes for the interval series. It differs from isBeatCode, for example
// by including 0 and leaving out 39.
bool isQrsLikeCode(int code)
{
    return (code >= 0 && code <= 13) || code == 34 || code == 35 || code == 38 || code == 41 || code == 46 ||
           code > 50;
}
} // namespace

bool EcgAnnotation::saveQtIntervals(const QString &path, const AnnotationEntry *table, int count, int length,
                                    double fs) const
{
    std::vector<double> values;
    // A QT value runs from the latest QRS-like entry to a later T end: 1000 to 1100 at 250 Hz
    // gives 0.4 s.
    int beat = 0;
    for (int i = 0; table && i < count; ++i) {
        if (isQrsLikeCode(table[i].code))
            beat = table[i].sample;
        else if (table[i].code == CodeTEnd && table[i].sample > beat)
            values.push_back(double(table[i].sample - beat) / fs);
    }
    return saveSeries(path, values, length, fs);
}

bool EcgAnnotation::savePqIntervals(const QString &path, const AnnotationEntry *table, int count, int length,
                                    double fs) const
{
    std::vector<double> values;
    // Resetting the P onset to `length` after each complex means a complex without its own P onset
    // adds no value.
    int pOnset = length;
    for (int i = 0; table && i < count; ++i) {
        if (table[i].code == CodePOnset) {
            pOnset = table[i].sample;
        } else if (isQrsLikeCode(table[i].code)) {
            if (table[i].sample > pOnset)
                values.push_back(double(table[i].sample - pOnset) / fs);
            pOnset = length;
        }
    }
    return saveSeries(path, values, length, fs);
}

bool EcgAnnotation::savePDurations(const QString &path, const AnnotationEntry *table, int count, int length,
                                   double fs) const
{
    std::vector<double> values;
    // The P onset is never reset, so a later P end pairs with the last onset seen.
    int pOnset = -1;
    for (int i = 0; table && i < count; ++i) {
        if (table[i].code == CodePOnset)
            pOnset = table[i].sample;
        else if (table[i].code == CodePEnd && pOnset >= 0) // a "p)" before any "(p" is skipped
            values.push_back(double(table[i].sample - pOnset) / fs);
    }
    return saveSeries(path, values, length, fs);
}

std::vector<double> EcgAnnotation::adjacentHeartRates(const AnnotationEntry *table, int count, double fs,
                                                      bool sDom, bool (*isBreak)(int), bool (*isBeat)(int)) const
{
    std::vector<double> rates;
    // g is the index of the last beat entry. A break resets it, so no rate spans a break, and only
    // rates within the configured range are kept.
    int g = -1;
    for (int h = 0; table && h < count; ++h) {
        const int code = table[h].code;
        if (isBreak(code)) {
            g = -1;
            continue;
        }
        if (!isBeat(code))
            continue;
        if (g >= 0) {
            const double hr = 60.0 / (double(referencePosition(table, count, h, sDom) -
                                             referencePosition(table, count, g, sDom)) / fs);
            if (hr >= m_params.minHeartRate && hr <= m_params.maxHeartRate)
                rates.push_back(hr);
        }
        g = h;
    }
    return rates;
}

bool EcgAnnotation::saveHeartRates(QString &path, const AnnotationEntry *table, int count, int length,
                                   double fs) const
{
    const bool sDom = sDominant(table, count, 1.1f);
    // The path is extended in place, so the caller learns the file name that was used.
    path += sDom ? QStringLiteral("_SS.dat") : QStringLiteral("_RR.dat");
    // the series of heartRateSequence, with the dominance decided at 1.1
    return saveSeries(path, adjacentHeartRates(table, count, fs, sDom, isBreakCode, isBeatCode), length, fs);
}

bool EcgAnnotation::saveNormalHeartRates(QString &path, const AnnotationEntry *table, int count, int length,
                                         double fs) const
{
    const bool sDom = sDominant(table, count, 1.1f);
    path += sDom ? QStringLiteral("_SSn.dat") : QStringLiteral("_RRn.dat");
    // Any listed code resets the chain, and only normal beats form rates. Entries with other codes
    // are passed over without breaking the chain.
    const auto isNormalBreak = [](int code) {
        return code == 0 || (code >= 4 && code <= 14) || code == 16 || code == 34 || code == 35 || code == 38 ||
               code == 46;
    };
    const auto isNormal = [](int code) { return code == CodeNormal; };
    return saveSeries(path, adjacentHeartRates(table, count, fs, sDom, isNormalBreak, isNormal), length, fs);
}
