#include "records/providers/EDFDataProvider.h"

#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"
#include "records/edf/EDFReaderDepo.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"
#include "records/edf/EdfText.h"
#include "records/providers/RecordSave.h"
#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/NotchFilter.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

const QString EDFDataProvider::kOwner = QStringLiteral("prov");

namespace {
std::atomic<quint64> providerCount{0};

// Why a write of the copy fell short: the system's reason when it left one.
QString shortWriteReason(int code)
{
    return code != 0 ? FileUtilities::systemText(code) : EDFDataProvider::tr("The file was not written in full.");
}
} // namespace

EDFDataProvider::EDFDataProvider(const QString &path, QObject *parent, LongWork run, Reads reads)
    : GeneralDataProvider(parent), m_owner(kOwner + QLatin1Char('#') + QString::number(++providerCount)),
      m_longWork(std::move(run))
{
    m_recordStamp = FileStamp::of(FileUtilities::writeDestination(path));
    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    m_reader = depo->reader(path, m_owner);
    // The header is a few kilobytes whatever the record's size. The
    // annotations of an EDF+ or BDF+ file lie in every data record: they
    // are read off the calling thread when the runner says so, and a reader
    // that may finish a cut recording here may do so there.
    if (m_reader)
        m_valid = m_reader->openHeader();
    if (m_valid && reads == Reads::Whole)
        m_valid = readRest();
    if (m_valid) {
        m_path = path;
    } else {
        qDebug() << "INVALID FILE" << path;
        depo->close(path, m_owner);
        m_reader = nullptr;
    }
}

EDFDataProvider::~EDFDataProvider()
{
    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    if (m_reader)
        depo->close(m_path, m_owner);
    releaseCopy();
}

QString EDFDataProvider::copyPath() const
{
    return m_copy ? m_copy->path() : QString();
}

float EDFDataProvider::getSamplingRate()
{
    return m_reader ? m_reader->samplingRate() : 0.0f;
}

int EDFDataProvider::getDurationSamples()
{
    return m_reader ? m_reader->samplesInFile() : 0;
}

float EDFDataProvider::getDurationSeconds()
{
    // Whole seconds; a header may claim more of them than an int holds.
    return m_reader ? float(std::trunc(m_reader->durationSeconds())) : 0.0f;
}

int EDFDataProvider::getChannelCount()
{
    return m_reader ? m_reader->channelCount() : 0;
}

QStringList EDFDataProvider::getChannelNames()
{
    QStringList names;
    if (!m_valid || !m_reader)
        return names;
    for (int i = 0; i < m_reader->channelCount(); ++i)
        names << m_reader->getChannelName(i);
    return names;
}

QStringList EDFDataProvider::getChannelTypes()
{
    QStringList types;
    if (!m_valid || !m_reader)
        return types;
    qDebug() << "EDFDataReader: getChannelTypes() NOT IMPLEMENTED";
    for (int i = 0; i < m_reader->channelCount(); ++i)
        types << QStringLiteral("EEG");
    return types;
}

QMap<QString, float> EDFDataProvider::getPrefilters() const
{
    return m_reader ? m_reader->getPrefilters() : QMap<QString, float>();
}

bool EDFDataProvider::readRest()
{
    EDFReader *reader = m_reader;
    if (!reader->isHeaderOnly())
        return true;
    const bool mayFinish = EDFReader::MayFinish::active();
    bool whole = false;
    runLong(tr("Opening the record..."), [reader, mayFinish, &whole](const WorkProgress &) {
        std::optional<EDFReader::MayFinish> finish;
        if (mayFinish)
            finish.emplace();
        whole = reader->open();
    });
    return whole;
}

QMap<double, QString> EDFDataProvider::getMarkers()
{
    QMap<double, QString> markers;
    // A provider that read the header alone reads the markers now.
    if (!m_reader || !readRest())
        return markers;
    QList<edf_annotation_struct> list;
    m_reader->getAnnotationList(list);
    for (const edf_annotation_struct &a : qAsConst(list)) {
        const QString text = QString::fromUtf8(a.annotation, int(qstrnlen(a.annotation, sizeof a.annotation)));
        markers.insert(double(a.onset) / 10000000.0, text.trimmed());
    }
    return markers;
}

bool EDFDataProvider::isFiltered() const
{
    return m_lpf > 0 || m_bsf > 0 || m_hpf > 0 || m_scale != 1.0;
}

QList<float> EDFDataProvider::getSingleChannelDataSamples(unsigned channel, unsigned from, int to)
{
    if (!m_reader)
        return {};
    EDFReader *source = isFiltered() && m_copyReader ? m_copyReader : m_reader;
    qint64 n = source->samplesInFile();
    // The copy is written in whole seconds; reads end where the record ends.
    if (source != m_reader)
        n = qMin<qint64>(n, m_reader->samplesInFile());
    const qint64 end = (to < 0 || to > n) ? n : to;
    if (qint64(from) >= end)
        return {};
    return source->getChannelDataFloat(channel, from, end - qint64(from));
}

void EDFDataProvider::releaseCopy()
{
    if (!m_copy)
        return;
    if (m_copyReader)
        EDFReaderDepo::Instance()->close(m_copy->descriptorPath(), m_owner);
    m_copyReader = nullptr;
    m_copy.reset();
}

void EDFDataProvider::applyFilters(double hpf, double lpf, double bsf, double scale)
{
    if (!m_reader)
        return;
    m_hpf = hpf;
    m_lpf = lpf;
    m_bsf = bsf;
    m_scale = scale;

    releaseCopy();
    m_copyComplete = false;
    if (!(hpf > 0) && !(lpf > 0) && !(bsf > 0) && scale == 1.0)
        return;

    QString reason;
    m_copy = std::make_unique<StagedFile>(m_path, -1, StagedFile::Writer::Draft);
    // The folder the copy is written in (beside the file a link leads to):
    // the place the user can free or fix; the copy's own name is hidden.
    const QString folder =
        QFileInfo(m_copy->destination().isEmpty() ? m_path : m_copy->destination()).absolutePath();
    if (m_copy->isReady()) {
        // Read back where it was written: the library reads the whole copy
        // as it opens it. Reads come from the record until it is whole.
        const QString copyPath = m_copy->descriptorPath();
        EDFReader *copyReader = EDFReaderDepo::Instance()->reader(copyPath, m_owner);
        // The copy keeps the record's annotations: a provider that read the
        // header alone reads them first.
        bool whole = readRest();
        if (!whole)
            reason = tr("The record cannot be filtered.");
        else
            runLong(tr("Filtering the record..."), [this, copyReader, &whole, &reason](const WorkProgress &progress) {
                qint64 records = 0;
                whole = writeCopy(&reason, &records, progress) && readsBackWhole(copyReader, records, &reason);
            });
        if (whole) {
            m_copyReader = copyReader;
            m_copyComplete = true;
            return;
        }
        EDFReaderDepo::Instance()->close(copyPath, m_owner);
    } else {
        reason = m_copy->error();
    }
    // Nothing of a copy that is not whole stays: reads come from the record.
    releaseCopy();
    qDebug() << "EDFDataProvider: cannot write the filtered copy in" << folder << reason;
    emit copyFailed(folder, reason);
}

// The copy is written with the record's own data-record length, so it lasts
// exactly as long as the record; samples are stored negated like every record
// of this program, and it keeps the record's patient, start time and annotations.
// It may run on a worker: it reads the record's reader (which takes turns with
// the window's reads) and writes only the copy's own file.
bool EDFDataProvider::writeCopy(QString *reason, qint64 *records, const WorkProgress &progress)
{
    *reason = tr("The record cannot be filtered.");
    QMap<QString, float> prefilters = m_reader->getPrefilters();
    if (m_lpf > 0)
        prefilters.insert(QStringLiteral("LP2"), float(m_lpf));
    if (m_hpf > 0)
        prefilters.insert(QStringLiteral("HP2"), float(m_hpf));
    if (m_bsf > 0)
        prefilters.insert(QStringLiteral("BS2"), float(m_bsf));

    const EdfLib::Header *header = m_reader->header();
    const float rate = m_reader->samplingRate();
    const int channels = m_reader->channelCount();
    if (!header || channels < 1 || !(rate > 0) || header->datarecord_duration <= 0)
        return false;
    const int perRecord = int(header->signalparam[0].smp_in_datarecord);
    if (perRecord < 1)
        return false;

    // The library writes the file that was made for the copy, whatever lies
    // at its name by now.
    const QString copyPath = m_copy->descriptorPath();
    const bool bdf = EDFWriter::isFilenameBDF(m_path);
    // The reserved (empty) file is truncated by the library's open.
    errno = 0;
    const int handle = EdfLib::openWrite(copyPath, bdf, channels);
    if (handle < 0) {
        *reason = errno != 0 ? FileUtilities::systemText(errno) : EdfLib::openErrorText(handle);
        return false;
    }

    EDFWriter text; // for the prefilter text in the writer's form
    text.setFilters(prefilters);
    const QByteArray prefilter = EdfText::headerAscii(text.prefilterText(), EdfLib::kPrefilterBytes);
    const double physMin = bdf ? -EDFWriter::kDefaultBdfPhysicalLimit : EDFWriter::kDefaultPhysicalMin;
    const double physMax = bdf ? EDFWriter::kDefaultBdfPhysicalLimit : EDFWriter::kDefaultPhysicalMax;
    bool ok = true;
    for (int i = 0; i < channels; ++i) {
        ok = EdfLib::setLabel(handle, i,
                              EdfText::headerAscii(m_reader->getChannelName(i).trimmed(), EDFWriter::kLabelLength)) ==
                 0 &&
             ok;
        ok = EdfLib::setPrefilter(handle, i, prefilter) == 0 && ok;
        ok = EdfLib::setPhysicalDimension(handle, i, QByteArrayLiteral("uV")) == 0 && ok;
        ok = EdfLib::setPhysicalRange(handle, i, physMin, physMax) == 0 && ok;
        ok = EdfLib::setDigitalRange(handle, i, bdf ? EdfLib::kBdfDigitalMin : EdfLib::kEdfDigitalMin,
                                     bdf ? EdfLib::kBdfDigitalMax : EdfLib::kEdfDigitalMax) == 0 &&
             ok;
        ok = EdfLib::setSampleFrequency(handle, i, perRecord) == 0 && ok;
    }
    if (header->datarecord_duration != EdfLib::kTimeUnitsPerSecond)
        ok = edf_set_datarecord_duration(handle, int(header->datarecord_duration / 100)) == 0 && ok;

    PatientInfo patient;
    if (m_reader->getPatientInfo(patient)) {
        EdfLib::setPatientName(handle, EdfText::headerAscii(patient.patientName, EdfLib::kPatientFieldBytes));
        EdfLib::setPatientCode(handle, EdfText::headerAscii(patient.patientCode, EdfLib::kPatientFieldBytes));
        EdfLib::setPatientAdditional(handle, EdfText::headerAscii(patient.additional, EdfLib::kPatientFieldBytes));
        EdfLib::setEquipment(handle, EdfText::headerAscii(patient.equipment, EdfLib::kPatientFieldBytes));
        if (patient.sex == 0 || patient.sex == 1)
            EdfLib::setGender(handle, patient.sex);
        if (patient.birthYear > 0)
            EdfLib::setBirthDate(handle, patient.birthYear, patient.birthMonth, patient.birthDay);
    }
    const QDateTime start = m_reader->startTime();
    if (start.isValid()) {
        const QDate d = start.date();
        const QTime t = start.time();
        EdfLib::setStartDateTime(handle, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                                 t.msec() * 10000);
    }
    QList<edf_annotation_struct> annotations;
    m_reader->getAnnotationList(annotations);
    const long long recordCount = (m_reader->samplesInFile() + perRecord - 1) / perRecord;
    *records = recordCount;
    if (recordCount > 0 && annotations.size() > recordCount)
        EdfLib::setAnnotationSignals(handle, int(qMin<long long>(EdfLib::kMaxAnnotationSignals,
                                                                 (annotations.size() + recordCount - 1) / recordCount)));

    std::vector<std::vector<std::unique_ptr<AbstractFilter>>> filters;
    filters.resize(size_t(channels));
    for (auto &chain : filters) {
        if (m_hpf > 0)
            chain.emplace_back(new ButterworthFilter(AbstractFilter::HighPass, 4, rate, float(m_hpf), float(m_hpf)));
        if (m_lpf > 0)
            chain.emplace_back(new ButterworthFilter(AbstractFilter::LowPass, 4, rate, float(m_lpf), float(m_lpf)));
        if (m_bsf > 0)
            chain.emplace_back(new NotchFilter(rate, float(m_bsf), 1.0f));
    }

    // The library reports no failure of the disk (a full disk, a file-size
    // limit): after every data record the file's size tells whether it
    // arrived whole, and the header is read back after the first one.
    std::vector<double> share(static_cast<size_t>(perRecord), 0.0);
    EdfLayout layout;
    int writeError = 0;
    for (long long r = 0; ok && r < recordCount; ++r) {
        if (r % 64 == 0)
            progress(r, recordCount);
        errno = 0;
        for (int c = 0; c < channels && ok; ++c) {
            // Past the end of the record the reader gives zeros; they only fill the last data record.
            const QList<double> raw = m_reader->getChannelData(unsigned(c), r * perRecord, perRecord);
            QList<float> values(raw.size());
            for (int k = 0; k < raw.size(); ++k)
                values[k] = float(raw.at(k) * m_scale);
            for (auto &filter : filters[size_t(c)])
                filter->Process(&values, int(values.size()));
            for (int k = 0; k < perRecord; ++k) {
                const double v = k < values.size() ? -double(values.at(k)) : 0.0;
                share[size_t(k)] = std::isfinite(v) ? qBound(physMin, v, physMax) : 0.0;
            }
            ok = edfwrite_physical_samples(handle, share.data()) == 0;
        }
        const int code = errno;
        if (ok && r == 0)
            ok = EdfLayout::read(copyPath, &layout);
        ok = ok && QFileInfo(copyPath).size() == layout.headerBytes + (r + 1) * layout.recordBytes;
        if (!ok)
            writeError = code;
    }
    for (const edf_annotation_struct &a : qAsConst(annotations)) {
        if (!ok)
            break;
        const QByteArray note(a.annotation, int(qstrnlen(a.annotation, sizeof a.annotation)));
        const long long duration = a.duration_l > 0 ? a.duration_l / 1000 : -1;
        ok = EdfLib::writeAnnotation(handle, a.onset / 1000, duration,
                                     EdfText::utf8Cut(QString::fromUtf8(note), EdfLib::kAnnotationTextBytes)) == 0;
    }
    // Closing writes the annotations and the final header.
    const bool written = ok;
    errno = 0;
    ok = EdfLib::closeFile(handle) == 0 && ok;
    if (written && writeError == 0)
        writeError = errno;
    if (!ok)
        *reason = shortWriteReason(writeError);
    return ok;
}

// The copy counts only when its header and size show every data record and
// it opens as a record of the same channels and length.
bool EDFDataProvider::readsBackWhole(EDFReader *copyReader, qint64 records, QString *reason) const
{
    EdfLayout layout;
    QString why;
    if (!EdfLayout::read(m_copy->descriptorPath(), &layout, &why) || layout.recordCount < records ||
        layout.fileBytes != layout.headerBytes + layout.recordCount * layout.recordBytes) {
        *reason = why.isEmpty() ? shortWriteReason(0) : why;
        return false;
    }
    if (!copyReader || !copyReader->open() || copyReader->channelCount() != m_reader->channelCount() ||
        copyReader->samplesInFile() < m_reader->samplesInFile()) {
        *reason = tr("The file does not read back whole.");
        return false;
    }
    return true;
}

void EDFDataProvider::runLong(const QString &text, const std::function<void(const WorkProgress &)> &job)
{
    if (m_longWork)
        m_longWork(text, job);
    else
        job([](qint64, qint64) {});
}

void EDFDataProvider::reopenReaders()
{
    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    m_reader = depo->reader(m_path, m_owner);
    m_valid = m_reader && m_reader->open();
    if (m_copy) {
        m_copyReader = depo->reader(m_copy->descriptorPath(), m_owner);
        if (m_copyReader)
            m_copyReader->open();
    }
}

bool EDFDataProvider::saveChanges(QString target, QString *error, Companion companion, QString *failedFile)
{
    auto fail = [error, failedFile](const QString &file, const QString &reason) {
        if (error)
            *error = reason;
        if (failedFile)
            *failedFile = file;
        return false;
    };
    // Only a copy that was written and read back whole may replace anything.
    if (!m_reader || !m_copy || !m_copyComplete || m_copy->descriptor() < 0)
        return fail(m_path, tr("The record has no filtered copy to save."));
    if (target.isEmpty())
        target = m_path;
    const bool inPlace = target == m_path;
    // An empty file that a "Save as" killed before its rename left takes no
    // name: the rename replaces it (see StagedFile::renameToNew).
    if (!inPlace && (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) &&
        !StagedFile::isLeftByInterruptedRename(target)) {
        qDebug() << "EDFDataProvider: target exists" << target;
        return fail(target, tr("The file exists already."));
    }
    QString reason = FileUtilities::writeRefusal(target);
    if (!reason.isEmpty())
        return fail(target, reason);
    if (inPlace && FileUtilities::isWriteProtected(m_copy->destination(), &reason))
        return fail(m_path, reason);
    if (!companion.path.isEmpty() && !companion.newFileAccess.isValid())
        // A new one is no more readable than the record.
        companion.newFileAccess = FileAccess::of(m_path).forNewFile();

    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    depo->close(m_path, m_owner);
    depo->close(m_copy->descriptorPath(), m_owner);
    m_reader = nullptr;
    m_copyReader = nullptr;
    QString failed;
    bool ok = false;
    if (companion.path.isEmpty()) {
        // Nothing follows the record: its copy alone takes its place.
        failed = inPlace ? m_path : target;
        ok = inPlace ? m_copy->commit(&reason) : m_copy->commitAsNew(target, &reason);
    } else {
        ok = inPlace ? RecordSave::saveInPlace(m_path, m_recordStamp, *m_copy, companion, &failed, &reason)
                     : RecordSave::saveAsNewFile(target, *m_copy, companion, &failed, &reason);
        m_companionStamp = companion.expected;
        m_companionWrittenElsewhere = companion.changedElsewhere;
    }
    if (ok) {
        // The copy is the saved file now.
        m_copy.reset();
        m_path = target;
        m_recordStamp = companion.savedRecord.taken ? companion.savedRecord
                                                    : FileStamp::of(FileUtilities::writeDestination(target));
        m_copyComplete = false;
    } else {
        qDebug() << "EDFDataProvider: cannot save" << m_path << "as" << target << failed << reason;
        if (m_copy->descriptor() < 0) {
            m_copy.reset();
            m_copyComplete = false;
        }
    }
    // Read on from live readers rather than from closed ones.
    reopenReaders();
    return ok || fail(failed, reason);
}

QString EDFDataProvider::readNote() const
{
    return m_reader ? m_reader->readNote() : QString();
}
