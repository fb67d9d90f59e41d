/*
 * A test harness that drives the application's ECG signal generator by hand instead of on real
 * timers. The constructor turns on device debugging and the raw and text recordings alongside.
 * startGenerator then sets the generator up, hands the core the manual clock as its time source,
 * starts the device and delivers its first data. After that each tick moves the clock 50 ms and
 * has the device deliver them; StudyRecording's runTo repeats ticks up to a given age of the
 * recording.
 */
#include "GeneratorRecording.h"

#include "analysis/PageAmbrelViewRecord.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "core/RizevuCore.h"
#include "devices/AbstractDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QCoreApplication>
#include <QTest>

namespace analysistest {

GeneratorRecording::GeneratorRecording()
    : rig(true, [](CorvaneSettings &settings) {
          settings.setDeviceDebug(true);
          settings.setRecordRawEDFAlongside(true);
          settings.setRecordTDFAlongside(true);
      })
{
}

bool GeneratorRecording::startGenerator()
{
    // The generator's settings are set before the device search, and the events that follow let
    // them take effect before the devices are looked for.
    VirtualDevicesSettings *generator = rig.settings()->virtualDevicesSettings();
    generator->setIsEnabled(true);
    generator->setSignalType(GeneratorVirtualDevice::ECG);
    generator->setGeneratorECGbpm(72);
    generator->setGeneratorSamplingRate(250);
    generator->setGeneratorChannelNames(QStringLiteral("ECG"));
    QCoreApplication::processEvents();
    // The core reads time from the manual clock from here on, so only tick moves it.
    core()->setTimeSource([this] { return clock.now(); });
    core()->startDeviceSearch();
    QCoreApplication::processEvents();
    bool started = false;
    for (const DeviceInfo &info : core()->getFoundDevices()) {
        if (info.name == GeneratorVirtualDevice::deviceName)
            started = core()->startDevice(info, {}, -1);
    }
    // Four ticks, 200 ms of clock, give the generator its first data.
    for (int i = 0; i < 4; ++i)
        tick();
    return started && core()->isDeviceStarted();
}

bool GeneratorRecording::showPage()
{
    page()->resize(1600, 900);
    page()->show();
    // False when the window is not exposed within the wait.
    return QTest::qWaitForWindowExposed(page());
}

RizevuCore *GeneratorRecording::core() const
{
    return rig.model->core();
}

RecordsTableWidget *GeneratorRecording::table() const
{
    return rig.page->recordsTable();
}

void GeneratorRecording::tick()
{
    clock.advance(50);
    // The device's data timer slot is called at once in this thread, standing in for its real
    // timer.
    if (AbstractDevice *device = core()->currentDevice())
        QMetaObject::invokeMethod(device, "onDataTimer", Qt::DirectConnection);
    // Events are run twice, so that data queued on in stages reaches both the core and the views.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void StudyRecording::runTo(double seconds)
{
    // Ticks go in 50 ms steps until the age reaches the goal, so it can pass it by up to 50 ms:
    // from startMs 1000, runTo(0.12) stops at clock 1150. When the recording is already that old,
    // nothing runs.
    while (double(clock.now() - startMs) < seconds * 1000.0)
        tick();
}

void StudyRecording::refreshTable()
{
    table()->refresh();
    table()->tree->expandAll();
}

BaseItem *StudyRecording::item(const QString &path) const
{
    return table()->findItem(path);
}

} // namespace analysistest
