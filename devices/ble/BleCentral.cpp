/*
 * Decides how a BLE link object is made. create calls the installed factory when one is set and
 * otherwise builds a QtBleCentral. registerBleMetaTypes registers the types that queued
 * connections carry.
 */
#include "devices/ble/BleCentral.h"

#include "devices/ble/QtBleCentral.h"

namespace {
BleCentral::Factory &installedFactory()
{
    // A function-local static is built on first use and starts empty, so create takes the Qt path
    // until setFactory installs one.
    static BleCentral::Factory factory;
    return factory;
}
} // namespace

void registerBleMetaTypes()
{
    qRegisterMetaType<BleCharacteristicHandle>("BleCharacteristicHandle");
    qRegisterMetaType<BleDescriptorHandle>("BleDescriptorHandle");
    qRegisterMetaType<QLowEnergyController::Error>("QLowEnergyController::Error");
    qRegisterMetaType<QLowEnergyService::ServiceState>("QLowEnergyService::ServiceState");
    qRegisterMetaType<QLowEnergyService::ServiceError>("QLowEnergyService::ServiceError");
    qRegisterMetaType<QBluetoothDeviceInfo>("QBluetoothDeviceInfo");
}

BleCentral *BleCentral::create(const QBluetoothDeviceInfo &info, QObject *parent)
{
    if (installedFactory())
        return installedFactory()(info, parent);
    return new QtBleCentral(info, parent);
}

void BleCentral::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}
