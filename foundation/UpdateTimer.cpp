/*
 * Collapses a burst of start() calls into one update() signal. Each start() counts a request and
 * restarts a single-shot QTimer of m_timeout milliseconds (0 to 255), so the burst keeps
 * postponing the update. Once the requests since the last update reach m_maxUpdates, a further
 * start() leaves the running timer alone. The timeout arrives through a queued connection, and
 * timerTimeout clears the count and emits update().
 */
#include "foundation/UpdateTimer.h"

#include <QTimer>

UpdateTimer::UpdateTimer(unsigned char timeout, unsigned char maxUpdates, QObject *parent)
    : QObject(parent), m_maxUpdates(maxUpdates), m_timeout(timeout)
{
    // Creates m_timer here, which isPending, start and cancel use without a null check.
    initialize();
}

void UpdateTimer::initialize()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        // One shot: a late queued timeout must not be followed by a second one.
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &UpdateTimer::timerTimeout, Qt::QueuedConnection);
    }
    // Stopping first means a timeout change drops an update that was pending.
    m_timer->stop();
    m_timer->setInterval(m_timeout);
}

void UpdateTimer::setTimeout(unsigned char timeout)
{
    m_timeout = timeout;
    initialize();
}

void UpdateTimer::setMaxUpdates(unsigned char maxUpdates)
{
    m_maxUpdates = maxUpdates;
}

bool UpdateTimer::isPending() const
{
    return m_timer->isActive();
}

void UpdateTimer::start()
{
    ++m_requestCount; // unsigned char: wraps from 255 to 0
    if (m_requestCount >= m_maxUpdates)
        return;
    restartTimer();
}

void UpdateTimer::cancel()
{
    m_timer->stop();
}

void UpdateTimer::timerTimeout()
{
    m_timer->stop();
    // The count is cleared only here, so cancel() leaves it as it was.
    m_requestCount = 0;
    emit update();
}

void UpdateTimer::restartTimer()
{
    m_timer->stop();
    m_timer->start();
}
