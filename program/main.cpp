// The program's entry point: the start-up steps, the main window, the event loop.

#include "analysis/BackgroundWork.h"
#include "analysis/ProgramPages.h"
#include "app/AmbrelStartup.h"
#include "app/CorvaneModel.h"
#include "app/ProgramEnding.h"
#include "app/window/CorvaneMainWindow.h"
#include "browser/RecordInProgress.h"

#include <QApplication>

int main(int argc, char **argv)
{
    AmbrelStartup::resetPrivacyPermissions();
    QApplication app(argc, argv);
    // The display lost (the X server gone at logout before any signal): the
    // recording closed, the process ends at once with the toolkit's exit code.
    ProgramEnding::endWhenDisplayGoes();
    AmbrelStartup startup;
    CorvaneModel *model = startup.start();
    if (!model)
        return 1; // another copy of the program works on the data folder; it said so
    // Every staged write (exports, saves, settings) asks whether it would
    // replace a file of the record being recorded.
    RecordInProgress::installWriteGuard();

    // The device page, also the second device window of Ctrl+F1, the record
    // page and the device page's pulse-range button, set before the window exists.
    ProgramPages::install();
    // A close while a job runs on a worker thread ends the program at once.
    ProgramEnding::setLongWorkQuery(&BackgroundWork::isBusy);

    // The window owns the model and destroys it when it goes, after the loop.
    CorvaneMainWindow window(model, nullptr);
    startup.finishSplash(&window);
    // Logout, shutdown and `kill` close the recording first, then the window
    // as its close button does.
    AmbrelStartup::closeOnTerminationSignals(&window);
    return app.exec();
}
