/*
 * Builds a model over a fresh Data folder in the temporary directory, and gives the tests helpers
 * that search for and start devices, record, and open the main window. The constructor writes the
 * generator and program settings files before CorvaneModel exists, and lets prepare change the
 * settings last. The helpers work through core() and pump the event loop so that found devices and
 * start signals are delivered.
 */
#include "LiveRig.h"

#include "app/settings/CorvaneSettings.h"
#include "app/window/CorvaneMainWindow.h"
#include "core/RizevuCore.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

namespace livetest {

LiveRig::LiveRig(const Prepare &prepare)
{
    data = dir.path() + QStringLiteral("/Data/");
    QDir().mkpath(data);
    BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
    {
        VirtualDevicesSettings generator(data + QStringLiteral("VirtualDevices.xml"));
        generator.setSignalType(GeneratorVirtualDevice::ECG);
        generator.setGeneratorSamplingRate(250);
        generator.setGeneratorChannelNames(QStringLiteral("ECG"));
    }
    {
        CorvaneSettings settings;
        settings.setDeviceDebug(true);
        settings.setStartDeviceSearchOnStartup(false);
        if (prepare)
            prepare(settings);
    }
    model = std::make_unique<CorvaneModel>(data);
    QCoreApplication::processEvents();
}

LiveRig::~LiveRig()
{
    if (window) {
        // The model is released, not reset, because the window owns it; the reset below then has
        // nothing left to delete.
        model.release(); // the window destroys it
        delete window;
    }
    model.reset();
    QCoreApplication::processEvents();
}

DeviceInfo LiveRig::findBleDevice(const QString &name)
{
    core()->startDeviceSearch();
    if (ble.agent())
        ble.agent()->report(krtest::bleReport(name));
    QCoreApplication::processEvents();
    for (const DeviceInfo &info : core()->getFoundDevices())
        if (info.name == name)
            return info;
    return DeviceInfo();
}

krtest::FakeBleDevice *LiveRig::startBleDevice(const QString &name, const QList<MontageChannel> &montage)
{
    const DeviceInfo info = findBleDevice(name);
    // An unknown name, a refused start, no fake device made, or no deviceStarted within 2000 ms
    // each give nullptr.
    if (info.name.isEmpty() || !core()->startDevice(info, montage, -1))
        return nullptr;
    krtest::FakeBleDevice *device =
        krtest::FakeBleDevice::made.isEmpty() ? nullptr : krtest::FakeBleDevice::made.last();
    if (!device)
        return nullptr;
    // The spy is made before the first block is sent, so a deviceStarted emitted during sendBlock
    // is still caught.
    QSignalSpy started(core(), &RizevuCore::deviceStarted);
    device->sendBlock(50);
    if (!started.wait(2000))
        return nullptr;
    QCoreApplication::processEvents();
    return device;
}

bool LiveRig::startGenerator()
{
    core()->startDeviceSearch();
    QCoreApplication::processEvents();
    // Starts the first found device named like the generator, with no montage, and returns whether
    // the core accepted it. Returns false when no such device was found.
    for (const DeviceInfo &info : core()->getFoundDevices())
        if (info.name == GeneratorVirtualDevice::deviceName)
            return core()->startDevice(info, {}, -1);
    return false;
}

bool LiveRig::startRecording()
{
    return core()->startRecord(model->recordsFolder() + QStringLiteral("test-record"), false);
}

CorvaneMainWindow *LiveRig::openMainWindow()
{
    // Made once; later calls return the same window, which the destructor deletes.
    if (!window) {
        window = new CorvaneMainWindow(model.get(), nullptr);
        QCoreApplication::processEvents();
    }
    return window;
}

} // namespace livetest
