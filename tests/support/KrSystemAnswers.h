#pragma once
// The answers file systems and shares give to the steps of a write, made on
// demand for a test: locks refused as on a network share without its lock
// service (ENOLCK), modes and owners a file system cannot hold (ENOSYS from
// a FUSE FAT driver, EPERM from the kernel's FAT and exFAT drivers or for
// files shown as another user's), access control lists it does not keep
// (ENOTSUP). Also a pause after each file the process creates and one just
// before each rename, in which a test acts as another program would (puts a
// link at the name), and a budget of bytes the process may read, past which
// every read fails (EIO) and the excess is noted. The calls are answered in this process: the
// test program defines them, and every caller in it (the program's
// libraries are linked in) reaches these, which pass the call on to the
// system unless an answer is set. Include this header in one source file of
// a test program only.

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace krtest {

struct SystemAnswers
{
    int locks = 0;     // error number for flock() and fcntl()'s lock commands, 0: the system's answer
    int fchmod = 0;    // for fchmod()
    int fchown = 0;    // for fchown()
    int aclSetFd = 0;  // for acl_set_fd()
    // Called after each open() that created a file (O_CREAT asked, and the
    // file was not there before), with its path as given.
    std::function<void(const char *path)> afterCreate;
    // Called in rename() just before the system renames, with both names.
    std::function<void(const char *from, const char *to)> beforeRename;
    // The bytes the process may read with read() in all, -1: no limit.
    long long readBudget = -1;
};

inline SystemAnswers &systemAnswers()
{
    static SystemAnswers answers;
    return answers;
}

// What read() has read since the budget was set, and whether a read was
// refused for passing it.
inline std::atomic<long long> &bytesRead()
{
    static std::atomic<long long> total{0};
    return total;
}
inline std::atomic<bool> &budgetPassed()
{
    static std::atomic<bool> passed{false};
    return passed;
}

// Sets the answers while it lives.
class AnswersSet
{
public:
    explicit AnswersSet(const SystemAnswers &answers) : m_saved(systemAnswers())
    {
        bytesRead() = 0;
        budgetPassed() = false;
        systemAnswers() = answers;
    }
    ~AnswersSet() { systemAnswers() = m_saved; }
    AnswersSet(const AnswersSet &) = delete;
    AnswersSet &operator=(const AnswersSet &) = delete;

private:
    SystemAnswers m_saved;
};

template <typename Function>
Function systemCall(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

inline bool isLockCommand(int command)
{
    return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
           command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

// Opens as `open` does and calls the pause when the open created the file
// (O_CREAT asked, nothing at the path before), not again for what the pause
// itself creates.
template <typename Open>
int pausedAfter(int dirfd, const char *path, int flags, const Open &open)
{
    static thread_local bool inPause = false;
    const auto &pause = systemAnswers().afterCreate;
    struct stat st {};
    const bool creates = (flags & O_CREAT) && pause && !inPause && ::fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) != 0;
    const int fd = open();
    if (fd >= 0 && creates) {
        const int code = errno;
        inPause = true;
        pause(path);
        inPause = false;
        errno = code;
    }
    return fd;
}

} // namespace krtest

extern "C" {

int flock(int fd, int operation)
{
    if (const int error = krtest::systemAnswers().locks) {
        errno = error;
        return -1;
    }
    static const auto real = krtest::systemCall<int (*)(int, int)>("flock");
    return real(fd, operation);
}

int fcntl(int fd, int command, ...)
{
    va_list list;
    va_start(list, command);
    void *argument = va_arg(list, void *);
    va_end(list);
    if (krtest::isLockCommand(command)) {
        if (const int error = krtest::systemAnswers().locks) {
            errno = error;
            return -1;
        }
    }
    static const auto real = krtest::systemCall<int (*)(int, int, ...)>("fcntl");
    return real(fd, command, argument);
}

// The mode of an open() that may create a file, from its variable
// arguments.
#define KR_CREATION_MODE(mode, flags)                                                                                  \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & (O_CREAT | __O_TMPFILE)) {                                                                           \
        va_list list;                                                                                                  \
        va_start(list, flags);                                                                                         \
        mode = va_arg(list, mode_t);                                                                                   \
        va_end(list);                                                                                                  \
    }

int open(const char *path, int flags, ...)
{
    KR_CREATION_MODE(mode, flags)
    static const auto real = krtest::systemCall<int (*)(const char *, int, ...)>("open");
    return krtest::pausedAfter(AT_FDCWD, path, flags, [&] { return real(path, flags, mode); });
}

int openat(int dirfd, const char *path, int flags, ...)
{
    KR_CREATION_MODE(mode, flags)
    static const auto real = krtest::systemCall<int (*)(int, const char *, int, ...)>("openat");
    return krtest::pausedAfter(dirfd, path, flags, [&] { return real(dirfd, path, flags, mode); });
}

ssize_t read(int fd, void *buffer, size_t count)
{
    static const auto real = krtest::systemCall<ssize_t (*)(int, void *, size_t)>("read");
    const long long budget = krtest::systemAnswers().readBudget;
    if (budget >= 0 && krtest::bytesRead() + (long long)count > budget) {
        // As much as the budget leaves; then nothing more.
        count = size_t(budget > krtest::bytesRead() ? budget - krtest::bytesRead() : 0);
        if (count == 0) {
            krtest::budgetPassed() = true;
            errno = EIO;
            return -1;
        }
    }
    const ssize_t n = real(fd, buffer, count);
    if (budget >= 0 && n > 0)
        krtest::bytesRead() += n;
    return n;
}

int rename(const char *from, const char *to)
{
    if (const auto &pause = krtest::systemAnswers().beforeRename)
        pause(from, to);
    static const auto real = krtest::systemCall<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

int fchmod(int fd, mode_t mode)
{
    if (const int error = krtest::systemAnswers().fchmod) {
        errno = error;
        return -1;
    }
    static const auto real = krtest::systemCall<int (*)(int, mode_t)>("fchmod");
    return real(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group)
{
    if (const int error = krtest::systemAnswers().fchown) {
        errno = error;
        return -1;
    }
    static const auto real = krtest::systemCall<int (*)(int, uid_t, gid_t)>("fchown");
    return real(fd, owner, group);
}

int acl_set_fd(int fd, acl_t acl)
{
    if (const int error = krtest::systemAnswers().aclSetFd) {
        errno = error;
        return -1;
    }
    static const auto real = krtest::systemCall<int (*)(int, acl_t)>("acl_set_fd");
    return real(fd, acl);
}

} // extern "C"
