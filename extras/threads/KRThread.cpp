/*
 * Runs a worker loop on its own thread that switches between calling process() and sleeping.
 * Atomic flags, set from other threads, steer it: init() or initAndStart() start the loop,
 * startProcessing and stopProcessing choose work or idle passes, and finish() lets the loop end
 * after its current pass.
 */
#include "extras/threads/KRThread.h"

#include <QCoreApplication>
#include <QEvent>

KRThread::KRThread(QObject *parent)
    : QThread(parent)
{
}

KRThread::~KRThread()
{
    m_working = false;
}

void KRThread::init()
{
    m_working = true;
    start(QThread::InheritPriority);
}

void KRThread::initAndStart()
{
    m_working = true;
    start(QThread::InheritPriority);
    m_processing = true;
}

void KRThread::finish()
{
    onFinish();
    m_working = false;
}

void KRThread::processOwnEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, processingPause);
    // Without a running event loop deferred deletions wait for an explicit call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void KRThread::run()
{
    onThreadStarted();
    while (m_working) {
        if (m_processing) {
            m_currentlyProcessing = true;
            process();
            m_currentlyProcessing = false;
            // The pause is read once, so the test and the sleep use the same value even if another
            // thread changes it meanwhile.
            const int pause = processingPause;
            if (pauseAfterProcessing && pause != 0) {
                msleep(pause);
                processOwnEvents();
            }
        } else {
            msleep(idlePause);
        }
        processOwnEvents();
        emit idle();
    }
}
