#include "records/edf/EDFReader.h"

#include "records/RizevuCommon.h"
#include "records/edf/EDFReaderDepo.h"
#include "records/edf/EdfAnnotations.h"
#include "records/edf/EdfInPlaceReader.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfRecordingFinish.h"
#include "records/edf/EdfText.h"

#include "foundation/FileUtilities.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>

#include <unistd.h>

namespace {
thread_local bool mayFinishHere = false;

EDFReader::RecordingCheck &recordingCheck()
{
    // Never destroyed (see app/ProgramEnding.h).
    static EDFReader::RecordingCheck &check = *new EDFReader::RecordingCheck;
    return check;
}
} // namespace

EDFReader::MayFinish::MayFinish() : m_before(mayFinishHere)
{
    mayFinishHere = true;
}

EDFReader::MayFinish::~MayFinish()
{
    mayFinishHere = m_before;
}

bool EDFReader::MayFinish::active()
{
    return mayFinishHere;
}

EDFReader::EDFReader() : EDFReader(QString(), nullptr) {}

EDFReader::EDFReader(const QString &path, QObject *parent)
    : QObject(parent), m_path(path), m_montage(QSharedPointer<Montage>::create())
{
}

EDFReader::~EDFReader()
{
    m_montage->clearChannel();
    if (m_open)
        close();
}

void EDFReader::setPath(const QString &path)
{
    if (!m_open)
        m_path = path;
}

bool EDFReader::open()
{
    if (!m_open)
        m_open = openFile();
    if (m_open && m_restPending)
        m_open = openRest();
    return m_open;
}

bool EDFReader::openHeader()
{
    if (!m_open)
        m_open = openFile();
    return m_open;
}

bool EDFReader::refuse(const QString &reason)
{
    if (m_handle >= 0)
        EdfLib::closeFile(m_handle);
    m_handle = -1;
    m_restPending = false;
    m_inPlace.reset();
    closeDescriptor();
    if (m_openResult == 0)
        m_openResult = kRefused;
    m_error = reason;
    m_montage->clearChannel();
    m_channelCount = 0;
    m_annotations.clear();
    EdfText::debug("EDFReader: cannot open", m_path, "-", reason);
    return false;
}

void EDFReader::closeDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool EDFReader::openFile()
{
    m_openResult = 0;
    m_error.clear();
    m_readNote.clear();
    m_own = false;
    m_restPending = false;
    m_inPlace.reset();
    m_annotations.clear();
    closeDescriptor();
    // Never waiting on a pipe or a device put at the name, never through
    // another user's link: a regular file or the reason at once.
    QString why;
    int code = 0;
    m_fd = FileUtilities::openForReading(m_path, &why, &code);
    if (m_fd < 0) {
        m_openResult = code == ENOENT ? EDFLIB_NO_SUCH_FILE_OR_DIRECTORY : EDFLIB_FILE_READ_ERROR;
        return refuse(code == ENOENT ? QStringLiteral("the file does not exist") : why);
    }
    // The library reads the file of the descriptor, not whatever the name
    // leads to by then. Every refusal of the library counts, including
    // discontinuous files; only a file whose size does not match its header
    // is read another way.
    //
    // The library reads the header here, not the annotations of an EDF+ or
    // BDF+ file (openRest reads them): what it reads of the file is read
    // first outside its lock, so that the lock spans no wait for the disk.
    //
    // A recording grows while it is read: its writer appends a data record,
    // then brings the header's count up to it. The library may find the
    // count behind the file's size and refuse it, while the file holds what
    // its header says by the time the reader looks itself: the library reads
    // it again, a few times at most, as long as it moves. A file that stays
    // as it was between two refusals is refused for what it is.
    if (EdfLayout head; EdfLayout::read(m_fd, &head))
        EdfAnnotations::readHead(m_fd, head);
    int rc = 0;
    FileStamp refused;
    for (int attempt = 1;; ++attempt) {
        m_header = EdfLib::newHeader();
        rc = EdfLib::openRead(FileUtilities::descriptorPath(m_fd), m_header.get(), false);
        if (rc >= 0)
            break;
        m_openResult = rc;
        EdfLayout layout;
        const bool laidOut = EdfLayout::read(m_fd, &layout);
        if (laidOut && layout.isUnfinished()) {
            if (!openUnfinished(layout))
                return false;
            break;
        }
        if (!laidOut || attempt == kReadsOfAGrowingFile || (refused.present && layout.stamp == refused))
            return refuse(EdfLib::openErrorText(rc));
        refused = layout.stamp;
    }
    EdfLib::Header &h = *m_header;
    // The descriptor stays open while the library reads the file: the
    // library tells its files apart by their names, and another descriptor
    // given the same number would have the same one.
    m_handle = h.handle;

    if (h.edfsignals < 1)
        return refuse(QStringLiteral("the file holds no signals"));
    if (h.datarecord_duration <= 0)
        return refuse(QStringLiteral("invalid data record duration"));
    const int perRecord = h.signalparam[0].smp_in_datarecord;
    for (int i = 0; i < h.edfsignals; ++i) {
        const edf_param_struct &sp = h.signalparam[i];
        if (sp.smp_in_datarecord != perRecord)
            return refuse(QStringLiteral("signals with different sampling rates are not supported "
                                         "(signal %1 \"%2\" has %3 samples per data record, signal 1 has %4)")
                              .arg(i + 1)
                              .arg(EdfLib::field(sp.label))
                              .arg(sp.smp_in_datarecord)
                              .arg(perRecord));
        if (sp.smp_in_file > INT_MAX)
            return refuse(QStringLiteral("the file is too long"));
    }

    const QTime time = QTime(h.starttime_hour, h.starttime_minute, h.starttime_second)
                           .addMSecs(int(h.starttime_subsecond / 10000));
    m_startTime = QDateTime(QDate(h.startdate_year, h.startdate_month, h.startdate_day), time);
    m_channelCount = h.edfsignals;
    m_durationSeconds = double(h.file_duration / EdfLib::kTimeUnitsPerSecond);
    m_samplesPerRecord = perRecord;

    // The plain patient field exists in EDF and BDF; EDF+ and BDF+ keep the
    // name in its own subfield.
    m_patient = EdfLib::field(h.patient);
    if (m_patient.isEmpty())
        m_patient = EdfLib::field(h.patient_name);
    if (m_patient == QLatin1String("X")) // EDF+ for "unknown"
        m_patient.clear();
    m_birthDateText = EdfLib::field(h.birthdate);
    m_sexText = EdfLib::field(h.gender);
    m_equipment = EdfLib::field(h.equipment);
    m_prefilters = parsePrefilter(EdfLib::field(h.signalparam[0].prefilter));

    m_physicalDimension = EdfLib::field(h.signalparam[0].physdimension);
    m_samplesInFile = int(h.signalparam[0].smp_in_file);
    m_samplingRate =
        float(double(perRecord) / double(h.datarecord_duration) * double(EdfLib::kTimeUnitsPerSecond));
    m_montage->clearChannel();
    m_montage->setCurrentSampleFreq(m_samplingRate);
    for (int i = 0; i < h.edfsignals; ++i) {
        auto *channel = new AmplifierChannel(unsigned(i), 0.0f, EEG);
        channel->setChannelName(EdfLib::field(h.signalparam[i].label));
        m_montage->push_back(channel);
    }
    // A plain EDF or BDF file holds no annotations, nor is it a recording
    // of this program: its header is all there is to open.
    m_restPending = h.filetype == EDFLIB_FILETYPE_EDFPLUS || h.filetype == EDFLIB_FILETYPE_BDFPLUS;
    return true;
}

// The annotations of an EDF+ or BDF+ file lie in every data record: the one
// read of the whole file. Then a cut recording of this program is finished,
// once the open's own checks took the file.
bool EDFReader::openRest()
{
    const bool mayFinish = m_mayFinish || mayFinishHere;
    QList<edf_annotation_struct> annotations;
    int code = 0;
    QString reason;
    if (m_inPlace) {
        if (!m_inPlace->readAnnotations(m_header.get(), &annotations, &code, &reason)) {
            m_openResult = code;
            return refuse(reason + QStringLiteral(" (in an unfinished recording)"));
        }
    } else {
        EdfLayout layout;
        if (!EdfLayout::read(m_fd, &layout, &reason)) {
            m_openResult = EDFLIB_FILE_READ_ERROR;
            return refuse(reason);
        }
        code = EdfAnnotations::read(m_fd, layout, m_header->datarecords_in_file, m_header.get(), &annotations, &reason);
        if (code < 0) {
            m_openResult = code;
            return refuse(reason);
        }
        // The library holds the file open itself. The raw file of a
        // recording of this program is made true whatever this header says.
        QString notOwn;
        m_own = mayFinish && EdfRecordingFinish::isOwnRecording(m_fd, m_path, layout, *m_header, &notOwn);
    }
    m_annotations = std::move(annotations);
    m_restPending = false;
    if (mayFinish && m_own) {
        if (m_inPlace)
            finishInPlace();
        if (m_path.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive))
            finishRawFile();
    }
    return true;
}

void EDFReader::setRecordingCheck(RecordingCheck check)
{
    recordingCheck() = std::move(check);
}

// A recording that is still being written, or whose process died before it
// closed the file (a crash, a power loss, its display gone), has a header
// that says -1 data records or fewer than the file holds, which the library
// refuses; its data records are on the disk. Its whole data records are read
// where they are, never copied. Any other file whose size does not match its
// header (bytes after its data, a count lower than its records) is read as it
// lies: the header's count where it is lower than its whole records. Nothing
// is written here; a reader that may finish does that after the open's
// checks (finishInPlace). Any other file is refused with the library's reason.
bool EDFReader::openUnfinished(const EdfLayout &layout)
{
    int code = 0;
    QString reason;
    const qint64 whole = layout.wholeRecords();
    m_inPlace = EdfInPlaceReader::open(m_fd, layout, whole, m_header.get(), nullptr, &code, &reason);
    EdfRecordingFinish::LogProof logProof = EdfRecordingFinish::LogProof::NotAsked;
    if (m_inPlace) {
        QString notOwn;
        m_own = EdfRecordingFinish::isOwnRecording(m_fd, m_path, layout, *m_header, &notOwn, &logProof);
        // Another program's file holds what its header counts, no more.
        if (!m_own && layout.recordCount >= 1 && layout.recordCount < whole)
            m_inPlace =
                EdfInPlaceReader::open(m_fd, layout, layout.recordCount, m_header.get(), nullptr, &code, &reason);
    }
    if (!m_inPlace) {
        m_openResult = code;
        return refuse(reason + QStringLiteral(" (in an unfinished recording)"));
    }
    m_openResult = 0;
    m_layout = layout;
    const qint64 records = m_inPlace->records();
    m_error = m_own ? QStringLiteral("the recording was not finished (its header does not count its data records); "
                                     "its %1 whole data records are read in place, the file itself is unchanged")
                          .arg(records)
                    : QStringLiteral("the file was not finished as its header says (its size does not match the "
                                     "header's %1 data records); its %2 data records are read as they lie, the "
                                     "file itself is unchanged")
                          .arg(layout.recordCount)
                          .arg(records);
    // A cut recording of the writer's kind whose log is gone or replaced
    // is not taken for another program's: the user reads why it stays
    // unfinished.
    if (!m_own) {
        m_readNote = unprovenNote(logProof, layout, records);
        if (m_readNote.isEmpty())
            m_readNote = foreignNote(layout, records);
    }
    EdfText::debug("EDFReader:", m_path, "-", m_error);
    return true;
}

void EDFReader::finishInPlace()
{
    const qint64 records = m_inPlace->records();
    QString why;
    EdfRecordingFinish::Hold hold = EdfRecordingFinish::Hold::Lenient;
    if (m_inPlace->wasLenient()) {
        why = QStringLiteral("its annotations are read more leniently than other programs read them");
    } else if (EdfRecordingFinish::finish(&m_fd, m_path, m_layout, records, recordingCheck(), &why, &hold)) {
        m_error = QStringLiteral("the recording was not finished; its header now counts its %1 whole data records")
                      .arg(records);
        EdfText::debug("EDFReader:", m_path, "-", m_error);
        return;
    }
    m_readNote = unfinishedNote(hold, why);
    EdfText::debug("EDFReader: the unfinished recording", m_path, "is not finished -", why);
}

void EDFReader::finishRawFile()
{
    const QString raw = m_path.chopped(4) + QStringLiteral(".raw.bdf");
    QString why;
    int code = 0;
    int fd = FileUtilities::openForReading(raw, &why, &code);
    if (fd < 0) {
        if (code != ENOENT)
            EdfText::debug("EDFReader: the raw file", raw, "is not looked at -", why);
        return;
    }
    EdfLayout layout;
    if (EdfLayout::read(fd, &layout) && layout.isUnfinished()) {
        EdfLib::HeaderPtr header = EdfLib::newHeader();
        QList<edf_annotation_struct> annotations;
        const std::unique_ptr<EdfInPlaceReader> reader =
            EdfInPlaceReader::open(fd, layout, layout.wholeRecords(), header.get(), &annotations, &code, &why);
        if (!reader)
            why = QStringLiteral("it cannot be read: ") + why;
        else if (!EdfRecordingFinish::isOwnRecording(fd, raw, layout, *header, &why))
            ;
        else if (!EdfRecordingFinish::sameRecording(*header, *m_header))
            why = QStringLiteral("it is not of the same recording");
        else if (reader->wasLenient())
            why = QStringLiteral("its annotations are read more leniently than other programs read them");
        else if (EdfRecordingFinish::finish(&fd, raw, layout, reader->records(), recordingCheck(), &why))
            why = QStringLiteral("finished at its %1 whole data records").arg(reader->records());
        EdfText::debug("EDFReader: the raw file", raw, "-", why);
    }
    ::close(fd);
}

qint64 EDFReader::unfinishedRecords() const
{
    return m_inPlace ? m_inPlace->records() : 0;
}

bool EDFReader::close()
{
    const std::lock_guard<std::mutex> lock(m_readLock);
    m_montage->clearChannel();
    bool ok = false;
    if (m_open && m_handle >= 0)
        ok = EdfLib::closeFile(m_handle) == 0;
    else if (m_open && m_inPlace)
        ok = true;
    m_open = false;
    m_restPending = false;
    m_handle = -1;
    m_inPlace.reset();
    closeDescriptor();
    // The library's header record and the read buffer (a whole channel after a
    // full read) go with the file; the values taken from the header stay.
    m_bdf = isBDF();
    m_header.reset();
    std::vector<double>().swap(m_readBuffer);
    return ok;
}

bool EDFReader::isBDF() const
{
    if (!m_header)
        return m_bdf;
    return m_header->filetype == EDFLIB_FILETYPE_BDF || m_header->filetype == EDFLIB_FILETYPE_BDFPLUS;
}

QStringList EDFReader::getChannelNames() const
{
    QStringList names;
    for (int i = 0; i < m_channelCount; ++i) {
        const AmplifierChannel *channel = (*m_montage)[i];
        names << (channel ? channel->getName().trimmed() : QString());
    }
    return names;
}

QString EDFReader::getChannelName(int index) const
{
    const AmplifierChannel *channel = (*m_montage)[index];
    return channel ? channel->getName() : QString();
}

bool EDFReader::getPatientInfo(PatientInfo &info) const
{
    if (!m_open)
        return false;
    info.patientName = m_patient;
    info.equipment = m_equipment;
    // Same coding as the writer: 1 male, 0 female; unknown otherwise.
    if (m_sexText.startsWith(QLatin1Char('M'), Qt::CaseInsensitive))
        info.sex = 1;
    else if (m_sexText.startsWith(QLatin1Char('F'), Qt::CaseInsensitive))
        info.sex = 0;
    else
        info.sex = -1;
    return true;
}

QMap<long long, QString> EDFReader::getAnnotations() const
{
    QMap<long long, QString> map;
    for (const edf_annotation_struct &a : m_annotations)
        map.insert(a.onset / 10000, QString::fromUtf8(a.annotation));
    return map;
}

// "BS:50.0Hz HP:0.5Hz LP:40.0Hz" gives BS 50, HP 0.5, LP 40. The key is the
// text before ":", so "BS2:60.0Hz" stays apart from "BS"; "0" gives the empty key.
QMap<QString, float> EDFReader::parsePrefilter(const QString &text)
{
    QMap<QString, float> map;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString body = part.left(std::max<qsizetype>(0, part.size() - 2));
        const qsizetype colon = body.indexOf(QLatin1Char(':'));
        const QString key = colon >= 0 ? body.left(colon) : body.left(2);
        const float value = colon >= 0 ? body.mid(colon + 1).toFloat() : 0.0f;
        map.insert(key, value);
    }
    return map;
}

int EDFReader::readInto(unsigned channel, long long start, long long count)
{
    m_readBuffer.assign(size_t(count), 0.0);
    if (start < 0 || start > INT_MAX)
        return -1;
    if (m_inPlace)
        return m_inPlace->readPhysical(int(channel), start, int(count), m_readBuffer.data());
    if (EdfLib::seek(m_handle, int(channel), start) < 0)
        return -1;
    return EdfLib::readPhysical(m_handle, int(channel), int(count), m_readBuffer.data());
}

template <typename T> QList<T> EDFReader::channelData(unsigned channel, long long start, long long count)
{
    count = std::clamp<long long>(count, 0, INT_MAX);
    QList<T> result(count, T(0));
    const std::lock_guard<std::mutex> lock(m_readLock);
    if (!m_open || channel >= unsigned(m_channelCount) || count == 0)
        return result;
    const int n = readInto(channel, start, count);
    for (int k = 0; k < n; ++k)
        result[k] = T(-m_readBuffer[size_t(k)]);
    return result;
}

QList<float> EDFReader::getChannelDataFloat(unsigned channel, long long start, long long count)
{
    return channelData<float>(channel, start, count);
}

QList<double> EDFReader::getChannelData(unsigned channel, long long start, long long count)
{
    return channelData<double>(channel, start, count);
}

int EDFReader::getChannelBuffData(unsigned channel, long long start, long long count, double *out)
{
    const std::lock_guard<std::mutex> lock(m_readLock);
    if (!m_open || channel >= unsigned(m_channelCount))
        return -2;
    if (!out || count < 0 || count > INT_MAX || start < 0 || start > INT_MAX)
        return -1;
    int n = -1;
    if (m_inPlace)
        n = m_inPlace->readPhysical(int(channel), start, int(count), out);
    else if (EdfLib::seek(m_handle, int(channel), start) >= 0)
        n = EdfLib::readPhysical(m_handle, int(channel), int(count), out);
    if (n < 0)
        return -1;
    for (int k = 0; k < n; ++k)
        out[k] = -out[k];
    return 0;
}

int EDFReader::getBuffData(unsigned start, long long count, double *out)
{
    if (!m_open)
        return -2;
    for (int i = 0; i < m_channelCount; ++i) {
        if (getChannelBuffData(unsigned(i), start, count, out ? out + count * i : nullptr) != 0)
            return -1;
    }
    return 0;
}

QString EDFReader::timeToText(double seconds, bool withMilliseconds)
{
    return RizevuCommon::timeToText(seconds, withMilliseconds);
}

QString EDFReader::infoShort() const
{
    return timeToText(std::max(0.0, m_durationSeconds), false) + QStringLiteral(", ") +
           QString::number(m_channelCount) + QStringLiteral("ch, ") +
           QString::number(std::max(0.0f, m_samplingRate), 'f', 2) + tr("Hz");
}

QString EDFReader::infoFull() const
{
    QMap<QString, QString> map;
    map.insert(tr("Duration"), timeToText(m_durationSeconds, false));
    map.insert(tr("Channels"), QString::number(m_channelCount));
    map.insert(tr("Sampling rate"), QString::number(m_samplingRate, 'f', 2) + tr("Hz"));
    map.insert(tr("Subject"), m_patient);
    map.insert(tr("Start time"), m_startTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    return alignedText(map, QStringLiteral(":"));
}

QString EDFReader::alignedText(const QMap<QString, QString> &map, const QString &separator)
{
    if (map.isEmpty())
        return QString();
    qsizetype longest = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        longest = std::max(longest, it.key().size());
    QString text;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QString line = it.key() + separator;
        while (line.size() < longest + 2)
            line += QLatin1Char(' ');
        text += line + it.value() + QStringLiteral("\r\n");
    }
    return text.trimmed();
}

EDFFileInfo EDFReader::fileInfo(const QString &path)
{
    EDFFileInfo info;
    info.path = path;
    info.exists = QFileInfo::exists(path);
    if (!info.exists)
        return info;
    auto take = [&info](const EDFReader &r) {
        info.startTime = r.startTime();
        info.channelCount = r.channelCount();
        info.samplingRate = r.samplingRate();
        info.durationSeconds = float(r.durationSeconds());
        info.physicalDimension = r.physicalDimension();
    };
    // The library opens a file only once: a record open in the shared
    // registry is described from its reader.
    if (EDFReaderDepo::_instance) {
        if (const EDFReader *shared = EDFReaderDepo::_instance->find(path); shared && shared->isFileOpened()) {
            take(*shared);
            return info;
        }
    }
    EDFReader reader(path);
    if (reader.open()) {
        take(reader);
        reader.close();
    }
    return info;
}
