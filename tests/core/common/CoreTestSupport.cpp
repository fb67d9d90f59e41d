/*
 * Builds and drives a signal-generator acquisition core for tests. Rig installs the fake adapter,
 * keeps virtual-device settings in its temporary folder and hands the core a time source that
 * reads the rig's manual clock, so time moves only through tick. startGenerator writes the
 * generator settings, searches, then starts the found generator. tick advances that clock, makes
 * the current device produce data at once and delivers queued events. RecordingChild reruns this
 * test program as a child, and tickUntilKilled keeps a child's rig ticking until it is killed.
 */
#include "CoreTestSupport.h"

#include "devices/virtual/GeneratorVirtualDevice.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <cmath>

namespace coretest {

Rig::Rig()
{
    FakeAdapter::install();
    settings = std::make_unique<VirtualDevicesSettings>(dir.filePath(QStringLiteral("VirtualDevices.xml")));
    core = std::make_unique<RizevuCore>();
    core->setTimeSource([this] { return clock.now(); });
    core->setVirtualDeviceSettings(settings.get());
}

Rig::~Rig()
{
    // The core holds the settings pointer and a lambda reading the clock, so it is destroyed
    // first, while both still exist.
    core.reset();
}

bool Rig::startGenerator(const QStringList &names, int rate, const QList<MontageChannel> &montage)
{
    settings->setIsEnabled(true);
    settings->setSignalType(GeneratorVirtualDevice::Sine);
    settings->setGeneratorChannelNames(names.join(QLatin1Char(',')));
    settings->setGeneratorSamplingRate(rate);
    // The settings reach an existing generator queued; let them land first.
    QCoreApplication::processEvents();
    core->startDeviceSearch();
    QCoreApplication::processEvents();
    // Only the device named as the generator is started; if the search did not offer it, the
    // result is false.
    for (const DeviceInfo &info : core->getFoundDevices()) {
        if (info.name == GeneratorVirtualDevice::deviceName)
            return core->startDevice(info, montage, -1);
    }
    return false;
}

void Rig::tick(int ms)
{
    clock.advance(ms);
    // Invoked directly so the samples for the new clock time are made now. Without a current
    // device only events are processed.
    if (auto *dev = core->currentDevice())
        QMetaObject::invokeMethod(dev, "onDataTimer", Qt::DirectConnection);
    QCoreApplication::processEvents();
    // A second round also delivers events posted while the first round ran.
    QCoreApplication::processEvents();
}

MontageChannel plainChannel(const QString &name, int g1, int g2, double scale, double offset)
{
    return MontageChannel(name, g1, g2, 0, 0, 0, scale, 1, offset);
}

QList<QList<float>> testBlock(int channels, int first, int count)
{
    QList<QList<float>> block;
    for (int c = 0; c < channels; ++c) {
        QList<float> ch;
        for (int k = first; k < first + count; ++k)
            ch.append(float(100.0 * std::sin(0.05 * k * (c + 1)) + 3.7 * c + 0.013 * k));
        block.append(ch);
    }
    return block;
}

void RecordingChild::start(const char *function, const char *variable)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), base);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(function)});
    QVERIFY(process.waitForStarted());
    // Stops at "READY" or once 30 s pass with nothing to read. All output gathers in out for the
    // failure message.
    while (!out.contains("READY") && process.waitForReadyRead(30000))
        out += process.readAllStandardOutput();
    QVERIFY2(out.contains("READY"), out.constData());
}

void tickUntilKilled(Rig &rig, const std::function<void(int n)> &each)
{
    for (int n = 0;; ++n) {
        if (each)
            each(n);
        // Each pass advances the clock by 50 ms but sleeps only 20 ms, so the rig's time runs
        // ahead of real time.
        rig.tick(50);
        QThread::msleep(20);
    }
}

} // namespace coretest
