#include "app/CorvaneModel.h"

#include <QCoreApplication>
#include <initializer_list>

#include "app/AmbrelCommon.h"
#include "app/PostProcessingSettings.h"
#include "app/RecordLabelsModel.h"
#include "app/settings/CorvaneSettings.h"
#include "core/FileLock.h"
#include "core/RecordOwnFile.h"
#include "core/RizevuCore.h"
#include "devices/belt/BeltKeySettings.h"
#include "devices/belt/LinvaraDevice.h"
#include "devices/ble/BleDiscoveryAgent.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/AppFlags.h"
#include "foundation/FileAccess.h"
#include "foundation/FileReport.h"
#include "foundation/FileStamp.h"
#include "foundation/FileUtilities.h"
#include "foundation/StartReport.h"
#include "foundation/LanguageContext.h"
#include "foundation/StagedFile.h"
#include "kit/StyleHelper.h"
#include "records/MoveJournal.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EdfLabelRewrite.h"
#include "signal/ecg/ECGProcessor.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int CorvaneModel::heartRatePeriodMs = 2000;
int CorvaneModel::countdownTickMs = 1000;
int CorvaneModel::sidecarDelayMs = 500;

namespace {

CorvaneModel *g_model = nullptr;

// The device names that the setting AllowNonECGDevices adds to the core's list.
const QStringList nonEcgNames{QStringLiteral("lq2"), QStringLiteral("corvane")};

// The bytes of a record's sidecar, as its settings object saves them.
class SidecarImage : public PostProcessingSettings
{
public:
    explicit SidecarImage(const QString &path) : PostProcessingSettings(path) { setAutoSave(false); }
    QByteArray bytes() { return fileBytes(); }
};

// What stands at the name of a record's sidecar and is no file of the
// user's own (through the user's own and the superuser's links): a pipe, a
// device, a folder, another user's link, another user's file. The words
// that say what it is, naming the path; empty when the name is free or
// holds a file of the user's own, or when it leads nowhere (the write then
// says why). It is only looked at, never opened.
QString notOwnSidecar(const QString &path)
{
    const QString destination = FileUtilities::writeDestination(path);
    if (destination.isEmpty())
        return QString();
    struct stat st {};
    if (::lstat(QFile::encodeName(destination).constData(), &st) != 0)
        return QString();
    if (!S_ISREG(st.st_mode))
        return FileUtilities::notAFileReason(path, st.st_mode, st.st_uid, true);
    if (st.st_uid != ::geteuid())
        return CorvaneModel::tr("%1 is another user's file; it is not written.").arg(QDir::toNativeSeparators(path));
    return QString();
}

// What stands at the sidecar's name in place of the file that the recording
// read or wrote there, in words naming the path.
QString notTheRecordingsSidecar(const QString &path)
{
    const QString what = notOwnSidecar(path);
    if (!what.isEmpty())
        return what;
    return CorvaneModel::tr("%1 is not the file the recording read or wrote; it is not written over.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

CorvaneModel *CorvaneModel::Instance()
{
    return g_model;
}

CorvaneModel::CorvaneModel(QString dataFolder, QObject *parent) : QObject(parent)
{
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    m_recordsFolder = dataFolder + QStringLiteral("Records/");
    m_montagesFolder = dataFolder + QStringLiteral("Montages/");
    currentRecordFolder = m_recordsFolder;
    FileUtilities::createIfNotExists(m_recordsFolder);
    FileUtilities::createIfNotExists(m_montagesFolder);
    // What a killed run left cut short is put right, and told in one box.
    StartReport::begin();
    // Moves are described in the data folder; what killed ones left is put right.
    MoveJournal::start(dataFolder);
    // Labels that a close cut short did not write into their record files.
    EdfLabelRewrite::finishAtStart(dataFolder);
    StartReport::end();

    m_settings = new CorvaneSettings(nullptr);
    // What stands at the settings file's name and cannot be read (a pipe, a
    // device, another user's link, a folder, a file she may not read) is
    // left as it is: the start tells her, and nothing is saved over it.
    m_settings->setLeavesUnreadFile(true);
    m_settings->reload();
    adoptInterfaceLanguage();

    // Connections to the settings react at once. Those that reach the core or
    // the model use the model as context, so that a settings object that
    // outlives the model calls nothing of it.
    VirtualDevicesSettings *virtualDevices = m_settings->virtualDevicesSettings();
    connect(m_settings, &BaseCorvaneSettings::changedDeviceDebug, virtualDevices,
            [virtualDevices](bool on) { virtualDevices->setIsEnabled(on); });
    virtualDevices->setIsEnabled(m_settings->getDeviceDebug());

    AmbrelCommon::currentDimensionRR = m_settings->getDimensionRR();
    connect(m_settings, &CorvaneSettings::changedDimensionRR, m_settings,
            [](AmbrelCommon::DimensionRR unit) { AmbrelCommon::currentDimensionRR = unit; });

    StyleHelper::InterlinkTheme(m_settings, QStringLiteral("ColorTheme"));

    m_core = new RizevuCore(this);
    m_core->discoveryAgent = BleDiscoveryAgent::create(nullptr);
    loadBeltKeys(dataFolder);

    m_core->setDataFolder(m_recordsFolder);
    m_core->enableRecordCND(false);
    m_core->enableRecordPulseRanges(true);
    m_core->setVirtualDeviceSettings(virtualDevices);
    applyFilters();
    m_core->enableDataGrabMode(true);

    connect(m_settings, &CorvaneSettings::changedAllowNonECGDevices, this, &CorvaneModel::updateAllowedDevices);
    updateAllowedDevices();

    pulseRangeCalculator = new PulseRangeCalculator(nullptr);
    CalcBloodPressure = m_settings->getCalcBloodPressure();
    connect(m_settings, &CorvaneSettings::changedCalcBloodPressure, m_settings,
            [](bool on) { CalcBloodPressure = on; });

    connect(m_settings, &BaseCorvaneSettings::changedFavoriteDevice, this, &CorvaneModel::favoriteDeviceChanged,
            Qt::QueuedConnection);

    connect(m_core, &RizevuCore::deviceFound, this, &CorvaneModel::onDeviceFound, Qt::QueuedConnection);
    connect(m_core, &RizevuCore::deviceStarted, this, &CorvaneModel::onDeviceStarted, Qt::QueuedConnection);
    connect(m_core, &RizevuCore::deviceSearchStarted, this, &CorvaneModel::onDeviceSearchStarted,
            Qt::QueuedConnection);

    m_core->enableRecordRawEDF(m_settings->getRecordRawEDFAlongside());
    connect(m_settings, &BaseCorvaneSettings::changedRecordRawEDFAlongside, this,
            [this](bool on) { m_core->enableRecordRawEDF(on); });
    connect(m_settings, &CorvaneSettings::changedPulseRangeInterval, this, &CorvaneModel::restartPulseRanges);
    m_core->enableRecordTDF(m_settings->getRecordTDFAlongside());
    connect(m_settings, &BaseCorvaneSettings::changedRecordTDFAlongside, this,
            [this](bool on) { m_core->enableRecordTDF(on); });

    connect(pulseRangeCalculator, &PulseRangeCalculator::pulseRangeCalculated, this, &CorvaneModel::writePulseRange);
    m_sidecarTimer = new QTimer(this);
    m_sidecarTimer->setSingleShot(true);
    connect(m_sidecarTimer, &QTimer::timeout, this, &CorvaneModel::writeRecordingSidecar);
    connect(m_core, &RizevuCore::recordStarted, this, [this](const QString &edfPath) {
        m_recordingEdf = edfPath;
        m_recordingSidecar = FileStamp::of(QString()); // none yet: its name must be free
        writeRecordingSidecar();
    });
    connect(m_core, &RizevuCore::recordStopped, this, [this](const QStringList &paths, float) {
        m_sidecarTimer->stop();
        m_recordingEdf.clear();
        writeSidecar(paths);
    });
    // A file is being recorded while a program holds the recording's lock on it.
    EDFReader::setRecordingCheck([](const QString &path) { return FileLock::hasRecordingLock(path); });

    ecgProcessor = new ECGProcessor(nullptr);
    restartPulseRanges();

    m_heartRateTimer = new QTimer(nullptr);
    connect(m_heartRateTimer, &QTimer::timeout, this, &CorvaneModel::heartRateStep);
    m_heartRateTimer->start(heartRatePeriodMs);

    if (m_settings->getStartDeviceSearchOnStartup())
        m_core->startDeviceSearch();

    recordLabels = new RecordLabelsModel(m_settings, QStringLiteral("RecordLabels"), nullptr);

    // These outlive the model (widgets and queued calls may still reach them
    // while the window goes); the application frees them when it ends.
    for (QObject *o : std::initializer_list<QObject *>{m_settings, pulseRangeCalculator, ecgProcessor,
                                                       m_heartRateTimer, recordLabels, m_core->discoveryAgent})
        if (o && !o->parent())
            o->setParent(QCoreApplication::instance());

    g_model = this;
}

CorvaneModel::~CorvaneModel()
{
    // The core goes while everything else is intact: an open recording is
    // stopped and its recordStopped still reaches the sidecar writer.
    delete m_core;
    m_core = nullptr;
    if (m_heartRateTimer)
        m_heartRateTimer->stop();
    if (m_favoriteTimer)
        m_favoriteTimer->stop();
    if (g_model == this)
        g_model = nullptr;
}

// The interface language is the one start-up installed (from the settings
// file or the system). Storing it keeps the first save from writing the
// default language for a user of another one. No restart is offered: the
// language shown already is this one.
void CorvaneModel::adoptInterfaceLanguage()
{
    const QByteArray code = LanguageContext::currentLanguage().toLatin1();
    bool known = false;
    const int value = QMetaEnum::fromType<BaseCorvaneSettings::CorvaneLanguage>().keyToValue(code.constData(), &known);
    if (known)
        m_settings->setLanguage(BaseCorvaneSettings::CorvaneLanguage(value));
}

// The belt and sensor signing keys come from "BeltKeys.xml" in the data
// folder, provisioned per installation; the file is read, never written,
// and the keys are never printed.
void CorvaneModel::loadBeltKeys(const QString &dataFolder)
{
    const QString path = dataFolder + BeltKeySettings::defaultFileName();
    if (!QFileInfo::exists(path)) {
        qDebug() << "No" << BeltKeySettings::defaultFileName() << "in the data folder: belt and sensor devices cannot start";
        return;
    }
    m_beltKeys = new BeltKeySettings(path, this);
    if (!LinvaraDevice::hasFamilyKey(LinvaraDevice::BeltFamily))
        qDebug() << "No usable belt key in" << path << ": belt devices cannot start";
    if (!LinvaraDevice::hasFamilyKey(LinvaraDevice::SensorFamily))
        qDebug() << "No usable sensor key in" << path << ": sensor devices cannot start";
}

QString CorvaneModel::favoriteDevice() const
{
    return m_settings->getFavoriteDevice();
}

QString CorvaneModel::favoriteDeviceAddress() const
{
    return m_settings->getFavoriteDeviceAddress();
}

QString CorvaneModel::currentDeviceName() const
{
    return m_core ? m_core->currentDeviceInfo().name : QString();
}

void CorvaneModel::applyFilters()
{
    if (!m_core || !m_settings)
        return;
    m_core->setFilters(m_settings->getLPF(), m_settings->getHPF(), m_settings->getBSF(), 0.0f);
}

void CorvaneModel::startDevice(DeviceInfo info, QList<MontageChannel> montage, int channels)
{
    RizevuCore *core = m_core;
    QMetaObject::invokeMethod(
        core, [core, info, montage, channels] { core->startDevice(info, montage, channels); }, Qt::AutoConnection);
}

void CorvaneModel::finish() {}

void CorvaneModel::setLastPatientName(QString patientName)
{
    m_lastPatientName = std::move(patientName);
    subjectChanged();
}

void CorvaneModel::setLastPatientComment(QString patientComment)
{
    m_lastPatientComment = std::move(patientComment);
    subjectChanged();
}

// Typing goes on while the timer runs: the sidecar written when it fires
// holds every key typed until then.
void CorvaneModel::subjectChanged()
{
    if (m_sidecarTimer && !m_recordingEdf.isEmpty() && !m_sidecarTimer->isActive())
        m_sidecarTimer->start(sidecarDelayMs);
}

void CorvaneModel::updateAllowedDevices()
{
    if (!m_core)
        return;
    QStringList &list = RizevuCore::ALLOWED_DEVICES;
    if (m_settings->getAllowNonECGDevices()) {
        for (const QString &name : nonEcgNames) {
            if (!list.contains(name))
                list.append(name);
        }
        return;
    }
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (nonEcgNames.contains(list.at(i)))
            list.removeAt(i);
    }
}

// ---- favourite device

bool CorvaneModel::matchesFavorite(const DeviceInfo &info) const
{
    // A favourite stored without an address (by an older version) is known
    // by its name only.
    const QString address = m_settings->getFavoriteDeviceAddress();
    return info.name == m_settings->getFavoriteDevice() && (address.isEmpty() || info.address == address);
}

void CorvaneModel::stopCountdown()
{
    if (!m_favoriteTimer)
        return;
    m_favoriteTimer->stop();
    m_countdown = -1;
    emit favoriteDeviceTimeout(-1);
}

void CorvaneModel::setFavoriteDevice(QString deviceName)
{
    DeviceInfo device;
    device.name = deviceName;
    if (!deviceName.isEmpty()) {
        bool found = false;
        for (const DeviceInfo &info : std::as_const(foundDevices)) {
            if (info.name == deviceName) {
                device = info;
                found = true;
                break;
            }
        }
        if (!found && m_core && m_core->currentDeviceInfo().name == deviceName)
            device = m_core->currentDeviceInfo();
    }
    setFavoriteDeviceInfo(device);
}

void CorvaneModel::setFavoriteDeviceInfo(const DeviceInfo &device)
{
    const QString address = device.name.isEmpty() ? QString() : device.address;
    if (device.name == m_settings->getFavoriteDevice() && address == m_settings->getFavoriteDeviceAddress())
        return;
    stopCountdown();
    // The address first: whoever follows the name's change sees the pair.
    m_settings->setFavoriteDeviceAddress(address);
    m_settings->setFavoriteDevice(device.name);
    m_autoStartArmed = true;
    if (device.name.isEmpty())
        return;
    const QString running = currentDeviceName();
    for (const DeviceInfo &info : std::as_const(foundDevices)) {
        if (matchesFavorite(info) && info.name != running) {
            favoriteDeviceTriggerAutoStart(info);
            break;
        }
    }
}

void CorvaneModel::manualCancelFavoriteDeviceAutoStart()
{
    stopCountdown();
}

void CorvaneModel::favoriteDeviceTriggerAutoStart(DeviceInfo info)
{
    if (!matchesFavorite(info) || !m_autoStartArmed)
        return;
    m_autoStartArmed = false;
    m_favoriteToStart = info;
    if (!m_favoriteTimer) {
        m_favoriteTimer = new QTimer(QCoreApplication::instance());
        m_favoriteTimer->setInterval(countdownTickMs);
        connect(m_favoriteTimer, &QTimer::timeout, this, &CorvaneModel::countdownTick);
    }
    m_favoriteTimer->stop();
    m_countdown = 5;
    m_favoriteTimer->start();
}

void CorvaneModel::countdownTick()
{
    --m_countdown;
    emit favoriteDeviceTimeout(m_countdown);
    if (m_countdown > 0)
        return;
    m_favoriteTimer->stop();
    m_core->startDevice(m_favoriteToStart, QList<MontageChannel>(), -1);
}

// ---- core events

void CorvaneModel::onDeviceFound(DeviceInfo info)
{
    foundDevices.append(info);
    favoriteDeviceTriggerAutoStart(info);
}

void CorvaneModel::onDeviceStarted()
{
    if (m_favoriteTimer)
        m_favoriteTimer->stop();
    m_countdown = -1;
    emit favoriteDeviceTimeout(-1);
    restartPulseRanges();
}

void CorvaneModel::onDeviceSearchStarted()
{
    stopCountdown();
    foundDevices.clear();
    restartPulseRanges();
}

void CorvaneModel::restartPulseRanges()
{
    if (pulseRangeCalculator)
        pulseRangeCalculator->start(m_settings->getPulseRangeInterval());
}

// ---- live heart rate and record files

void CorvaneModel::heartRateStep()
{
    QList<QList<float>> data = m_core->getFilteredData();
    if (data.isEmpty())
        return;
    const float rate = m_core->getCurrentDeviceFrequency();
    if (rate == 0.0f || rate > float(data.first().size()))
        return;
    const float divisor = m_settings->getECGTemplate() == AmbrelCommon::Rodent ? 4.0f : 1.0f;
    const float heartRate = ecgProcessor->process(true, data.first(), rate, divisor, 1.0f);
    // The ranges get the intervals the heart rate is made of: those inside
    // the processor's acceptance band. While the buffer holds only a few
    // beats the detector may take the T wave at its end for an R peak; the
    // band leaves that interval out of the rate, and it must not show as a
    // pulse in the ranges either. Intervals still in the buffer at the next
    // step are passed again then.
    if (pulseRangeCalculator) {
        for (float rr : ecgProcessor->acceptedRRIntervals())
            pulseRangeCalculator->addValue(rr);
    }
    emit newHeartRate(heartRate);
}

// The pulse-range file is made with the recording's other files at its
// start, a new file of its own, and every line goes through it until the
// stop: its name is never opened again, and once it names another file (or
// none), nothing more is written and the user is told once. One that could
// not be made was told at the start.
void CorvaneModel::writePulseRange(int min, int max)
{
    if (min <= 0 || !m_core || !m_core->isRecording())
        return;
    RecordOwnFile *file = m_core->pulseRangeFile();
    if (!file)
        return;
    const QString path = file->path();
    const int seconds = int(m_core->currentRecordDuration());
    const QByteArray line = QStringLiteral("%1;%2;%3\r\n").arg(seconds).arg(max).arg(min).toUtf8();
    // A line cut short (a full disk) is taken back: the file keeps whole lines.
    switch (file->append(line)) {
    case RecordOwnFile::Write::Written:
        m_core->reportRecordFileWrite(path, true, QString());
        break;
    case RecordOwnFile::Write::Failed:
        m_core->reportRecordFileWrite(path, false, file->reason());
        break;
    case RecordOwnFile::Write::Replaced:
        m_core->reportRecordFileReplaced(path);
        break;
    }
}

// The sidecar belongs to the record's EDF file. The core lists that file
// first whenever it was written; a list without one (the EDF could not be
// opened) gets no sidecar rather than one beside another file.
void CorvaneModel::writeSidecar(const QStringList &paths)
{
    QString edfPath;
    for (const QString &path : paths) {
        if (path.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive)) {
            edfPath = path;
            break;
        }
    }
    if (edfPath.isEmpty())
        return;
    const QString path = edfPath + QStringLiteral(".settings");
    if (leavesNotOwnSidecar(path))
        return;
    PostProcessingSettings sidecar(path);
    // Whatever takes the name from now on is not written over either: the
    // save replaces only the file read here (or writes a new one).
    sidecar.setRefusesChangedFile(true);
    sidecar.setLeavesUnreadFile(true);
    if (!sidecar.reload()) {
        tellSidecarLeft(path, sidecar.readError());
        return;
    }
    // The file read must be the user's own: another user's put at the name
    // after the look is left as it is, and nothing of it is kept anywhere.
    const FileStamp read = sidecar.fileStamp();
    if (read.present && read.owner != ::geteuid()) {
        tellSidecarLeft(path, notTheRecordingsSidecar(path));
        return;
    }
    sidecar.setECGTemplate(m_settings->getECGTemplate());
    sidecar.setPatientName(m_lastPatientName);
    sidecar.setPatientComment(m_lastPatientComment);
    // Told as the recording's other files are, not by the save itself.
    if (m_core)
        FileReport::failureTold(path);
    if (sidecar.save() || !m_core)
        return;
    // The save replaces only the file read (or a free name): whatever else
    // took the name meanwhile stays.
    if (!FileStamp::of(path).sameFile(read))
        tellSidecarLeft(path, notTheRecordingsSidecar(path));
    else
        m_core->reportRecordFileWrite(path, false, sidecar.saveError());
}

bool CorvaneModel::leavesNotOwnSidecar(const QString &path)
{
    const QString what = notOwnSidecar(path);
    if (what.isEmpty())
        return false;
    tellSidecarLeft(path, what);
    return true;
}

void CorvaneModel::tellSidecarLeft(const QString &path, const QString &what)
{
    qWarning() << "The record's sidecar is not written:" << what;
    if (m_core)
        m_core->reportRecordFileLeft(path, tr("%1 Another user or program put it at the name of the record's "
                                              "settings file; it is left as it is, and the subject's name and "
                                              "comment entered for this record are not saved in it.")
                                               .arg(what));
}

void CorvaneModel::writeRecordingSidecar()
{
    if (m_recordingEdf.isEmpty() || !m_core || !m_core->isRecording())
        return;
    const QString path = m_recordingEdf + QStringLiteral(".settings");
    if (leavesNotOwnSidecar(path))
        return;
    SidecarImage sidecar(path);
    sidecar.setECGTemplate(m_settings->getECGTemplate());
    sidecar.setPatientName(m_lastPatientName);
    sidecar.setPatientComment(m_lastPatientComment);
    const FileAccess record = FileAccess::of(m_recordingEdf);
    StagedFile staged(path, record.forNewFile(), StagedFile::Writer::Holder);
    staged.setMadeFor(record);
    QString reason;
    // Only the sidecar this recording wrote last (none before its first
    // write) is replaced: whatever else stands at the name by then is left
    // as it is.
    bool written = FileUtilities::writeTemporary(staged, sidecar.bytes(), &reason);
    const FileStamp ours = written ? FileStamp::ofOpenFile(staged.descriptor()) : FileStamp();
    written = written && staged.commitReplacing(m_recordingSidecar, &reason);
    if (written) {
        m_recordingSidecar = ours;
    } else if (staged.changedMeanwhile()) {
        tellSidecarLeft(path, notTheRecordingsSidecar(path));
        return;
    }
    m_core->reportRecordFileWrite(path, written, reason);
}
