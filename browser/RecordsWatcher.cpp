#include "browser/RecordsWatcher.h"

#include <QByteArray>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool s_refuseInstance = false;
int s_mostWatches = -1;

// The entries made, removed, renamed and written, in a folder only, and
// nothing of an entry once it was removed from it.
constexpr quint32 kEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

RecordsWatcher::RecordsWatcher(QObject *parent) : QObject(parent)
{
}

RecordsWatcher::~RecordsWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RecordsWatcher::setTestLimits(bool refuseInstance, int mostWatches)
{
    s_refuseInstance = refuseInstance;
    s_mostWatches = mostWatches;
}

bool RecordsWatcher::open()
{
    if (m_opened)
        return m_fd >= 0;
    m_opened = true;
    if (s_refuseInstance) {
        refused(Refusal::Instances, EMFILE);
        return false;
    }
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        refused(errno == EMFILE ? Refusal::Instances : Refusal::Other, errno);
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RecordsWatcher::read);
    return true;
}

void RecordsWatcher::refused(Refusal refusal, int code)
{
    if (m_refusal != Refusal::None)
        return;
    m_refusal = refusal;
    m_refusalCode = code;
}

int RecordsWatcher::watch(int folderFd)
{
    if (!open())
        return -1;
    if (s_mostWatches >= 0 && m_watches.size() >= s_mostWatches) {
        refused(Refusal::Watches, ENOSPC);
        return -1;
    }
    // The folder of the descriptor itself, through its entry in /proc (the
    // link there leads to the open folder, not along a path).
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(folderFd);
    const int watch = ::inotify_add_watch(m_fd, path.constData(), kEvents);
    if (watch < 0) {
        refused(errno == ENOSPC ? Refusal::Watches : Refusal::Other, errno);
        return -1;
    }
    m_watches.insert(watch);
    return watch;
}

void RecordsWatcher::unwatch(int watch)
{
    if (m_fd >= 0 && m_watches.remove(watch))
        ::inotify_rm_watch(m_fd, watch);
}

void RecordsWatcher::unwatchAll()
{
    for (const int watch : std::as_const(m_watches))
        ::inotify_rm_watch(m_fd, watch);
    m_watches.clear();
    m_changes = Changes();
    m_movedFrom.clear();
}

void RecordsWatcher::keepOnly(const QSet<int> &watches)
{
    const QSet<int> all = m_watches;
    for (const int watch : all) {
        if (!watches.contains(watch))
            unwatch(watch);
    }
}

bool RecordsWatcher::hasPending() const
{
    if (!m_changes.isEmpty())
        return true;
    int queued = 0;
    return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &queued) == 0 && queued > 0;
}

RecordsWatcher::Changes RecordsWatcher::take()
{
    read();
    Changes taken = std::move(m_changes);
    m_changes = Changes();
    m_movedFrom.clear();
    return taken;
}

void RecordsWatcher::read()
{
    if (m_fd < 0)
        return;
    bool told = false;
    alignas(struct inotify_event) char buffer[64 * 1024];
    // A few buffers a turn: another program that renames without a pause
    // (a colleague's loop, a sync tool) would keep a read to the end of
    // the queue going for good, and the window with it. What is left is
    // read at the next turn.
    for (int reads = 0; reads < kReadsATurn; ++reads) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                m_changes.everything = true;
                told = true;
                continue;
            }
            if (event->mask & IN_IGNORED) {
                m_watches.remove(event->wd);
                continue;
            }
            if (event->len == 0 || !m_watches.contains(event->wd))
                continue;
            const QString name = QFile::decodeName(QByteArray(event->name));
            if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
                continue;
            m_changes.folders.insert(event->wd);
            told = true;
            if (event->mask & IN_CLOSE_WRITE)
                m_changes.written[event->wd].insert(name);
            if (m_changes.moves.size() + m_movedFrom.size() > kMostMoves) {
                // Too many renames to pair one by one: every folder is
                // looked at again instead, as after an overflow of the
                // system's queue.
                m_changes.everything = true;
                m_changes.moves.clear();
                m_movedFrom.clear();
            } else if (event->mask & IN_MOVED_FROM) {
                m_movedFrom.insert(event->cookie, {event->wd, name});
            } else if (event->mask & IN_MOVED_TO) {
                const auto from = m_movedFrom.constFind(event->cookie);
                if (from != m_movedFrom.constEnd()) {
                    m_changes.moves.append({from->first, from->second, event->wd, name});
                    m_movedFrom.erase(from);
                }
            }
        }
    }
    if (told)
        emit changed();
}
