/*
 * Emits doWork() in a loop on its own thread with a pause between passes, and keeps its running
 * and in-pass state in atomics that other threads can read.
 */
#include "extras/threads/NBackgroundThread.h"

NBackgroundThread::NBackgroundThread(unsigned int pauseMs, bool start)
    : QThread(nullptr)
    , m_pause(pauseMs)
{
    if (start)
        startWorking();
}

void NBackgroundThread::startWorking()
{
    m_working = true;
    if (!m_running)
        QThread::start(QThread::InheritPriority);
}

void NBackgroundThread::run()
{
    m_running = true;
    while (m_working) {
        m_currentlyProcessing = true;
        emit doWork();
        m_currentlyProcessing = false;
        // The pause is read once per pass, so setSleep takes effect from the next pause.
        const unsigned int pause = m_pause;
        if (pause != 0)
            msleep(pause);
    }
    m_running = false;
    m_currentlyProcessing = false;
}
