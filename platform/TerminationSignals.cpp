#include "platform/TerminationSignals.h"

#include <QCoreApplication>

#include <atomic>
#include <iterator>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Everything below lives until the process ends (nothing is destroyed at
// exit), so a signal that comes while the program winds down finds it intact.
std::mutex &instanceMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}
TerminationSignals *g_instance = nullptr; // under instanceMutex()
std::function<void()> *g_lastCall = nullptr; // main thread only
std::atomic<bool> g_lastCallDone{false};

#ifdef Q_OS_UNIX
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is read by the watching thread, [1] written by the handler.
int g_fds[2] = {-1, -1};
// Milliseconds on the monotonic clock of the first signal; -1 before it.
std::atomic<qint64> g_firstAt{-1};
std::once_flag g_started;

qint64 monotonicMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

extern "C" void onTerminationSignal(int number)
{
    // write() is safe inside a signal handler; nothing else is done here.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    ssize_t written;
    do {
        written = ::write(g_fds[1], &byte, 1);
    } while (written < 0 && errno == EINTR);
    // A full pipe already holds signals enough to end the program.
    errno = savedErrno;
}

extern "C" void onBrokenPipe(int)
{
    // Nothing: the write that met the closed pipe fails with EPIPE.
}

void setDefaults()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

// On the main thread.
void runLastCall()
{
    if (g_lastCall)
        (*g_lastCall)();
    g_lastCallDone = true;
}

// Hands a call to the main thread (dropped when the object is gone).
template <typename Call>
void toMainThread(Call call)
{
    const std::lock_guard<std::mutex> lock(instanceMutex());
    if (g_instance)
        QMetaObject::invokeMethod(g_instance, std::move(call), Qt::QueuedConnection);
}

// A signal after the grace: the last call on the main thread, for at most
// lastCallMs, then the process dies of the signal.
[[noreturn]] void endAtOnce(int number)
{
    g_lastCallDone = false;
    toMainThread(runLastCall);
    const qint64 deadline = monotonicMs() + TerminationSignals::lastCallMs;
    while (!g_lastCallDone && monotonicMs() < deadline)
        ::usleep(10000);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::kill(::getpid(), number);
    ::usleep(200000);
    ::_exit(128 + number);
}

void watch()
{
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(g_fds[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        const int number = byte;
        const qint64 now = monotonicMs();
        qint64 first = -1;
        const bool isFirst = g_firstAt.compare_exchange_strong(first, now);
        if (!isFirst && now - first > TerminationSignals::graceMs)
            endAtOnce(number);
        toMainThread([number, isFirst] {
            if (g_instance)
                emit g_instance->received(number, isFirst);
        });
    }
}

bool startWatching()
{
    std::call_once(g_started, [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        // The handler never blocks on a full pipe.
        const int flags = fcntl(fds[1], F_GETFL);
        if (flags < 0 || fcntl(fds[1], F_SETFL, flags | O_NONBLOCK) != 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        g_fds[0] = fds[0];
        g_fds[1] = fds[1];
        std::thread(watch).detach();
    });
    return g_fds[1] >= 0;
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {}

TerminationSignals *TerminationSignals::instance()
{
    const std::lock_guard<std::mutex> lock(instanceMutex());
    if (!g_instance && QCoreApplication::instance()) {
        g_instance = new TerminationSignals(QCoreApplication::instance());
        connect(g_instance, &QObject::destroyed, [] {
            const std::lock_guard<std::mutex> lock(instanceMutex());
            g_instance = nullptr;
        });
    }
    return g_instance;
}

bool TerminationSignals::install()
{
#ifdef Q_OS_UNIX
    if (!instance() || !startWatching())
        return false;
    g_firstAt = -1;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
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
    g_firstAt = -1;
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

void TerminationSignals::setLastCall(std::function<void()> call)
{
    delete g_lastCall;
    g_lastCall = call ? new std::function<void()>(std::move(call)) : nullptr;
}

bool TerminationSignals::surviveBrokenPipes()
{
#ifdef Q_OS_UNIX
    struct sigaction action = {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGPIPE, &action, nullptr) == 0;
#else
    return false;
#endif
}
