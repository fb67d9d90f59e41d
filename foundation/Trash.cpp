#include "foundation/Trash.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TrashText
{
    Q_DECLARE_TR_FUNCTIONS(Trash)
};

// How many names in the trash an entry tries before it gives up.
constexpr int kNames = 1000;

// The line of a tagged description (see Trash.h), which the desktop's tools
// pass over.
constexpr char kTagKey[] = "X-Ambrel-Tag=";
// The most a description of the program's holds (its path and more).
constexpr qint64 kMostDescriptionBytes = 64 * 1024;

// What a description's name adds to the entry's name in the trash.
constexpr char kInfoSuffix[] = ".trashinfo";
constexpr qsizetype kInfoSuffixSize = sizeof kInfoSuffix - 1;

bool identityOf(const HeldFolder &folder, const QString &name, struct stat *st)
{
    return folder.isOpen() &&
           ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Why the trash folder at `path` (in the folder at `parent`) could not be
// opened or made, with the system's reason and what to do. `link`: a link
// stands at its name.
QString refusal(const QString &path, const QString &parent, int code, bool making, bool link)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (making && (code == EACCES || code == EPERM))
        return TrashText::tr("The trash folder %1 cannot be made: %2. Nothing was moved; you need the right to write "
                             "in %3, or a trash folder made for you there.")
            .arg(shown, FileUtilities::systemText(code), QDir::toNativeSeparators(parent));
    if (making)
        return TrashText::tr("The trash folder %1 cannot be made: %2. Nothing was moved.")
            .arg(shown, FileUtilities::systemText(code));
    // A link at its name is never followed (the system says "not a
    // directory" or "too many levels of symbolic links").
    const QString reason =
        link ? TrashText::tr("it is a link, which is not followed") : FileUtilities::systemText(code);
    return TrashText::tr("The trash folder %1 cannot be opened: %2. Nothing was moved; the trash folder must be a "
                         "folder of yours that you may open.")
        .arg(shown, reason);
}

// The sub-folder `name` of the held folder, made (for its owner alone) when
// it is missing; never a link. `shown`: where the held folder lies, for the
// message in `error` when the sub-folder cannot be opened or made.
HeldFolder folderMadeIn(const HeldFolder &folder, const QString &shown, const QString &name, QString *error)
{
    HeldFolder sub = folder.folderIn(name);
    int code = sub.code();
    bool making = false;
    if (!sub.isOpen() && code == ENOENT) {
        if (::mkdirat(folder.descriptor(), QFile::encodeName(name).constData(), 0700) == 0 || errno == EEXIST) {
            folder.sync();
            sub = folder.folderIn(name);
            code = sub.code();
        } else {
            code = errno;
            making = true;
        }
    }
    struct stat st
    {
    };
    if (!sub.isOpen() && error)
        *error = refusal(shown + QLatin1Char('/') + name, shown, code, making,
                         !making && identityOf(folder, name, &st) && S_ISLNK(st.st_mode));
    return sub;
}

// Whether the path leads to the held folder. A folder removed meanwhile, or
// one of a file system no longer mounted, has no path that does.
bool leadsTo(const QByteArray &path, const HeldFolder &folder)
{
    struct stat there
    {
    };
    return path.startsWith('/') && ::stat(path.constData(), &there) == 0 && there.st_dev == folder.device() &&
           there.st_ino == folder.inode();
}

// The folder's place as the system has it: the path its descriptor leads
// along, links resolved, and only while that path still leads to it.
bool resolvedPathOf(const HeldFolder &folder, QByteArray *path, int *code)
{
    char buffer[PATH_MAX];
    const QByteArray self = QFile::encodeName(FileUtilities::descriptorPath(folder.descriptor()));
    const ssize_t n = ::readlink(self.constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer) {
        *code = n < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    *path = QByteArray(buffer, n);
    if (!leadsTo(*path, folder)) {
        *code = ESTALE;
        return false;
    }
    return true;
}

QString shownPathOf(const HeldFolder &folder)
{
    QByteArray path;
    int code = 0;
    return resolvedPathOf(folder, &path, &code) ? QFile::decodeName(path) : folder.path();
}

// "<top>/.Trash/<uid>" where "<top>/.Trash" is an administrator's folder for
// every user: a folder, not a link, with the sticky bit. "<uid>" is made
// for the user alone when missing, and used only while it is his own
// folder, not a link. Not open where any of that fails: that ".Trash" is
// passed over.
HeldFolder administratorsTrash(const HeldFolder &top, const QString &shownTop)
{
    const HeldFolder shared = top.folderIn(QStringLiteral(".Trash"));
    struct stat st
    {
    };
    if (!shared.isOpen())
        return {};
    if (::fstat(shared.descriptor(), &st) != 0 || !(st.st_mode & S_ISVTX)) {
        qDebug() << "Trash: passed over" << shownTop + QStringLiteral("/.Trash") << "(without the sticky bit)";
        return {};
    }
    const QString shown = shownTop + QStringLiteral("/.Trash");
    QString why;
    HeldFolder own = folderMadeIn(shared, shown, QString::number(::geteuid()), &why);
    if (!own.isOpen() || ::fstat(own.descriptor(), &st) != 0 || st.st_uid != ::geteuid()) {
        qDebug() << "Trash: passed over" << shown << (own.isOpen() ? QStringLiteral("(another user's)") : why);
        return {};
    }
    return own;
}

// The name in the trash of the n-th entry trashed under `name` (a number
// before its suffix), short enough that its description's name keeps within
// `limit` bytes: the part before the suffix is cut, on a character's
// boundary. A suffix that leaves no room is cut with the rest.
QString candidateName(const QString &name, int n, qsizetype limit)
{
    const QByteArray whole = QFile::encodeName(name);
    const QByteArray number = n == 1 ? QByteArray() : '.' + QByteArray::number(n);
    const qsizetype dot = whole.lastIndexOf('.');
    QByteArray stem = dot > 0 ? whole.left(dot) : whole;
    QByteArray suffix = dot > 0 ? whole.mid(dot) : QByteArray();
    qsizetype room = limit - kInfoSuffixSize - number.size() - suffix.size();
    if (room < 1) {
        stem = whole;
        suffix.clear();
        room = limit - kInfoSuffixSize - number.size();
    }
    if (stem.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (uchar(stem.at(cut)) & 0xC0) == 0x80)
            --cut;
        stem.truncate(cut);
    }
    return QFile::decodeName(stem + number + suffix);
}

// Whether an error number of an open with O_TMPFILE, or of the link that
// names such a file, means that the file system makes no file without a name.
bool meansNoUnnamedFiles(int code)
{
    return code == EOPNOTSUPP || code == ENOTSUP || code == EISDIR || code == EINVAL || code == ENOSYS;
}

// Writes the text as the new file `name` of the folder open as `folderFd`;
// 0, or the system's error number (EEXIST: the name is taken), and nothing
// is left.
int writeNew(int folderFd, const QByteArray &name, const QByteArray &text)
{
    const int fd = ::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    bool written = FileUtilities::writeWhole(fd, text);
    int why = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        why = errno;
    }
    if (written)
        return 0;
    ::unlinkat(folderFd, name.constData(), 0);
    return why != 0 ? why : EIO;
}

// The folders a step changed: added to the syncs of a larger action, or
// synced at once.
void changed(FolderSyncs *syncs, std::initializer_list<const HeldFolder *> folders)
{
    for (const HeldFolder *folder : folders) {
        if (syncs)
            syncs->add(*folder);
        else
            folder->sync();
    }
}

bool failed(int *code, int number)
{
    if (code)
        *code = number;
    return false;
}

} // namespace

Trash::Trash(const HeldFolder &folder)
{
    struct stat source
    {
    };
    if (!folder.isOpen() || ::fstat(folder.descriptor(), &source) != 0) {
        m_error = folder.error();
        return;
    }
    // The home trash, where the entry lies on the data folder's file system.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data);
    const HeldFolder home(data);
    if (home.isOpen() && home.device() == source.st_dev) {
        const HeldFolder trash = folderMadeIn(home, data, QStringLiteral("Trash"), &m_error);
        if (trash.isOpen())
            openIn(trash, data + QStringLiteral("/Trash"));
        return;
    }
    // Else the top of the entry's file system: the last folder upwards on
    // the same device.
    HeldFolder top = folder.folderIn(QStringLiteral("."));
    struct stat at = source;
    for (;;) {
        HeldFolder up = top.folderIn(QStringLiteral(".."));
        struct stat above
        {
        };
        if (!up.isOpen() || ::fstat(up.descriptor(), &above) != 0 || above.st_dev != at.st_dev ||
            above.st_ino == at.st_ino)
            break;
        top = std::move(up);
        at = above;
    }
    const QString shownTop = shownPathOf(top);
    const QString parent = shownTop == QLatin1String("/") ? QString() : shownTop;
    HeldFolder trash = administratorsTrash(top, parent);
    QString shown = parent + QStringLiteral("/.Trash/") + QString::number(::geteuid());
    if (!trash.isOpen()) {
        const QString own = QStringLiteral(".Trash-%1").arg(::geteuid());
        shown = parent + QLatin1Char('/') + own;
        trash = folderMadeIn(top, parent, own, &m_error);
        if (!trash.isOpen())
            return;
        struct stat st
        {
        };
        if (::fstat(trash.descriptor(), &st) != 0 || st.st_uid != ::geteuid()) {
            m_error = TrashText::tr("The trash %1 is not the user's own; nothing is moved into it.")
                          .arg(QDir::toNativeSeparators(shown));
            return;
        }
    }
    m_top = std::move(top);
    openIn(trash, shown);
}

void Trash::openIn(const HeldFolder &trash, const QString &shown)
{
    m_shown = shown;
    QString error;
    m_files = folderMadeIn(trash, shown, QStringLiteral("files"), &error);
    if (m_files.isOpen())
        m_info = folderMadeIn(trash, shown, QStringLiteral("info"), &error);
    if (!isOpen()) {
        m_error = error;
        return;
    }
    const long limit = ::fpathconf(m_info.descriptor(), _PC_NAME_MAX);
    if (limit > 0)
        m_nameLimit = limit;
}

bool Trash::realPathOf(const HeldFolder &folder, QByteArray *path, int *code)
{
    // The place found before, while it still leads to the folder.
    QByteArray &known = m_places[{quint64(folder.device()), quint64(folder.inode())}];
    if (!known.isEmpty() && leadsTo(known, folder)) {
        *path = known;
        return true;
    }
    if (!resolvedPathOf(folder, path, code))
        return false;
    known = *path;
    return true;
}

QByteArray Trash::deletionDate()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != m_second) {
        m_second = now;
        m_date = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1();
    }
    return m_date;
}

bool Trash::placeOf(const HeldFolder &folder, QByteArray *place, QByteArray *real, int *code)
{
    if (!realPathOf(folder, place, code))
        return false;
    *real = *place;
    if (!m_top.isOpen())
        return true;
    QByteArray top;
    if (!realPathOf(m_top, &top, code))
        return false;
    if (top == "/") {
        *place = place->mid(1);
        return true;
    }
    if (*place == top) {
        place->clear();
        return true;
    }
    if (!place->startsWith(top + '/')) {
        // Not below the top its trash lies at.
        *code = EXDEV;
        return false;
    }
    *place = place->mid(top.size() + 1);
    return true;
}

bool Trash::describe(const HeldFolder &folder, const QString &name, Described *described, int *code)
{
    if (!isOpen() || !folder.isOpen())
        return failed(code, EBADF);
    QByteArray place;
    int why = 0;
    if (!placeOf(folder, &place, &described->folder, &why))
        return failed(code, why);
    const QByteArray entry = QFile::encodeName(name);
    const QByteArray path = place.isEmpty() ? entry : place.endsWith('/') ? place + entry : place + '/' + entry;
    described->name = name;
    described->text = QByteArrayLiteral("[Trash Info]\nPath=") + path.toPercentEncoding("/") +
                      QByteArrayLiteral("\nDeletionDate=") + deletionDate() + '\n';
    if (!described->tag.isEmpty())
        described->text += kTagKey + described->tag + '\n';
    return claim(described, 1, code);
}

bool Trash::describesStill(const HeldFolder &folder, const Described &described) const
{
    return leadsTo(described.folder, folder);
}

void Trash::claimed(Described *described, const QString &inTrash, int number)
{
    described->inTrash = inTrash;
    described->number = number;
    described->order = ++m_written;
    described->waiting = true;
    m_unsettled << QFile::encodeName(inTrash) + kInfoSuffix;
}

QString Trash::nameInTrash(const QString &name, int n, int infoFd)
{
    const long limit = ::fpathconf(infoFd, _PC_NAME_MAX);
    return candidateName(name, n, limit > 0 ? limit : 255);
}

int Trash::mostNames()
{
    return kNames;
}

bool Trash::isTagged(int infoFd, const QString &inTrash, const QByteArray &tag, struct stat *read)
{
    const QByteArray name = QFile::encodeName(inTrash) + kInfoSuffix;
    const int fd = ::openat(infoFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size <= kMostDescriptionBytes) {
        text.resize(qsizetype(st.st_size));
        if (::pread(fd, text.data(), size_t(text.size()), 0) != ssize_t(text.size()))
            text.clear();
    }
    ::close(fd);
    if (read)
        *read = st;
    return text.startsWith("[Trash Info]\n") && text.split('\n').contains(kTagKey + tag);
}

QString Trash::stagedName(const QByteArray &tag)
{
    return QStringLiteral(".ambrel-") + QString::fromLatin1(tag) + QStringLiteral(".part");
}

QString Trash::infoSuffix()
{
    return QString::fromLatin1(kInfoSuffix);
}

bool Trash::claimTagged(Described *described, int from, int *code)
{
    if (m_unnamed) {
        const int claimedUnnamed = claimUnnamed(described, from, code);
        if (claimedUnnamed >= 0)
            return claimedUnnamed == 1;
        m_unnamed = false;
    }
    return claimStaged(described, from, code);
}

int Trash::claimUnnamed(Described *described, int from, int *code)
{
    const int fd = ::openat(m_info.descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int why = errno;
        failed(code, why);
        return meansNoUnnamedFiles(why) ? -1 : 0;
    }
    if (!FileUtilities::writeWhole(fd, described->text)) {
        const int why = errno;
        ::close(fd);
        failed(code, why);
        return 0;
    }
    const QByteArray self = QFile::encodeName(FileUtilities::descriptorPath(fd));
    const int why = takeFirstFree(described, from, [&](const QByteArray &infoName) {
        return ::linkat(AT_FDCWD, self.constData(), m_info.descriptor(), infoName.constData(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    });
    ::close(fd);
    if (why == 0)
        return 1;
    failed(code, why);
    // No link to a file without a name here: written at a name of its own.
    return why != EEXIST && (meansNoUnnamedFiles(why) || why == ENOENT || why == EPERM || why == EXDEV) ? -1 : 0;
}

int Trash::takeFirstFree(Described *described, int from, const std::function<int(const QByteArray &)> &take)
{
    for (int n = from; n <= kNames; ++n) {
        const QString candidate = candidateName(described->name, n, m_nameLimit);
        struct stat st
        {
        };
        // Something without a description at the name: the next one.
        if (identityOf(m_files, candidate, &st))
            continue;
        const int why = take(QFile::encodeName(candidate) + kInfoSuffix);
        if (why == EEXIST)
            continue;
        if (why == 0)
            claimed(described, candidate, n);
        return why;
    }
    return EEXIST;
}

bool Trash::claimStaged(Described *described, int from, int *code)
{
    const QString staged = stagedName(described->tag);
    const QByteArray stagedBytes = QFile::encodeName(staged);
    int why = writeNew(m_info.descriptor(), stagedBytes, described->text);
    // What an earlier try of this very tag left (a re-claim) goes.
    if (why == EEXIST && ::unlinkat(m_info.descriptor(), stagedBytes.constData(), 0) == 0)
        why = writeNew(m_info.descriptor(), stagedBytes, described->text);
    if (why != 0)
        return failed(code, why);
    why = takeFirstFree(described, from, [&](const QByteArray &infoName) {
        int renamed = 0;
        if (HeldFolder::renameToNew(m_info, staged, m_info, QFile::decodeName(infoName), &renamed))
            return 0;
        return renamed != 0 ? renamed : EIO;
    });
    if (why == 0)
        return true;
    ::unlinkat(m_info.descriptor(), stagedBytes.constData(), 0);
    return failed(code, why);
}

bool Trash::claim(Described *described, int from, int *code)
{
    if (!described->tag.isEmpty())
        return claimTagged(described, from, code);
    // The description as a new file of its own: the name it takes is the
    // entry's name in the trash.
    const int why = takeFirstFree(described, from, [&](const QByteArray &infoName) {
        return writeNew(m_info.descriptor(), infoName, described->text);
    });
    return why == 0 || failed(code, why);
}

bool Trash::settle(int *code)
{
    if (m_settled == m_written)
        return true;
    // One sync of the trash's file system writes every description.
    if (::syncfs(m_info.descriptor()) != 0) {
        // Where that is refused, each description and "info" on their own.
        for (const QByteArray &name : std::as_const(m_unsettled)) {
            const int fd = ::openat(m_info.descriptor(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool synced = fd >= 0 && ::fsync(fd) == 0;
            const int why = errno;
            if (fd >= 0)
                ::close(fd);
            if (!synced)
                return failed(code, why);
        }
        if (::fsync(m_info.descriptor()) != 0)
            return failed(code, errno);
    }
    m_settled = m_written;
    m_unsettled.clear();
    return true;
}

bool Trash::move(const HeldFolder &folder, Described *described, Trashed *trashed, int *code, FolderSyncs *syncs)
{
    if (!isOpen() || !folder.isOpen() || !described->waiting) {
        forget(described, syncs);
        return failed(code, EBADF);
    }
    for (;;) {
        int why = 0;
        if (described->order > m_settled && !settle(&why)) {
            forget(described, syncs);
            return failed(code, why);
        }
        int moved = 0;
        if (HeldFolder::renameToNew(folder, described->name, m_files, described->inTrash, &moved)) {
            struct stat st
            {
            };
            identityOf(m_files, described->inTrash, &st);
            if (trashed)
                *trashed = {described->inTrash, st.st_dev, st.st_ino};
            described->waiting = false;
            changed(syncs, {&m_files, &folder});
            return true;
        }
        forget(described, syncs);
        // Something without a description took the name in the trash
        // meanwhile: the next free one.
        struct stat st
        {
        };
        if (moved != EEXIST || !identityOf(m_files, described->inTrash, &st))
            return failed(code, moved);
        if (!claim(described, described->number + 1, code))
            return false;
    }
}

void Trash::forget(Described *described, FolderSyncs *syncs)
{
    // Only once, while its entry is still to come: the name may be
    // another's description by then.
    if (!m_info.isOpen() || !described->waiting)
        return;
    described->waiting = false;
    const QByteArray infoName = QFile::encodeName(described->inTrash) + kInfoSuffix;
    ::unlinkat(m_info.descriptor(), infoName.constData(), 0);
    m_unsettled.removeAll(infoName);
    if (syncs)
        syncs->add(m_info);
}

bool Trash::moveIn(const HeldFolder &folder, const QString &name, Trashed *trashed, int *code, FolderSyncs *syncs)
{
    Described described;
    return describe(folder, name, &described, code) && move(folder, &described, trashed, code, syncs);
}

bool Trash::bringBack(const Trashed &trashed, const HeldFolder &folder, const QString &name, int *code,
                      FolderSyncs *syncs)
{
    struct stat st
    {
    };
    if (!isOpen() || !folder.isOpen())
        return failed(code, EBADF);
    if (!identityOf(m_files, trashed.name, &st))
        return failed(code, errno);
    if (st.st_dev != trashed.device || st.st_ino != trashed.inode)
        return failed(code, ESTALE);
    int moved = 0;
    if (!HeldFolder::renameToNew(m_files, trashed.name, folder, name, &moved))
        return failed(code, moved);
    ::unlinkat(m_info.descriptor(), (QFile::encodeName(trashed.name) + kInfoSuffix).constData(), 0);
    changed(syncs, {&folder, &m_files, &m_info});
    return true;
}
