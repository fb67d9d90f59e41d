#include "DeviceRig.h"

#include "KrTest.h"

#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace devicetest {

DeviceRig::DeviceRig(const Prepare &prepare, bool withRecord100)
{
    data = dir.path() + QStringLiteral("/Data/");
    QDir().mkpath(data);
    BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
    {
        VirtualDevicesSettings generator(data + QStringLiteral("VirtualDevices.xml"));
        generator.setSignalType(GeneratorVirtualDevice::ECG);
        generator.setGeneratorECGbpm(72);
        generator.setGeneratorSamplingRate(500);
        generator.setGeneratorChannelNames(QStringLiteral("ECG,V5"));
        if (withRecord100)
            generator.setEDFPath(krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf")));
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

DeviceRig::~DeviceRig()
{
    model.reset();
    QCoreApplication::processEvents();
}

void DeviceRig::search(const QStringList &bleNames)
{
    core()->startDeviceSearch();
    for (int i = 0; i < bleNames.size(); ++i) {
        if (ble.agent())
            ble.agent()->report(krtest::bleReport(bleNames.at(i), QStringLiteral("00:11:22:33:44:%1").arg(i + 10)));
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

DeviceInfo DeviceRig::found(const QString &name) const
{
    for (const DeviceInfo &info : core()->getFoundDevices()) {
        if (info.name == name)
            return info;
    }
    return DeviceInfo();
}

bool DeviceRig::startGenerator()
{
    search();
    const DeviceInfo info = found(GeneratorVirtualDevice::deviceName);
    if (info.name.isEmpty() || !core()->startDevice(info, {}, -1))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!core()->isDeviceStarted() && waited.elapsed() < 5000)
        QTest::qWait(10);
    return core()->isDeviceStarted();
}

krtest::FakeBleDevice *DeviceRig::startBle(const QString &name)
{
    search({name});
    const DeviceInfo info = found(name);
    if (info.name.isEmpty() || !core()->startDevice(info, {}, -1) || krtest::FakeBleDevice::made.isEmpty())
        return nullptr;
    krtest::FakeBleDevice *device = krtest::FakeBleDevice::made.last();
    QSignalSpy started(core(), &RizevuCore::deviceStarted);
    device->sendBlock(50);
    if (!started.wait(2000))
        return nullptr;
    QCoreApplication::processEvents();
    return device;
}

} // namespace devicetest
