#pragma once
// Another process that holds a lock of the system on a file: a child of the
// test that takes it (FileLock's whole-file lock, the recording's lock as a
// recording program holds it on its EDF file, or any lock a function takes)
// and holds it until the holder is released. Then the child ends and the
// kernel lets go of the lock, as it does when that program ends or dies.

#include "KrFileSetups.h"

#include "core/FileLock.h"

#include <QString>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krtest {

class LockHolder
{
public:
    // Takes the lock in the child; true when the child holds it. What it
    // opens stays open until the child ends.
    using TakeLock = std::function<bool()>;

    // FileLock's write lock on the whole file.
    explicit LockHolder(const QString &path)
        : LockHolder(TakeLock([path] { return (new FileLock)->take(path) == FileLock::Result::Taken; }))
    {
    }
    // The recording's lock, as a recording program holds it on its EDF file.
    static TakeLock recordingLock(const QString &path)
    {
        return [path] { return (new FileLock)->takeRecordingLock(path) == FileLock::Result::Taken; };
    }

    explicit LockHolder(const TakeLock &takeLock)
    {
        int ready[2] = {-1, -1};
        int done[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0)
            return;
        m_child = forkAlone();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            const char taken = takeLock() ? 1 : 0;
            if (::write(ready[1], &taken, 1) != 1)
                ::_exit(1);
            char c = 0;
            while (::read(done[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        char taken = 0;
        m_held = m_child > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 1;
        ::close(ready[0]);
        m_done = done[1];
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Whether the child took the lock and holds it.
    bool isHeld() const { return m_held; }
    pid_t child() const { return m_child; }

    // The child ends (normally, or killed when `kill`) and the lock goes with it.
    void release(bool kill = false)
    {
        if (m_child > 0 && kill)
            ::kill(m_child, SIGKILL);
        if (m_done >= 0)
            ::close(m_done);
        m_done = -1;
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        m_held = false;
    }

private:
    pid_t m_child = -1;
    int m_done = -1;
    bool m_held = false;
};

} // namespace krtest
