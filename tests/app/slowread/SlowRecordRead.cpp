// Preloaded into the program by a test: the file whose name ends in
// KR_SLOW_READ_NAME (nothing without it) is read as from a busy or slow
// disk. The first read of each mebibyte of it waits KR_SLOW_READ_MS
// milliseconds (20 by default); what was read once comes at once, as from
// the system's cache. Reads through the C library's streams (fread, as the
// EDF library reads) and positioned reads (pread) are slowed; every other
// file reads as ever.
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <set>
#include <tuple>

namespace {

constexpr long long kBlock = 1 << 20;

pthread_mutex_t readMutex = PTHREAD_MUTEX_INITIALIZER;
// The blocks read once, by file.
std::set<std::tuple<dev_t, ino_t, long long>> &readBlocks()
{
    static auto *blocks = new std::set<std::tuple<dev_t, ino_t, long long>>;
    return *blocks;
}

bool isSlowFile(int fd)
{
    static const char *const name = getenv("KR_SLOW_READ_NAME");
    if (!name || !*name || fd < 0)
        return false;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    const size_t length = strlen(name);
    if (n < ssize_t(length))
        return false;
    path[n] = '\0';
    return strcmp(path + n - length, name) == 0;
}

// Waits for every block of [offset, offset + bytes) not read before.
void waitForDisk(int fd, long long offset, long long bytes)
{
    if (bytes <= 0 || offset < 0 || !isSlowFile(fd))
        return;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return;
    static const char *const ms = getenv("KR_SLOW_READ_MS");
    const long waitMs = ms ? atol(ms) : 20;
    long long missing = 0;
    pthread_mutex_lock(&readMutex);
    for (long long block = offset / kBlock; block <= (offset + bytes - 1) / kBlock; ++block)
        missing += readBlocks().insert({st.st_dev, st.st_ino, block}).second ? 1 : 0;
    pthread_mutex_unlock(&readMutex);
    if (missing == 0)
        return;
    const long long total = missing * waitMs;
    timespec pause{time_t(total / 1000), long(total % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

using FreadCall = size_t (*)(void *, size_t, size_t, FILE *);
using PreadCall = ssize_t (*)(int, void *, size_t, off_t);

} // namespace

extern "C" size_t fread(void *to, size_t size, size_t count, FILE *stream)
{
    static const FreadCall real = reinterpret_cast<FreadCall>(dlsym(RTLD_NEXT, "fread"));
    if (stream)
        waitForDisk(fileno(stream), ftello(stream), (long long)(size * count));
    return real(to, size, count, stream);
}

extern "C" ssize_t pread(int fd, void *to, size_t bytes, off_t offset)
{
    static const PreadCall real = reinterpret_cast<PreadCall>(dlsym(RTLD_NEXT, "pread"));
    waitForDisk(fd, offset, (long long)bytes);
    return real(fd, to, bytes, offset);
}

extern "C" ssize_t pread64(int fd, void *to, size_t bytes, off_t offset)
{
    static const PreadCall real = reinterpret_cast<PreadCall>(dlsym(RTLD_NEXT, "pread64"));
    waitForDisk(fd, offset, (long long)bytes);
    return real(fd, to, bytes, offset);
}
