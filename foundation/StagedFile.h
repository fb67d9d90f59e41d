#pragma once

#include "foundation/FileAccess.h"
#include "foundation/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A file that a library writes to a path of its own, which takes the target's
// place only when the caller found it complete. It is how the program writes
// every file it replaces (FileUtilities::writeFileAtomically, the sidecars,
// the exports, and a record's filtered copy, which is a staged write of the
// record until it is saved or dropped):
//   - the target is resolved as the system resolves it (see
//     FileUtilities::writeDestination): through symbolic links the file a
//     link leads to is written and the link stays; another user's link is
//     not followed, in whatever folder it lies, and a target that
//     leads nowhere (a missing folder, a loop) is refused with that reason;
//   - the temporary file lies beside the file it replaces, hidden, under a
//     name that only these writes make: ".<name>.<8 hexadecimal digits>.part",
//     the digits drawn at random, or a shortened name with a hash of the full
//     one when the name would pass the system's limit; it is created at once,
//     readable by its owner only while it is written;
//   - a file that is write-protected (see FileUtilities::isWriteProtected),
//     or that the write guard refuses, is not replaced;
//   - the temporary file is written, synced, checked and renamed only
//     through the descriptor that created it (descriptor(), or
//     descriptorPath() for a library that takes a path), never opened again
//     by its name: anyone who may write the folder can put another file or a
//     link at that name meanwhile. Right before its rename the name must
//     still be that file (device and inode), or nothing is renamed and the
//     write is refused with the reason; after it the target must be that
//     file, or the write is refused likewise;
//   - commit() gives the file the replaced file's access (see FileAccess:
//     owner and group where the system allows, permission bits, access
//     control list, each as far as the file system keeps it), syncs it,
//     renames it in one step and syncs the folder; a new file gets the access
//     asked for, else the permissions the system gives new files; a file of
//     another user that becomes this user's is told (FileReport) once it has
//     taken the replaced file's place;
//   - the temporary file is held with the program's own lock (NameLock) by
//     its writer until it is committed or discarded, where a lock can be
//     had, and marked as this program's through its descriptor (an extended
//     attribute with a random token and the name's digits; none where the
//     file system keeps no extended attributes) before it has its name: it
//     is made without one (O_TMPFILE) and then linked at its name, so that
//     a kill never leaves it unmarked (where the file system makes no file
//     without a name, it is marked right after it is made). The temporary files of
//     earlier writes that no writer holds any more (a killed process) are
//     removed when a new write into their folder begins, whatever file it
//     writes, and at a listing of their folder (removeAbandonedIn): only
//     the user's own regular files right in the folder that carry the mark
//     made for their name;
//     where the lock cannot tell whether another copy of the program writes
//     one (no locks here, or a network or FUSE file system, which other
//     machines may share), only once nothing has changed it for a day.
// Unless committed, the temporary file is removed when the object ends.
class StagedFile
{
public:
    // Whose write it is: one that may be refused by the write guard; that
    // of the writer holding the file (a recording finishing its own file),
    // which the guard does not ask; or a draft that may replace the target
    // much later or become a file of its own (a record's filtered copy),
    // for which the guard and the protection are asked at commit() only.
    enum class Writer
    {
        Guarded,
        Holder,
        Draft
    };
    // `newFileMode`: the permission bits of the file when none is replaced;
    // -1 for the system's default for new files.
    explicit StagedFile(const QString &target, int newFileMode = -1, Writer writer = Writer::Guarded);
    // `newFileAccess`: the access of the file when none is replaced, e.g.
    // FileAccess::of(record).forNewFile() for a file made for a record; an
    // invalid one for the system's default for new files.
    StagedFile(const QString &target, const FileAccess &newFileAccess, Writer writer = Writer::Guarded);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // The path as given.
    QString target() const { return m_target; }
    // The file that is replaced: a link's target, else the target; absolute
    // and free of links (but for a link that is not followed, which is
    // replaced itself).
    QString destination() const { return m_destination; }
    // The temporary file's name beside the target; empty when no temporary
    // file could be made. Only for messages and for telling it apart: the
    // name is never opened again, since anyone who may write the folder can
    // put another file at it meanwhile. Writes go through descriptor().
    QString path() const { return m_path; }
    // The temporary file's own descriptor, open for reading and writing, as
    // it was created; -1 when no temporary file could be made or once it was
    // committed or discarded.
    int descriptor() const { return m_done ? -1 : m_fd; }
    // A path that names the file of descriptor() itself, whatever lies at its
    // name ("/proc/self/fd/<n>"): for libraries that take a path. Empty when
    // descriptor() is -1.
    QString descriptorPath() const;
    // Whether the temporary file is there to be written; otherwise error()
    // says why: the target leads nowhere (the missing folder named, or a
    // loop of links), the folder takes no new files (named, with the
    // system's reason), the file is write-protected, or the guard refuses it.
    bool isReady() const { return !m_path.isEmpty(); }
    QString error() const { return m_error; }

    // The file this one is made for (a record, for its sidecar): when the
    // file replaced belongs to another user, that user keeps their rights
    // only where they may read that file too (see FileAccess::readableBy),
    // so that no one gains a file about a record they may not read by
    // putting a file of their own at its name.
    void setMadeFor(const FileAccess &madeFor) { m_madeFor = madeFor; }

    // Gives the written temporary file its access and syncs its data; done
    // by commit() unless done before. A caller that replaces several files
    // together does it for all of them before the first rename, so that
    // none is replaced when one cannot be. False, with the reason, when the
    // replaced file belongs to another user whose access cannot be kept.
    bool prepare(QString *error = nullptr);
    // Replaces the destination with the temporary file in one step (see
    // above). With `unchangedSince` taken, only while the file there is still
    // the one stamped (a file gone meanwhile is written anew): the check and
    // the rename are made under the file's NameLock, so that no other writer
    // replaces it between the two. On failure the destination is as it was
    // (but where another program put a file of its own at the temporary
    // name between the last check and the rename), the temporary file is
    // removed (a draft's is kept) and `error` (when given) says why.
    // With the stamp, the file found unchanged is replaced as
    // commitReplacing() replaces it: no other file that takes the name
    // between the check and the rename.
    bool commit(QString *error = nullptr, const FileStamp &unchangedSince = FileStamp());
    // Replaces the file that the writer read or made, `expected` (its device
    // and inode, unchanged in size and time; a stamp of no file: none, the
    // name must be free), and
    // nothing else: the temporary file and the name are exchanged in one
    // step, and what came out at the temporary name must be that file (it
    // is removed then). Anything else that stands at the name by then (a
    // file, a link, a pipe, a folder another program put there) is put
    // back, only while the name still holds the temporary file, and the
    // write is refused with changedMeanwhile(). A free name is taken only
    // while it is free; the expected file gone meanwhile is written anew so.
    // Where the file system cannot exchange, the name is looked at right
    // before the rename. The access kept is the expected file's. Otherwise
    // as commit().
    bool commitReplacing(const FileStamp &expected, QString *error = nullptr);
    // The last commit() failed because another program had written,
    // replaced or created the file since the stamp was taken.
    bool changedMeanwhile() const { return m_changedMeanwhile; }
    // Moves the temporary file to a new path of its own, `target`, which it
    // never replaces: a file that appears there meanwhile makes it fail with
    // EEXIST. Across file systems the bytes are copied to a staged write
    // beside the target. The new file gets the access of a copy of the file
    // the target names (FileAccess::forCopy) and is asked of the write
    // guard. On failure the temporary file is kept.
    bool commitAsNew(const QString &target, QString *error = nullptr);
    // Removes the temporary file; the target stays as it was.
    void discard();

    // Removes what writes of the target that ended without commit or discard
    // (a killed program) left beside it: temporary files that this class
    // made (its mark, for their name), of the user's own, regular files in
    // the folder itself (never through a link), that no writer holds
    // locked, or, where the lock cannot tell (no lock can be had on them,
    // or the folder lies on a network or FUSE file system), that nothing
    // has changed for a day. Never a temporary file of a write of this
    // process; never a file without the mark (another program's, a user's
    // file named alike, one that an earlier version left).
    static void removeAbandonedTemporaries(const QString &target);
    // The same for every target in the folder: what interrupted writes of
    // any file there left. For a listing of the folder, and at the start
    // of every staged write into it. The folder's last name is not
    // followed when it is a link.
    static void removeAbandonedIn(const QString &folder);
    // The same in the folder open as `folderFd` (a descriptor of the folder
    // itself, as a listing opened it); it stays open.
    static void removeAbandonedIn(int folderFd);
    // What a library above keeps of the temporary files that look
    // abandoned: a file of a piece of work that a later start finishes (a
    // record's whole copy that a description names) is never removed by
    // the clean-up above while the hook says so. Called with the folder
    // (open), the file's name there and its device and inode; set once at
    // the start, called from any thread.
    using KeptHook = std::function<bool(int folderFd, const QByteArray &name, quint64 device, quint64 inode)>;
    static void setKeptHook(KeptHook hook);
    // Makes a temporary file for the file `name` right in the open folder
    // `folderFd`, through that descriptor alone, as the writes above make
    // theirs: a new file (nothing at the name followed or replaced),
    // readable by its owner only, held with the program's lock and marked,
    // so that what a killed write leaves is removed as theirs is. Its
    // descriptor, with its name in `made`; -1 with the system's error number
    // in `code`. Once it has taken its file's name, unmarkTemporary().
    static int makeTemporaryIn(int folderFd, const QString &name, QString *made, int *code = nullptr);
    // Takes the mark of a temporary file off the file open as `fd`.
    static void unmarkTemporary(int fd);
    // The mark the file open as `fd` carries as it is (empty: none), and
    // the same given back to it (an empty one takes any mark off): for a
    // step that marks a file for another name and may have to undo that.
    static QByteArray markOf(int fd);
    static void restoreMark(int fd, const QByteArray &mark);
    // A temporary name for the file `name` in the open folder `folderFd`,
    // of the form the writes above make, its digits drawn at random (no
    // file is made), and the file open as `fd` marked for it: a file of
    // this program's that is renamed to it and left there (a kill) is
    // removed as what an interrupted write left.
    static QString markForTemporaryName(int folderFd, const QString &name, int fd);
    // Removes the temporary files of every write of this process that is
    // neither committed nor discarded yet, each only while its name still
    // names the file made for it: for a program that ends without unwinding
    // (the objects' own clean-up never runs then), also while another thread
    // writes (it waits for the list at most 200 ms). The objects of those
    // writes must not be used afterwards but to be destroyed.
    static void discardLive();
    // The first part of the temporary names of the target's writes: the
    // folder, "/." and the name, or a shortened one with a hash.
    static QString stagingPrefix(const QString &target);
    // Whether a file name (no folder) has the form of this class's
    // temporary files.
    static bool isTemporaryName(const QString &fileName);

    // Renames `from` over `to` in one step and syncs the folder; false with
    // the system's reason. Calls the hook below as commit() does. With the
    // `descriptor` of the file made at `from`, only while `from` still names
    // that file, checked right before the rename (otherwise nothing is
    // renamed and `error` says why), and false with the reason when `to`
    // does not name it afterwards.
    static bool renameOver(const QString &from, const QString &to, QString *error = nullptr, int descriptor = -1);
    // Renames `from` to `to` only while nothing is at `to` (EEXIST
    // otherwise), also on file systems whose rename cannot say so itself:
    // there the name is taken first with an empty file, held locked
    // (NameLock) until the rename replaces it. What a program killed in
    // between leaves is no file at all for this: see below.
    // `descriptor` as above.
    static bool renameToNew(const QString &from, const QString &to, QString *error = nullptr, int descriptor = -1);
    // Whether the file at `path` is what a renameToNew() killed between
    // taking the name and its rename left: an empty regular file of the
    // user's own without any permission bits, as renameToNew() makes it
    // (where the file system keeps no such bits, any empty file of the
    // user's), that no
    // writer holds, or where the system gives no locks, one that nothing
    // has changed for a day. renameToNew() replaces it; any other file at
    // the name (a colleague's empty file, one the user made) stays.
    static bool isLeftByInterruptedRename(const QString &path);

    // For tests: called in commit() and the renames just before the rename,
    // with the temporary file and the destination.
    using RenameHook = std::function<void(const QString &staged, const QString &destination)>;
    static void setBeforeRenameHook(RenameHook hook);
    // For tests: called as soon as a temporary file has its name (the
    // constructor's, makeTemporaryIn()'s), with that name.
    using MadeHook = std::function<void(const QString &temporary)>;
    static void setMadeHook(MadeHook hook);

private:
    void begin();
    bool prepareWith(const FileAccess &replaced, const FileAccess &newFile, QString *error);
    bool fail(const QString &reason, QString *error);
    // The checks every commit makes first (not written yet, the guard, the
    // protection); false, with the write refused, when one fails.
    bool mayCommit(QString *error);
    // Whether `from` still names the file open as `descriptor` (-1: not
    // asked), before a rename to `to`; otherwise `error` says so.
    static bool stillNamed(const QString &from, const QString &to, int descriptor, QString *error);
    // Whether `to` names the file open as `descriptor` after a rename.
    static bool landed(const QString &to, int descriptor, QString *error);
    // renameToNew() once the hook was called.
    static bool renameToNewNow(const QString &from, const QString &to, QString *error, int descriptor);
    // The rename of commitReplacing(), once the checks are made.
    bool replaceOnly(const FileStamp &expected, QString *error);
    bool finishCommit();
    void releaseLock();
    // Committed elsewhere: the temporary file is no longer this object's.
    void forget();

    QString m_target;
    QString m_destination;
    QString m_path;
    QString m_error;
    int m_newFileMode = -1;
    FileAccess m_newFileAccess;
    FileAccess m_madeFor;
    Writer m_writer = Writer::Guarded;
    bool m_done = false;
    bool m_prepared = false;
    bool m_changedMeanwhile = false;
    // The destination is a link that is not followed: it is replaced as a
    // new file, whatever the file it leads to allows.
    bool m_replacesLink = false;
    int m_fd = -1;
    // The replaced file's owner and the new one, when the file changes hands.
    QString m_formerOwner;
    QString m_owner;
};
