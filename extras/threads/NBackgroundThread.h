#pragma once

#include <QThread>

#include <atomic>

// A thread that emits doWork() once per pass, with a pause between passes,
// until stopWorking(). Receivers on other threads get doWork() queued, so
// their work runs later on their own thread.
class NBackgroundThread : public QThread
{
    Q_OBJECT
public:
    // With start true the thread starts working at once.
    NBackgroundThread(unsigned int pauseMs, bool start);

    // Sets working and starts the loop unless it runs.
    void startWorking();
    // The loop ends after the current pass and its pause.
    void stopWorking() { m_working = false; }
    // The pause of the following passes.
    void setSleep(unsigned int pauseMs) { m_pause = pauseMs; }

    // True while the loop runs.
    bool isRunning() const { return m_running; }
    bool isWorking() const { return m_working; }
    // True while doWork() is being emitted.
    bool isCurrentlyProcessing() const { return m_currentlyProcessing; }

signals:
    void doWork();

protected:
    void run() override;

private:
    std::atomic<unsigned int> m_pause;
    std::atomic<bool> m_working{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_currentlyProcessing{false};
};
