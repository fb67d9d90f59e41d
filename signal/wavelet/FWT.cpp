/*
 * Fast wavelet transform over one double buffer with four filters read from a text bank. prepare
 * loads the bank and copies the input; decompose then halves the working band once per level,
 * leaving the approximation at the front and the detail bands behind it, coarsest first.
 * detailLengths records the band lengths that reconstruct walks back through, so it has to run
 * between them. Analysis correlates taps at even positions, synthesis uses per-parity tap lists
 * built at load time, and both reflect indexes at band edges. release frees everything until the
 * next prepare; saveTransform writes bands as float, 16-bit or packed 12-bit values after a
 * header.
 */
#include "signal/wavelet/FWT.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// A bank with more taps than this is not a filter file.
constexpr int kMaxTaps = 4096;

// Index rule at the band edges: |n| inside the band, otherwise the sample C - 2.
inline int boundIndex(int n, int c)
{
    // With c = 8: -3 gives 3, 7 gives 7, while 8, 9 and -9 all give 6.
    const int a = n < 0 ? -n : n;
    if (a < c)
        return a;
    // A band of one value or none maps every outside index to 0.
    return c >= 2 ? c - 2 : 0;
}

// Correlation of `taps` (centre tap `offset`, 0 <= offset < taps) with band x
// of length c around `centre`.
inline double correlate(const std::vector<double> &taps, int offset, const double *x, int c, int centre)
{
    const int n = int(taps.size());
    if (n == 0)
        return 0.0;
    // The tap at offset lines up with centre: with 4 taps, offset 1 and centre 0, x indexes -1 ..
    // 2 become 1, 0, 1, 2 through boundIndex; the fast path skips that mapping when the whole
    // window lies inside the band.
    const int first = centre - offset;
    double sum = 0.0;
    if (first >= 0 && first + n <= c) {
        const double *p = x + first;
        for (int k = 0; k < n; ++k)
            sum += taps[std::size_t(k)] * p[k];
    } else {
        for (int k = 0; k < n; ++k)
            sum += taps[std::size_t(k)] * x[boundIndex(first + k, c)];
    }
    return sum;
}

class TokenReader
{
public:
    explicit TokenReader(const QByteArray &text) : m_p(text.constData()), m_end(m_p + text.size()) {}

    // Next token; empty at the end.
    bool next(const char *&b, const char *&e)
    {
        // Every byte up to the space character, control characters included, separates tokens.
        while (m_p < m_end && static_cast<unsigned char>(*m_p) <= ' ')
            ++m_p;
        b = m_p;
        while (m_p < m_end && static_cast<unsigned char>(*m_p) > ' ')
            ++m_p;
        e = m_p;
        return b != e;
    }
    // from_chars rejects a leading '+', so it is skipped; a missing or malformed token reads as 0,
    // so a short or damaged file gives zero counts and taps rather than an error.
    int nextInt()
    {
        const char *b, *e;
        if (!next(b, e))
            return 0;
        if (*b == '+')
            ++b;
        int v = 0;
        const auto r = std::from_chars(b, e, v);
        return (r.ec == std::errc() && r.ptr == e) ? v : 0;
    }
    double nextDouble()
    {
        const char *b, *e;
        if (!next(b, e))
            return 0.0;
        if (*b == '+')
            ++b;
        double v = 0.0;
        const auto r = std::from_chars(b, e, v);
        return (r.ec == std::errc() && r.ptr == e) ? v : 0.0;
    }

private:
    const char *m_p;
    const char *m_end;
};

template <typename T> void putLE(QByteArray &out, T v)
{
    char buf[sizeof(T)];
    qToLittleEndian(v, buf);
    out.append(buf, sizeof(T));
}

int saturatingInt(double v)
{
    // v != v holds only for NaN, which maps to 0; values beyond int range saturate instead of
    // overflowing the conversion.
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(v);
}

} // namespace

FWT::FWT() = default;
FWT::~FWT() = default;

bool FWT::loadFilters(const QString &filterPath)
{
    QFile file(filterPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray text = file.readAll();
    TokenReader reader(text);
    // The four filters are read in index order, each as count, centre offset and count
    // coefficients, into locals; members change only after all four parse, so a rejected file
    // leaves the previous bank and taps in place.
    std::vector<double> filters[4];
    int offsets[4];
    for (int f = 0; f < 4; ++f) {
        const int count = reader.nextInt();
        offsets[f] = reader.nextInt();
        if (count < 0 || count > kMaxTaps)
            return false; // not a filter bank
        // The offset names the centre tap; a filter without taps has none to name.
        if (count > 0 && (offsets[f] < 0 || offsets[f] >= count))
            return false;
        filters[f].reserve(std::size_t(count));
        for (int k = 0; k < count; ++k)
            filters[f].push_back(reader.nextDouble());
    }
    for (int f = 0; f < 4; ++f) {
        m_filters[f] = std::move(filters[f]);
        m_offsets[f] = offsets[f];
    }
    buildSynthesisTaps();
    return true;
}

void FWT::buildSynthesisTaps()
{
    for (int parity = 0; parity < 2; ++parity) {
        for (int band = 0; band < 2; ++band) {
            const std::vector<double> &taps = m_filters[band == 0 ? SynthesisLowPass : SynthesisHighPass];
            const int m = m_offsets[band == 0 ? SynthesisLowPass : SynthesisHighPass];
            const int n = int(taps.size());
            std::vector<Tap> &out = m_synthesisTaps[parity][band];
            out.clear();
            if (n == 0)
                continue;
            // tap 2j + parity + m for j = -m .. n - m - 1, when it lies in 0 .. n - 1
            for (int j = -m; j <= n - m - 1; ++j) {
                const long t = 2L * j + parity + m;
                if (t >= 0 && t < n)
                    out.push_back({j, taps[std::size_t(t)]});
            }
        }
    }
}

bool FWT::prepare(const QString &filterPath, const double *data, int length)
{
    // Fails before any state changes, and loadFilters fails before replacing the bank.
    if (length < 0 || (length > 0 && !data))
        return false;
    if (!loadFilters(filterPath))
        return false;
    m_fullLength = length;
    m_currentLength = length;
    m_transform.assign(data, data + length);
    m_work.assign(std::size_t(length), 0.0);
    // Detail bands are placed from the end backwards, so the position starts past the last value.
    m_detailPosition = length;
    m_levelCounter = 0;
    return true;
}

void FWT::decompose(int levels)
{
    for (int l = 0; l < levels; ++l) {
        // For 1792 values and 8 levels the detail bands land at 896..1791, 448..895 and so on down
        // to 7..13, leaving the 7-value approximation at 0..6.
        m_detailPosition -= m_currentLength / 2;
        analysisStep();
        m_currentLength /= 2;
        ++m_levelCounter;
    }
}

void FWT::analysisStep()
{
    const int c = m_currentLength;
    const int half = c / 2;
    const int n = m_fullLength;
    // Inconsistent state (no prepare, a band under two values, a position out of range) leaves the
    // buffer unchanged, while decompose still advances its counters.
    if (m_transform.size() != std::size_t(n) || half < 1 || c > n || m_detailPosition < 0 || m_detailPosition + half > n)
        return;
    const double *x = m_transform.data();
    double *approx = m_work.data();
    // Output goes to m_work so x is never overwritten while being read; m_work keeps the detail
    // bands of earlier levels, so copying all of it back carries them along.
    double *detail = m_work.data() + m_detailPosition;
    for (int i = 0; i < half; ++i) {
        // Centres at the even indexes 2i keep every second output, halving the band.
        approx[i] = correlate(m_filters[AnalysisLowPass], m_offsets[AnalysisLowPass], x, c, 2 * i);
        detail[i] = correlate(m_filters[AnalysisHighPass], m_offsets[AnalysisHighPass], x, c, 2 * i);
    }
    std::copy(m_work.begin(), m_work.end(), m_transform.begin());
}

const std::vector<int> &FWT::detailLengths(int levels, int length)
{
    m_table.clear();
    if (levels < 0)
        return m_table;
    m_table.reserve(std::size_t(levels));
    for (int i = 0; i < levels; ++i) {
        const int shift = levels - i;
        // table[i] = length >> (levels - i), coarsest first: 1792 and 8 levels give 7, 14, ...,
        // 896. The table is a member that reconstruct reads and the next call overwrites; shifts
        // of 31 or more give 0.
        m_table.push_back(shift >= 31 || length < 0 ? 0 : (length >> shift));
    }
    return m_table;
}

void FWT::bandSizes(int levels, int length, int &detailTotal, int &approximationLength)
{
    detailTotal = 0;
    approximationLength = length;
    if (levels < 1)
        return;
    // For 1792 and 8 levels: 896 + 448 + ... + 7 = 1785 detail values and 7 approximation values.
    int c = length;
    for (int l = 0; l < levels; ++l) {
        c /= 2;
        detailTotal += c;
    }
    approximationLength = c;
}

void FWT::reconstruct(int levels)
{
    // Never more levels than detailLengths listed; each step uses one table entry, coarsest first.
    levels = std::min(levels, int(m_table.size()));
    for (int i = 0; i < levels; ++i) {
        synthesisStep();
        // Moves past the detail band just merged to the next finer one.
        m_detailPosition += m_table[std::size_t(i)];
        m_currentLength *= 2;
        --m_levelCounter;
    }
}

void FWT::synthesisStep()
{
    const int c = m_currentLength;
    const int n = m_fullLength;
    if (m_transform.size() != std::size_t(n) || c < 1 || 2L * c > n || m_detailPosition < 0 || m_detailPosition + c > n)
        return;
    // Both input bands are read from a copy, so the output can overwrite m_transform from index 0:
    // approximation at 0 .. c - 1, detail at m_detailPosition.
    std::copy(m_transform.begin(), m_transform.end(), m_work.begin());
    const double *bands[2] = {m_work.data(), m_work.data() + m_detailPosition};
    double *out = m_transform.data();
    for (int parity = 0; parity < 2; ++parity) {
        // Widest shift range of this parity, for the interior fast path.
        int lo = 0, hi = 0;
        for (int b = 0; b < 2; ++b) {
            for (const Tap &t : m_synthesisTaps[parity][b]) {
                lo = std::min(lo, t.shift);
                hi = std::max(hi, t.shift);
            }
        }
        for (int i = 0; i < c; ++i) {
            double sum = 0.0;
            // lo and hi start at 0 and cover every shift of this parity, so when inside holds
            // every index i - shift lies in 0 .. c - 1 and no edge mapping is needed.
            const bool inside = i - hi >= 0 && i - lo < c;
            for (int b = 0; b < 2; ++b) {
                const double *band = bands[b];
                if (inside) {
                    for (const Tap &t : m_synthesisTaps[parity][b])
                        sum += t.coefficient * band[i - t.shift];
                } else {
                    for (const Tap &t : m_synthesisTaps[parity][b])
                        sum += t.coefficient * band[boundIndex(i - t.shift, c)];
                }
            }
            // The two parities interleave into 2c values, the band the next step works on.
            out[2 * i + parity] = 2.0 * sum;
        }
    }
}

void FWT::release()
{
    // The filter bank is freed too, so prepare must load a bank again before the next transform.
    for (auto &f : m_filters)
        std::vector<double>().swap(f);
    for (auto &p : m_synthesisTaps)
        for (auto &b : p)
            b.clear();
    std::vector<double>().swap(m_transform);
    std::vector<double>().swap(m_work);
    std::vector<int>().swap(m_table);
}

bool FWT::saveTransform(const QString &path, const double *details, const double *approximation,
                        const DataHeader &header)
{
    const int n = header.samples;
    const int levels = header.levels;
    // The sizes are stored in members; details must hold detailTotal values and approximation the
    // approximation length.
    bandSizes(levels, n, m_detailTotal, m_approximationLength);
    if (n < 0 || (m_detailTotal > 0 && !details) || (m_approximationLength > 0 && !approximation))
        return false;
    if (header.bits != 0 && header.bits != 32 && header.bits != 16 && header.bits != 12)
        return false;
    QFile file(path);
    // An existing file is overwritten in place, not truncated first.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    std::vector<double> values;
    values.reserve(std::size_t(m_detailTotal) + std::size_t(std::max(m_approximationLength, 0)));
    values.insert(values.end(), details, details + m_detailTotal);
    values.insert(values.end(), approximation, approximation + std::max(m_approximationLength, 0));
    // The header bytes come first, then all detail values, then the approximation.
    QByteArray out = header.toBytes();
    const double gain = header.gain;
    const int count = int(values.size());
    switch (header.bits) {
    case 0:
    case 32:
        for (double v : values)
            putLE<float>(out, float(v));
        break;
    case 16:
        for (double v : values)
            putLE<qint16>(out, qint16(saturatingInt(gain * v)));
        break;
    default:
        // Two 12-bit values pack into three bytes: a = 0xABC and b = 0x123 give 0xBC, 0x1A, 0x23,
        // the middle byte holding a's top nibble low and b's top nibble high; an odd count pads b
        // with 0, and negative values keep their low 12 two's-complement bits.
        for (int i = 0; i < count; i += 2) {
            const unsigned a = unsigned(saturatingInt(gain * values[std::size_t(i)])) & 0xFFFu;
            const unsigned b = i + 1 < count ? unsigned(saturatingInt(gain * values[std::size_t(i) + 1])) & 0xFFFu : 0u;
            out.append(char(a & 0xFF));
            out.append(char(((a >> 8) & 0x0F) | ((b >> 4) & 0xF0)));
            out.append(char(b & 0xFF));
        }
        break;
    }
    // True only when every byte of header and values was written.
    return file.write(out) == out.size();
}
