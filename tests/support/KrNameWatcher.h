#pragma once
// A colleague of the owner's (kColleague, in the clinic's group) who watches
// a folder that the group shares, as a program of hers would (inotify), and
// acts the instant a name appears there: she puts something of hers at a
// name beside it, or renames something of hers over it. A child of the test
// (root only, as KrAccounts.h); she reports each act as one line.

#include "KrAccounts.h"
#include "KrColleague.h"
#include "KrFileBytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace krtest {

class NameWatcher
{
public:
    // What she does when `name` appears in the folder (open as `folder`):
    // nothing (an empty answer), or something whose outcome she reports
    // (the line, without its end).
    using Act = std::function<QByteArray(int folder, const QByteArray &name)>;

    NameWatcher(const QString &folder, const Act &act)
    {
        int control[2] = {-1, -1};
        int reports[2] = {-1, -1};
        if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(reports, O_CLOEXEC) != 0)
            return;
        const QByteArray path = QFile::encodeName(folder);
        m_pid = forkAlone();
        if (m_pid == 0) {
            ::close(control[1]);
            ::close(reports[0]);
            const gid_t clinic = kClinicGroup;
            if (::setgroups(1, &clinic) != 0 || ::setresgid(kColleague, kColleague, kColleague) != 0 ||
                ::setresuid(kColleague, kColleague, kColleague) != 0)
                ::_exit(250);
            ::_exit(watch(path, act, control[0], reports[1]));
        }
        ::close(control[0]);
        ::close(reports[1]);
        m_control = control[1];
        m_reports = reports[0];
        QByteArray line;
        m_ready = m_pid > 0 && readLine(m_reports, &line) && line == "ready";
    }
    ~NameWatcher() { stop(); }
    NameWatcher(const NameWatcher &) = delete;
    NameWatcher &operator=(const NameWatcher &) = delete;

    // Watching: the watch is in place.
    bool isReady() const { return m_ready; }

    // Her next report, waited for up to `timeoutMs`; empty when none came.
    QByteArray nextReport(int timeoutMs = 60000)
    {
        pollfd report{m_reports, POLLIN, 0};
        QByteArray line;
        if (m_reports < 0 || ::poll(&report, 1, timeoutMs) <= 0 || !readLine(m_reports, &line))
            return QByteArray();
        return line;
    }

    // She stops watching; whatever she did stays.
    void stop()
    {
        if (m_control >= 0)
            ::close(m_control);
        m_control = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        if (m_reports >= 0)
            ::close(m_reports);
        m_reports = -1;
    }

private:
    static int watch(const QByteArray &path, const Act &act, int control, int reports)
    {
        const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int events = ::inotify_init1(IN_CLOEXEC);
        if (folder < 0 || events < 0 || ::inotify_add_watch(events, path.constData(), IN_CREATE | IN_MOVED_TO) < 0)
            return 2;
        writeLine(reports, "ready");
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd waits[2] = {{events, POLLIN, 0}, {control, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                return 3;
            if (waits[1].revents)
                return 0;
            if (!(waits[0].revents & POLLIN))
                continue;
            const ssize_t n = ::read(events, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0)
                    continue;
                const QByteArray answer = act(folder, QByteArray(event->name));
                if (!answer.isEmpty())
                    writeLine(reports, answer);
            }
        }
    }

    pid_t m_pid = -1;
    int m_control = -1;
    int m_reports = -1;
    bool m_ready = false;
};

// What the colleague puts at a name: a regular file of hers, her link to a
// file of the owner's, her pipe.
enum class Hers
{
    File,
    Link,
    Pipe
};

// The row name of each.
inline const char *describe(Hers kind)
{
    switch (kind) {
    case Hers::File:
        return "her file";
    case Hers::Link:
        return "her link to his private file";
    case Hers::Pipe:
        return "her pipe";
    }
    return "";
}

// Puts hers at `name` in the open folder, new (as she, in a watcher's act):
// "won", or "lost <errno>" when something stood there already.
inline QByteArray putHers(Hers kind, int folder, const QByteArray &name, const QByteArray &linkTarget)
{
    int done = -1;
    switch (kind) {
    case Hers::File:
        done = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (done >= 0) {
            const bool written = ::write(done, "her own file\n", 13) == 13;
            ::close(done);
            done = written ? 0 : -1;
        }
        break;
    case Hers::Link:
        done = ::symlinkat(linkTarget.constData(), folder, name.constData());
        break;
    case Hers::Pipe:
        done = ::mkfifoat(folder, name.constData(), 0666);
        break;
    }
    return done >= 0 ? QByteArray("won") : "lost " + QByteArray::number(errno);
}

// Empty when hers stands at the path as putHers() put it there; otherwise
// what became of it.
inline QString hersAt(Hers kind, const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing stands at ") + path;
    if (st.st_uid != kColleague)
        return QStringLiteral("not hers: ") + path;
    switch (kind) {
    case Hers::File:
        return S_ISREG(st.st_mode) && bytesOf(path) == "her own file\n" ? QString()
                                                                        : QStringLiteral("her file changed");
    case Hers::Link:
        return S_ISLNK(st.st_mode) ? QString() : QStringLiteral("her link is gone");
    case Hers::Pipe:
        return S_ISFIFO(st.st_mode) ? QString() : QStringLiteral("her pipe is gone");
    }
    return QString();
}

} // namespace krtest
