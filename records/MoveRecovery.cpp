#include "records/MoveRecovery.h"

#include "foundation/FileReport.h"
#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"
#include "foundation/MadeFileRemoval.h"
#include "foundation/NameLock.h"
#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct MoveJournalText
{
    Q_DECLARE_TR_FUNCTIONS(MoveJournal)
};

using Entry = MoveJournal::Entry;
using Member = MoveJournal::Member;

// FAT keeps modification times to two seconds.
constexpr qint64 kCoarsestTimeNs = qint64(2) * 1000000000;

} // namespace

bool MoveRecovery::isDescribed(const HeldFolder &folder, const MoveJournal::Folder &described, const QString &name,
                               const MoveJournal::Identity &id)
{
    struct stat st
    {
    };
    if (::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if ((st.st_mode & S_IFMT) != (id.mode & S_IFMT) || st.st_uid != id.uid)
        return false;
    if (described.numbersKept)
        return quint64(st.st_dev) == id.device && quint64(st.st_ino) == id.inode;
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return qint64(st.st_size) == id.size && std::llabs(modified - id.modified) < kCoarsestTimeNs;
}

namespace {

using MoveRecovery::isDescribed;
using MoveRecovery::pathIn;
using MoveRecovery::why;

bool standsAt(const HeldFolder &folder, const QString &name)
{
    struct stat st
    {
    };
    return ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether the folder opened by its path is the one described.
bool isDescribedFolder(const HeldFolder &folder, const MoveJournal::Folder &described)
{
    return !described.numbersKept ||
           (quint64(folder.device()) == described.device && quint64(folder.inode()) == described.inode);
}


struct Place
{
    bool atOld = false; // at its name in the folder it came from
    bool atNew = false; // at its name in the folder it went to
};

class Recovery
{
public:
    Recovery(const Entry &entry, HeldFolder &from, HeldFolder &to) : m_entry(entry), m_from(from), m_to(to)
    {
        m_sameFolder = from.isSameFolderAs(to);
        look();
    }

    // Where each file is now.
    void look()
    {
        m_places.clear();
        for (const Member &member : m_entry.members)
            m_places << Place{isDescribed(m_from, m_entry.from, member.name, member.identity),
                              isDescribed(m_to, m_entry.to, member.newName, member.identity)};
    }

    const QList<Place> &places() const { return m_places; }

    // Moves every file found at its other name to its name in the folder
    // the move leaves it in (`finish`: the folder it went to), all or
    // nothing. What stands in the way is appended to `inTheWay`.
    MoveRecovery::Result bringTogether(bool finish, QStringList *inTheWay)
    {
        HeldFolder &into = finish ? m_to : m_from;
        HeldFolder &out = finish ? m_from : m_to;
        const auto nameIn = [finish](const Member &member, bool there) {
            return there == finish ? member.newName : member.name;
        };
        const auto isIn = [finish](const Place &place, bool there) {
            return there == finish ? place.atNew : place.atOld;
        };
        const QList<Member> &members = m_entry.members;
        // As the files are now: an earlier try may have found another's
        // file put at a name meanwhile.
        look();
        // What the record itself has in the folder it is to be whole in.
        QStringList own;
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (isIn(m_places.at(i), true))
                own << nameIn(members.at(i), true);
            if (m_sameFolder && isIn(m_places.at(i), false))
                own << nameIn(members.at(i), false);
        }
        if (!finish || m_sameFolder) {
            for (const MoveJournal::Stay &stay : m_entry.stays) {
                if (isDescribed(m_from, m_entry.from, stay.name, stay.identity))
                    own << stay.name;
            }
        }
        // Nothing else may stand at a name the record claims there, where
        // any of its files is to come: a record whole there already stays
        // as it is, whatever stands beside it.
        bool toCome = false;
        for (const Place &place : m_places)
            toCome = toCome || isIn(place, false);
        const QString recordName = nameIn(members.first(), true);
        QStringList blocking;
        for (const QString &name : toCome ? into.entryNames() : QStringList()) {
            if (own.contains(name) || !RecordFileGroup::claims(recordName, name))
                continue;
            if (!HeldFolder::removeLeftPlaceholder(into.descriptor(), name))
                blocking << pathIn(into, name);
        }
        if (!blocking.isEmpty()) {
            blocking.sort();
            *inTheWay << blocking;
            return MoveRecovery::Result::Told;
        }
        // As moves are: no other copy of the program saves or moves the record meanwhile.
        const bool recordThere = isIn(m_places.first(), true);
        const NameLock locked((recordThere ? into : out).descriptor(), nameIn(members.first(), recordThere));
        if (locked.state() == NameLock::State::Busy)
            return MoveRecovery::Result::Later;
        QList<qsizetype> moved;
        for (qsizetype i = 0; i < members.size(); ++i) {
            const Member &member = members.at(i);
            if (!isIn(m_places.at(i), false)) {
                // A placeholder that the killed move made at its other name goes.
                HeldFolder::removeLeftPlaceholder(out.descriptor(), nameIn(member, false));
                continue;
            }
            if (isIn(m_places.at(i), true) && dropSecondName(into, nameIn(member, true), out, nameIn(member, false),
                                                             finish ? m_entry.to : m_entry.from, member.identity)) {
                moved << i;
                continue;
            }
            int code = 0;
            if (HeldFolder::renameToNew(out, nameIn(member, false), into, nameIn(member, true), &code)) {
                moved << i;
                continue;
            }
            qWarning() << "Cannot move" << pathIn(out, nameIn(member, false)) << "to" << into.path()
                       << FileUtilities::systemText(code);
            *inTheWay << pathIn(into, nameIn(member, true));
            for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
                if (!HeldFolder::renameToNew(into, nameIn(members.at(*it), true), out, nameIn(members.at(*it), false)))
                    qWarning() << "Cannot move back" << pathIn(into, nameIn(members.at(*it), true));
            }
            into.sync();
            out.sync();
            return MoveRecovery::Result::Told;
        }
        into.sync();
        if (!m_sameFolder)
            out.sync();
        return moved.isEmpty() ? MoveRecovery::Result::InPlace : MoveRecovery::Result::Moved;
    }

private:
    // A file at both its names (killed between its link and its unlink)
    // keeps the one it is to have: the other goes, while it still names
    // that file. Not where both names are one entry (a file system that
    // ignores case, the name changed in case only), nor where inode
    // numbers prove nothing; the rename sees to those.
    bool dropSecondName(const HeldFolder &keptIn, const QString &kept, const HeldFolder &folder, const QString &name,
                        const MoveJournal::Folder &keptFolder, const MoveJournal::Identity &id) const
    {
        const Member &record = m_entry.members.first();
        if (!m_entry.to.numbersKept || !m_entry.from.numbersKept ||
            (m_sameFolder && record.name.compare(record.newName, Qt::CaseInsensitive) == 0))
            return false;
        // Only while the name it keeps still names it (another's file may
        // have been put there since the look), and taken from its name as
        // the file it is, never by a look and then an unlink: a file put at
        // the name meanwhile stays.
        if (!isDescribed(keptIn, keptFolder, kept, id))
            return false;
        return MadeFileRemoval::removeIdentified(folder.descriptor(), QFile::encodeName(name), dev_t(id.device),
                                                 ino_t(id.inode), true) == MadeFileRemoval::Outcome::Removed;
    }

    const Entry &m_entry;
    HeldFolder &m_from;
    HeldFolder &m_to;
    bool m_sameFolder = false;
    QList<Place> m_places;
};

// The lines that tell where the record's files are now.
QStringList whereTheFilesAre(const Entry &entry, const HeldFolder &from, const HeldFolder &to,
                             const QList<Place> &places)
{
    QStringList lines;
    for (qsizetype i = 0; i < entry.members.size(); ++i) {
        const Member &member = entry.members.at(i);
        if (places.at(i).atNew)
            lines << pathIn(to, member.newName);
        else if (places.at(i).atOld)
            lines << pathIn(from, member.name);
    }
    return lines;
}

// A move one of whose folders was not found (moved elsewhere, or removed):
// what the other one, `found`, holds of the record tells. All of it, or
// none (the rest is in the folder not found): the record is whole, and
// nothing is done or told; some: its files there are named, and the
// folder not found.
MoveRecovery::Result partOnly(const Entry &entry, const HeldFolder &found, bool foundIsTo,
                              MoveRecovery::Outcome *outcome)
{
    const MoveJournal::Folder &lost = foundIsTo ? entry.from : entry.to;
    QStringList here;
    for (const Member &member : entry.members) {
        const QString &name = foundIsTo ? member.newName : member.name;
        if (isDescribed(found, foundIsTo ? entry.to : entry.from, name, member.identity))
            here << pathIn(found, name);
    }
    if (here.isEmpty() || here.size() == entry.members.size()) {
        outcome->arrived = here.isEmpty() != foundIsTo;
        return MoveRecovery::Result::InPlace;
    }
    outcome->told.files << here;
    outcome->told.reasons << why(QDir::toNativeSeparators(lost.path),
                                 MoveJournalText::tr("the folder that held the record's other files was moved or "
                                                     "removed since, and is not beside its old place"));
    return MoveRecovery::Result::Told;
}

} // namespace

QString MoveRecovery::pathIn(const HeldFolder &folder, const QString &name)
{
    return QDir::toNativeSeparators(folder.path() + QLatin1Char('/') + name);
}

QString MoveRecovery::why(const QString &path, const QString &reason)
{
    return path + QStringLiteral(" (") + reason + QLatin1Char(')');
}

MoveRecovery::Found MoveRecovery::findFolder(const MoveJournal::Folder &described, HeldFolder *folder)
{
    HeldFolder atPath(described.path);
    if (atPath.isOpen() && isDescribedFolder(atPath, described)) {
        *folder = std::move(atPath);
        return Found::Here;
    }
    // Its path leads nowhere: a stick not plugged in, a folder to be renamed
    // back; the move waits for it.
    if (!atPath.isOpen())
        return Found::Away;
    // Its path taken by another folder since (the folder renamed, a new one
    // made at its name): the one described is looked for beside its old
    // place, where inode numbers prove it.
    if (described.numbersKept) {
        const qsizetype slash = described.path.lastIndexOf(QLatin1Char('/'));
        const HeldFolder parent(slash > 0 ? described.path.left(slash) : QStringLiteral("/"));
        for (const QString &name : parent.isOpen() ? parent.entryNames() : QStringList()) {
            struct stat st
            {
            };
            if (::fstatat(parent.descriptor(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(st.st_mode) || quint64(st.st_dev) != described.device ||
                quint64(st.st_ino) != described.inode)
                continue;
            HeldFolder beside = parent.folderIn(name);
            if (beside.isOpen() && isDescribedFolder(beside, described)) {
                qDebug() << "MoveJournal: the folder" << described.path << "is now" << beside.path();
                *folder = std::move(beside);
                return Found::Here;
            }
        }
    }
    return Found::Gone;
}

MoveRecovery::Result MoveRecovery::putRight(const Entry &entry, Outcome *outcome)
{
    Told *told = &outcome->told;
    HeldFolder from;
    HeldFolder to;
    const Found fromFound = findFolder(entry.from, &from);
    const Found toFound = findFolder(entry.to, &to);
    if (fromFound == Found::Away || toFound == Found::Away) {
        qDebug() << "MoveJournal: a move cut short waits for its folders:" << entry.from.path << entry.to.path;
        return Result::Later;
    }
    if (fromFound == Found::Gone && toFound == Found::Gone)
        return Result::InPlace;
    if (fromFound == Found::Gone || toFound == Found::Gone)
        return partOnly(entry, fromFound == Found::Gone ? to : from, fromFound == Found::Gone, outcome);
    const Member &record = entry.members.first();
    Recovery recovery(entry, from, to);
    const QList<Place> &places = recovery.places();
    // A file of the record that is at neither of its names while something
    // else stands there may have been changed since: nothing is guessed.
    QStringList changed;
    bool anywhere = false;
    for (qsizetype i = 0; i < entry.members.size(); ++i) {
        const Member &member = entry.members.at(i);
        anywhere = anywhere || places.at(i).atOld || places.at(i).atNew;
        if (places.at(i).atOld || places.at(i).atNew)
            continue;
        for (const auto &[folder, name] :
             {std::pair<const HeldFolder &, const QString &>{from, member.name}, {to, member.newName}}) {
            if (standsAt(folder, name) && !HeldFolder::isLeftPlaceholder(folder.descriptor(), name))
                changed << why(
                    pathIn(folder, name),
                    MoveJournalText::tr("changed since it was moved; it is not taken for the record's file"));
        }
    }
    if (!anywhere)
        return Result::InPlace;
    if (!changed.isEmpty() || (!places.first().atOld && !places.first().atNew)) {
        if (changed.isEmpty())
            changed << why(pathIn(from, record.name), MoveJournalText::tr("the record file is gone"));
        told->reasons << changed;
        told->files << whereTheFilesAre(entry, from, to, places);
        return Result::Told;
    }
    // Finished where the record file has moved: the record is where the
    // user asked. Else, or where that way is closed, undone.
    const bool finish = places.first().atNew;
    QStringList inTheWay;
    bool finished = finish;
    Result result = recovery.bringTogether(finish, &inTheWay);
    if (result == Result::Told) {
        finished = !finish;
        result = recovery.bringTogether(finished, &inTheWay);
    }
    if (result == Result::Moved)
        qDebug() << "MoveJournal:" << (finished ? "finished" : "undid") << "a move cut short of"
                 << pathIn(from, record.name);
    if (result == Result::Told) {
        inTheWay.removeDuplicates();
        for (const QString &path : std::as_const(inTheWay))
            told->reasons << why(path, MoveJournalText::tr("stands where a file of the record would go; it is not the "
                                                           "record's and stays where it is"));
        told->files << whereTheFilesAre(entry, from, to, places);
        return Result::Told;
    }
    outcome->arrived = finished;
    return result;
}
