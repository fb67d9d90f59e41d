// Device search, device start and stop, and the reconnection of a lost device.

#include "core/RizevuCore.h"
#include "core/virtual/EDFVirtualDevice.h"
#include "devices/AbstractDevice.h"
#include "devices/belt/LinvaraDevice.h"
#include "devices/ble/AbstractBleDevice.h"
#include "devices/ble/BleDiscoveryAgent.h"
#include "devices/headset/CorvaneDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/GlobalConsole.h"
#include "foundation/TextHelper.h"

#include <QDebug>
#include <QFile>
#include <QMetaObject>

#include <memory>

namespace {

// Channel count -> sampling rate of the Bluetooth devices.
QMap<int, float> bluetoothModeFor(int channels)
{
    static const QMap<int, float> modes{{1, 1000.0f}, {2, 500.0f},  {4, 125.0f}, {6, 125.0f},
                                        {8, 125.0f},  {16, 250.0f}, {21, 250.0f}};
    QMap<int, float> result;
    if (modes.contains(channels))
        result.insert(channels, modes.value(channels));
    return result;
}

QStringList bluetoothDefaultNames(const QString &name, int channels)
{
    const bool amb = name.startsWith(QLatin1String("Amb"), Qt::CaseInsensitive);
    const bool emg = name.startsWith(QLatin1String("EMG"), Qt::CaseInsensitive);
    switch (channels) {
    case 1:
        if (amb)
            return CorvaneDevice::AQ_ChanNames1;
        if (emg)
            return {QStringLiteral("EMG")};
        return CorvaneDevice::CN_ChanNames1;
    case 2:
        return amb ? CorvaneDevice::AQ_ChanNames2 : CorvaneDevice::CN_ChanNames2;
    case 4:
        return CorvaneDevice::CN_ChanNames4;
    case 6:
        return CorvaneDevice::CN_ChanNames6;
    case 8:
        return CorvaneDevice::CN_ChanNames8;
    case 16:
        return LinvaraDevice::LQ_ChanNames16;
    case 21:
        return LinvaraDevice::LQ_ChanNames21;
    default:
        return {};
    }
}

const char *const kPeerAddress = "peerAddress";

QString reportAddress(const QBluetoothDeviceInfo &report)
{
    if (!report.address().isNull())
        return report.address().toString();
    if (!report.deviceUuid().isNull())
        return report.deviceUuid().toString();
    return QString();
}

RizevuCore::DriverFactory &driverFactory()
{
    static RizevuCore::DriverFactory factory;
    return factory;
}

} // namespace

void RizevuCore::setDriverFactory(DriverFactory factory)
{
    driverFactory() = std::move(factory);
}

QString RizevuCore::deviceAddress(AbstractDevice *dev)
{
    if (!dev)
        return QString();
    return dev->property(kPeerAddress).toString();
}

// ---- search

bool RizevuCore::startDeviceSearch()
{
    // A search stops the running device: a recording of it ends first. (The
    // core's own search for a lost device keeps the recording.)
    endRecordingForDevice(tr("The recording was stopped because its device was stopped. The record holds "
                             "everything recorded up to then: %1"));
    // startDeviceSearch differs from searchDevices only by ending a recording first; the core's
    // own reconnect path calls searchDevices directly, so an open recording survives a search for
    // its lost device.
    return searchDevices();
}

bool RizevuCore::searchDevices()
{
    GlobalConsole::writeLine(QStringLiteral("START DEVICE SEARCH"));
    // The running device is stopped before the table is cleared. Since releaseDevice also nulls
    // the device pointer, releaseIdleDevices below no longer protects it, and the previous device
    // object is deleted with the other idle ones.
    releaseDevice();
    searching = true;
    emit deviceSearchStarted();

    // Emptying the table and the offer list first means releaseIdleDevices finds nothing listed,
    // so every direct child device except the generator is scheduled for deletion.
    deviceTable.clear();
    foundDevices.clear();
    releaseIdleDevices();

    // Virtual devices are offered only while the settings enable them; the generator also needs at
    // least one channel name after splitting on commas and trimming.
    if (virtualSettings && virtualSettings->getIsEnabled()) {
        const QStringList names =
            TextHelper::splitAndTrim(virtualSettings->getGeneratorChannelNames(), QStringLiteral(","));
        if (!names.isEmpty()) {
            // The generator is created once and kept through the QPointer, so later searches reuse
            // the same object and its waveform state.
            if (!generatorDevice)
                generatorDevice = new GeneratorVirtualDevice(this);
            deviceTable.insert(GeneratorVirtualDevice::deviceName, generatorDevice.data());
            // Rebinds the settings connection and pushes the current settings into the generator
            // before its offer is built from them.
            setVirtualDeviceSettings(virtualSettings);
            DeviceInfo info;
            info.name = GeneratorVirtualDevice::deviceName;
            info.model = QStringLiteral("Virtual");
            info.maxChannels = 10;
            info.preferredChannelCount = int(names.size());
            info.currentChannels = int(names.size());
            // The generator offers exactly one mode: its channel count mapped to the configured
            // rate, e.g. three names at 250 give {3: 250}.
            info.channelModes.insert(int(names.size()), float(virtualSettings->getGeneratorSamplingRate()));
            info.channelNameList = names;
            foundDevices.append(info);
            emit deviceFound(info);
        }
        const QString edfPath = virtualSettings->getEDFPath();
        if (!edfPath.isEmpty() && QFile::exists(edfPath)) {
            // Each search makes a new playback object; because the playback position is shared by
            // all of them, the new one continues where the previous one stopped.
            auto *playback = new EDFVirtualDevice(this);
            playback->setPath(edfPath);
            // A channel count of 0 means setPath could not load the file.
            if (playback->channelCount() > 0) {
                deviceTable.insert(EDFVirtualDevice::deviceName, playback);
                DeviceInfo info;
                info.name = EDFVirtualDevice::deviceName;
                info.model = QStringLiteral("Virtual");
                info.maxChannels = playback->channelCount();
                info.preferredChannelCount = playback->channelCount();
                info.currentChannels = playback->channelCount();
                info.channelModes.insert(playback->channelCount(), playback->samplingRate());
                info.channelNameList = playback->channelNames();
                foundDevices.append(info);
                emit deviceFound(info);
            } else {
                // Not offered: nothing refers to it, so it goes at once.
                playback->deleteLater();
            }
        }
    }

    // Stopping first lets a search that is already running restart from a clean state instead of
    // overlapping.
    if (discoveryAgent)
        discoveryAgent->stop();
    // Connections are made once per core. The flag keeps repeated searches from connecting again,
    // which would run every handler once per earlier search.
    if (!agentSignalsConnected && discoveryAgent) {
        agentConnections << connect(
            discoveryAgent, &BleDiscoveryAgent::finished, this, [this] { onDiscoveryEnded(true); },
            Qt::QueuedConnection);
        agentConnections << connect(
            discoveryAgent, &BleDiscoveryAgent::canceled, this, [this] { onDiscoveryEnded(false); },
            Qt::QueuedConnection);
        agentConnections << connect(discoveryAgent, &BleDiscoveryAgent::deviceDiscovered, this,
                                    &RizevuCore::onDiscovered, Qt::QueuedConnection);
        // Without a usable adapter the agent ends with an error and never with
        // finished: the error ends the search as well.
        agentConnections << connect(
            discoveryAgent, &BleDiscoveryAgent::errorOccurred, this,
            [this](QBluetoothDeviceDiscoveryAgent::Error error) {
                qDebug() << "Device discovery error" << error;
                onDiscoveryEnded(false);
            },
            Qt::QueuedConnection);
        agentSignalsConnected = true;
    }

    // The adapter is only a probe; unique_ptr destroys it when the function returns, on every
    // path.
    std::unique_ptr<BleLocalAdapter> adapter(BleLocalAdapter::create(nullptr));
    if (!adapter || !adapter->isValid()) {
        qDebug() << "No local BLE device";
    } else {
        adapter->powerOn();
        // Power-on is requested, but if the host still reports powered off, the search ends at
        // once below.
        if (adapter->hostMode() != QBluetoothLocalDevice::HostPoweredOff && discoveryAgent) {
            discoveryAgent->start();
            // The search stays open with searching true; it ends through one of the queued agent
            // handlers calling onDiscoveryEnded.
            return true;
        }
    }
    // Without Bluetooth the call still returns true. The virtual offers made above remain, and
    // finished is emitted at once.
    qDebug() << "NO BLE!";
    searching = false;
    emit deviceSearchFinished();
    return true;
}

void RizevuCore::stopDeviceSearch()
{
    // There is no check that a search is running; every call emits deviceSearchFinished.
    searching = false;
    if (discoveryAgent)
        discoveryAgent->stop();
    emit deviceSearchFinished();
}

void RizevuCore::onDiscoveryEnded(bool finishedNormally)
{
    searching = false;
    emit deviceSearchFinished();
    // Only a normal end repeats the search while a reconnect target is pending. The search
    // therefore loops until the lost device is seen and a start clears the target; a cancel or an
    // error ends the loop.
    if (finishedNormally && !reconnectTarget.isEmpty())
        searchDevices();
}

QList<AbstractDevice *> RizevuCore::getDeviceList() const
{
    QList<AbstractDevice *> list;
    // Entries whose objects were already deleted are null QPointers and are skipped.
    for (const QPointer<AbstractDevice> &dev : deviceTable) {
        if (dev)
            list << dev.data();
    }
    return list;
}

// Device objects of earlier searches that are neither offered now nor
// running are deleted, so that repeated searches do not pile them up. The
// signal generator keeps its waveform state for the whole run and stays.
void RizevuCore::releaseIdleDevices()
{
    // A search may start from inside a driver's local wait (a click handled while
    // a headset waits for its stop confirmation). A deferred deletion would run in
    // that same wait, under the waiting call: the objects stay until a later search.
    if (AbstractBleDevice::localWaitsInProgress() > 0)
        return;
    // Only direct children are examined; the drivers and virtual devices made in this file all get
    // the core as parent.
    const QList<AbstractDevice *> children = findChildren<AbstractDevice *>(Qt::FindDirectChildrenOnly);
    for (AbstractDevice *child : children) {
        if (child == device.data() || child == generatorDevice.data())
            continue;
        bool listed = false;
        for (const QPointer<AbstractDevice> &dev : std::as_const(deviceTable))
            listed = listed || dev.data() == child;
        if (listed)
            continue;
        // The object is cut off from the core first, so nothing it emits before its deferred
        // deletion reaches the core's slots.
        child->disconnect(this);
        child->deleteLater();
    }
}

void RizevuCore::onDiscovered(const QBluetoothDeviceInfo &report)
{
    const QString advertised = report.name();
    // Unnamed reports and names starting with "Bluetooth" are dropped before the case-insensitive
    // prefix allow list is checked.
    if (advertised.isEmpty() || advertised.startsWith(QLatin1String("Bluetooth")))
        return;
    bool accepted = false;
    for (const QString &entry : std::as_const(ALLOWED_DEVICES)) {
        if (advertised.startsWith(entry, Qt::CaseInsensitive)) {
            accepted = true;
            break;
        }
    }
    if (!accepted)
        return;
    // Corvane is the default model. Names starting with LQ2 or EMG-TAVO are VelTor, and the
    // LQ2-EEG16 prefix, matched case-sensitively, also selects the ECGx1 mode.
    QString model = QStringLiteral("Corvane");
    QString mode;
    if (advertised.startsWith(QLatin1String("LQ2"), Qt::CaseInsensitive) ||
        advertised.startsWith(QLatin1String("EMG-TAVO"), Qt::CaseInsensitive)) {
        model = QStringLiteral("VelTor");
        if (advertised.startsWith(QLatin1String("LQ2-EEG16")))
            mode = QStringLiteral("ECGx1");
    }
    AbstractDevice *driver = nullptr;
    // A set factory decides every driver, including returning null to reject a report; only
    // without one are the two built-in drivers used.
    if (driverFactory())
        driver = driverFactory()(report, this, model, mode);
    else if (model == QLatin1String("Corvane"))
        driver = new CorvaneDevice(report, this);
    else
        driver = new LinvaraDevice(report, this, mode);
    if (!driver) {
        qDebug() << "No driver for" << advertised << "in this build";
        return;
    }
    const QString address = reportAddress(report);
    // The address is attached before the reconnect check below, which reads it back through
    // deviceAddress.
    driver->setProperty(kPeerAddress, address);
    const QString name = driver->name();
    // A device that is seen again under the same name replaces its table entry. The older object
    // is deleted unless it is the running device, which releaseDevice still has to stop.
    const QPointer<AbstractDevice> replaced = deviceTable.value(name);
    deviceTable.insert(name, driver);
    if (replaced && replaced != device)
        replaced->deleteLater();

    DeviceInfo info;
    info.name = name;
    info.serialNumber = driver->serialNumber();
    info.model = model;
    info.address = address;
    info.maxChannels = driver->channelCount();
    info.preferredChannelCount = driver->channelCount();
    info.currentChannels = driver->channelCount();
    // The mode map is empty for channel counts not in the table; startDevice then refuses this
    // device.
    info.channelModes = bluetoothModeFor(driver->channelCount());
    // Ambrel-2 must be tested first: it also starts with "AMB" case-insensitively and would
    // otherwise get the one-channel preference.
    if (name.startsWith(QLatin1String("Ambrel-2"), Qt::CaseInsensitive)) {
        info.preferredChannelCount = 2;
    } else if (name.startsWith(QLatin1String("AMB"), Qt::CaseInsensitive)) {
        qDebug() << "AMB prefer 1" << name;
        info.preferredChannelCount = 1;
    }
    foundDevices.append(info);
    emit deviceFound(info);

    // A lost device comes back only as the same peer: same name and, when the
    // lost device had one, the same address; an advertiser that merely takes
    // its name is not fed into an open recording.
    if (!reconnectTarget.isEmpty() && reconnectTarget == info.name &&
        (reconnectAddress.isEmpty() || reconnectAddress == deviceAddress(driver))) {
        // The start is queued so deviceFound handlers run first and the restart does not run
        // inside discovery delivery. If a second matching report queues another start, the
        // connectingName check in startDevice turns it away.
        GlobalConsole::writeLine(QStringLiteral("RESTART DEVICE ") + info.name);
        QMetaObject::invokeMethod(
            this, [this, info] { startDevice(info, QList<MontageChannel>(), -1); }, Qt::QueuedConnection);
    }
}

void RizevuCore::setVirtualDeviceSettings(VirtualDevicesSettings *settings)
{
    // Dropping the old connections first means a replaced settings object no longer triggers
    // applyVirtualSettings.
    settingsConnections.clear();
    virtualSettings = settings;
    if (!settings)
        return;
    // Every property change queues one call. Changes that leave the generator unchanged end at the
    // differsFrom check, so extra calls do nothing.
    settingsConnections << connect(
        settings, &AbstractSettings::propertyChanged, this, [this](QString) { applyVirtualSettings(); },
        Qt::QueuedConnection);
    if (generatorDevice)
        generatorDevice->setSettings(settings);
}

// The settings page changed a virtual device's settings. A recording never
// sees its device change under it: a recording of the device that the change
// concerns ends whole first. The running generator then takes the settings
// at once, and the core follows a new rate or channel list as a new start of
// the device would, so the live data and a later recording are the device's.
void RizevuCore::applyVirtualSettings()
{
    if (!virtualSettings)
        return;
    const QString reason = tr("The recording was stopped because the settings of its device were changed. The "
                              "record holds everything recorded up to then: %1");
    // The playback device plays the file it loaded; another file is played
    // from the next search on. Its recording ends at the change all the same.
    if (auto *playback = qobject_cast<EDFVirtualDevice *>(device.data())) {
        // Only a changed file path ends the playback device's recording; the running playback
        // itself is left as it is.
        if (virtualSettings->getEDFPath() != playback->path())
            endRecordingForDevice(reason);
    }
    // If the generator matches the settings already, nothing further changes.
    if (!generatorDevice || !generatorDevice->differsFrom(virtualSettings.data()))
        return;
    const bool running = device && device.data() == generatorDevice.data();
    if (running)
        endRecordingForDevice(reason);
    // The rate and names are captured before setSettings so the comparison below can detect a
    // change of layout.
    const float previousRate = generatorDevice->samplingRate();
    const QStringList previousNames = generatorDevice->channelNames();
    generatorDevice->setSettings(virtualSettings.data());
    const QStringList names = generatorDevice->channelNames();
    // If the generator is not running, or only settings other than rate and names changed, it
    // keeps running without a restart.
    if (!running || (generatorDevice->samplingRate() == previousRate && names == previousNames))
        return;
    // The running device's info is reused with the new layout, e.g. three names becoming four at
    // 250 Hz give the mode {4: 250}.
    DeviceInfo info = currentInfo;
    info.preferredChannelCount = int(names.size());
    info.currentChannels = int(names.size());
    info.channelModes.clear();
    info.channelModes.insert(int(names.size()), generatorDevice->samplingRate());
    info.channelNameList = names;
    // The offers are updated so a later start from the list uses the new layout.
    for (DeviceInfo &offer : foundDevices) {
        if (offer.name == info.name)
            offer = info;
    }
    releaseDevice();
    // Without channel names the generator delivers nothing: it stays stopped.
    if (names.isEmpty())
        return;
    GlobalConsole::writeLine(QStringLiteral("RESTART DEVICE ") + info.name);
    // The virtual branch of startDevice reads the rate and names from the generator object itself.
    startDevice(info, QList<MontageChannel>(), -1);
}

// ---- start and stop

MontageChannel RizevuCore::genericChannel(const QString &name, int index) const
{
    // Generic channels take the core's current filter settings, so all generic channels are
    // filtered alike.
    MontageChannel ch(name, index, -1, lpf, hpf, bsf, 1, 1, 0);
    ch.BS2 = bsf2;
    ch.LPOrder = lpfOrder;
    ch.HPOrder = hpfOrder;
    return ch;
}

// Precedence: the caller's montage, then the fixed Ambrel-2 two-channel pair, then the given names
// or the running device's names, then the fallback names.
void RizevuCore::buildMontage(const QList<MontageChannel> &callerMontage, const QStringList &names,
                              const DeviceInfo &info, const QStringList &fallbackNames)
{
    QList<MontageChannel> montage;
    if (!callerMontage.isEmpty()) {
        montage = callerMontage;
    } else if (info.name.startsWith(QLatin1String("Ambrel-2")) && info.currentChannels == 2) {
        montage << MontageChannel(QStringLiteral("ECG"), 0, -1, 70, 0.3, bsf, 1, 1, 0)
                << MontageChannel(QStringLiteral("Omega"), 1, -1, 1, 0, bsf, 0.05, 1, 0);
    } else {
        QStringList list = names;
        // Callers in this file pass no names. From startDevice the device has just been released,
        // so the fallback names apply; from channelsChanged the running device's names are used.
        if (list.isEmpty() && device)
            list = device->channelNames();
        for (int i = 0; i < list.size(); ++i)
            montage << genericChannel(list.at(i), i);
    }
    // The fallback is used only when every earlier source gave no channels.
    if (montage.isEmpty()) {
        for (int i = 0; i < fallbackNames.size(); ++i)
            montage << genericChannel(fallbackNames.at(i), i);
    }
    // The montage must be in place before the buffers are reset and the filters rebuilt, and
    // checkRecordLayout compares the new montage with the open record.
    currentMontage = montage;
    resetRawMontageBuffers();
    recreateDataAndFilters(true);
    checkRecordLayout();
}

bool RizevuCore::isRecordingDevice(const DeviceInfo &info) const
{
    // An empty recorded address matches any address; this is the case for devices that have none,
    // such as the virtual ones.
    return info.name == recordDeviceName && (recordDeviceAddress.isEmpty() || info.address == recordDeviceAddress);
}

void RizevuCore::checkRecordLayout()
{
    const int channels = int(currentMontage.size());
    // Example: a record opened with 8 channels at 250 Hz ends if the device now gives 4 channels
    // at 125 Hz. With no record open, nothing happens.
    if (!recordOpen || (deviceFrequency == recordRate && channels == recordChannelCount))
        return;
    endRecordingForDevice(tr("The recording was stopped because the device now delivers %1 channels at %2 Hz, and "
                             "the record holds %3 channels at %4 Hz. The record holds everything recorded up to "
                             "then: %5")
                              .arg(channels)
                              .arg(double(deviceFrequency))
                              .arg(recordChannelCount)
                              .arg(double(recordRate)));
}

bool RizevuCore::startDevice(DeviceInfo info, QList<MontageChannel> montage, int channelCount)
{
    // Any start clears a pending reconnect, so onDiscoveryEnded stops repeating the search,
    // whether or not this start succeeds.
    reconnectTarget.clear();
    reconnectAddress.clear();
    // connectingName stays set after a successful start until releaseDevice clears it, so the same
    // name cannot be started twice.
    if (connectingName == info.name) {
        qDebug() << logTag << "ALREADY CONNECTING TO THIS DEVICE" << info.name;
        return false;
    }
    // A start asked for from inside a device's stop or start (their local event
    // loops deliver user input) would act on a half-changed state.
    if (stoppingDevice || startingDevice) {
        qDebug() << logTag << "DEVICE START REFUSED WHILE ANOTHER START OR STOP RUNS" << info.name;
        return false;
    }
    startingDevice = true;
    // The guard clears startingDevice on every return path, including the early ones below.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{startingDevice};

    // One device, one recording: only the device the recording was started
    // with, coming back after a loss, may go on with it (the montage build
    // below checks that it delivers the same rate and channel count).
    if (!isRecordingDevice(info))
        endRecordingForDevice(tr("The recording was stopped because another device was started. The record holds "
                                 "everything recorded up to then: %1"));
    // The previous device is stopped before this one is set up. As a result, device is null while
    // the montage is built below.
    releaseDevice();
    qDebug() << logTag << "START DEVICE" << info.name << channelCount;
    connectingName = info.name;
    emit deviceStarting();

    // A negative count means the offer's preferred count.
    deviceChannelCount = channelCount < 0 ? info.preferredChannelCount : channelCount;
    QStringList defaultNames;
    const bool isVirtual = info.model == QLatin1String("Virtual");
    if (isVirtual) {
        // Virtual devices report their own names and rate, and the channel count follows the
        // names. This applies only when the name contains EDF or Generator and the object is still
        // in the table.
        AbstractDevice *candidate = deviceTable.value(info.name).data();
        if (candidate && (info.name.contains(QLatin1String("EDF")) || info.name.contains(QLatin1String("Generator")))) {
            defaultNames = candidate->channelNames();
            deviceFrequency = candidate->samplingRate();
            deviceChannelCount = int(defaultNames.size());
        }
    } else {
        if (info.channelModes.isEmpty()) {
            // The name is released: a later start of this device is not refused.
            connectingName.clear();
            return false;
        }
        // Example: modes {8: 125} with 4 channels asked for: 4 is not a key, so lastKey, the
        // largest count, gives 8 channels at 125 Hz.
        int working = channelCount > 0 ? channelCount : info.preferredChannelCount;
        if (!info.channelModes.contains(working))
            working = info.channelModes.lastKey();
        deviceFrequency = info.channelModes.value(working);
        defaultNames = bluetoothDefaultNames(info.name, working);
    }
    currentInfo.name = info.name;
    currentInfo.currentChannels = info.currentChannels;
    // The montage is built before the device object is looked up; on a failed lookup, the core has
    // already been reset to the new layout.
    buildMontage(montage, QStringList(), info, defaultNames);

    // The device object comes from the table by name; without an entry the start fails and the
    // name is released.
    QPointer<AbstractDevice> dev = deviceTable.value(info.name);
    if (!dev) {
        connectingName.clear();
        return false;
    }
    device = dev;
    currentInfo = info;

    deviceConnections << connect(
        dev, &AbstractDevice::dataReady, this,
        [this](QList<QList<float>> block) {
            // The first data block marks the device as started.
            deviceStartedFlag = true;
            addDataChannelWise(block);
        },
        Qt::QueuedConnection);
    deviceConnections << connect(dev, &AbstractDevice::connected, this, &RizevuCore::onDeviceConnected,
                                 Qt::QueuedConnection);
    // Battery updates run at emission without queueing, and the connection ends when dev is
    // deleted.
    deviceConnections << connect(
        dev, &AbstractDevice::batteryLevelUpdated, dev,
        [this](int level) {
            currentInfo.battery = level;
            emit deviceBatteryLevelUpdated(level);
        },
        Qt::DirectConnection);
    deviceConnections << connect(
        dev, &AbstractDevice::impedanceFetched, this, [this](QList<double> values) { emit newImpedances(values); },
        Qt::QueuedConnection);
    // The name and address are copied into the handler, so the reconnect targets this peer even
    // after currentInfo is reset.
    const QString name = info.name;
    const QString address = deviceAddress(dev);
    // A lost link and a wrong data rate both restart the device: the recording
    // pauses until data flow again, so the annotation clock does not count the
    // time without samples.
    auto lost = [this, name, address] {
        // A loss only counts as the pause's cause when pauseRecord made the pause now; an earlier
        // user pause is left as it is.
        if (pauseRecord())
            pauseByDisconnect = true;
        scheduleReconnect(name, address);
    };
    deviceConnections << connect(dev, &AbstractDevice::disconnected, this, lost, Qt::QueuedConnection);
    deviceConnections << connect(dev, &AbstractDevice::wrongDataRate, this, lost, Qt::QueuedConnection);

    if (!isVirtual) {
        // open and start may run local event loops in which the device can be deleted or replaced;
        // the QPointer checks catch both.
        dev->open();
        if (dev)
            dev->start(int(deviceFrequency));
        // A nested start or stop during open or start has replaced or removed this device, so this
        // start reports failure.
        if (!dev || dev != device)
            return false;
        deviceConnections << connect(
            dev, &AbstractDevice::channelsChanged, dev,
            [this, info, defaultNames] { buildMontage(QList<MontageChannel>(), QStringList(), info, defaultNames); },
            Qt::DirectConnection);
        return true;
    }

    // A virtual device is ready as soon as it is opened and emits no connected signal, so the
    // search ends and the started signals are emitted here.
    dev->open();
    currentInfo.battery = -1;
    searching = false;
    if (discoveryAgent)
        discoveryAgent->stop();
    emit deviceSearchFinished();
    emit deviceStarted();
    emit deviceStartedInfo(currentInfo);
    emit deviceBatteryLevelUpdated(-1);
    return true;
}

void RizevuCore::onDeviceConnected()
{
    // Discovery is stopped on connect, which also ends a reconnect search that is still running.
    if (discoveryAgent)
        discoveryAgent->stop();
    // Only the pause that the device loss made is ended here; a pause the user
    // chose stays until the user continues.
    if (recordOpen && pauseActive && pauseByDisconnect)
        continueRecord(QStringLiteral("Device reconnect"));
    emit deviceStarted();
}

void RizevuCore::scheduleReconnect(const QString &name, const QString &address)
{
    // Queued so the loss handler returns before the search releases the device whose signal
    // triggered it.
    QMetaObject::invokeMethod(
        this,
        [this, name, address] {
            reconnectTarget = name;
            reconnectAddress = address;
            searchDevices();
        },
        Qt::QueuedConnection);
}

void RizevuCore::stopDevice()
{
    if (device)
        endRecordingForDevice(tr("The recording was stopped because its device was stopped. The record holds "
                                 "everything recorded up to then: %1"));
    releaseDevice();
}

void RizevuCore::releaseDevice()
{
    // Connections go first, so signals raised while stopping, such as disconnected, do not trigger
    // a reconnect.
    deviceConnections.clear();
    // The flag makes a nested call during stop or close return at once.
    if (!device || stoppingDevice)
        return;
    stoppingDevice = true;
    QPointer<AbstractDevice> dev = device;
    dev->stop();
    // stop may run a local event loop in which the device is deleted; then close is skipped.
    if (dev)
        dev->close();
    stoppingDevice = false;
    deviceStartedFlag = false;
    currentInfo = DeviceInfo();
    deviceFrequency = 0;
    currentMontage.clear();
    signalQuality.clear();
    // deviceStopped is emitted while device still points to the stopped object; it is cleared only
    // afterwards.
    emit deviceStopped();
    device = nullptr;
    connectingName.clear();
}

void RizevuCore::reconnectToDevice(QString name)
{
    // Unlike scheduleReconnect, this path goes through startDeviceSearch, so it ends an open
    // recording and sets no address to match.
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            reconnectTarget = name;
            startDeviceSearch();
        },
        Qt::QueuedConnection);
}

bool RizevuCore::startDeviceBySerialNumber(QString, QList<MontageChannel>)
{
    qDebug() << "not impl";
    return false;
}

bool RizevuCore::createDevice(QStringList channelNames, float rate)
{
    // A rate of 0 passes this check; only negative rates are rejected.
    if (rate < 0 || channelNames.isEmpty())
        return false;
    DeviceInfo info;
    info.currentChannels = int(channelNames.size());
    info.channelModes.insert(int(channelNames.size()), rate);
    QList<MontageChannel> montage;
    for (int i = 0; i < channelNames.size(); ++i)
        montage << genericChannel(channelNames.at(i), i);
    // The result of startDevice is not passed on: true means the start was asked for.
    startDevice(info, montage, -1);
    return true;
}

bool RizevuCore::createDevice(int channelCount, float rate)
{
    if (channelCount == 0 || rate < 0)
        return false;
    QStringList names;
    // Example: 3 gives Z0, Z1, Z2.
    for (int i = 0; i < channelCount; ++i)
        names << QStringLiteral("Z%1").arg(i);
    return createDevice(names, rate);
}

bool RizevuCore::setMontageChannelNames(QStringList names)
{
    // Only renaming is allowed here, so the count must match the current montage.
    if (names.size() != currentMontage.size())
        return false;
    for (int i = 0; i < names.size(); ++i)
        currentMontage[i].name = names.at(i);
    recreateDataAndFilters(true);
    emit montageChanged();
    return true;
}
