/*
 * Reads sampled signals from three kinds of file into per-lead sample vectors with matching
 * DataHeader records, writes them back as float, 16-bit or packed 12-bit data, and offers in-place
 * statistics, normalisation, autocovariance and threshold helpers. loadFile records the path,
 * probeDataHeader decides between the binary format and the others, and then loadBinaryData, or
 * loadTextData followed by loadMitBihRecord, appends headers to m_headers and samples to m_leads.
 * selectLead then copies one lead's header into the scalar members and points m_data at its
 * samples. The statistics and threshold functions work only on the arrays they are given and touch
 * no member state.
 */
#include "signal/wavelet/Signal.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>

namespace {

// Index in this table is the lead code; entry 0 stands for an unknown lead, which is why
// leadCodeFromName starts searching at 1.
const char *const kLeadNames[] = {"", "I", "II", "III", "aVR", "aVL", "aVF", "v1", "v2", "v3",
                                  "v4", "v5", "v6", "MLI", "MLII", "MLIII", "vX", "vY", "vZ"};

// False only when the file cannot be opened; otherwise out holds the whole file.
bool readWhole(const QString &path, QByteArray &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out = file.readAll();
    return true;
}

// Parses one whitespace-free token as a decimal number (C locale); a leading
// '+' is accepted as the C library's readers do.
bool parseDouble(const char *begin, const char *end, double &value)
{
    // std::from_chars does not take a leading '+', so it is skipped here; the token must then be
    // consumed entirely, so "1.5x" is refused.
    if (begin < end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    const auto res = std::from_chars(begin, end, value);
    return res.ec == std::errc() && res.ptr == end;
}

bool isSpace(char c)
{
    // The six characters the C library's isspace accepts in the C locale, independent of the
    // current locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Number at the start of a word ("200/mV" -> 200), like the C library's atoi.
int leadingInt(const QByteArray &word)
{
    int i = 0;
    int sign = 1;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
        sign = word[i] == '-' ? -1 : 1;
        ++i;
    }
    long long v = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        v = v * 10 + (word[i] - '0');
        // Checked after every digit, so a long long never overflows: "99999999999" gives INT_MAX
        // and "-99999999999" gives INT_MIN.
        if (v > std::numeric_limits<int>::max())
            return sign > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    }
    return int(sign * v);
}

// Takes the longest run of number-like characters, then shortens it one character at a time until
// parseDouble accepts it: "360.5Hz" gives 360.5 and "1e/" tries "1e", which fails, then "1", which
// gives 1. With no readable prefix the result is 0.
double leadingDouble(const QByteArray &word)
{
    const char *b = word.constData();
    const char *e = b + word.size();
    const char *p = b;
    while (p < e && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+' || *p == 'e' || *p == 'E'))
        ++p;
    double v = 0.0;
    for (; p > b; --p) {
        if (parseDouble(b, p, v))
            return v;
    }
    return 0.0;
}

QList<QByteArray> words(const QByteArray &line, int maxWords)
{
    QList<QByteArray> out;
    // simplified() collapses whitespace runs to single spaces and trims the ends, so the split
    // gives no empty parts except for an empty line; words after maxWords are dropped.
    const QList<QByteArray> parts = line.simplified().split(' ');
    for (const QByteArray &p : parts) {
        if (p.isEmpty())
            continue;
        if (out.size() == maxWords)
            break;
        out.append(p);
    }
    return out;
}

// Reads one line like fgets: the last line is returned even without a line end.
bool readLine(QIODevice &dev, QByteArray &line)
{
    if (dev.atEnd())
        return false;
    line = dev.readLine();
    // Strips every trailing CR and LF, so files with CRLF line ends give the same words.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return true;
}

int sign12(int v)
{
    // Reads a 12-bit two's complement value: 4095 becomes -1, 2048 becomes -2048 and 2047 stays
    // 2047.
    return v >= 2048 ? v - 4096 : v;
}

template <typename T> void putLE(QByteArray &out, T v)
{
    char buf[sizeof(T)];
    // Byte order of the output is little-endian whatever the host order is.
    qToLittleEndian(v, buf);
    out.append(buf, sizeof(T));
}

// (int) of a double without undefined behaviour for NaN and out-of-range values.
int saturatingInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(v);
}

// Packs two samples into three bytes: the low byte of a, then a's high nibble in the low half and
// b's high nibble in the upper half, then the low byte of b. For a = 0x123 and b = 0x456 the bytes
// are 0x23, 0x41, 0x56. An odd count pads the last pair with 0.
void pack12(QByteArray &out, const double *values, int count, double gain, bool clamp)
{
    for (int i = 0; i < count; i += 2) {
        int a = saturatingInt(values[i] * gain);
        int b = i + 1 < count ? saturatingInt(values[i + 1] * gain) : 0;
        // Without clamping the 0xFFF mask wraps out-of-range values; with it they saturate, so
        // 3000 is written as 2047.
        if (clamp) {
            a = std::clamp(a, -2048, 2047);
            b = std::clamp(b, -2048, 2047);
        }
        const unsigned ua = unsigned(a) & 0xFFFu;
        const unsigned ub = unsigned(b) & 0xFFFu;
        out.append(char(ua & 0xFF));
        out.append(char(((ua >> 8) & 0x0F) | ((ub >> 4) & 0xF0)));
        out.append(char(ub & 0xFF));
    }
}

bool writeAll(QFile &file, const QByteArray &bytes)
{
    // True only when every byte reached the file.
    return file.write(bytes) == bytes.size();
}

QString fromLocal8(const char *path)
{
    return path ? QString::fromLocal8Bit(path) : QString();
}

QString fromWide(const wchar_t *path)
{
    return path ? QString::fromWCharArray(path) : QString();
}

} // namespace

// --- DataHeader ----------------------------------------------------------------

bool DataHeader::isDataFile() const
{
    return std::memcmp(magic, "DATA", 4) == 0;
}

void DataHeader::setDataMagic()
{
    std::memcpy(magic, "DATA", 4);
}

QByteArray DataHeader::toBytes() const
{
    // Lays out 40 bytes: magic at 0, samples at 4, rate at 8, bits at 12, lead code at 13, gain at
    // 14, baseline at 16, time at 18 to 20, zero padding at 21 to 23, levels at 24 and zeros from
    // 26 on.
    QByteArray out;
    out.reserve(Size);
    out.append(magic, 4);
    putLE<qint32>(out, samples);
    putLE<float>(out, samplingRate);
    out.append(char(bits));
    out.append(char(leadCode));
    putLE<quint16>(out, gain);
    putLE<quint16>(out, baseline);
    out.append(char(hour));
    out.append(char(minute));
    out.append(char(second));
    out.append(3, '\0');
    putLE<quint16>(out, levels);
    out.append(14, '\0');
    return out;
}

bool DataHeader::fromBytes(const QByteArray &bytes, DataHeader &h)
{
    // Only a short buffer fails; the magic is copied but not checked, which callers do with
    // isDataFile.
    if (bytes.size() < Size)
        return false;
    const char *p = bytes.constData();
    std::memcpy(h.magic, p, 4);
    h.samples = qFromLittleEndian<qint32>(p + 4);
    h.samplingRate = qFromLittleEndian<float>(p + 8);
    h.bits = std::uint8_t(p[12]);
    h.leadCode = std::uint8_t(p[13]);
    h.gain = qFromLittleEndian<quint16>(p + 14);
    h.baseline = qFromLittleEndian<quint16>(p + 16);
    h.hour = std::uint8_t(p[18]);
    h.minute = std::uint8_t(p[19]);
    h.second = std::uint8_t(p[20]);
    h.levels = qFromLittleEndian<quint16>(p + 24);
    return true;
}

// --- Signal ------------------------------------------------------------------------

Signal::Signal() = default;
Signal::~Signal() = default;

const DataHeader &Signal::header() const
{
    // When no lead is selected a default-constructed header is returned, so callers always get a
    // valid reference.
    static const DataHeader empty;
    if (m_current < 0 || m_current >= int(m_headers.size()))
        return empty;
    return m_headers[std::size_t(m_current)];
}

int Signal::leadCodeFromName(const QString &name)
{
    for (int i = 1; i < int(sizeof(kLeadNames) / sizeof(kLeadNames[0])); ++i) {
        // Case-insensitive, so "mlii" gives 14; an unknown name or the empty name gives 0.
        if (name.compare(QLatin1String(kLeadNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

void Signal::appendLead(const DataHeader &header, std::vector<double> &&samples)
{
    // Headers and leads are pushed together, so the same index finds a lead and its header.
    m_headers.push_back(header);
    m_leads.push_back(std::move(samples));
}

double *Signal::loadFile(const wchar_t *path)
{
    return loadFile(fromWide(path));
}

double *Signal::loadFile(const char *path)
{
    return loadFile(fromLocal8(path));
}

double *Signal::loadFile(const QString &path)
{
    m_path = path;
    // Leads from earlier calls are not cleared, so selectLead(0) picks the first lead this object
    // ever loaded.
    if (!probeDataHeader(path))
        return nullptr;
    bool ok;
    if (m_isBinary)
        ok = loadBinaryData();
    else
        ok = loadTextData() || loadMitBihRecord();
    if (!ok || m_leads.empty())
        return nullptr;
    return selectLead(0);
}

// Fails only when the file cannot be opened; a file shorter than a header or without the "DATA"
// magic is marked as not binary.
bool Signal::probeDataHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    DataHeader h;
    if (DataHeader::fromBytes(file.read(DataHeader::Size), h) && h.isDataFile()) {
        m_length = h.samples;
        m_samplingRate = h.samplingRate;
        m_bits = h.bits;
        m_leadCode = h.leadCode;
        m_gain = h.gain;
        m_hour = h.hour;
        m_minute = h.minute;
        m_second = h.second;
        m_isBinary = true;
    } else {
        m_isBinary = false;
    }
    return true;
}

bool Signal::loadBinaryData()
{
    QByteArray bytes;
    if (!readWhole(m_path, bytes))
        return false;
    DataHeader h;
    if (!DataHeader::fromBytes(bytes, h) || h.samples < 0)
        return false;
    const qint64 n = h.samples;
    qint64 need = 0;
    switch (h.bits) {
    case 0:
    case 32: need = 4 * n; break;
    case 16: need = 2 * n; break;
    // Every pair of samples takes three bytes and a lone last sample needs the first two bytes of
    // its group: 5 samples need 3 * 2 + 2 = 8 bytes.
    case 12: need = 3 * (n / 2) + (n % 2 ? 2 : 0); break;
    default: return false; // an encoding this reader does not know
    }
    // The integer formats divide every sample by the gain, so a zero gain is refused before any
    // decoding.
    if ((h.bits == 16 || h.bits == 12) && h.gain == 0)
        return false;
    if (qint64(bytes.size()) - DataHeader::Size < need)
        return false; // the file does not hold the samples it announces

    std::vector<double> lead(static_cast<std::size_t>(n));
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + DataHeader::Size;
    const double gain = h.gain;
    for (qint64 i = 0; i < n; ++i) {
        switch (h.bits) {
        case 0:
        // Float samples are stored already scaled, so the gain is not applied.
        case 32: lead[std::size_t(i)] = qFromLittleEndian<float>(p + 4 * i); break;
        case 16: lead[std::size_t(i)] = qFromLittleEndian<qint16>(p + 2 * i) / gain; break;
        default: {
            const uchar *g = p + 3 * (i / 2);
            // Reverses pack12: an even sample takes byte 0 and the low nibble of byte 1, an odd
            // one takes byte 2 and the high nibble of byte 1.
            const int v = (i % 2 == 0) ? (g[0] | ((g[1] & 0x0F) << 8)) : (g[2] | ((g[1] & 0xF0) << 4));
            lead[std::size_t(i)] = sign12(v) / gain;
        }
        }
    }
    appendLead(h, std::move(lead));
    m_data = m_leads.back().data();
    return true;
}

// Stops at the first word that is not a number, so "1 2 x 3" yields 1 and 2; fewer than two values
// count as failure.
bool Signal::loadTextData()
{
    QByteArray bytes;
    if (!readWhole(m_path, bytes))
        return false;
    std::vector<double> values;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        while (p < end && isSpace(*p))
            ++p;
        const char *b = p;
        while (p < end && !isSpace(*p))
            ++p;
        if (b == p)
            break;
        double v;
        if (!parseDouble(b, p, v))
            break; // a word that is not a number ends the reading
        values.push_back(v);
    }
    // The upper limit keeps the count within the header's 32-bit sample field.
    if (values.size() < 2 || values.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return false;
    DataHeader h;
    h.samples = std::int32_t(values.size());
    h.bits = 32;
    h.gain = 1;
    appendLead(h, std::move(values));
    return true;
}

int Signal::parseMitBihHeader(const QString &headerPath)
{
    QFile file(headerPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    QByteArray line;
    if (!readLine(file, line))
        return 0;
    // The record line is read as name, signal count, sampling rate, sample count and an optional
    // time.
    const QList<QByteArray> rec = words(line, 5);
    if (rec.size() < 4)
        return 0;
    const int signalCount = leadingInt(rec[1]);
    const double rate = leadingDouble(rec[2]);
    const int samples = leadingInt(rec[3]);
    // The time is used only when it has exactly eight characters; "10:05:30" gives 10, 5 and 30.
    if (rec.size() == 5 && rec[4].size() == 8) {
        m_hour = leadingInt(rec[4].mid(0, 2));
        m_minute = leadingInt(rec[4].mid(3, 2));
        m_second = leadingInt(rec[4].mid(6, 2));
    }
    if (signalCount < 1)
        return 0;
    int added = 0;
    for (int s = 0; s < signalCount; ++s) {
        if (!readLine(file, line))
            return 0;
        const QList<QByteArray> sig = words(line, 9);
        if (sig.size() < 5)
            return 0;
        // A signal is kept only when its file name ends m_path, so "100.dat" matches
        // "/data/100.dat"; every signal stored in that one file is kept, in header order.
        if (!m_path.endsWith(QString::fromLocal8Bit(sig[0])))
            continue;
        DataHeader h;
        h.samples = samples;
        h.samplingRate = float(rate);
        const int format = leadingInt(sig[1]);
        // Format 212 is the packed 12-bit layout; any other format is clamped into a byte and left
        // for the decoder to accept or refuse.
        h.bits = std::uint8_t(format == 212 ? 12 : std::clamp(format, 0, 255));
        h.leadCode = std::uint8_t(sig.size() >= 9 ? leadCodeFromName(QString::fromLocal8Bit(sig[8])) : 0);
        const int gain = std::clamp(leadingInt(sig[2]), 0, 65535);
        // A gain of 0 is read as 200.
        h.gain = std::uint16_t(gain == 0 ? 200 : gain);
        // A negative baseline is kept as its 16-bit pattern, -5 becoming 65531, and the decoder
        // turns it back into -5.
        h.baseline = std::uint16_t(leadingInt(sig[4]));
        h.hour = std::uint8_t(m_hour);
        h.minute = std::uint8_t(m_minute);
        h.second = std::uint8_t(m_second);
        m_headers.push_back(h);
        ++added;
    }
    return added;
}

bool Signal::loadMitBihRecord()
{
    QString headerPath = m_path;
    changeExtension(headerPath, QStringLiteral(".hea"));
    // New headers begin at this index, since until now every header had its lead.
    const std::size_t first = m_leads.size();
    if (parseMitBihHeader(headerPath) == 0 || m_headers.size() <= first)
        return false;
    QByteArray bytes;
    if (!readWhole(m_path, bytes))
        return false;

    const std::size_t leads = m_headers.size() - first;
    // All signals of one record share the record line's sample count, so the first new header
    // gives it.
    const int count = m_headers[first].samples;
    if (count < 0)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    // Walks the interleaved samples; stores them when `out` is given. False
    // when the data run out or a lead has a format this reader does not know.
    auto decode = [&](std::vector<std::vector<double>> *out) {
        qint64 pos = 0;
        qint64 running = 0;
        for (int i = 0; i < count; ++i) {
            // running counts samples across all leads in file order, so 12-bit pairs can span two
            // leads: with two leads, lead 0's first sample uses bytes 0 and 1 and lead 1's uses
            // byte 2 and the high nibble of byte 1.
            for (std::size_t l = 0; l < leads; ++l, ++running) {
                const DataHeader &h = m_headers[first + l];
                // ADC zero is a signed quantity in these records.
                const int baseline = qint16(h.baseline);
                const double gain = h.gain ? h.gain : 200;
                double value;
                if (h.bits == 16) {
                    if (pos + 2 > size)
                        return false;
                    value = (qFromLittleEndian<qint16>(p + pos) - baseline) / gain;
                    pos += 2;
                } else if (h.bits == 12) {
                    // An even sample needs the first two bytes of its group, an odd one all three.
                    if (pos + (running % 2 == 0 ? 2 : 3) > size)
                        return false;
                    int v;
                    if (running % 2 == 0) {
                        v = p[pos] | ((p[pos + 1] & 0x0F) << 8);
                    } else {
                        v = p[pos + 2] | ((p[pos + 1] & 0xF0) << 4);
                        pos += 3;
                    }
                    // With v = 0x800, baseline 0 and gain 200 the value is -2048 / 200 = -10.24.
                    value = qint16(sign12(v) - baseline) / gain;
                } else {
                    return false; // format this reader does not know
                }
                if (out)
                    (*out)[l][std::size_t(i)] = value;
            }
        }
        return true;
    };
    // The header's sample count is checked against the data file before
    // anything is allocated for it: every two samples of the interleaved
    // sequence take at least two bytes, so this pass ends within the file.
    if (!decode(nullptr))
        return false;
    std::vector<std::vector<double>> out(leads, std::vector<double>(std::size_t(count)));
    // The result is not checked here, since the first pass already walked the same bytes with the
    // same headers and succeeded.
    decode(&out);
    for (std::size_t l = 0; l < leads; ++l)
        m_leads.push_back(std::move(out[l]));
    return true;
}

double *Signal::selectLead(int index)
{
    if (m_leads.empty())
        return nullptr;
    // The index is clamped, so -3 selects lead 0 and 99 selects the last lead.
    index = std::clamp(index, 0, int(m_leads.size()) - 1);
    m_current = index;
    const DataHeader &h = m_headers[std::size_t(index)];
    std::vector<double> &lead = m_leads[std::size_t(index)];
    m_samplingRate = h.samplingRate;
    m_leadCode = h.leadCode;
    m_gain = h.gain;
    m_bits = h.bits;
    // The length comes from the stored samples, not from the header's sample count.
    m_length = int(lead.size());
    m_hour = h.hour;
    m_minute = h.minute;
    m_second = h.second;
    m_data = lead.data();
    return m_data;
}

void Signal::changeExtension(QString &path, const QString &extension)
{
    // Only a dot in the last path component starts the extension.
    const int slash = int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    if (dot > 0 && dot > slash)
        path.truncate(dot);
    // "dir/100.dat" becomes "dir/100.hea", while "dir.v2/rec" becomes "dir.v2/rec.hea"; a dot at
    // position 0 is not treated as an extension.
    path += extension;
}

// --- Writing ---------------------------------------------------------------------

bool Signal::saveFile(const wchar_t *path, const double *samples, const DataHeader &header)
{
    return saveFile(fromWide(path), samples, header);
}

bool Signal::saveFile(const char *path, const double *samples, const DataHeader &header)
{
    return saveFile(fromLocal8(path), samples, header);
}

bool Signal::saveFile(const QString &path, const double *samples, const DataHeader &header)
{
    const int n = header.samples;
    if (n < 0 || (n > 0 && !samples))
        return false;
    if (header.bits != 0 && header.bits != 32 && header.bits != 16 && header.bits != 12)
        return false;
    QFile file(path);
    // An existing file is overwritten in place, not truncated first.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray out = header.toBytes();
    const double gain = header.gain;
    switch (header.bits) {
    case 0:
    case 32:
        for (int i = 0; i < n; ++i)
            putLE<float>(out, float(samples[i]));
        break;
    case 16:
        for (int i = 0; i < n; ++i) {
            // Scaled by the gain, NaN written as 0, then clamped and truncated toward zero: 1.2345
            // with gain 200 gives 246.9 and is stored as 246.
            double v = samples[i] * gain;
            v = std::isnan(v) ? 0.0 : std::clamp(v, -32768.0, 32767.0);
            putLE<qint16>(out, qint16(v));
        }
        break;
    // Packed 12-bit samples are clamped to -2048 .. 2047 after the gain is applied.
    default: pack12(out, samples, n, gain, true); break;
    }
    return writeAll(file, out);
}

bool Signal::saveText(const QString &path, const double *values, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // "%g" with 6 significant digits, independent of the C locale: to_chars
    // rounds halfway cases and keeps the sign of -0 as printf does.
    QByteArray out;
    char buf[64];
    // A null values pointer gives an empty file.
    for (int i = 0; values && i < count; ++i) {
        const auto res = std::to_chars(buf, buf + sizeof(buf), values[i], std::chars_format::general, 6);
        out.append(buf, int(res.ptr - buf));
        out += '\n';
    }
    return writeAll(file, out);
}

// Empty lines are skipped and 1 is returned once a non-empty line meets a line end; at the end of
// the stream the result is -1 even when line holds a last unterminated line.
int Signal::readTextLine(QIODevice &stream, QByteArray &line)
{
    line.clear();
    char c;
    while (stream.getChar(&c)) {
        if (c == '\r' || c == '\n') {
            if (!line.isEmpty())
                return 1;
            continue;
        }
        line.append(c);
    }
    return -1;
}

// --- Time ------------------------------------------------------------------------------

void Signal::splitMilliseconds(int ms, int &hours, int &minutes, int &seconds, int &msec)
{
    // For 3725500 ms this gives 500 ms, 5 s, 2 min and 1 h; hours do not wrap at 24.
    msec = ms % 1000;
    const int s = ms / 1000;
    if (ms < 60000) {
        hours = 0;
        minutes = 0;
        seconds = s;
    } else {
        seconds = s % 60;
        minutes = (s / 60) % 60;
        hours = s / 3600;
    }
}

// --- Statistics ----------------------------------------------------------------------

void Signal::minMax(const double *x, int count, double &min, double &max)
{
    // For null or empty input min and max are left unchanged.
    if (!x || count < 1)
        return;
    min = max = x[0];
    for (int i = 1; i < count; ++i) {
        if (x[i] < min)
            min = x[i];
        if (x[i] > max)
            max = x[i];
    }
}

double Signal::mean(const double *x, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += x[i];
    return sum / count;
}

double Signal::standardDeviation(const double *x, int count)
{
    const double m = mean(x, count);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (x[i] - m) * (x[i] - m);
    // Sample deviation with count - 1 in the divisor.
    return std::sqrt(sum / (count - 1));
}

void Signal::rescaleToRange(double *x, int count, double low, double high)
{
    if (!x || count < 1)
        return;
    double mn, mx;
    minMax(x, count, mn, mx);
    // Constant data is set to low; otherwise min maps to low and max to high, so [2, 4, 6] on 0 ..
    // 1 becomes 0, 0.5, 1.
    if (mx == mn) {
        std::fill(x, x + count, low);
        return;
    }
    for (int i = 0; i < count; ++i)
        x[i] = (x[i] - mn) * (high - low) / (mx - mn) + low;
}

void Signal::removeMean(double *x, int count)
{
    const double m = mean(x, count);
    for (int i = 0; i < count; ++i)
        x[i] -= m;
}

void Signal::standardize(double *x, int count)
{
    const double m = mean(x, count);
    double sd = standardDeviation(x, count);
    // A zero deviation is replaced by 1, so constant data becomes all zeros.
    if (sd == 0.0)
        sd = 1.0;
    for (int i = 0; i < count; ++i)
        x[i] = (x[i] - m) / sd;
}

void Signal::logisticNormalize(double *x, int count)
{
    const double m = mean(x, count);
    double sd = standardDeviation(x, count);
    if (sd == 0.0)
        sd = 1.0;
    for (int i = 0; i < count; ++i)
        x[i] = 1.0 / (1.0 + std::exp(-(x[i] - m) / sd));
}

void Signal::normalizeByNorm(double *x, int count, double p)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += std::pow(std::fabs(x[i]), p);
    // The p-norm; for [3, 4] with p = 2 the norm is 5 and the values become 0.6 and 0.8. A zero
    // norm leaves the data unchanged.
    double norm = std::pow(sum, 1.0 / p);
    if (norm == 0.0)
        norm = 1.0;
    for (int i = 0; i < count; ++i)
        x[i] /= norm;
}

namespace {

// Sum over the count - k (or, mirrored, count) pairs of (x[i + k] - m)(x[i] - m).
std::vector<double> lagSums(const double *x, int count, bool mirrored)
{
    const double m = Signal::mean(x, count);
    std::vector<double> out(std::size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        double sum = 0.0;
        const int pairs = mirrored ? count : count - k;
        for (int i = 0; i < pairs; ++i) {
            int j = i + k;
            // Indices past the end are reflected about the last sample: with count 5, j = 5 reads
            // 3 and j = 6 reads 2. Since i + k is at most 2 * count - 2, j never goes below 0.
            if (j >= count)
                j = 2 * count - j - 2;
            sum += (x[j] - m) * (x[i] - m);
        }
        out[std::size_t(k)] = sum;
    }
    return out;
}

} // namespace

void Signal::autocovariance(double *x, int count)
{
    // All sums are taken before x is overwritten with the lag-0 .. count-1 results.
    const std::vector<double> s = lagSums(x, count, false);
    for (int k = 0; k < count; ++k)
        x[k] = s[std::size_t(k)] / (count - k);
}

void Signal::mirroredAutocovariance(double *x, int count)
{
    const std::vector<double> s = lagSums(x, count, true);
    for (int k = 0; k < count; ++k)
        x[k] = s[std::size_t(k)] / count;
}

void Signal::autocorrelation(double *x, int count)
{
    const double sd = standardDeviation(x, count);
    const double var = sd * sd;
    const std::vector<double> s = lagSums(x, count, false);
    // The variance uses count - 1 while lag 0 divides by count, so for 10 values lag 0 comes out
    // as 0.9, not 1.
    for (int k = 0; k < count; ++k)
        x[k] = s[std::size_t(k)] / ((count - k) * var);
}

void Signal::mirroredAutocorrelation(double *x, int count)
{
    const double sd = standardDeviation(x, count);
    const double var = sd * sd;
    const std::vector<double> s = lagSums(x, count, true);
    for (int k = 0; k < count; ++k)
        x[k] = s[std::size_t(k)] / (count * var);
}

// --- Thresholds ---------------------------------------------------------------------------

double Signal::minimaxThreshold(const double *x, int count)
{
    // For 1000 values the factor is 0.3936 + 0.1829 * ln 1000, about 1.657.
    return standardDeviation(x, count) * (0.3936 + 0.1829 * std::log(double(count)));
}

double Signal::universalThreshold(const double *x, int count)
{
    // The universal threshold; for 1000 values the factor is sqrt(2 * ln 1000), about 3.717.
    return standardDeviation(x, count) * std::sqrt(2.0 * std::log(double(count)));
}

double Signal::nLogNThreshold(const double *x, int count)
{
    const double n = count;
    // For 1000 values ln(1000 * ln 1000) is about 8.840, giving a factor of about 4.205.
    return standardDeviation(x, count) * std::sqrt(2.0 * std::log(n * std::log(n)));
}

// Values within t are scaled by f and larger ones move toward zero by t * (1 - f), so both sides
// meet at t * f. With t = 1 and f = 0.5, 3 becomes 2.5 and 0.4 becomes 0.2; f = 0 is plain soft
// thresholding.
void Signal::softShrink(double *x, int count, double t, double f)
{
    for (int i = 0; i < count; ++i) {
        if (std::fabs(x[i]) <= t)
            x[i] *= f;
        else if (x[i] > t)
            x[i] -= t * (1.0 - f);
        else
            x[i] += t * (1.0 - f);
    }
}

void Signal::hardShrink(double *x, int count, double t, double f)
{
    // Only values within t are scaled; larger ones are kept as they are.
    for (int i = 0; i < count; ++i) {
        if (std::fabs(x[i]) <= t)
            x[i] *= f;
    }
}

double Signal::thresholdFactor(int rule, int n)
{
    const double b = n;
    switch (rule) {
    case Minimax: return 0.3936 + 0.1829 * std::log(b);
    case Universal: return std::sqrt(2.0 * std::log(b));
    case NLogN: return std::sqrt(2.0 * std::log(b * std::log(b)));
    // An unknown rule gives NaN, which thresholdBlocks treats as a block to leave alone.
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

void Signal::thresholdBlocks(double *x, int count, int blockLength, int rule, bool soft)
{
    if (!x || blockLength < 1 || count < 1 || rule < Minimax || rule > NLogN)
        return;
    auto block = [&](double *b, int n) {
        // Each block gets its own threshold from its own deviation and length.
        const double t = standardDeviation(b, n) * thresholdFactor(rule, n);
        if (!std::isfinite(t))
            return; // a one-value block has no deviation: leave it as it is
        for (int i = 0; i < n; ++i) {
            if (std::fabs(b[i]) <= t)
                b[i] = 0.0;
            else if (soft)
                b[i] = b[i] > 0 ? b[i] - t : b[i] + t;
        }
    };
    const int blocks = count / blockLength;
    const int rest = count % blockLength;
    for (int k = 0; k < blocks; ++k)
        block(x + std::ptrdiff_t(k) * blockLength, blockLength);
    // A short tail is processed only when it holds more than five values: 1030 values in blocks of
    // 256 leave a tail of 6, which is processed, while a tail of 5 is left as it is.
    if (rest > 5)
        block(x + std::ptrdiff_t(blocks) * blockLength, rest);
}
