#pragma once

#include "foundation/ConnectionHelper.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class DataCounter;

// The interface through which the acquisition core drives every source of
// live data: the Bluetooth LE drivers and the virtual devices.
//
// Drivers never emit dataReady themselves: they hand each decoded channel-wise
// block (one list of float samples per channel) to emitSample(), which counts
// it, emits it and, on the first block, declares the device connected.
class AbstractDevice : public QObject
{
    Q_OBJECT
public:
    enum ConnectionState { CONNECTED = 0, NOT_CONNECTED = 1, AWAITING_CONNECTION = 2 };
    Q_ENUM(ConnectionState)

    explicit AbstractDevice(QObject *parent = nullptr);
    ~AbstractDevice() override;

    QString serialNumber();
    QString variant();
    // The counter's rate in samples per second (0 without a counter).
    float dataRate();

    void setConnected(bool connected);
    void setConnectedState(ConnectionState newState);

    // Hands one channel-wise block to the receivers of dataReady. A block with no
    // channels is ignored; otherwise the first channel's length is counted, the
    // block is emitted and a device not yet connected becomes connected.
    void emitSample(QList<QList<float>> block);
    void emitAccelerometerSample(QList<QList<float>> block);

public slots:
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool start(int samplingRate) = 0;
    virtual bool stop() = 0;
    virtual bool hasBattery() = 0;
    virtual bool hasImpedance() = 0;
    virtual bool hasAccelerometer();
    virtual void measureImpedance(bool on);
    virtual QString deviceType() = 0;
    virtual QString deviceVersion() = 0;
    virtual ConnectionState connectionState();
    virtual QStringList variants();
    virtual QStringList channelNames();
    virtual int channelCount();
    virtual float samplingRate();
    virtual QString name();
    virtual QString privateName();
    virtual int batteryLevel();
    virtual void setBatteryLevel(int level);
    virtual QString receiverId() const;
    virtual void setReceiverId(QString id);
    virtual void customCommand(QString command);

signals:
    void disconnected();
    void connected();
    void batteryLevelUpdated(int value);
    void dataReady(QList<QList<float>> channelWise);
    void accelerometerDataReady(QList<QList<float>> channelWise);
    void impedanceFetched(QList<double> impedances);
    void connectionStateChanged();
    void wrongDataRate();
    void accelerometerData(float x, float y, float z);
    void channelsChanged();

protected:
    // Emits connected() or disconnected() for the state as it is now (a directly
    // connected receiver of connectionStateChanged may have changed it).
    void announceState();

    DataCounter *dataCounter = nullptr;
    QString displayName;
    QString privateDeviceName;
    QStringList channelList;
    QString receiver;
    int channelTotal = 0;
    int battery = -1;
    float rate = 0;
    QString serial;
    QString variantText;
    ConnectionState state = NOT_CONNECTED;
    ConnectionHelper connections;
};
