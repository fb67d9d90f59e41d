#include "live/PageDevice.h"

#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "kit/StyleHelper.h"
#include "live/DeviceSearchWidget.h"
#include "live/ECGTemplateSelector.h"
#include "live/EEGRecordingWidget.h"
#include "live/FolderSelectWidget.h"
#include "live/HeartRateWidget.h"
#include "live/PulseRangeViewerFactory.h"
#include "live/SignalGraphic.h"
#include "live/SignalViewerWidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

PageDevice::PageDevice(CorvaneModel *model, QWidget *parent) : Page(model, parent)
{
    setContentsMargins(0, 0, 0, 0);
    // The size of the page as a window of its own (the second device window);
    // in the main window the layout sets it.
    resize(1280, 800);
    if (!model || !model->core())
        return;
    RizevuCore *core = model->core();
    m_core = core;
    CorvaneSettings *settings = model->settings();

    connections << connect(core, &RizevuCore::deviceStarted, this, &PageDevice::onDeviceStarted, Qt::QueuedConnection);
    connections << connect(
        settings, &BaseCorvaneSettings::changedVisualXSeconds, this,
        [this, settings] {
            if (m_signalView)
                m_signalView->setMmPerSecond(float(settings->getVisualXSeconds()));
        },
        Qt::QueuedConnection);
    connections << connect(
        settings, &BaseCorvaneSettings::changedVisualYScale, this,
        [this, settings] {
            if (m_signalView)
                m_signalView->setUnitsPerMm(float(settings->getVisualYScale()));
        },
        Qt::QueuedConnection);
    connections << connect(
        core, &RizevuCore::newDataByChannel, this,
        [this](const QList<QList<float>> &block) {
            if (m_signalView)
                m_signalView->addData(block);
        },
        Qt::QueuedConnection);
    connections << connect(core, &RizevuCore::deviceLost, this, [this] { setDeviceStarted(false); });
    connections << connect(core, &RizevuCore::deviceStopped, this, &PageDevice::onDeviceStopped, Qt::QueuedConnection);

    m_stack = new QStackedWidget();
    m_recording = new EEGRecordingWidget(model, core);

    m_pulseRange = PulseRangeViewerFactory::create(model->pulseRangeCalculator, nullptr);
    if (m_pulseRange)
        m_pulseRange->setMinimumWidth(100);

    m_heartRate = new HeartRateWidget();
    m_heartRate->setMinimumWidth(120);
    HeartRateWidget *heartRate = m_heartRate;
    connections << connect(model, &CorvaneModel::newHeartRate, heartRate,
                           [heartRate](float bpm) { heartRate->setHeartRate(int(bpm)); });

    m_patientName = new QLineEdit();
    m_patientComment = new QLineEdit();
    connections << connect(m_patientName, &QLineEdit::textChanged, model, &CorvaneModel::setLastPatientName);
    connections << connect(m_patientComment, &QLineEdit::textChanged, model, &CorvaneModel::setLastPatientComment);

    auto *patientRow = new QWidget();
    auto *patientLayout = new QHBoxLayout(patientRow);
    patientLayout->addWidget(new QLabel(QCoreApplication::translate("Generic", "PatientName")));
    patientLayout->addWidget(m_patientName);
    patientLayout->addWidget(new QLabel(QCoreApplication::translate("Generic", "PatientComment")));
    patientLayout->addWidget(m_patientComment);

    m_folderSelector = new FolderSelectWidget(model);
    m_bottomPanel = new QWidget();
    auto *bottomLayout = new QVBoxLayout(m_bottomPanel);
    bottomLayout->setContentsMargins(10, 10, 10, 10);
    auto *bottomRow = new QHBoxLayout();
    const Qt::Alignment leftCentred = Qt::AlignLeft | Qt::AlignVCenter;
    bottomRow->addWidget(new ECGTemplateSelector(), 0, leftCentred);
    bottomRow->addWidget(m_heartRate, 0, leftCentred);
    if (m_pulseRange)
        bottomRow->addWidget(m_pulseRange, 0, leftCentred);
    bottomRow->addStretch(100);
    bottomRow->addWidget(patientRow, 0, leftCentred);
    bottomRow->addWidget(m_folderSelector);
    bottomLayout->addLayout(bottomRow, 100);

    FolderSelectWidget *folders = m_folderSelector;
    connections << connect(m_recording, &EEGRecordingWidget::recordingChanged, folders,
                           [folders](bool recording) { folders->setEnabled(!recording); });
    // The model's own handler, connected when the model was made, has
    // written the name and comment into the record's sidecar by now.
    connections << connect(core, &RizevuCore::recordStopped, this, [this, settings] {
        if (!settings->getErasePatientNameAfterRecord())
            return;
        m_patientName->setText(QString());
        m_patientComment->setText(QString());
    });

    m_signalView = new SignalViewerWidget(model, core);
    m_signalView->insertWidget(m_recording, 0, 500);
    // What the recording's controls have to tell is read whole, across the
    // view below its header.
    m_signalView->addHeaderMessage(m_recording->failureLabel());
    connections << connect(m_signalView, &SignalViewerWidget::applyFilters, model, &CorvaneModel::applyFilters);

    m_deviceSearch = new DeviceSearchWidget(model, core);

    auto *tabBar = new QWidget();
    m_tabLayout = new QHBoxLayout(tabBar);
    addTab(tr("DeviceSearch"), QStringLiteral(":/Images/radar.svg"), m_deviceSearch, false);
    addTab(tr("Signals"), QStringLiteral(":/Images/chart-bell-curve.svg"), m_signalView, true);
    m_tabLayout->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabBar);
    layout->addWidget(m_stack, 100);
    layout->addWidget(m_bottomPanel);

    applySpectrumSettings();
    selectTab(m_deviceSearch, false);
    m_bottomPanel->hide();
    setDeviceStarted(core->isDeviceStarted());
}

PageDevice::~PageDevice() = default;

void PageDevice::addTab(QString title, QString iconPath, QWidget *page, bool showBottomPanel)
{
    if (!m_stack || !page)
        return;
    auto *button = new QPushButton();
    button->setFlat(true);
    button->setIconSize(QSize(24, 24));
    button->setCheckable(true);
    button->setToolTip(title);
    button->setFixedSize(32, 32);
    StyleHelper::SetButtonIcon(button, iconPath, QStringLiteral("#FFF"));
    // Before the stretch that ends the bar.
    m_tabLayout->insertWidget(int(m_tabButtons.size()), button);
    m_tabButtons.insert(page, button);
    m_tabShowsBottomPanel.insert(page, showBottomPanel);
    m_stack->addWidget(page);
    connect(button, &QPushButton::clicked, this, [this, page, showBottomPanel] { selectTab(page, showBottomPanel); });
}

void PageDevice::selectTab(QWidget *page, bool showBottomPanel)
{
    QPushButton *button = m_tabButtons.value(page);
    if (!button)
        return;
    m_stack->setCurrentWidget(page);
    if (m_currentTabButton)
        m_currentTabButton->setChecked(false);
    m_currentTabButton = button;
    button->setChecked(true);
    m_bottomPanel->setVisible(showBottomPanel);
}

void PageDevice::setDeviceStarted(bool started)
{
    for (auto it = m_tabButtons.cbegin(); it != m_tabButtons.cend(); ++it) {
        if (it.key() != m_deviceSearch)
            it.value()->setEnabled(started);
    }
    if (m_recording)
        m_recording->setVisible(started);
}

void PageDevice::applySpectrumSettings()
{
    if (!m_signalView || !m_core || !m_model)
        return;
    CorvaneSettings *settings = m_model->settings();
    m_signalView->setChannels(m_core->getCurrentMontageChannelNames());
    m_signalView->setSamplingRate(m_core->getCurrentDeviceFrequency());
    m_signalView->setMmPerSecond(float(settings->getVisualXSeconds()));
    m_signalView->setUnitsPerMm(float(settings->getVisualYScale()));
}

void PageDevice::onDeviceStarted()
{
    applySpectrumSettings();
    setDeviceStarted(true);
    selectTab(m_signalView, m_tabShowsBottomPanel.value(m_signalView, true));
}

void PageDevice::onDeviceStopped()
{
    // A device the core starts in its place (a restart with new settings)
    // sets the page with its own start.
    if (!m_core || m_core->currentDevice())
        return;
    // No device delivers: no heart rate, nothing on the sweep but the wait
    // for the next device's data.
    m_heartRate->setHeartRate(0);
    m_signalView->graphic()->clearData();
    m_signalView->startWaiting();
    // While the core looks for the lost device of a recording, the
    // recording's controls stay.
    if (m_core->isRecording())
        return;
    setDeviceStarted(false);
    // Stopped with no search to follow (its settings took it away): the page
    // shows the device search, with why a recording ended. A search (the
    // user's, or the core's own for a lost device) leaves the tab as it is.
    if (!m_core->isSearchingDevices())
        selectTab(m_deviceSearch, m_tabShowsBottomPanel.value(m_deviceSearch, false));
}

void PageDevice::closeEvent(QCloseEvent *event)
{
    emit closing();
    event->accept();
}
