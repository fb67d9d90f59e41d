#include "core/virtual/EDFVirtualDevice.h"

#include "devices/MonotonicClock.h"
#include "foundation/NTimer.h"
#include "records/edf/EDFReader.h"

#include <QDebug>

#include <cmath>

const QString EDFVirtualDevice::deviceName = QStringLiteral("EDFVirtualDevice");

namespace {
int sharedPosition = 0;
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

EDFVirtualDevice::~EDFVirtualDevice()
{
    delete playbackReader.data();
}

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
    delete playbackReader.data();
    playbackReader = new EDFReader(path);
    channelData.clear();
    channelList.clear();
    channelTotal = 0;
    loadedSampleCount = 0;
    if (!playbackReader->open()) {
        qDebug() << "Error opening file" << path << playbackReader->openResult();
        return;
    }
    const int count = playbackReader->channelCount();
    loadedSampleCount = playbackReader->samplesInFile();
    rate = playbackReader->samplingRate();
    samplesPerMs = rate / 1000.0f;
    for (int i = 0; i < count; ++i) {
        channelData.append(playbackReader->getChannelDataFloat(unsigned(i), 0, loadedSampleCount));
        channelList.append(playbackReader->getChannelName(i).trimmed());
    }
    channelTotal = count;
    playbackReader->close();
}

void EDFVirtualDevice::open()
{
    if (channelTotal > 0 && loadedSampleCount > 0)
        dataTimer->start();
}

void EDFVirtualDevice::close()
{
    dataTimer->stop();
    channelData.clear();
    loadedSampleCount = 0;
    if (playbackReader)
        playbackReader->deleteLater();
    playbackReader = nullptr;
}

bool EDFVirtualDevice::start(int)
{
    dataTimer->start();
    return true;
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
