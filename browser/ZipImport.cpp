#include "browser/ZipImport.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "foundation/PairedCommit.h"
#include "foundation/StagedFile.h"

#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ZipImport", text);
}

QString withoutSlash(const QString &name)
{
    return name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
}

bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool inside(const QString &canonicalPath, const QString &canonicalFolder)
{
    return !canonicalPath.isEmpty() &&
           (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/')));
}

// A record the tree lists: an EDF file (suffix in any case) that lies in no
// hidden folder (nor is hidden itself, as the program's temporary files are).
bool isListedRecord(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1Char('.')))
            return false;
    }
    return QFileInfo(relative).suffix().compare(QLatin1String("edf"), Qt::CaseInsensitive) == 0;
}

} // namespace

ZipImport::ZipImport(const QString &archive, const QString &targetFolder)
    : m_archive(archive), m_target(QFileInfo(targetFolder).canonicalFilePath())
{}

ZipImport::~ZipImport()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ZipImport::prepare()
{
    m_prepared = false;
    m_refused.clear();
    m_existing.clear();
    m_error.clear();
    if (m_target.isEmpty() || !QFileInfo(m_target).isDir()) {
        m_error = tr("The target folder does not exist.");
        return false;
    }
    if (m_fd < 0)
        m_fd = ZipArchive::open(m_archive, &m_error);
    if (m_fd < 0 || !ZipArchive::entries(m_fd, m_archive, &m_entries, &m_error))
        return false;
    m_refused = ZipArchive::refusals(m_entries);
    // The temporary files of writes that went on in the folder that was
    // packed (half-written files, a filtered copy in use) stay out.
    m_entries.removeIf([](const ZipArchive::Entry &entry) {
        const bool leftOver = !entry.folder && StagedFile::isTemporaryName(QFileInfo(entry.name).fileName());
        if (leftOver)
            qDebug() << "ZipImport: left out" << entry.name;
        return leftOver;
    });
    QSet<QString> refusedNames;
    for (const ZipArchive::Refusal &refusal : std::as_const(m_refused))
        refusedNames.insert(refusal.entry);

    // Every part of a destination that exists already must be a folder inside
    // the target; the destination of a file must not be a folder.
    for (const ZipArchive::Entry &entry : std::as_const(m_entries)) {
        if (refusedNames.contains(entry.name))
            continue;
        const QString relative = withoutSlash(entry.name);
        const QStringList parts = relative.split(QLatin1Char('/'));
        QString path = m_target;
        QString reason;
        for (qsizetype i = 0; i < parts.size() && reason.isEmpty(); ++i) {
            path += QLatin1Char('/') + parts.at(i);
            const QFileInfo info(path);
            if (!info.exists() && !info.isSymLink())
                break;
            if (i == parts.size() - 1 && !entry.folder) {
                if (info.isDir())
                    reason = tr("a folder of this name exists in the target folder");
                else
                    m_existing << relative;
            } else if (!info.isDir()) {
                reason = tr("%1 exists in the target folder and is not a folder").arg(parts.mid(0, i + 1).join('/'));
            } else if (!inside(info.canonicalFilePath(), m_target)) {
                reason = tr("%1 leads outside the target folder").arg(parts.mid(0, i + 1).join('/'));
            }
        }
        if (!reason.isEmpty())
            m_refused.append({entry.name, reason});
    }
    if (!m_refused.isEmpty()) {
        m_error = tr("The archive holds entries that cannot be imported.");
        return false;
    }
    m_prepared = true;
    return true;
}

QStringList ZipImport::destinations() const
{
    QStringList result;
    if (!m_prepared)
        return result;
    for (const ZipArchive::Entry &entry : m_entries) {
        if (!entry.folder)
            result << m_target + QLatin1Char('/') + withoutSlash(entry.name);
    }
    return result;
}

bool ZipImport::holdReplacedRecords(std::vector<std::unique_ptr<NameLock>> *held)
{
    const QString sidecarEnding = QStringLiteral(".settings");
    QStringList records;
    for (const QString &path : destinations()) {
        if (taken(path))
            records << (path.endsWith(sidecarEnding) ? path.chopped(sidecarEnding.size()) : path);
    }
    records.sort();
    records.removeDuplicates();
    for (const QString &record : std::as_const(records)) {
        for (const QString &file : {record, record + sidecarEnding}) {
            const QString destination = FileUtilities::writeDestination(file);
            auto lock =
                std::make_unique<NameLock>(destination.isEmpty() ? file : destination, PairedCommit::kLockWaitMs);
            if (lock->state() == NameLock::State::Busy) {
                m_error = tr("Another program is saving or writing %1; try again when it has finished.")
                              .arg(QDir::toNativeSeparators(file));
                return false;
            }
            held->push_back(std::move(lock));
        }
    }
    return true;
}

bool ZipImport::run(Existing existing, const ZipArchive::Progress &progress)
{
    if (!m_prepared)
        return false;
    m_records.clear();
    // Both hidden folders live in the target (the same file system, so the
    // moves are renames) and are removed with their contents at the end.
    QTemporaryDir staging(m_target + QStringLiteral("/.import-XXXXXX"));
    QTemporaryDir aside(m_target + QStringLiteral("/.replaced-XXXXXX"));
    if (!staging.isValid() || !aside.isValid()) {
        m_error = tr("Cannot write in the folder %1.").arg(QDir::toNativeSeparators(m_target));
        return false;
    }
    const QString stage = QFileInfo(staging.path()).canonicalFilePath();
    if (!ZipArchive::extractAll(m_fd, m_archive, stage, &m_error, progress))
        return false;
    // A record whose files it replaces is held as a save holds it (the
    // record, then its sidecar): no save or sidecar write of another program
    // comes between, and one going on makes the import refused, before
    // anything is moved.
    std::vector<std::unique_ptr<NameLock>> held;
    if (existing == Existing::Overwrite && !holdReplacedRecords(&held))
        return false;

    struct Move
    {
        QString staged;
        QString destination;
        QString replaced; // where the file it replaced waits, or empty
    };
    QList<Move> moves;
    QStringList created;
    QString problem;
    QStringList notRestored;
    int replacedCount = 0;
    for (const ZipArchive::Entry &entry : std::as_const(m_entries)) {
        const QString relative = withoutSlash(entry.name);
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        if (!ZipArchive::makeFolders(m_target, entry.folder ? relative : relative.left(qMax<qsizetype>(slash, 0)),
                                     &created, &problem))
            break;
        if (entry.folder)
            continue;
        Move move{stage + QLatin1Char('/') + relative, m_target + QLatin1Char('/') + relative, QString()};
        if (taken(move.destination)) {
            if (existing == Existing::Skip)
                continue;
            move.replaced = aside.path() + QLatin1Char('/') + QString::number(replacedCount++);
            if (!QFile::rename(move.destination, move.replaced)) {
                problem = tr("Cannot replace %1.").arg(QDir::toNativeSeparators(move.destination));
                break;
            }
        }
        if (!QFile::rename(move.staged, move.destination)) {
            problem = tr("Cannot move %1 into place.").arg(QDir::toNativeSeparators(move.destination));
            if (!move.replaced.isEmpty() && !QFile::rename(move.replaced, move.destination))
                notRestored << move.destination;
            break;
        }
        moves << move;
    }
    if (problem.isEmpty()) {
        for (const ZipArchive::Entry &entry : std::as_const(m_entries)) {
            if (!entry.folder && isListedRecord(entry.name))
                m_records << entry.name;
        }
        return true;
    }

    // Put everything back as it was.
    for (auto it = moves.crbegin(); it != moves.crend(); ++it) {
        if (!QFile::rename(it->destination, it->staged) && !QFile::remove(it->destination))
            notRestored << it->destination;
        if (!it->replaced.isEmpty() && !QFile::rename(it->replaced, it->destination))
            notRestored << it->destination;
    }
    for (auto it = created.crbegin(); it != created.crend(); ++it)
        QDir().rmdir(*it);
    m_error = problem;
    if (!notRestored.isEmpty()) {
        // Never delete a replaced file that could not be put back.
        aside.setAutoRemove(false);
        m_error += QLatin1Char('\n') +
                   tr("These files could not be restored; the replaced ones are kept in %1:")
                       .arg(QDir::toNativeSeparators(aside.path())) +
                   QLatin1Char('\n') + notRestored.join(QLatin1Char('\n'));
    }
    return false;
}
