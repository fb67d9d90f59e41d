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
#include <dlfcn.h>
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

} // extern "C"
