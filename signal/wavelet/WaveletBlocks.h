#pragma once

#include "signal/wavelet/FWT.h"

#include <QString>

#include <algorithm>

// How a wavelet transform over a whole signal is computed in pieces with the
// same values: every value that a piece keeps depends only on samples inside
// the piece, and every operation on it runs in the same order as over the
// whole signal.
namespace WaveletBlocks {

// Least common multiple, or 0 once it passes `cap`.
inline long long commonMultiple(long long a, long long b, long long cap)
{
    if (a <= 0 || b <= 0)
        return 0;
    long long x = a, y = b;
    while (y != 0) {
        const long long t = x % y;
        x = y;
        y = t;
    }
    const long long m = a / x;
    if (m > cap / b)
        return 0;
    return m * b;
}

inline long long roundUp(long long value, long long unit)
{
    return (value + unit - 1) / unit * unit;
}

// How a transform over the whole signal is computed in pieces: pieces start on
// multiples of `unit` (the grid of every threshold block and of the deepest
// level), overlap by `margin` on either side of the part kept, and the kept
// parts are about `block` long.
struct BlockPlan
{
    long long unit = 0;
    long long margin = 0;
    long long block = 0;
    bool valid() const { return unit > 0; }
};

// Beyond this a grid is not worth it: the signal is read whole.
constexpr long long kLargestUnit = 1LL << 22;

// Largest tap count of a filter bank file; 0 when it cannot be read.
inline int largestTapCount(const QString &file)
{
    FWT bank;
    if (!bank.loadFilters(file))
        return 0;
    int taps = 0;
    for (int f = 0; f < 4; ++f)
        taps = std::max(taps, bank.filterTapCount(FWT::FilterIndex(f)));
    return taps;
}

// A piece's kept values depend on nothing outside it when the influence of
// its edges (the wavelet's reach, then every level's filters on the way down
// and up, each threshold block touched rounded up to the grid) stays inside
// the margin.
inline BlockPlan blockPlan(long long unit, long long reach, int taps, int levels, int blockSamples)
{
    BlockPlan plan;
    if (unit <= 0 || unit > kLargestUnit || taps < 1 || levels < 0 || levels > 24)
        return plan;
    const long long spread = 4LL * taps * (1LL << (levels + 1));
    plan.unit = unit;
    plan.margin = roundUp(reach + spread, unit) + roundUp(spread, unit) + 2 * unit;
    plan.block = roundUp(std::max<long long>(blockSamples, 1), unit);
    return plan;
}

// Runs `piece` over the pieces of a signal of n samples: (first read, end of
// read, first kept, end of kept), the kept parts in order and covering 0 .. n - 1.
template <typename Piece> void forEachPiece(const BlockPlan &plan, long long n, Piece piece)
{
    for (long long keptFrom = 0; keptFrom < n;) {
        long long keptTo = keptFrom + plan.block;
        if (keptTo + plan.margin >= n)
            keptTo = n;
        const long long readFrom = std::max<long long>(0, keptFrom - plan.margin);
        const long long readTo = keptTo == n ? n : keptTo + plan.margin;
        piece(int(readFrom), int(readTo), int(keptFrom), int(keptTo));
        keptFrom = keptTo;
    }
}

} // namespace WaveletBlocks
