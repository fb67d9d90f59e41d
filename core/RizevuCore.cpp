#include "core/RizevuCore.h"

#include "core/CustomBCIAlgorithm.h"
#include "core/RecordTextSink.h"
#include "devices/AbstractDevice.h"
#include "devices/ble/BleDiscoveryAgent.h"
#include "records/RecordFileGroup.h"
#include "records/csv/CNDWriter.h"
#include "records/edf/EDFWriter.h"
#include "signal/filters/AbstractFilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace {

// The absolute path with symbolic links and ".." resolved as far as it exists.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + info.fileName();
}

} // namespace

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

// ---- the open recording's files

bool RizevuCore::isPartOfRecording(const QString &path) const
{
    if (!recordOpen || recordBasePath.isEmpty() || path.isEmpty())
        return false;
    const QString record = resolvedPath(recordBasePath + QStringLiteral(".edf"));
    const QString folder = QFileInfo(record).path();
    const QString target = resolvedPath(path);
    if (target == folder || folder.startsWith(target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/')))
        return true;
    if (QFileInfo(target).path() != folder)
        return false;
    for (const QString &added : addedRecordFiles) {
        if (resolvedPath(added) == target)
            return true;
    }
    const QString name = QFileInfo(target).fileName();
    const QString pulseRanges = QFileInfo(record).completeBaseName() + QStringLiteral("-bp.csv");
    return name.compare(pulseRanges, Qt::CaseInsensitive) == 0 || RecordFileGroup(record).matches(name);
}
