#include "browser/RecordsProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <limits>

namespace {

RecordsProgress *g_running = nullptr;

RecordsProgress::Clock &testClock()
{
    static RecordsProgress::Clock &clock = *new RecordsProgress::Clock;
    return clock;
}

RecordsProgress::Hook &testHook()
{
    static RecordsProgress::Hook &hook = *new RecordsProgress::Hook;
    return hook;
}

qint64 realClock()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

RecordsProgress::RecordsProgress(QWidget *over, const QString &title, const QString &text, int count)
    : m_count(count), m_nested(g_running != nullptr)
{
    m_start = m_lastTurn = now();
    if (m_nested)
        return;
    g_running = this;
    m_dialog = std::make_unique<QProgressDialog>(over ? over->window() : nullptr);
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setCancelButtonText(QCoreApplication::translate("Generic", "Cancel"));
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setRange(0, qMax(1, count));
    // It shows when this work says so, never by its own timer.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->setValue(0);
    m_dialog->setLabelText(text);
}

RecordsProgress::~RecordsProgress()
{
    if (g_running == this)
        g_running = nullptr;
}

bool RecordsProgress::next()
{
    if (const Hook &hook = testHook())
        hook(m_begun);
    if (!m_nested && now() - m_lastTurn >= turnMs) {
        turn();
        m_lastTurn = now();
    }
    if (wasCancelled())
        return false;
    ++m_begun;
    return true;
}

bool RecordsProgress::wasCancelled() const
{
    return m_dialog && m_dialog->wasCanceled();
}

void RecordsProgress::turn()
{
    const qint64 elapsed = now() - m_start;
    if (!m_shown && !m_dialog->wasCanceled()) {
        // The whole, as the records done so far took their time.
        const qint64 whole = m_begun > 0 ? elapsed * m_count / m_begun : 0;
        if (elapsed >= showAfterMs || (elapsed >= estimateAfterMs && whole >= showAfterMs)) {
            m_dialog->show();
            m_shown = true;
        }
    }
    if (m_shown)
        m_dialog->setValue(qMin(m_begun, m_count));
    processEvents(QEventLoop::AllEvents);
}

void RecordsProgress::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    // The user's input waits for the window, which then holds it off the
    // records tree itself.
    if (!m_dialog->isVisible())
        flags |= QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(flags);
}

void RecordsProgress::wait(const std::function<void()> &job)
{
    if (m_nested || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        job();
        return;
    }
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> thread(QThread::create([&job, &done] {
        job();
        done = true;
    }));
    // Queued to this thread: wakes the loop once the job has returned.
    QObject::connect(thread.get(), &QThread::finished, m_dialog.get(), [] {});
    thread->start();
    while (!done)
        processEvents(QEventLoop::WaitForMoreEvents);
    thread->wait();
}

qint64 RecordsProgress::now() const
{
    const Clock &clock = testClock();
    return clock ? clock() : realClock();
}

bool RecordsProgress::isRunning()
{
    return g_running != nullptr;
}

void RecordsProgress::setClock(Clock clock)
{
    testClock() = std::move(clock);
}

void RecordsProgress::setHook(Hook hook)
{
    testHook() = std::move(hook);
}

QProgressDialog *RecordsProgress::runningDialog()
{
    return g_running ? g_running->m_dialog.get() : nullptr;
}
