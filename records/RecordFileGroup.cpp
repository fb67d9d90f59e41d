#include "records/RecordFileGroup.h"

#include "platform/Platform.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QStringList &baseSuffixes()
{
    static const QStringList suffixes = {QStringLiteral(".raw.bdf"), QStringLiteral(".raw.bdf.settings"),
                                         QStringLiteral(".tdf"),     QStringLiteral(".log"),
                                         QStringLiteral(".cnd"),     QStringLiteral(".pdf")};
    return suffixes;
}

bool isRecordSuffix(const QString &suffix)
{
    return suffix.compare(QLatin1String("edf"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("bdf"), Qt::CaseInsensitive) == 0;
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

} // namespace

RecordFileGroup::RecordFileGroup(const QString &recordPath)
{
    const QFileInfo info(recordPath);
    m_folder = QDir::cleanPath(info.absolutePath());
    m_fileName = info.fileName();
    m_baseName = info.completeBaseName();

    const QStringList entries =
        QDir(m_folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // Another record whose name differs only in case ("A.edf", "a.EDF") claims
    // its own names; the groups then match exactly.
    for (const QString &entry : entries) {
        if (entry == m_fileName)
            continue;
        const QFileInfo other(entry);
        if (isRecordSuffix(other.suffix()) &&
            other.completeBaseName().compare(m_baseName, Qt::CaseInsensitive) == 0) {
            m_case = Qt::CaseSensitive;
            break;
        }
    }

    const QString sidecar = m_fileName + QStringLiteral(".settings");
    QStringList sidecars;
    QStringList others;
    bool recordPresent = false;
    for (const QString &entry : entries) {
        if (entry == m_fileName)
            recordPresent = true;
        else if (entry.compare(sidecar, m_case) == 0)
            sidecars << entry;
        else if (matches(entry))
            others << entry;
    }
    if (recordPresent)
        m_names << m_fileName;
    m_names << sidecars << others;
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
    if (fileName == m_fileName || fileName.compare(m_fileName + QStringLiteral(".settings"), m_case) == 0)
        return true;
    for (const QString &suffix : baseSuffixes()) {
        if (fileName.compare(m_baseName + suffix, m_case) == 0)
            return true;
    }
    return false;
}

bool RecordFileGroup::holdsRecordedData(const QString &fileName) const
{
    return matches(fileName) && fileName.compare(m_baseName + QStringLiteral(".pdf"), m_case) != 0;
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
        for (const QString &name : std::as_const(m_names)) {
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

bool RecordFileGroup::isFilteredCopy(const QString &fileName)
{
    static const QRegularExpression copy(QStringLiteral("\\.[eb]df\\.temp\\."),
                                         QRegularExpression::CaseInsensitiveOption);
    return copy.match(fileName).hasMatch();
}
