#pragma once
// Shared by the tests of the device search panel, the device cards and the
// montage editors: an application model over a fresh data folder with the
// fake Bluetooth devices, the signal generator as a two-lead ECG and,
// when asked, the EDF playback of record 100.

#include "FakeBle.h"

#include "app/CorvaneModel.h"
#include "devices/DeviceInfo.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CorvaneSettings;
class RizevuCore;

namespace devicetest {

// The fake belt and headset the tests report.
inline const QString kBeltName = QStringLiteral("Ambrel-2 (0042)");
inline const QString kHeadsetName = QStringLiteral("LQ2-EEG16-1033");

struct DeviceRig
{
    using Prepare = std::function<void(CorvaneSettings &)>;

    // The settings file is prepared before the model reads it. With
    // `withRecord100` the EDF playback device plays record 100.
    explicit DeviceRig(const Prepare &prepare = {}, bool withRecord100 = false);
    ~DeviceRig();
    DeviceRig(const DeviceRig &) = delete;
    DeviceRig &operator=(const DeviceRig &) = delete;

    RizevuCore *core() const { return model->core(); }

    // Starts a search, has the fake agent report the named Bluetooth devices
    // (the i-th at the address 00:11:22:33:44:<10 + i>) and lets the queued
    // signals arrive.
    void search(const QStringList &bleNames = {});
    // The offer of a found device (empty name when there is none).
    DeviceInfo found(const QString &name) const;
    // Searches and starts the generator, and waits for its first data, so
    // that the core reports it started.
    bool startGenerator();
    // Searches, starts the named fake Bluetooth device and hands its first block.
    krtest::FakeBleDevice *startBle(const QString &name);

    QTemporaryDir dir;
    QString data;
    krtest::FakeBleScope ble;
    std::unique_ptr<CorvaneModel> model;
};

} // namespace devicetest
