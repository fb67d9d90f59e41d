#pragma once

#include "foundation/HeldFolder.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// A record is several files, and a move or a rename takes them one at a
// time: a program killed in between would leave the record file in one
// folder and its sidecar and log in the other for good. So every move
// (RecordFileGroup::moveTo, renameTo) is described first, and what a killed
// move left is put together again by whichever comes next of:
//   - the program's next start (start()): every description;
//   - the next listing of either folder in the records table
//     (finishCutMovesIn()): the descriptions that name that folder;
//   - the next move or rename of a record in either folder
//     (finishCutMovesOf()): those that name one of its two folders.
//
// Where the description lives: in the data folder's ".moves" folder, which
// the program makes for its user alone (0700) and opens only when it is
// the user's own and no link; one file per move, or one for a whole paste
// or drop (a Batch), named "<32 random hexadecimal digits>.move". It is made
// new (O_EXCL), marked as the program's (the extended attribute
// user.ambrel.staged, "ambrel-move-journal <digits>", where the file system
// keeps it), held with the program's lock (NameLock's shape) while its move
// runs, and synced, with its folder, before the first file moves; each
// further move of a paste is added to it and synced before its own first
// file moves (a paste adds the next few dozen at once, with one sync). It
// is removed after the last file moved and the folders were synced. A
// record's folders may be on a stick or a share, its files moved by
// another copy or another user: the description lies where only this user
// writes, and the next start finds it whichever folder is plugged in.
// A description of another user, a link, a file not of this shape (its
// name, its first line naming its digits, its mark where marks are kept)
// is never read, changed or removed; neither is one whose move is still
// running (its lock is held, by this process or another), and where the
// data folder gives no locks, one that changed less than a day ago.
//
// What it says: the two folders (their real path, device and inode), each
// file of the record in the order they move, the record file first, with
// its name before and after and what it was (kind, device, inode, owner,
// size, modification time), and what else stood in the first folder at a
// name the record claims and stays there (its pulse ranges, a twin record,
// what was left out), likewise.
//
// Finish or undo: the record file tells. Where it is at its new name (also
// as a second name, a move killed between its link and unlink), the move
// is finished: the files still at their old names follow it; else it is
// undone: the files already moved go back. Every file is judged by what
// the description says of it, at its own two names only: a file that is
// not the one described (another inode, another owner or kind) is someone
// else's and stays where it is, and so does everything else at the names
// the record claims. When anything that is not the record's stands at a
// name the record would claim in the folder it goes to (a colleague's file
// planted meanwhile), that way is not taken; where both ways are closed, or
// the record file is no longer the one described, nothing is moved and the
// user is told which files are where, to bring them together by hand. The
// work is done under the record's lock (NameLock), as moves are: a record
// another copy of the program saves or moves meanwhile is left for later.
//
// Inode numbers prove a file only where the file system keeps them. FAT
// and exFAT (the kernel's drivers, and FUSE drivers that give no numbers
// of their own: the top of the mount is inode 1) number files as they are
// looked up, and another mount gets another device number: there folders
// are taken by their path and files by their name, kind, owner, size and
// modification time (to two seconds, as FAT keeps it), all that such a
// file system has. NTFS (ntfs-3g), bindfs and the kernel's file systems
// keep them.
//
// A removal of records (or folders) to the trash is described the same way,
// one entry per record (kind kTrash): the record's folder, the trash's
// "files" and "info" folders, each file of the record as it was, and a
// token drawn at random; the whole removal's entries are written and
// synced before the first description in the trash. Each description in
// the trash carries the token and the file's index (Trash::Described::tag)
// and is written whole before it has a name: what the trash holds of a
// removal cut short is the program's only where it carries a token the
// journal names. The next finder finishes a record whose record file is in
// the trash (the rest follow it, under the names their descriptions took),
// else undoes it (what went comes back), and removes every description of
// the program's whose file is not in the trash.
//
// A paste, a drop or a removal also writes, before its first entry, what
// it was as a whole: how many records, into which folder, from which
// folders. The records not described stayed where they were, so the
// finder can tell how many arrived and how many stayed.
//
// The names a description gives (of a record's files, of what stays) are
// plain entries of their folders: a name that
// is empty, ".", "..", or holds a "/" or a NUL makes the whole description
// one that is not acted on; it is left as it is, and the user is told once.
//
// What the finders put right is told in one box for all (StartReport): at
// the start with the rest of the start's report, later in one box of its
// own. Only what the user must know: a paste or a removal cut short midway
// (how many records went, how many stayed, and where), and records whose
// files could not be brought together (where they are). A record whole in
// one folder is no news, and a folder that was moved since (the described
// device and inode found among the folders beside its old path) is used
// where it is now.
//
// A description that cannot be written (no data folder, a full disk) does
// not stop the move: it goes on as it always did, and the debug output
// says so.
class MoveJournal
{
public:
    // A file as it was when the move began.
    struct Identity
    {
        quint32 mode = 0; // the kind of file (S_IFMT bits) and permissions
        quint64 device = 0;
        quint64 inode = 0;
        quint32 uid = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds since the epoch
    };
    static Identity identityOf(const struct stat &st);
    // A folder of a move as it was when the move began: its path free of
    // links, and whether its file system keeps inode numbers.
    struct Folder
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        bool numbersKept = true;
    };
    struct Member
    {
        QString name;
        QString newName;
        Identity identity;
    };
    struct Stay
    {
        QString name;
        Identity identity;
    };
    // One move of files from one folder into another (or into the same one,
    // renamed). `kind` says how a cut one is put right: kMove for a
    // record's move or rename, kTrash for its removal to the trash (`to`
    // is the trash's "files", `info` its "info", `token` the entry's own,
    // which tags the descriptions in the trash); descriptions of other kinds
    // are kept for the code that knows them.
    struct Entry
    {
        QString kind;
        Folder from;
        Folder to;
        QList<Member> members; // the record file first
        QList<Stay> stays;
        Folder info;
        QByteArray token;
    };
    static const char kMove[];
    static const char kTrash[];

    // A paste, a drop or a removal as a whole: `action` kPaste or kRemoval,
    // how many records (and folders) it took, the folder they go to (none
    // for a removal) and the folders they came from.
    struct Whole
    {
        QByteArray id;
        QString action;
        int count = 0;
        Folder to;
        QList<Folder> sources;
    };
    static const char kPaste[];
    static const char kRemoval[];

    // Whether the name is a plain entry of a folder: not empty, ".", "..",
    // and without "/" and NUL.
    static bool isPlainName(const QString &name);

    // The description of the move of the files `names` (first -> second) of
    // `from` into `to`, with what stands at the names `stays` of `from`, as
    // they are now (or as `seen` says, where it names them: looked at just
    // before). False when a folder cannot be asked or a file is gone. Each
    // folder is looked at once for all the entries of one description.
    bool describe(const QString &kind, const HeldFolder &from, const HeldFolder &to,
                  const QList<QPair<QString, QString>> &names, const QStringList &stays, Entry *entry,
                  const QHash<QString, Identity> *seen = nullptr);
    // The folder as a description names it; false when it cannot be asked.
    bool describeFolder(const HeldFolder &held, Folder *folder);
    // What the action is as a whole, written right after the description's
    // first line when it is made (and again in the next one, should this
    // one be kept: keep()).
    void setWhole(const Whole &whole);

    MoveJournal() = default;
    ~MoveJournal();
    MoveJournal(MoveJournal &&other) noexcept;
    MoveJournal &operator=(MoveJournal &&other) noexcept;
    MoveJournal(const MoveJournal &) = delete;
    MoveJournal &operator=(const MoveJournal &) = delete;

    // Writes the entry and syncs it (the description is made at the first
    // entry); false when it could not (the move goes on undescribed).
    bool add(const Entry &entry);
    // Writes the entry without the sync: a move described ahead of its
    // turn (a paste describes the next few dozen of its moves at once).
    // settle() then writes every entry so far to the disk in one write and
    // one sync, before the first of their files moves.
    bool addAhead(const Entry &entry);
    bool settle();
    // The moves described have ended and their folders are synced: the
    // description goes. Also when the object ends.
    void close();
    // The moves described did not end as they should (a file could not be
    // moved back): the description stays for the next finder, and the
    // next add() begins another.
    void keep();
    bool isOpen() const { return m_fd >= 0; }

    // Where the descriptions are kept: the ".moves" folder of the data
    // folder, made when missing. Until it is set, moves are not described.
    // At the program's start: sets it and finishes or undoes every move
    // that a killed program left (see above).
    static void start(const QString &dataFolder);
    // Sets the folder only; an empty path stops the descriptions.
    static void setDataFolder(const QString &dataFolder);
    static QString folder();
    // Finishes or undoes what killed moves left: every one, those that name
    // the open folder `folderFd` (a listing's), or those that name either
    // folder. The number of moves after which files were moved.
    static int finishCutMoves();
    static int finishCutMovesIn(int folderFd);
    static int finishCutMovesOf(const HeldFolder &a, const HeldFolder &b);

private:
    bool open();
    // Writes the entries added ahead (not synced).
    bool writeAhead();

    int m_fd = -1;
    int m_folderFd = -1;
    QString m_name;
    bool m_synced = false;                            // the file's name is on the disk
    bool m_unsettled = false;                         // entries written since the last sync
    QHash<QPair<quint64, quint64>, Folder> m_folders; // described, by device and inode
    QByteArray m_whole;                               // the whole's lines, empty for none
    QByteArray m_ahead;                               // entries added ahead, not written yet
};
