/*
 * Implements the Bluetooth LE test doubles. The FakeBleScope constructor installs factories for
 * the local adapter, the discovery agents and the core's drivers, sets the adapter's shared static
 * state to usable and connectable, keeps the newest agent in a guarded pointer and appends every
 * driver it builds to FakeBleDevice::made. The destructor clears the agent and driver factories
 * and sets the adapter statics back to unusable and powered off. FakeBleDevice takes its serial
 * and channel names from the advertised name, counts its stops and live instances, and emits the
 * sample blocks a test asks for.
 */
#include "FakeBle.h"

#include "core/RizevuCore.h"

#include <QBluetoothAddress>
#include <QPointer>

namespace krtest {

bool FakeAdapter::valid = false;
QBluetoothLocalDevice::HostMode FakeAdapter::mode = QBluetoothLocalDevice::HostPoweredOff;

void FakeAdapter::install()
{
    BleLocalAdapter::setFactory([](QObject *parent) { return new FakeAdapter(parent); });
}

FakeBleDevice::FakeBleDevice(const QBluetoothDeviceInfo &report, QObject *parent, QString model, QString mode)
    : AbstractDevice(parent), model(std::move(model)), mode(std::move(mode))
{
    displayName = report.name();
    // The serial number is the part in parentheses, as the headset driver reads it.
    const qsizetype open = displayName.indexOf(QLatin1Char('('));
    const qsizetype close = displayName.indexOf(QLatin1Char(')'));
    // Requiring '(' before ')' means a name such as "Headset (A12)" gives the serial "A12", while
    // a name with no parentheses, or with ')' first, leaves the serial unset.
    if (open >= 0 && open < close)
        serial = displayName.mid(open + 1, close - open - 1);
    // channelsFor is keyed by the whole advertised name, parentheses included; names it lacks get
    // 2 channels.
    channelTotal = channelsFor.value(report.name(), 2);
    for (int i = 0; i < channelTotal; ++i)
        channelList << QStringLiteral("Ch%1").arg(i);
    // Paired with the decrement in the destructor, so alive counts the drivers that have not yet
    // been deleted.
    ++alive;
}

bool FakeBleDevice::stop()
{
    ++stops;
    // The test's hook runs before the state changes to NOT_CONNECTED, so it still sees the device
    // connected.
    if (onStop)
        onStop();
    setConnectedState(NOT_CONNECTED);
    return true;
}

void FakeBleDevice::sendBlock(int samples, float value)
{
    QList<QList<float>> block;
    for (int c = 0; c < channelTotal; ++c)
        block.append(QList<float>(samples, value + float(c)));
    emitSample(block);
}

QBluetoothDeviceInfo bleReport(const QString &name, const QString &address)
{
    return QBluetoothDeviceInfo(QBluetoothAddress(address), name, 0);
}

namespace {
// A QPointer becomes null once its agent is deleted, so agent() never returns a dangling pointer.
QPointer<FakeAgent> lastAgent;
}

FakeBleScope::FakeBleScope()
{
    FakeAdapter::install();
    FakeAdapter::valid = true;
    FakeAdapter::mode = QBluetoothLocalDevice::HostConnectable;
    // Drops the pointers left by an earlier scope, whose drivers may already be deleted.
    FakeBleDevice::made.clear();
    BleDiscoveryAgent::setFactory([](QObject *parent) -> BleDiscoveryAgent * {
        auto *agent = new FakeAgent(parent);
        lastAgent = agent;
        return agent;
    });
    RizevuCore::setDriverFactory([](const QBluetoothDeviceInfo &r, QObject *parent, const QString &model,
                                    const QString &mode) -> AbstractDevice * {
        auto *dev = new FakeBleDevice(r, parent, model, mode);
        FakeBleDevice::made << dev;
        return dev;
    });
}

FakeBleScope::~FakeBleScope()
{
    RizevuCore::setDriverFactory({});
    BleDiscoveryAgent::setFactory({});
    FakeAdapter::valid = false;
    FakeAdapter::mode = QBluetoothLocalDevice::HostPoweredOff;
}

FakeAgent *FakeBleScope::agent() const
{
    return lastAgent.data();
}

} // namespace krtest
