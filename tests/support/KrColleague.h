#pragma once
// A colleague of the owner's (uid 1002, in the clinic's group) as a child of
// the test that exchanges two names of a folder while the owner works in it
// (root only, as KrAccounts.h).

#include "KrAccounts.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace krtest {

// One line from the descriptor, without its end; false at the end of input.
inline bool readLine(int fd, QByteArray *line)
{
    line->clear();
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line->append(c);
    }
}

inline bool writeLine(int fd, const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
}

// The colleague: a child of the test as uid 1002 in the clinic's group that
// exchanges two names of a folder (renameat2 with RENAME_EXCHANGE) when
// asked, one line per request:
//   "x\t<a>\t<b>": once; answers "k" (or "e <errno>").
//   "g\t<a>\t<b>": on and on; answers "k" after the first exchange and goes
//                  on until "s", then exchanges once more when the count is
//                  odd (both names as they were) and answers "d <count>".
// Whoever holds ask() (the test, or a child of it made after her) talks to
// her; she ends when every copy of the request pipe is closed.
class Colleague
{
public:
    explicit Colleague(const QString &folder)
    {
        int requests[2] = {-1, -1};
        int answers[2] = {-1, -1};
        if (::pipe(requests) != 0 || ::pipe(answers) != 0)
            return;
        const QByteArray base = QFile::encodeName(folder) + '/';
        m_pid = krtest::forkAlone();
        if (m_pid == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            const gid_t clinic = kClinicGroup;
            if (::setgroups(1, &clinic) != 0 || ::setresgid(kColleague, kColleague, kColleague) != 0 ||
                ::setresuid(kColleague, kColleague, kColleague) != 0)
                ::_exit(250);
            ::_exit(serve(base, requests[0], answers[1]));
        }
        ::close(requests[0]);
        ::close(answers[1]);
        m_requests = requests[1];
        m_answers = answers[0];
    }
    ~Colleague()
    {
        if (m_requests >= 0)
            ::close(m_requests);
        if (m_answers >= 0)
            ::close(m_answers);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    Colleague(const Colleague &) = delete;
    Colleague &operator=(const Colleague &) = delete;

    bool isRunning() const { return m_pid > 0 && m_requests >= 0; }

    // Sends the request and waits for her answer, which it gives back.
    QByteArray ask(const QByteArray &request) const
    {
        QByteArray answer;
        if (!writeLine(m_requests, request) || !readLine(m_answers, &answer))
            return QByteArrayLiteral("no answer");
        return answer;
    }
    bool exchange(const QString &a, const QString &b) const
    {
        return ask("x\t" + QFile::encodeName(a) + '\t' + QFile::encodeName(b)) == "k";
    }

private:
    static int serve(const QByteArray &base, int requests, int answers)
    {
        QByteArray line;
        while (readLine(requests, &line)) {
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() != 3)
                return 2;
            const QByteArray a = base + parts.at(1);
            const QByteArray b = base + parts.at(2);
            const auto exchange = [&a, &b] {
                return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
            };
            if (parts.first() == "x") {
                writeLine(answers, exchange() ? QByteArray("k") : "e " + QByteArray::number(errno));
                continue;
            }
            long long count = exchange() ? 1 : 0;
            writeLine(answers, count ? QByteArray("k") : "e " + QByteArray::number(errno));
            for (;;) {
                pollfd stop{requests, POLLIN, 0};
                if (::poll(&stop, 1, 0) > 0)
                    break;
                if (exchange())
                    ++count;
            }
            if (!readLine(requests, &line))
                return 0;
            if (count % 2 && exchange())
                ++count;
            writeLine(answers, "d " + QByteArray::number(count));
        }
        return 0;
    }

    pid_t m_pid = -1;
    int m_requests = -1;
    int m_answers = -1;
};

} // namespace krtest
