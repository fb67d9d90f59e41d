#include "analysis/BackgroundWork.h"

#include "app/window/BaseCorvaneMainWindow.h"
#include "kit/UserInput.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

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

// The busy dialog and the boxes shown beside it. A box (a dialog of its
// own: a message box, a question, a file dialog) that comes while a job runs
// is not covered: the busy dialog steps aside (hides) while one shows and
// stands again once the last is gone. While the busy dialog stands, the
// user's input to every other window is dropped, as a modal dialog drops
// it, but reaches it and the boxes beside it. The busy dialog itself is not
// modal: a window that a modal dialog blocks never hears of its close
// button, and the main window's close must reach it (it ends the program,
// see ProgramEnding).
class BusyWatch : public QObject
{
public:
    explicit BusyWatch(QApplication *app) { app->installEventFilter(this); }

    // The busy dialog stands from now on (unless a box shows), and input to
    // other windows is dropped until drop(false).
    void stand(QProgressDialog *dialog)
    {
        m_dialog = dialog;
        m_standing = true;
        m_dropping = true;
        place();
    }
    void drop(bool dropping) { m_dropping = dropping; }
    // Whether the busy dialog stands aside for a box now: it is not to show
    // itself meanwhile (a change of its progress may show it).
    bool aside() const { return m_aside; }
    // Whether the object is a box shown beside the busy dialog.
    bool isBox(const QObject *object) const
    {
        return std::any_of(m_boxes.cbegin(), m_boxes.cend(),
                           [object](const QPointer<QWidget> &box) { return box && box.data() == object; });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (auto *box = qobject_cast<QDialog *>(watched); box && box->isWindow() && box != m_dialog) {
                if (!isBox(box)) {
                    m_boxes.append(box);
                    // (A box deleted while it shows is told no Hide.)
                    connect(box, &QObject::destroyed, this, [this] { place(); });
                }
                place();
            }
            return false;
        case QEvent::Hide:
            // Sent once the box counts as hidden.
            if (isBox(watched))
                place();
            return false;
        default:
            return isUserInput(event->type()) && m_dropping && !reaches(watched);
        }
    }

private:
    // Whether a box shows now.
    bool boxShows()
    {
        m_boxes.removeIf([](const QPointer<QWidget> &box) { return box.isNull(); });
        return std::any_of(m_boxes.cbegin(), m_boxes.cend(),
                           [](const QPointer<QWidget> &box) { return box->isVisible(); });
    }
    // The busy dialog hides while a box shows, and stands over the window
    // again once none does.
    void place()
    {
        m_aside = boxShows();
        if (!m_dialog || !m_standing)
            return;
        if (m_aside) {
            m_dialog->hide();
        } else if (!m_dialog->isVisible()) {
            m_dialog->show();
            m_dialog->raise();
        }
    }
    // Whether input to the object (a widget, or the window of one) is the
    // busy dialog's or a box's.
    bool reaches(QObject *watched) const
    {
        const auto ours = [watched](QWidget *window) {
            if (!window)
                return false;
            if (auto *widget = qobject_cast<QWidget *>(watched))
                return widget->window() == window;
            return window->windowHandle() && watched == window->windowHandle();
        };
        if (ours(m_dialog))
            return true;
        for (const QPointer<QWidget> &box : m_boxes) {
            if (ours(box))
                return true;
        }
        return false;
    }

    QPointer<QProgressDialog> m_dialog;
    QList<QPointer<QWidget>> m_boxes;
    bool m_standing = false;
    bool m_dropping = false;
    bool m_aside = false;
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
    // From the first job on: a box between two jobs is not covered either.
    std::unique_ptr<BusyWatch> watch;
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

QProgressDialog *newDialog(const QString &text, BackgroundWork::Series::State *series, const BusyWatch &watch)
{
    // Over the window the job was started from; never over a box shown
    // meanwhile, which goes before the job ends.
    QWidget *over = QApplication::activeWindow();
    while (over && watch.isBox(over))
        over = over->parentWidget() ? over->parentWidget()->window() : nullptr;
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
    std::unique_ptr<BusyWatch> ownWatch;
    if (series && !series->watch)
        series->watch = std::make_unique<BusyWatch>(app);
    if (!series)
        ownWatch = std::make_unique<BusyWatch>(app);
    BusyWatch &watch = series ? *series->watch : *ownWatch;
    const auto showDialog = [&] {
        QProgressDialog *shown = dialog();
        if (series)
            series->text = text;
        if (!shown) {
            shown = newDialog(text, series, watch);
            (series ? series->dialog : own) = shown;
        }
        shown->setLabelText(labelText(text, series));
        shown->setRange(0, 0);
        watch.stand(shown);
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
    QObject::connect(&update, &QTimer::timeout, &loop, [&dialog, &progress, &watch] {
        QProgressDialog *shown = dialog();
        const qint64 total = progress.total();
        // (Aside, it is left hidden: a new value may show it.)
        if (!shown || total <= 0 || watch.aside())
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
    watch.drop(false);
    delete own.data();

    if (failure)
        std::rethrow_exception(failure);
}
