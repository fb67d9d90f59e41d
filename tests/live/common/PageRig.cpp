/*
 * Extends the device rig with the real device page in a shown main window. The constructor
 * registers a factory that makes PageDevice pages, opens the window and waits for it to be
 * exposed; the destructor clears that factory. The helpers drive the page through the core and its
 * controls, then poll the widgets for up to startUpMs each. runVirtual starts a search, looks up
 * the named offer, starts it and waits for the first drawn block. clickRecord and clickStop press
 * the recording controls and wait for the record/stop stack to switch.
 */
#include "PageRig.h"

#include "app/window/CorvaneMainWindow.h"
#include "app/window/Page.h"
#include "core/RizevuCore.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "live/EEGRecordingWidget.h"
#include "live/PageDevice.h"
#include "live/SignalGraphic.h"
#include "live/SignalViewerWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace pagetest {

PageRig::PageRig(const Prepare &prepare, bool withRecord100) : DeviceRig(prepare, withRecord100)
{
    // Set before openMainWindow, so the pages the window builds are PageDevice; page() and
    // secondPage() cast to that type and would get null otherwise.
    PageFactories::setDevicePageFactory([](CorvaneModel *model) { return new PageDevice(model, nullptr); });
    openMainWindow();
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("The main window was not exposed");
}

PageRig::~PageRig()
{
    // Clears the factory, so a window built later in the same test process does not get this rig's
    // pages.
    PageFactories::setDevicePageFactory({});
}

PageDevice *PageRig::page() const
{
    return qobject_cast<PageDevice *>(window->devicePage());
}

PageDevice *PageRig::secondPage() const
{
    return qobject_cast<PageDevice *>(window->deviceWindow());
}

bool PageRig::runVirtual(const QString &name)
{
    core()->startDeviceSearch();
    // Lets the search report its devices before found() looks the name up.
    QCoreApplication::processEvents();
    const DeviceInfo info = found(name);
    // An empty name means the search did not offer the device.
    if (info.name.isEmpty() || !core()->startDevice(info, {}, -1))
        return false;
    PageDevice *p = page();
    return QTest::qWaitFor(
        [p] {
            // The page shows its live view, the waiting label is gone, and channel 0 has at most
            // one draw step of samples left, so the first block has been drawn.
            return p->stack()->currentWidget() == p->signalView() && !p->signalView()->waitingLabel()->isVisible() &&
                   p->signalView()->graphic()->pendingSamples(0) <= p->signalView()->graphic()->drawStep();
        },
        livetest::startUpMs);
}

bool PageRig::runGenerator()
{
    return runVirtual(GeneratorVirtualDevice::deviceName);
}

bool PageRig::clickRecord()
{
    EEGRecordingWidget *controls = page()->recordingControls();
    controls->recordButton()->click();
    // Index 1 of the record/stop stack is the state shown while recording; clickStop waits for
    // index 0.
    return QTest::qWaitFor([controls] { return controls->recordStopStack()->currentIndex() == 1; },
                           livetest::startUpMs);
}

bool PageRig::clickStop()
{
    EEGRecordingWidget *controls = page()->recordingControls();
    controls->stopButton()->click();
    return QTest::qWaitFor([controls] { return controls->recordStopStack()->currentIndex() == 0; },
                           livetest::startUpMs);
}

} // namespace pagetest
