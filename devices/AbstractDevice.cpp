/*
 * Base implementation shared by the device drivers. It provides getters over protected fields that
 * the drivers fill, and a connection state that signals connected() or disconnected() only on a
 * real change. Every decoded block passes through emitSample(), where the owned DataCounter counts
 * it before it is emitted. The capability defaults here report no accelerometer and no variants,
 * and ignore impedance and custom commands.
 */
#include "devices/AbstractDevice.h"

#include "devices/DataCounter.h"

AbstractDevice::AbstractDevice(QObject *parent)
    : QObject(parent)
    , dataCounter(new DataCounter())
{
}

AbstractDevice::~AbstractDevice()
{
    connections.clear();
    // The counter is owned here and made without a Qt parent, so it is deleted by hand.
    delete dataCounter;
    dataCounter = nullptr;
}

QString AbstractDevice::serialNumber()
{
    return serial;
}

QString AbstractDevice::variant()
{
    return variantText;
}

float AbstractDevice::dataRate()
{
    return dataCounter ? float(dataCounter->dataRate()) : 0.0f;
}

void AbstractDevice::setConnected(bool isConnected)
{
    setConnectedState(isConnected ? CONNECTED : NOT_CONNECTED);
}

void AbstractDevice::setConnectedState(ConnectionState newState)
{
    if (newState == state)
        return;
    state = newState;
    emit connectionStateChanged();
    announceState();
}

void AbstractDevice::announceState()
{
    switch (state) {
    case NOT_CONNECTED:
        emit disconnected();
        break;
    case CONNECTED:
        emit connected();
        break;
    case AWAITING_CONNECTION:
        break;
    }
}

void AbstractDevice::emitSample(QList<QList<float>> block)
{
    if (block.isEmpty())
        return;
    // The first channel's length stands for the whole block: a block of 8 channels by 25 samples
    // adds 25.
    if (dataCounter)
        dataCounter->addFrame(int(block.first().size()));
    emit dataReady(block);
    // dataReady goes out before the state change, so the first block reaches receivers ahead of
    // connected(). The state is set directly here rather than through setConnectedState(), with
    // the same two signals.
    if (state != CONNECTED) {
        state = CONNECTED;
        emit connectionStateChanged();
        announceState();
    }
}

void AbstractDevice::emitAccelerometerSample(QList<QList<float>> block)
{
    if (block.isEmpty())
        return;
    emit accelerometerDataReady(block);
}

bool AbstractDevice::hasAccelerometer()
{
    return false;
}

void AbstractDevice::measureImpedance(bool)
{
}

AbstractDevice::ConnectionState AbstractDevice::connectionState()
{
    return state;
}

QStringList AbstractDevice::variants()
{
    return {};
}

QStringList AbstractDevice::channelNames()
{
    return channelList;
}

int AbstractDevice::channelCount()
{
    return channelTotal;
}

float AbstractDevice::samplingRate()
{
    return rate;
}

QString AbstractDevice::name()
{
    return displayName;
}

QString AbstractDevice::privateName()
{
    return privateDeviceName.isEmpty() ? displayName : privateDeviceName;
}

int AbstractDevice::batteryLevel()
{
    return battery;
}

void AbstractDevice::setBatteryLevel(int level)
{
    // Only the top is clamped: 130 becomes 100, while the initial -1 and other negatives pass
    // unchanged. A value equal to the stored one emits nothing.
    const int value = level > 100 ? 100 : level;
    if (value == battery)
        return;
    battery = value;
    emit batteryLevelUpdated(value);
}

QString AbstractDevice::receiverId() const
{
    return receiver;
}

void AbstractDevice::setReceiverId(QString id)
{
    receiver = id;
}

void AbstractDevice::customCommand(QString)
{
}
