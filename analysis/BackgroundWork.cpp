#include "analysis/BackgroundWork.h"

#include "app/window/BaseCorvaneMainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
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

bool onGuiThread()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QString translated(const char *text, int n = -1)
{
    return QCoreApplication::translate("BackgroundWork", text, nullptr, n);
}

} // namespace

struct BackgroundWork::Series::State
{
    int count = 0;
    int index = 0; // of the current item, from 1
    QString item;
    QString text; // of the current job
    bool cancelled = false;
    QPointer<QProgressDialog> dialog;
};

namespace {

// The series running on the GUI thread, if any.
BackgroundWork::Series::State *activeSeries = nullptr;

// The dialog's text: the job's, then the series' item and what is left.
QString labelText(const QString &text, const BackgroundWork::Series::State *series)
{
    if (!series)
        return text;
    QString label = text + QLatin1Char('\n') + series->item + QLatin1Char('\n');
    if (series->cancelled)
        label += translated("Stopping after this one...");
    else
        label += translated("%n more after this one", series->count - series->index);
    return label;
}

QProgressDialog *newDialog(const QString &text, BackgroundWork::Series::State *series)
{
    QWidget *over = QApplication::activeWindow();
    if (!over)
        over = BaseCorvaneMainWindow::Instance();
    auto *dialog = new QProgressDialog(over);
    dialog->setWindowModality(Qt::NonModal);
    if (series) {
        // Cancel stops the series after the current item; the dialog, which
        // its own cancellation hides, stays until the series ends.
        auto *cancel = new QPushButton(translated("Cancel"), dialog);
        dialog->setCancelButton(cancel);
        QObject::connect(dialog, &QProgressDialog::canceled, dialog, [dialog, cancel, series] {
            if (activeSeries != series)
                return;
            series->cancelled = true;
            cancel->setEnabled(false);
            dialog->setLabelText(labelText(series->text, series));
            dialog->show();
        });
    } else {
        dialog->setCancelButton(nullptr);
    }
    dialog->setRange(0, 0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setLabelText(labelText(text, series));
    dialog->installEventFilter(new KeepOpen(dialog));
    return dialog;
}

} // namespace

BackgroundWork::Series::Series(int count) : m_state(std::make_unique<State>())
{
    m_state->count = count;
    if (onGuiThread() && !activeSeries)
        activeSeries = m_state.get();
}

BackgroundWork::Series::~Series()
{
    if (activeSeries == m_state.get())
        activeSeries = nullptr;
    delete m_state->dialog.data();
}

bool BackgroundWork::Series::next(const QString &item)
{
    if (m_state->cancelled)
        return false;
    ++m_state->index;
    m_state->item = item;
    return true;
}

bool BackgroundWork::Series::cancelled() const
{
    return m_state->cancelled;
}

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
    run(text, [&job](Progress &) { job(); });
}

void BackgroundWork::run(const QString &text, const std::function<void(Progress &)> &job)
{
    Progress progress;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        job(progress);
        return;
    }

    const BusyScope busy;
    std::exception_ptr failure;
    bool finished = false;
    // The thread only runs the job; everything else stays on this thread.
    std::unique_ptr<QThread> thread(QThread::create([&job, &failure, &progress] {
        try {
            job(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread: wakes the loop once the job has returned.
    QObject::connect(thread.get(), &QThread::finished, &loop, [&finished] { finished = true; });

    // A series keeps its dialog from one job to the next; a job alone has its own.
    Series::State *series = activeSeries;
    QPointer<QProgressDialog> own;
    const auto dialog = [&own, series]() -> QProgressDialog * {
        return series ? series->dialog.data() : own.data();
    };
    std::unique_ptr<DropInput> dropInput;
    const auto showDialog = [&] {
        QProgressDialog *shown = dialog();
        if (series)
            series->text = text;
        if (!shown) {
            shown = newDialog(text, series);
            (series ? series->dialog : own) = shown;
        }
        shown->setLabelText(labelText(text, series));
        shown->setRange(0, 0);
        dropInput = std::make_unique<DropInput>(shown);
        app->installEventFilter(dropInput.get());
        shown->show();
    };
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, showDialog);
    if (dialog())
        showDialog();
    else
        delay.start(dialogDelayMs);
    // How far the job is, a few times a second.
    QTimer update;
    QObject::connect(&update, &QTimer::timeout, &loop, [&dialog, &progress] {
        QProgressDialog *shown = dialog();
        const qint64 total = progress.total();
        if (!shown || total <= 0)
            return;
        shown->setRange(0, 1000);
        shown->setValue(int(std::clamp<qint64>(progress.done() * 1000 / total, 0, 1000)));
    });
    update.start(100);

    thread->start();
    while (!finished) {
        // User input waits for the dialog, which then blocks it itself.
        QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
        if (!dialog() || !dialog()->isVisible())
            flags |= QEventLoop::ExcludeUserInputEvents;
        loop.processEvents(flags);
    }
    thread->wait();
    delay.stop();
    update.stop();
    // Between the jobs of a series nothing is dropped: a message box may come.
    dropInput.reset();
    delete own.data();

    if (failure)
        std::rethrow_exception(failure);
}
