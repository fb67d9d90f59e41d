#include "app/ProgramEnding.h"

#include "app/CorvaneModel.h"
#include "core/RizevuCore.h"
#include "foundation/StagedFile.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

// The end without unwinding has begun (on the window's thread).
std::atomic<bool> g_ending{false};
QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
// Whether the user's logging rules show the warnings of the default category.
std::atomic<bool> g_defaultWarningsShown{true};

bool isDefaultCategory(const char *category)
{
    return !category || std::strcmp(category, "default") == 0;
}

// The user's logging rules (qtlogging.ini, QT_LOGGING_RULES) may turn
// warnings off: Qt then drops a warning of the default category before any
// handler sees it, the xcb plugin's word that the display is lost among
// them. They stay on for the handler, which passes on only those the rules
// show; whatever the rules turn off stays unseen.
void keepDefaultWarnings(QLoggingCategory *category)
{
    if (g_previousFilter)
        g_previousFilter(category);
    if (isDefaultCategory(category->categoryName())) {
        g_defaultWarningsShown = category->isWarningEnabled();
        category->setEnabled(QtWarningMsg, true);
    }
}

bool onWindowThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::function<bool()> &longWorkQuery()
{
    static std::function<bool()> query;
    return query;
}

// Exports show a progress dialog with a cancel button; cancelled, they
// return soon and leave no half-written file.
void cancelExports()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *progress = qobject_cast<QProgressDialog *>(window);
        if (progress && progress->findChild<QPushButton *>() && !progress->wasCanceled())
            progress->cancel();
    }
}

void closeProgram(QWidget *window)
{
    cancelExports();
    if (ProgramEnding::longWorkRunning())
        ProgramEnding::endDuringLongWork();
    // The loop ends also when a dialog of the window runs its own loop.
    if (window->close())
        QCoreApplication::quit();
}

// Closes the recording (on the window's thread, where it lives), removes the
// temporary files being written and ends the process with `status`, running
// no destructor: a worker thread may still read what static objects hold
// (a record being opened), and exit() would destroy them under it.
[[noreturn]] void endWithoutUnwinding(int status)
{
    if (onWindowThread())
        ProgramEnding::closeRecording();
    StagedFile::discardLive();
    std::fflush(nullptr);
    ::_exit(status);
}

// Qt's xcb plugin says so on the window's thread when it finds the
// connection to the X server broken, and calls exit(1) right after.
bool isLostDisplay(const QString &message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool shown = type != QtWarningMsg || !isDefaultCategory(context.category) || g_defaultWarningsShown;
    if (g_previousHandler && shown)
        g_previousHandler(type, context, message);
    if (!isLostDisplay(message) || !onWindowThread())
        return;
    // Said again while the recording closes: the close is under way below.
    if (g_ending.exchange(true))
        ::_exit(1);
    endWithoutUnwinding(1);
}

// Run by exit() (registered with the status where the C library gives it).
// While the application object lives, exit() comes from the toolkit (the
// program itself returns from main() after destroying it): the recording
// is closed and the process ends without destroying the static objects.
// After main() has returned, the ordinary end goes on.
void endAtExit(int status)
{
    if (!QCoreApplication::instance())
        return;
    if (g_ending.exchange(true))
        ::_exit(status);
    endWithoutUnwinding(status);
}

#ifdef __GLIBC__
void endAtExitWithStatus(int status, void *)
{
    endAtExit(status);
}
#else
void endAtExitWithoutStatus()
{
    endAtExit(1);
}
#endif

// exit() runs its handlers and the static objects' destructors in the
// reverse order of their making: a handler registered later runs before the
// destructors of what was made until then.
void registerAtExit()
{
#ifdef __GLIBC__
    ::on_exit(&endAtExitWithStatus, nullptr);
#else
    std::atexit(&endAtExitWithoutStatus);
#endif
}

} // namespace

void ProgramEnding::setLongWorkQuery(std::function<bool()> query)
{
    longWorkQuery() = std::move(query);
}

bool ProgramEnding::longWorkRunning()
{
    return longWorkQuery() && longWorkQuery()();
}

void ProgramEnding::closeRecording()
{
    CorvaneModel *model = CorvaneModel::Instance();
    RizevuCore *core = model ? model->core() : nullptr;
    if (core && core->isRecording())
        core->stopRecord(); // the model writes the sidecar on recordStopped
}

void ProgramEnding::endDuringLongWork()
{
    qWarning() << "The program ends while a long job runs: its result is discarded";
    closeRecording();
    CorvaneModel *model = CorvaneModel::Instance();
    if (RizevuCore *core = model ? model->core() : nullptr)
        core->stopDevice();
    // Nothing unwinds: a file the job was writing (a filtered copy, an
    // export) would stay behind as a hidden temporary.
    StagedFile::discardLive();
    std::fflush(stdout);
    std::fflush(stderr);
    // The job's thread still runs over the caller's data: nothing may unwind.
    ::_exit(0);
}

bool ProgramEnding::closeOnTerminationSignals(QWidget *window)
{
    TerminationSignals *termination = TerminationSignals::instance();
    if (!window || !termination)
        return false;
    QObject::connect(termination, &TerminationSignals::received, window, [window](int number, bool first) {
        if (!first) {
            qWarning() << "Signal" << number << "received: the program is closing already";
            return;
        }
        qWarning() << "Signal" << number << "received: the program closes";
        closeRecording();
        closeProgram(window);
    });
    // A signal after the grace ends the process: the recording first.
    TerminationSignals::setLastCall([] { closeRecording(); });
    // exit() destroys the objects made before a handler only after it has
    // run: the handler is registered anew with every recording, once what
    // its close uses exists. What the close reaches that is made later (the
    // first look at a folder's records since the start, say) is never
    // destroyed (see ProgramEnding.h).
    if (CorvaneModel *model = CorvaneModel::Instance(); model && model->core())
        QObject::connect(model->core(), &RizevuCore::recordStarted, window, [] { registerAtExit(); });
    return TerminationSignals::install();
}

void ProgramEnding::endWhenDisplayGoes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TerminationSignals::surviveBrokenPipes();
        g_previousHandler = qInstallMessageHandler(&onMessage);
        g_previousFilter = QLoggingCategory::installFilter(&keepDefaultWarnings);
        registerAtExit();
    });
}
