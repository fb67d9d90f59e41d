/*
 * Declares Qt-backed implementations of the BleService and BleCentral interfaces: QtBleCentral
 * owns one controller and hands out QtBleService wrappers, each owning one service.
 */
#pragma once

#include "devices/ble/BleCentral.h"

#include <QPointer>

// BleService over a QLowEnergyService.
class QtBleService : public BleService
{
    Q_OBJECT
public:
    // Takes ownership of `service`.
    QtBleService(QLowEnergyService *service, QObject *parent);

    QBluetoothUuid serviceUuid() const override;
    QLowEnergyService::ServiceState state() const override;
    void discoverDetails() override;
    BleCharacteristicHandle characteristic(const QBluetoothUuid &uuid) const override;
    void readCharacteristic(const BleCharacteristicHandle &characteristic) override;
    void writeCharacteristic(const BleCharacteristicHandle &characteristic, const QByteArray &value,
                             QLowEnergyService::WriteMode mode) override;
    void writeDescriptor(const BleDescriptorHandle &descriptor, const QByteArray &value) override;

    // Static so signal lambdas and lookups share one conversion from a Qt characteristic to a
    // value handle.
    static BleCharacteristicHandle handleOf(const QLowEnergyCharacteristic &characteristic);

private:
    // Guarded pointer: becomes null if the service object is deleted, and every method checks it
    // first.
    QPointer<QLowEnergyService> m_service;
};

// BleCentral over a central-role QLowEnergyController.
class QtBleCentral : public BleCentral
{
    Q_OBJECT
public:
    QtBleCentral(const QBluetoothDeviceInfo &info, QObject *parent);

    void connectToDevice() override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    QList<QBluetoothUuid> services() const override;
    BleService *createServiceObject(const QBluetoothUuid &uuid, QObject *parent) override;

private:
    // Child of this object, set in the constructor and never reassigned.
    QLowEnergyController *m_controller;
};
