#pragma once

#include "app/window/Page.h"

#include <QMap>
#include <QPointer>

class DeviceSearchWidget;
class EEGRecordingWidget;
class FolderSelectWidget;
class HeartRateWidget;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class RizevuCore;
class SignalViewerWidget;

// The device page: two tabs over one stack, the device search and the live
// signals (whose header holds the recording controls), and below the stack,
// with the signals only, a panel with the ECG template, the heart rate, the
// pulse range, the subject's name and comment and the folder of the next
// record. A device start switches to the signals. The main window shows one
// device page and, on request, a second one as a window of its own.
class PageDevice : public Page
{
    Q_OBJECT
public:
    PageDevice(CorvaneModel *model, QWidget *parent = nullptr);
    ~PageDevice() override;

    // Adds a page to the stack with its tab button (icon only, the title as
    // tooltip); the bottom panel shows with the page when asked.
    void addTab(QString title, QString iconPath, QWidget *page, bool showBottomPanel);
    // Shows the page as a click on its tab button does.
    void selectTab(QWidget *page, bool showBottomPanel);
    // The tabs other than the device search, and the recording controls,
    // are usable exactly while a device is started.
    void setDeviceStarted(bool started);

    SignalViewerWidget *signalView() const { return m_signalView; }
    DeviceSearchWidget *deviceSearch() const { return m_deviceSearch; }
    EEGRecordingWidget *recordingControls() const { return m_recording; }
    HeartRateWidget *heartRate() const { return m_heartRate; }
    FolderSelectWidget *folderSelector() const { return m_folderSelector; }
    QWidget *bottomPanel() const { return m_bottomPanel; }
    QStackedWidget *stack() const { return m_stack; }
    QPushButton *tabButton(QWidget *page) const { return m_tabButtons.value(page); }
    QPushButton *currentTabButton() const { return m_currentTabButton; }
    QLineEdit *patientNameEdit() const { return m_patientName; }
    QLineEdit *patientCommentEdit() const { return m_patientComment; }
    // The pulse-range button; null while the program sets no maker for it.
    QWidget *pulseRangeButton() const { return m_pulseRange; }

signals:
    void closing();

protected slots:
    // Gives the live view the core's channels and sampling rate and the scale settings.
    void applySpectrumSettings();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onDeviceStarted();
    // The core let go of the running device: the page shows that none runs.
    void onDeviceStopped();

    QPointer<RizevuCore> m_core;
    QPushButton *m_currentTabButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    SignalViewerWidget *m_signalView = nullptr;
    DeviceSearchWidget *m_deviceSearch = nullptr;
    EEGRecordingWidget *m_recording = nullptr;
    QWidget *m_bottomPanel = nullptr;
    QMap<QWidget *, QPushButton *> m_tabButtons;
    QMap<QWidget *, bool> m_tabShowsBottomPanel;
    HeartRateWidget *m_heartRate = nullptr;
    FolderSelectWidget *m_folderSelector = nullptr;
    QLineEdit *m_patientName = nullptr;
    QLineEdit *m_patientComment = nullptr;
    QWidget *m_pulseRange = nullptr;
    QHBoxLayout *m_tabLayout = nullptr;
};
