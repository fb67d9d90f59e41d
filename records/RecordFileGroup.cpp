#include "records/RecordFileGroup.h"

#include "foundation/FileUtilities.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

QString groupText(const char *source)
{
    return QCoreApplication::translate("RecordFileGroup", source);
}

// Why the entry at the path is no file of a record, as the user would name
// it; empty for a regular file, or for a symbolic link of the user's own or
// the superuser's that leads to one (FileUtilities::linkTrusted). `gone`:
// nothing is at the path any more.
QString notAFileOfTheRecord(const QString &path, bool *gone)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    *gone = ::lstat(name.constData(), &st) != 0;
    if (*gone)
        return QString();
    if (S_ISLNK(st.st_mode)) {
        if (!FileUtilities::linkTrusted(st.st_uid))
            return groupText("another user's link, which is not followed");
        int code = 0;
        const QString destination = FileUtilities::writeDestination(path, &code);
        if (destination.isEmpty() && code == FileUtilities::kUntrustedLink)
            return groupText("a link through another user's link, which is not followed");
        if (destination.isEmpty() || ::stat(QFile::encodeName(destination).constData(), &st) != 0)
            return groupText("a link that leads nowhere");
    }
    if (S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return groupText("a folder");
    if (S_ISFIFO(st.st_mode))
        return groupText("a pipe");
    if (S_ISSOCK(st.st_mode))
        return groupText("a socket");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return groupText("a device");
    return groupText("no regular file");
}

} // namespace

RecordFileGroup::RecordFileGroup(const QString &recordPath)
{
    const QFileInfo info(recordPath);
    m_folder = QDir::cleanPath(info.absolutePath());
    m_fileName = info.fileName();
    m_baseName = info.completeBaseName();

    // Pipes, devices, sockets, folders and links that lead nowhere too: what
    // stands at a name of the group is told, not passed over.
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile() && isTwinOf(m_fileName, entry.fileName()))
            m_twins << entry.fileName();
    }

    const QString sidecar = m_fileName + QStringLiteral(".settings");
    QStringList sidecars;
    QStringList others;
    bool recordPresent = false;
    for (const QFileInfo &info : entries) {
        const QString entry = info.fileName();
        if (entry != m_fileName && !matches(entry))
            continue;
        bool gone = false;
        const QString reason = notAFileOfTheRecord(m_folder + QLatin1Char('/') + entry, &gone);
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

QStringList RecordFileGroup::takenNames() const
{
    QStringList result = m_names;
    for (const LeftOut &entry : m_leftOut)
        result << entry.name;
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

bool RecordFileGroup::moveTo(const QString &targetFolder, QStringList *failed)
{
    const QString target = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath());
    if (target == m_folder)
        return true;
    QStringList problems;
    if (!hasRecordFile()) {
        problems << recordPath();
    } else if (!QFileInfo(target).isDir()) {
        problems = paths();
    } else {
        for (const QString &name : takenNames()) {
            if (taken(target + QLatin1Char('/') + name))
                problems << m_folder + QLatin1Char('/') + name;
        }
    }
    if (problems.isEmpty()) {
        QStringList moved;
        for (const QString &name : std::as_const(m_names)) {
            const QString from = m_folder + QLatin1Char('/') + name;
            if (!QFile::rename(from, target + QLatin1Char('/') + name)) {
                qWarning() << "Cannot move" << from << "to" << target;
                problems << from;
                break;
            }
            moved << name;
        }
        if (problems.isEmpty()) {
            m_folder = target;
            return true;
        }
        // Put back what was moved, so that the record stays in one folder.
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            const QString there = target + QLatin1Char('/') + *it;
            if (!QFile::rename(there, m_folder + QLatin1Char('/') + *it)) {
                qWarning() << "Cannot move back" << there;
                problems << there;
            }
        }
    }
    if (failed)
        *failed << problems;
    return false;
}

bool RecordFileGroup::moveToTrash(QStringList *failed)
{
    if (!hasRecordFile()) {
        if (failed)
            *failed << recordPath();
        return false;
    }
    QStringList problems;
    QList<QPair<QString, QString>> trashed; // original path, path in the trash
    for (const QString &path : paths()) {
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

