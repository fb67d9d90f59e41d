/*
 * Converts the sidecar's text parts to and from data. RR times are stored as one fixed-point
 * millisecond value per line, segments as "name:offset" lines, and the states of an interrupted
 * save as a RecordStates element inside the sidecar's root. The readers never fail: bad lines are
 * dropped or given default values. readRRData returns strictly ascending times together with a
 * count of what it dropped, and readSegmentsData never returns an empty list. withRecordStates and
 * readRecordStates work on the raw sidecar bytes: the writer splices the element in before the
 * root's closing tag, and the reader accepts it only at that depth.
 */
#include "app/SidecarText.h"

#include <QCoreApplication>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace SidecarText {

QString rrDataText(const QList<double> &times)
{
    QByteArray out;
    out.reserve(times.size() * 12);
    char buffer[64];
    for (double t : times) {
        // Each value is written with three decimals and followed by a newline, so 812.5 becomes
        // "812.500". The reserve of 12 bytes per value is only a size hint.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, t, std::chars_format::fixed, 3);
        if (result.ec == std::errc()) {
            out.append(buffer, int(result.ptr - buffer));
        } else {
            out.append(QByteArray::number(t, 'f', 3)); // beyond the buffer: an absurd time, kept as it is
        }
        out.append('\n');
    }
    return QString::fromLatin1(out);
}

namespace {

// The lines the program writes (fixed-point milliseconds) are read through
// std::from_chars; a line it does not take whole goes to Qt's reader, which
// also takes blanks, a plus sign and the like. Both round correctly.
bool readTime(QStringView part, double &value)
{
    char buffer[48];
    const qsizetype n = part.size();
    if (n <= qsizetype(sizeof buffer)) {
        bool latin = true;
        for (qsizetype i = 0; i < n && latin; ++i) {
            const char16_t c = part[i].unicode();
            latin = c < 0x80;
            buffer[i] = char(c);
        }
        if (latin) {
            const auto result = std::from_chars(buffer, buffer + n, value);
            if (result.ec == std::errc() && result.ptr == buffer + n)
                return true;
        }
    }
    bool ok = false;
    value = part.toDouble(&ok);
    return ok;
}

} // namespace

RPeaksReading readRRData(QStringView text, double endMs)
{
    RPeaksReading reading;
    // The upper limit is the smaller of endMs and kLatestPeakMs.
    const double latest = endMs < kLatestPeakMs ? endMs : kLatestPeakMs;
    qsizetype start = 0;
    const qsizetype size = text.size();
    double last = -1.0;
    while (start < size) {
        // The last line is read even without a newline after it. Empty lines are skipped and are
        // not counted as dropped.
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = size;
        const QStringView part = text.mid(start, end - start);
        start = end + 1;
        if (part.isEmpty())
            continue;
        double t = 0.0;
        const bool ok = readTime(part, t);
        // These are dropped and counted: unreadable lines, NaN or infinite values, negative times
        // and times past the limit.
        if (!ok || !std::isfinite(t) || t < 0.0 || t > latest) {
            ++reading.dropped;
            continue;
        }
        t += 0.0; // -0 reads as 0
        if (t <= last)
            reading.reordered = true;
        last = std::max(last, t);
        reading.times.append(t);
    }
    // Sorting and removing equal neighbours happen only when the reading is reordered; otherwise
    // every time was already greater than the one before, so the result is strictly ascending
    // either way.
    if (reading.reordered) {
        std::sort(reading.times.begin(), reading.times.end());
        reading.times.erase(std::unique(reading.times.begin(), reading.times.end()), reading.times.end());
    }
    return reading;
}

QString segmentsDataText(const QList<Segment> &segments)
{
    QString text;
    // Each segment becomes "name:offset" followed by a newline; readSegmentsData reads this back
    // for names that contain no ':' and no newline.
    for (const Segment &s : segments)
        text += s.name + QLatin1Char(':') + QString::number(s.offset) + QLatin1Char('\n');
    return text;
}

QList<Segment> readSegmentsData(const QString &text)
{
    QList<Segment> segments;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        Segment segment;
        segment.name = parts.at(0);
        // "Rest:120" gives Rest at offset 120. A missing, unreadable, zero or negative offset
        // gives 0.
        if (parts.size() > 1) {
            bool ok = false;
            const int offset = parts.at(1).toInt(&ok);
            segment.offset = ok && offset > 0 ? offset : 0;
        }
        segments.append(segment);
    }
    // When no line is usable, the result is one segment at offset 0 named by
    // defaultSegmentName(1).
    if (segments.isEmpty())
        segments.append(Segment{defaultSegmentName(1), 0});
    return segments;
}

QString defaultSegmentName(int number)
{
    // The result is the translated name, a space and the number.
    return QCoreApplication::translate("Experiment", "Отрезок") + QLatin1Char(' ') + QString::number(number);
}

namespace {

const QString kStates = QStringLiteral("RecordStates");
const QString kState = QStringLiteral("State");

} // namespace

QByteArray withRecordStates(const QByteArray &sidecar, const QList<RecordState> &states)
{
    // The last "</" is taken as the start of the root's closing tag. Without one, or with no
    // states, the sidecar is returned unchanged.
    const qsizetype end = sidecar.lastIndexOf("</");
    if (end < 0 || states.isEmpty())
        return sidecar;
    QByteArray element;
    QXmlStreamWriter writer(&element);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartElement(kStates);
    for (const RecordState &state : states) {
        writer.writeEmptyElement(kState);
        // The numbers use QString::number's default format, six significant digits.
        writer.writeAttribute(QStringLiteral("Digest"), QString::fromLatin1(state.digest));
        writer.writeAttribute(QStringLiteral("HPF"), QString::number(double(state.hpf)));
        writer.writeAttribute(QStringLiteral("LPF"), QString::number(double(state.lpf)));
        writer.writeAttribute(QStringLiteral("BSF"), QString::number(double(state.bsf)));
        writer.writeAttribute(QStringLiteral("Scale"), QString::number(double(state.scale)));
    }
    writer.writeEndElement();
    // Indented as a child of the root element.
    element.replace("\n", "\n    ");
    return sidecar.left(end) + "    " + element.trimmed() + '\n' + sidecar.mid(end);
}

QList<RecordState> readRecordStates(const QByteArray &sidecar)
{
    QList<RecordState> states;
    // A plain byte search skips the XML parse for sidecars that hold no states.
    if (!sidecar.contains(kStates.toLatin1()))
        return states;
    QXmlStreamReader reader(sidecar);
    // The root element is at depth 1, so the writer's RecordStates element is at depth 2 and its
    // State children at depth 3.
    int depth = 0;       // of the start element read last
    int statesDepth = 0; // of the open RecordStates element, 0 outside
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            // The end tag at the RecordStates depth closes that element, so later State elements
            // outside it are ignored.
            if (depth == statesDepth)
                statesDepth = 0;
            --depth;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        ++depth;
        // Only a RecordStates element that is a direct child of the root counts, and within it
        // only its direct State children.
        if (reader.name() == kStates && depth == 2) {
            statesDepth = depth;
        } else if (reader.name() == kState && statesDepth > 0 && depth == statesDepth + 1) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const auto number = [&attributes](const char *name, float fallback) {
                bool ok = false;
                const float value = attributes.value(QLatin1String(name)).toFloat(&ok);
                // A missing, unreadable or non-finite attribute takes the fallback: 0 for each
                // filter and 1 for the scale.
                return ok && std::isfinite(value) ? value : fallback;
            };
            RecordState state;
            // The digest is lowercased, and a state without a digest is left out.
            state.digest = attributes.value(QStringLiteral("Digest")).toLatin1().toLower();
            state.hpf = number("HPF", 0.0f);
            state.lpf = number("LPF", 0.0f);
            state.bsf = number("BSF", 0.0f);
            state.scale = number("Scale", 1.0f);
            if (!state.digest.isEmpty())
                states << state;
        }
    }
    return states;
}

} // namespace SidecarText
