#include "core/RizevuCore.h"

#include "core/CustomBCIAlgorithm.h"
#include "core/RecordTextSink.h"
#include "devices/AbstractDevice.h"
#include "devices/ble/BleDiscoveryAgent.h"
#include "records/csv/CNDWriter.h"
#include "records/edf/EDFWriter.h"
#include "signal/filters/AbstractFilter.h"

#include <QCoreApplication>
#include <QMetaObject>

bool RizevuCore::Use_FIR = true;
QStringList RizevuCore::ALLOWED_DEVICES;

RizevuCore::RizevuCore(QObject *parent) : QObject(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    qRegisterMetaType<RizevuDataResult>("RizevuDataResult");
    if (ALLOWED_DEVICES.isEmpty()) {
        ALLOWED_DEVICES << QStringLiteral("ambrel") << QStringLiteral("cn8t (0030)") << QStringLiteral("cn8t (0035)")
                        << QStringLiteral("emg-tavo") << QStringLiteral("lq2-eeg16");
    }
    createMetaIndexStates();
}

RizevuCore::~RizevuCore()
{
    stopRecord();
    stopDevice();
    searching = false;
    if (discoveryAgent)
        discoveryAgent->stop();
    emit deviceSearchFinished();
    agentConnections.clear();
    if (discoveryAgent)
        discoveryAgent->stop();
    for (auto &chain : channelFilters)
        qDeleteAll(chain);
    channelFilters.clear();
    releaseMetering();
}

void RizevuCore::setTimeSource(std::function<qint64()> now)
{
    if (!now)
        now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_now = std::move(now);
}

// ---- custom algorithms

void RizevuCore::addCustomBCIAlgorithm(CustomBCIAlgorithm *algorithm)
{
    if (!algorithm)
        return;
    algorithm->updateChannelInfo(getCurrentMontageChannelNames());
    customAlgorithms.append(algorithm);
}

bool RizevuCore::removeCustomBCIAlgorithm(QString name)
{
    for (int i = 0; i < customAlgorithms.size(); ++i) {
        if (customAlgorithms.at(i)->name() == name) {
            customAlgorithms.removeAt(i);
            return true;
        }
    }
    return false;
}

void RizevuCore::clearCustomBCIAlgorithms()
{
    customAlgorithms.clear();
    customResults.clear();
}
