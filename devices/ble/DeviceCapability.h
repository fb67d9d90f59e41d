#pragma once

#include <QString>
#include <QStringList>

// What a Bluetooth driver derives from an advertised name: channel names,
// sampling rate and a type text.
struct DeviceCapability
{
    QStringList channelNames;
    int samplingRate = 0; // Hz
    QString type;
};
