#pragma once

#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Describes one found or running device: names, channel counts, battery level
// and the channel modes (channel count -> sampling rate in Hz) it can run in.
// `address` is the Bluetooth peer address of the report the device was found
// by (where the platform hides it, the device UUID); empty for the virtual
// devices. It tells apart devices that advertise the same name.
// A plain value; registered as "DeviceInfo" so that it passes queued signals.
struct DeviceInfo
{
    QString name;
    QString serialNumber;
    QString model;
    int maxChannels = 0;
    int preferredChannelCount = 8;
    int currentChannels = 0;
    int battery = -1;
    QMap<int, float> channelModes;
    QStringList channelNameList;
    QString address;

    // JSON form: name, serialNumber, model, preferredChannelCount, maxChannels,
    // battery and channelModes (objects with channels and frequency, by
    // channel count); the address is not part of it.
    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(DeviceInfo)
