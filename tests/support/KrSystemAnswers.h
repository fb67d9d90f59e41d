#pragma once
// The answers file systems and shares give to the steps of a write, made on
// demand for a test: locks refused as on a network share without its lock
// service (ENOLCK), modes and owners a file system cannot hold (ENOSYS from
// a FUSE FAT driver, EPERM from the kernel's FAT and exFAT drivers or for
// files shown as another user's), access control lists it does not keep
// (ENOTSUP), a device that stores other bytes than it was given (pwrite),
// a kernel without openat2() (ENOSYS) or one whose filter refuses it.
// Also pauses after each file the process creates, before each such file's
// data are synced, and just before each rename (also one by the system
// call renameat2 with folders' descriptors), in which a test acts as
// another program would (puts a link at the name); pauses after each folder
// made and before each removal (mkdirat, unlinkat, unlink and rmdir);
// answers for hard links (linkat) as file systems without them give;
// a kernel without openat2(); and a budget of bytes the
// process may read, past which every read fails (EIO) and the excess is
// noted. The calls are answered in this process: the test program defines
// them, and every caller in it (the program's libraries are linked in)
// reaches these, which pass the call on to the system unless an answer is
// set. Include this header in one source file of a test program only.

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

#ifndef SYS_openat2
#define SYS_openat2 437
#endif
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace krtest {

struct SystemAnswers
{
    int locks = 0;     // error number for flock() and fcntl()'s lock commands, 0: the system's answer
    int fchmod = 0;    // for fchmod()
    int fchown = 0;    // for fchown()
    int aclSetFd = 0;  // for acl_set_fd()
    // Called after each open() that created a file (O_CREAT asked, and the
    // file was not there before), and after each link that gave a file made
    // without a name (O_TMPFILE) its name, with its path as given.
    std::function<void(const char *path)> afterCreate;
    // Called in open(), openat() and openat2() (the system call) just before
    // the system opens, with the path as given.
    std::function<void(const char *path)> beforeOpen;
    // Called in fsync() of a file that an open() created while this was
    // set, just before its data are synced (once it was written), with the
    // path it was created at; once for each such file.
    std::function<void(const char *path)> beforeSync;
    // Called in rename() just before the system renames, with both names.
    std::function<void(const char *from, const char *to)> beforeRename;
    // Called in renameat2() and renameat() (the system call and the
    // library's functions, which the toolkit's renames call too) just before
    // the system renames, with both folders' descriptors and names, whatever
    // the flags.
    std::function<void(int fromFolder, const char *from, int toFolder, const char *to)> beforeRenameAt;
    // The bytes the process may read with read() in all, -1: no limit.
    long long readBudget = -1;
    // Error number for renameat2() asked not to replace (RENAME_NOREPLACE),
    // as file systems without such a rename answer it (EINVAL); 0: the
    // system's answer. Both the system call and the library's function
    // answer so.
    int noReplaceRename = 0;
    // Error number for openat2(), as a kernel without it answers (ENOSYS)
    // or a filter of system calls that refuses it (EPERM); 0: the system's
    // answer.
    int openat2 = 0;
    // Error number for linkat(), as file systems without hard links answer
    // it (EPERM); 0: the system's answer.
    int linkAt = 0;
    // Called in mkdirat() just after it made the folder, with its name as
    // given (relative to the folder's descriptor).
    std::function<void(const char *name)> afterMkdir;
    // Called in unlinkat(), unlink() and rmdir() just before the system
    // removes, with the name as given.
    std::function<void(const char *name)> beforeRemove;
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

// Calls `afterCreate` (see SystemAnswers) while it lives, with the answers
// set otherwise kept.
class CreationWatch
{
public:
    explicit CreationWatch(std::function<void(const char *path)> afterCreate) : m_saved(systemAnswers().afterCreate)
    {
        systemAnswers().afterCreate = std::move(afterCreate);
    }
    ~CreationWatch() { systemAnswers().afterCreate = m_saved; }
    CreationWatch(const CreationWatch &) = delete;
    CreationWatch &operator=(const CreationWatch &) = delete;

private:
    std::function<void(const char *path)> m_saved;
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

// The files created while beforeSync was set, by device and inode, with
// the paths they were created at; emptied once synced.
inline std::map<std::pair<dev_t, ino_t>, std::string> &createdFiles()
{
    static std::map<std::pair<dev_t, ino_t>, std::string> files;
    return files;
}

// Calls a pause with the path, keeping errno; not again for what the pause
// itself does.
inline void pauseAt(const std::function<void(const char *)> &pause, const char *path)
{
    static thread_local bool inPause = false;
    if (!pause || inPause)
        return;
    const int code = errno;
    inPause = true;
    pause(path);
    inPause = false;
    errno = code;
}

// Calls a pause with both names, as pauseAt() does.
inline void pauseAt(const std::function<void(const char *, const char *)> &pause, const char *from, const char *to)
{
    static thread_local bool inPause = false;
    if (!pause || inPause)
        return;
    const int code = errno;
    inPause = true;
    pause(from, to);
    inPause = false;
    errno = code;
}

// Calls a pause with both folders' descriptors and names, as pauseAt() does.
inline void pauseAt(const std::function<void(int, const char *, int, const char *)> &pause, int fromFolder,
                    const char *from, int toFolder, const char *to)
{
    static thread_local bool inPause = false;
    if (!pause || inPause)
        return;
    const int code = errno;
    inPause = true;
    pause(fromFolder, from, toFolder, to);
    inPause = false;
    errno = code;
}

// Calls beforeOpen, opens as `open` does and, when the open created the
// file (O_CREAT asked, nothing at the path before), calls afterCreate and
// keeps the file for beforeSync.
template <typename Open>
int pausedAfter(int dirfd, const char *path, int flags, const Open &open)
{
    const SystemAnswers &answers = systemAnswers();
    pauseAt(answers.beforeOpen, path);
    struct stat st {};
    const bool creates = (flags & O_CREAT) && (answers.afterCreate || answers.beforeSync) &&
                         ::fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) != 0;
    const int fd = open();
    if (fd < 0 || !creates)
        return fd;
    if (answers.beforeSync && ::fstat(fd, &st) == 0)
        createdFiles()[{st.st_dev, st.st_ino}] = path;
    pauseAt(answers.afterCreate, path);
    return fd;
}

using SyscallCall = long (*)(long, ...);

// The calls that syscall() answers (see SystemAnswers), and how many
// arguments each takes after its number.
struct AnsweredCall
{
    long number;
    int arguments;
};
inline constexpr AnsweredCall kAnsweredCalls[] = {{SYS_openat2, 4}, {SYS_renameat2, 5}};

// The arguments of an answered call; -1 for a call passed on unread.
inline int argumentsOf(long number)
{
    for (const AnsweredCall &call : kAnsweredCalls) {
        if (call.number == number)
            return call.arguments;
    }
    return -1;
}

// The system's syscall(), found on first use. No guarded static: the guard
// of one may itself wait in syscall() (futex), which comes back here.
inline SyscallCall systemSyscall()
{
    static std::atomic<SyscallCall> real{nullptr};
    SyscallCall found = real.load(std::memory_order_acquire);
    if (!found) {
        found = systemCall<SyscallCall>("syscall");
        real.store(found, std::memory_order_release);
    }
    return found;
}

// The files made without a name (O_TMPFILE) and named by a link since, by
// device and inode, with the whole path of the name they were given.
inline std::map<std::pair<dev_t, ino_t>, std::string> &linkedNames()
{
    static std::map<std::pair<dev_t, ino_t>, std::string> names;
    return names;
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
            // A file made without a name keeps that in its descriptor's
            // link: the name it was given later tells.
            struct stat st {};
            std::string named = path;
            if (::fstat(fd, &st) == 0) {
                const auto later = linkedNames().find({st.st_dev, st.st_ino});
                if (later != linkedNames().end())
                    named = later->second;
            }
            if (std::strstr(named.c_str(), answers.damagedFile)) {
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

// The same call where files are opened with large-file offsets (as the
// toolkit opens them).
int open64(const char *path, int flags, ...)
{
    KR_CREATION_MODE(mode, flags)
    static const auto real = krtest::systemCall<int (*)(const char *, int, ...)>("open64");
    return krtest::pausedAfter(AT_FDCWD, path, flags, [&] { return real(path, flags, mode); });
}

int openat(int dirfd, const char *path, int flags, ...)
{
    KR_CREATION_MODE(mode, flags)
    static const auto real = krtest::systemCall<int (*)(int, const char *, int, ...)>("openat");
    return krtest::pausedAfter(dirfd, path, flags, [&] { return real(dirfd, path, flags, mode); });
}

// The same where the caller was built with large-file offsets.
int openat64(int dirfd, const char *path, int flags, ...)
{
    KR_CREATION_MODE(mode, flags)
    static const auto real = krtest::systemCall<int (*)(int, const char *, int, ...)>("openat64");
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

int fsync(int fd)
{
    struct stat st {};
    if (krtest::systemAnswers().beforeSync && ::fstat(fd, &st) == 0) {
        const auto file = krtest::createdFiles().find({st.st_dev, st.st_ino});
        if (file != krtest::createdFiles().end()) {
            const std::string path = file->second;
            krtest::createdFiles().erase(file);
            krtest::pauseAt(krtest::systemAnswers().beforeSync, path.c_str());
        }
    }
    static const auto real = krtest::systemCall<int (*)(int)>("fsync");
    return real(fd);
}

// syscall() is reached through the route below: the calls answered here
// (krtest::kAnsweredCalls) come to krAnsweredSyscall(), which reads exactly
// the arguments each takes; every other call goes on to the system's
// syscall() untouched, its registers and stack as the caller left them,
// since what it passes differs from call to call (futex takes three to six
// as its operation asks) and reading more than were given is undefined.
long krAnsweredSyscall(long number, ...)
{
    long a[6] = {};
    va_list list;
    va_start(list, number);
    for (int i = 0; i < krtest::argumentsOf(number); ++i)
        a[i] = va_arg(list, long);
    va_end(list);
    const krtest::SystemAnswers &answers = krtest::systemAnswers();
    if (number == SYS_renameat2)
        krtest::pauseAt(answers.beforeRenameAt, int(a[0]), reinterpret_cast<const char *>(a[1]), int(a[2]),
                        reinterpret_cast<const char *>(a[3]));
    if (number == SYS_openat2)
        krtest::pauseAt(answers.beforeOpen, reinterpret_cast<const char *>(a[1]));
    if (number == SYS_openat2 && answers.openat2) {
        errno = answers.openat2;
        return -1;
    }
    if (number == SYS_renameat2 && (a[4] & RENAME_NOREPLACE) && answers.noReplaceRename) {
        errno = answers.noReplaceRename;
        return -1;
    }
    return krtest::systemSyscall()(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// Where a syscall() with this number goes: krAnsweredSyscall() or the
// system's. Called from the route with the caller's registers kept.
const void *krSyscallRoute(long number)
{
    if (krtest::argumentsOf(number) >= 0)
        return reinterpret_cast<const void *>(&krAnsweredSyscall);
    return reinterpret_cast<const void *>(krtest::systemSyscall());
}

#if defined(__x86_64__)
// syscall(): the number comes in %rdi, the arguments in the other argument
// registers and, the sixth, on the stack. The registers that may hold them
// (and %rax, the count of vector registers of a variable call) are kept
// across the question where to go; the stack is left as it came.
__asm__(R"(
    .text
    .globl syscall
    .type syscall, @function
syscall:
    .cfi_startproc
    pushq %rdi
    .cfi_adjust_cfa_offset 8
    pushq %rsi
    .cfi_adjust_cfa_offset 8
    pushq %rdx
    .cfi_adjust_cfa_offset 8
    pushq %rcx
    .cfi_adjust_cfa_offset 8
    pushq %r8
    .cfi_adjust_cfa_offset 8
    pushq %r9
    .cfi_adjust_cfa_offset 8
    pushq %rax
    .cfi_adjust_cfa_offset 8
    call krSyscallRoute
    movq %rax, %r11
    popq %rax
    .cfi_adjust_cfa_offset -8
    popq %r9
    .cfi_adjust_cfa_offset -8
    popq %r8
    .cfi_adjust_cfa_offset -8
    popq %rcx
    .cfi_adjust_cfa_offset -8
    popq %rdx
    .cfi_adjust_cfa_offset -8
    popq %rsi
    .cfi_adjust_cfa_offset -8
    popq %rdi
    .cfi_adjust_cfa_offset -8
    jmp *%r11
    .cfi_endproc
    .size syscall, .-syscall
)");
#else
#error "The system-call stand-in passes syscall() on for x86-64 only."
#endif

int rename(const char *from, const char *to)
{
    if (const auto &pause = krtest::systemAnswers().beforeRename)
        pause(from, to);
    static const auto real = krtest::systemCall<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    krtest::pauseAt(krtest::systemAnswers().beforeRenameAt, fromDir, from, toDir, to);
    if ((flags & RENAME_NOREPLACE) && krtest::systemAnswers().noReplaceRename) {
        errno = krtest::systemAnswers().noReplaceRename;
        return -1;
    }
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto real = krtest::systemCall<Rename>("renameat2");
    return real(fromDir, from, toDir, to, flags);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    krtest::pauseAt(krtest::systemAnswers().beforeRenameAt, fromDir, from, toDir, to);
    static const auto real = krtest::systemCall<int (*)(int, const char *, int, const char *)>("renameat");
    return real(fromDir, from, toDir, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    if (const int error = krtest::systemAnswers().linkAt) {
        errno = error;
        return -1;
    }
    static const auto real = krtest::systemCall<int (*)(int, const char *, int, const char *, int)>("linkat");
    // A file made without a name (O_TMPFILE) that gets its first name here
    // is created at that name, as an open that creates it would be.
    const bool naming = (flags & AT_EMPTY_PATH) || std::strncmp(from, "/proc/self/fd/", 14) == 0;
    const int result = real(fromDir, from, toDir, to, flags);
    if (result == 0 && naming) {
        const krtest::SystemAnswers &answers = krtest::systemAnswers();
        struct stat st {};
        if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_nlink == 1) {
            if (answers.beforeSync)
                krtest::createdFiles()[{st.st_dev, st.st_ino}] = to;
            if (answers.damagedFile) {
                std::string whole = to;
                char folder[4096];
                char link[64];
                std::snprintf(link, sizeof link, "/proc/self/fd/%d", toDir);
                const ssize_t length = toDir == AT_FDCWD ? -1 : ::readlink(link, folder, sizeof folder - 1);
                if (length > 0 && to[0] != '/')
                    whole = std::string(folder, size_t(length)) + "/" + to;
                krtest::linkedNames()[{st.st_dev, st.st_ino}] = whole;
            }
        }
        krtest::pauseAt(answers.afterCreate, to);
    }
    return result;
}

int mkdirat(int dirfd, const char *name, mode_t mode)
{
    static const auto real = krtest::systemCall<int (*)(int, const char *, mode_t)>("mkdirat");
    const int made = real(dirfd, name, mode);
    if (made == 0)
        krtest::pauseAt(krtest::systemAnswers().afterMkdir, name);
    return made;
}

int unlinkat(int dirfd, const char *name, int flags)
{
    krtest::pauseAt(krtest::systemAnswers().beforeRemove, name);
    static const auto real = krtest::systemCall<int (*)(int, const char *, int)>("unlinkat");
    return real(dirfd, name, flags);
}

int unlink(const char *name)
{
    krtest::pauseAt(krtest::systemAnswers().beforeRemove, name);
    static const auto real = krtest::systemCall<int (*)(const char *)>("unlink");
    return real(name);
}

int rmdir(const char *name)
{
    krtest::pauseAt(krtest::systemAnswers().beforeRemove, name);
    static const auto real = krtest::systemCall<int (*)(const char *)>("rmdir");
    return real(name);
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
