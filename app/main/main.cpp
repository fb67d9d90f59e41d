// The program's entry point: the start-up steps, the main window, the event loop.

#include "app/AmbrelStartup.h"
#include "app/CorvaneModel.h"
#include "foundation/AppHelper.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    AmbrelStartup::resetPrivacyPermissions();
    QApplication app(argc, argv);
    AmbrelStartup startup;
    CorvaneModel *model = startup.start();

    // Until the main window exists, an empty window stands in for it and the
    // model is destroyed here after the event loop.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Ambrel ") + AppHelper::appVersion(true));
    window.resize(900, 700);
    window.show();
    startup.finishSplash(&window);

    const int result = app.exec();
    delete model;
    return result;
}
