#include "app/ProgramEnding.h"

#include "app/CorvaneModel.h"
#include "core/RizevuCore.h"
#include "foundation/StagedFile.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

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

// Run by exit(): Qt ends the process so when the connection to the display
// breaks (the X server gone at logout, before any signal came). On the main
// thread, while the application object lives, the recording is closed whole
// on that way out; main() returning finds none open.
void closeRecordingAtExit()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        ProgramEnding::closeRecording();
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
    // its close uses exists.
    if (CorvaneModel *model = CorvaneModel::Instance(); model && model->core())
        QObject::connect(model->core(), &RizevuCore::recordStarted, window,
                         [] { std::atexit(&closeRecordingAtExit); });
    return TerminationSignals::install();
}
