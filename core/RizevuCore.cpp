/*
 * Sets up the acquisition hub and takes it down, and keeps its clock, the list of custom
 * algorithms and the question of which paths the open recording owns. The destructor ends the
 * recording before the device, and that before the search, then frees the filter chains and
 * metering. isPartOfRecording() compares every spelling of the asked path with every spelling of
 * the EDF file's folder.
 */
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
#include <QFileInfo>
#include <QMetaObject>

bool RizevuCore::Use_FIR = true;
QStringList RizevuCore::ALLOWED_DEVICES;

// The clock defaults to wall time; setTimeSource() falls back to the same clock when given an
// empty function.
RizevuCore::RizevuCore(QObject *parent) : QObject(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    qRegisterMetaType<RizevuDataResult>("RizevuDataResult");
    // The list is static and filled only while empty, so a list set before the first core is built
    // is kept.
    if (ALLOWED_DEVICES.isEmpty()) {
        ALLOWED_DEVICES << QStringLiteral("ambrel") << QStringLiteral("cn8t (0030)") << QStringLiteral("cn8t (0035)")
                        << QStringLiteral("emg-tavo") << QStringLiteral("lq2-eeg16");
    }
    createMetaIndexStates();
}

RizevuCore::~RizevuCore()
{
    // The recording is closed before its device stops.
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
    // The algorithm gets the current montage's channel names before it joins the list.
    algorithm->updateChannelInfo(getCurrentMontageChannelNames());
    customAlgorithms.append(algorithm);
}

bool RizevuCore::removeCustomBCIAlgorithm(QString name)
{
    for (int i = 0; i < customAlgorithms.size(); ++i) {
        if (customAlgorithms.at(i)->name() == name) {
            // Only the first algorithm with that name is removed.
            customAlgorithms.removeAt(i);
            return true;
        }
    }
    return false;
}

void RizevuCore::clearCustomBCIAlgorithms()
{
    customAlgorithms.clear();
    // Results go with the algorithms, so none from a removed one remain.
    customResults.clear();
}

// ---- the open recording's files

bool RizevuCore::isPartOfRecording(const QString &path) const
{
    if (!recordOpen || recordBasePath.isEmpty() || path.isEmpty())
        return false;
    // With base "/data/rec": recordName "rec.edf", pulseRanges "rec-bp.csv", folders the spellings
    // of "/data".
    const QFileInfo record(recordBasePath + QStringLiteral(".edf"));
    const QString recordName = record.fileName();
    const QString pulseRanges = record.completeBaseName() + QStringLiteral("-bp.csv");
    // The folder and the path, each as written and as resolved: a folder
    // that holds the recording through a symbolic link holds it too.
    const QStringList folders = RecordFileGroup::spellings(record.absolutePath());
    for (const QString &target : RecordFileGroup::spellings(path)) {
        // The trailing slash keeps "/dat" from counting as holding "/data"; "/" counts as holding
        // it, and "/data" itself matches exactly.
        const QString below = target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/');
        for (const QString &folder : folders) {
            if (folder == target || folder.startsWith(below))
                return true;
        }
        const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
        // qMax keeps the root: for "/rec.edf" the slash is at 0 and the folder looked up is "/".
        if (slash < 0 || !folders.contains(target.left(qMax<qsizetype>(slash, 1))))
            continue;
        // Its files in any case, and another record of its name up to the
        // case, whose files would be the recording's.
        const QString name = target.mid(slash + 1);
        if (RecordFileGroup::isNameOf(recordName, name) || RecordFileGroup::isTwinOf(recordName, name) ||
            name.compare(pulseRanges, Qt::CaseInsensitive) == 0)
            return true;
        // Added files are matched by file name alone, since the folder was already checked above.
        for (const QString &added : addedRecordFiles) {
            if (name.compare(QFileInfo(added).fileName(), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}
