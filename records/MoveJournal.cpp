#include "records/MoveJournal.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "records/MoveRecovery.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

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

namespace {

constexpr char kFolderName[] = ".moves";
constexpr char kSuffix[] = ".move";
constexpr char kMarkName[] = "user.ambrel.staged";
constexpr char kMarkTag[] = "ambrel-move-journal";
constexpr char kHeader[] = "ambrel-moves 1";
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
    QSet<QString> live; // names of the descriptions this process writes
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

// Appends the bytes through the descriptor, as many writes as it takes.
bool writeAll(int fd, const QByteArray &bytes)
{
    QFile file;
    return file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) &&
           FileUtilities::writeWhole(file, bytes.constData(), bytes.size());
}

QByteArray encoded(const QString &text)
{
    return QFile::encodeName(text).toPercentEncoding();
}

QString decoded(const QByteArray &text)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(text));
}

QByteArray identityText(const MoveJournal::Identity &id)
{
    return QByteArray::number(id.mode) + ' ' + QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) +
           ' ' + QByteArray::number(id.uid) + ' ' + QByteArray::number(id.size) + ' ' + QByteArray::number(id.modified);
}

QByteArray folderText(const MoveJournal::Folder &folder)
{
    return encoded(folder.path) + ' ' + QByteArray::number(folder.device) + ' ' + QByteArray::number(folder.inode) +
           ' ' + (folder.numbersKept ? '1' : '0');
}

QByteArray entryText(const MoveJournal::Entry &entry)
{
    QByteArray text =
        "begin " + entry.kind.toLatin1() + ' ' + folderText(entry.from) + ' ' + folderText(entry.to) + '\n';
    for (const MoveJournal::Member &member : entry.members)
        text += "member " + encoded(member.name) + ' ' + encoded(member.newName) + ' ' + identityText(member.identity) +
                '\n';
    for (const MoveJournal::Stay &stay : entry.stays)
        text += "stay " + encoded(stay.name) + ' ' + identityText(stay.identity) + '\n';
    return text + "end\n";
}

// Reads numbers from `parts` starting at `at`; false at the first that is none.
bool numbers(const QList<QByteArray> &parts, qsizetype at, std::initializer_list<qint64 *> out)
{
    for (qint64 *value : out) {
        if (at >= parts.size())
            return false;
        bool ok = false;
        *value = parts.at(at++).toLongLong(&ok);
        if (!ok)
            return false;
    }
    return true;
}

bool parseIdentity(const QList<QByteArray> &parts, qsizetype at, MoveJournal::Identity *id)
{
    qint64 mode = 0, device = 0, inode = 0, uid = 0;
    if (!numbers(parts, at, {&mode, &device, &inode, &uid, &id->size, &id->modified}))
        return false;
    id->mode = quint32(mode);
    id->device = quint64(device);
    id->inode = quint64(inode);
    id->uid = quint32(uid);
    return true;
}

bool parseFolder(const QList<QByteArray> &parts, qsizetype at, MoveJournal::Folder *folder)
{
    qint64 device = 0, inode = 0, kept = 0;
    if (at + 4 > parts.size() || !numbers(parts, at + 1, {&device, &inode, &kept}) || (kept != 0 && kept != 1))
        return false;
    folder->path = decoded(parts.at(at));
    folder->device = quint64(device);
    folder->inode = quint64(inode);
    folder->numbersKept = kept == 1;
    return !folder->path.isEmpty();
}

// The entries of a description's text; false when it is not of the
// program's shape. A last entry without its end (a kill while it was
// written, before any file of it moved) is left out.
bool parse(const QByteArray &text, const QByteArray &digits, QList<MoveJournal::Entry> *entries)
{
    QList<QByteArray> lines = text.split('\n');
    // Whole lines only: what follows the last newline was cut short.
    lines.removeLast();
    if (lines.isEmpty() || lines.first() != QByteArray(kHeader) + ' ' + digits)
        return false;
    MoveJournal::Entry entry;
    bool inEntry = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines.at(i).split(' ');
        const QByteArray &kind = parts.first();
        if (!inEntry) {
            if (kind != "begin" || parts.size() != 10 || !parseFolder(parts, 2, &entry.from) ||
                !parseFolder(parts, 6, &entry.to))
                return false;
            entry.kind = QString::fromLatin1(parts.at(1));
            entry.members.clear();
            entry.stays.clear();
            inEntry = true;
        } else if (kind == "member" && parts.size() == 9) {
            MoveJournal::Member member{decoded(parts.at(1)), decoded(parts.at(2)), {}};
            if (member.name.isEmpty() || member.newName.isEmpty() || !parseIdentity(parts, 3, &member.identity))
                return false;
            entry.members << member;
        } else if (kind == "stay" && parts.size() == 8) {
            MoveJournal::Stay stay{decoded(parts.at(1)), {}};
            if (stay.name.isEmpty() || !parseIdentity(parts, 2, &stay.identity))
                return false;
            entry.stays << stay;
        } else if (kind == "end" && parts.size() == 1) {
            if (entry.members.isEmpty())
                return false;
            *entries << entry;
            inEntry = false;
        } else {
            return false;
        }
    }
    return true;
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

bool identityOf(int folderFd, const QString &name, MoveJournal::Identity *id)
{
    struct stat st
    {
    };
    if (::fstatat(folderFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    *id = {quint32(st.st_mode), quint64(st.st_dev),
           quint64(st.st_ino),  quint32(st.st_uid),
           qint64(st.st_size),  qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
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

// Reads the description `name` of the open folder and puts right the moves
// of its entries that `wanted` takes; the number of moves after which files
// were moved.
int finishDescription(int folderFd, const QString &name, const Filter &wanted)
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
    QList<MoveJournal::Entry> entries;
    if (n != ssize_t(text.size()) || !parse(text, digits, &entries)) {
        qDebug() << "MoveJournal: not a description of the program's, left as it is:" << path;
        return done(0);
    }
    int moved = 0;
    QList<MoveJournal::Entry> kept;
    QList<MoveRecovery::Told> told;
    for (const MoveJournal::Entry &entry : std::as_const(entries)) {
        if (entry.kind != QLatin1String(MoveJournal::kMove) || !wanted(entry)) {
            kept << entry;
            continue;
        }
        MoveRecovery::Told notDone;
        switch (MoveRecovery::putRight(entry, &notDone)) {
        case MoveRecovery::Result::Moved:
            ++moved;
            break;
        case MoveRecovery::Result::Later:
            kept << entry;
            break;
        case MoveRecovery::Result::Told:
            told << notDone;
            break;
        case MoveRecovery::Result::InPlace:
            break;
        }
    }
    if (kept.size() < entries.size()) {
        // What is left for later is described anew before this one goes.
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
    for (const MoveRecovery::Told &one : std::as_const(told))
        MoveRecovery::tell(one);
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
    for (const QString &name : std::as_const(found)) {
        {
            QMutexLocker lock(&state().mutex);
            if (state().live.contains(name))
                continue;
        }
        moved += finishDescription(folderFd, name, wanted);
    }
    ::close(folderFd);
    return moved;
}

} // namespace

bool MoveJournal::describe(const QString &kind, const HeldFolder &from, const HeldFolder &to,
                           const QList<QPair<QString, QString>> &names, const QStringList &stays, Entry *entry)
{
    entry->kind = kind;
    entry->members.clear();
    entry->stays.clear();
    for (const auto &[held, folder] : {std::pair<const HeldFolder &, Folder &>{from, entry->from}, {to, entry->to}}) {
        const QPair<quint64, quint64> identity{quint64(held.device()), quint64(held.inode())};
        if (const auto known = m_folders.constFind(identity); known != m_folders.cend())
            folder = *known;
        else if (folderOf(held, &folder))
            m_folders.insert(identity, folder);
        else
            return false;
    }
    for (const auto &name : names) {
        Member member{name.first, name.second, {}};
        if (!identityOf(from.descriptor(), name.first, &member.identity))
            return false;
        entry->members << member;
    }
    for (const QString &name : stays) {
        Stay stay{name, {}};
        if (identityOf(from.descriptor(), name, &stay.identity))
            entry->stays << stay;
    }
    return !entry->members.isEmpty();
}

MoveJournal::~MoveJournal()
{
    close();
}

MoveJournal::MoveJournal(MoveJournal &&other) noexcept
    : m_fd(other.m_fd), m_folderFd(other.m_folderFd), m_name(std::move(other.m_name)), m_synced(other.m_synced)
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
        m_folders = std::move(other.m_folders);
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
        if (!writeAll(fd, QByteArray(kHeader) + ' ' + digits + '\n')) {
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
    if (m_fd < 0 && !open())
        return false;
    if (!writeAll(m_fd, entryText(entry)) || (m_synced ? ::fdatasync(m_fd) : ::fsync(m_fd)) != 0) {
        qDebug() << "MoveJournal: cannot describe a move:" << FileUtilities::systemText(errno);
        // What is there stays until the moves it describes have ended.
        return false;
    }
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
