// Preloaded into the program by a test: the process is killed (SIGKILL)
// just before its n-th rename of a file that is not hidden (the moves of a
// record's files, one at a time; the program's staged writes rename hidden
// files), so that the kill lands between two files of a record. n comes
// from KR_KILL_BEFORE_MOVE; without it nothing is killed. The renames are
// caught as the tests catch them in their own process (KrSystemAnswers.h),
// by the system call and the library's functions alike.

#include "KrSystemAnswers.h"

#include <csignal>
#include <cstdlib>

namespace {

struct KillBeforeMove
{
    KillBeforeMove()
    {
        const char *value = std::getenv("KR_KILL_BEFORE_MOVE");
        const int at = value ? std::atoi(value) : 0;
        if (at <= 0)
            return;
        krtest::systemAnswers().beforeRenameAt = [at, moves = 0](int, const char *from, int, const char *) mutable {
            const char *slash = std::strrchr(from, '/');
            if ((slash ? slash[1] : from[0]) != '.' && ++moves == at)
                ::kill(::getpid(), SIGKILL);
        };
    }
} killBeforeMove;

} // namespace
