#include "analysis/BackgroundWork.h"

#include "app/window/BaseCorvaneMainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <utility>

namespace {

// Both only on the GUI thread.
int busyDepth = 0;
QList<std::pair<QPointer<QObject>, std::function<void()>>> deferredCalls;

// The busy dialog stays until the job ends: neither Escape nor the window's
// close button takes it away.
class KeepOpen : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            return true;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// While the busy dialog shows, the user's input to every other window is
// dropped, as a modal dialog drops it. The dialog itself is not modal: a
// window that a modal dialog blocks never hears of its close button, and
// the main window's close must reach it (it ends the program, see
// ProgramEnding).
class DropInput : public QObject
{
public:
    explicit DropInput(QWidget *dialog) : m_dialog(dialog) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && m_dialog && (widget == m_dialog || m_dialog->isAncestorOf(widget)))
            return false;
        return true;
    }

private:
    QPointer<QWidget> m_dialog;
};

// Counts the job as running for its scope; the last one to end posts the
// calls kept meanwhile.
struct BusyScope
{
    BusyScope() { ++busyDepth; }
    ~BusyScope()
    {
        if (--busyDepth > 0)
            return;
        const auto calls = std::exchange(deferredCalls, {});
        for (const auto &call : calls) {
            if (call.first)
                QTimer::singleShot(0, call.first.data(), call.second);
        }
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

} // namespace

bool BackgroundWork::isBusy()
{
    return busyDepth > 0;
}

bool BackgroundWork::deferWhileBusy(QObject *context, std::function<void()> call)
{
    if (!isBusy())
        return false;
    deferredCalls.append({QPointer<QObject>(context), std::move(call)});
    return true;
}

void BackgroundWork::run(const QString &text, const std::function<void()> &job)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        job();
        return;
    }

    const BusyScope busy;
    std::exception_ptr failure;
    bool finished = false;
    // The thread only runs the job; everything else stays on this thread.
    std::unique_ptr<QThread> thread(QThread::create([&job, &failure] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread: wakes the loop once the job has returned.
    QObject::connect(thread.get(), &QThread::finished, &loop, [&finished] { finished = true; });

    QPointer<QProgressDialog> dialog;
    std::unique_ptr<DropInput> dropInput;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&dialog, &dropInput, &text, app] {
        QWidget *over = QApplication::activeWindow();
        if (!over)
            over = BaseCorvaneMainWindow::Instance();
        dialog = new QProgressDialog(over);
        dialog->setWindowModality(Qt::NonModal);
        dialog->setCancelButton(nullptr);
        dialog->setRange(0, 0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        dialog->setLabelText(text);
        dialog->installEventFilter(new KeepOpen(dialog));
        dropInput = std::make_unique<DropInput>(dialog);
        app->installEventFilter(dropInput.get());
        dialog->show();
    });
    delay.start(dialogDelayMs);

    thread->start();
    while (!finished) {
        // User input waits for the dialog, which then blocks it itself.
        QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
        if (!dialog || !dialog->isVisible())
            flags |= QEventLoop::ExcludeUserInputEvents;
        loop.processEvents(flags);
    }
    thread->wait();
    delay.stop();
    dropInput.reset();
    delete dialog.data();

    if (failure)
        std::rethrow_exception(failure);
}
