// Preloaded into the program by a test: every fsync and fdatasync of a file
// whose name ends in ".raw.bdf" first waits KR_SLOW_SYNC_SECONDS (20 by
// default), as a slow or overloaded disk makes them wait. Every other file
// syncs as ever.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

bool isRawFile(int fd)
{
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 8)
        return false;
    path[n] = '\0';
    return strcmp(path + n - 8, ".raw.bdf") == 0;
}

void waitForRawFile(int fd)
{
    if (!isRawFile(fd))
        return;
    const char *seconds = getenv("KR_SLOW_SYNC_SECONDS");
    sleep(seconds ? unsigned(atoi(seconds)) : 20u);
}

using SyncCall = int (*)(int);

} // namespace

extern "C" int fsync(int fd)
{
    static const SyncCall real = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, "fsync"));
    waitForRawFile(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const SyncCall real = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, "fdatasync"));
    waitForRawFile(fd);
    return real(fd);
}
