// The next start's finish of the rewrites that a kill cut short (see the head
// of EdfLabelRewrite.h): what each description's record needs, proved before
// anything is written, and what the user is told of it, one text for each
// recording and outcome.

#include "records/edf/EdfLabelRewrite.h"
#include "records/edf/EdfLabelRewriteShared.h"

#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"
#include "foundation/StartReport.h"
#include "records/edf/EdfInPlaceReader.h"
#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"
#include "records/edf/EdfRecordingFinish.h"
#include "records/edf/EdfText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The finish's texts, in the rewrite's context.
struct LabelFinishText
{
    Q_DECLARE_TR_FUNCTIONS(EdfLabelRewrite)
};

} // namespace

namespace EdfLabelRewrite {

namespace {

// What became of a description's record, as the user is told of it.
enum class Outcome
{
    Quiet,             // nothing to tell: done as the close would have, or waiting where nothing can be done
    Finished,          // the record's rewrite was finished, every label in it
    LabelsAdded,       // labels that the log proves were added
    NotAdded,          // the file at its name is not proved the recording's: left as it is
    TryAgain,          // the record could not be written now: the next start tries again
    FolderAway,        // the record's folder is not there as described: waits
    CopyPlaced,        // the record was moved or removed: its whole copy took its name
    CopyKeptNameTaken, // the record was moved or removed, another file stands at its name: the copy waits
    CopyKeptUnproven,  // the record at its name is not proved the recording's: the copy waits
    Lost,              // cut short, and its whole copy is gone
    NotActed,          // the description names its copy by no plain name of the record's folder
};

struct Result
{
    Result(Outcome what = Outcome::Quiet, const QString &about = QString(), qsizetype labels = 0)
        : outcome(what), detail(about), added(labels)
    {}
    Outcome outcome;
    QString detail; // the reason (TryAgain), the copy kept, the description
    qsizetype added;
};

// A descriptor closed at the end of its scope.
struct Descriptor
{
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    void reset(int opened = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = opened;
    }
};

// An entry right in a folder: no folder of its own, not "." or "..".
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." && name != "..";
}

int openIn(int folderFd, const QByteArray &name, int flags)
{
    return ::openat(folderFd, name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool isUsersFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink >= 1;
}

// A file whose size is that of its header's count of data records.
bool isWhole(const EdfLayout &layout)
{
    return layout.recordCount >= 1 && layout.fileBytes == layout.headerBytes + layout.recordCount * layout.recordBytes;
}

// Opens the copy that the description names: a regular file of the user's
// own at that name, the file described (its device and inode, or where the
// folder's disk came back under another number, its size and header alone),
// whole as its header gives it. -1 otherwise.
int openCopy(int folderFd, const JournalEntry &e, bool byContent, EdfLayout *layout)
{
    Descriptor copy(openIn(folderFd, e.copy, O_RDONLY));
    struct stat st
    {
    };
    if (copy.fd < 0 || ::fstat(copy.fd, &st) != 0 || !isUsersFile(st))
        return -1;
    if (!byContent && !sameFile(st, e.copyDevice, e.copyInode))
        return -1;
    if (e.copyHeader.isEmpty() ? byContent : qint64(st.st_size) != e.copyBytes || headerDigest(copy.fd) != e.copyHeader)
        return -1;
    if (!EdfLayout::read(copy.fd, layout) || !isWhole(*layout))
        return -1;
    const int fd = copy.fd;
    copy.fd = -1;
    return fd;
}

// Whether the whole file open at `fd` is a recording of the program's whose
// log lies beside `record` (the copy proves the record's recording so: its
// header is the record's, with room for more labels).
bool provesRecording(int fd, const QString &record, const EdfLayout &layout, QString *why)
{
    EdfLib::HeaderPtr hdr = EdfLib::newHeader();
    const int opened = EdfLib::openRead(FileUtilities::descriptorPath(fd), hdr.get(), false);
    if (opened != 0) {
        *why = EdfLib::openErrorText(opened);
        return false;
    }
    EdfLib::closeFile(hdr->handle);
    return EdfRecordingFinish::isOwnRecording(fd, record, layout, *hdr, why);
}

// Whether the record open at `fd` still holds its header and data records
// as the recording left them (perhaps grown past them by a copy-back cut
// short), and its log proves it the recording's.
bool provesAsItWas(int fd, const QString &record, QString *why)
{
    EdfLayout layout;
    if (!EdfLayout::read(fd, &layout))
        return false;
    if (isWhole(layout))
        return provesRecording(fd, record, layout, why);
    const qint64 records =
        layout.recordCount >= 1 ? std::min(layout.recordCount, layout.wholeRecords()) : layout.wholeRecords();
    EdfLib::HeaderPtr header = EdfLib::newHeader();
    QList<edf_annotation_struct> annotations;
    int code = 0;
    const std::unique_ptr<EdfInPlaceReader> reader =
        EdfInPlaceReader::open(fd, layout, records, header.get(), &annotations, &code, why);
    return reader && !reader->wasLenient() && EdfRecordingFinish::isOwnRecording(fd, record, layout, *header, why);
}

// Whether the record open at `fd` begins with the header of the copy open
// at `copyFd` (a copy-back cut short wrote it first).
bool beginsLike(int fd, int copyFd, const EdfLayout &copy)
{
    QByteArray mine(copy.headerBytes, '\0');
    QByteArray its(copy.headerBytes, '\0');
    return EdfLayout::readAt(fd, 0, mine.data(), mine.size()) && EdfLayout::readAt(copyFd, 0, its.data(), its.size()) &&
           mine == its;
}

// Whether the record open at `fd` begins with a header that the rewrite
// left: the one it had (`was`, as headerOf() gives it), the copy's (open at
// `copyFd`), or the copy's written over the old from its start; the count
// of data records aside. Past the old header and the part written, the
// record's old data records lie.
bool headerLeftByRewrite(int fd, const QByteArray &was, int copyFd, const EdfLayout &copy)
{
    struct stat st
    {
    };
    if (was.isEmpty() || ::fstat(fd, &st) != 0)
        return false;
    // A small record may end within the copy's header.
    const qint64 bytes = std::min<qint64>(std::max<qint64>(was.size(), copy.headerBytes), st.st_size);
    QByteArray mine(bytes, '\0');
    QByteArray its(copy.headerBytes, '\0');
    if (bytes < was.size() || !EdfLayout::readAt(fd, 0, mine.data(), mine.size()) ||
        !EdfLayout::readAt(copyFd, 0, its.data(), its.size()))
        return false;
    const auto isCount = [](qint64 i) {
        return i >= EdfLayout::kRecordCountOffset && i < EdfLayout::kRecordCountOffset + EdfLayout::kRecordCountBytes;
    };
    qint64 written = 0;
    while (written < mine.size() && written < its.size() && (isCount(written) || mine.at(written) == its.at(written)))
        ++written;
    for (qint64 i = written; i < was.size(); ++i) {
        if (!isCount(i) && mine.at(i) != was.at(i) && !(i < its.size() && mine.at(i) == its.at(i)))
            return false;
    }
    return true;
}

// Gives the copy the record's name, which must be free: nothing is
// replaced, and the copy is the record from then on (its access, no mark).
bool placeCopy(int folderFd, int copyFd, const JournalEntry &e, const QByteArray &name, QString *error)
{
    if (e.mode >= 0 && ::fchmod(copyFd, mode_t(e.mode & 07777)) != 0)
        EdfText::debug("EDFWriter: the copy of", e.record, "keeps its own access -", FileUtilities::systemText(errno));
    StagedFile::unmarkTemporary(copyFd);
    const QString folder = FileUtilities::descriptorPath(folderFd) + QLatin1Char('/');
    return StagedFile::renameToNew(folder + QFile::decodeName(e.copy), folder + QFile::decodeName(name), error, copyFd);
}

// What stands at the record's name.
enum class AtName
{
    Free,
    Record,   // the record, proved by its device and inode and header
    Copy,     // the copy, which took the name before a kill
    Unproven, // the record's device and inode, but a header of neither
    Other     // anything else: another file, a link, a folder
};

} // namespace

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

    Result finish();
    // The record at its name, proved: the copy (when found) goes in, and the
    // labels the log proves are added.
    Result finishAt(int folderFd, Descriptor &fd, Descriptor &copy, const EdfLayout &copyLayout);
};

Result Pending::finish()
{
    Journal &j = journal;
    const JournalEntry e = j.entry();
    const QFileInfo info(e.record);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (!e.copy.isEmpty() && (!isPlainName(e.copy) || e.copy == name)) {
        EdfText::debug("EDFWriter: the description", j.m_file->path, "names no copy in the folder of", e.record);
        return {Outcome::NotActed, j.m_file->path};
    }
    QString why;
    int code = 0;
    Descriptor folder(FileUtilities::openFolder(info.absolutePath(), &why, &code));
    struct stat folderStat
    {
    };
    if (folder.fd < 0 || ::fstat(folder.fd, &folderStat) != 0) {
        // A disk that is not there now (a stick): a later start finishes it.
        EdfText::debug("EDFWriter: the folder of", e.record, "cannot be opened; its labels wait -", why);
        return {e.copy.isEmpty() ? Outcome::Quiet : Outcome::FolderAway};
    }
    // Another folder at the path than the one described: a mount point whose
    // disk is away, or the disk back under another number, which only the
    // copy described proves.
    const bool folderKnown = e.folderInode != 0;
    const bool byContent = folderKnown && !sameFile(folderStat, e.folderDevice, e.folderInode);
    EdfLayout copyLayout;
    Descriptor copy(e.copy.isEmpty() ? -1 : openCopy(folder.fd, e, byContent, &copyLayout));
    if (byContent && copy.fd < 0) {
        EdfText::debug("EDFWriter: the folder of", e.record, "is not the one described; its labels wait");
        return {e.copy.isEmpty() ? Outcome::Quiet : Outcome::FolderAway};
    }
    const QString copyPath = info.absolutePath() + QLatin1Char('/') + QFile::decodeName(e.copy);

    Descriptor fd;
    AtName at = AtName::Other;
    struct stat st
    {
    };
    if (::fstatat(folder.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        at = AtName::Free;
    } else {
        fd.reset(openIn(folder.fd, name, O_RDWR));
        if (fd.fd >= 0 && ::fstat(fd.fd, &st) == 0 && isUsersFile(st)) {
            // The header the record had, the copy's, or (with the copy
            // there) the copy's written over it in part; where the copy is
            // gone, the record as it was or written whole. A description
            // of an earlier version holds no header: proved further on.
            const bool headers = !e.recordHeader.isEmpty() && !e.copyHeader.isEmpty();
            const bool headKnown =
                !headers ||
                (copy.fd >= 0 ? headerLeftByRewrite(fd.fd, e.recordHeader, copy.fd, copyLayout)
                              : (qint64(st.st_size) == e.recordBytes && headerOf(fd.fd) == e.recordHeader) ||
                                    (qint64(st.st_size) == e.copyBytes && headerDigest(fd.fd) == e.copyHeader));
            if (!byContent && !e.copy.isEmpty() && sameFile(st, e.copyDevice, e.copyInode))
                at = AtName::Copy;
            else if (byContent ? headers && headKnown : sameFile(st, e.device, e.inode))
                at = headKnown ? AtName::Record : AtName::Unproven;
        }
        if (at != AtName::Record)
            fd.reset();
    }

    switch (at) {
    case AtName::Record:
        return finishAt(folder.fd, fd, copy, copyLayout);
    case AtName::Copy:
        // Put at its name by a start that a kill cut short.
        j.remove();
        return {Outcome::CopyPlaced};
    case AtName::Free:
        if (copy.fd >= 0) {
            // Moved or removed: its whole version takes its name.
            if (!placeCopy(folder.fd, copy.fd, e, name, &why))
                return {Outcome::TryAgain, why};
            j.remove();
            return {Outcome::CopyPlaced};
        }
        break;
    case AtName::Other:
        if (copy.fd >= 0)
            return {Outcome::CopyKeptNameTaken, copyPath};
        break;
    case AtName::Unproven:
        if (copy.fd >= 0)
            return {Outcome::CopyKeptUnproven, copyPath};
        j.remove();
        return {Outcome::NotAdded};
    }
    // Neither the record nor its copy: a description of an earlier version
    // cannot tell a disk away from files moved, and waits.
    if (!folderKnown) {
        EdfText::debug("EDFWriter:", e.record, "is not at its name; its description waits");
        return {};
    }
    j.remove();
    return {e.copy.isEmpty() ? Outcome::NotAdded : Outcome::Lost};
}

Result Pending::finishAt(int folderFd, Descriptor &fd, Descriptor &copy, const EdfLayout &copyLayout)
{
    Journal &j = journal;
    const JournalEntry e = j.entry();
    const bool headers = !e.recordHeader.isEmpty() && !e.copyHeader.isEmpty();
    const QString copyPath = QFileInfo(e.record).absolutePath() + QLatin1Char('/') + QFile::decodeName(e.copy);
    QString why;
    bool wrote = false;
    if (copy.fd >= 0) {
        // Written only once proved: the log proves the copy's header the
        // recording's, and the record holds the header it had or the
        // copy's (see above; for an earlier version's description, the
        // copy's header, or its own as the recording left it).
        const bool recordProved =
            headers || beginsLike(fd.fd, copy.fd, copyLayout) || provesAsItWas(fd.fd, e.record, &why);
        if (!recordProved || !provesRecording(copy.fd, e.record, copyLayout, &why)) {
            EdfText::debug("EDFWriter: the copy of", e.record, "is not written into it -", why);
            return {Outcome::CopyKeptUnproven, copyPath};
        }
        bool touched = false;
        if (!copyInto(copy.fd, fd.fd, e.record, &why, &touched))
            return {Outcome::TryAgain, why};
        wrote = true;
        removeNamed(folderFd, e.copy, copy.fd);
        copy.reset();
    }
    // The file as a recording of this program leaves it, proved by its log
    // before anything is written.
    EdfLayout layout;
    if (!EdfLayout::read(fd.fd, &layout)) {
        j.remove();
        return {Outcome::NotAdded};
    }
    if (layout.isUnfinished()) {
        // Cut short before its count was written: no copy of the program
        // records into a file that a recording made before (this start
        // holds the data folder of the one that wrote it).
        EdfLib::HeaderPtr read = EdfLib::newHeader();
        int code = 0;
        std::unique_ptr<EdfInPlaceReader> inPlace =
            EdfInPlaceReader::open(fd.fd, layout, layout.wholeRecords(), read.get(), nullptr, &code, &why);
        const bool own = inPlace && EdfRecordingFinish::isOwnRecording(fd.fd, e.record, layout, *read, &why);
        inPlace.reset();
        const auto noRecorder = [](const QString &) { return false; };
        if (!own || !EdfRecordingFinish::finish(&fd.fd, e.record, layout, layout.wholeRecords(), noRecorder, &why) ||
            !EdfLayout::read(fd.fd, &layout)) {
            EdfText::debug("EDFWriter: cannot finish", e.record, "-", why);
            j.remove();
            return {Outcome::NotAdded};
        }
        wrote = true;
    }
    EdfLib::HeaderPtr hdr = EdfLib::newHeader();
    if (EdfLib::openRead(FileUtilities::descriptorPath(fd.fd), hdr.get(), true) != 0) {
        j.remove();
        return {Outcome::NotAdded};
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
    if (!EdfRecordingFinish::isOwnRecording(fd.fd, e.record, layout, *hdr, &why)) {
        EdfText::debug("EDFWriter: the labels of", e.record, "are not added -", why);
        j.remove();
        return {Outcome::NotAdded};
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
        return {wrote ? Outcome::Finished : Outcome::Quiet};
    }
    const int signalCount = annotationSignalsFor(all.size(), layout.recordCount, layout.signalCount - hdr->edfsignals);
    const Record record{fd.fd, folderFd, QFile::encodeName(QFileInfo(e.record).fileName()), e.record};
    if (!rewrite(record, all, signalCount, &j, &why))
        return {Outcome::TryAgain, why};
    j.remove();
    return {Outcome::LabelsAdded, QString(), added};
}

namespace {

// The files of one recording as the user is told of them: the record (its
// EDF file) and its raw BDF file together, each named once.
QString filesPhrase(const QStringList &paths)
{
    QString edf;
    QString raw;
    QStringList others;
    for (const QString &path : paths) {
        const QString shown = QDir::toNativeSeparators(path);
        if (path.endsWith(QLatin1String(".raw.bdf"), Qt::CaseInsensitive))
            raw = shown;
        else if (path.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive))
            edf = shown;
        else
            others << shown;
    }
    if (!others.isEmpty())
        return LabelFinishText::tr("the record %1").arg(others.join(QStringLiteral(", ")));
    if (raw.isEmpty())
        return LabelFinishText::tr("the record %1").arg(edf);
    if (edf.isEmpty())
        return LabelFinishText::tr("the record's raw data file %1").arg(raw);
    return LabelFinishText::tr("the record %1 and its raw data file %2").arg(edf, raw);
}

// What one outcome of a recording's files tells.
Told told(Outcome outcome, const QStringList &paths, const QList<Result> &results)
{
    const QString lead = LabelFinishText::tr("When the program ended, labels were being written into %1.").arg(filesPhrase(paths));
    QStringList details;
    qsizetype added = 0;
    for (const Result &r : results) {
        if (!r.detail.isEmpty() && !details.contains(r.detail))
            details << QDir::toNativeSeparators(r.detail);
        added = std::max(added, r.added);
    }
    const QString detail = details.join(QStringLiteral("; "));
    switch (outcome) {
    case Outcome::Quiet:
        break;
    case Outcome::Finished:
        return {lead + QLatin1Char(' ') + LabelFinishText::tr("The record is whole now, with all of its labels."), {}};
    case Outcome::LabelsAdded:
        return {lead + QLatin1Char(' ') +
                    LabelFinishText::tr("%n of them had not reached the record; they are added now, as the recording's log "
                             "notes them.",
                             nullptr, int(added)),
                {}};
    case Outcome::NotAdded:
        return {lead + QLatin1Char(' ') +
                    LabelFinishText::tr("Those that had not reached it are not added: the file at its name is not the one the "
                             "recording made, or its log does not prove it. The file is left as it is; the labels "
                             "are in the recording's log."),
                {}};
    case Outcome::TryAgain:
        return {lead + QLatin1Char(' ') +
                    LabelFinishText::tr("They cannot be finished now: %1. The program tries again at its next start.").arg(detail),
                {}};
    case Outcome::FolderAway:
        return {lead + QLatin1Char(' ') +
                    LabelFinishText::tr("The record was cut short then, and its folder is not there now (a disk that is not "
                             "attached?). Its whole version is kept in that folder; the program puts the record "
                             "right when it starts with the folder there."),
                {}};
    case Outcome::CopyPlaced:
        return {
            lead + QLatin1Char(' ') +
                LabelFinishText::tr("The record was cut short then and moved or removed afterwards: a file of it moved "
                         "elsewhere may be incomplete. Its whole version, with every label, is back at the record's "
                         "name; use it in place of the file moved."),
            {}};
    case Outcome::CopyKeptNameTaken:
        return {lead + QLatin1Char(' ') +
                    LabelFinishText::tr("The record was cut short then and moved or removed afterwards, and another file stands "
                             "at its name now. Its whole version, with every label, is kept as the hidden file "
                             "below; once the record's name is free, the program puts it there at its next start."),
                details};
    case Outcome::CopyKeptUnproven:
        return {lead + QLatin1Char(' ') +
                    LabelFinishText::tr("The record was cut short then, and the program cannot prove the file at its name the "
                             "recording's (its log is missing or notes another start), so nothing is written into "
                             "it. Its whole version, with every label, is kept as the hidden file below."),
                details};
    case Outcome::Lost:
        return {lead + QLatin1Char(' ') +
                    LabelFinishText::tr("The record was cut short then, and its whole version is gone: it cannot be put right."),
                {}};
    case Outcome::NotActed:
        return {lead + QLatin1Char(' ') +
                    LabelFinishText::tr("The description of that work below names no file of the record's folder: it is left "
                             "as it is, and nothing was written."),
                details};
    }
    return {};
}

// The records of a recording share their name but for its ending.
QString recordingOf(const QString &record)
{
    const QString log = EdfRecordingFinish::logOf(record);
    return log.isEmpty() ? record : log;
}

} // namespace

QList<Told> finish()
{
    // Of each recording, its files by outcome, in the order met.
    QStringList recordings;
    QHash<QString, QMap<int, QList<std::pair<QString, Result>>>> outcomes;
    for (const QString &path : JournalFile::paths()) {
        const std::shared_ptr<JournalFile> file = JournalFile::read(path);
        if (!file) {
            EdfText::debug("EDFWriter: not a description of the program's, left as it is -", path);
            continue;
        }
        const QList<JournalEntry> entries = file->entries;
        for (const JournalEntry &e : entries) {
            Pending pending{Pending::of(file, e)};
            const Result result = pending.finish();
            // What killed rewrites left beside a record that is done (a copy
            // cut short before it was named); a copy described stays.
            if (!pending.journal.isKept() || e.copy.isEmpty())
                StagedFile::removeAbandonedTemporaries(e.record);
            if (result.outcome == Outcome::Quiet)
                continue;
            const QString recording = recordingOf(e.record);
            if (!recordings.contains(recording))
                recordings << recording;
            outcomes[recording][int(result.outcome)].append({e.record, result});
        }
    }
    QList<Told> all;
    for (const QString &recording : std::as_const(recordings)) {
        const auto &byOutcome = outcomes.value(recording);
        for (auto it = byOutcome.cbegin(); it != byOutcome.cend(); ++it) {
            QStringList paths;
            QList<Result> results;
            for (const auto &[path, result] : it.value()) {
                paths << path;
                results << result;
            }
            all << told(Outcome(it.key()), paths, results);
        }
    }
    return all;
}

QStringList finishPending()
{
    QStringList texts;
    for (const Told &t : finish())
        texts << (t.items.isEmpty() ? t.text : t.text + QStringLiteral("\n\n") + StartReport::listed(t.items));
    return texts;
}

void finishAtStart(const QString &dataFolder)
{
    setJournalFolder(dataFolder);
    for (const Told &t : finish())
        StartReport::add(t.text, t.items);
}

} // namespace EdfLabelRewrite
