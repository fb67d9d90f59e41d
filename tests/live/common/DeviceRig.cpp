#include "DeviceRig.h"

#include "KrTest.h"

#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QCoreApplication>
#include <QTest>

namespace devicetest {

DeviceRig::DeviceRig(const Prepare &prepare, bool withRecord100)
    : LiveRig(prepare)
{
    VirtualDevicesSettings *generator = model->settings()->virtualDevicesSettings();
    generator->setSignalType(GeneratorVirtualDevice::ECG);
    generator->setGeneratorECGbpm(72);
    generator->setGeneratorSamplingRate(500);
    generator->setGeneratorChannelNames(QStringLiteral("ECG,V5"));
    if (withRecord100)
        generator->setEDFPath(krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf")));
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

bool DeviceRig::runGenerator()
{
    if (!startGenerator())
        return false;
    return QTest::qWaitFor([this] { return core()->isDeviceStarted(); }, 5000);
}

} // namespace devicetest
