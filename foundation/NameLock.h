#pragma once

#include <QString>

// An exclusive lock of the system (flock) on the file that a path names,
// taken only while the path still names that file: the file is opened, locked
// and then looked up again, and opened anew when another file took its name
// meanwhile. Every writer of a file that replaces it by a rename holds it
// around its last check and its rename, so that no other writer replaces the
// file between the two; a file that is replaced while a writer waits for the
// lock is seen as replaced.
//
// The lock is advisory and may be refused: a file system may keep no locks
// (ENOLCK on a network share without its lock service, ENOTSUP, ENOSYS), the
// path may name no regular file, or another program may hold the lock for
// longer than the writer waits. Then no lock is held and the caller goes on
// with its checks alone: a lock makes them one step with the rename where
// the system gives one, and its absence never stops a write.
class NameLock
{
public:
    enum class State
    {
        Held,    // locked, and the path names the locked file
        NoLocks, // the system gives no lock here
        Absent,  // no file at the path
        Busy,    // another holder kept it for the whole wait
        Failed   // not a regular file, or it cannot be opened
    };

    // Opens the file at the path (not through a link, never waiting on a
    // pipe) and locks it, trying again for up to `waitMs` while another
    // holder has it.
    explicit NameLock(const QString &path, int waitMs = 0);
    ~NameLock();
    NameLock(const NameLock &) = delete;
    NameLock &operator=(const NameLock &) = delete;

    State state() const { return m_state; }
    bool isHeld() const { return m_state == State::Held; }
    // Why it is not held (the system's reason); empty when held.
    QString error() const { return m_error; }
    // Lets go of the lock.
    void release();

    // Locks the open file `fd` (exclusive, without waiting) and tells
    // whether `path` names it then: Held, NoLocks (the path named it, the
    // system gives no lock), Busy or Failed (the name leads elsewhere now).
    static State lockOpenFile(int fd, const QString &path);
    // Whether an error number of flock means that the system gives no locks
    // on that file (rather than that another holder has it).
    static bool meansNoLocks(int code);

private:
    int m_fd = -1;
    State m_state = State::Failed;
    QString m_error;
};
