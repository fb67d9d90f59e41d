#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <iterator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

QPointer<TerminationSignals> g_instance;

#ifdef Q_OS_UNIX
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read on the main thread.
int g_fds[2] = {-1, -1};
// Prepared before any handler runs: the handler itself only calls
// sigaction() and write(), both safe inside a signal handler.
struct sigaction g_defaultAction;

extern "C" void onTerminationSignal(int number)
{
    const int savedErrno = errno;
    for (int s : kSignals)
        sigaction(s, &g_defaultAction, nullptr);
    const unsigned char byte = static_cast<unsigned char>(number);
    ssize_t written;
    do {
        written = ::write(g_fds[0], &byte, 1);
    } while (written < 0 && errno == EINTR);
    // A full socket already holds a byte that will close the program.
    errno = savedErrno;
}

void setDefaults()
{
    for (int s : kSignals)
        sigaction(s, &g_defaultAction, nullptr);
}

bool makeNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    g_defaultAction = {};
    g_defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&g_defaultAction.sa_mask);
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    // The handler never blocks on a full socket; neither end goes to the
    // programs this one starts.
    if (!makeNonBlocking(fds[0]) || !makeNonBlocking(fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    g_fds[0] = fds[0];
    g_fds[1] = fds[1];
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
#endif
}

TerminationSignals *TerminationSignals::instance()
{
    if (!g_instance && QCoreApplication::instance()) {
        g_instance = new TerminationSignals(QCoreApplication::instance());
        // The handlers go before the socket they write into.
        connect(g_instance.data(), &QObject::destroyed, [] {
#ifdef Q_OS_UNIX
            setDefaults();
            for (int &fd : g_fds) {
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
            }
#endif
        });
    }
    return g_instance.data();
}

bool TerminationSignals::install()
{
#ifdef Q_OS_UNIX
    if (!instance() || g_fds[0] < 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    // None of the three interrupts the handler: a second one waits until it
    // has put the default actions back, and then ends the program.
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    bool caught = true;
    for (int s : kSignals)
        caught = sigaction(s, &action, nullptr) == 0 && caught;
    if (!caught)
        setDefaults();
    return caught;
#else
    return false;
#endif
}

void TerminationSignals::uninstall()
{
#ifdef Q_OS_UNIX
    setDefaults();
#endif
}

QList<int> TerminationSignals::handledSignals()
{
#ifdef Q_OS_UNIX
    return QList<int>(std::begin(kSignals), std::end(kSignals));
#else
    return {};
#endif
}

void TerminationSignals::readPending()
{
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_fds[1], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit received(int(bytes[i]));
    }
#endif
}
