/*
 * Builds the device search panel and keeps it in step with the core. The constructor lays out the
 * search and stop buttons, the filter row, the Bluetooth warning, the recording message, the empty
 * label and the scrolling card list, then puts the connecting overlay over all of it. Queued core
 * signals drive addDeviceCard, refreshState, applyFilter and the overlay timer. m_cards and
 * m_names grow together, one entry per card. m_filterText is reapplied whenever cards appear or a
 * device stops, and m_initialised keeps applyFilter from acting until construction has finished.
 */
#include "live/DeviceSearchWidget.h"

#include "app/CorvaneModel.h"
#include "devices/ble/BleDiscoveryAgent.h"
#include "foundation/NTimer.h"
#include "kit/IconWidget.h"
#include "kit/NScrollViewer.h"
#include "kit/StyleHelper.h"
#include "kit/UIHelper.h"
#include "live/CorvaneDeviceButton.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

int DeviceSearchWidget::connectingTimeoutMs = 10000;
// 3000 ms, so the Bluetooth warning can lag up to 3 s behind the adapter. Only the constructor
// reads this value.
int DeviceSearchWidget::adapterPollMs = 3000;

namespace {

QString accent(const char *fallback)
{
    // The given colour is passed as the fallback for the theme's accent value.
    return StyleHelper::ThemeValue(QStringLiteral("--n-accent"), QString::fromLatin1(fallback));
}

} // namespace

DeviceSearchWidget::DeviceSearchWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent)
    : QWidget(parent), m_model(model), m_core(core)
{
    // Returns before anything is built, so every widget and timer pointer stays null and no signal
    // is followed; the destructor's null checks cover this case.
    if (!model || !core)
        return;

    m_emptyLabel = new QLabel(tr("Устройства не найдены"));
    m_emptyLabel->setStyleSheet(QStringLiteral("color: #999; font-size: 18px;"));
    m_emptyLabel->setFixedHeight(48);

    auto *filterIcon = new QPushButton();
    StyleHelper::SetButtonIcon(filterIcon, QStringLiteral(":/Images/filter.svg"), QStringLiteral("#FFF"));
    // Disabled and flat, so it only shows the filter icon and reacts to no click.
    filterIcon->setEnabled(false);
    filterIcon->setFlat(true);
    filterIcon->setIconSize(QSize(24, 24));

    m_filterEdit = new QLineEdit();
    m_filterEdit->setPlaceholderText(QCoreApplication::translate("Generic", "Filter..."));
    m_filterEdit->setToolTip(tr("Filter found devices by name"));

    auto *filterRow = new QWidget();
    filterRow->setContentsMargins(0, 0, 0, 0);
    auto *filterLayout = new QHBoxLayout(filterRow);
    filterLayout->setSpacing(0);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->addWidget(filterIcon, 0);
    // The stretches 0 and 100 give the edit all the spare width of the row.
    filterLayout->addWidget(m_filterEdit, 100);

    m_scroll = new NScrollViewer(Qt::Vertical);
    m_scroll->setTransparentBackground(false);

    m_searchIcon = new IconWidget(QStringLiteral(":/Images/search.svg"), accent("#4AE"), QSize(32, 32),
                                  QStringLiteral("#4AE"));
    m_searchText = new QLabel();
    m_searchText->setFixedHeight(32);
    m_searchText->setStyleSheet(QStringLiteral("color: ") + accent("#159"));
    m_searchButton = new QPushButton();
    m_searchButton->setMinimumWidth(200);
    auto *searchLayout = new QHBoxLayout(m_searchButton);
    searchLayout->setContentsMargins(4, 8, 4, 8);
    searchLayout->addWidget(m_searchIcon);
    searchLayout->addWidget(m_searchText);
    m_searchButton->setFlat(true);
    m_searchButton->setCursor(Qt::PointingHandCursor);
    m_searchButton->setFixedHeight(40);
    m_searchButton->setStyleSheet(QStringLiteral("text-align: left; padding: 0"));
    m_searchButton->setContentsMargins(0, 0, 0, 0);

    auto *stopIcon = new QLabel();
    stopIcon->setFixedSize(32, 32);
    StyleHelper::SetLabelIcon(stopIcon, QStringLiteral(":/Images/stop.svg"), QStringLiteral("#FFF"));
    auto *stopText = new QLabel(tr("Stop device"));
    stopText->setFixedHeight(32);
    stopText->setStyleSheet(QStringLiteral("color: ") + accent("#159"));
    m_stopButton = new QPushButton();
    m_stopButton->setCursor(Qt::PointingHandCursor);
    m_stopButton->setMinimumWidth(200);
    auto *stopLayout = new QHBoxLayout(m_stopButton);
    stopLayout->setContentsMargins(0, 0, 0, 0);
    stopLayout->addWidget(stopIcon);
    stopLayout->addWidget(stopText);
    m_stopButton->setFlat(true);
    m_stopButton->setFixedHeight(40);
    m_stopButton->setStyleSheet(QStringLiteral("text-align: left; padding: 0;"));
    m_stopButton->setContentsMargins(0, 0, 0, 0);
    // Hidden until refreshState sees a running device; the search and stop buttons then swap.
    m_stopButton->hide();

    m_bluetoothWarning = new QPushButton(tr("Bluetooth is not found or is disabled"));
    StyleHelper::SetButtonIcon(m_bluetoothWarning, QStringLiteral(":/Images/nobluetooth.svg"), QStringLiteral("#FFF"));
    m_bluetoothWarning->setIconSize(QSize(24, 24));
    m_bluetoothWarning->setFlat(true);
    // The panel's warnings: red text in a red frame.
    const QString warningStyle =
        QStringLiteral("border: 1px solid #C30; padding: 12px; border-radius: 2px; color: #C30");
    m_bluetoothWarning->setStyleSheet(warningStyle);
    m_bluetoothWarning->hide();

    // What ended or failed the last recording: a stop or search here ends
    // the recording of the running device, and the user reads why where
    // they acted. Cleared when the next recording starts.
    m_recordMessage = new QLabel();
    m_recordMessage->setTextFormat(Qt::PlainText);
    m_recordMessage->setWordWrap(true);
    m_recordMessage->setStyleSheet(warningStyle);
    m_recordMessage->hide();

    auto *top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(m_searchButton, 0);
    top->addWidget(m_stopButton, 0);
    // Only one of the search and stop buttons is visible at a time, so they share one place; the
    // filter row takes the rest of the width, aligned right.
    top->addWidget(filterRow, 100, Qt::AlignRight);

    auto *column = new QVBoxLayout();
    column->setContentsMargins(10, 5, 10, 5);
    column->addLayout(top);
    column->addWidget(m_bluetoothWarning);
    column->addWidget(m_recordMessage);
    column->addWidget(m_emptyLabel);
    column->addWidget(m_scroll, 100);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(column, 0, 0);
    setContentsMargins(0, 0, 0, 0);

    // A new card is always created shown, so the current filter is reapplied to it. Queued
    // delivery runs after the constructor returns, when the overlay and its timer exist.
    m_connections << connect(
        core, &RizevuCore::deviceFound, this,
        [this](DeviceInfo info) {
            addDeviceCard(info);
            applyFilter(m_filterText);
        },
        Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::deviceSearchStarted, this, [this] { refreshState(true); }, Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::deviceSearchFinished, this, [this] { refreshState(false); }, Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::deviceStartedInfo, this, [this](DeviceInfo) { refreshState(false); },
        Qt::QueuedConnection);
    // A device the core let go of (its settings took it away, the user
    // stopped it) runs no more: the search is offered again, and every card.
    m_connections << connect(
        core, &RizevuCore::deviceStopped, this,
        [this] {
            // While a device runs, refreshState hid every other card; reapplying the filter brings
            // them back as the filter text allows.
            refreshState(false);
            applyFilter(m_filterText);
        },
        Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::deviceStarting, this,
        [this] {
            // Stopping first makes a repeated start wait the full timeout again.
            m_overlayTimer->stop();
            m_overlay->show();
            m_overlayTimer->start(connectingTimeoutMs);
        },
        Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::deviceStarted, this,
        [this] {
            m_overlayTimer->stop();
            m_overlay->hide();
        },
        Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::recordFailed, this,
        [this](const QString &, const QString &reason) {
            // Only the reason is shown. The text format is plain, so markup in it is shown as
            // written.
            m_recordMessage->setText(reason);
            m_recordMessage->show();
        },
        Qt::QueuedConnection);
    m_connections << connect(
        core, &RizevuCore::isRecordingChanged, this,
        [this](bool recording) {
            // Only a start hides the message; a recording that ends leaves it as it is.
            if (recording)
                m_recordMessage->hide();
        },
        Qt::QueuedConnection);
    // A direct connection. Before initialisation, applyFilter only stores the text.
    connect(m_filterEdit, &QLineEdit::textChanged, this, &DeviceSearchWidget::applyFilter);
    connect(m_searchButton, &QPushButton::clicked, this, [this] {
        // A second search is not started while one is running.
        if (m_core && !m_core->isSearchingDevices())
            startSearch();
    });
    // Starting a search first stops the running device.
    connect(m_stopButton, &QPushButton::clicked, this, &DeviceSearchWidget::startSearch);

    // Devices found before the panel existed get their cards here; the filter is not yet applied.
    for (const DeviceInfo &info : core->getFoundDevices())
        addDeviceCard(info);

    m_overlay = new QLabel(tr("Подключение к устройству"));
    m_overlay->setAlignment(Qt::AlignCenter);
    styleConnectingOverlay();
    // Spans every row and column of the grid. It is created after the panel's other children, so
    // it lies above them.
    grid->addWidget(m_overlay, 0, 0, grid->rowCount(), grid->columnCount());
    m_overlay->hide();
    // No parent, so the destructor has to stop and delete it.
    m_overlayTimer = new NTimer(nullptr);
    m_overlayTimer->setInterval(connectingTimeoutMs);
    connect(
        m_overlayTimer, &QTimer::timeout, this,
        [this] {
            // Stopping makes the repeating timer fire only once; a device that never starts loses
            // its message after the timeout.
            m_overlayTimer->stop();
            m_overlay->hide();
        },
        Qt::QueuedConnection);
    // Theme colours are built into the stylesheets, so a theme change needs a restyle.
    connect(StyleHelper::Instance(), &StyleHelper::changed, this, &DeviceSearchWidget::styleConnectingOverlay);

    refreshState(false);
    m_initialised = true;

    m_adapterTimer = new NTimer(nullptr);
    connect(m_adapterTimer, &QTimer::timeout, this, &DeviceSearchWidget::checkBluetooth);
    // Checked once at once, so the warning is right before the first poll.
    checkBluetooth();
    m_adapterTimer->start(adapterPollMs);
}

DeviceSearchWidget::~DeviceSearchWidget()
{
    // Both timers have no parent; deleteLater frees them once control returns to the event loop.
    for (NTimer *timer : {m_overlayTimer, m_adapterTimer}) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
    // The cards are children of the widget; only the list of pointers is dropped here.
    m_cards.clear();
    m_connections.clear();
}

void DeviceSearchWidget::startSearch()
{
    if (RizevuCore *core = m_core.data())
        QMetaObject::invokeMethod(core, [core] { core->startDeviceSearch(); }, Qt::AutoConnection);
}

void DeviceSearchWidget::addDeviceCard(DeviceInfo info)
{
    // One card per name, whatever the serial number or address.
    if (m_names.contains(info.name))
        return;
    auto *card = new CorvaneDeviceButton(info, m_core, this);
    m_cards.append(card);
    m_names.append(info.name);
    m_scroll->addWidget(card);
    m_emptyLabel->hide();
}

void DeviceSearchWidget::applyFilter(QString text)
{
    m_filterText = text;
    // Until construction ends, only the text is remembered.
    if (!m_initialised)
        return;
    // The running device's card stays visible whatever the filter. With filter "abc" and running
    // device "X1", the cards "X1" and "ABCD" show and "Z" is hidden.
    const QString running = m_core ? m_core->currentDeviceInfo().name : QString();
    for (CorvaneDeviceButton *card : std::as_const(m_cards)) {
        // An empty filter shows every card, including ones refreshState hid.
        if (text.isEmpty())
            card->show();
        else
            card->setVisible(card->deviceName().contains(text, Qt::CaseInsensitive) || card->deviceName() == running);
    }
}

void DeviceSearchWidget::refreshState(bool clear)
{
    if (!m_core)
        return;
    const bool searching = m_core->isSearchingDevices();
    const QString current = m_core->currentDeviceInfo().name;
    // A device counts as running only while no search runs and the core reports a non-empty
    // current name.
    const bool running = !searching && !current.isEmpty();
    // Clearing drops both lists and empties the scroll view, so m_names no longer blocks names
    // found before.
    if (clear) {
        m_cards.clear();
        m_names.clear();
        m_scroll->clear();
    }
    m_stopButton->setVisible(running);
    m_searchButton->setVisible(!running);
    // The filter is locked while a device runs, so the text cannot bring back the cards hidden
    // below.
    m_filterEdit->setEnabled(!running);
    if (running) {
        for (CorvaneDeviceButton *card : std::as_const(m_cards)) {
            // Cards hidden here come back when deviceStopped reapplies the filter.
            if (card->deviceName() != current)
                card->hide();
        }
    }
    if (searching) {
        m_searchText->setText(tr("Searching for devices..."));
        m_searchText->setStyleSheet(QStringLiteral("color: #999; text-transform: uppercase"));
        m_searchIcon->animate(true);
        // Hidden during a search even with no cards, because results may still come.
        m_emptyLabel->hide();
    } else {
        m_searchText->setText(tr("Start searching"));
        m_searchText->setStyleSheet(QStringLiteral("color: ") + accent("#159") +
                                    QStringLiteral("; text-transform: uppercase"));
        m_searchIcon->animate(false);
        // After a search, the empty label shows only when no name was found.
        if (m_names.isEmpty())
            m_emptyLabel->show();
    }
    m_searchIcon->update();
}

void DeviceSearchWidget::styleConnectingOverlay()
{
    if (!m_overlay)
        return;
    m_overlay->setStyleSheet(QStringLiteral("color: ") + accent("#666") +
                             QStringLiteral("; text-align: center; font-size: 20px; text-transform: uppercase;"));
    // "#CC" is the alpha of an #AARRGGBB colour: 204 of 255, so the overlay is about 80% opaque,
    // black on a dark theme and white on a light one.
    const QString colour = QStringLiteral("#CC") + (StyleHelper::Instance()->isDark() ? QStringLiteral("000000")
                                                                                      : QStringLiteral("FFFFFF"));
    UIHelper::ChangeBackground(m_overlay, QColor(colour));
}

void DeviceSearchWidget::checkBluetooth()
{
    // A fresh adapter is created on each poll and freed when the call ends. A null, invalid or
    // powered-off adapter shows the warning.
    const std::unique_ptr<BleLocalAdapter> adapter(BleLocalAdapter::create(nullptr));
    const bool usable =
        adapter && adapter->isValid() && adapter->hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    m_bluetoothWarning->setVisible(!usable);
}
