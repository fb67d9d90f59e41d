#include "devices/ble/LocalEventWait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

qint64 LocalEventWait::waitUntil(const std::function<bool()> &done, qint64 limitMs, int sliceMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto finished = [&] { return (done && done()) || elapsed.elapsed() > limitMs; };
    while (!finished()) {
        // One slice: a local loop that ends when the slice is over or the wait is
        // done; a short poll keeps it from spinning while it waits for events.
        QEventLoop loop;
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        poll.setInterval(1);
        QElapsedTimer slice;
        slice.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (finished() || slice.elapsed() >= sliceMs)
                loop.quit();
        });
        poll.start();
        loop.exec(QEventLoop::AllEvents);
    }
    return elapsed.elapsed();
}

LocalEventWait *LocalEventWait::system()
{
    static LocalEventWait wait;
    return &wait;
}
