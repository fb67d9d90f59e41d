#include "records/TrashRecovery.h"

#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"
#include "foundation/MadeFileRemoval.h"
#include "foundation/NameLock.h"
#include "foundation/Trash.h"
#include "records/TrashJournal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct MoveJournalText
{
    Q_DECLARE_TR_FUNCTIONS(MoveJournal)
};

using Found = MoveRecovery::Found;
using MoveRecovery::isDescribed;
using MoveRecovery::pathIn;
using Result = MoveRecovery::Result;
using Outcome = MoveRecovery::Outcome;
using MoveRecovery::why;

// Where a file of the record is: at its name in its folder, and the name in
// the trash its description took (a description the journal proves the
// program's), with whether the file is there.
struct Place
{
    bool atOld = false;
    QString inTrash;
    bool trashed = false;
};

class Removal
{
public:
    Removal(const MoveJournal::Entry &entry, HeldFolder &from, bool fromHere, HeldFolder &files, HeldFolder &info,
            bool trashHere)
        : m_entry(entry), m_from(from), m_files(files), m_info(info), m_fromHere(fromHere), m_trashHere(trashHere)
    {
        for (qsizetype i = 0; i < entry.members.size(); ++i) {
            const MoveJournal::Member &member = entry.members.at(i);
            Place place;
            place.atOld = fromHere && isDescribed(from, entry.from, member.name, member.identity);
            if (trashHere) {
                place.inTrash = describedAt(member.name, TrashJournal::tagOf(entry.token, int(i)));
                place.trashed =
                    !place.inTrash.isEmpty() && isDescribed(files, entry.to, place.inTrash, member.identity);
            }
            m_places << place;
        }
    }

    Result putRight(Outcome *outcome)
    {
        const MoveJournal::Member &record = m_entry.members.first();
        // As removals are: no other copy of the program saves or moves the record meanwhile.
        const NameLock locked(m_fromHere ? m_from.descriptor() : -1, record.name);
        if (m_fromHere && locked.state() == NameLock::State::Busy)
            return Result::Later;
        Result result = Result::InPlace;
        QStringList inTheWay;
        // Finished where the record file is in the trash; else, or where
        // that way is closed, undone.
        const bool arrived = m_places.first().trashed && finish(&result, &inTheWay);
        if (!arrived && (m_places.first().atOld || m_places.first().trashed)) {
            if (!undo(&result, &inTheWay))
                result = Result::Told;
        } else if (!arrived) {
            // The record file is neither here nor in the trash: what is left
            // stays where it is; apart, it is told.
            bool here = false;
            bool there = false;
            for (const Place &place : std::as_const(m_places)) {
                here = here || place.atOld;
                there = there || place.trashed;
            }
            if (here && there) {
                inTheWay << why(pathIn(m_from, record.name), MoveJournalText::tr("the record file is gone"));
                result = Result::Told;
            }
        }
        // No description is left for a file that is not in the trash.
        tidy();
        if (result == Result::Told) {
            for (const QString &path : std::as_const(inTheWay))
                outcome->told.reasons << path;
            outcome->told.files << whereTheFilesAre();
            return result;
        }
        outcome->arrived = arrived;
        return result;
    }

private:
    // The name in the trash that the description of the program's with the
    // tag took, looked for as the removal chose it: the first of the
    // entry's names in the trash where neither an entry nor a description
    // stood (a few more, should some have gone since). Empty for none.
    QString describedAt(const QString &name, const QByteArray &tag) const
    {
        constexpr int kMostMisses = 16;
        int misses = 0;
        for (int n = 1; n <= Trash::mostNames() && misses < kMostMisses; ++n) {
            const QString candidate = Trash::nameInTrash(name, n, m_info.descriptor());
            if (Trash::isTagged(m_info.descriptor(), candidate, tag))
                return candidate;
            if (!standsAt(m_info, candidate + Trash::infoSuffix()) && !standsAt(m_files, candidate))
                ++misses;
        }
        return QString();
    }

    static bool standsAt(const HeldFolder &folder, const QString &name)
    {
        struct stat st
        {
        };
        return ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    // The record file is in the trash: the files still in the folder follow
    // it, under the names their descriptions took; false where one cannot.
    bool finish(Result *result, QStringList *inTheWay)
    {
        const QList<MoveJournal::Member> &members = m_entry.members;
        // A file at both names (a move cut short between its link and its
        // unlink) keeps the one in the trash: the rename sees to it.
        for (qsizetype i = 0; i < members.size(); ++i) {
            const Place &place = m_places.at(i);
            if (!place.atOld || place.trashed)
                continue;
            struct stat st
            {
            };
            if (place.inTrash.isEmpty()) {
                inTheWay->append(why(pathIn(m_from, members.at(i).name),
                                     MoveJournalText::tr("has no description in the trash")));
                return false;
            }
            if (::fstatat(m_files.descriptor(), QFile::encodeName(place.inTrash).constData(), &st,
                          AT_SYMLINK_NOFOLLOW) == 0) {
                inTheWay->append(why(pathIn(m_files, place.inTrash),
                                     MoveJournalText::tr("stands where a file of the record would go; it is not the "
                                                         "record's and stays where it is")));
                return false;
            }
        }
        QList<qsizetype> moved;
        for (qsizetype i = 0; i < members.size(); ++i) {
            Place &place = m_places[i];
            if (!place.atOld)
                continue;
            int code = 0;
            if (!HeldFolder::renameToNew(m_from, members.at(i).name, m_files, place.inTrash, &code)) {
                qWarning() << "Cannot move to the trash:" << pathIn(m_from, members.at(i).name)
                           << FileUtilities::systemText(code);
                inTheWay->append(why(pathIn(m_from, members.at(i).name), FileUtilities::systemText(code)));
                // What went now comes back: the record is then undone.
                for (const qsizetype back : std::as_const(moved)) {
                    if (HeldFolder::renameToNew(m_files, m_places.at(back).inTrash, m_from, members.at(back).name)) {
                        m_places[back].atOld = true;
                        m_places[back].trashed = false;
                    }
                }
                return false;
            }
            place.atOld = false;
            place.trashed = true;
            moved << i;
        }
        if (!moved.isEmpty()) {
            *result = Result::Moved;
            qDebug() << "MoveJournal: finished a removal to the trash cut short of"
                     << pathIn(m_from, members.first().name);
        }
        m_files.sync();
        m_from.sync();
        return true;
    }

    // The record file is not in the trash: what went comes back, only to
    // free names; false where a file cannot.
    bool undo(Result *result, QStringList *inTheWay)
    {
        const QList<MoveJournal::Member> &members = m_entry.members;
        if (!m_fromHere)
            return false;
        for (qsizetype i = 0; i < members.size(); ++i) {
            struct stat st
            {
            };
            if (m_places.at(i).trashed && !m_places.at(i).atOld &&
                ::fstatat(m_from.descriptor(), QFile::encodeName(members.at(i).name).constData(), &st,
                          AT_SYMLINK_NOFOLLOW) == 0 &&
                !HeldFolder::removeLeftPlaceholder(m_from.descriptor(), members.at(i).name))
                inTheWay->append(why(pathIn(m_from, members.at(i).name),
                                     MoveJournalText::tr("stands where a file of the record would go; it is not the "
                                                         "record's and stays where it is")));
        }
        if (!inTheWay->isEmpty())
            return false;
        bool whole = true;
        for (qsizetype i = 0; i < members.size(); ++i) {
            Place &place = m_places[i];
            if (!place.trashed)
                continue;
            int code = 0;
            if (!HeldFolder::renameToNew(m_files, place.inTrash, m_from, members.at(i).name, &code)) {
                qWarning() << "Cannot bring back from the trash:" << pathIn(m_files, place.inTrash)
                           << FileUtilities::systemText(code);
                inTheWay->append(why(pathIn(m_from, members.at(i).name), FileUtilities::systemText(code)));
                whole = false;
                continue;
            }
            place.trashed = false;
            place.atOld = true;
            *result = Result::Moved;
        }
        if (*result == Result::Moved)
            qDebug() << "MoveJournal: undid a removal to the trash cut short of" << pathIn(m_from, members.first().name);
        m_from.sync();
        m_files.sync();
        return whole;
    }

    // Removes the descriptions the program wrote whose file is not in the
    // trash, and what a kill left of a description before it had its name.
    void tidy()
    {
        if (!m_trashHere)
            return;
        bool removed = false;
        for (qsizetype i = 0; i < m_entry.members.size(); ++i) {
            const Place &place = m_places.at(i);
            const QByteArray tag = TrashJournal::tagOf(m_entry.token, int(i));
            struct stat read
            {
            };
            // The description read goes, as the file it is.
            if (!place.inTrash.isEmpty() && !place.trashed &&
                Trash::isTagged(m_info.descriptor(), place.inTrash, tag, &read))
                removed = MadeFileRemoval::removeIdentified(m_info.descriptor(),
                                                            QFile::encodeName(place.inTrash + Trash::infoSuffix()),
                                                            read.st_dev, read.st_ino,
                                                            true) == MadeFileRemoval::Outcome::Removed ||
                          removed;
            const QByteArray staged = QFile::encodeName(Trash::stagedName(tag));
            struct stat st
            {
            };
            if (::fstatat(m_info.descriptor(), staged.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                removed = ::unlinkat(m_info.descriptor(), staged.constData(), 0) == 0 || removed;
        }
        if (removed)
            m_info.sync();
    }

    QStringList whereTheFilesAre() const
    {
        QStringList lines;
        for (qsizetype i = 0; i < m_entry.members.size(); ++i) {
            const Place &place = m_places.at(i);
            if (place.trashed)
                lines << pathIn(m_files, place.inTrash);
            else if (place.atOld)
                lines << pathIn(m_from, m_entry.members.at(i).name);
        }
        return lines;
    }

    const MoveJournal::Entry &m_entry;
    HeldFolder &m_from;
    HeldFolder &m_files;
    HeldFolder &m_info;
    bool m_fromHere;
    bool m_trashHere;
    QList<Place> m_places;
};

} // namespace

MoveRecovery::Result TrashRecovery::putRight(const MoveJournal::Entry &entry, MoveRecovery::Outcome *outcome)
{
    HeldFolder from;
    HeldFolder files;
    HeldFolder info;
    const Found fromFound = MoveRecovery::findFolder(entry.from, &from);
    const Found filesFound = MoveRecovery::findFolder(entry.to, &files);
    const Found infoFound = MoveRecovery::findFolder(entry.info, &info);
    if (fromFound == Found::Away || filesFound == Found::Away || infoFound == Found::Away) {
        qDebug() << "MoveJournal: a removal cut short waits for its folders:" << entry.from.path << entry.to.path;
        return Result::Later;
    }
    Removal removal(entry, from, fromFound == Found::Here, files, info,
                    filesFound == Found::Here && infoFound == Found::Here);
    return removal.putRight(outcome);
}
