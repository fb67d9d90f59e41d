// Helpers shared by the benchmark programs: timing loops and a live core fed
// by the signal generator with its own timer stopped.
#pragma once

#include "core/RizevuCore.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace benchsupport {

// Results written here cannot be optimised away.
inline volatile double sink = 0;

// Nanoseconds per item of one run of body() over count items.
template <typename Body>
double nsPerItem(qsizetype count, Body &&body)
{
    QElapsedTimer t;
    t.start();
    body();
    return double(t.nsecsElapsed()) / double(count);
}

// A core with the usual filters (high-pass 2 Hz, low-pass 40 Hz, notch 50 Hz)
// in grab mode, running the signal generator with the given channels and rate.
// The generator's own timer is stopped, so only what the caller feeds arrives.
inline std::unique_ptr<RizevuCore> startGeneratorCore(VirtualDevicesSettings &settings, int channels, int rate)
{
    auto core = std::make_unique<RizevuCore>();
    core->setFilters(40, 2, 50, 0);
    core->enableDataGrabMode(true);
    QStringList names;
    for (int c = 0; c < channels; ++c)
        names << QStringLiteral("C%1").arg(c);
    settings.setIsEnabled(true);
    settings.setGeneratorChannelNames(names.join(QLatin1Char(',')));
    settings.setGeneratorSamplingRate(rate);
    QCoreApplication::processEvents();
    core->setVirtualDeviceSettings(&settings);
    core->startDeviceSearch();
    for (const DeviceInfo &info : core->getFoundDevices()) {
        if (info.name == GeneratorVirtualDevice::deviceName)
            core->startDevice(info, {}, -1);
    }
    // The generator's own timer must not add data while we measure.
    if (core->currentDevice())
        core->currentDevice()->stop();
    return core;
}

// Feeds the signal to the core's live pass in blocks of `block` samples and
// returns seconds of CPU per second of signal (`seconds` long).
inline double feedCore(RizevuCore &core, const QList<QList<float>> &signal, int block, int seconds)
{
    const int total = int(signal.first().size());
    QList<QList<QList<float>>> blocks;
    for (int first = 0; first < total; first += block) {
        QList<QList<float>> part;
        for (const auto &ch : signal)
            part.append(ch.mid(first, std::min(block, total - first)));
        blocks.append(part);
    }
    QElapsedTimer t;
    t.start();
    for (const auto &part : std::as_const(blocks))
        core.addDataChannelWise(part);
    return double(t.nsecsElapsed()) * 1e-9 / seconds;
}

} // namespace benchsupport
