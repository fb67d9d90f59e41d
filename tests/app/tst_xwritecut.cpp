// The display that the program-end test puts in front of its X server to
// take the server away from the program's writes (common/XWriteCut.h),
// with a stand-in server of its own: after the cut a client's write fails
// and its reader hears no end until the hang-up, and nothing leaves the
// client waiting for ever: what it wrote before the cut (a request it waits
// on the answer of) still reaches the server and the answer still reaches
// it, and a client whose connection was full when the cut came may write
// again (and fails).

#include "KrTest.h"
#include "XWriteCut.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The safety net of a wait that ends on its event.
constexpr int kPatience = 60000;

// A stand-in for an X server: a display of its own (its lock file taken
// as the servers take it) whose socket in /tmp/.X11-unix takes connections.
class StandInServer
{
public:
    StandInServer()
    {
        // Where X servers put their sockets, open to all as they make it.
        if (::mkdir("/tmp/.X11-unix", 0700) == 0)
            ::chmod("/tmp/.X11-unix", 01777);
        for (int number = 600; number < 700 && m_listen < 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (fd < 0)
                continue;
            ::close(fd);
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (listening >= 0 &&
                ::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                ::listen(listening, 4) == 0) {
                m_listen = listening;
                m_number = number;
                m_lock = lock;
                m_path = path;
                break;
            }
            if (listening >= 0)
                ::close(listening);
            ::unlink(lock.c_str());
        }
    }
    ~StandInServer()
    {
        if (m_listen >= 0)
            ::close(m_listen);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
        if (!m_lock.empty())
            ::unlink(m_lock.c_str());
    }
    StandInServer(const StandInServer &) = delete;
    StandInServer &operator=(const StandInServer &) = delete;

    // ":N"; empty when no display could be made.
    QString display() const { return m_number < 0 ? QString() : QStringLiteral(":%1").arg(m_number); }
    // The next connection (the display in front of it connects once it
    // has taken a client's); -1 when none came.
    int take() const
    {
        pollfd waiting{m_listen, POLLIN, 0};
        return ::poll(&waiting, 1, kPatience) == 1 ? ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    }

private:
    int m_listen = -1;
    int m_number = -1;
    std::string m_lock;
    std::string m_path;
};

// A client's connection to ":N" (its abstract socket, which the X
// libraries try first); -1 when it cannot be made.
int connectTo(const QString &display)
{
    const std::string path = "/tmp/.X11-unix/X" + display.mid(1).toStdString();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.c_str(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// `size` bytes read from the connection, as they come; fewer when it ended
// or nothing came for a long while.
QByteArray readBytes(int fd, int size)
{
    QByteArray bytes;
    char buffer[256];
    while (bytes.size() < size) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, kPatience) != 1)
            break;
        const ssize_t n = ::recv(fd, buffer, std::min<size_t>(sizeof buffer, size_t(size - bytes.size())), 0);
        if (n <= 0)
            break;
        bytes.append(buffer, int(n));
    }
    return bytes;
}

// Whether a write to the connection fails as one to a closed one does.
bool writeRefused(int fd)
{
    return ::send(fd, "next", 4, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EPIPE;
}

// What a look at the connection shows without waiting: its end heard
// (POLLHUP, POLLRDHUP), or data to read.
short heard(int fd)
{
    pollfd look{fd, short(POLLIN | POLLRDHUP), 0};
    return ::poll(&look, 1, 0) == 1 ? look.revents : short(0);
}

// A client's connection through the cut to the stand-in server, and the
// server's end of it.
struct Through
{
    StandInServer server;
    std::unique_ptr<programrun::XWriteCut> cut;
    int client = -1;
    int served = -1;

    Through()
    {
        if (server.display().isEmpty())
            return;
        cut = std::make_unique<programrun::XWriteCut>(server.display());
        client = cut->display().isEmpty() ? -1 : connectTo(cut->display());
        served = client < 0 ? -1 : server.take();
    }
    ~Through()
    {
        for (int fd : {client, served}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Through(const Through &) = delete;
    Through &operator=(const Through &) = delete;
    bool made() const { return served >= 0; }
};

} // namespace

class TestXWriteCut : public QObject
{
    Q_OBJECT

private slots:
    // A client asks the server something and waits for the answer; the cut
    // comes once the server has the request, or right after the client
    // wrote it (it may still be on its way). Either way the server gets the
    // request and the client the answer, its next write fails, and its
    // reader hears neither the end nor anything more.
    void answerReachesTheClientAfterTheCut_data()
    {
        QTest::addColumn<bool>("serverHasIt");
        QTest::newRow("the server has the request") << true;
        QTest::newRow("the request just written") << false;
    }
    void answerReachesTheClientAfterTheCut()
    {
        QFETCH(bool, serverHasIt);
        Through through;
        QVERIFY(through.made());
        programrun::XWriteCut &cut = *through.cut;
        const int client = through.client;
        const int served = through.served;

        QCOMPARE(::send(client, "ping", 4, MSG_NOSIGNAL), ssize_t(4));
        if (serverHasIt)
            QCOMPARE(readBytes(served, 4), QByteArray("ping"));
        cut.cut();
        if (!serverHasIt)
            QCOMPARE(readBytes(served, 4), QByteArray("ping"));
        QCOMPARE(::send(served, "pong", 4, MSG_NOSIGNAL), ssize_t(4));
        QCOMPARE(readBytes(client, 4), QByteArray("pong"));

        QVERIFY(writeRefused(client));
        QCOMPARE(heard(client), short(0));

        // Then the end, as a server that has gone gives it.
        cut.hangUp();
        pollfd end{client, short(POLLIN | POLLRDHUP), 0};
        QCOMPARE(::poll(&end, 1, kPatience), 1);
        QVERIFY(end.revents & POLLHUP);
    }

    // A client fills its connection faster than it is passed on (the
    // server reads all it gets); then the cut. Its wait to write again ends
    // and the write fails; the server gets all that was written before the
    // cut, and the client's reader hears no end.
    void fullConnectionTakesWritesAgainAfterTheCut()
    {
        Through through;
        QVERIFY(through.made());
        programrun::XWriteCut &cut = *through.cut;
        const int client = through.client;
        const int served = through.served;
        std::atomic<qint64> received{0};
        std::thread reader([served, &received] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::recv(served, buffer, sizeof buffer, 0)) > 0)
                received += n;
        });
        auto stopReader = qScopeGuard([&reader, served] {
            ::shutdown(served, SHUT_RDWR);
            reader.join();
        });

        static const QByteArray block(32768, 'x');
        qint64 written = 0;
        ssize_t n;
        while ((n = ::send(client, block.constData(), size_t(block.size()), MSG_NOSIGNAL | MSG_DONTWAIT)) > 0)
            written += n;
        QCOMPARE(errno, EAGAIN);
        cut.cut();

        pollfd writable{client, POLLOUT, 0};
        QCOMPARE(::poll(&writable, 1, kPatience), 1);
        QVERIFY(writeRefused(client));
        QVERIFY(QTest::qWaitFor([&] { return received == written; }, kPatience));
        QCOMPARE(heard(client), short(0));
    }
};

KR_TEST_MAIN(TestXWriteCut)
#include "tst_xwritecut.moc"
