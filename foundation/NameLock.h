#pragma once

#include <QString>

#include <sys/types.h>

// A lock of the program's own on the file that a path names, taken only
// while the path still names that file: the file is opened, locked and then
// looked up again, and opened anew when another file took its name
// meanwhile. Every writer of a file that replaces it by a rename holds it
// around its last check and its rename, so that no other writer replaces the
// file between the two; a file that is replaced while a writer waits for the
// lock is seen as replaced. The temporary files of staged writes are held
// with it too, so that no other program takes them for abandoned.
//
// Its shape is one no other program uses: an open-file-description lock of
// the system (fcntl F_OFD_SETLK) on one fixed byte range far beyond the end
// of any file (kRangeStart, kRangeLength), apart from the recording's range
// (core/FileLock.h). It is taken as a read lock, which needs no write access
// (a colleague's record that the user may replace in a shared folder but not
// write), and then the range is asked for any other holder (F_OFD_GETLK): of
// two lockers, the one that asks second sees the first, so at most one goes
// on; two that see each other both let go and try again after a short wait
// of random length. So the locks other programs take never count as one of
// the program's: a backup's or a viewer's flock, shared or exclusive, never
// meets it, and an fcntl or lockf lock on a few bytes of the file neither.
//
// The lock is advisory and may be refused: a file system may keep no locks
// (ENOLCK on a network share without its lock service, ENOTSUP, ENOSYS,
// EINVAL), another program may hold an fcntl or lockf lock on the whole
// file (which covers the program's range: then no lock of the program's own
// can be told apart on that file), the path may name no regular file, or
// another copy of the program may hold the lock for longer than the writer
// waits. Then no lock is held and the caller goes on with its checks alone:
// a lock makes them one step with the rename where one can be had, and its
// absence never stops a write.
class NameLock
{
public:
    enum class State
    {
        Held,    // locked, and the path names the locked file
        NoLocks, // no lock can be had here: the system gives none, or another
                 // program's lock covers the whole file
        Absent,  // no file at the path
        Busy,    // another copy of the program kept it for the whole wait
        Failed   // not a regular file, or it cannot be opened
    };

    // The byte range of the lock.
    static constexpr off_t kRangeStart = (off_t(1) << 62) + 0x53617665; // far past any file's end
    static constexpr off_t kRangeLength = 23;

    // Opens the file at the path (not through a link, never waiting on a
    // pipe) and locks it, trying again for up to `waitMs` while another copy
    // of the program holds it.
    explicit NameLock(const QString &path, int waitMs = 0);
    // The same for the entry `name` of the folder open as `folderFd`.
    NameLock(int folderFd, const QString &name, int waitMs = 0);
    ~NameLock();
    NameLock(const NameLock &) = delete;
    NameLock &operator=(const NameLock &) = delete;

    State state() const { return m_state; }
    bool isHeld() const { return m_state == State::Held; }
    // Why it is not held (the system's reason); empty when held.
    QString error() const { return m_error; }
    // Lets go of the lock.
    void release();

    // Locks the open file `fd` (without waiting) and tells whether `path`
    // names it then: Held, NoLocks (the path names it, no lock can be had),
    // Busy (another holder has it) or Failed (the name leads elsewhere now).
    // The lock lasts as long as the file stays open.
    // An empty path: a file without a name yet (made with O_TMPFILE), held
    // before any other program can see it.
    static State lockOpenFile(int fd, const QString &path);
    // Whether an error number of the system's lock calls means that the
    // system gives no locks on that file (rather than that another holder
    // has it).
    static bool meansNoLocks(int code);
    // Whether the path names the file open as `fd` (the same device and
    // inode; a symbolic link at the path is not followed).
    static bool namesFile(const QString &path, int fd);

private:
    void take(int folderFd, const QByteArray &name, int waitMs);

    int m_fd = -1;
    State m_state = State::Failed;
    QString m_error;
};
