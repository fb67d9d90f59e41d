#include "records/RecordFileGroup.h"

#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "foundation/Trash.h"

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

// Every name at which a file stands in the way of the record or would be
// taken for one of its files (see claims()), as the record spells it.
QStringList claimedNames(const QString &recordFileName)
{
    const QString base = QFileInfo(recordFileName).completeBaseName();
    return namesOf(recordFileName, false)
           << base + QStringLiteral(".edf") << base + QStringLiteral(".bdf") << base + QStringLiteral("-bp.csv");
}

bool isExactNameOf(const QString &recordFileName, const QString &fileName)
{
    return namesOf(recordFileName, false).contains(fileName);
}

struct RecordFileGroupText
{
    Q_DECLARE_TR_FUNCTIONS(RecordFileGroup)
};

// Why the entry of the held folder is no file of a record, as the user
// would name it; empty for a regular file, or for a symbolic link of the
// user's own or the superuser's that leads to one through links of theirs
// alone (FileUtilities::linkTrusted). `gone`: nothing is at the name any more;
// else what is there, in `seen`.
QString notAFileOfTheRecord(const HeldFolder &folder, const QString &name, bool *gone, struct stat *seen)
{
    *gone = ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), seen, AT_SYMLINK_NOFOLLOW) != 0;
    if (*gone)
        return QString();
    struct stat st = *seen;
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

// Whether the two entries are names of one file (another name of a file
// that a move cut short between its link and its unlink gave it).
bool isSameFile(const HeldFolder &a, const QString &nameA, const HeldFolder &b, const QString &nameB)
{
    struct stat first {};
    struct stat second {};
    return ::fstatat(a.descriptor(), QFile::encodeName(nameA).constData(), &first, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(b.descriptor(), QFile::encodeName(nameB).constData(), &second, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(first.st_mode) && first.st_nlink >= 2 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino && !(a.isSameFolderAs(b) && nameA == nameB);
}

} // namespace

RecordFileGroup::FolderIndex::FolderIndex(const HeldFolder &folder)
{
    const QStringList names = folder.entryNames();
    m_names.reserve(names.size());
    for (const QString &name : names)
        add(name);
}

QStringList RecordFileGroup::FolderIndex::spellingsOf(const QString &name) const
{
    return m_names.value(name.toCaseFolded());
}

void RecordFileGroup::FolderIndex::add(const QString &name)
{
    QStringList &spellings = m_names[name.toCaseFolded()];
    if (!spellings.contains(name))
        spellings << name;
}

void RecordFileGroup::FolderIndex::remove(const QString &name)
{
    const QString key = name.toCaseFolded();
    const auto it = m_names.find(key);
    if (it == m_names.end())
        return;
    it->removeAll(name);
    if (it->isEmpty())
        m_names.erase(it);
}

QPair<quint64, quint64> RecordFileGroup::Batch::keyOf(const HeldFolder &folder)
{
    return {quint64(folder.device()), quint64(folder.inode())};
}

HeldFolder RecordFileGroup::Batch::folder(const QString &path)
{
    std::shared_ptr<HeldFolder> &held = m_folders[path];
    if (!held)
        held = std::make_shared<HeldFolder>(path);
    return held->shared();
}

RecordFileGroup::FolderIndex &RecordFileGroup::Batch::listing(const HeldFolder &folder)
{
    std::shared_ptr<FolderIndex> &index = m_listings[Batch::keyOf(folder)];
    if (!index)
        index = std::make_shared<FolderIndex>(folder);
    return *index;
}


void RecordFileGroup::Batch::relist(const HeldFolder &folder)
{
    m_listings.remove(Batch::keyOf(folder));
}

bool RecordFileGroup::Batch::firstLookAt(const HeldFolder &a, const HeldFolder &b)
{
    bool first = false;
    for (const HeldFolder *folder : {&a, &b}) {
        if (folder->isOpen() && !m_lookedAt.contains(Batch::keyOf(*folder))) {
            m_lookedAt.insert(Batch::keyOf(*folder));
            first = true;
        }
    }
    return first;
}

void RecordFileGroup::Batch::moved(const HeldFolder &from, const QString &name, const HeldFolder &to,
                                   const QString &newName)
{
    if (const auto it = m_listings.constFind(Batch::keyOf(from)); it != m_listings.cend())
        (*it)->remove(name);
    if (const auto it = m_listings.constFind(Batch::keyOf(to)); it != m_listings.cend())
        (*it)->add(newName);
    m_syncs.add(from);
    m_syncs.add(to);
}

RecordFileGroup::Batch::~Batch()
{
    sync();
}

void RecordFileGroup::Batch::sync()
{
    for (Ahead &ahead : m_ahead)
        ahead.trash->forget(&ahead.described, &m_syncs);
    m_ahead.clear();
    // The description of the moves goes only once what it describes is on
    // the disk.
    m_syncs.sync();
    m_journal.close();
}

RecordFileGroup::FolderIndex &RecordFileGroup::indexOf(const HeldFolder &folder,
                                                       std::shared_ptr<FolderIndex> *own) const
{
    if (m_batch)
        return m_batch->listing(folder);
    if (!*own)
        *own = std::make_shared<FolderIndex>(folder);
    return **own;
}

RecordFileGroup::RecordFileGroup(const QString &recordPath, Batch *batch) : m_batch(batch)
{
    const QFileInfo info(recordPath);
    m_folder = QDir::cleanPath(info.absolutePath());
    m_fileName = info.fileName();
    m_baseName = info.completeBaseName();

    m_held = batch ? batch->folder(m_folder) : HeldFolder(m_folder);
    if (!m_held.isOpen()) {
        // Not a missing record: a folder that is not opened (another user's
        // link on its path) says why.
        if (!m_held.isMissing())
            m_leftOut.append({m_fileName, m_held.error()});
        return;
    }
    // Only the names the record may claim are looked at, found in the
    // folder's listing by name. Hidden names are no record's files. Pipes,
    // devices, sockets, folders and links that lead nowhere are: what
    // stands at a name of the group is told, not passed over.
    const FolderIndex &index = indexOf(m_held, &m_index);
    const auto spellings = [&index](const QStringList &names) {
        QStringList found;
        for (const QString &name : names) {
            for (const QString &entry : index.spellingsOf(name)) {
                if (!entry.startsWith(QLatin1Char('.')) && !found.contains(entry))
                    found << entry;
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const QStringList twins =
        spellings({m_baseName + QStringLiteral(".edf"), m_baseName + QStringLiteral(".bdf")});
    for (const QString &entry : twins) {
        if (isTwinOf(m_fileName, entry) && isFileIn(m_held, entry))
            m_twins << entry;
    }
    const QStringList entries = spellings(namesOf(m_fileName, false));

    const QString sidecar = m_fileName + QStringLiteral(".settings");
    QStringList sidecars;
    QStringList others;
    bool recordPresent = false;
    for (const QString &entry : std::as_const(entries)) {
        if (entry != m_fileName && !matches(entry))
            continue;
        bool gone = false;
        struct stat seen
        {
        };
        const QString reason = notAFileOfTheRecord(m_held, entry, &gone, &seen);
        if (gone)
            continue;
        m_seen.insert(entry, MoveJournal::identityOf(seen));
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
    auto *self = const_cast<RecordFileGroup *>(this);
    return claimedIn(m_held, indexOf(m_held, &self->m_index), nameFor(m_fileName, newBase),
                     takenNames() << m_baseName + QStringLiteral("-bp.csv"));
}

QString RecordFileGroup::nameFor(const QString &member, const QString &newBase) const
{
    return newBase + member.mid(m_baseName.size());
}

QStringList RecordFileGroup::claimedIn(const HeldFolder &folder, FolderIndex &index, const QString &recordFileName,
                                       const QStringList &own, const QHash<QString, QString> &movedTo) const
{
    QStringList result;
    for (const QString &name : claimedNames(recordFileName)) {
        for (const QString &entry : index.spellingsOf(name)) {
            const QString path = folder.path() + QLatin1Char('/') + entry;
            if (own.contains(entry) || result.contains(path) || !claims(recordFileName, entry))
                continue;
            // What a move cut short left there is no one's file.
            if (HeldFolder::removeLeftPlaceholder(folder.descriptor(), entry)) {
                index.remove(entry);
                continue;
            }
            const auto member = movedTo.constFind(entry);
            if (member != movedTo.cend() && isSameFile(m_held, *member, folder, entry))
                continue;
            result << path;
        }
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
    HeldFolder held = m_batch ? m_batch->folder(target) : HeldFolder(target);
    finishCutMoves(held);
    std::shared_ptr<FolderIndex> targetIndex;
    if (!hasRecordFile()) {
        problems << recordLine();
    } else if (held.isMissing()) {
        for (const QString &path : paths())
            problems << path + QStringLiteral(" (") +
                            RecordFileGroupText::tr("the destination folder is gone") + QLatin1Char(')');
    } else if (!held.isOpen()) {
        problems << target + QStringLiteral(" (") + held.error() + QLatin1Char(')');
    } else if (held.isSameFolderAs(m_held)) {
        return true;
    } else if (moveMembers(
                   held, indexOf(held, &targetIndex), [](const QString &name) { return name; }, &problems,
                   taken ? taken : &problems)) {
        m_held = std::move(held);
        m_index = targetIndex;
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
    finishCutMoves(m_held);
    if (!hasRecordFile()) {
        problems << recordLine();
    } else if (moveMembers(
                   m_held, indexOf(m_held, &m_index),
                   [this, &newBase](const QString &name) { return nameFor(name, newBase); }, &problems,
                   taken ? taken : &problems)) {
        m_fileName = nameFor(m_fileName, newBase);
        m_baseName = newBase;
        for (QString &name : m_names)
            name = nameFor(name, newBase);
        m_seen.clear();
        return true;
    }
    if (failed)
        *failed << problems;
    return false;
}

bool RecordFileGroup::moveMembers(const HeldFolder &to, FolderIndex &toIndex,
                                  const std::function<QString(const QString &)> &rename, QStringList *failed,
                                  QStringList *taken)
{
    // No other copy of the program saves or moves the record meanwhile.
    const NameLock locked(m_held.descriptor(), m_fileName);
    if (locked.state() == NameLock::State::Busy) {
        *failed << recordPath() + QStringLiteral(" (") +
                       RecordFileGroupText::tr(
                           "another program is saving or moving this record; try again when it has finished") +
                       QLatin1Char(')');
        return false;
    }
    FolderIndex &fromIndex = indexOf(m_held, &m_index);
    // Whatever stands at a name the record would claim there, whether the
    // record has such a file or not: its own files and what was left out
    // of them stay out of the count where the record stays in its folder.
    const bool sameFolder = to.isSameFolderAs(m_held);
    const QStringList ownNames = takenNames();
    const QStringList own =
        sameFolder ? QStringList(ownNames) << m_baseName + QStringLiteral("-bp.csv") : QStringList();
    QHash<QString, QString> movedTo;
    for (const QString &name : std::as_const(m_names))
        movedTo.insert(rename(name), name);
    const QStringList inTheWay = claimedIn(to, toIndex, rename(m_fileName), own, movedTo);
    if (!inTheWay.isEmpty()) {
        // Named where it stands, also where the record has a file of that
        // name here: that file is not what is in the way.
        *taken << inTheWay;
        return false;
    }
    const auto changed = [&](const QString &name, const HeldFolder &into, const QString &newName) {
        const bool back = &into == &m_held;
        (back ? toIndex : fromIndex).remove(name);
        (back ? fromIndex : toIndex).add(newName);
    };
    // Described before the first file moves: a kill on the way leaves no
    // record split for good (MoveJournal). The batch's moves share one.
    MoveJournal single;
    MoveJournal &journal = m_batch ? m_batch->journal() : single;
    if (!takeMoveAhead(to))
        describeMove(journal, to, fromIndex, rename);
    QStringList moved;
    for (const QString &name : std::as_const(m_names)) {
        int code = 0;
        if (!HeldFolder::renameToNew(m_held, name, to, rename(name), &code)) {
            qWarning() << "Cannot move" << m_folder + QLatin1Char('/') + name << "to" << to.path()
                       << FileUtilities::systemText(code);
            if (code == EEXIST)
                *taken << to.path() + QLatin1Char('/') + rename(name);
            else
                *failed << withReason(m_folder + QLatin1Char('/') + name, code);
            // Put back what was moved, so that the record stays whole.
            for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
                int back = 0;
                if (HeldFolder::renameToNew(to, rename(*it), m_held, *it, &back)) {
                    changed(rename(*it), m_held, *it);
                } else {
                    qWarning() << "Cannot move back" << to.path() + QLatin1Char('/') + rename(*it);
                    *failed << withReason(to.path() + QLatin1Char('/') + rename(*it), back);
                    // Split: the next listing tries again.
                    journal.keep();
                }
            }
            syncFolders(to, sameFolder);
            return false;
        }
        changed(name, to, rename(name));
        moved << name;
    }
    syncFolders(to, sameFolder);
    return true;
}

bool RecordFileGroup::describeMoveTo(const QString &targetFolder)
{
    if (!m_batch || !hasRecordFile())
        return false;
    const HeldFolder held = m_batch->folder(QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath()));
    // As moveTo() does first: the group may be listed again.
    finishCutMoves(held);
    if (!hasRecordFile() || !held.isOpen() || held.isSameFolderAs(m_held) ||
        !describeMove(
            m_batch->journal(), held, indexOf(m_held, &m_index), [](const QString &name) { return name; }, true))
        return false;
    m_batch->m_movesAhead.insert({Batch::keyOf(m_held), m_fileName}, {Batch::keyOf(held), m_names});
    return true;
}

bool RecordFileGroup::takeMoveAhead(const HeldFolder &to)
{
    if (!m_batch)
        return false;
    const auto ahead = m_batch->m_movesAhead.constFind({Batch::keyOf(m_held), m_fileName});
    if (ahead == m_batch->m_movesAhead.cend())
        return false;
    const Batch::MoveAhead described = *ahead;
    m_batch->m_movesAhead.erase(ahead);
    // Described for another folder, or its files changed since: described again.
    return described.to == Batch::keyOf(to) && described.names == m_names && m_batch->journal().settle();
}

bool RecordFileGroup::describeMove(MoveJournal &journal, const HeldFolder &to, const FolderIndex &fromIndex,
                                   const std::function<QString(const QString &)> &rename, bool ahead) const
{
    QList<QPair<QString, QString>> names;
    for (const QString &name : m_names)
        names.append({name, rename(name)});
    // What stands here at a name the record claims and stays: its pulse
    // ranges, a twin record, what was left out. An undone move finds it
    // where it was.
    QStringList stays;
    for (const QString &name : claimedNames(m_fileName)) {
        for (const QString &entry : fromIndex.spellingsOf(name)) {
            if (!m_names.contains(entry) && !stays.contains(entry) && claims(m_fileName, entry))
                stays << entry;
        }
    }
    MoveJournal::Entry entry;
    if (journal.describe(QLatin1String(MoveJournal::kMove), m_held, to, names, stays, &entry, &m_seen) &&
        (ahead ? journal.addAhead(entry) : journal.add(entry)))
        return true;
    if (!MoveJournal::folder().isEmpty() && !ahead)
        qDebug() << "The move of" << recordPath() << "is not described: a kill on the way would not be put right";
    return false;
}

void RecordFileGroup::finishCutMoves(const HeldFolder &other)
{
    // A batch looks in each folder once.
    if (!m_held.isOpen() || (m_batch && !m_batch->firstLookAt(m_held, other)) ||
        MoveJournal::finishCutMovesOf(m_held, other) == 0)
        return;
    // Files moved in these folders: the record as it is now.
    if (m_batch) {
        m_batch->relist(m_held);
        m_batch->relist(other);
    }
    *this = RecordFileGroup(recordPath(), m_batch);
}

void RecordFileGroup::syncFolders(const HeldFolder &to, bool sameFolder)
{
    // In a batch, each folder once at its end.
    if (m_batch) {
        m_batch->syncs().add(to);
        if (!sameFolder)
            m_batch->syncs().add(m_held);
        return;
    }
    to.sync();
    if (!sameFolder)
        m_held.sync();
}

QString RecordFileGroup::withReason(const QString &path, int code)
{
    return code == 0 ? path : path + QStringLiteral(" (") + FileUtilities::systemText(code) + QLatin1Char(')');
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
