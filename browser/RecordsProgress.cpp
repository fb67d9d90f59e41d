#include "browser/RecordsProgress.h"

#include "kit/UserInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>
#include <QWindow>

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

// Keeps the user's input from the program's windows while the work runs: it
// reaches the progress window once it shows, and a message box or dialog
// that the work opens (modal). The progress window is not made modal
// instead: a modal window keeps the window's close from the window, and so
// does the toolkit's hold on input until a window shows.
class RecordsProgress::InputGate : public QObject
{
public:
    explicit InputGate(const QProgressDialog *dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A shortcut is sent by the toolkit for a key the user pressed.
        if (!isUserInput(event->type()) || (!event->spontaneous() && event->type() != QEvent::Shortcut))
            return false;
        if (auto *widget = qobject_cast<QWidget *>(watched))
            return !reaches(widget->window()->windowHandle());
        return !reaches(qobject_cast<QWindow *>(watched));
    }

private:
    bool reaches(const QWindow *window) const
    {
        if (!window)
            return false;
        return window->modality() != Qt::NonModal || (m_dialog->isVisible() && window == m_dialog->windowHandle());
    }

    const QProgressDialog *m_dialog;
};

RecordsProgress::RecordsProgress(QWidget *over, const QString &title, const QString &text, int count)
    : m_count(count), m_nested(g_running != nullptr)
{
    m_start = m_lastTurn = now();
    if (m_nested)
        return;
    g_running = this;
    m_window = over ? over->window() : nullptr;
    m_windowShown = m_window && m_window->isVisible();
    m_dialog = std::make_unique<QProgressDialog>(m_window);
    m_dialog->setWindowTitle(title);
    m_dialog->setCancelButtonText(QCoreApplication::translate("Generic", "Cancel"));
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setRange(0, qMax(1, count));
    // It shows when this work says so, never by its own timer.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->setValue(0);
    m_dialog->setLabelText(text);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        m_gate = std::make_unique<InputGate>(m_dialog.get());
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
    if (wasCancelled() || windowClosed())
        return false;
    ++m_begun;
    return true;
}

bool RecordsProgress::wasCancelled() const
{
    return m_dialog && m_dialog->wasCanceled();
}

bool RecordsProgress::windowClosed() const
{
    return m_windowShown && (!m_window || !m_window->isVisible());
}

void RecordsProgress::turn()
{
    const qint64 elapsed = now() - m_start;
    if (!m_shown && !m_dialog->wasCanceled() && !windowClosed()) {
        // The whole, as the records done so far took their time.
        const qint64 whole = m_begun > 0 ? elapsed * m_count / m_begun : 0;
        if (elapsed >= showAfterMs || (elapsed >= estimateAfterMs && whole >= showAfterMs)) {
            m_dialog->show();
            m_shown = true;
        }
    }
    if (m_shown)
        m_dialog->setValue(qMin(m_begun, m_count));
    QCoreApplication::processEvents();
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
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
