#include "core/virtual/EDFVirtualDevice.h"

#include "devices/MonotonicClock.h"
#include "foundation/NTimer.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFReaderDepo.h"

#include <QDebug>

#include <cmath>

const QString EDFVirtualDevice::deviceName = QStringLiteral("EDFVirtualDevice");

namespace {
int sharedPosition = 0;
// Claim on the shared reader while a file loads: a record that the analysis
// holds open is read through its reader (the library opens a file once).
const QString kReaderOwner = QStringLiteral("play");
}

int EDFVirtualDevice::playbackPosition()
{
    return sharedPosition;
}

void EDFVirtualDevice::setPlaybackPosition(int position)
{
    sharedPosition = std::max(0, position);
}

EDFVirtualDevice::EDFVirtualDevice(QObject *parent) : AbstractDevice(parent)
{
    displayName = deviceName;
    dataTimer = new NTimer(this);
    dataTimer->setInterval(tickIntervalMs);
    connect(dataTimer, &QTimer::timeout, this, &EDFVirtualDevice::onDataTimer);
    setConnectedState(CONNECTED);
}

EDFVirtualDevice::~EDFVirtualDevice() = default;

void EDFVirtualDevice::setPublicName(QString name)
{
    displayName = name;
}

bool EDFVirtualDevice::isRunning() const
{
    return dataTimer->isActive();
}

void EDFVirtualDevice::setPath(QString path)
{
    filePath = path;
    channelData.clear();
    channelList.clear();
    channelTotal = 0;
    loadedSampleCount = 0;
    EDFReaderDepo *depo = EDFReaderDepo::Instance();
    EDFReader *reader = depo->reader(path, kReaderOwner);
    if (!reader->open()) {
        qDebug() << "Error opening file" << path << reader->openResult();
        depo->close(path, kReaderOwner);
        return;
    }
    const int count = reader->channelCount();
    loadedSampleCount = reader->samplesInFile();
    rate = reader->samplingRate();
    samplesPerMs = rate / 1000.0f;
    for (int i = 0; i < count; ++i) {
        channelData.append(reader->getChannelDataFloat(unsigned(i), 0, loadedSampleCount));
        channelList.append(reader->getChannelName(i).trimmed());
    }
    channelTotal = count;
    // All data now live in memory; the file stays open only for other owners.
    depo->close(path, kReaderOwner);
}

void EDFVirtualDevice::open()
{
    if (channelTotal > 0 && loadedSampleCount > 0)
        runTimer();
}

void EDFVirtualDevice::close()
{
    dataTimer->stop();
    channelData.clear();
    loadedSampleCount = 0;
}

bool EDFVirtualDevice::start(int)
{
    runTimer();
    return true;
}

void EDFVirtualDevice::runTimer()
{
    // Resuming after a stop: count from now, so the stopped time is not
    // delivered as one huge block. A clock never started stays unstarted.
    if (!dataTimer->isActive() && lastTickMs != 0)
        lastTickMs = MonotonicClock::nowMs();
    dataTimer->start();
}

bool EDFVirtualDevice::stop()
{
    dataTimer->stop();
    return true;
}

void EDFVirtualDevice::calcSampleOnPack()
{
    const qint64 now = MonotonicClock::nowMs();
    if (lastTickMs == 0) {
        lastTickMs = now;
        samplesThisTick = 0;
        return;
    }
    const float x = float(now - lastTickMs) * samplesPerMs + sampleCarry;
    const float whole = std::floor(x);
    samplesThisTick = int(whole);
    sampleCarry = x - whole;
    lastTickMs = now;
}

void EDFVirtualDevice::onDataTimer()
{
    calcSampleOnPack();
    if (samplesThisTick <= 0 || loadedSampleCount <= 0)
        return;
    int position = sharedPosition;
    if (position >= loadedSampleCount)
        position = loadedSampleCount; // an earlier, longer file: runs into the wrap below
    const int end = std::min(loadedSampleCount, position + samplesThisTick);
    QList<QList<float>> block;
    block.reserve(channelData.size());
    for (const QList<float> &channel : std::as_const(channelData))
        block.append(channel.mid(position, end - position));
    sharedPosition = position + samplesThisTick < loadedSampleCount ? position + samplesThisTick : 0;
    if (end > position)
        emitSample(block);
}
