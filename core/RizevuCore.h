#pragma once
// The acquisition hub: finds and starts devices, builds the montage channels
// and their filters, keeps the recent raw and filtered data, hands filtered
// blocks to the views and, while a recording runs, writes them to the record
// files. Lives on the main thread.

#include "core/FileLock.h"
#include "core/RecordOwnFile.h"
#include "core/RizevuTypes.h"
#include "devices/AbstractDevice.h"
#include "devices/DeviceInfo.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "devices/virtual/VirtualDevicesSettings.h"
#include "foundation/ConnectionHelper.h"
#include "signal/montage/MontageChannel.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class AbstractFilter;
class CNDWriter;
class BleDiscoveryAgent;
class CustomBCIAlgorithm;
class EDFWriter;
class MontageList;
class QBluetoothDeviceInfo;
class RecordTextSink;
class SpectrumAnalyzer;

class RizevuCore : public QObject
{
    Q_OBJECT
public:
    enum MetaIndexes
    {
        Meditation = 0,
        Concentration = 1
    };
    Q_ENUM(MetaIndexes)
    enum Filters
    {
        HPF = 0,
        LPF = 1,
        BSF = 2
    };
    Q_ENUM(Filters)

    // A log entry made while no recording was open.
    struct PendingLogItem
    {
        qint64 timestamp = 0;
        QString value;
        QString key;
        bool isAnnotation = false;
    };

    static bool Use_FIR;
    static QStringList ALLOWED_DEVICES;

    // Creates the driver for an accepted discovery report: `model` is "Corvane"
    // or "VelTor", `mode` the belt driver's mode text. Null: no driver. The
    // default builds the headset driver or the belt driver.
    using DriverFactory = std::function<AbstractDevice *(const QBluetoothDeviceInfo &report, QObject *parent,
                                                         const QString &model, const QString &mode)>;
    static void setDriverFactory(DriverFactory factory);

    explicit RizevuCore(QObject *parent = nullptr);
    ~RizevuCore() override;

    // Not owned; set by the application before the first search.
    BleDiscoveryAgent *discoveryAgent = nullptr;

    // Time source in milliseconds since the epoch for log entries, pause lengths
    // and the record writers (tests replace it).
    void setTimeSource(std::function<qint64()> now);

    // ---- device search
    bool startDeviceSearch();
    void stopDeviceSearch();
    bool isSearchingDevices() const { return searching; }
    QList<DeviceInfo> getFoundDevices() const { return foundDevices; }
    int getDeviceCount() const { return int(foundDevices.size()); }
    QList<AbstractDevice *> getDeviceList() const;
    void setVirtualDeviceSettings(VirtualDevicesSettings *settings);

    // ---- device start and stop
    // A recording holds the data of the device that started it, at its rate
    // and channel count. A search, a stop or the start of another device ends
    // an open recording first: it is closed whole and recordFailed says why.
    // Only the core's own search for a lost device keeps it (paused), and the
    // lost device coming back continues it when it delivers the same rate and
    // channel count; otherwise the recording is closed the same way.
    bool startDevice(DeviceInfo info, QList<MontageChannel> montage, int channelCount);
    void stopDevice();
    void reconnectToDevice(QString name);
    bool startDeviceBySerialNumber(QString serialNumber, QList<MontageChannel> montage);
    bool createDevice(QStringList channelNames, float rate);
    bool createDevice(int channelCount, float rate);
    AbstractDevice *currentDevice() const { return device.data(); }
    DeviceInfo currentDeviceInfo() const { return currentInfo; }
    bool isDeviceStarted() const { return deviceStartedFlag; }
    float getCurrentDeviceFrequency() const { return deviceFrequency; }
    bool setMontageChannelNames(QStringList names);

    // ---- montage and filters
    void recreateDataAndFilters(bool applyDefaults);
    static QList<MontageList *> defaultMontages(DeviceInfo info, float lowPass, float highPass, float bandStop);
    QList<MontageChannel> getCurrentMontage() const { return currentMontage; }
    QStringList getCurrentMontageChannelNames() const;
    int getMontageChannelIndex(QString name) const;
    QList<int> channelIndexesFromNameString(QString names) const;
    MontageChannel montageChannel(int index) const;
    // The filters the montage channel runs, in processing order (owned by the core).
    QList<AbstractFilter *> channelFilterChain(int channel) const;
    // The prefilter map a new EDF file gets: "HP", "LP", "BS", "BS2" (each when
    // above 0) as the montage channels are really filtered; a value that not
    // every channel shares is left out rather than misstated.
    QMap<QString, float> recordPrefilterMap() const;

    void setFilter(Filters kind, int channel, float value, bool rebuildNow);
    float getFilter(Filters kind, int channel) const;
    void setFilters(float lpf, float hpf, float bsf, float bsf2);
    void getFilters(float &lpf, float &hpf, float &bsf, float &bsf2) const;
    void setLPF(float value, bool rebuildNow);
    void setHPF(float value, bool rebuildNow);
    void setBSF(float value, bool rebuildNow);
    void setBSF2(float value, bool rebuildNow);
    float getLPF() const { return lpf; }
    float getHPF() const { return hpf; }
    float getBSF() const { return bsf; }
    float getBSF2() const { return bsf2; }
    void setLPFOrder(int order, bool rebuildNow);
    void setHPFOrder(int order, bool rebuildNow);
    int getLPFOrder() const { return lpfOrder; }
    int getHPFOrder() const { return hpfOrder; }

    void setChannelScale(int channel, double value, bool rebuildNow);
    void setChannelVisualScale(int channel, double value, bool rebuildNow);
    void setChannelOffset(int channel, double value, bool rebuildNow);
    double getChannelScale(int channel) const;
    double getChannelVisualScale(int channel) const;
    double getChannelOffset(int channel) const;

    // ---- live data path
    RizevuDataResult addData(QList<float> samples);
    RizevuDataResult addDataChannelWise(QList<QList<float>> block);
    static void appendAndCropDataVector(QList<float> &target, QList<float> &source, int limit);

    QList<QList<float>> getRawDeviceData();
    QList<QList<float>> getRawData();
    QList<QList<float>> getFilteredData();
    QList<QList<float>> grabFilteredData();
    QList<QList<float>> grabOriginalData();
    void enableDataGrabMode(bool on) { dataGrabMode = on; }
    void setStorageTimeSeconds(int seconds) { storageTimeSeconds = float(seconds); }
    int getStorageTimeSeconds() const { return int(storageTimeSeconds); }

    // ---- spectrum and meta-index metering (RizevuCoreMetering.cpp)
    bool startSpectrumCalculation(float windowSeconds, float stepSeconds, float smoothingPercent);
    QList<float> getCurrentSpectrumFrequencies() const;
    QList<QList<float>> getLastSpectrum() const;
    QList<SpectrumSnapshot> getSpectrumData() const { return spectrumData; }
    QList<SpectrumSnapshot> grabSpectrumData();
    float getSpectrumFrequencyStep() const { return spectrumFrequencyStep; }
    float getSpectrumWindowSeconds() const { return spectrumWindowSeconds; }
    float getSpectrumWindowStepSeconds() const { return spectrumWindowStepSeconds; }
    float getSpectrumHanningPercent() const { return spectrumHanningPercent; }
    QList<int> getSignalQuality() const { return signalQuality; }
    QList<StandartRhythmSample> getLastStandartRhythms() const { return lastRhythms; }
    QList<QList<StandartRhythmSample>> grabLastStandartRhythms();
    // The analysers, one per device channel after startSpectrumCalculation (owned by the core).
    QList<SpectrumAnalyzer *> getSpectrumAnalyzers() const { return spectrumAnalyzers; }

    // Return false for an index that names no meta index.
    bool startMetaIndexMetering(int index, QList<int> channels, float low, float top, float lowMin, float lowMax,
                                float topMin, float topMax, int historySize, int historySizeLow, int historySizeTop,
                                int flagValue, bool limitTo100);
    bool startMetaIndexMetering(int index, QString channelNames, float low, float top, float lowMin, float lowMax,
                                float topMin, float topMax, int historySize, int historySizeLow, int historySizeTop,
                                int flagValue, bool limitTo100);
    void stopMetaIndexMetering(int index);
    float getCurrentMetaIndexLevel(int index) const;
    MetaIndexResult getLastMetaIndexResult(int index) const;
    QList<MetaIndexResult> grabMetaIndexData(int index);
    // The meta-index records in MetaIndexes order (owned by the core).
    QList<MetaIndexState *> getMetaIndexStates() const { return normalizers; }
    void setMeditationRange(float low, float high);
    double getMeditationRangeLow() const { return meditationRange[0]; }
    double getMeditationRangeHigh() const { return meditationRange[1]; }

    // ---- custom algorithms
    void addCustomBCIAlgorithm(CustomBCIAlgorithm *algorithm);
    bool removeCustomBCIAlgorithm(QString name);
    void clearCustomBCIAlgorithms();
    QList<CustomBCIAlgorithm *> getCustomAlgoritms() const { return customAlgorithms; }
    QMap<QString, double> getCustomResults() const { return customResults; }

    // ---- recording
    // Returns false (and emits recordFailed) when the recording could not be
    // opened; nothing then counts as recorded. Every file of the recording
    // is made new, all of them at the start in the one folder held, before
    // any data reach them: whatever stands at one of its names (another copy
    // of the program's record too, or a file put there as the first of them
    // appears) stays as it is, and the recording takes the next free name,
    // "<base>(2)", ..., for all its files; what it made under the name it
    // leaves goes again.
    bool startRecord(QString basePath, bool withAuxFiles);
    QStringList stopRecord();
    bool pauseRecord();
    bool continueRecord(QString note);
    int addAnnotation(QString text, int onsetMs, int durationMs);
    bool addLogItem(QVariant value, QString key, QDateTime time);
    // Returns false when the file could not be written (recordFailed tells it).
    bool addFileToRecord(QString suffix, QByteArray data);
    // The application writes a file of the recording beside the core's own
    // (the pulse-range lines) and says here whether the write of `path`
    // succeeded; `reason` says why not. A failure is told once (recordFailed)
    // until a write of that file succeeds again; the recording goes on.
    void reportRecordFileWrite(const QString &path, bool written, const QString &reason);
    // The application's file of the recording (`path`) no longer stands at
    // its name: another program removed it, moved it away or put something
    // else there. Told once (recordFailed); the recording goes on without it.
    void reportRecordFileReplaced(const QString &path);
    // The application left what stands at the name of a file of the
    // recording (`path`) as it is, since it is not the user's own file;
    // `message` says so in full. Told once (recordFailed) until a write of
    // that file succeeds again, also at the recording's stop.
    void reportRecordFileLeft(const QString &path, const QString &message);
    QString lastRecordFileName() const { return recordBasePath; }
    // Whether the path is a file of the open recording (its EDF, raw BDF,
    // text data and computed-values files, log, sidecars, pulse-range file and
    // the files added to it, their names in any case), another record of its
    // name up to the case beside it (which would share those files), or a
    // folder that holds them; paths as written and as resolved. False while
    // no recording is open. The writers hold these files until the stop.
    bool isPartOfRecording(const QString &path) const;
    void setDataFolder(QString folder) { dataFolder = folder; }
    QString getDataFolder() const { return dataFolder; }
    void setIsRecording(bool on);
    bool isRecording() const { return recordOpen; }
    bool isRecordPaused() const { return pauseActive; }
    float currentRecordDuration() const { return float(recordDuration); }
    void enableRecordRawEDF(bool on) { recordRawEDF = on; }
    void enableRecordTDF(bool on) { recordTDF = on; }
    void enableRecordCND(bool on) { recordCND = on; }
    // Whether the recording makes its pulse-range file ("<base>-bp.csv")
    // with its other files, for the application to append its pulse ranges
    // to; read at the next start. One that holds nothing at the stop goes
    // again (the record's page computes the ranges then).
    void enableRecordPulseRanges(bool on) { recordPulseRanges = on; }
    // The open recording's pulse-range file, made at its start; null while
    // no recording is open or when it could not be made (told then). Its
    // writer appends through it until the stop.
    RecordOwnFile *pulseRangeFile() { return recordOpen && pulseRangesFile.isOpen() ? &pulseRangesFile : nullptr; }
    QList<PendingLogItem> getPendingLogItems() const { return pendingLogItems; }

signals:
    void deviceFound(DeviceInfo info);
    void deviceLost(DeviceInfo info);
    void deviceSearchStarted();
    void deviceSearchFinished();
    void deviceStarting();
    void deviceStarted();
    void deviceStartedInfo(DeviceInfo info);
    void deviceStopped();
    void deviceBatteryLevelUpdated(int value);
    void montageChanged();
    void recordStarted(QString path);
    void recordPaused();
    void recordContinued();
    void recordStopped(QStringList paths, float durationSeconds);
    void isRecordingChanged(bool isRecording);
    void recordDurationChanged(float seconds);
    void newData(QList<float> sampleWiseData, int channels);
    void newChannelWiseData(QList<float> channelWiseData, int channels);
    void newDataByChannel(QList<QList<float>> data);
    void newAnnotation(QString ann, int t);
    void newSignalQuality(QList<int> quality);
    void newRizevuDataResult(RizevuDataResult result);
    void dataRecreated();
    void newImpedances(QList<double> impedances);
    void stateRecordStarted(int index);
    void stateRecordStopped(int index);
    void stateRecognized(int index);
    void channelVisualScaleChanged(int channel, double scale);
    // A recording could not be started (also: another program records into
    // its file), a record file that could not be written (a full disk) ended
    // it, another program removed or moved its EDF or raw BDF file, the device
    // it records was stopped or changed, or a file of it could not be
    // written; `path` is that file (for a recording that ended with its
    // device, its EDF file), `reason` says what happened. A file of the
    // recording that another program removed, moved away or replaced (its
    // log, its text data file, ...) is told here too; the recording goes on
    // without it.
    void recordFailed(QString path, QString reason);

private:
    struct DeviceKind;
    qint64 nowMs() const { return m_now(); }
    bool isTwoLeadBelt() const;
    bool isEmgSensor() const;
    void buildMontage(const QList<MontageChannel> &callerMontage, const QStringList &names, const DeviceInfo &info,
                      const QStringList &fallbackNames);
    MontageChannel genericChannel(const QString &name, int index) const;
    QStringList filterAnnotationTexts() const;
    void resetRawMontageBuffers();
    void closeWriters();
    // After the data path wrote a block: a record file that failed ends the
    // recording once the data path is done (endFailedRecording).
    void watchRecordWrites(bool textWritten);
    // A record file of the recording (`path`) could not be written, also at
    // its close: the recording ends and the user is told (endFailedRecording).
    void recordWriteFailed(const QString &path);
    // A writer's close returned false (see closeFailed in the source).
    void closeFailed(const EDFWriter &writer, bool gone);
    void endFailedRecording();
    // Tells the user once of a file of the recording (until a write of it
    // succeeds again); during the start, once the start has been told.
    void tellRecordFile(const QString &path, const QString &reason);
    // A file the recording made (its log, text data file or computed-values
    // table) that no longer stands at its name is told once; the recording
    // goes on without it. Returns whether it was so.
    bool dropsReplacedFile(const QString &path, bool atItsName);
    // The file of the open recording (its EDF or raw BDF file) that another
    // program removed, moved away or replaced since the start; empty when
    // both are where the writers put them.
    QString displacedRecordFile() const;
    void onDeviceConnected();
    // Searches without ending an open recording: the core's own search for a
    // lost device (and every search, after the caller dealt with the recording).
    bool searchDevices();
    // Stops the running device without looking at the recording.
    void releaseDevice();
    // Ends an open recording whole because its device goes: `reason` holds %1
    // for the record's EDF file.
    void endRecordingForDevice(const QString &reason);
    // Whether the device is the one the open recording was started with.
    bool isRecordingDevice(const DeviceInfo &info) const;
    // A virtual device's settings changed (see RizevuCoreSearch.cpp).
    void applyVirtualSettings();
    // After the montage was built: an open recording whose rate or channel
    // count the device no longer delivers is closed.
    void checkRecordLayout();
    void scheduleReconnect(const QString &name, const QString &address);
    void onDiscovered(const QBluetoothDeviceInfo &report);
    void onDiscoveryEnded(bool finishedNormally);
    void releaseIdleDevices();
    // The peer address (or, where the platform hides it, the device UUID) of
    // the report a Bluetooth device object was made from; empty for others.
    static QString deviceAddress(AbstractDevice *device);
    static QString safeLogText(QString text);

    // Metering (RizevuCoreMetering.cpp).
    struct MeteringPass
    {
        qint64 t = 0;
        bool ran = false;
        bool anySpectrum = false;
        QList<StandartRhythmSample> rhythms;
        QList<int> rhythmChannels; // montage channel of each entry of rhythms
    };
    void createMetaIndexStates();
    void releaseMetering();
    // The spectrum part of a live pass; fills the result's spectra, rhythms and meta indexes.
    MeteringPass runMeteringStep(const QList<QList<float>> &filtered, RizevuDataResult &result, int storageLimit);
    // The part after the record writers: last rhythms, computed-values row, result signal.
    void finishMeteringStep(const MeteringPass &pass, const RizevuDataResult &result);
    void writeComputedValuesRow(const MeteringPass &pass);
    // Makes the files of the recording at `base` beside its EDF file (made
    // already) in the folder open as `folderFd`: each that the switches ask
    // for, new. False when something stands at one of their names (what was
    // made is then for discardRecordFiles()); a file that cannot be made
    // for another reason is told, and the recording goes on without it.
    bool makeRecordFiles(int folderFd, const QString &base, const QStringList &names, int rate, bool withAuxFiles);
    // Removes what a start made under a name it leaves.
    void discardRecordFiles();
    void openComputedValues(const QStringList &channelNames);
    void closeComputedValues(QStringList &paths);

    std::function<qint64()> m_now;
    QString logTag = QStringLiteral("C1");
    double meditationRange[2] = {8.0, 14.0};
    QMap<QString, double> customResults;

    QList<QList<float>> rawDeviceData;
    QList<QList<float>> rawData;
    QList<QList<float>> filteredData;
    QList<QList<float>> grabbedOriginal;
    QList<QList<float>> grabbedFiltered;
    QList<SpectrumSnapshot> spectrumData;
    // Samples of device channels that arrived ahead of the shortest channel of
    // their block; they lead the channel's next block so channels stay aligned.
    QList<QList<float>> pendingDeviceSamples;

    QList<QList<AbstractFilter *>> channelFilters;
    QList<int> signalQuality;
    QList<SpectrumAnalyzer *> spectrumAnalyzers;
    float spectrumFrequencyStep = 0;
    float spectrumWindowSeconds = 0;
    float spectrumWindowStepSeconds = 0;
    float spectrumHanningPercent = 0;
    QList<StandartRhythmSample> lastRhythms;
    QList<QList<StandartRhythmSample>> grabbedRhythms;
    QList<MetaIndexState *> normalizers;
    QList<DeviceInfo> foundDevices;
    bool deviceStartedFlag = false;
    bool dataGrabMode = false;
    bool recordOpen = false;
    bool pauseActive = false;
    // The open recording was paused by a device loss, not by the user.
    bool pauseByDisconnect = false;
    qint64 pauseStartMs = 0;
    bool searching = false;
    int recordDuration = 0;
    QString connectingName;
    QString dataFolder;
    int deviceChannelCount = 0;
    float deviceFrequency = 0;
    QList<MontageChannel> currentMontage;
    QPointer<AbstractDevice> device;
    DeviceInfo currentInfo;
    float storageTimeSeconds = 10.0f;
    QMutex mutex;

    std::unique_ptr<EDFWriter> edfWriter;
    std::unique_ptr<EDFWriter> rawWriter;
    std::unique_ptr<RecordTextSink> textDataFile;
    std::unique_ptr<CNDWriter> cndWriter;
    // The log and the computed-values table, made at the start and written
    // through these until the stop.
    RecordOwnFile recordLog;
    RecordOwnFile computedValuesFile;
    RecordOwnFile pulseRangesFile;
    // Held on the EDF file (and the raw BDF file) that the writers made,
    // from before any data reach them until the stop has been told: every
    // copy of the program sees the record as being recorded.
    FileLock recordLock;
    FileLock rawLock;
    bool recordRawEDF = false;
    bool recordTDF = false;
    bool recordCND = true;
    bool recordPulseRanges = false;
    QString failedRecordFile; // a record file that failed, until its recording is ended
    QSet<QString> toldRecordFiles; // files of the recording whose failed write was told
    bool startingRecord = false;   // what is told waits until the start has been told
    QList<QPair<QString, QString>> toldDuringStart;
    // The device the open recording was started with, its rate and channel count.
    QString recordDeviceName;
    QString recordDeviceAddress;
    float recordRate = 0;
    int recordChannelCount = 0;

    QString reconnectTarget;
    QString reconnectAddress;
    float lpf = 40.0f;
    float hpf = 2.0f;
    float bsf = 50.0f;
    float bsf2 = 0.0f;
    int lpfOrder = 4;
    int hpfOrder = 4;
    QList<CustomBCIAlgorithm *> customAlgorithms;
    ConnectionHelper agentConnections;
    ConnectionHelper deviceConnections;
    ConnectionHelper settingsConnections;
    QPointer<VirtualDevicesSettings> virtualSettings;
    QMap<QString, QPointer<AbstractDevice>> deviceTable;
    QPointer<GeneratorVirtualDevice> generatorDevice;
    bool agentSignalsConnected = false;
    bool stoppingDevice = false;
    bool startingDevice = false;
    QString recordBasePath;
    QStringList addedRecordFiles;
    QList<PendingLogItem> pendingLogItems;
};
