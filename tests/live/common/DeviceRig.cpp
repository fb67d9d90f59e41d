/*
 * Extends the live rig for the device tests. The constructor retunes the model's generator
 * settings. search and found drive and read a device search fed by the fake Bluetooth agent, and
 * runGenerator waits for the core to report the generator started. onModalDialog answers one modal
 * dialog from inside the event loop by polling every 10 ms with single-shot timers; each timer
 * lambda holds a shared_ptr to the wait state, so that state lives until polling stops.
 */
#include "DeviceRig.h"

#include "KrTest.h"

#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

namespace devicetest {

DeviceRig::DeviceRig(const Prepare &prepare, bool withRecord100)
    : LiveRig(prepare)
{
    // Runs after LiveRig has written its 250 Hz one-channel generator file, and replaces those
    // values through the model's own settings object.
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
    // Device i gets the address suffix i + 10, so the first one is 00:11:22:33:44:10.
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
    return QTest::qWaitFor([this] { return core()->isDeviceStarted(); }, livetest::startUpMs);
}

namespace {

struct ModalWait
{
    std::function<void(QDialog *)> answer;
    int giveUpMs = 0;
    int waitedMs = 0;
    std::shared_ptr<int> seen = std::make_shared<int>(0);
};

void pollModal(const std::shared_ptr<ModalWait> &wait)
{
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        // Counted before answer runs, so a caller reading the count inside answer already sees 1.
        // Once a dialog is handed over, no further poll is scheduled.
        ++*wait->seen;
        wait->answer(dialog);
        if (dialog->isVisible())
            dialog->reject();
        return;
    }
    // With the default giveUpMs of 3000 this allows 300 polls; waitedMs counts polls times 10, not
    // the time the event loop actually took.
    wait->waitedMs += 10;
    if (wait->waitedMs < wait->giveUpMs)
        QTimer::singleShot(10, [wait] { pollModal(wait); });
}

} // namespace

std::shared_ptr<int> onModalDialog(std::function<void(QDialog *)> answer, int giveUpMs)
{
    auto wait = std::make_shared<ModalWait>();
    wait->answer = std::move(answer);
    wait->giveUpMs = giveUpMs;
    QTimer::singleShot(0, [wait] { pollModal(wait); });
    return wait->seen;
}

} // namespace devicetest
