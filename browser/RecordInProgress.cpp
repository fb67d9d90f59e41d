#include "browser/RecordInProgress.h"

#include "app/CorvaneModel.h"
#include "core/FileLock.h"
#include "core/RizevuCore.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace RecordInProgress {

namespace {

RizevuCore *recordingCore()
{
    CorvaneModel *model = CorvaneModel::Instance();
    RizevuCore *core = model ? model->core() : nullptr;
    return core && core->isRecording() ? core : nullptr;
}

// A record being recorded: its EDF file's name, and whether another
// program records it.
struct Recorded
{
    QString name;
    bool elsewhere = false;
};

// A folder's EDF files, as edfFilesOf() keeps them.
struct Listing
{
    qint64 modifiedMs = 0;
    bool settled = false; // listed when the modification lay two seconds back
    QMultiHash<QString, QString> byBase;
};

// The listings of the folders one check of many paths at once (refuse(),
// containsAny()) has made: the check asks at one moment, and a folder
// changed a moment ago (a paste of many records into it) is listed once
// for all of its paths, not again for each. Per thread: null outside such
// a check.
thread_local QHash<QString, Listing> *t_checkListings = nullptr;

class OneCheck
{
public:
    OneCheck() : m_outer(t_checkListings) { t_checkListings = m_outer ? m_outer : &m_listings; }
    ~OneCheck() { t_checkListings = m_outer; }
    OneCheck(const OneCheck &) = delete;
    OneCheck &operator=(const OneCheck &) = delete;

private:
    QHash<QString, Listing> *m_outer;
    QHash<QString, Listing> m_listings;
};

// The EDF files of a folder, by their complete base name in lower case.
// Asked for every path of a bulk action (a removal of many records, the
// records of an export), a folder of thousands of records would be listed
// again and again: its names are kept while its modification time stays,
// once that time lies two seconds back (a change within the time resolution
// of its file system is never missed), and within one check of many paths
// (OneCheck) for as long as the check lasts. Whether a file holds the
// recording's lock is asked every time.
QStringList edfFilesOf(const QString &folder, const QString &lowerBase)
{
    // Never destroyed, as everything the recording's close reaches (see
    // app/ProgramEnding.h).
    static QMutex &mutex = *new QMutex;
    static QHash<QString, Listing> &listings = *new QHash<QString, Listing>;

    const QFileInfo info(folder);
    const QDateTime modified = info.lastModified();
    if (!info.isDir() || !modified.isValid())
        return {};
    const qint64 modifiedMs = modified.toMSecsSinceEpoch();
    const auto list = [&] {
        Listing listing;
        listing.modifiedMs = modifiedMs;
        listing.settled = modified.msecsTo(QDateTime::currentDateTime()) > 2000;
        QDirIterator entries(folder, {QStringLiteral("*.edf")}, QDir::Files | QDir::Hidden | QDir::System);
        while (entries.hasNext()) {
            entries.next();
            const QString name = entries.fileName();
            listing.byBase.insert(QFileInfo(name).completeBaseName().toLower(), name);
        }
        return listing;
    };
    if (QHash<QString, Listing> *check = t_checkListings) {
        auto it = check->find(folder);
        if (it == check->end() || it->modifiedMs != modifiedMs)
            it = check->insert(folder, list());
        return it->byBase.values(lowerBase);
    }
    QMutexLocker locker(&mutex);
    auto it = listings.find(folder);
    if (it == listings.end() || !it->settled || it->modifiedMs != modifiedMs) {
        if (listings.size() > 64)
            listings.clear();
        it = listings.insert(folder, list());
    }
    return it->byBase.values(lowerBase);
}

// The bases of the records whose files the name would be (see
// RecordFileGroup::claims()), in
// lower case.
QStringList recordBasesOf(const QString &name)
{
    // Never destroyed (see app/ProgramEnding.h).
    static const QStringList &suffixes = *new QStringList{
        QStringLiteral(".edf"),     QStringLiteral(".bdf"),          QStringLiteral(".edf.settings"),
        QStringLiteral(".bdf.settings"), QStringLiteral(".raw.bdf"), QStringLiteral(".raw.bdf.settings"),
        QStringLiteral(".tdf"),     QStringLiteral(".log"),          QStringLiteral(".cnd"),
        QStringLiteral(".pdf"),     QStringLiteral("-bp.csv")};
    const QString lower = name.toLower();
    QStringList bases;
    for (const QString &suffix : suffixes) {
        if (lower.size() > suffix.size() && lower.endsWith(suffix))
            bases << lower.chopped(suffix.size());
    }
    bases.removeDuplicates();
    return bases;
}

// The record in the folder that another process records (it holds the
// recording's lock on its EDF file) and whose file the name would be.
QString recordedRecordClaiming(const QString &folder, const QString &name)
{
    for (const QString &base : recordBasesOf(name)) {
        for (const QString &record : edfFilesOf(folder, base)) {
            const QString path = folder + QLatin1Char('/') + record;
            if (RecordFileGroup::claims(record, name) && FileLock::hasRecordingLockElsewhere(path))
                return path;
        }
    }
    return QString();
}

// The first EDF file below the folder that another process holds the
// recording lock on. Names in any case; links below the folder are not
// followed (what goes with the folder is the link, not what it leads to).
QString recordedRecordBelow(const QString &folder)
{
    QDirIterator it(folder, {QStringLiteral("*.edf")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (FileLock::hasRecordingLockElsewhere(path))
            return path;
    }
    return QString();
}

// The record that another process records (it holds the recording's lock on
// its EDF file, as RizevuCore does while it records; no other lock counts) to which the path
// belongs: one of its files, another record of its name up to the case
// beside it, or a folder that holds it; the path as written and as resolved.
QString recordedElsewhere(const QString &path)
{
    for (const QString &spelling : RecordFileGroup::spellings(path)) {
        const QFileInfo info(spelling);
        QString found = recordedRecordClaiming(info.absolutePath(), info.fileName());
        if (found.isEmpty() && info.isDir())
            found = recordedRecordBelow(spelling);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

std::optional<Recorded> recordedAt(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    if (RizevuCore *core = recordingCore(); core && core->isPartOfRecording(path))
        return Recorded{QFileInfo(core->lastRecordFileName()).fileName(), false};
    const QString elsewhere = recordedElsewhere(path);
    if (!elsewhere.isEmpty())
        return Recorded{QFileInfo(elsewhere).fileName(), true};
    return std::nullopt;
}

QString beingRecordedText(const Recorded &recorded)
{
    return (recorded.elsewhere
                ? QCoreApplication::translate("RecordInProgress",
                                              "\"%1\" is being recorded by another program. Until the recording "
                                              "has stopped, its files and the folders that hold them cannot be "
                                              "changed.")
                : QCoreApplication::translate("RecordInProgress",
                                              "\"%1\" is being recorded. Until the recording has stopped, "
                                              "its files and the folders that hold them cannot be changed."))
        .arg(recorded.name);
}

QList<const WriteScope *> &scopes()
{
    // Never destroyed (see app/ProgramEnding.h).
    static QList<const WriteScope *> &open = *new QList<const WriteScope *>;
    return open;
}

QString refusalOf(const QString &path)
{
    if (const std::optional<Recorded> recorded = recordedAt(path))
        return beingRecordedText(*recorded);
    const QList<const WriteScope *> &open = scopes();
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        const QString text = (*it)->refusal(path);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

} // namespace

bool contains(const QString &path)
{
    return recordedAt(path).has_value();
}

bool containsAny(const QStringList &paths)
{
    const OneCheck check;
    for (const QString &path : paths) {
        if (contains(path))
            return true;
    }
    return false;
}

QString recordName()
{
    RizevuCore *core = recordingCore();
    return core ? QFileInfo(core->lastRecordFileName()).fileName() : QString();
}

QString recordNameOf(const QString &path)
{
    const std::optional<Recorded> recorded = recordedAt(path);
    return recorded ? recorded->name : QString();
}

bool refuse(const QStringList &paths, const QString &title)
{
    std::optional<Recorded> recorded;
    {
        const OneCheck check;
        for (const QString &path : paths) {
            recorded = recordedAt(path);
            if (recorded)
                break;
        }
    }
    // The box runs an event loop: after the check.
    if (!recorded)
        return false;
    AppHelper::warningMessage(beingRecordedText(*recorded), title, QMessageBox::Warning);
    return true;
}

QStringList touchedFiles(const QString &path, RecordFileGroup::Batch *batch)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return {path};
    QStringList files = RecordFileGroup(path, batch).paths();
    if (!files.contains(path))
        files.prepend(path);
    return files;
}

QStringList touchedByMove(const QString &path, const QString &targetFolder, RecordFileGroup::Batch *batch)
{
    const QStringList files = touchedFiles(path, batch);
    QStringList result = files;
    for (const QString &file : files)
        result << targetFolder + QLatin1Char('/') + QFileInfo(file).fileName();
    return result;
}

QString writeRefusal(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QString refusal = refusalOf(path);
    if (!refusal.isEmpty())
        return refusal;
    // Through a symbolic link the file it leads to is written.
    const QString destination = FileUtilities::writeDestination(path);
    if (!destination.isEmpty() && destination != QFileInfo(path).absoluteFilePath())
        return refusalOf(destination);
    return QString();
}

bool refuseWrite(const QString &path, const QString &title)
{
    const QString refusal = writeRefusal(path);
    if (refusal.isEmpty())
        return false;
    AppHelper::warningMessage(refusal, title, QMessageBox::Warning);
    return true;
}

void installWriteGuard()
{
    FileUtilities::setWriteGuard(&writeRefusal);
}

namespace {

// The spellings of a write's file that a scope compares: the path made
// absolute, and the file a symbolic link there leads to.
QStringList spellings(const QString &path)
{
    QStringList names = {QDir::cleanPath(QFileInfo(path).absoluteFilePath())};
    const QString destination = FileUtilities::writeDestination(path);
    if (!destination.isEmpty() && !names.contains(destination))
        names << destination;
    return names;
}

} // namespace

WriteScope::WriteScope(const QStringList &targets, Check check) : m_check(std::move(check))
{
    for (const QString &target : targets) {
        if (!target.isEmpty())
            m_targets << spellings(target);
    }
    scopes().append(this);
}

QString WriteScope::refusal(const QString &path) const
{
    if (!m_check || path.isEmpty())
        return QString();
    for (const QString &name : spellings(path)) {
        if (m_targets.contains(name))
            return m_check(path);
    }
    return QString();
}

WriteScope::~WriteScope()
{
    scopes().removeOne(this);
}

} // namespace RecordInProgress
