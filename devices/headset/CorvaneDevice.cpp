/*
 * Drives the headset over Bluetooth Low Energy. The advertised name selects the channel list and
 * sampling rate, and also decides between the default frame format and the 6x3 one. When service
 * discovery reports the custom service, parseDiscoveredService wraps it and requests its details.
 * onHeadsetServiceState then caches the handles and runs a start that was put off. start turns
 * notifications on, lets events run briefly and writes the start command. Each notification then
 * goes through a CorvaneDataGrabber into emitSample. innerStop turns notifications off, writes a
 * zero command, waits for its confirmation through onCharacteristicWritten and closes. watchRate
 * compares the measured data rate with the expected one on each watch tick.
 */
#include "devices/headset/CorvaneDevice.h"

#include "devices/DataCounter.h"
#include "foundation/GlobalConsole.h"

#include <QDateTime>
#include <QDebug>
#include <QUuid>

// The size of the chosen list becomes the channel count, so each list's length has to match what
// the hardware sends.
const QStringList CorvaneDevice::CN_ChanNames1{"O1"};
const QStringList CorvaneDevice::AQ_ChanNames1{"ECG"};
const QStringList CorvaneDevice::CN_ChanNames2{"O1", "O2"};
const QStringList CorvaneDevice::AQ_ChanNames2{"ECG", "ECG2"};
const QStringList CorvaneDevice::CN_ChanNames4{"O1", "Fp1", "Fp2", "O2"};
const QStringList CorvaneDevice::CN_ChanNames6{"O1", "T3", "Fp1", "Fp2", "T4", "O2"};
const QStringList CorvaneDevice::CN_ChanNames8{"O1", "P3", "C3", "F3", "F4", "C4", "P4", "O2"};

namespace {

void consoleLine(const QString &text)
{
    GlobalConsole::writeLine(text, QDateTime::currentDateTime());
}

// Case-insensitive prefix match against each entry in turn.
bool startsWithAny(const QString &name, const QStringList &prefixes)
{
    for (const QString &p : prefixes)
        if (name.startsWith(p, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QBluetoothUuid CorvaneDevice::headsetServiceUuid()
{
    // Built once on first use and then returned by value.
    static const QBluetoothUuid uuid(QUuid::fromString(QStringLiteral("{f0001298-0451-4000-b000-000000000000}")));
    return uuid;
}

QBluetoothUuid CorvaneDevice::dataCharacteristicUuid()
{
    static const QBluetoothUuid uuid(QUuid::fromString(QStringLiteral("{f0001299-0451-4000-b000-000000000000}")));
    return uuid;
}

QBluetoothUuid CorvaneDevice::commandCharacteristicUuid()
{
    static const QBluetoothUuid uuid(QUuid::fromString(QStringLiteral("{f000129a-0451-4000-b000-000000000000}")));
    return uuid;
}

// The first matching branch wins, so order matters: the two-channel name is tested before its
// shorter substring, which would match it too, and any name matching no branch gets eight channels
// at 125 samples per second.
DeviceCapability CorvaneDevice::capabilityByDeviceName(const QString &name)
{
    DeviceCapability cap;
    if (name.contains(QLatin1String("Ambrel-2"))) {
        cap.channelNames = AQ_ChanNames2;
        cap.samplingRate = 500;
    } else if (name.contains(QLatin1String("Amb"))) {
        cap.channelNames = AQ_ChanNames1;
        cap.samplingRate = 1000;
    } else if (name == QLatin1String("CN8T (0030)") || name == QLatin1String("CN8T (0035)")) {
        cap.channelNames = AQ_ChanNames1;
        cap.samplingRate = 1000;
    } else if (name.contains(QLatin1String("CN8T (2R"))) {
        cap.channelNames = CN_ChanNames2;
        cap.samplingRate = 250;
    } else if (startsWithAny(name, {"Corvane-4", "Corvane4", "CN4", "CJ4"})) {
        cap.channelNames = CN_ChanNames4;
        cap.samplingRate = 125;
    } else if (startsWithAny(name, {"Corvane-6", "Corvane6", "CN6", "CJ6"})) {
        cap.channelNames = CN_ChanNames6;
        cap.samplingRate = 125;
    } else if (startsWithAny(name, {"OrnaK"})) {
        cap.channelNames = CN_ChanNames6;
        cap.samplingRate = 125;
    } else if (startsWithAny(name, {"Halvik-6", "Halvik6", "Halvik"})) {
        cap.channelNames = CN_ChanNames6;
        cap.samplingRate = 125;
    } else {
        cap.channelNames = CN_ChanNames8;
        cap.samplingRate = 125;
    }
    // Every branch assigns a non-empty list, so the type is always set here.
    if (!cap.channelNames.isEmpty())
        cap.type = QStringLiteral("Corvane");
    return cap;
}

QStringList CorvaneDevice::ValidNames()
{
    // A name check separate from capabilityByDeviceName, whose patterns differ from these
    // prefixes.
    static const QStringList names{"Corvane", "CN", "Ambrel"};
    return names;
}

bool CorvaneDevice::isCorvaneName(const QString &name)
{
    return startsWithAny(name, ValidNames());
}

CorvaneDevice::CorvaneDevice(const QBluetoothDeviceInfo &info, QObject *parent) : AbstractBleDevice(info, parent)
{
    const QString advertised = info.name();
    displayName = advertised;
    privateDeviceName = advertised;

    const DeviceCapability cap = capabilityByDeviceName(advertised);
    channelList = cap.channelNames;
    // The channel count comes from the list size, e.g. the six-name list gives 6.
    channelTotal = int(cap.channelNames.size());
    rate = float(cap.samplingRate);

    // These two names also get the one-channel ECG capability above; only the shown name changes
    // here.
    if (advertised == QLatin1String("CN8T (0030)") || advertised == QLatin1String("CN8T (0035)")) {
        qDebug() << "as AMB";
        displayName.replace(QLatin1String("CN8T"), QLatin1String("Ambrel"));
    }
    // Only displayName changes; isSupportFrameFormat6x3 reads the advertised name, so the frame
    // format is unaffected.
    if (displayName.contains(QLatin1String("6T")))
        displayName.replace(QLatin1String("6T"), QLatin1String("6R"));
    // The serial is the text between the first '(' and the first ')', e.g. "X (0030)" gives
    // "0030"; with no ')' indexOf gives -1, p < q fails and serial keeps its previous value.
    if (displayName.contains(QLatin1Char('('))) {
        const qsizetype p = displayName.indexOf(QLatin1Char('('));
        const qsizetype q = displayName.indexOf(QLatin1Char(')'));
        if (p < q)
            serial = displayName.mid(p + 1, q - p - 1);
    }
}

CorvaneDevice::~CorvaneDevice() = default;

bool CorvaneDevice::isSupportFrameFormat6x3() const
{
    // Decided from the advertised name, not displayName, with a case-insensitive prefix test.
    return bluetoothInfo.name().startsWith(QLatin1String("Corvane-6T"), Qt::CaseInsensitive);
}

int CorvaneDevice::supportedRate(int samplingRate)
{
    // Any other rate, including 0 or negative, falls back to 125.
    switch (samplingRate) {
    case 125:
    case 250:
    case 500:
    case 1000:
        return samplingRate;
    default:
        return 125;
    }
}

QByteArray CorvaneDevice::startCommand(int samplingRate) const
{
    QByteArray command(2, '\0');
    // Byte 0 is 2 for the 6x3 format and 1 otherwise; byte 1 is the rate code, so 125, 250, 500
    // and 1000 give 1, 2, 4 and 8, and an unsupported 300 gives 1.
    command[0] = char(isSupportFrameFormat6x3() ? 2 : 1);
    command[1] = char(supportedRate(samplingRate) / 125);
    return command;
}

void CorvaneDevice::parseDiscoveredService(QBluetoothUuid uuid)
{
    // Any other service, or a missing controller, is ignored.
    if (uuid != headsetServiceUuid() || !controller)
        return;
    headsetService = controller->createServiceObject(uuid, this);
    if (!headsetService)
        return;
    // The connections are kept in `connections` with the others this device records.
    connections << connect(headsetService, &BleService::stateChanged, this, &CorvaneDevice::onHeadsetServiceState,
                           Qt::QueuedConnection);
    // Direct, so that the confirmation of the stop command ends the stop's local wait.
    connections << connect(headsetService, &BleService::characteristicWritten, this,
                           &CorvaneDevice::onCharacteristicWritten);
    connections << connect(headsetService, &BleService::characteristicChanged, this, &CorvaneDevice::onNotification,
                           Qt::QueuedConnection);
    // Completion comes back through stateChanged into onHeadsetServiceState.
    headsetService->discoverDetails();
}

void CorvaneDevice::onHeadsetServiceState(QLowEnergyService::ServiceState newState)
{
    if (newState != QLowEnergyService::RemoteServiceDiscovered || !headsetService)
        return;
    dataCharacteristic = headsetService->characteristic(dataCharacteristicUuid());
    if (!dataCharacteristic.isValid())
        return;
    // The client characteristic configuration descriptor of the data characteristic is the one
    // start and innerStop write to switch notifications.
    dataNotification = dataCharacteristic.descriptor(BleUuids::clientCharacteristicConfiguration());
    commandCharacteristic = headsetService->characteristic(commandCharacteristicUuid());
    // Picks up a start that failed earlier only because these handles were not yet known; it
    // reuses the rate that call stored.
    if (commandCharacteristic.isValid() && startPending)
        start(int(rate));
}

void CorvaneDevice::onCharacteristicWritten(const BleCharacteristicHandle &characteristic, const QByteArray &)
{
    // Matched by uuid against the command characteristic, so the descriptor write that turns
    // notifications off, which is not reported through this signal, cannot end the wait.
    if (stopping && !stopAcknowledged && characteristic.uuid == commandCharacteristic.uuid)
        stopAcknowledged = true;
}

void CorvaneDevice::onNotification(const BleCharacteristicHandle &, const QByteArray &value)
{
    // A notification still queued when the device was stopped and closed must
    // not bring it back: a closed link delivers no data.
    if (!controller)
        return;
    // A new grabber is made on the first packet and whenever the channel count changes, which also
    // clears its queue, counter baseline and loss count.
    if (!grabber || grabber->channelCount() != channelTotal) {
        grabber = std::make_unique<CorvaneDataGrabber>(channelTotal, isSupportFrameFormat6x3()
                                                                         ? enumCorvaneFrameFormat::Format6x3
                                                                         : enumCorvaneFrameFormat::Default);
        grabber->setName(name());
    }
    const QList<QList<float>> block = grabber->addData(value, nullptr);
    // Mirrors the grabber's running total, so it restarts from 0 when a new grabber is made.
    dataCounter->lostPackets = grabber->lostPacketCount();
    // The block is often empty, for example while a default frame is still being queued.
    emitSample(block);
}

bool CorvaneDevice::start(int samplingRate)
{
    // Stored before any check, so a deferred start from onHeadsetServiceState uses this rate.
    rate = float(samplingRate);
    startReadBattery();
    if (!headsetService || !commandCharacteristic.isValid() || !dataCharacteristic.isValid() ||
        !dataNotification.isValid()) {
        // onHeadsetServiceState calls start again once all handles are valid.
        startPending = true;
        return false;
    }
    headsetService->writeDescriptor(dataNotification, BleUuids::notificationsOn());
    // Runs events for a short while so the notification switch can go out before the start
    // command.
    waitLocally({}, StartSettleMs, WaitSliceMs);

    // For example 300 becomes 125, and rate follows the rate actually requested from the device.
    const int used = supportedRate(samplingRate);
    rate = float(used);
    // Checked again because the wait above runs the event loop.
    if (headsetService)
        headsetService->writeCharacteristic(commandCharacteristic, startCommand(used),
                                            QLowEnergyService::WriteWithResponse);
    startPending = false;
    watchConnection();
    return true;
}

void CorvaneDevice::innerStop()
{
    // Only a connected device sends the stop sequence; otherwise the stop counts as already
    // acknowledged and close is not called.
    stopping = (state == CONNECTED);
    if (state != CONNECTED) {
        stopAcknowledged = true;
        qDebug() << "ALREADY STOPPED" << displayName;
        return;
    }
    stopAcknowledged = false;
    if (headsetService) {
        if (dataNotification.isValid())
            headsetService->writeDescriptor(dataNotification, BleUuids::notificationsOff());
        if (commandCharacteristic.isValid())
            headsetService->writeCharacteristic(commandCharacteristic, QByteArray(2, '\0'),
                                                QLowEnergyService::WriteWithResponse);
    }
    // Returns once the write is confirmed or StopConfirmMs has passed; close follows either way.
    const qint64 elapsed = waitLocally([this] { return stopAcknowledged; }, StopConfirmMs, WaitSliceMs);
    stopping = false;
    qDebug() << "STOPPED" << displayName << "in" << elapsed << "ms";
    close();
}

void CorvaneDevice::innerWatchConnection()
{
    watchRate(dataCounter->dataRate());
}

void CorvaneDevice::watchRate(double measuredRate)
{
    // Example: fs 250 and a measured 120 give 0.48, counted as bad; 60 gives 0.24, ignored as no
    // data; 240 gives 0.96, which takes one off the bad count.
    const double fs = rate;
    ++rateWatchTicks;
    // Only ticks below rateWatchLimit are judged; tick 100 prints the notice once and later ticks
    // do nothing.
    if (rateWatchTicks < rateWatchLimit) {
        const double ratio = measuredRate / fs;
        // Written as a negation so a NaN ratio is ignored as well as a very low one.
        if (!(ratio > 0.3))
            return;
        if (ratio < 0.59 || ratio > 1.3) {
            consoleLine(QStringLiteral("KINDA WRONG DATA RATE ") + QString::number(ratio, 'g', 6));
            ++badRateCount;
        } else if (badRateCount > 0) {
            --badRateCount;
        }
        // Equality, not ">=", so the signal fires each time the count climbs from 4 to 5, not on
        // every bad tick after that.
        if (badRateCount == badRateLimit) {
            emit wrongDataRate();
            consoleLine(QStringLiteral("WRONG DATA RATE!!!"));
        }
    } else if (rateWatchTicks == rateWatchLimit) {
        consoleLine(QStringLiteral("From now on bad frame rate is not watched"));
    }
}
