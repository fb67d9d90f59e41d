#include "records/providers/EDFDataProvider.h"

#include "records/edf/EDFReaderDepo.h"
#include "records/edf/EDFWriter.h"
#include "records/edf/EdfLib.h"
#include "records/edf/EdfText.h"
#include "signal/filters/ButterworthFilter.h"
#include "signal/filters/NotchFilter.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

const QString EDFDataProvider::kOwner = QStringLiteral("prov");

namespace {
std::atomic<quint64> providerCount{0};

// Reserves a new file name beside the record for a filtered copy: two
// providers on one record never write or read each other's copy.
QString reserveCopyPath(const QString &record)
{
    const QString suffix = QFileInfo(record).suffix();
    QTemporaryFile file(record + QStringLiteral(".temp.XXXXXX") +
                        (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    // The copy may become the record (saveChanges): it gets the record's permissions.
    file.setPermissions(QFileInfo(record).permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return file.fileName();
}

// Moves `from` over `to`, replacing it in one step: the target is never missing
// and never half-written. Across file systems the copy is staged beside the
// target. On failure `error` says why (the system's words).
bool replaceFile(const QString &from, const QString &to, QString &error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    const int renameError = errno;
    error = QString::fromLocal8Bit(std::strerror(renameError));
    const QString staged = to + QStringLiteral(".part");
    QFile::remove(staged);
    QFile source(from);
    if (!source.copy(staged)) {
        // Across file systems the copy's failure is the one that tells.
        if (renameError == EXDEV && source.error() != QFileDevice::NoError)
            error = source.errorString();
        QFile::remove(staged);
        return false;
    }
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(to).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(staged);
        return false;
    }
    QFile::remove(from);
    return true;
}
} // namespace

EDFDataProvider::EDFDataProvider(const QString &path, QObject *parent)
    : GeneralDataProvider(parent), m_owner(kOwner + QLatin1Char('#') + QString::number(++providerCount))
{
    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    m_reader = depo->reader(path, m_owner);
    m_valid = m_reader && m_reader->open();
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
    releaseCopy(!m_copyPath.isEmpty() && m_copyPath != m_path);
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
    return m_reader ? float(int(m_reader->durationSeconds())) : 0.0f;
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

QMap<double, QString> EDFDataProvider::getMarkers()
{
    QMap<double, QString> markers;
    if (!m_reader)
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

void EDFDataProvider::releaseCopy(bool removeFile)
{
    if (m_copyPath.isEmpty())
        return;
    if (m_copyReader)
        EDFReaderDepo::Instance()->close(m_copyPath, m_owner);
    m_copyReader = nullptr;
    if (removeFile)
        QFile::remove(m_copyPath);
}

void EDFDataProvider::applyFilters(double hpf, double lpf, double bsf, double scale)
{
    if (!m_reader)
        return;
    m_hpf = hpf;
    m_lpf = lpf;
    m_bsf = bsf;
    m_scale = scale;

    releaseCopy(true);
    m_copyPath.clear();
    if (!(hpf > 0) && !(lpf > 0) && !(bsf > 0) && scale == 1.0)
        return;

    m_copyPath = reserveCopyPath(m_path);
    if (m_copyPath.isEmpty()) {
        qDebug() << "EDFDataProvider: cannot create a filtered copy beside" << m_path;
        return;
    }
    if (!writeCopy())
        qDebug() << "EDFDataProvider: cannot write the filtered copy" << m_copyPath;
    m_copyReader = EDFReaderDepo::Instance()->reader(m_copyPath, m_owner);
    if (m_copyReader && !m_copyReader->open())
        qDebug() << "EDFDataProvider: cannot read the filtered copy" << m_copyPath;
}

// The copy is written with the record's own data-record length, so it lasts
// exactly as long as the record; samples are stored negated like every record
// of this program, and it keeps the record's patient, start time and annotations.
bool EDFDataProvider::writeCopy()
{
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

    const bool bdf = EDFWriter::isFilenameBDF(m_copyPath);
    // The reserved (empty) file is truncated by the library's open.
    const int handle = EdfLib::openWrite(m_copyPath, bdf, channels);
    if (handle < 0)
        return false;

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
    const long long records = (m_reader->samplesInFile() + perRecord - 1) / perRecord;
    if (records > 0 && annotations.size() > records)
        EdfLib::setAnnotationSignals(
            handle, int(qMin<long long>(EdfLib::kMaxAnnotationSignals, (annotations.size() + records - 1) / records)));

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

    std::vector<double> share(static_cast<size_t>(perRecord), 0.0);
    for (long long r = 0; ok && r < records; ++r) {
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
    }
    for (const edf_annotation_struct &a : qAsConst(annotations)) {
        const QByteArray note(a.annotation, int(qstrnlen(a.annotation, sizeof a.annotation)));
        const long long duration = a.duration_l > 0 ? a.duration_l / 1000 : -1;
        EdfLib::writeAnnotation(handle, a.onset / 1000, duration,
                                EdfText::utf8Cut(QString::fromUtf8(note), EdfLib::kAnnotationTextBytes));
    }
    ok = EdfLib::closeFile(handle) == 0 && ok;
    return ok;
}

bool EDFDataProvider::saveChanges(QString target, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_reader || m_copyPath.isEmpty() || !QFile::exists(m_copyPath))
        return fail(tr("The record has no filtered copy to save."));
    if (target.isEmpty())
        target = m_path;
    if (target != m_path && (QFileInfo::exists(target) || QFileInfo(target).isSymLink())) {
        qDebug() << "EDFDataProvider: target exists" << target;
        return fail(tr("The file exists already."));
    }

    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    depo->close(m_path, m_owner);
    depo->close(m_copyPath, m_owner);
    m_reader = nullptr;
    m_copyReader = nullptr;

    // The record stays in place until the copy replaces it in one step.
    QString reason;
    const bool ok = replaceFile(m_copyPath, target, reason);
    if (ok) {
        m_path = target;
        m_copyPath.clear();
    } else {
        qDebug() << "EDFDataProvider: cannot move" << m_copyPath << "to" << target << reason;
        if (error)
            *error = reason;
    }
    // Read on from live readers rather than from closed ones.
    m_reader = depo->reader(m_path, m_owner);
    m_valid = m_reader && m_reader->open();
    if (!m_copyPath.isEmpty()) {
        m_copyReader = depo->reader(m_copyPath, m_owner);
        if (m_copyReader)
            m_copyReader->open();
    }
    return ok;
}
