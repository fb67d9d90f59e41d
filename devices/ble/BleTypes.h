#pragma once

#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <QLowEnergyCharacteristic>
#include <QMetaType>

// Plain handles by which drivers name a characteristic or descriptor of a
// service. Unlike Qt's characteristic objects they can be made and compared
// without a live link, so the same driver code runs over Qt Bluetooth and
// over a simulated peripheral.

struct BleDescriptorHandle
{
    QBluetoothUuid uuid;
    QBluetoothUuid characteristicUuid;
    bool valid = false;

    bool isValid() const { return valid; }
};

struct BleCharacteristicHandle
{
    QBluetoothUuid uuid;
    QLowEnergyCharacteristic::PropertyTypes properties;
    QList<QBluetoothUuid> descriptorUuids;
    QByteArray value; // the value known when the handle was taken
    bool valid = false;

    bool isValid() const { return valid; }

    // The descriptor of this characteristic with the given UUID; invalid when it has none.
    BleDescriptorHandle descriptor(const QBluetoothUuid &descriptorUuid) const
    {
        BleDescriptorHandle d;
        if (valid && descriptorUuids.contains(descriptorUuid)) {
            d.uuid = descriptorUuid;
            d.characteristicUuid = uuid;
            d.valid = true;
        }
        return d;
    }
};

Q_DECLARE_METATYPE(BleCharacteristicHandle)
Q_DECLARE_METATYPE(BleDescriptorHandle)

// Assigned numbers of the standard services and values the drivers share.
namespace BleUuids {
inline QBluetoothUuid deviceInformationService()
{
    return QBluetoothUuid(quint16(0x180A));
}
inline QBluetoothUuid modelNumberString()
{
    return QBluetoothUuid(quint16(0x2A24));
}
inline QBluetoothUuid batteryService()
{
    return QBluetoothUuid(quint16(0x180F));
}
inline QBluetoothUuid batteryLevel()
{
    return QBluetoothUuid(quint16(0x2A19));
}
inline QBluetoothUuid clientCharacteristicConfiguration()
{
    return QBluetoothUuid(quint16(0x2902));
}

// Values written to a Client Characteristic Configuration descriptor.
inline QByteArray notificationsOn()
{
    return QByteArray::fromHex("0100");
}
inline QByteArray notificationsOff()
{
    return QByteArray::fromHex("0000");
}
} // namespace BleUuids

// Registers the seam's and Qt Bluetooth's types that travel through queued connections.
void registerBleMetaTypes();
