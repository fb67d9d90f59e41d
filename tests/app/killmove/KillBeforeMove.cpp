// Preloaded into the program by a test: the process is killed (SIGKILL)
// just before its n-th rename that may not replace what stands at the new
// name (RENAME_NOREPLACE) of a file that is not hidden: the moves of a
// record's files, one at a time, so that the kill lands between two files
// of a record. n comes from KR_KILL_BEFORE_MOVE; without it nothing is
// killed. The program renames by the system call (syscall) and the
// library's function alike: both are caught.

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned kNoReplace = 1; // RENAME_NOREPLACE

void beforeRename(const char *from, unsigned flags)
{
    static std::atomic<int> moves{0};
    static const int killAt = [] {
        const char *value = std::getenv("KR_KILL_BEFORE_MOVE");
        return value ? std::atoi(value) : 0;
    }();
    if (killAt <= 0 || !(flags & kNoReplace) || !from)
        return;
    const char *slash = std::strrchr(from, '/');
    const char *name = slash ? slash + 1 : from;
    if (name[0] != '.' && ++moves == killAt)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

extern "C" long syscall(long number, ...)
{
    va_list list;
    va_start(list, number);
    long a[6];
    for (long &argument : a)
        argument = va_arg(list, long);
    va_end(list);
    if (number == SYS_renameat2)
        beforeRename(reinterpret_cast<const char *>(a[1]), unsigned(a[4]));
    using Call = long (*)(long, ...);
    static const Call real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "syscall"));
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    beforeRename(from, flags);
    using Call = int (*)(int, const char *, int, const char *, unsigned);
    static const Call real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(fromFolder, from, toFolder, to, flags);
}
