/*
 * Rewrites the annotation labels of an EDF or BDF record file in place, keeping the file's inode.
 * rewrite() has EdfLib build a full copy beside the record carrying the new labels, then
 * copyInto() writes the copy's bytes over the record and syncs it, and the copy is removed. When a
 * journal folder is set, Journal::describe first saves a JSON description of each record and its
 * labels, and Journal::nameCopy adds the copy's name, identity and headers before the record is
 * touched, so a run that is killed can be redone at the next start. The journal folder and the
 * step hook are process-wide state; reached() reports each step to the hook.
 */
#include "records/edf/EdfLabelRewrite.h"
#include "records/edf/EdfLabelRewriteShared.h"

#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"
#include "foundation/StagedFile.h"
#include "foundation/TextHelper.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"
#include "records/edf/EdfLiveFile.h"
#include "records/edf/EdfRecordingFinish.h"
#include "records/edf/EdfText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace EdfLabelRewrite {

namespace {

// A description is small (a label takes some 80 bytes of it).
constexpr qint64 kMostDescriptionBytes = 16 * 1024 * 1024;
// Buffer size for the fallback path of copyRange: at most 1 MiB is read and written per call.
constexpr qint64 kPiece = 1 << 20;
// Largest request made to copy_file_range in one call (64 MiB).
constexpr qint64 kKernelPiece = qint64(64) << 20;

// The hook object is allocated and never freed, so it outlives static destructors; reached() calls
// it only when it is set.
StepHook &stepHook()
{
    // Never destroyed (see app/ProgramEnding.h).
    static StepHook &hook = *new StepHook;
    return hook;
}

// An empty path means descriptions are off.
QString &journalFolderPath()
{
    // Never destroyed (see app/ProgramEnding.h).
    static QString &folder = *new QString;
    return folder;
}

// Copies `size` bytes at `offset` of one file to the same place in another:
// in the kernel where the file system can (no bytes through the program,
// a clone where it shares them), else through a buffer.
bool copyRange(int from, int to, qint64 offset, qint64 size, int *error)
{
    // The kernel loop and the buffer loop share this count, so the buffer loop resumes where the
    // kernel stopped.
    qint64 done = 0;
    while (done < size) {
        // Both offsets are set afresh on each pass and equal, so each piece lands at the same
        // offset it was read from.
        loff_t in = offset + done;
        loff_t out = in;
        // Example: for 100 MiB the first call asks for 64 MiB and the next for at most 36 MiB.
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(std::min(size - done, kKernelPiece)), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // These errors come from the target disk, not from the call being unsupported, so they end
        // the copy with that errno. Any other error, or a return of zero, falls through to the
        // buffer.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO)) {
            *error = errno;
            return false;
        }
        // Not here (another kind of file system, an older system): the buffer.
        break;
    }
    // Sized to the bytes still left, capped at kPiece, plus one byte, so it is never empty even
    // when nothing is left.
    std::vector<char> piece(size_t(std::min(size - done, kPiece)) + 1);
    while (done < size) {
        const qint64 n = std::min(size - done, kPiece);
        // errno is cleared so that a failed read or write which sets no errno is reported as EIO.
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

// EINVAL and ENOSYS, meaning the file cannot be synced at all, count as success. Any other failure
// is stored in *error.
bool synced(int fd, int *error)
{
    if (::fdatasync(fd) == 0 || errno == EINVAL || errno == ENOSYS)
        return true;
    *error = errno;
    return false;
}

} // namespace

void reached(Step step, const QString &record)
{
    if (const StepHook &hook = stepHook())
        hook(step, record);
}

// Compares the file's device and inode, widened to the quint64 form that descriptions store.
bool sameFile(const struct stat &st, quint64 device, quint64 inode)
{
    return quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
}

void removeNamed(int folderFd, const QByteArray &name, int fd)
{
    MadeFileRemoval::remove(folderFd, name, fd);
}

namespace {

// Writes into the file open at `copyFd` the record open at `recordFd`: its
// header fields, its data records digit for digit, and `labels` in
// `annotationSignals` annotation signals. The library reports no failure of
// the disk: the copy counts only when its header and size show every data
// record.
bool writeCopy(int recordFd, int copyFd, const QList<Label> &labels, int annotationSignals, QString *reason)
{
    // The source is opened by a path derived from recordFd, and the copy by a path derived from
    // copyFd.
    EdfLib::HeaderPtr hdr = EdfLib::newHeader();
    const int opened = EdfLib::openRead(FileUtilities::descriptorPath(recordFd), hdr.get(), false);
    if (opened != 0) {
        *reason = EdfLib::openErrorText(opened);
        return false;
    }
    const int in = hdr->handle;
    // The copy keeps the input's sample width: it is BDF when the input is BDF or BDF+.
    const bool bdf = hdr->filetype == EDFLIB_FILETYPE_BDF || hdr->filetype == EDFLIB_FILETYPE_BDFPLUS;
    const QString copyPath = FileUtilities::descriptorPath(copyFd);
    const int out = EdfLib::openWrite(copyPath, bdf, hdr->edfsignals);
    if (out < 0) {
        *reason = EdfLib::openErrorText(out);
        EdfLib::closeFile(in);
        return false;
    }
    // Starts at 1 so the sample buffer is never empty; it grows to the largest per-record sample
    // count of any signal.
    int maxPerRecord = 1;
    for (int i = 0; i < hdr->edfsignals; ++i) {
        const edf_param_struct &sp = hdr->signalparam[i];
        maxPerRecord = std::max(maxPerRecord, sp.smp_in_datarecord);
        // Each signal's samples per data record are passed as its frequency, with its ranges and
        // text fields copied over.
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
    // M sets gender 1 and F sets 0, in either case. Any other value leaves the gender unset.
    if (gender.startsWith(QLatin1Char('M'), Qt::CaseInsensitive))
        EdfLib::setGender(out, 1);
    else if (gender.startsWith(QLatin1Char('F'), Qt::CaseInsensitive))
        EdfLib::setGender(out, 0);
    // The birth date is set only when a year is present.
    if (hdr->birthdate_year > 0)
        EdfLib::setBirthDate(out, hdr->birthdate_year, hdr->birthdate_month, hdr->birthdate_day);
    EdfLib::setAnnotationSignals(out, annotationSignals);

    bool ok = true;
    std::vector<int> samples(static_cast<size_t>(maxPerRecord));
    // Data records are copied one at a time, each signal in order. The first short read or failed
    // write stops both loops.
    for (long long r = 0; ok && r < hdr->datarecords_in_file; ++r) {
        for (int i = 0; ok && i < hdr->edfsignals; ++i) {
            const int n = hdr->signalparam[i].smp_in_datarecord;
            ok = EdfLib::readDigital(in, i, n, samples.data()) == n &&
                 EdfLib::writeSignalDigital(out, samples.data()) == 0;
        }
    }
    // Labels are written after all the data, and writing stops at the first one that fails.
    for (const Label &a : labels)
        if (ok)
            ok = EdfLib::writeAnnotation(out, a.onset, a.duration, a.text) == 0;
    const long long records = hdr->datarecords_in_file;
    EdfLib::closeFile(in);
    // The output is closed even after a failure, and a failed close also fails the copy.
    ok = EdfLib::closeFile(out) == 0 && ok;
    EdfLayout copy;
    // The copy must be whole. Example: a 768-byte header with 10 records of 2000 bytes each must
    // give 10 records and exactly 20768 bytes.
    ok = ok && EdfLayout::read(copyFd, &copy) && copy.recordCount == records &&
         copy.fileBytes == copy.headerBytes + records * copy.recordBytes;
    // Every failure from the data loop on, a failed read included, is reported with the no-space
    // text.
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

} // namespace

// *touched becomes true once the record's old bytes may have been overwritten. Before that point,
// any failure leaves the record's contents as they were, apart from reserved room past the end.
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
    // Growth happens only when the copy is longer. Example: record 20000 bytes, copy 20768 bytes,
    // so 768 bytes go at offset 20000.
    if (copy.st_size > was.st_size) {
        // The room past the end first, the file's size kept: a disk without
        // it fails here with nothing written.
        const qint64 more = copy.st_size - was.st_size;
        // reserved holds 0 on success or the errno. Errors other than the three below, such as the
        // call being unsupported, let the copy go on without a reservation.
        const int reserved = ::fallocate(recordFd, FALLOC_FL_KEEP_SIZE, was.st_size, more) == 0 ? 0 : errno;
        if (reserved == ENOSPC || reserved == EDQUOT || reserved == EFBIG) {
            *reason = FileUtilities::systemText(reserved);
            return false;
        }
        // Where nothing could be reserved, the part past the end is synced
        // before the record's own bytes are written: a disk that tells of
        // no room only at the sync fails there.
        if (!copyRange(copyFd, recordFd, was.st_size, more, &error) || (reserved != 0 && !synced(recordFd, &error))) {
            // Only what was added goes again.
            if (::ftruncate(recordFd, was.st_size) != 0)
                EdfText::debug("EDFWriter: cannot cut", record, "back to its size -", FileUtilities::systemText(errno));
            *reason = FileUtilities::systemText(error);
            return false;
        }
    }
    reached(Step::TailGrown, record);
    *touched = true;
    // The header goes first, in one write: the file is never of its old
    // header and a size it does not count (which a reader may take for a
    // cut recording and finish), and the next start finds either header.
    const qint64 front = std::min<qint64>(copy.st_size, was.st_size);
    EdfLayout layout;
    // This is the copy's header length, capped at front. It is 0 when the copy's layout cannot be
    // read.
    const qint64 header = EdfLayout::read(copyFd, &layout) ? std::min(layout.headerBytes, front) : 0;
    // The first range is the header plus half the data. Example: header 768, front 20000, so half
    // is 768 + 9616 = 10384.
    const qint64 half = header + (front - header) / 2;
    bool written = copyRange(copyFd, recordFd, 0, half, &error);
    if (written) {
        reached(Step::FrontHalfway, record);
        written = copyRange(copyFd, recordFd, half, front - half, &error);
    }
    // A copy shorter than the record cuts the record to the copy's size. The assignment inside the
    // condition records errno, which is nonzero there, and so keeps the condition true. A final
    // sync follows.
    if (!written || (copy.st_size < was.st_size && ::ftruncate(recordFd, copy.st_size) != 0 && (error = errno)) ||
        !synced(recordFd, &error)) {
        *reason = FileUtilities::systemText(error);
        return false;
    }
    reached(Step::CopiedIn, record);
    return true;
}

// Control bytes, DEL and dots become spaces. simplified() then trims the ends and collapses runs
// of whitespace. Example: "a.\tb " gives "a b".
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
    // The value is transliterated, cut to the annotation text limit as UTF-8, and then keyed like
    // any label.
    return labelKey(EdfText::utf8Cut(TextHelper::translit(QString::fromUtf8(value)), EdfLib::kAnnotationTextBytes));
}

void setStepHook(StepHook hook)
{
    // An empty hook turns step reports off.
    stepHook() = std::move(hook);
}

void setJournalFolder(const QString &folder)
{
    journalFolderPath() = folder;
    // The copies that descriptions name stay, whoever looks for abandoned
    // temporary files (a listing of their folder, a write into it).
    if (folder.isEmpty())
        StagedFile::setKeptHook({});
    else
        StagedFile::setKeptHook([](int, const QByteArray &name, quint64 device, quint64 inode) {
            return isDescribedCopy(name, device, inode);
        });
}

QString journalFolder()
{
    return journalFolderPath();
}

// Gives the signals needed to spread the labels over the data records, rounded up and clamped to
// at least least and at most the library maximum. Example: 25 labels over 10 records need 3. With
// no records the result is least.
int annotationSignalsFor(qsizetype labels, qint64 records, int least)
{
    if (records < 1)
        return least;
    const qint64 needed = (qint64(labels) + records - 1) / records;
    return int(std::clamp<qint64>(needed, least, EdfLib::kMaxAnnotationSignals));
}

namespace {

// Numbers are stored as JSON strings, because JSON numbers are doubles and would lose digits of
// 64-bit values.
QString number(quint64 n)
{
    return QString::number(n);
}

quint64 unsignedOf(const QJsonObject &o, const char *key)
{
    // A missing or unparsable value gives 0.
    return o.value(QLatin1String(key)).toString().toULongLong();
}

qint64 signedOf(const QJsonObject &o, const char *key, qint64 none)
{
    bool ok = false;
    const qint64 n = o.value(QLatin1String(key)).toString().toLongLong(&ok);
    // A missing or unparsable value gives none.
    return ok ? n : none;
}

} // namespace

// Builds compact JSON of the form {"records":[...]}. Each label is stored as [onset, duration,
// base64 text]. The copy fields are written only once a copy has been named.
QByteArray JournalFile::content() const
{
    QJsonArray records;
    for (const JournalEntry &e : entries) {
        QJsonArray labels;
        for (const Label &l : e.labels)
            labels.append(QJsonArray{QString::number(l.onset), QString::number(l.duration),
                                     QString::fromLatin1(l.text.toBase64())});
        QJsonObject o{{QStringLiteral("record"), e.record},
                      {QStringLiteral("device"), number(e.device)},
                      {QStringLiteral("inode"), number(e.inode)},
                      {QStringLiteral("folderDevice"), number(e.folderDevice)},
                      {QStringLiteral("folderInode"), number(e.folderInode)},
                      {QStringLiteral("mode"), QString::number(e.mode)},
                      {QStringLiteral("labels"), labels}};
        if (!e.copy.isEmpty()) {
            o.insert(QStringLiteral("copy"), QString::fromLatin1(e.copy.toBase64()));
            o.insert(QStringLiteral("copyDevice"), number(e.copyDevice));
            o.insert(QStringLiteral("copyInode"), number(e.copyInode));
            o.insert(QStringLiteral("recordBytes"), QString::number(e.recordBytes));
            o.insert(QStringLiteral("recordHeader"), QString::fromLatin1(e.recordHeader.toBase64()));
            o.insert(QStringLiteral("copyBytes"), QString::number(e.copyBytes));
            // copyHeader is already a hex digest (see headerDigest), so it is stored as plain
            // text. recordHeader holds the raw header bytes and goes through base64.
            o.insert(QStringLiteral("copyHeader"), QString::fromLatin1(e.copyHeader));
        }
        records.append(o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("records"), records}}).toJson(QJsonDocument::Compact);
}

// A description with entries is written atomically. One with none is deleted, and a file that is
// already gone counts as success.
bool JournalFile::save(QString *error)
{
    if (!entries.isEmpty())
        return FileUtilities::writeHeldFileAtomically(path, content(), error);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        *error = FileUtilities::systemText(errno);
        return false;
    }
    return true;
}

std::shared_ptr<JournalFile> JournalFile::read(const QString &path)
{
    QByteArray bytes;
    struct stat st
    {
    };
    // lstat rejects a symbolic link. The file is also refused when it belongs to another user,
    // exceeds 16 MiB, or cannot be read.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size > kMostDescriptionBytes || !FileUtilities::readWholeFile(path, &bytes))
        return nullptr;
    auto file = std::make_shared<JournalFile>();
    file->path = path;
    // JSON that fails to parse yields an empty array, so the file reads as empty and gives
    // nullptr.
    for (const QJsonValue &r : QJsonDocument::fromJson(bytes).object().value(QStringLiteral("records")).toArray()) {
        const QJsonObject o = r.toObject();
        JournalEntry e;
        e.record = o.value(QStringLiteral("record")).toString();
        e.device = unsignedOf(o, "device");
        e.inode = unsignedOf(o, "inode");
        e.folderDevice = unsignedOf(o, "folderDevice");
        e.folderInode = unsignedOf(o, "folderInode");
        e.mode = int(signedOf(o, "mode", -1));
        for (const QJsonValue &v : o.value(QStringLiteral("labels")).toArray()) {
            const QJsonArray l = v.toArray();
            // Label entries that do not have exactly three items are skipped.
            if (l.size() == 3)
                e.labels.append(Label{l.at(0).toString().toLongLong(), l.at(1).toString().toLongLong(),
                                      QByteArray::fromBase64(l.at(2).toString().toLatin1())});
        }
        e.copy = QByteArray::fromBase64(o.value(QStringLiteral("copy")).toString().toLatin1());
        e.copyDevice = unsignedOf(o, "copyDevice");
        e.copyInode = unsignedOf(o, "copyInode");
        e.recordBytes = signedOf(o, "recordBytes", -1);
        e.recordHeader = QByteArray::fromBase64(o.value(QStringLiteral("recordHeader")).toString().toLatin1());
        e.copyBytes = signedOf(o, "copyBytes", -1);
        e.copyHeader = o.value(QStringLiteral("copyHeader")).toString().toLatin1();
        // A single entry with no record path, a zero inode or a relative path rejects the whole
        // file.
        if (e.record.isEmpty() || e.inode == 0 || !QFileInfo(e.record).isAbsolute())
            return nullptr;
        file->entries.append(e);
    }
    return file->entries.isEmpty() ? nullptr : file;
}

// Lists the files in the journal folder that match the prefix and suffix, hidden ones included,
// sorted by name.
QStringList JournalFile::paths()
{
    const QString folder = journalFolder();
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    QStringList paths;
    for (const QString &name : dir.entryList({QString::fromLatin1(kPrefix) + QLatin1Char('*') + QLatin1String(kSuffix)},
                                             QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// A copy matches by its name, or by its device and inode. Every description is read again on each
// call, and unreadable ones are skipped.
bool isDescribedCopy(const QByteArray &name, quint64 device, quint64 inode)
{
    for (const QString &path : JournalFile::paths()) {
        const std::shared_ptr<JournalFile> file = JournalFile::read(path);
        if (!file)
            continue;
        for (const JournalEntry &e : std::as_const(file->entries)) {
            if (!e.copy.isEmpty() && (e.copy == name || (e.copyDevice == device && e.copyInode == inode)))
                return true;
        }
    }
    return false;
}

// The header's record-count field is blanked with spaces, so two headers compare equal whatever
// counts they hold. Returns empty when the layout cannot be read or the header is too short to
// hold that field.
QByteArray headerOf(int fd)
{
    EdfLayout layout;
    if (!EdfLayout::read(fd, &layout) || layout.headerBytes < EdfLayout::kRecordCountOffset + 8)
        return QByteArray();
    QByteArray header(layout.headerBytes, '\0');
    if (!EdfLayout::readAt(fd, 0, header.data(), header.size()))
        return QByteArray();
    header.replace(EdfLayout::kRecordCountOffset, EdfLayout::kRecordCountBytes,
                   QByteArray(EdfLayout::kRecordCountBytes, ' '));
    return header;
}

QByteArray headerDigest(int fd)
{
    const QByteArray header = headerOf(fd);
    return header.isEmpty() ? QByteArray() : QCryptographicHash::hash(header, QCryptographicHash::Sha256).toHex();
}

// All the records share one JournalFile and get one Journal each, in the same order. On any
// failure (no folder, fstat failing, no free name, or a failed save) the returned Journals hold no
// file.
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
        struct stat folder
        {
        };
        if (::fstat(record.folderFd, &folder) != 0)
            return journals;
        JournalEntry e;
        e.record = QFileInfo(record.path).absoluteFilePath();
        e.device = quint64(st.st_dev);
        e.inode = quint64(st.st_ino);
        e.folderDevice = quint64(folder.st_dev);
        e.folderInode = quint64(folder.st_ino);
        // Only the permission bits are kept.
        e.mode = int(st.st_mode & 07777);
        e.labels = labels;
        file->entries.append(e);
    }
    const QDir dir(folder);
    // Up to eight random names of eight hex digits are tried. A name is taken only when nothing
    // exists there; a dangling symbolic link counts as something, because exists() follows links.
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
    // Each Journal finds its entry by absolute record path; with duplicate paths, entry() returns
    // the first.
    for (qsizetype i = 0; i < records.size(); ++i) {
        journals[size_t(i)].m_file = file;
        journals[size_t(i)].m_record = file->entries.at(i).record;
    }
    // Described is reported only after the description has been saved.
    for (const auto &described : records)
        reached(Step::Described, described.first.path);
    return journals;
}

// The caller must hold a file that has an entry for m_record; otherwise the code reaches
// Q_UNREACHABLE.
JournalEntry &Journal::entry() const
{
    for (JournalEntry &e : m_file->entries) {
        if (e.record == m_record)
            return e;
    }
    Q_UNREACHABLE();
}

bool Journal::nameCopy(const QByteArray &name, int copyFd, int recordFd)
{
    if (!m_file)
        return false;
    struct stat copy
    {
    };
    struct stat record
    {
    };
    // The copy's header is kept as a digest and the record's header in full.
    const QByteArray copyHeader = headerDigest(copyFd);
    const QByteArray recordHeader = headerOf(recordFd);
    if (::fstat(copyFd, &copy) != 0 || ::fstat(recordFd, &record) != 0 || copyHeader.isEmpty() ||
        recordHeader.isEmpty()) {
        EdfText::debug("EDFWriter: the description", m_file->path, "cannot name the copy of", m_record);
        return false;
    }
    JournalEntry &e = entry();
    // If the save fails, the entry is restored so the shared in-memory file again matches what is
    // on disk.
    const JournalEntry was = e;
    e.copy = name;
    e.copyDevice = quint64(copy.st_dev);
    e.copyInode = quint64(copy.st_ino);
    e.copyBytes = qint64(copy.st_size);
    e.copyHeader = copyHeader;
    e.recordBytes = qint64(record.st_size);
    e.recordHeader = recordHeader;
    QString error;
    if (m_file->save(&error))
        return true;
    EdfText::debug("EDFWriter: the description", m_file->path, "cannot name the copy -", error);
    e = was;
    return false;
}

// Drops this record's entry and saves, which deletes the file once the last entry is gone. m_file
// is then reset, so later calls do nothing.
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
    // The copy is removed unless it is kept, and its descriptor is always closed. CopyRemoved is
    // reported only on success.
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
    // The record file is written only once the description names the whole
    // copy: a kill from here on leaves what the next start writes again.
    const bool described = journal && journal->isKept();
    if (described && !journal->nameCopy(copyBytes, copyFd, record.fd)) {
        *reason = FileUtilities::systemText(EIO);
        return done(false);
    }
    if (described)
        reached(Step::CopyNamed, record.path);
    bool touched = false;
    if (!copyInto(copyFd, record.fd, record.path, reason, &touched)) {
        // The copy is kept only when the record was touched and the description names the copy, so
        // the next start can write it in again; otherwise it is removed.
        keepCopy = touched && described;
        return done(false);
    }
    return done(true);
}

} // namespace EdfLabelRewrite
