#include "records/edf/EDFWriter.h"

#include "foundation/FileUtilities.h"

#include "records/RizevuCommon.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"
#include "records/edf/EdfText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

EDFWriter::EDFWriter(QObject *parent) : QObject(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

EDFWriter::EDFWriter(const QString &path, const QStringList &labels, int rate, const QMap<QString, float> &filters,
                     const QList<double> &ranges, QObject *parent)
    : EDFWriter(parent)
{
    init(path, labels, rate, filters, ranges);
}

EDFWriter::EDFWriter(const QString &path, int count, int rate, const QMap<QString, float> &filters,
                     const QList<double> &ranges, QObject *parent)
    : EDFWriter(parent)
{
    QStringList labels;
    for (int i = 1; i <= count; ++i)
        labels << QString::number(i);
    init(path, labels, rate, filters, ranges);
}

EDFWriter::~EDFWriter() = default;

void EDFWriter::init(const QString &path, const QStringList &labels, int rate, const QMap<QString, float> &filters,
                     const QList<double> &ranges)
{
    m_path = path;
    m_filters = filters;
    setChannelLabels(labels);
    setChannelPhysicalDimensions(ranges);
    setInternalBuffSize(rate, unsigned(labels.size()));
    open();
}

bool EDFWriter::isFilenameBDF(const QString &path)
{
    return path.endsWith(QLatin1String(".bdf"), Qt::CaseInsensitive);
}

QString EDFWriter::capacityProblem(int channels, int samplesPerRecord, bool bdf)
{
    const QString format = bdf ? QStringLiteral("a BDF file") : QStringLiteral("an EDF file");
    if (channels < 1 || channels + kAnnotationSignals > EDFLIB_MAXSIGNALS)
        return QStringLiteral("%1 channels: %2 holds 1 to %3").arg(channels).arg(format).arg(EDFLIB_MAXSIGNALS - kAnnotationSignals);
    if (samplesPerRecord < 1)
        return QStringLiteral("invalid sampling rate %1").arg(samplesPerRecord);
    const qint64 bytes = qint64(channels) * samplesPerRecord * (bdf ? 3 : 2) + kAnnotationSignals * kAnnotationSignalBytes;
    const qint64 limit = bdf ? kMaxRecordBytesBdf : kMaxRecordBytesEdf;
    if (bytes > limit)
        return QStringLiteral("a data record of %1 bytes (%2 channels of %3 samples): %4 holds at most %5")
            .arg(bytes).arg(channels).arg(samplesPerRecord).arg(format).arg(limit);
    return QString();
}

void EDFWriter::setInternalBuffSize(int samplesPerRecord, unsigned channels)
{
    m_samplesPerRecord = std::max(0, samplesPerRecord);
    m_channelCount = int(std::min<unsigned>(channels, unsigned(INT_MAX)));
    m_fill = 0;
    // No buffer for a data record the file could not take; open() reports why.
    if (capacityProblem(m_channelCount, m_samplesPerRecord, isFilenameBDF(m_path)).isEmpty())
        m_buffer.assign(size_t(m_samplesPerRecord) * size_t(m_channelCount), 0.0);
    else
        std::vector<double>().swap(m_buffer);
}

void EDFWriter::setChannelLabels(const QStringList &labels)
{
    m_labels = labels;
}

void EDFWriter::setChannelLabels(QSharedPointer<Montage> montage)
{
    QStringList labels;
    if (montage) {
        for (int i = 0; i < montage->size(); ++i) {
            const AmplifierChannel *channel = (*montage)[i];
            labels << (channel ? channel->getName() : QString());
        }
    }
    m_labels = labels;
}

bool EDFWriter::prepareWriter(const QString &path, QSharedPointer<Montage> montage, int rate)
{
    if (m_open) {
        EdfText::debug("EDFWriter: already writing", m_path);
        return false;
    }
    m_path = path;
    m_handle = -1;
    m_fill = 0;
    setChannelLabels(montage);
    setInternalBuffSize(rate, unsigned(m_labels.size()));
    return open();
}

void EDFWriter::setChannelPhysicalDimensions(const QList<double> &limits)
{
    m_ranges.clear();
    for (double d : limits)
        m_ranges.append(Range(-d, d));
}

void EDFWriter::setChannelPhysicalDimensions(const QList<Range> &ranges)
{
    m_ranges = ranges;
}

EDFWriter::Range EDFWriter::rangeOf(int channel) const
{
    if (channel < m_ranges.size()) {
        const Range &r = m_ranges.at(channel);
        const double lo = std::min(r.first, r.second);
        const double hi = std::max(r.first, r.second);
        if (std::isfinite(lo) && std::isfinite(hi) && hi > lo)
            return Range(lo, hi);
        EdfText::debug("EDFWriter: unusable physical range for channel", channel, "-", r.first, r.second, ", the default range is used");
    }
    if (m_bdf)
        return Range(-kDefaultBdfPhysicalLimit, kDefaultBdfPhysicalLimit);
    return Range(kDefaultPhysicalMin, kDefaultPhysicalMax);
}

QString EDFWriter::prefilterText() const
{
    if (m_filters.isEmpty())
        return QStringLiteral("0");
    QString text;
    for (auto it = m_filters.constBegin(); it != m_filters.constEnd(); ++it)
        text += it.key() + QLatin1Char(':') + QString::number(double(it.value()), 'f', 1) + QStringLiteral("Hz ");
    return text;
}

bool EDFWriter::open()
{
    if (m_open)
        return true;
    if (!m_closedPath.isEmpty() && m_closedPath == m_path) {
        EdfText::debug("EDFWriter: will not overwrite the finished file", m_path);
        return false;
    }
    const QFileInfo info(m_path);
    if (m_path.isEmpty() || !RizevuCommon::CreateDirIfNotExists(info.absolutePath())) {
        EdfText::debug("EDFWriter: cannot create the folder of", m_path);
        return false;
    }
    // The file is made new here, whatever stands at its name is left as it
    // is (the make fails then), and every later use of it goes through the
    // descriptor that made it. A file made here that cannot be recorded into
    // goes again.
    {
        m_openError.clear();
        m_openCode = 0;
        if (!m_live.create(m_path, &m_openError, &m_openCode)) {
            EdfText::debug("EDFWriter: cannot create", m_path, "-", m_openError);
            return false;
        }
        m_runStartMs = now();
        m_accumulatedMs = 0;
        m_paused = false;
        emit recordStarted(m_path);
    }
    m_bdf = isFilenameBDF(m_path);
    m_records = 0;
    m_fill = 0;
    m_headerWritten = false;
    m_writeFailed = false;
    m_recordsOnDisk = 0;
    m_headerBytes = 0;
    m_recordBytes = 0;
    m_annotations.clear();
    m_described = false;
    m_journal = EdfLabelRewrite::Journal();
    m_annotationSignals = kAnnotationSignals;
    m_placed = 0;
    m_syncWanted = false;
    m_countOnDisk = -1;
    m_lastUpdateMs = 0;
    const QString problem = capacityProblem(m_channelCount, m_samplesPerRecord, m_bdf);
    if (!problem.isEmpty()) {
        std::vector<double>().swap(m_buffer);
        EdfText::debug("EDFWriter: cannot write", m_path, "-", problem);
        m_openError = problem;
        m_live.removeMade();
        m_live.close();
        return false;
    }
    m_buffer.assign(size_t(m_samplesPerRecord) * size_t(m_channelCount), 0.0);
    // The library writes the file made here, through the descriptor: a link
    // put at the name meanwhile is never written through.
    const int handle = EdfLib::openWrite(m_live.descriptorPath(), m_bdf, m_channelCount);
    if (handle < 0) {
        EdfText::debug("EDFWriter: library refused", m_path, "-", EdfLib::openErrorText(handle));
        m_openError = EdfLib::openErrorText(handle);
        m_live.removeMade();
        m_live.close();
        return false;
    }
    // A file that is no longer at its name would be recorded where no one
    // finds it: the recording does not start (the name is left alone).
    if (!m_live.isAtItsName()) {
        EdfText::debug("EDFWriter: the file was replaced by another as it was opened; nothing is recorded -", m_path);
        m_openError = FileUtilities::systemText(EEXIST);
        m_openCode = EEXIST;
        EdfLib::closeFile(handle);
        m_live.close();
        std::vector<double>().swap(m_buffer);
        return false;
    }
    m_handle = handle;
    m_open = true;
    initCurrentFile();
    emit recordStarted(m_path);
    return true;
}

void EDFWriter::initCurrentFile()
{
    const QByteArray prefilter = EdfText::headerAscii(prefilterText(), EdfLib::kPrefilterBytes);
    const int digMin = m_bdf ? EdfLib::kBdfDigitalMin : EdfLib::kEdfDigitalMin;
    const int digMax = m_bdf ? EdfLib::kBdfDigitalMax : EdfLib::kEdfDigitalMax;
    m_effectiveRanges.resize(size_t(m_channelCount));
    for (int i = 0; i < m_channelCount; ++i) {
        const QString label = i < m_labels.size() ? m_labels.at(i) : QString::number(i + 1);
        EdfLib::setLabel(m_handle, i, EdfText::headerAscii(label, kLabelLength));
        EdfLib::setPrefilter(m_handle, i, prefilter);
        EdfLib::setPhysicalDimension(m_handle, i, QByteArrayLiteral("uV"));
        const Range r = rangeOf(i);
        m_effectiveRanges[size_t(i)] = r;
        EdfLib::setPhysicalRange(m_handle, i, r.first, r.second);
        EdfLib::setDigitalRange(m_handle, i, digMin, digMax);
        EdfLib::setSampleFrequency(m_handle, i, m_samplesPerRecord);
    }
    EdfLib::setAnnotationSignals(m_handle, m_annotationSignals);
    applyStartTime(m_runStartMs);
}

bool EDFWriter::applyStartTime(qint64 ms)
{
    if (!m_open || m_headerWritten || ms <= 0)
        return false;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    const QDate d = t.date();
    const QTime tm = t.time();
    return EdfLib::setStartDateTime(m_handle, d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(),
                                    tm.msec() * 10000) == 0;
}

// Samples enter the record buffer with their sign inverted, limited to the
// channel's physical range (NaN becomes 0), so the library never converts a
// value outside its digital range.
void EDFWriter::storeSamples(int channel, int slot, const float *from, int count)
{
    double *to = m_buffer.data() + size_t(channel) * size_t(m_samplesPerRecord) + size_t(slot);
    double lo = kDefaultPhysicalMin, hi = kDefaultPhysicalMax;
    if (size_t(channel) < m_effectiveRanges.size()) {
        lo = m_effectiveRanges[size_t(channel)].first;
        hi = m_effectiveRanges[size_t(channel)].second;
    } else {
        lo = -std::numeric_limits<double>::max();
        hi = std::numeric_limits<double>::max();
    }
    for (int k = 0; k < count; ++k) {
        double v = -double(from[k]);
        if (!(v >= lo))
            v = std::isnan(v) ? 0.0 : lo;
        else if (v > hi)
            v = hi;
        to[k] = v;
    }
}

bool EDFWriter::flushRecord()
{
    if (!m_open || m_handle < 0)
        return true;
    if (m_writeFailed)
        return false;
    if (EdfLib::writeRecordPhysical(m_handle, m_buffer.data()) < 0 || !recordReachedDisk()) {
        m_writeFailed = true;
        EdfText::debug("EDFWriter: writing a data record failed for", m_path, "- the file holds", m_recordsOnDisk,
                       "whole data records; nothing more is written");
        return false;
    }
    ++m_recordsOnDisk;
    m_headerWritten = true;
    // Asked before anything is synced or written through the descriptor.
    if (m_recordsOnDisk == 1 && m_live.isLive() && !m_live.mayWrite())
        refuseLiveFile();
    placeAnnotations();
    updateFileWhenDue();
    return true;
}

void EDFWriter::placeAnnotations()
{
    if (!m_live.isLive() || m_writeFailed || m_recordsOnDisk < 1)
        return;
    const int perRecord = m_live.annotationSignals();
    if (perRecord < 1) {
        refuseLiveFile();
        return;
    }
    const long long end = m_recordsOnDisk * 1000 * EdfLib::kAnnotationUnitsPerMs; // one-second data records
    while (m_placed < m_annotations.size()) {
        const Annotation &a = m_annotations.at(m_placed);
        const qint64 record = m_placed / perRecord;
        // Its data, or the record of its place, have not reached the file yet.
        if (a.onset > end || record >= m_recordsOnDisk)
            return;
        if (!m_live.writeAnnotation(record, int(m_placed % perRecord), a.onset, a.duration, a.text)) {
            refuseLiveFile();
            return;
        }
        ++m_placed;
        m_syncWanted = true;
    }
}

// A file system that refuses writes through a second descriptor of a file
// open for writing: the file is finished at the close only.
void EDFWriter::refuseLiveFile()
{
    EdfText::debug("EDFWriter: the file cannot be written through the writer's descriptor; its header and "
                   "annotations are written at the close only -", m_path);
    m_live.stopUpdates();
}

void EDFWriter::updateFileWhenDue()
{
    if (m_live.wasRefused())
        refuseLiveFile();
    if (!m_live.isLive() || m_writeFailed || m_recordsOnDisk < 1)
        return;
    const qint64 t = now();
    const bool countDue = m_recordsOnDisk != m_countOnDisk && t - m_lastUpdateMs >= kHeaderUpdateMs;
    if (!countDue && !m_syncWanted)
        return;
    if (!m_live.updateRecordCount(m_recordsOnDisk))
        return; // the last one is still at work
    m_countOnDisk = m_recordsOnDisk;
    m_lastUpdateMs = t;
    m_syncWanted = false;
}

void EDFWriter::waitForFileUpdate()
{
    m_live.waitForUpdate();
    updateFileWhenDue();
    m_live.waitForUpdate();
}

// The library writes every data record through to the file, but it reports no
// failure of the disk (a full disk, a file-size limit): the file's size tells
// whether the record arrived whole.
bool EDFWriter::recordReachedDisk()
{
    // Asked of the file made, by its descriptor's name, never of its name:
    // opened and looked at anew as a path is (a FUSE driver may tell a
    // descriptor that did not write the file a stale size).
    // A file no longer at its name (removed, moved away, another put in its
    // place) takes no more data: as a record that did not arrive.
    if (!m_live.isAtItsName())
        return false;
    const QString made = m_live.descriptorPath();
    if (m_recordBytes <= 0) {
        EdfLayout layout;
        if (!EdfLayout::read(made, &layout))
            return false;
        m_headerBytes = layout.headerBytes;
        m_recordBytes = layout.recordBytes;
    }
    struct stat st {};
    return ::stat(QFile::encodeName(made).constData(), &st) == 0 &&
           qint64(st.st_size) == m_headerBytes + (m_recordsOnDisk + 1) * m_recordBytes;
}

void EDFWriter::writeData(int count, const float *samples)
{
    const int n = m_samplesPerRecord;
    if (count <= 0 || !samples || n <= 0 || m_channelCount <= 0 ||
        m_buffer.size() < size_t(n) * size_t(m_channelCount))
        return;
    // A block may span several data records: it is cut at every record end.
    int done = 0;
    while (done < count) {
        const int take = std::min(count - done, n - m_fill);
        for (int c = 0; c < m_channelCount; ++c)
            storeSamples(c, m_fill, samples + size_t(c) * size_t(count) + size_t(done), take);
        m_fill += take;
        done += take;
        if (m_fill == n) {
            m_fill = 0;
            if (m_writeFailed)
                continue; // the file holds what reached it; later data are not counted
            ++m_records;
            emit recordDurationChanged(m_records);
            if (!flushRecord())
                m_records = int(std::min<qint64>(m_records, m_recordsOnDisk));
        }
    }
}

void EDFWriter::writeData(const QList<float> &flat)
{
    if (m_channelCount <= 0)
        return;
    const int perChannel = int(flat.size() / m_channelCount);
    writeData(perChannel, flat.constData());
}

void EDFWriter::writeData(const QList<QList<float>> &block)
{
    if (block.size() != m_channelCount) {
        EdfText::debug("EDFWriter: Wrong number of channels provided -", block.size(), ", should be", m_channelCount);
        return;
    }
    if (block.isEmpty())
        return;
    const qsizetype length = block.first().size();
    for (int i = 1; i < block.size(); ++i) {
        if (block.at(i).size() != length) {
            EdfText::debug("EDFWriter: non homogenous data on channel", i, ", it has length", block.at(i).size(), ", should be", length);
            return;
        }
    }
    if (length == 0)
        return;
    std::vector<float> joined;
    joined.reserve(size_t(length) * size_t(block.size()));
    for (const QList<float> &channel : block)
        joined.insert(joined.end(), channel.cbegin(), channel.cend());
    writeData(int(length), joined.data());
}

qint64 EDFWriter::runTimeMs() const
{
    if (m_paused || m_runStartMs == 0)
        return m_accumulatedMs;
    return m_accumulatedMs + (now() - m_runStartMs);
}

void EDFWriter::pauseRecord()
{
    // A second pause must not count the paused time as running time.
    if (m_paused)
        return;
    if (m_runStartMs != 0)
        m_accumulatedMs += now() - m_runStartMs;
    m_paused = true;
}

void EDFWriter::continueRecord()
{
    if (!m_paused) {
        if (m_runStartMs == 0)
            m_runStartMs = now();
        return; // already running: restarting the run would lose its time
    }
    m_runStartMs = now();
    m_paused = false;
}

void EDFWriter::takeStartTime(long long ms)
{
    m_runStartMs = ms;
    // Before the first data record the header still follows the true start.
    if (m_accumulatedMs == 0)
        applyStartTime(ms);
}

void EDFWriter::resetStartTime()
{
    m_runStartMs = 0;
}

// The annotations reach the library at the close, when the data's end is
// known; while the file grows they are placed in it as their data arrive.
void EDFWriter::storeAnnotation(long long onset, long long duration, const QByteArray &text)
{
    if (!m_open || m_handle < 0)
        return;
    m_annotations.append(Annotation{onset, duration, text});
    placeAnnotations();
    updateFileWhenDue();
}

qint64 EDFWriter::writtenDataMs() const
{
    const int n = m_samplesPerRecord;
    if (n <= 0)
        return 0;
    const qint64 samples = qint64(m_records) * n + (m_writeFailed ? 0 : m_fill);
    return samples * 1000 / n;
}

qint64 EDFWriter::currentLabelOnsetMs() const
{
    return std::min(runTimeMs(), writtenDataMs());
}

// Readers drop an annotation whose onset lies past the data. The data end
// with the last whole data record (the samples of one still being filled do
// not reach the file): an annotation placed later sits at that end.
void EDFWriter::clampAnnotations()
{
    const qint64 records = m_writeFailed ? std::min<qint64>(m_records, m_recordsOnDisk) : m_records;
    // Without a data record the library pads the file with one per annotation.
    if (records <= 0)
        return;
    const long long end = records * 1000 * EdfLib::kAnnotationUnitsPerMs; // one-second data records
    for (Annotation &a : m_annotations)
        a.onset = std::min(a.onset, end);
}

void EDFWriter::handAnnotationsToLibrary()
{
    for (const Annotation &a : std::as_const(m_annotations))
        EdfLib::writeAnnotation(m_handle, a.onset, a.duration, a.text);
}

int EDFWriter::addAnnotation(const QString &text, int onsetMs, int durationMs)
{
    qint64 onset = onsetMs;
    if (onset < 0)
        onset = runTimeMs();
    onset = std::clamp<qint64>(onset, 0, std::numeric_limits<int>::max());
    const qint64 duration = durationMs < 1 ? 0 : durationMs;
    storeAnnotation(onset * EdfLib::kAnnotationUnitsPerMs, duration * EdfLib::kAnnotationUnitsPerMs,
                    EdfText::utf8Cut(text, EdfLib::kAnnotationTextBytes));
    return int(onset);
}

bool EDFWriter::addAnnotationR(const QString &text)
{
    if (m_runStartMs == 0)
        return false;
    const qint64 onset = std::max<qint64>(0, runTimeMs());
    m_lastOnsetR = onset;
    storeAnnotation(onset * EdfLib::kAnnotationUnitsPerMs, 1, EdfText::utf8Cut(text, EdfLib::kAnnotationTextBytes));
    return true;
}

void EDFWriter::discardMade()
{
    m_live.stopUpdates();
    m_live.removeMade();
    // The library's own handle goes too; what it writes at its close lands
    // in the file just removed.
    if (m_handle >= 0)
        EdfLib::closeFile(m_handle);
    m_handle = -1;
    m_open = false;
    m_live.close();
    std::vector<double>().swap(m_buffer);
}

bool EDFWriter::needsRewrite() const
{
    return m_handle >= 0 && m_records > 0 && !m_writeFailed &&
           m_annotations.size() > qsizetype(m_records) * m_annotationSignals;
}

EdfLabelRewrite::Record EDFWriter::rewriteRecord() const
{
    return EdfLabelRewrite::Record{m_live.descriptor(), m_live.folderDescriptor(), m_live.name(), m_live.path()};
}

void EDFWriter::describeLabels()
{
    describeLabels({this});
}

void EDFWriter::describeLabels(const QList<EDFWriter *> &writers)
{
    QList<std::pair<EdfLabelRewrite::Record, QList<Annotation>>> records;
    QList<EDFWriter *> described;
    for (EDFWriter *w : writers) {
        if (!w || w->m_described || !w->needsRewrite())
            continue;
        w->m_described = true;
        w->clampAnnotations();
        records.append({w->rewriteRecord(), w->m_annotations});
        described.append(w);
    }
    std::vector<EdfLabelRewrite::Journal> journals = EdfLabelRewrite::Journal::describe(records);
    for (qsizetype i = 0; i < described.size(); ++i)
        described[i]->m_journal = std::move(journals[size_t(i)]);
}

bool EDFWriter::close()
{
    const bool wasOpen = m_open && m_handle >= 0;
    m_open = false;
    m_labelsNote.clear();
    // The library writes the final header and every annotation (over those
    // placed while the file grew, in the same places). The descriptor stays
    // for what the close does to the file after the library.
    m_live.stopUpdates();
    bool ok = false;
    if (wasOpen) {
        if (m_records == 0 && !m_annotations.isEmpty() && !m_writeFailed) {
            // Nothing written yet: the library pads the file with empty records,
            // one per annotation, which it supports with one annotation signal only.
            EdfLib::setAnnotationSignals(m_handle, 1);
        }
        clampAnnotations();
        // More annotations than the file's annotation signals hold: the
        // library keeps those that fit, and the file is rewritten with room
        // for all (see EdfLabelRewrite), described first.
        const bool rewrite = needsRewrite();
        describeLabels();
        const EdfLabelRewrite::Record record = rewriteRecord();
        EdfLabelRewrite::Journal journal = std::move(m_journal);
        handAnnotationsToLibrary();
        ok = EdfLib::closeFile(m_handle) == 0;
        m_handle = -1;
        m_closedPath = m_path;
        if (m_writeFailed) {
            finishFailedFile();
            ok = false;
        } else if (ok && rewrite) {
            const int signalCount =
                EdfLabelRewrite::annotationSignalsFor(m_annotations.size(), m_records, m_annotationSignals);
            if (m_annotations.size() > qsizetype(m_records) * signalCount)
                EdfText::debug("EDFWriter:", m_annotations.size() - qsizetype(m_records) * signalCount,
                               "annotations do not fit into", m_records, "data records of", record.path);
            QString reason;
            if (EdfLabelRewrite::rewrite(record, m_annotations, signalCount, &journal, &reason)) {
                journal.remove();
            } else {
                EdfText::debug("EDFWriter: could not make room for", m_annotations.size(), "annotations in",
                               record.path, "-", reason);
                const QString file = QDir::toNativeSeparators(record.path);
                m_labelsNote = journal.isKept()
                                   ? tr("The record file %1 has no room for all of its labels, and it could not be "
                                        "rewritten with more room: %2. It keeps its data and the labels that fit; "
                                        "the other labels are kept and are added to it when the program starts "
                                        "next.")
                                         .arg(file, reason)
                                   : tr("The record file %1 has no room for all of its labels, and it could not be "
                                        "rewritten with more room: %2. It keeps its data and the labels that fit; "
                                        "the other labels are in the recording's log.")
                                         .arg(file, reason);
                ok = false;
            }
        }
    }
    m_live.close();
    emit recordStopped(m_path);
    return ok;
}

// The library wrote its own count of data records into the header, records
// that never reached the disk included, so the file would not read back. The
// header is set to the records the file holds whole, and the file is cut after
// them.
void EDFWriter::finishFailedFile()
{
    // The file made, opened anew by its descriptor's name (as a path is:
    // see recordReachedDisk()): whatever its name leads to by now is not cut.
    const QString made = m_live.descriptorPath();
    EdfLayout layout;
    QString reason = QStringLiteral("no data record reached the file");
    if (m_recordsOnDisk > 0 && EdfLayout::read(made, &layout, &reason)) {
        const qint64 records = std::min(layout.wholeRecords(), m_recordsOnDisk);
        m_records = int(records);
        const int fd = FileUtilities::openForWriting(made, O_RDWR, &reason);
        const bool finished = fd >= 0 && EdfLayout::finish(fd, layout, records, &reason);
        if (fd >= 0)
            ::close(fd);
        if (finished) {
            EdfText::debug("EDFWriter:", m_path, "was closed with the", records, "data records it holds");
            return;
        }
    }
    EdfText::debug("EDFWriter: cannot finish", m_path, "after the failed write -", reason);
}

bool EDFWriter::setPatientName(const QString &name)
{
    m_patientName = name;
    return m_open && EdfLib::setPatientName(m_handle, EdfText::headerAscii(name, EdfLib::kPatientFieldBytes)) == 0;
}

bool EDFWriter::setPatientCode(const QString &code)
{
    m_patientCode = code;
    return m_open && EdfLib::setPatientCode(m_handle, EdfText::headerAscii(code, EdfLib::kPatientFieldBytes)) == 0;
}

bool EDFWriter::setPatientAdditional(const QString &text)
{
    m_patientAdditional = text;
    return m_open &&
           EdfLib::setPatientAdditional(m_handle, EdfText::headerAscii(text, EdfLib::kPatientFieldBytes)) == 0;
}

bool EDFWriter::setEquipmentInfo(const QString &text)
{
    return m_open && EdfLib::setEquipment(m_handle, EdfText::headerAscii(text, EdfLib::kPatientFieldBytes)) == 0;
}

bool EDFWriter::setPatientGender(int sex)
{
    if (!m_open || (sex != 0 && sex != 1))
        return false;
    return EdfLib::setGender(m_handle, sex) == 0;
}

bool EDFWriter::setPatientData(int year, int month, int day)
{
    return m_open && EdfLib::setBirthDate(m_handle, year, month, day) == 0;
}

bool EDFWriter::setPatientInfo(PatientInfo &info)
{
    if (!m_open)
        return false;
    bool ok = setPatientName(info.patientName);
    if (info.sex == 0 || info.sex == 1)
        ok = setPatientGender(info.sex) && ok;
    ok = setEquipmentInfo(info.equipment) && ok;
    if (info.birthYear > 0)
        ok = setPatientData(info.birthYear, info.birthMonth, info.birthDay) && ok;
    ok = setPatientCode(info.patientCode) && ok;
    ok = setPatientAdditional(info.additional) && ok;
    return ok;
}

void EDFWriter::clearShift()
{
    writeRemainderToFile();
    m_fill = 0;
    m_records = 0;
}

void EDFWriter::writeRemainderToFile()
{
    const int n = m_samplesPerRecord;
    if (n <= 0 || m_channelCount <= 0)
        return;
    for (int c = 0; c < m_channelCount; ++c)
        std::fill(m_buffer.begin() + size_t(c) * size_t(n) + size_t(m_fill), m_buffer.begin() + size_t(c + 1) * size_t(n),
                  0.0);
    flushRecord();
}

void EDFWriter::fillOutPutBuffer(int step, const float *samples, int count, int index)
{
    if (!samples || count <= 0)
        return;
    count = std::min(count, m_samplesPerRecord - m_fill);
    for (int c = 0; c < m_channelCount; ++c)
        storeSamples(c, m_fill, samples + size_t(c) * size_t(step) + size_t(index), count);
}
