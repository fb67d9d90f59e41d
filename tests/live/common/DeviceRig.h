#pragma once
// Shared by the tests of the device search panel, the device cards and the
// montage editors: the live rig (a model over a fresh data folder with the
// fake Bluetooth devices) with the signal generator as a two-lead ECG
// ("ECG", "V5" at 500 Hz) and, when asked, the EDF playback of record 100.

#include "LiveRig.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;

namespace devicetest {

using livetest::kBeltName;
// The fake headset the tests report (offered while AllowNonECGDevices is on).
inline const QString kHeadsetName = QStringLiteral("LQ2-EEG16-1033");

struct DeviceRig : livetest::LiveRig
{
    explicit DeviceRig(const Prepare &prepare = {}, bool withRecord100 = false);

    // Starts a search, has the fake agent report the named Bluetooth devices
    // (the i-th at the address 00:11:22:33:44:<10 + i>) and lets the queued
    // signals arrive.
    void search(const QStringList &bleNames = {});
    // The offer of a found device (empty name when there is none).
    DeviceInfo found(const QString &name) const;
    // Starts the generator and waits for its first data, so that the core
    // reports it started.
    bool runGenerator();
};

// Hands the next dialog that runs modally to `answer`, and rejects it when
// `answer` left it open. Returns the number of dialogs handed over (0 or 1),
// which grows once the dialog ran; nothing is handed after `giveUpMs`.
std::shared_ptr<int> onModalDialog(std::function<void(QDialog *)> answer, int giveUpMs = 3000);

} // namespace devicetest
