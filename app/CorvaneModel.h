#pragma once

#include "devices/DeviceInfo.h"
#include "foundation/FileStamp.h"
#include "signal/montage/MontageChannel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class BeltKeySettings;
class CorvaneSettings;
class ECGProcessor;
class PulseRangeCalculator;
class QTimer;
class RecordLabelsModel;
class RizevuCore;

// The one application model. Created by the start-up before any window, on
// the data folder, it holds the program's folders, creates and loads the
// application settings and keeps the theme, the virtual devices, the RR unit,
// the blood-pressure mode and the core's accepted device names in step with
// them; it creates the acquisition core with its Bluetooth discovery agent,
// computes the live heart rate every 2000 ms, starts the favourite device
// after a five-second countdown, appends the pulse ranges of a running
// recording to its "-bp.csv" and writes the record's sidecar: at the start,
// within sidecarDelayMs of every change of the subject or the comment while
// it runs (so a recording cut short keeps them), and when it stops.
// Unfinished recordings that no program records any more are finished as
// they are opened (EDFReader::setRecordingCheck, asked through the
// recording's lock). Pages and widgets reach it through Instance().
class CorvaneModel : public QObject
{
    Q_OBJECT
public:
    // Periods of the heart-rate step and of one favourite countdown tick, in
    // ms, read when the timers are made (tests shorten them).
    static int heartRatePeriodMs;
    static int countdownTickMs;
    // How long after a change of the subject or the comment during a
    // recording the sidecar is written, in ms.
    static int sidecarDelayMs;

    // The data folder ends with "/".
    explicit CorvaneModel(QString dataFolder, QObject *parent = nullptr);
    // Destroys the core first (which stops an open recording, so the sidecar
    // is still written). The settings, the calculator, the ECG processor, the
    // record labels, the timers and the discovery agent stay until the
    // process ends: widgets that outlive the model may still hold them.
    ~CorvaneModel() override;

    // Null until a model's constructor has finished.
    static CorvaneModel *Instance();

    CorvaneSettings *settings() const { return m_settings; }
    RizevuCore *core() const { return m_core; }
    // Data folder + "Records/" and + "Montages/".
    QString recordsFolder() const { return m_recordsFolder; }
    QString montagesFolder() const { return m_montagesFolder; }
    // The setting FavoriteDevice, and the address the favourite was found at
    // (empty for a virtual device or a favourite stored without one).
    QString favoriteDevice() const;
    QString favoriteDeviceAddress() const;
    // Whether a device is the favourite: its name, and its address unless the
    // favourite was stored without one.
    bool matchesFavorite(const DeviceInfo &info) const;
    QString currentDeviceName() const;
    QString lastPatientName() const { return m_lastPatientName; }
    QString lastPatientComment() const { return m_lastPatientComment; }

    // Hands the cut-off settings to the core: setFilters(LPF, HPF, BSF, 0).
    void applyFilters();
    // Starts a device on the core (through invokeMethod; runs at once).
    void startDevice(DeviceInfo info, QList<MontageChannel> montage, int channels);

    PulseRangeCalculator *pulseRangeCalculator = nullptr;
    ECGProcessor *ecgProcessor = nullptr;
    RecordLabelsModel *recordLabels = nullptr;
    // Devices reported since the last search started, in the order found.
    QList<DeviceInfo> foundDevices;
    // The folder of the next recording; starts as the records folder.
    QString currentRecordFolder;

public slots:
    // Does nothing; the main window calls it when it goes.
    void finish();
    // Chooses the favourite by name: it is bound to the address of the first
    // found device of that name (or of the running device). An empty name
    // clears the favourite. See setFavoriteDeviceInfo.
    void setFavoriteDevice(QString deviceName);
    // Chooses the favourite device (name and address). Choosing the current
    // favourite again does nothing. Otherwise a running countdown stops (-1),
    // the choice is stored, the automatic start is armed again, and a found
    // device that matches and is not running starts a new countdown.
    void setFavoriteDeviceInfo(const DeviceInfo &device);
    // Stops a running countdown (-1); the automatic start stays disarmed.
    void manualCancelFavoriteDeviceAutoStart();
    void setLastPatientName(QString patientName);
    void setLastPatientComment(QString patientComment);
    // "lq2" and "corvane" are accepted device names exactly while the setting
    // AllowNonECGDevices is on.
    void updateAllowedDevices();

signals:
    // The setting FavoriteDevice changed (queued: after the changing event).
    void favoriteDeviceChanged(QString deviceName);
    // 4, 3, 2, 1, 0 on the ticks of a countdown; -1 when one is stopped or a
    // device has started.
    void favoriteDeviceTimeout(int seconds);
    // The result of every heart-rate step (-1 when the ECG gave no rate).
    void newHeartRate(float heartRateBPM);

protected slots:
    // Starts the countdown for a found device that matches the favourite,
    // once per choice of favourite.
    void favoriteDeviceTriggerAutoStart(DeviceInfo info);

private slots:
    // Every heartRatePeriodMs: the heart rate of the filtered ECG buffer and
    // its R-R intervals for the pulse ranges.
    void heartRateStep();

private:
    void stopCountdown();
    void countdownTick();
    void onDeviceFound(DeviceInfo info);
    void onDeviceStarted();
    void onDeviceSearchStarted();
    void restartPulseRanges();
    void writePulseRange(int min, int max);
    // The sidecar at the stop: the user's own file at its name is read and
    // replaced (only that file, or a free name), with the subject added.
    void writeSidecar(const QStringList &paths);
    // Whether what stands at the sidecar's name is no file of the user's
    // own; then it is left as it is and the user told (once).
    bool leavesNotOwnSidecar(const QString &path);
    void tellSidecarLeft(const QString &path, const QString &what);
    // The sidecar of the running recording, by the recording's own staged
    // write (the write guard keeps every other writer off the files of the
    // record being recorded): it replaces only the sidecar the recording
    // wrote last, or a free name.
    void writeRecordingSidecar();
    void subjectChanged();
    void adoptInterfaceLanguage();
    void loadBeltKeys(const QString &dataFolder);

    CorvaneSettings *m_settings = nullptr;
    RizevuCore *m_core = nullptr;
    BeltKeySettings *m_beltKeys = nullptr;
    QTimer *m_heartRateTimer = nullptr;
    QTimer *m_favoriteTimer = nullptr;
    QTimer *m_sidecarTimer = nullptr;
    QString m_recordingEdf; // the EDF file of the running recording
    // The sidecar the running recording wrote last; its writes replace that
    // one only (none before the first).
    FileStamp m_recordingSidecar;
    int m_countdown = 0;
    bool m_autoStartArmed = true;
    DeviceInfo m_favoriteToStart;
    QString m_recordsFolder;
    QString m_montagesFolder;
    QString m_lastPatientName;
    QString m_lastPatientComment;
};
