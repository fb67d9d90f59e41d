/*
 * Rig pieces for BLE driver tests that take no real time: events are pumped by hand, waits move a
 * manual clock in fixed steps instead of sleeping, and console and Qt debug output are gathered
 * into string lists for assertions. DriverRig::attach must run before open() or openAndStart(),
 * since both call the attached device.
 */
#include "BleTestSupport.h"

#include "foundation/GlobalConsole.h"

#include <QCoreApplication>
#include <QEvent>

namespace bletest {

void drainEvents(int rounds)
{
    // Runs exactly `rounds` passes; the DeferredDelete send makes objects released with
    // deleteLater get destroyed during the drain.
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void DriverRig::attach(AbstractBleDevice *device, bool dataEvents)
{
    m_device = device;
    device->setLocalEventWait(&wait);
    // One hour keeps the watchdog from firing on its own during a test.
    device->setWatchdogInterval(3600 * 1000); // ticks are driven by hand
    // These lambdas have no context object, so the rig must outlive the device's signals.
    QObject::connect(device, &AbstractDevice::dataReady, [this, dataEvents](const Block &b) {
        blocks.append(b);
        if (dataEvents)
            events.append(QStringLiteral("data"));
    });
    QObject::connect(device, &AbstractDevice::connected, [this] { events.append(QStringLiteral("connected")); });
    QObject::connect(device, &AbstractDevice::disconnected,
                     [this] { events.append(QStringLiteral("disconnected")); });
}

void DriverRig::open()
{
    m_device->open();
    drainEvents();
}

bool DriverRig::openAndStart(int rate)
{
    open();
    const bool started = m_device->start(rate);
    drainEvents();
    return started;
}

DriverRig::Block DriverRig::received() const
{
    Block joined;
    for (const Block &b : blocks) {
        // The first block fixes the channel count; channels beyond it in later blocks are dropped.
        if (joined.isEmpty())
            joined.resize(b.size());
        for (int ch = 0; ch < b.size() && ch < joined.size(); ++ch)
            joined[ch].append(b.at(ch));
    }
    return joined;
}

qint64 ManualEventWait::waitUntil(const std::function<bool()> &done, qint64 limitMs, int sliceMs)
{
    qint64 spent = 0;
    // Stops once done() holds or spent exceeds the limit, so an unmet wait returns one step past
    // it (limit 5 with step 1 returns 6); a null done always runs to the limit.
    while (!((done && done()) || spent > limitMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done && done())
            break;
        spent += m_stepMs;
        if (m_clock)
            m_clock->advance(m_stepMs);
        if (onStep)
            onStep(spent);
    }
    calls.append({limitMs, sliceMs, spent});
    return spent;
}

ConsoleCapture::ConsoleCapture()
{
    m_connection = QObject::connect(GlobalConsole::Instance(), &GlobalConsole::newEntry, [this](const QString &entry) {
        lines.append(entry.section(QLatin1Char(' '), 1)); // drop "hh:mm:ss.zzz "
    });
}

ConsoleCapture::~ConsoleCapture()
{
    QObject::disconnect(m_connection);
}

namespace {
DebugCapture *activeCapture = nullptr;
}

DebugCapture::DebugCapture()
{
    // A message handler is a plain function pointer, so it reaches the capture through this
    // file-level pointer; only one capture can be active at a time, and non-debug messages are
    // dropped, not passed to the previous handler.
    activeCapture = this;
    m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (activeCapture && type == QtDebugMsg)
            activeCapture->lines.append(message);
    });
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

bool DebugCapture::contains(const QString &text) const
{
    for (const QString &line : lines)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace bletest
