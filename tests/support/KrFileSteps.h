#pragma once
// The steps of a write where another program may come in, made visible to a
// test: every file this process makes new (open with O_CREAT | O_EXCL) is
// reported just after it is made, so that the test can let another program
// act there or end the process there; and a rename that must not replace
// (renameat2 with RENAME_NOREPLACE) can be refused as file systems without
// it refuse it (EINVAL). The calls are answered in this process: the test
// program defines them, and every caller in it (the program's libraries are
// linked in) reaches these, which pass the call on to the system. Include
// this header in one source file of a test program only.

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace krtest {

struct FileSteps
{
    // Called with the path of each file made new, in the process that set it
    // (not in its children), never from within itself.
    std::function<void(const QString &path)> afterCreate;
    pid_t owner = 0;
    bool inside = false;
    // Error number for renameat2 with RENAME_NOREPLACE; 0: the system's answer.
    int noReplaceRename = 0;
};

inline FileSteps &fileSteps()
{
    static FileSteps steps;
    return steps;
}

// Reports the files made new to `afterCreate` while it lives.
class CreationWatch
{
public:
    explicit CreationWatch(std::function<void(const QString &path)> afterCreate)
    {
        fileSteps().afterCreate = std::move(afterCreate);
        fileSteps().owner = ::getpid();
    }
    ~CreationWatch() { fileSteps().afterCreate = nullptr; }
    CreationWatch(const CreationWatch &) = delete;
    CreationWatch &operator=(const CreationWatch &) = delete;
};

// Refuses renames that must not replace, as a file system without them
// does, while it lives.
class NoReplaceRefused
{
public:
    NoReplaceRefused() { fileSteps().noReplaceRename = EINVAL; }
    ~NoReplaceRefused() { fileSteps().noReplaceRename = 0; }
    NoReplaceRefused(const NoReplaceRefused &) = delete;
    NoReplaceRefused &operator=(const NoReplaceRefused &) = delete;
};

using OpenCall = int (*)(const char *, int, ...);

inline int openAndReport(OpenCall real, const char *path, int flags, mode_t mode)
{
    const int fd = real(path, flags, mode);
    FileSteps &steps = fileSteps();
    if (fd >= 0 && (flags & O_CREAT) && (flags & O_EXCL) && steps.afterCreate && !steps.inside &&
        steps.owner == ::getpid()) {
        const int saved = errno;
        steps.inside = true;
        steps.afterCreate(QFile::decodeName(path));
        steps.inside = false;
        errno = saved;
    }
    return fd;
}

} // namespace krtest

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    static const auto real = reinterpret_cast<krtest::OpenCall>(::dlsym(RTLD_NEXT, "open"));
    return krtest::openAndReport(real, path, flags, mode);
}

// The same call where files are opened with large-file offsets.
int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return open(path, flags, mode);
}

long syscall(long number, ...)
{
    va_list args;
    va_start(args, number);
    long a[6];
    for (long &value : a)
        value = va_arg(args, long);
    va_end(args);
    if (number == SYS_renameat2 && (a[4] & RENAME_NOREPLACE) && krtest::fileSteps().noReplaceRename) {
        errno = krtest::fileSteps().noReplaceRename;
        return -1;
    }
    static const auto real = reinterpret_cast<long (*)(long, ...)>(::dlsym(RTLD_NEXT, "syscall"));
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

} // extern "C"
