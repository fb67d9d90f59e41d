#pragma once

#include "foundation/HeldFolder.h"
#include "foundation/Trash.h"
#include "records/MoveJournal.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The files that belong to one recording, found in the record's folder:
//   - the record file itself (for example "2024.03.01-10.15.30.123.edf");
//   - its sidecar, the record file name followed by ".settings";
//   - the record's complete base name followed by ".raw.bdf",
//     ".raw.bdf.settings", ".tdf", ".log", ".cnd" or ".pdf".
// Names are compared ignoring case. A folder may hold other records (EDF or
// BDF) whose base name is the same up to the case ("a.EDF", "a.bdf" or
// "A.edf" beside "a.edf"); such records claim names of each other's groups.
// A name that only this record claims with exactly that spelling, or that no
// other record claims in any case, is this record's; a name that another
// record claims as well ("a.log" beside "a.edf" and "a.EDF") is a member of
// neither group, so that no action on one record moves or trashes a file
// of the other. Nothing else is a member: not the pulse-range file
// (base + "-bp.csv"), not the signal PDF (base + "-signal.pdf"), not another
// record that merely starts with the same text ("a.b.edf" beside "a.edf"),
// not a provider's filtered copy.
//
// Every member but the ".pdf" report holds recorded data.
//
// A member is a regular file, or a symbolic link of the user's own or the
// superuser's that leads to one, through links of theirs alone. Whatever
// else stands at a name of the group (another user's symbolic link, which is
// never followed, wherever it lies, also at the end of a chain of the user's
// own links; a pipe, a device, a socket, a folder, a link that leads
// nowhere) is no file of the record: it is left out (see leftOut()), and
// nothing that acts on the group reads, copies, packs, moves or trashes it;
// it stays where it is.
//
// The folder is opened once, at construction, by the same rule for links
// (FileUtilities::openFolder): a folder whose path passes through another
// user's link has no members, and the record's name is left out with the
// reason. The folder is held and listed then; the moves work on that list,
// in that folder, whatever its path leads to by then.
class RecordFileGroup
{
public:
    // The names of a folder listed once, found by their name in any case
    // (case-folded): what a record's names are looked up in, so that the
    // work for one record does not grow with the folder.
    class FolderIndex
    {
    public:
        explicit FolderIndex(const HeldFolder &folder);
        // Every name of the folder that is `name` in some case.
        QStringList spellingsOf(const QString &name) const;
        void add(const QString &name);
        void remove(const QString &name);

    private:
        QHash<QString, QStringList> m_names;
    };

    // One action on many records (a paste, a drop, a removal to the trash):
    // each folder is listed once and kept up to date with the moves made
    // through it, and each folder changed is synced once, by sync() (or when
    // the batch ends). What another program puts in a folder after its
    // listing is not seen by the checks before a move; the moves themselves
    // never replace it. A removal opens each trash once, and the records
    // described in it first (describeInTrash()) have their descriptions
    // written to the disk by one sync before the first move.
    //
    // Its moves are described in one description (MoveJournal), which goes
    // once their folders are synced.
    class Batch
    {
    public:
        Batch() = default;
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        // The folder at the path, opened at the first ask (HeldFolder) and
        // then the same folder whatever its path leads to by now; on the
        // batch's descriptor (HeldFolder::shared()).
        HeldFolder folder(const QString &path);
        // The listing of the folder, made at the first ask.
        FolderIndex &listing(const HeldFolder &folder);
        // `name` in `from` became `newName` in `to`.
        void moved(const HeldFolder &from, const QString &name, const HeldFolder &to, const QString &newName);
        // Writes the entries of every folder changed to the disk; removes
        // the descriptions written ahead that no move took; then the
        // description of the moves so far goes.
        void sync();
        FolderSyncs &syncs() { return m_syncs; }
        // The trash that takes the entries of the held folder (open), opened
        // once for every folder it takes.
        std::shared_ptr<Trash> trashFor(const HeldFolder &folder);
        MoveJournal &journal() { return m_journal; }
        // The folder's listing is made again at the next ask (files moved
        // in it by other means).
        void relist(const HeldFolder &folder);
        // Whether either folder is looked at for the first time in this
        // batch (for what killed moves left there).
        bool firstLookAt(const HeldFolder &a, const HeldFolder &b);
        // What the action is as a whole (MoveJournal::Whole): `action`
        // MoveJournal::kPaste or kRemoval, how many records (and folders)
        // it takes, into which folder (none for a removal) and from which
        // folders. Before its first move is described.
        void describeWhole(const QString &action, int count, const QString &target, const QStringList &sources);
        // A folder's key in the batch's tables: its device and inode.
        static QPair<quint64, quint64> keyOf(const HeldFolder &folder);

    private:
        friend class RecordFileGroup;
        // A description written ahead for the entry `name` of a folder.
        struct Ahead
        {
            std::shared_ptr<Trash> trash;
            Trash::Described described;
        };
        using EntryKey = QPair<QPair<quint64, quint64>, QString>;

        QHash<QPair<quint64, quint64>, std::shared_ptr<FolderIndex>> m_listings;
        QHash<QString, std::shared_ptr<HeldFolder>> m_folders;
        QHash<QPair<quint64, quint64>, std::shared_ptr<Trash>> m_trashes;
        QHash<EntryKey, Ahead> m_ahead;
        // A move described ahead for the record file `name` of a folder:
        // the folder it goes to and its files then.
        struct MoveAhead
        {
            QPair<quint64, quint64> to;
            QStringList names;
        };
        QHash<EntryKey, MoveAhead> m_movesAhead;
        // The removals to the trash described in the journal, by the record
        // file of a folder: their tokens.
        QHash<EntryKey, QByteArray> m_trashAhead;
        QSet<QPair<quint64, quint64>> m_lookedAt;
        MoveJournal m_journal;
        FolderSyncs m_syncs;
    };

    // `batch`: the action on many records this one is part of (see Batch);
    // it must outlive the group.
    explicit RecordFileGroup(const QString &recordPath, Batch *batch = nullptr);

    // The record file's absolute path, its folder (absolute, without a
    // trailing "/") and its complete base name ("a.b" for "a.b.edf").
    QString recordPath() const { return m_folder + QLatin1Char('/') + m_fileName; }
    QString folder() const { return m_folder; }
    QString baseName() const { return m_baseName; }

    // The members present on disk: the record file first, then the sidecar,
    // then the others in the folder's name order.
    QStringList names() const { return m_names; }
    // What stands at a name of the group without being a file of the record,
    // and why (words for the user: "a pipe", "another user's link, which is
    // not followed", ...), in the folder's name order.
    struct LeftOut
    {
        QString name;
        QString reason;
    };
    QList<LeftOut> leftOut() const { return m_leftOut; }
    // The same as lines for a message: the path, then the reason in brackets.
    QStringList leftOutLines() const;
    // Every name of the group that is taken in the folder: the members and
    // what was left out.
    QStringList takenNames() const;
    // What stands in the folder at a name that the record would claim were
    // its base name newBase (see claims()), other than what is taken by the
    // record itself now: paths in the folder. A rename or a copy to that
    // name needs it empty, so that nothing there becomes one of the record's
    // files.
    QStringList takenFor(const QString &newBase) const;
    QStringList paths() const;
    bool hasRecordFile() const { return !m_names.isEmpty() && m_names.first() == m_fileName; }
    // The record file's path for a message that it is missing, with the
    // reason in brackets when something else stands at its name or its
    // folder is not opened.
    QString recordLine() const;

    // Whether a file name (not a path) of this folder belongs to the group,
    // present or not.
    bool matches(const QString &fileName) const;
    // Whether the member holds recorded data (all but the ".pdf" report).
    bool holdsRecordedData(const QString &fileName) const;
    QStringList recordedDataNames() const;

    // The moves and the rename refuse a group whose record file is missing
    // (its path is then the one listed in failed, with the reason when
    // something else stands there). What was left out stays where it is.
    //
    // Moves every member into the folder under its own name, all or nothing.
    // Nothing moves while anything stands there at a name that the record
    // claims (see claims(): any of its files' names in any case, its pulse
    // ranges, a record of its name up to the case), whether the record has
    // such a file now or not: the path of what stands there is appended to
    // `taken` (to failed when `taken` is null), also where the record has a
    // file of that name here. A missing target folder fails every member;
    // one that cannot be opened for another reason (another user's link on
    // its path) is listed with the reason.
    //
    // The target folder is opened by the rule for links and held; the
    // check and the moves are made while the record is locked (NameLock)
    // against other copies of the program, and no move replaces what
    // appears at its name meanwhile (HeldFolder::renameToNew). When a move
    // fails on the way, the members already moved are moved back. The move
    // is described before its first file moves (MoveJournal), and what
    // killed moves in either folder left is put right before it begins. On failure
    // the paths of the files that could not be moved (and of any that could
    // not be moved back, at their new place) are appended to failed. Moving
    // into the group's own folder does nothing and succeeds.
    bool moveTo(const QString &targetFolder, QStringList *failed = nullptr, QStringList *taken = nullptr);
    // With a batch: describes the move into the folder ahead of moveTo(),
    // which then writes it to the disk, with the others described ahead
    // meanwhile, in one sync before its first file moves. A paste of many
    // records describes the next few dozen at once, not one sync for each
    // record. What killed moves in either folder left is put right first.
    // False when it is not described now (moveTo() describes it then).
    bool describeMoveTo(const QString &targetFolder);
    // Renames every member in its folder for the base name newBase (only the
    // leading base name of each changes: "f.edf.settings" of "f" renamed to
    // "g" is "g.edf.settings"), all or nothing and on the same terms as
    // moveTo(): nothing is renamed while takenFor(newBase) is not empty, and
    // what stands at the new names is listed in `taken`.
    bool renameTo(const QString &newBase, QStringList *failed = nullptr, QStringList *taken = nullptr);
    // A member's name for the base name newBase.
    QString nameFor(const QString &member, const QString &newBase) const;

    // Moves every member to the user's trash (Trash) from the folder held,
    // all or nothing in the same way: when one member cannot be trashed, or
    // the folder's path no longer leads to the folder held (the folder moved
    // or replaced meanwhile: listed in failed with the reason), those already
    // trashed are brought back into the folder held. A member that cannot be
    // brought back stays in the trash (nothing is deleted) and is listed in
    // failed with the other failures. The members' descriptions are written
    // first and reach the disk together before the first move; the folders
    // changed are synced at the end, or with a batch at its end. The removal
    // is described in the move journal before the first description (see
    // MoveJournal.h): a kill on the way is put right by the next finder.
    bool moveToTrash(QStringList *failed = nullptr);
    // With a batch: writes the members' descriptions into the trash ahead of
    // moveToTrash(), which then takes them. A removal of many records
    // describes every record first, so that one sync writes all their
    // descriptions to the disk, not one sync per record. False when the
    // trash cannot be opened or a description cannot be written (then
    // moveToTrash() tries again, and tells why).
    bool describeInTrash();
    // Describes the removal of every record of one batch in the move journal
    // (MoveJournal.h), one sync for all, before the first of them is
    // described in the trash (describeInTrash(), which else describes its
    // record's removal there itself, one sync for each record).
    static void describeRemovals(const QList<RecordFileGroup *> &groups);
    // The record's folder, held since construction (or since the last move).
    const HeldFolder &heldFolder() const { return m_held; }

    // Whether the file name, in any case, is one of the names of the files
    // of the record named recordFileName (its file, its sidecar, its raw
    // data, ...; see above), whatever other records its folder holds: a file
    // of that name would be taken for one of them. `recordedDataOnly`: not
    // the ".pdf" report.
    static bool isNameOf(const QString &recordFileName, const QString &fileName, bool recordedDataOnly = false);
    // Whether the file name is another record (EDF or BDF, any case) whose
    // base name is the record's up to the case: beside it, the two records
    // would claim the same files.
    static bool isTwinOf(const QString &recordFileName, const QString &fileName);
    // Whether a file of that name beside the record named recordFileName
    // would be taken for one of the record's, or stands in its way: a name
    // of its files (isNameOf), its pulse ranges (base + "-bp.csv", which the
    // record page reads as the record's), in any case, or a twin record
    // (isTwinOf).
    static bool claims(const QString &recordFileName, const QString &fileName);
    // Whether the path names a file of the record as isNameOf() says, in the
    // record's folder, the path and the folder each as written or as
    // resolved (see spellings()).
    static bool isFileOf(const QString &recordPath, const QString &path, bool recordedDataOnly = false);
    // The absolute forms of a path to compare with another: as written (with
    // "." and ".." taken away) and as resolved (symbolic links and ".."
    // resolved as far as the path exists); one when both are the same.
    static QStringList spellings(const QString &path);

private:
    // A line of a failed move: the path and the system's reason, as the
    // boxes that list them read it.
    static QString withReason(const QString &path, int code);
    // What stands at the paths in a held folder, other than what the
    // record itself has at them (`own`), that a record named recordFileName
    // would claim.
    // Placeholders that moves cut short left at those names are removed
    // first (HeldFolder::removeLeftPlaceholder); a name that is another
    // name of the file moved to it (`movedTo`: its name there and the file
    // itself, a move cut short between link and unlink) is none.
    QStringList claimedIn(const HeldFolder &folder, FolderIndex &index, const QString &recordFileName,
                          const QStringList &own, const QHash<QString, QString> &movedTo = {}) const;
    // The listing of the held folder: the batch's, or the group's own.
    FolderIndex &indexOf(const HeldFolder &folder, std::shared_ptr<FolderIndex> *own) const;
    // Renames the members to their new names in `to` (the names given by
    // `rename`), all or nothing; the record held locked meanwhile.
    bool moveMembers(const HeldFolder &to, FolderIndex &toIndex, const std::function<QString(const QString &)> &rename,
                     QStringList *failed, QStringList *taken);
    // Writes the entries of the folders a move changed to the disk: at
    // once, or with the batch's other folders at its end.
    void syncFolders(const HeldFolder &to, bool sameFolder);
    // Puts right what killed moves in the record's folder or `other` left
    // (MoveJournal::finishCutMovesOf); the group is listed again when
    // files moved.
    void finishCutMoves(const HeldFolder &other);
    // Describes the move of the members to `to` (names given by `rename`)
    // in the journal; a move that cannot be described goes on undescribed.
    // `ahead`: written without the sync (MoveJournal::addAhead).
    bool describeMove(MoveJournal &journal, const HeldFolder &to, const FolderIndex &fromIndex,
                      const std::function<QString(const QString &)> &rename, bool ahead = false) const;
    // Whether the move into `to` was described ahead (describeMoveTo()) as
    // it is now; then that description is written to the disk.
    bool takeMoveAhead(const HeldFolder &to);
    // The token of the record's removal into the trash in the journal of
    // its batch (there must be one): the one written before, or written now
    // (`ahead`: without the sync). Empty where it cannot be described.
    QByteArray trashToken(Trash &trash, bool ahead);

    HeldFolder m_held;
    Batch *m_batch = nullptr;
    // The listing of the record's folder when no batch keeps it.
    std::shared_ptr<FolderIndex> m_index;
    QString m_folder;
    QString m_fileName;
    QString m_baseName;
    // The other records of the folder whose base name is this one's up to the case.
    QStringList m_twins;
    QStringList m_names;
    QList<LeftOut> m_leftOut;
    // What stood at each name of the group when it was listed.
    QHash<QString, MoveJournal::Identity> m_seen;
};
