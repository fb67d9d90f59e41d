// The program's entry point: the start-up steps, the main window, the event loop.

#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/PulseRangeViewer.h"
#include "app/AmbrelStartup.h"
#include "app/CorvaneModel.h"
#include "app/window/CorvaneMainWindow.h"
#include "app/window/Page.h"
#include "live/PageDevice.h"
#include "live/PulseRangeViewerFactory.h"

#include <QApplication>

int main(int argc, char **argv)
{
    AmbrelStartup::resetPrivacyPermissions();
    QApplication app(argc, argv);
    AmbrelStartup startup;
    CorvaneModel *model = startup.start();

    // The device page, also the second device window of Ctrl+F1, and the
    // record page, set here before the window exists.
    PageFactories::setDevicePageFactory([](CorvaneModel *m) { return new PageDevice(m, nullptr); });
    PageFactories::setRecordPageFactory([](CorvaneModel *m) { return new PageAmbrelViewRecord(m, nullptr); });
    // The device page's pulse-range button, on the calculator the page
    // hands over (the model's live one).
    PulseRangeViewerFactory::setFactory([](PulseRangeCalculator *calculator, QWidget *parent) -> QWidget * {
        return new PulseRangeViewer(calculator, parent);
    });

    // The window owns the model and destroys it when it goes, after the loop.
    CorvaneMainWindow window(model, nullptr);
    startup.finishSplash(&window);
    return app.exec();
}
