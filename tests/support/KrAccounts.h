#pragma once
// Work done as another account: a child of the test that takes that user's
// ids, in the clinic's group (kClinicGroup), as the users of a records tree
// that a group shares are. Root only: elsewhere the child cannot change its
// ids and ends with 250. As this process's own user the child keeps its ids:
// work that may hang for good runs so with a time limit.

#include "KrFileSetups.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <functional>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krtest {

// The two accounts of a shared records tree: its owner and a colleague of
// the same group (kClinicGroup).
constexpr uid_t kOwner = 1000;
constexpr uid_t kColleague = kOtherColleague;

// Runs `work` in a child process as that user, in the clinic's group; it
// writes what it reports to the descriptor it is given. The child's exit
// code, or -1 when it did not end by itself within `timeoutMs` (it is
// killed then) or was killed.
inline int runAs(uid_t uid, const std::function<int(int out)> &work, QByteArray *output = nullptr,
                 int timeoutMs = 60000)
{
    int pipe[2] = {-1, -1};
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = forkAlone();
    if (child == 0) {
        ::close(pipe[0]);
        const gid_t clinic = kClinicGroup;
        if (uid != ::geteuid() &&
            (::setgroups(1, &clinic) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(250);
        ::_exit(work(pipe[1]));
    }
    ::close(pipe[1]);
    if (child < 0) {
        ::close(pipe[0]);
        return -1;
    }
    ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
    QByteArray read;
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    bool ended = false;
    for (;;) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
            read.append(buffer, qsizetype(n));
        if (ended)
            break;
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            continue; // what is left in the pipe is read once more
        }
        if (timer.elapsed() > timeoutMs) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(pipe[0]);
            return -1;
        }
        QThread::msleep(5);
    }
    ::close(pipe[0]);
    if (output)
        *output = read;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives the file (or the link itself) that owner and group, then the mode
// (of what a link leads to); whether both took.
inline bool setOwner(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Writes the text whole to the descriptor (a child's report).
inline bool writeText(int fd, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
}

} // namespace krtest
