// The exports of an Experiment: its analysis as a workbook sheet or CSV
// text, and its pulse-range file.

#include "analysis/AnalysisSheet.h"
#include "analysis/Experiment.h"
#include "foundation/AppFlags.h"
#include "foundation/FileUtilities.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>

namespace {
constexpr int kPulseRangeStretchMs = 60000;

// The largest value a pulse-range line can carry: the pulse of a one
// millisecond interval (the series is in whole milliseconds), with the 50
// that the blood-pressure mode adds.
constexpr int kLargestPulse = 60000 + 50;

// A pulse field as a whole number from 0 to kLargestPulse; -1 when it is
// anything else.
int pulseField(const QString &field)
{
    bool ok = false;
    const int value = field.toInt(&ok);
    return ok && value >= 0 && value <= kLargestPulse ? value : -1;
}
} // namespace

QString Experiment::recordName() const
{
    static const QString sidecarSuffix = QStringLiteral(".edf.settings");
    QString name = QFileInfo(getFilepath()).fileName();
    if (!name.endsWith(sidecarSuffix))
        return name;
    name.chop(sidecarSuffix.size());
    if (m_segments.size() != 1)
        name += QLatin1Char(' ') + tr("О") + QString::number(m_currentSegment + 1);
    return name;
}

AnalysisSheet Experiment::analysisSheet() const
{
    AnalysisSheet sheet;
    sheet.name = recordName();
    sheet.intervals.reserve(m_filteredRR.size());
    for (int v : m_filteredRR)
        sheet.intervals.append(double(v));
    sheet.statistics = m_statValues;
    const QMetaEnum units = QMetaEnum::fromType<AmbrelCommon::DimensionRR>();
    sheet.unitText = QCoreApplication::translate("DimensionRR", units.valueToKey(AmbrelCommon::currentDimensionRR));
    sheet.histogram = m_histogram.bins;
    sheet.frequencies = m_frequencies;
    sheet.spectrum = m_spectrum;
    return sheet;
}

bool Experiment::exportToXlsx(QXlsx::Document *document) const
{
    return analysisSheet().writeTo(document);
}

QString Experiment::exportToCsv(const QString &separator, const QString &lineEnd) const
{
    return analysisSheet().toCsv(separator, lineEnd);
}

QString Experiment::pulseRangesPath() const
{
    // The folder is kept as written; only the file name changes.
    const QFileInfo record(m_recordPath);
    const QString folder = m_recordPath.left(m_recordPath.size() - record.fileName().size());
    return folder + record.completeBaseName() + QStringLiteral("-bp.csv");
}

bool Experiment::writePulseRangeLine(QIODevice &file, qint64 timeMs, const PulseRangeSample &sample)
{
    const QString line = QString::number(timeMs / 1000) + QLatin1Char(';') + QString::number(sample.max) +
                         QLatin1Char(';') + QString::number(sample.min) + QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    return file.write(bytes) == bytes.size();
}

QByteArray Experiment::pulseRangeLines() const
{
    QByteArray bytes;
    QBuffer lines(&bytes);
    lines.open(QIODevice::WriteOnly);
    QList<float> stretch;
    qint64 stretchMs = 0;
    qint64 totalMs = 0; // every interval, rejected ones too
    for (int v : std::as_const(m_filteredRR)) {
        totalMs += qAbs(qint64(v));
        if (v <= 0)
            continue;
        stretch.append(float(v));
        stretchMs += v;
        if (stretchMs > kPulseRangeStretchMs) {
            writePulseRangeLine(lines, totalMs, PulseRangeCalculator::rangeOf(stretch, CalcBloodPressure));
            stretch.clear();
            stretchMs = 0;
        }
    }
    if (stretchMs > 0)
        writePulseRangeLine(lines, totalMs, PulseRangeCalculator::rangeOf(stretch, CalcBloodPressure));
    lines.close();
    return bytes;
}

bool Experiment::calculatePulseRanges()
{
    const QString path = pulseRangesPath();
    bool written = false;
    QByteArray bytes;
    if (m_readOnly) {
        qDebug() << "Experiment: a read-only model writes no pulse-range file" << path;
    } else if (QFileInfo(path) == QFileInfo(m_recordPath)) {
        qDebug() << "Experiment: the pulse-range file would be the record itself" << path;
    } else {
        // The lines are gathered first; the new file replaces the old one
        // in one step, only once it is complete.
        bytes = pulseRangeLines();
        // Nor is what stands at the name written over when it is not read
        // (another user's link, a pipe, a folder).
        QByteArray old;
        QString why;
        if (standsAt(path) && !FileUtilities::readWholeFile(path, &old, &why)) {
            m_pulseRangesNotRead = why;
            qDebug().noquote() << "Experiment: cannot write the pulse-range file over what was not read:" << why;
        } else {
            QString error;
            // A file of the record's: no more readable than the record.
            FileUtilities::WriteOptions options;
            options.madeFor = m_recordPath;
            written = FileUtilities::writeFileAtomically(path, bytes, &error, options);
            if (!written)
                qDebug() << "Experiment: cannot write the pulse-range file" << path << error;
        }
    }
    // A file that could not be written is not asked for again until the
    // series changes: the signal's receivers ask for the ranges at once.
    m_pulseRangesUnwritten = !written;
    m_pulseRangesSource = written ? QList<int>() : m_filteredRR;
    m_pulseRangesKept = written ? QByteArray() : bytes;
    emit pulseRangeCalculated();
    return written;
}

QList<PulseRangeSample> Experiment::pulseRanges()
{
    const QString path = pulseRangesPath();
    const bool computedUnwritten = m_pulseRangesUnwritten && m_pulseRangesSource == m_filteredRR;
    QList<PulseRangeSample> samples;
    // Read as a sidecar is read: a pipe, a device or another user's link at
    // the name is refused at once, and no more than such a file ever holds.
    QByteArray bytes;
    QString why;
    if (FileUtilities::readWholeFile(path, &bytes, &why)) {
        m_pulseRangesNotRead.clear();
    } else if (standsAt(path)) {
        qDebug().noquote() << "Experiment: the pulse ranges are not read:" << why;
        if (m_readOnly)
            return samples;
        // Shown as computed, never written over it.
        m_pulseRangesNotRead = why;
        if (!computedUnwritten)
            calculatePulseRanges();
        bytes = m_pulseRangesKept;
    } else {
        if (computedUnwritten)
            return samples;
        calculatePulseRanges();
        if (!FileUtilities::readWholeFile(path, &bytes, &why))
            return samples;
    }
    const QString content = QString::fromUtf8(bytes);
    for (const QString &line : content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        // The file may come from outside (an archive, an editor): a line
        // whose values no pulse can have is dropped.
        PulseRangeSample sample;
        sample.max = pulseField(fields.at(1));
        sample.min = pulseField(fields.at(2));
        if (sample.max < 0 || sample.min < 0)
            continue;
        samples.append(sample);
    }
    return samples;
}
