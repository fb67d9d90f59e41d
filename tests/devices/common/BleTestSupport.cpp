#include "BleTestSupport.h"

#include <QCoreApplication>
#include <QEvent>

namespace bletest {

void drainEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

qint64 ManualEventWait::waitUntil(const std::function<bool()> &done, qint64 limitMs, int sliceMs)
{
    qint64 spent = 0;
    while (!((done && done()) || spent > limitMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done && done())
            break;
        spent += m_stepMs;
        if (m_clock)
            m_clock->advance(m_stepMs);
    }
    calls.append({limitMs, sliceMs, spent});
    return spent;
}

} // namespace bletest
