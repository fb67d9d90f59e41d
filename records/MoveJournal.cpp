#include "records/MoveJournal.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "records/CutShortReport.h"
#include "records/MoveJournalFormat.h"
#include "records/MoveRecovery.h"
#include "records/TrashRecovery.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

const char MoveJournal::kMove[] = "move";
const char MoveJournal::kTrash[] = "trash";
const char MoveJournal::kPaste[] = "paste";
const char MoveJournal::kRemoval[] = "removal";

namespace {

constexpr char kFolderName[] = ".moves";
constexpr char kSuffix[] = ".move";
constexpr char kMarkName[] = "user.ambrel.staged";
constexpr char kMarkTag[] = "ambrel-move-journal";
// Far more than any paste describes (a record's entry takes about a
// kilobyte): a larger file is no description of the program's.
constexpr qint64 kMostBytes = qint64(64) << 20;
// Where no lock tells whether a move still runs, a description that nothing
// has changed for this long is taken for a killed move's: no move takes so
// long.
constexpr time_t kUnlockedAfterSeconds = 24 * 60 * 60;

struct State
{
    QMutex mutex;
    QString dataFolder;
    QSet<QString> live;         // names of the descriptions this process writes
    QSet<QString> toldNotPlain; // descriptions not of plain names, told in this run
};

State &state()
{
    // Never destroyed (see app/ProgramEnding.h).
    static State &instance = *new State;
    return instance;
}

bool isDescriptionName(const QString &name)
{
    // Never destroyed (see app/ProgramEnding.h).
    static const QRegularExpression &form = *new QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.move$"));
    return form.match(name).hasMatch();
}

QByteArray digitsOf(const QString &name)
{
    return QFile::encodeName(name.left(32));
}

// Opens the descriptions' folder: made for the user alone when missing,
// used only when it is the user's own folder and no link.
int openDescriptions(bool make)
{
    QString dataFolder;
    {
        QMutexLocker lock(&state().mutex);
        dataFolder = state().dataFolder;
    }
    if (dataFolder.isEmpty())
        return -1;
    const int data = FileUtilities::openFolder(dataFolder);
    if (data < 0)
        return -1;
    if (make && ::mkdirat(data, kFolderName, 0700) != 0 && errno != EEXIST)
        qDebug() << "MoveJournal: no folder for the descriptions of moves in" << dataFolder
                 << FileUtilities::systemText(errno);
    const int fd = ::openat(data, kFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(data);
    struct stat st
    {
    };
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())) {
        qDebug() << "MoveJournal: the folder of the descriptions of moves is not the user's own";
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the open description carries the program's mark for its digits;
// where the file system keeps no marks, every description passes.
enum class Mark
{
    Ours,
    NoMarksHere,
    None
};
Mark markOf(int fd, const QByteArray &digits)
{
    char buffer[128];
    const ssize_t n = ::fgetxattr(fd, kMarkName, buffer, sizeof buffer);
    if (n < 0)
        return errno == ENOTSUP || errno == EOPNOTSUPP ? Mark::NoMarksHere : Mark::None;
    return QByteArray(buffer, qsizetype(n)) == QByteArray(kMarkTag) + ' ' + digits ? Mark::Ours : Mark::None;
}

// Whether the file system of the open folder keeps inode numbers (see the
// header): not FAT or exFAT, nor a FUSE mount whose top is inode 1.
bool keepsInodeNumbers(int folderFd)
{
    struct statfs fs
    {
    };
    if (::fstatfs(folderFd, &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44UL:     // FAT (msdos, vfat)
    case 0x2011BAB0UL: // exFAT
        return false;
    case 0x65735546UL: // FUSE
        break;
    default:
        return true;
    }
    // Up to the top of the mount: where ".." is another file system, or itself.
    int fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    struct stat here
    {
    };
    bool kept = true;
    for (int depth = 0; fd >= 0 && ::fstat(fd, &here) == 0 && depth < 4096; ++depth) {
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat parent
        {
        };
        if (up < 0 || ::fstat(up, &parent) != 0 || parent.st_dev != here.st_dev || (parent.st_ino == here.st_ino)) {
            kept = here.st_ino != 1;
            if (up >= 0)
                ::close(up);
            break;
        }
        ::close(fd);
        fd = up;
    }
    if (fd >= 0)
        ::close(fd);
    return kept;
}

// The real path of the open folder, free of links.
QString realPath(int fd)
{
    return QFile::symLinkTarget(FileUtilities::descriptorPath(fd));
}

bool identityAt(int folderFd, const QString &name, MoveJournal::Identity *id)
{
    struct stat st
    {
    };
    if (::fstatat(folderFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    *id = MoveJournal::identityOf(st);
    return true;
}

bool folderOf(const HeldFolder &held, MoveJournal::Folder *folder)
{
    if (!held.isOpen())
        return false;
    folder->path = realPath(held.descriptor());
    folder->device = quint64(held.device());
    folder->inode = quint64(held.inode());
    folder->numbersKept = keepsInodeNumbers(held.descriptor());
    return !folder->path.isEmpty();
}

// Whether the entry names the folder open as `fd`, whose status is `st`.
bool names(const MoveJournal::Folder &folder, int fd, const struct stat &st)
{
    if (folder.numbersKept)
        return folder.device == quint64(st.st_dev) && folder.inode == quint64(st.st_ino);
    return folder.path == realPath(fd);
}

using Filter = std::function<bool(const MoveJournal::Entry &)>;

// Whether a description not of plain names, the file of that status at the
// path, was told in this run already.
bool toldOnce(const QString &path, const struct stat &st)
{
    const QString key = path + QLatin1Char(' ') + QString::number(st.st_ino) + QLatin1Char(' ') +
                        QString::number(st.st_mtim.tv_sec) + QLatin1Char('.') + QString::number(st.st_mtim.tv_nsec);
    QMutexLocker lock(&state().mutex);
    if (state().toldNotPlain.contains(key))
        return true;
    state().toldNotPlain.insert(key);
    return false;
}

// Puts right the entry as its kind says.
MoveRecovery::Result putRightByKind(const MoveJournal::Entry &entry, MoveRecovery::Outcome *outcome)
{
    if (entry.kind == QLatin1String(MoveJournal::kTrash))
        return TrashRecovery::putRight(entry, outcome);
    return MoveRecovery::putRight(entry, outcome);
}

// Reads the description `name` of the open folder and puts right the moves
// of its entries that `wanted` takes (every entry of an action as a whole
// where it takes one: what it tells counts them all), adding what the user
// is to be told to `report`; the number of moves after which files were
// moved.
int finishDescription(int folderFd, const QString &name, const Filter &wanted, CutShortReport *report)
{
    const QByteArray encodedName = QFile::encodeName(name);
    const int fd = ::openat(folderFd, encodedName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st
    {
    };
    const auto done = [fd](int result) {
        ::close(fd);
        return result;
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > kMostBytes)
        return done(0);
    // A move that still runs holds it: by another copy, or another thread.
    const QString path = realPath(folderFd) + QLatin1Char('/') + name;
    const NameLock::State lock = NameLock::lockOpenFile(fd, path);
    if (lock == NameLock::State::NoLocks) {
        if (::time(nullptr) - st.st_mtime < kUnlockedAfterSeconds)
            return done(0);
    } else if (lock != NameLock::State::Held) {
        return done(0);
    }
    const QByteArray digits = digitsOf(name);
    const Mark mark = markOf(fd, digits);
    // By its name after a look: the descriptions' folder is the user's own
    // (made 0700), where no one else puts a file; and the file keeps its
    // mark to the end, so that a kill leaves nothing the next finder does
    // not know.
    const auto removeIt = [&] {
        struct stat now
        {
        };
        if (::fstatat(folderFd, encodedName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            ::unlinkat(folderFd, encodedName.constData(), 0);
    };
    if (mark == Mark::None) {
        // Killed between its making and its marking: empty, nothing moved.
        if (st.st_size == 0 && ::fgetxattr(fd, kMarkName, nullptr, 0) < 0 && errno == ENODATA)
            removeIt();
        return done(0);
    }
    QByteArray text(qsizetype(st.st_size), Qt::Uninitialized);
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    MoveJournalFormat::Description description;
    const MoveJournalFormat::Parsed parsed = n == ssize_t(text.size())
                                                 ? MoveJournalFormat::parse(text, digits, &description)
                                                 : MoveJournalFormat::Parsed::NotOfItsShape;
    if (parsed == MoveJournalFormat::Parsed::NotOfItsShape) {
        qDebug() << "MoveJournal: not a description of the program's, left as it is:" << path;
        return done(0);
    }
    const QList<MoveJournal::Entry> &entries = description.entries;
    if (parsed == MoveJournalFormat::Parsed::NotPlainNames) {
        // A name that leads out of its folder is never followed.
        qWarning() << "MoveJournal: a description names a file outside its folders, left as it is:" << path;
        const bool anyWanted = std::any_of(entries.cbegin(), entries.cend(), wanted);
        if (anyWanted && !toldOnce(path, st)) {
            QStringList folders;
            for (const MoveJournal::Entry &entry : entries) {
                for (const MoveJournal::Folder *folder : {&entry.from, &entry.to}) {
                    const QString shown = QDir::toNativeSeparators(folder->path);
                    if (!folders.contains(shown))
                        folders << shown;
                }
            }
            report->notPlain(QDir::toNativeSeparators(path), folders);
        }
        return done(0);
    }
    const auto known = [](const MoveJournal::Entry &entry) {
        return entry.kind == QLatin1String(MoveJournal::kMove) || entry.kind == QLatin1String(MoveJournal::kTrash);
    };
    const bool whole = description.hasWhole && std::any_of(entries.cbegin(), entries.cend(), [&](const auto &entry) {
                           return known(entry) && wanted(entry);
                       });
    const MoveJournal::Whole *of = whole ? &description.whole : nullptr;
    int moved = 0;
    QList<MoveJournal::Entry> kept;
    for (const MoveJournal::Entry &entry : entries) {
        if (!known(entry) || (!whole && !wanted(entry))) {
            kept << entry;
            continue;
        }
        MoveRecovery::Outcome outcome;
        const MoveRecovery::Result result = putRightByKind(entry, &outcome);
        report->entry(of, result, outcome);
        if (result == MoveRecovery::Result::Moved)
            ++moved;
        else if (result == MoveRecovery::Result::Later)
            kept << entry;
    }
    if (of)
        report->whole(*of);
    if (kept.size() < entries.size() || kept.isEmpty()) {
        // What is left for later is described anew before this one goes
        // (one killed before its first entry was whole goes too).
        bool rest = true;
        if (!kept.isEmpty()) {
            MoveJournal again;
            for (const MoveJournal::Entry &entry : std::as_const(kept))
                rest = rest && again.add(entry);
            if (rest)
                again.keep();
        }
        if (rest)
            removeIt();
    }
    return done(moved);
}

int finishWhere(const Filter &wanted)
{
    const int folderFd = openDescriptions(false);
    if (folderFd < 0)
        return 0;
    QStringList found;
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
        ::rewinddir(dir);
        while (const dirent *entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (isDescriptionName(name))
                found << name;
        }
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    int moved = 0;
    CutShortReport report;
    for (const QString &name : std::as_const(found)) {
        {
            QMutexLocker lock(&state().mutex);
            if (state().live.contains(name))
                continue;
        }
        moved += finishDescription(folderFd, name, wanted, &report);
    }
    ::close(folderFd);
    // All that this look put right or could not, in one box.
    report.tell();
    return moved;
}

} // namespace

bool MoveJournal::describe(const QString &kind, const HeldFolder &from, const HeldFolder &to,
                           const QList<QPair<QString, QString>> &names, const QStringList &stays, Entry *entry,
                           const QHash<QString, Identity> *seen)
{
    entry->kind = kind;
    entry->members.clear();
    entry->stays.clear();
    if (!describeFolder(from, &entry->from) || !describeFolder(to, &entry->to))
        return false;
    for (const auto &name : names) {
        Member member{name.first, name.second, {}};
        if (const auto known = seen ? seen->constFind(name.first) : QHash<QString, Identity>::const_iterator();
            seen && known != seen->cend())
            member.identity = *known;
        else if (!identityAt(from.descriptor(), name.first, &member.identity))
            return false;
        entry->members << member;
    }
    for (const QString &name : stays) {
        Stay stay{name, {}};
        if (identityAt(from.descriptor(), name, &stay.identity))
            entry->stays << stay;
    }
    return !entry->members.isEmpty();
}

MoveJournal::Identity MoveJournal::identityOf(const struct stat &st)
{
    return {quint32(st.st_mode), quint64(st.st_dev),
            quint64(st.st_ino),  quint32(st.st_uid),
            qint64(st.st_size),  qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
}

bool MoveJournal::describeFolder(const HeldFolder &held, Folder *folder)
{
    const QPair<quint64, quint64> identity{quint64(held.device()), quint64(held.inode())};
    if (const auto known = m_folders.constFind(identity); known != m_folders.cend()) {
        *folder = *known;
        return true;
    }
    if (!folderOf(held, folder))
        return false;
    m_folders.insert(identity, *folder);
    return true;
}

MoveJournal::~MoveJournal()
{
    close();
}

MoveJournal::MoveJournal(MoveJournal &&other) noexcept
    : m_fd(other.m_fd), m_folderFd(other.m_folderFd), m_name(std::move(other.m_name)), m_synced(other.m_synced),
      m_unsettled(other.m_unsettled), m_folders(std::move(other.m_folders)), m_whole(std::move(other.m_whole)),
      m_ahead(std::move(other.m_ahead))
{
    other.m_fd = -1;
    other.m_folderFd = -1;
}

MoveJournal &MoveJournal::operator=(MoveJournal &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_folderFd = other.m_folderFd;
        m_name = std::move(other.m_name);
        m_synced = other.m_synced;
        m_unsettled = other.m_unsettled;
        m_folders = std::move(other.m_folders);
        m_whole = std::move(other.m_whole);
        m_ahead = std::move(other.m_ahead);
        other.m_fd = -1;
        other.m_folderFd = -1;
    }
    return *this;
}

bool MoveJournal::open()
{
    m_folderFd = openDescriptions(true);
    if (m_folderFd < 0)
        return false;
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        QByteArray digits;
        for (int i = 0; i < 4; ++i)
            digits += QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        const QString name = QString::fromLatin1(digits) + QLatin1String(kSuffix);
        {
            // Known as live before it exists: no finder of this process opens it.
            QMutexLocker lock(&state().mutex);
            state().live.insert(name);
        }
        const int fd = ::openat(m_folderFd, QFile::encodeName(name).constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int code = errno;
            QMutexLocker lock(&state().mutex);
            state().live.remove(name);
            if (code == EEXIST)
                continue;
            qDebug() << "MoveJournal: cannot describe a move:" << FileUtilities::systemText(code);
            break;
        }
        // Marked first, then held while its moves run, then its first line.
        const QByteArray mark = QByteArray(kMarkTag) + ' ' + digits;
        if (::fsetxattr(fd, kMarkName, mark.constData(), size_t(mark.size()), 0) != 0 && errno != ENOTSUP &&
            errno != EOPNOTSUPP)
            qDebug() << "MoveJournal: cannot mark the description" << name << FileUtilities::systemText(errno);
        NameLock::lockOpenFile(fd, realPath(m_folderFd) + QLatin1Char('/') + name);
        m_fd = fd;
        m_name = name;
        if (!FileUtilities::writeWhole(fd, QByteArray(MoveJournalFormat::kHeader) + ' ' + digits + '\n' + m_whole)) {
            qDebug() << "MoveJournal: cannot describe a move:" << FileUtilities::systemText(errno);
            close();
        }
    }
    if (m_fd < 0 && m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
    return m_fd >= 0;
}

bool MoveJournal::add(const Entry &entry)
{
    return addAhead(entry) && settle();
}

bool MoveJournal::addAhead(const Entry &entry)
{
    if (m_fd < 0 && !open())
        return false;
    // Kept until the next settle() or line: nothing it describes happens
    // before it is on the disk, so many entries take one write.
    m_ahead += MoveJournalFormat::entryText(entry);
    m_unsettled = true;
    return true;
}

bool MoveJournal::writeAhead()
{
    if (m_ahead.isEmpty())
        return true;
    if (!FileUtilities::writeWhole(m_fd, m_ahead)) {
        qDebug() << "MoveJournal: cannot describe a move:" << FileUtilities::systemText(errno);
        // What is there stays until the moves it describes have ended.
        return false;
    }
    m_ahead.clear();
    return true;
}

void MoveJournal::setWhole(const Whole &whole)
{
    m_whole = MoveJournalFormat::wholeText(whole);
}

bool MoveJournal::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool MoveJournal::settle()
{
    if (m_fd < 0)
        return false;
    if (!m_unsettled)
        return true;
    if (!writeAhead())
        return false;
    if ((m_synced ? ::fdatasync(m_fd) : ::fsync(m_fd)) != 0) {
        qDebug() << "MoveJournal: cannot describe a move:" << FileUtilities::systemText(errno);
        return false;
    }
    m_unsettled = false;
    if (!m_synced) {
        ::fsync(m_folderFd);
        m_synced = true;
    }
    return true;
}

void MoveJournal::close()
{
    if (m_fd >= 0) {
        const QByteArray name = QFile::encodeName(m_name);
        struct stat made
        {
        };
        struct stat now
        {
        };
        if (::fstat(m_fd, &made) == 0 && ::fstatat(m_folderFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == made.st_dev && now.st_ino == made.st_ino)
            ::unlinkat(m_folderFd, name.constData(), 0);
    }
    keep();
}

void MoveJournal::keep()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        QMutexLocker lock(&state().mutex);
        state().live.remove(m_name);
    }
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_fd = -1;
    m_folderFd = -1;
    m_name.clear();
    m_synced = false;
    m_unsettled = false;
    m_ahead.clear();
}

void MoveJournal::start(const QString &dataFolder)
{
    setDataFolder(dataFolder);
    finishCutMoves();
}

void MoveJournal::setDataFolder(const QString &dataFolder)
{
    const QString clean = dataFolder.isEmpty() ? QString() : QDir::cleanPath(dataFolder);
    QMutexLocker lock(&state().mutex);
    state().dataFolder = clean;
}

QString MoveJournal::folder()
{
    QMutexLocker lock(&state().mutex);
    return state().dataFolder.isEmpty() ? QString()
                                        : state().dataFolder + QLatin1Char('/') + QLatin1String(kFolderName);
}

int MoveJournal::finishCutMoves()
{
    return finishWhere([](const Entry &) { return true; });
}

int MoveJournal::finishCutMovesIn(int folderFd)
{
    struct stat st
    {
    };
    if (folderFd < 0 || ::fstat(folderFd, &st) != 0)
        return 0;
    return finishWhere([folderFd, &st](const Entry &entry) {
        return names(entry.from, folderFd, st) || names(entry.to, folderFd, st);
    });
}

int MoveJournal::finishCutMovesOf(const HeldFolder &a, const HeldFolder &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    const bool hasA = a.isOpen() && ::fstat(a.descriptor(), &first) == 0;
    const bool hasB = b.isOpen() && ::fstat(b.descriptor(), &second) == 0;
    return finishWhere([&](const Entry &entry) {
        for (const Folder *folder : {&entry.from, &entry.to}) {
            if ((hasA && names(*folder, a.descriptor(), first)) || (hasB && names(*folder, b.descriptor(), second)))
                return true;
        }
        return false;
    });
}
