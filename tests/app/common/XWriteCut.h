#pragma once
// A display of its own in front of a virtual X server (programrun::XServer):
// every connection made to it is passed on to the server and back, until
// cut() takes the server away from the clients' writes. From then on a
// client's write to its connection fails (EPIPE, or SIGPIPE unless it is
// caught) while its reader does not hear the end: as when a program writes
// to an X server that has just gone before its reading thread has noticed.
// What a client wrote before the cut still reaches the server, and the
// server's answers and events still reach the client, but not the end: a
// client that waits for the answer to a request it wrote just before the
// cut gets it and goes on to its next write, which fails. hangUp() then
// lets the readers hear the end, as they soon do from a server that has
// gone: a client that has met the failed write may wait on its reader
// (the X library does), and no server that has gone keeps it waiting.

#include <QString>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace programrun {

class XWriteCut
{
public:
    // `serverDisplay`: ":N" of the server that the connections go to.
    explicit XWriteCut(const QString &serverDisplay) : m_server(serverDisplay.mid(1).toInt())
    {
        if (!serverDisplay.startsWith(QLatin1Char(':')) || ::pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        // A display number that no X server holds: its lock file taken as
        // the servers take it, so that none starts on it meanwhile.
        for (int number = 400; number < 500 && m_listen < 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (fd < 0)
                continue;
            char pid[16];
            const int length = std::snprintf(pid, sizeof pid, "%10d\n", int(::getpid()));
            const bool written = ::write(fd, pid, size_t(length)) == length;
            ::close(fd);
            const int listening = written ? listenOn(number) : -1;
            if (listening < 0) {
                ::unlink(lock.c_str());
                continue;
            }
            m_lock = lock;
            m_listen = listening;
            m_display = number;
        }
        if (m_listen >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~XWriteCut()
    {
        if (m_thread.joinable()) {
            m_stopping = true;
            wake();
            m_thread.join();
        }
        for (const Pair &pair : m_pairs) {
            ::close(pair.client);
            ::close(pair.server);
        }
        if (m_listen >= 0)
            ::close(m_listen);
        if (!m_lock.empty())
            ::unlink(m_lock.c_str());
        for (int fd : m_wake) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    XWriteCut(const XWriteCut &) = delete;
    XWriteCut &operator=(const XWriteCut &) = delete;

    // ":M"; empty when no display could be made.
    QString display() const { return m_display < 0 ? QString() : QStringLiteral(":%1").arg(m_display); }

    // The clients' writes fail from now on; what they wrote before is
    // still passed on.
    void cut()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cut = true;
        for (const Pair &pair : m_pairs)
            ::shutdown(pair.client, SHUT_RD);
        lock.unlock();
        wake();
    }

    // From now on the clients' readers hear the end, as from a server that
    // has gone (after what had reached their connections).
    void hangUp()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (const Pair &pair : m_pairs)
            ::shutdown(pair.client, SHUT_RDWR);
    }

private:
    // The socket of ":number": the abstract one, which the X libraries try
    // first, or the one in /tmp/.X11-unix.
    static sockaddr_un addressOf(int number, bool abstract, socklen_t *length)
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        const size_t at = abstract ? 1 : 0;
        std::memcpy(address.sun_path + at, path.c_str(), path.size());
        *length = socklen_t(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
        return address;
    }
    static int listenOn(int number)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un address = addressOf(number, true, &length);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 || ::listen(fd, 8) != 0) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        return fd;
    }
    int connectToServer() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un address = addressOf(m_server, false, &length);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    void wake()
    {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
    // Passes what one read of `from` gives on to `to`, with the descriptors
    // sent along (the shared memory of images); false once either side ended.
    static bool passOn(int from, int to)
    {
        char buffer[65536];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
        iovec part = {buffer, sizeof buffer};
        msghdr message = {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n;
        do {
            n = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
        } while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        std::vector<int> descriptors;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                descriptors.push_back(fd);
            }
        }
        bool passed = true;
        const char *data = buffer;
        while (passed && n > 0) {
            iovec out = {const_cast<char *>(data), size_t(n)};
            msghdr sent = {};
            sent.msg_iov = &out;
            sent.msg_iovlen = 1;
            alignas(cmsghdr) char outControl[CMSG_SPACE(sizeof(int) * 16)];
            if (!descriptors.empty()) {
                sent.msg_control = outControl;
                sent.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
                cmsghdr *c = CMSG_FIRSTHDR(&sent);
                c->cmsg_level = SOL_SOCKET;
                c->cmsg_type = SCM_RIGHTS;
                c->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
                std::memcpy(CMSG_DATA(c), descriptors.data(), sizeof(int) * descriptors.size());
            }
            const ssize_t written = ::sendmsg(to, &sent, MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                passed = false;
            for (int fd : descriptors)
                ::close(fd);
            descriptors.clear();
            data += written > 0 ? written : 0;
            n -= written > 0 ? written : 0;
        }
        for (int fd : descriptors)
            ::close(fd);
        return passed;
    }

    // A client's connection and the proxy's own to the server.
    struct Pair
    {
        int client;
        int server;
        // Since the cut: all that the client wrote before it has been
        // passed on (its side is no longer read).
        bool drained = false;
    };

    // Passes the bytes on both ways until the end; since the cut, no new
    // connection is taken.
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            // Each pair's client side (-1 once drained), then its server side.
            std::vector<pollfd> polled{{m_wake[0], POLLIN, 0}, {m_cut ? -1 : m_listen, POLLIN, 0}};
            for (const Pair &pair : m_pairs) {
                polled.push_back({pair.drained ? -1 : pair.client, POLLIN, 0});
                polled.push_back({pair.server, POLLIN, 0});
            }
            lock.unlock();
            const int ready = ::poll(polled.data(), nfds_t(polled.size()), -1);
            lock.lock();
            if (ready < 0 && errno != EINTR)
                return;
            if (ready <= 0)
                continue;
            if (polled[0].revents) {
                char bytes[16];
                [[maybe_unused]] const ssize_t n = ::read(m_wake[0], bytes, sizeof bytes);
            }
            if (polled[1].revents & POLLIN) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectToServer() : -1;
                if (server >= 0)
                    m_pairs.push_back({client, server});
                else if (client >= 0)
                    ::close(client);
            }
            // The pairs polled are the first ones of m_pairs (new ones come last).
            std::vector<bool> ended(m_pairs.size(), false);
            for (size_t i = 2; i < polled.size(); ++i) {
                const size_t at = (i - 2) / 2;
                if (!polled[i].revents || ended[at])
                    continue;
                Pair &pair = m_pairs[at];
                const bool fromClient = (i - 2) % 2 == 0;
                if (passOn(fromClient ? pair.client : pair.server, fromClient ? pair.server : pair.client))
                    continue;
                // After the cut, the client's side ends once all that it
                // wrote before has been passed on: its reader hears nothing.
                if (fromClient && m_cut)
                    pair.drained = true;
                else // One side ended: the other ends with it.
                    ended[at] = true;
            }
            for (size_t at = ended.size(); at-- > 0;) {
                if (!ended[at])
                    continue;
                ::close(m_pairs[at].client);
                ::close(m_pairs[at].server);
                m_pairs.erase(m_pairs.begin() + std::ptrdiff_t(at));
            }
        }
    }

    const int m_server;
    int m_display = -1;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::string m_lock;
    std::mutex m_mutex;
    std::vector<Pair> m_pairs; // under m_mutex
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

} // namespace programrun
