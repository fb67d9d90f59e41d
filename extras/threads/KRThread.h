#pragma once

#include <QThread>

#include <atomic>

// A worker thread whose loop calls process() while processing is switched on
// and otherwise idles. Between passes it handles the events of its own thread
// (queued calls, deferred deletions) and emits idle(), so receivers on other
// threads get it queued. A subclass supplies process().
//
// The switches are atomics: the owner flips them, the loop reads them afresh
// at each test, so a change takes effect at the worker's next test.
// The owner ends the loop with finish() and waits for the thread before
// destroying the object.
class KRThread : public QThread
{
    Q_OBJECT
public:
    explicit KRThread(QObject *parent = nullptr);
    ~KRThread() override;

    // Starts the loop; processing stays as it was.
    void init();
    // Starts the loop with processing on.
    void initAndStart();

    void startProcessing() { m_processing = true; }
    void stopProcessing() { m_processing = false; }
    void setIsProcessing(bool processing) { m_processing = processing; }
    bool isProcessing() const { return m_processing; }

    // Calls onFinish() here and now, then lets the loop end after its
    // current pass. Does not wait for the thread.
    void finish();

    bool isWorking() const { return m_working; }
    // True exactly while process() runs.
    bool isCurrentlyProcessing() const { return m_currentlyProcessing; }

signals:
    void idle();

protected:
    void run() override;
    virtual void onThreadStarted() {}
    virtual void process() = 0;
    virtual void onFinish() {}

    // A processing pass is followed by a pause of processingPause ms (which
    // is also the limit of each event-handling step) unless pauseAfterProcessing
    // is off or the pause is 0; an idle pass sleeps idlePause ms.
    std::atomic<bool> pauseAfterProcessing{true};
    std::atomic<int> processingPause{10};
    std::atomic<int> idlePause{100};

private:
    void processOwnEvents();

    std::atomic<bool> m_processing{false};
    std::atomic<bool> m_working{false};
    std::atomic<bool> m_currentlyProcessing{false};
};
