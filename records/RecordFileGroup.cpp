#include "records/RecordFileGroup.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QStringList &baseSuffixes()
{
    // Never destroyed (see app/ProgramEnding.h).
    static const QStringList &suffixes =
        *new QStringList{QStringLiteral(".raw.bdf"), QStringLiteral(".raw.bdf.settings"), QStringLiteral(".tdf"),
                         QStringLiteral(".log"),     QStringLiteral(".cnd"),              QStringLiteral(".pdf")};
    return suffixes;
}

bool isRecordSuffix(const QString &suffix)
{
    return suffix.compare(QLatin1String("edf"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("bdf"), Qt::CaseInsensitive) == 0;
}

// The names of a record's files, spelled as the record spells them.
QStringList namesOf(const QString &recordFileName, bool recordedDataOnly)
{
    const QString base = QFileInfo(recordFileName).completeBaseName();
    QStringList names = {recordFileName, recordFileName + QStringLiteral(".settings")};
    for (const QString &suffix : baseSuffixes()) {
        if (!recordedDataOnly || suffix != QLatin1String(".pdf"))
            names << base + suffix;
    }
    return names;
}

bool isExactNameOf(const QString &recordFileName, const QString &fileName)
{
    return namesOf(recordFileName, false).contains(fileName);
}

// An entry exists at the path, also a symbolic link that leads nowhere.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The trash keeps a description beside every trashed file: <trash>/files/NAME
// has <trash>/info/NAME.trashinfo.
void removeTrashInfo(const QString &pathInTrash)
{
    const QFileInfo inTrash(pathInTrash);
    const QDir files = inTrash.absoluteDir();
    if (files.dirName() != QLatin1String("files"))
        return;
    const QString info = files.absolutePath() + QStringLiteral("/../info/") + inTrash.fileName() +
                         QStringLiteral(".trashinfo");
    QFile::remove(QDir::cleanPath(info));
}

struct RecordFileGroupText
{
    Q_DECLARE_TR_FUNCTIONS(RecordFileGroup)
};

// Why the entry of the held folder is no file of a record, as the user
// would name it; empty for a regular file, or for a symbolic link of the
// user's own or the superuser's that leads to one through links of theirs
// alone (FileUtilities::linkTrusted). `gone`: nothing is at the name any more.
QString notAFileOfTheRecord(const HeldFolder &folder, const QString &name, bool *gone)
{
    struct stat st {};
    *gone = ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    if (*gone)
        return QString();
    if (S_ISLNK(st.st_mode)) {
        if (!FileUtilities::linkTrusted(st.st_uid))
            return RecordFileGroupText::tr("another user's link, which is not followed");
        // The chain, link by link, from this very folder: the user's and the
        // superuser's links are followed, another user's is where it ends.
        int code = 0;
        const QString destination = FileUtilities::writeDestination(folder.pathOf(name), &code);
        if (destination.isEmpty() && code == FileUtilities::kUntrustedLink)
            return RecordFileGroupText::tr("a link through another user's link, which is not followed");
        if (destination.isEmpty() || ::lstat(QFile::encodeName(destination).constData(), &st) != 0)
            return RecordFileGroupText::tr("a link that leads nowhere");
        if (S_ISLNK(st.st_mode))
            return RecordFileGroupText::tr("another user's link, which is not followed");
    }
    if (S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return RecordFileGroupText::tr("a folder");
    if (S_ISFIFO(st.st_mode))
        return RecordFileGroupText::tr("a pipe");
    if (S_ISSOCK(st.st_mode))
        return RecordFileGroupText::tr("a socket");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return RecordFileGroupText::tr("a device");
    return RecordFileGroupText::tr("no regular file");
}

// Whether the entry of the held folder is a regular file, or leads to one.
bool isFileIn(const HeldFolder &folder, const QString &name)
{
    struct stat st {};
    return ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

} // namespace

RecordFileGroup::RecordFileGroup(const QString &recordPath)
{
    const QFileInfo info(recordPath);
    m_folder = QDir::cleanPath(info.absolutePath());
    m_fileName = info.fileName();
    m_baseName = info.completeBaseName();

    m_held = HeldFolder(m_folder);
    if (!m_held.isOpen()) {
        // Not a missing record: a folder that is not opened (another user's
        // link on its path) says why.
        if (!m_held.isMissing())
            m_leftOut.append({m_fileName, m_held.error()});
        return;
    }
    // Hidden names are no record's files. Pipes, devices, sockets, folders
    // and links that lead nowhere are: what stands at a name of the group
    // is told, not passed over.
    QStringList entries = m_held.entryNames();
    entries.removeIf([](const QString &name) { return name.startsWith(QLatin1Char('.')); });
    std::sort(entries.begin(), entries.end());
    for (const QString &entry : std::as_const(entries)) {
        if (isTwinOf(m_fileName, entry) && isFileIn(m_held, entry))
            m_twins << entry;
    }

    const QString sidecar = m_fileName + QStringLiteral(".settings");
    QStringList sidecars;
    QStringList others;
    bool recordPresent = false;
    for (const QString &entry : std::as_const(entries)) {
        if (entry != m_fileName && !matches(entry))
            continue;
        bool gone = false;
        const QString reason = notAFileOfTheRecord(m_held, entry, &gone);
        if (gone)
            continue;
        if (!reason.isEmpty())
            m_leftOut.append({entry, reason});
        else if (entry == m_fileName)
            recordPresent = true;
        else if (entry.compare(sidecar, Qt::CaseInsensitive) == 0)
            sidecars << entry;
        else
            others << entry;
    }
    if (recordPresent)
        m_names << m_fileName;
    m_names << sidecars << others;
}

QStringList RecordFileGroup::leftOutLines() const
{
    QStringList lines;
    for (const LeftOut &entry : m_leftOut)
        lines << m_folder + QLatin1Char('/') + entry.name + QStringLiteral(" (") + entry.reason + QLatin1Char(')');
    return lines;
}

QString RecordFileGroup::recordLine() const
{
    for (const LeftOut &entry : m_leftOut) {
        if (entry.name == m_fileName)
            return recordPath() + QStringLiteral(" (") + entry.reason + QLatin1Char(')');
    }
    return recordPath();
}

QStringList RecordFileGroup::takenNames() const
{
    QStringList result = m_names;
    for (const LeftOut &entry : m_leftOut)
        result << entry.name;
    return result;
}

QStringList RecordFileGroup::takenFor(const QString &newBase) const
{
    if (!m_held.isOpen())
        return {};
    // The record's own pulse ranges stay with its old name: a rename that
    // changes only the case does not stand in its own way.
    return claimedIn(m_held, nameFor(m_fileName, newBase), takenNames() << m_baseName + QStringLiteral("-bp.csv"));
}

QString RecordFileGroup::nameFor(const QString &member, const QString &newBase) const
{
    return newBase + member.mid(m_baseName.size());
}

QStringList RecordFileGroup::claimedIn(const HeldFolder &folder, const QString &recordFileName, const QStringList &own)
{
    QStringList result;
    const QStringList entries = folder.entryNames();
    for (const QString &entry : entries) {
        if (claims(recordFileName, entry) && !own.contains(entry))
            result << folder.path() + QLatin1Char('/') + entry;
    }
    result.sort();
    return result;
}

QStringList RecordFileGroup::paths() const
{
    QStringList result;
    for (const QString &name : m_names)
        result << m_folder + QLatin1Char('/') + name;
    return result;
}

bool RecordFileGroup::matches(const QString &fileName) const
{
    if (fileName == m_fileName)
        return true;
    // Spelled exactly as this record spells it: this record's, unless
    // another one spells it so too.
    if (isExactNameOf(m_fileName, fileName)) {
        for (const QString &twin : m_twins) {
            if (isExactNameOf(twin, fileName))
                return false;
        }
        return true;
    }
    // Another spelling: only when no other record claims it in any case.
    if (!isNameOf(m_fileName, fileName))
        return false;
    for (const QString &twin : m_twins) {
        if (isNameOf(twin, fileName))
            return false;
    }
    return true;
}

bool RecordFileGroup::holdsRecordedData(const QString &fileName) const
{
    return matches(fileName) && fileName.compare(m_baseName + QStringLiteral(".pdf"), Qt::CaseInsensitive) != 0;
}

QStringList RecordFileGroup::recordedDataNames() const
{
    QStringList result;
    for (const QString &name : m_names) {
        if (holdsRecordedData(name))
            result << name;
    }
    return result;
}

bool RecordFileGroup::moveTo(const QString &targetFolder, QStringList *failed, QStringList *taken)
{
    const QString target = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath());
    if (target == m_folder)
        return true;
    QStringList problems;
    HeldFolder held(target);
    if (!hasRecordFile()) {
        problems << recordLine();
    } else if (held.isMissing()) {
        problems = paths();
    } else if (!held.isOpen()) {
        problems << target + QStringLiteral(" (") + held.error() + QLatin1Char(')');
    } else if (held.isSameFolderAs(m_held)) {
        return true;
    } else if (moveMembers(
                   held, [](const QString &name) { return name; }, &problems, taken ? taken : &problems)) {
        m_held = std::move(held);
        m_folder = target;
        return true;
    }
    if (failed)
        *failed << problems;
    return false;
}

bool RecordFileGroup::renameTo(const QString &newBase, QStringList *failed, QStringList *taken)
{
    QStringList problems;
    if (!hasRecordFile()) {
        problems << recordLine();
    } else if (moveMembers(
                   m_held, [this, &newBase](const QString &name) { return nameFor(name, newBase); }, &problems,
                   taken ? taken : &problems)) {
        m_fileName = nameFor(m_fileName, newBase);
        m_baseName = newBase;
        for (QString &name : m_names)
            name = nameFor(name, newBase);
        return true;
    }
    if (failed)
        *failed << problems;
    return false;
}

bool RecordFileGroup::moveMembers(const HeldFolder &to, const std::function<QString(const QString &)> &rename,
                                  QStringList *failed, QStringList *taken)
{
    // No other copy of the program saves or moves the record meanwhile.
    const NameLock locked(m_held.pathOf(m_fileName));
    if (locked.state() == NameLock::State::Busy) {
        *failed << recordPath() + QStringLiteral(" (") +
                       RecordFileGroupText::tr(
                           "another program is saving or moving this record; try again when it has finished") +
                       QLatin1Char(')');
        return false;
    }
    // Whatever stands at a name the record would claim there, whether the
    // record has such a file or not: its own files and what was left out
    // of them stay out of the count where the record stays in its folder.
    const bool sameFolder = to.isSameFolderAs(m_held);
    const QStringList ownNames = takenNames();
    const QStringList own =
        sameFolder ? QStringList(ownNames) << m_baseName + QStringLiteral("-bp.csv") : QStringList();
    const QStringList inTheWay = claimedIn(to, rename(m_fileName), own);
    if (!inTheWay.isEmpty()) {
        // A name the record has here is one of its files that cannot move;
        // any other is what stands there.
        for (const QString &path : inTheWay) {
            const QString name = path.mid(to.path().size() + 1);
            if (!sameFolder && ownNames.contains(name))
                *failed << m_folder + QLatin1Char('/') + name;
            else
                *taken << path;
        }
        return false;
    }
    QStringList moved;
    for (const QString &name : std::as_const(m_names)) {
        int code = 0;
        if (!HeldFolder::renameToNew(m_held, name, to, rename(name), &code)) {
            qWarning() << "Cannot move" << m_folder + QLatin1Char('/') + name << "to" << to.path()
                       << FileUtilities::systemText(code);
            if (code == EEXIST && sameFolder)
                *taken << to.path() + QLatin1Char('/') + rename(name);
            else
                *failed << m_folder + QLatin1Char('/') + name;
            // Put back what was moved, so that the record stays whole.
            for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
                if (!HeldFolder::renameToNew(to, rename(*it), m_held, *it)) {
                    qWarning() << "Cannot move back" << to.path() + QLatin1Char('/') + rename(*it);
                    *failed << to.path() + QLatin1Char('/') + rename(*it);
                }
            }
            return false;
        }
        moved << name;
    }
    to.sync();
    if (!sameFolder)
        m_held.sync();
    return true;
}

bool RecordFileGroup::moveToTrash(QStringList *failed)
{
    if (!hasRecordFile()) {
        if (failed)
            *failed << recordLine();
        return false;
    }
    QStringList problems;
    QList<QPair<QString, QString>> trashed; // original path, path in the trash
    for (const QString &path : paths()) {
        // The trash takes a path: only while it still leads to the folder
        // held, by the rule for links.
        if (!m_held.isStillAtItsPath()) {
            qWarning() << "The record's folder is no longer reached by its path:" << m_folder;
            problems << path;
            break;
        }
        QString inTrash;
        if (!Platform::moveToTrash(path, &inTrash)) {
            qWarning() << "Cannot move to the trash:" << path;
            problems << path;
            break;
        }
        trashed.append({path, inTrash});
    }
    if (problems.isEmpty())
        return true;
    // Bring back what was trashed, so that the record stays whole.
    for (auto it = trashed.crbegin(); it != trashed.crend(); ++it) {
        if (!taken(it->first) && QFile::rename(it->second, it->first)) {
            removeTrashInfo(it->second);
        } else {
            qWarning() << "Cannot bring back from the trash:" << it->first;
            problems << it->first;
        }
    }
    if (failed)
        *failed << problems;
    return false;
}

bool RecordFileGroup::isNameOf(const QString &recordFileName, const QString &fileName, bool recordedDataOnly)
{
    return namesOf(recordFileName, recordedDataOnly).contains(fileName, Qt::CaseInsensitive);
}

bool RecordFileGroup::isTwinOf(const QString &recordFileName, const QString &fileName)
{
    const QFileInfo other(fileName);
    return fileName != recordFileName && isRecordSuffix(other.suffix()) &&
           other.completeBaseName().compare(QFileInfo(recordFileName).completeBaseName(), Qt::CaseInsensitive) == 0;
}

bool RecordFileGroup::claims(const QString &recordFileName, const QString &fileName)
{
    return isNameOf(recordFileName, fileName) || isTwinOf(recordFileName, fileName) ||
           fileName.compare(QFileInfo(recordFileName).completeBaseName() + QStringLiteral("-bp.csv"),
                            Qt::CaseInsensitive) == 0;
}

bool RecordFileGroup::isFileOf(const QString &recordPath, const QString &path, bool recordedDataOnly)
{
    const QFileInfo record(recordPath);
    const QStringList folders = spellings(record.absolutePath());
    for (const QString &spelling : spellings(path)) {
        const qsizetype slash = spelling.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0 && folders.contains(spelling.left(qMax<qsizetype>(slash, 1))) &&
            isNameOf(record.fileName(), spelling.mid(slash + 1), recordedDataOnly))
            return true;
    }
    return false;
}

QStringList RecordFileGroup::spellings(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString absolute = QDir::isRelativePath(path) ? QDir::currentPath() + QLatin1Char('/') + path : path;
    const QString written = QDir::cleanPath(absolute);
    // The longest part of the path that exists, resolved, and the rest as written.
    QString head = absolute;
    QString rest;
    QString resolved = written;
    while (!head.isEmpty()) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty()) {
            resolved = QDir::cleanPath(rest.isEmpty() ? canonical : canonical + QLatin1Char('/') + rest);
            break;
        }
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        const QString part = head.mid(slash + 1);
        if (!part.isEmpty())
            rest = rest.isEmpty() ? part : part + QLatin1Char('/') + rest;
        head = head.left(slash);
    }
    return resolved == written ? QStringList{written} : QStringList{written, resolved};
}
