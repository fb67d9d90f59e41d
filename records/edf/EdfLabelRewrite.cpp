#include "records/edf/EdfLabelRewrite.h"

#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"
#include "foundation/TextHelper.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"
#include "records/edf/EdfLiveFile.h"
#include "records/edf/EdfRecordingFinish.h"
#include "records/edf/EdfText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace EdfLabelRewrite {

namespace {

struct Text
{
    Q_DECLARE_TR_FUNCTIONS(EdfLabelRewrite)
};

// The descriptions' names in the journal folder.
constexpr char kPrefix[] = ".record-labels.";
constexpr char kSuffix[] = ".json";
// A description is small (a label takes some 80 bytes of it).
constexpr qint64 kMostDescriptionBytes = 16 * 1024 * 1024;
constexpr qint64 kPiece = 1 << 20;

StepHook &stepHook()
{
    // Never destroyed (see app/ProgramEnding.h).
    static StepHook &hook = *new StepHook;
    return hook;
}

QString &journalFolderPath()
{
    // Never destroyed (see app/ProgramEnding.h).
    static QString &folder = *new QString;
    return folder;
}

void reached(Step step, const QString &record)
{
    if (const StepHook &hook = stepHook())
        hook(step, record);
}

// Copies `size` bytes at `offset` of one file to the same place in another.
bool copyRange(int from, int to, qint64 offset, qint64 size, int *error)
{
    std::vector<char> piece(size_t(std::min(size, kPiece)) + 1);
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min(size - done, kPiece);
        errno = 0;
        if (!EdfLiveFile::readWhole(from, piece.data(), n, offset + done) ||
            !EdfLiveFile::writeWhole(to, piece.data(), n, offset + done)) {
            *error = errno ? errno : EIO;
            return false;
        }
        done += n;
    }
    return true;
}

bool sameFile(const struct stat &st, quint64 device, quint64 inode)
{
    return quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
}

// Removes the file named `name` in the folder only while the name names
// the file open as `fd`.
void removeNamed(int folderFd, const QByteArray &name, int fd)
{
    struct stat made
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &made) == 0 && ::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == made.st_dev && named.st_ino == made.st_ino)
        ::unlinkat(folderFd, name.constData(), 0);
}

// Writes into the file open at `copyFd` the record open at `recordFd`: its
// header fields, its data records digit for digit, and `labels` in
// `annotationSignals` annotation signals. The library reports no failure of
// the disk: the copy counts only when its header and size show every data
// record.
bool writeCopy(int recordFd, int copyFd, const QList<Label> &labels, int annotationSignals, QString *reason)
{
    EdfLib::HeaderPtr hdr = EdfLib::newHeader();
    const int opened = EdfLib::openRead(FileUtilities::descriptorPath(recordFd), hdr.get(), false);
    if (opened != 0) {
        *reason = EdfLib::openErrorText(opened);
        return false;
    }
    const int in = hdr->handle;
    const bool bdf = hdr->filetype == EDFLIB_FILETYPE_BDF || hdr->filetype == EDFLIB_FILETYPE_BDFPLUS;
    const QString copyPath = FileUtilities::descriptorPath(copyFd);
    const int out = EdfLib::openWrite(copyPath, bdf, hdr->edfsignals);
    if (out < 0) {
        *reason = EdfLib::openErrorText(out);
        EdfLib::closeFile(in);
        return false;
    }
    int maxPerRecord = 1;
    for (int i = 0; i < hdr->edfsignals; ++i) {
        const edf_param_struct &sp = hdr->signalparam[i];
        maxPerRecord = std::max(maxPerRecord, sp.smp_in_datarecord);
        EdfLib::setSampleFrequency(out, i, sp.smp_in_datarecord);
        EdfLib::setPhysicalRange(out, i, sp.phys_min, sp.phys_max);
        EdfLib::setDigitalRange(out, i, sp.dig_min, sp.dig_max);
        EdfLib::setLabel(out, i, EdfLib::field(sp.label).toLatin1());
        EdfLib::setPrefilter(out, i, EdfLib::field(sp.prefilter).toLatin1());
        EdfLib::setPhysicalDimension(out, i, EdfLib::field(sp.physdimension).toLatin1());
        EdfLib::setTransducer(out, i, EdfLib::field(sp.transducer).toLatin1());
    }
    EdfLib::setStartDateTime(out, hdr->startdate_year, hdr->startdate_month, hdr->startdate_day, hdr->starttime_hour,
                             hdr->starttime_minute, hdr->starttime_second, int(hdr->starttime_subsecond));
    EdfLib::setPatientName(out, EdfLib::field(hdr->patient_name).toLatin1());
    EdfLib::setPatientCode(out, EdfLib::field(hdr->patientcode).toLatin1());
    EdfLib::setPatientAdditional(out, EdfLib::field(hdr->patient_additional).toLatin1());
    EdfLib::setAdminCode(out, EdfLib::field(hdr->admincode).toLatin1());
    EdfLib::setTechnician(out, EdfLib::field(hdr->technician).toLatin1());
    EdfLib::setEquipment(out, EdfLib::field(hdr->equipment).toLatin1());
    EdfLib::setRecordingAdditional(out, EdfLib::field(hdr->recording_additional).toLatin1());
    const QString gender = EdfLib::field(hdr->gender);
    if (gender.startsWith(QLatin1Char('M'), Qt::CaseInsensitive))
        EdfLib::setGender(out, 1);
    else if (gender.startsWith(QLatin1Char('F'), Qt::CaseInsensitive))
        EdfLib::setGender(out, 0);
    if (hdr->birthdate_year > 0)
        EdfLib::setBirthDate(out, hdr->birthdate_year, hdr->birthdate_month, hdr->birthdate_day);
    EdfLib::setAnnotationSignals(out, annotationSignals);

    bool ok = true;
    std::vector<int> samples(static_cast<size_t>(maxPerRecord));
    for (long long r = 0; ok && r < hdr->datarecords_in_file; ++r) {
        for (int i = 0; ok && i < hdr->edfsignals; ++i) {
            const int n = hdr->signalparam[i].smp_in_datarecord;
            ok = EdfLib::readDigital(in, i, n, samples.data()) == n &&
                 EdfLib::writeSignalDigital(out, samples.data()) == 0;
        }
    }
    for (const Label &a : labels)
        if (ok)
            ok = EdfLib::writeAnnotation(out, a.onset, a.duration, a.text) == 0;
    const long long records = hdr->datarecords_in_file;
    EdfLib::closeFile(in);
    ok = EdfLib::closeFile(out) == 0 && ok;
    EdfLayout copy;
    ok = ok && EdfLayout::read(copyFd, &copy) && copy.recordCount == records &&
         copy.fileBytes == copy.headerBytes + records * copy.recordBytes;
    if (!ok) {
        *reason = FileUtilities::systemText(ENOSPC);
        return false;
    }
    if (::fdatasync(copyFd) != 0 && errno != EINVAL && errno != ENOSYS) {
        *reason = FileUtilities::systemText(errno);
        return false;
    }
    return true;
}

// Writes the whole copy open at `copyFd` into the record file open at
// `recordFd`: first the part past the record's end (a disk without room for
// it fails there, the record cut back to its size and unchanged), then the
// rest over the record's bytes, then the sync. `touched` tells whether the
// record's own bytes were written.
bool copyInto(int copyFd, int recordFd, const QString &record, QString *reason, bool *touched)
{
    *touched = false;
    struct stat copy
    {
    };
    struct stat was
    {
    };
    if (::fstat(copyFd, &copy) != 0 || ::fstat(recordFd, &was) != 0) {
        *reason = FileUtilities::systemText(errno);
        return false;
    }
    int error = 0;
    if (copy.st_size > was.st_size) {
        if (!copyRange(copyFd, recordFd, was.st_size, copy.st_size - was.st_size, &error) ||
            (::fdatasync(recordFd) != 0 && errno != EINVAL && errno != ENOSYS && (error = errno))) {
            // Only what was added goes again.
            if (::ftruncate(recordFd, was.st_size) != 0)
                EdfText::debug("EDFWriter: cannot cut", record, "back to its size -", FileUtilities::systemText(errno));
            *reason = FileUtilities::systemText(error);
            return false;
        }
    }
    reached(Step::TailGrown, record);
    *touched = true;
    if (!copyRange(copyFd, recordFd, 0, std::min(copy.st_size, was.st_size), &error) ||
        (copy.st_size < was.st_size && ::ftruncate(recordFd, copy.st_size) != 0 && (error = errno)) ||
        (::fdatasync(recordFd) != 0 && errno != EINVAL && errno != ENOSYS && (error = errno))) {
        *reason = FileUtilities::systemText(error);
        return false;
    }
    reached(Step::CopiedIn, record);
    return true;
}

// What a label says, as the file and the log can be compared: the text as
// the writer puts it in the file (Latin letters, at most 40 bytes), every
// control character a blank (the log makes them blanks, the file dots).
QByteArray labelKey(const QByteArray &text)
{
    QByteArray key = text;
    for (char &c : key) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '.')
            c = ' ';
    }
    return key.simplified();
}

QByteArray logLabelKey(const QByteArray &value)
{
    return labelKey(EdfText::utf8Cut(TextHelper::translit(QString::fromUtf8(value)), EdfLib::kAnnotationTextBytes));
}

} // namespace

void setStepHook(StepHook hook)
{
    stepHook() = std::move(hook);
}

void setJournalFolder(const QString &folder)
{
    journalFolderPath() = folder;
}

QString journalFolder()
{
    return journalFolderPath();
}

int annotationSignalsFor(qsizetype labels, qint64 records, int least)
{
    if (records < 1)
        return least;
    const qint64 needed = (qint64(labels) + records - 1) / records;
    return int(std::clamp<qint64>(needed, least, EdfLib::kMaxAnnotationSignals));
}

struct JournalFile
{
    QString path;
    QList<JournalEntry> entries;

    QByteArray content() const
    {
        QJsonArray records;
        for (const JournalEntry &e : entries) {
            QJsonArray labels;
            for (const Label &l : e.labels)
                labels.append(QJsonArray{QString::number(l.onset), QString::number(l.duration),
                                         QString::fromLatin1(l.text.toBase64())});
            QJsonObject o{{QStringLiteral("record"), e.record},
                          {QStringLiteral("device"), QString::number(e.device)},
                          {QStringLiteral("inode"), QString::number(e.inode)},
                          {QStringLiteral("labels"), labels}};
            if (!e.copy.isEmpty()) {
                o.insert(QStringLiteral("copy"), QString::fromLatin1(e.copy.toBase64()));
                o.insert(QStringLiteral("copyDevice"), QString::number(e.copyDevice));
                o.insert(QStringLiteral("copyInode"), QString::number(e.copyInode));
            }
            records.append(o);
        }
        return QJsonDocument(QJsonObject{{QStringLiteral("records"), records}}).toJson(QJsonDocument::Compact);
    }

    // Writes the file anew in one step, or removes it once it describes nothing.
    bool save(QString *error)
    {
        if (!entries.isEmpty())
            return FileUtilities::writeHeldFileAtomically(path, content(), error);
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            *error = FileUtilities::systemText(errno);
            return false;
        }
        return true;
    }

    static std::shared_ptr<JournalFile> read(const QString &path)
    {
        QByteArray bytes;
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_size > kMostDescriptionBytes ||
            !FileUtilities::readWholeFile(path, &bytes))
            return nullptr;
        auto file = std::make_shared<JournalFile>();
        file->path = path;
        for (const QJsonValue &r : QJsonDocument::fromJson(bytes).object().value(QStringLiteral("records")).toArray()) {
            const QJsonObject o = r.toObject();
            JournalEntry e;
            e.record = o.value(QStringLiteral("record")).toString();
            e.device = o.value(QStringLiteral("device")).toString().toULongLong();
            e.inode = o.value(QStringLiteral("inode")).toString().toULongLong();
            for (const QJsonValue &v : o.value(QStringLiteral("labels")).toArray()) {
                const QJsonArray l = v.toArray();
                if (l.size() == 3)
                    e.labels.append(Label{l.at(0).toString().toLongLong(), l.at(1).toString().toLongLong(),
                                          QByteArray::fromBase64(l.at(2).toString().toLatin1())});
            }
            e.copy = QByteArray::fromBase64(o.value(QStringLiteral("copy")).toString().toLatin1());
            e.copyDevice = o.value(QStringLiteral("copyDevice")).toString().toULongLong();
            e.copyInode = o.value(QStringLiteral("copyInode")).toString().toULongLong();
            if (e.record.isEmpty() || e.inode == 0 || !QFileInfo(e.record).isAbsolute())
                return nullptr;
            file->entries.append(e);
        }
        return file->entries.isEmpty() ? nullptr : file;
    }
};

std::vector<Journal> Journal::describe(const QList<std::pair<Record, QList<Label>>> &records)
{
    std::vector<Journal> journals(size_t(records.size()));
    const QString folder = journalFolder();
    if (folder.isEmpty() || records.isEmpty())
        return journals;
    auto file = std::make_shared<JournalFile>();
    for (const auto &[record, labels] : records) {
        struct stat st
        {
        };
        if (::fstat(record.fd, &st) != 0)
            return journals;
        JournalEntry e;
        e.record = QFileInfo(record.path).absoluteFilePath();
        e.device = quint64(st.st_dev);
        e.inode = quint64(st.st_ino);
        e.labels = labels;
        file->entries.append(e);
    }
    const QDir dir(folder);
    for (int attempt = 0; attempt < 8 && file->path.isEmpty(); ++attempt) {
        const QString path =
            dir.filePath(QString::fromLatin1(kPrefix) +
                         QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) +
                         QLatin1String(kSuffix));
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            file->path = path;
    }
    QString error;
    if (file->path.isEmpty() || !file->save(&error)) {
        EdfText::debug("EDFWriter: the labels of", records.first().first.path,
                       "cannot be described for the next start -", error);
        return journals;
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        journals[size_t(i)].m_file = file;
        journals[size_t(i)].m_record = file->entries.at(i).record;
    }
    for (const auto &described : records)
        reached(Step::Described, described.first.path);
    return journals;
}

JournalEntry &Journal::entry() const
{
    for (JournalEntry &e : m_file->entries) {
        if (e.record == m_record)
            return e;
    }
    Q_UNREACHABLE();
}

bool Journal::nameCopy(const QByteArray &name, dev_t device, ino_t inode)
{
    if (!m_file)
        return false;
    JournalEntry &e = entry();
    e.copy = name;
    e.copyDevice = quint64(device);
    e.copyInode = quint64(inode);
    QString error;
    if (m_file->save(&error))
        return true;
    EdfText::debug("EDFWriter: the description", m_file->path, "cannot name the copy -", error);
    e.copy.clear();
    return false;
}

void Journal::remove()
{
    if (!m_file)
        return;
    for (qsizetype i = 0; i < m_file->entries.size(); ++i) {
        if (m_file->entries.at(i).record == m_record) {
            m_file->entries.removeAt(i);
            break;
        }
    }
    QString error;
    if (!m_file->save(&error))
        EdfText::debug("EDFWriter: cannot write", m_file->path, "-", error);
    m_file.reset();
}

bool rewrite(const Record &record, const QList<Label> &labels, int annotationSignals, Journal *journal, QString *reason)
{
    struct stat st
    {
    };
    if (record.fd < 0 || record.folderFd < 0 || ::fstat(record.fd, &st) != 0) {
        *reason = FileUtilities::systemText(EBADF);
        return false;
    }
    // A file removed meanwhile is no one's record any more.
    if (st.st_nlink == 0) {
        *reason = FileUtilities::systemText(ENOENT);
        return false;
    }
    // Made beside the record, in the folder held since the record was made,
    // through its descriptor: marked as the program's before it has a name.
    QString copyName;
    int code = 0;
    const int copyFd = StagedFile::makeTemporaryIn(record.folderFd, QFile::decodeName(record.name), &copyName, &code);
    if (copyFd < 0) {
        *reason = FileUtilities::systemText(code);
        return false;
    }
    const QByteArray copyBytes = QFile::encodeName(copyName);
    reached(Step::CopyMade, record.path);
    bool keepCopy = false;
    const auto done = [&](bool ok) {
        if (!keepCopy)
            removeNamed(record.folderFd, copyBytes, copyFd);
        ::close(copyFd);
        if (!keepCopy && ok)
            reached(Step::CopyRemoved, record.path);
        return ok;
    };
    if (!writeCopy(record.fd, copyFd, labels, annotationSignals, reason))
        return done(false);
    reached(Step::CopyWritten, record.path);
    struct stat copy
    {
    };
    if (::fstat(copyFd, &copy) != 0) {
        *reason = FileUtilities::systemText(errno);
        return done(false);
    }
    // The record file is written only once the description names the whole
    // copy: a kill from here on leaves what the next start writes again.
    const bool described = journal && journal->isKept();
    if (described && !journal->nameCopy(copyBytes, copy.st_dev, copy.st_ino)) {
        *reason = FileUtilities::systemText(EIO);
        return done(false);
    }
    if (described)
        reached(Step::CopyNamed, record.path);
    bool touched = false;
    if (!copyInto(copyFd, record.fd, record.path, reason, &touched)) {
        keepCopy = touched && described;
        return done(false);
    }
    return done(true);
}

// One record of a description read back at the start.
struct Pending
{
    Journal journal;

    static Journal of(const std::shared_ptr<JournalFile> &file, const JournalEntry &e)
    {
        Journal j;
        j.m_file = file;
        j.m_record = e.record;
        return j;
    }

    // Finishes the rewrite; what to tell the user, empty for nothing.
    QString finish();
};

QString Pending::finish()
{
    Journal &j = journal;
    // A copy: the entry goes from the description once it is done.
    const JournalEntry e = j.entry();
    const QString shown = QDir::toNativeSeparators(e.record);
    const QString notOwn =
        Text::tr("The labels that had not reached the record %1 when the program ended are not added: the file "
                 "at its name is not the one the recording made, or its log does not prove it. The file is left as "
                 "it is; the labels are in the recording's log.")
            .arg(shown);
    const QFileInfo info(e.record);
    QString why;
    int code = 0;
    const int folderFd = FileUtilities::openFolder(info.absolutePath(), &why, &code);
    if (folderFd < 0) {
        // A disk that is not there now (a stick): a later start finishes it.
        EdfText::debug("EDFWriter: the folder of", e.record, "cannot be opened; its labels wait -", why);
        return QString();
    }
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
    const QByteArray name = QFile::encodeName(info.fileName());
    int fd = ::openat(folderFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const auto closeRecord = qScopeGuard([&fd] {
        if (fd >= 0)
            ::close(fd);
    });
    struct stat st
    {
    };
    const bool found = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       sameFile(st, e.device, e.inode);
    // The copy, when the description names it: the whole record with every label.
    int copyFd = -1;
    if (!e.copy.isEmpty()) {
        copyFd = ::openat(folderFd, e.copy.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat cs
        {
        };
        EdfLayout layout;
        if (copyFd >= 0 &&
            !(::fstat(copyFd, &cs) == 0 && S_ISREG(cs.st_mode) && cs.st_uid == ::geteuid() &&
              sameFile(cs, e.copyDevice, e.copyInode) && EdfLayout::read(copyFd, &layout) && layout.recordCount >= 0 &&
              layout.fileBytes == layout.headerBytes + layout.recordCount * layout.recordBytes)) {
            ::close(copyFd);
            copyFd = -1;
        }
    }
    // Whatever else of the rewrite is left beside the record (a copy that a
    // kill cut short before the description named it) goes at the end, but
    // for a copy kept for another start.
    const auto closeCopy = qScopeGuard([&] {
        if (copyFd >= 0) {
            removeNamed(folderFd, e.copy, copyFd);
            ::close(copyFd);
        }
        if (e.copy.isEmpty() || !j.isKept())
            StagedFile::removeAbandonedTemporaries(e.record);
    });
    if (!found) {
        if (copyFd >= 0) {
            // The record may have been written in part: the copy stays
            // with its description until the record is back at its name.
            EdfText::debug("EDFWriter:", e.record, "is not at its name; its copy waits -", QFile::decodeName(e.copy));
            ::close(copyFd);
            copyFd = -1;
            return QString();
        }
        j.remove();
        return notOwn;
    }
    bool wrote = false;
    if (copyFd >= 0) {
        bool touched = false;
        if (!copyInto(copyFd, fd, e.record, &why, &touched)) {
            // The copy stays for another start.
            ::close(copyFd);
            copyFd = -1;
            return Text::tr("The labels that had not reached the record %1 when the program ended cannot be added "
                            "now: %2. The program tries again at its next start.")
                .arg(shown, why);
        }
        wrote = true;
    }
    // The file as a recording of this program leaves it, proven by its log.
    EdfLayout layout;
    if (!EdfLayout::read(fd, &layout)) {
        j.remove();
        return notOwn;
    }
    if (layout.isUnfinished()) {
        // Cut short before its count was written: no copy of the program
        // records into a file that a recording made before (this start
        // holds the data folder of the one that wrote it).
        const auto noRecorder = [](const QString &) { return false; };
        if (!EdfRecordingFinish::finish(&fd, e.record, layout, layout.wholeRecords(), noRecorder, &why) ||
            !EdfLayout::read(fd, &layout)) {
            EdfText::debug("EDFWriter: cannot finish", e.record, "-", why);
            j.remove();
            return notOwn;
        }
        wrote = true;
    }
    EdfLib::HeaderPtr hdr = EdfLib::newHeader();
    if (EdfLib::openRead(FileUtilities::descriptorPath(fd), hdr.get(), true) != 0) {
        j.remove();
        return notOwn;
    }
    QList<Label> inFile;
    for (long long i = 0; i < hdr->annotations_in_file; ++i) {
        edf_annotation_struct a{};
        if (EdfLib::annotation(hdr->handle, int(i), &a) != 0)
            continue;
        const long long perUnit = EdfLib::kTimeUnitsPerSecond / (1000 * EdfLib::kAnnotationUnitsPerMs);
        inFile.append(Label{a.onset / perUnit, a.duration[0] ? a.duration_l / perUnit : -1, QByteArray(a.annotation)});
    }
    EdfLib::closeFile(hdr->handle);
    if (!EdfRecordingFinish::isOwnRecording(fd, e.record, layout, *hdr, &why)) {
        EdfText::debug("EDFWriter: the labels of", e.record, "are not added -", why);
        j.remove();
        return notOwn;
    }
    // The log's labels, each to prove one label of the description.
    QHash<QByteArray, int> logged;
    {
        QByteArray log;
        const int logFd = FileUtilities::openForReading(EdfRecordingFinish::logOf(e.record));
        QFile file;
        if (logFd >= 0 && file.open(logFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            log = file.readAll();
        else if (logFd >= 0)
            ::close(logFd);
        for (const QByteArray &line : log.split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 3 && fields.at(1) == "Annotation")
                ++logged[logLabelKey(fields.at(2).endsWith('\r') ? fields.at(2).chopped(1) : fields.at(2))];
        }
    }
    // What the file holds stays; of the description's labels, those that it
    // lacks and the log proves are added.
    QList<Label> held = inFile;
    QList<Label> all;
    qsizetype added = 0;
    for (const Label &l : std::as_const(e.labels)) {
        const QByteArray key = labelKey(l.text);
        const auto there = std::find_if(held.begin(), held.end(),
                                        [&](const Label &h) { return h.onset == l.onset && labelKey(h.text) == key; });
        if (there != held.end()) {
            held.erase(there);
            all.append(l);
            if (logged.value(key) > 0)
                --logged[key];
        } else if (logged.value(key) > 0) {
            --logged[key];
            all.append(l);
            ++added;
        }
    }
    all.append(held);
    if (added == 0) {
        j.remove();
        return wrote ? Text::tr("The record %1, whose labels were being written when the program ended, was "
                                "finished now with all of its labels.")
                           .arg(shown)
                     : QString();
    }
    const int signalCount = annotationSignalsFor(all.size(), layout.recordCount, layout.signalCount - hdr->edfsignals);
    const Record record{fd, folderFd, name, e.record};
    if (!rewrite(record, all, signalCount, &j, &why))
        return Text::tr("The labels that had not reached the record %1 when the program ended cannot be added "
                        "now: %2. The program tries again at its next start.")
            .arg(shown, why);
    j.remove();
    return Text::tr("When the program ended, some labels of the record %1 had not reached its file (%2 of them). "
                    "They are added now, as the recording's log notes them.")
        .arg(shown)
        .arg(added);
}

QStringList finishPending()
{
    const QString folder = journalFolder();
    if (folder.isEmpty())
        return {};
    QStringList told;
    const QStringList names =
        QDir(folder).entryList({QString::fromLatin1(kPrefix) + QLatin1Char('*') + QLatin1String(kSuffix)},
                               QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        const std::shared_ptr<JournalFile> file = JournalFile::read(path);
        if (!file) {
            EdfText::debug("EDFWriter: not a description of the program's, left as it is -", path);
            continue;
        }
        const QList<JournalEntry> entries = file->entries;
        for (const JournalEntry &e : entries) {
            Pending pending{Pending::of(file, e)};
            const QString text = pending.finish();
            if (!text.isEmpty())
                told << text;
        }
    }
    return told;
}

void finishAtStart(const QString &dataFolder)
{
    setJournalFolder(dataFolder);
    const QStringList told = finishPending();
    if (told.isEmpty())
        return;
    QTimer::singleShot(0, qApp, [told] {
        AppHelper::warningMessage(told.join(QStringLiteral("\r\n\r\n")), Text::tr("Record labels"),
                                  QMessageBox::Information);
    });
}

} // namespace EdfLabelRewrite
