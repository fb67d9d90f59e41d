#pragma once
// The answers file systems and shares give to the steps of a write, made on
// demand for a test: a lock refused as on a network share without its lock
// service (ENOLCK), modes and owners a file system cannot hold (ENOSYS from
// a FUSE FAT driver, EPERM from the kernel's FAT and exFAT drivers or for
// files shown as another user's), access control lists it does not keep
// (ENOTSUP). The calls are answered in this process: the test program
// defines them, and every caller in it (the program's libraries are linked
// in) reaches these, which pass the call on to the system unless an answer
// is set. Include this header in one source file of a test program only.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace krtest {

struct SystemAnswers
{
    int flock = 0;     // error number for flock(), 0: the system's answer
    int fchmod = 0;    // for fchmod()
    int fchown = 0;    // for fchown()
    int aclSetFd = 0;  // for acl_set_fd()
    // A device that stores other bytes than it was given: pwrite() to a file
    // whose path contains this text stores the byte at the file offset
    // `damagedOffset` with its bits flipped, and answers that it wrote what
    // it was given; nullptr: every byte as given.
    const char *damagedFile = nullptr;
    long long damagedOffset = -1;
};

inline SystemAnswers &systemAnswers()
{
    static SystemAnswers answers;
    return answers;
}

// Sets the answers while it lives.
class AnswersSet
{
public:
    explicit AnswersSet(const SystemAnswers &answers) : m_saved(systemAnswers()) { systemAnswers() = answers; }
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

using PwriteCall = ssize_t (*)(int, const void *, size_t, off_t);

// pwrite() as the answers say (see SystemAnswers::damagedFile).
inline ssize_t answeredPwrite(PwriteCall real, int fd, const void *data, size_t count, off_t offset)
{
    const SystemAnswers &answers = systemAnswers();
    const long long at = answers.damagedOffset;
    if (answers.damagedFile && at >= offset && at < offset + static_cast<long long>(count)) {
        char link[64];
        char path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = ::readlink(link, path, sizeof path - 1);
        if (length > 0) {
            path[length] = '\0';
            if (std::strstr(path, answers.damagedFile)) {
                std::vector<char> stored(static_cast<const char *>(data), static_cast<const char *>(data) + count);
                stored[static_cast<size_t>(at - offset)] ^= '\xff';
                return real(fd, stored.data(), count, offset);
            }
        }
    }
    return real(fd, data, count, offset);
}

} // namespace krtest

extern "C" {

int flock(int fd, int operation)
{
    if (const int error = krtest::systemAnswers().flock) {
        errno = error;
        return -1;
    }
    static const auto real = krtest::systemCall<int (*)(int, int)>("flock");
    return real(fd, operation);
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

// (Where the headers lead pwrite to pwrite64, the second is the one called.)
#ifndef __USE_FILE_OFFSET64
ssize_t pwrite(int fd, const void *data, size_t count, off_t offset)
{
    static const auto real = krtest::systemCall<krtest::PwriteCall>("pwrite");
    return krtest::answeredPwrite(real, fd, data, count, offset);
}
#endif

ssize_t pwrite64(int fd, const void *data, size_t count, __off64_t offset)
{
    static const auto real = krtest::systemCall<krtest::PwriteCall>("pwrite64");
    return krtest::answeredPwrite(real, fd, data, count, offset);
}

} // extern "C"
