#pragma once
// Shared by the tests of the live view's panels: an application model over a
// fresh data folder with the fake Bluetooth devices and the signal generator
// (DeviceDebug on), and the two devices started on it.

#include "FakeBle.h"

#include "app/CorvaneModel.h"
#include "devices/DeviceInfo.h"
#include "signal/montage/MontageChannel.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CorvaneMainWindow;
class CorvaneSettings;
class RizevuCore;

namespace livetest {

// The fake belt every panel test uses: a serial number in its name, two channels.
inline const QString kBeltName = QStringLiteral("Ambrel-2 (0042)");

// How long a rig waits for a device to start or a recording to start or stop:
// a ceiling for a loaded machine (and a sanitizer build), not a speed target.
inline constexpr int startUpMs = 20000;

struct LiveRig
{
    using Prepare = std::function<void(CorvaneSettings &)>;

    // The settings file is prepared before the model reads it.
    explicit LiveRig(const Prepare &prepare = {});
    ~LiveRig();
    LiveRig(const LiveRig &) = delete;
    LiveRig &operator=(const LiveRig &) = delete;

    RizevuCore *core() const { return model->core(); }

    // Starts a search and has the fake agent report the named device; returns its offer.
    DeviceInfo findBleDevice(const QString &name);
    // Starts the named fake device (with the montage, when given) and lets its
    // first block arrive, so that the core reports it started; the driver or null.
    // (The core gives a two-lead belt its own montage.)
    krtest::FakeBleDevice *startBleDevice(const QString &name, const QList<MontageChannel> &montage = {});
    krtest::FakeBleDevice *startBelt() { return startBleDevice(kBeltName); }
    // Starts the signal generator; false when it was not offered.
    bool startGenerator();
    // Opens a recording in the records folder (the running device's data).
    bool startRecording();
    // Builds the main window over the model, as the program does; the window
    // then owns the model and goes with the rig.
    CorvaneMainWindow *openMainWindow();

    QTemporaryDir dir;
    QString data;
    krtest::FakeBleScope ble;
    std::unique_ptr<CorvaneModel> model;
    CorvaneMainWindow *window = nullptr;
};

} // namespace livetest
