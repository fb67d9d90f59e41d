/*
 * Lays out a device view as a header over one content widget. The header's middle row holds the
 * left part (labels and inserted widgets, pushed left by a trailing stretch), then buttons
 * inserted at index 1, then the battery and the signal quality display. The pause, export, channel
 * filter and settings buttons are created on demand. Their state changes call the subclass hooks
 * (onPause, onContinue, onExport, onChannelsSet, onChannelsFiltered, onResize, onShow) before
 * emitting the matching signal. On each resize and show, the remembered widget and the quality
 * display move between one header row and a top and bottom row, depending on the width available.
 */
#include "live/DeviceHeaderedWidget.h"

#include "kit/MediaHelper.h"
#include "kit/MenuButton.h"
#include "kit/StyleHelper.h"
#include "kit/UIHelper.h"
#include "kit/properties/PropertyListControl.h"
#include "live/BatteryWidget.h"
#include "live/SignalQualityWidget.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Gives this file a tr() that translates under the "Generic" context.
struct GenericText
{
    Q_DECLARE_TR_FUNCTIONS(Generic)
};

// An icon as stored and its white copy for the dark theme.
struct IconPair
{
    QIcon plain;
    QIcon white;

    explicit IconPair(const QString &path)
        : plain(MediaHelper::icon(path)),
          white(MediaHelper::iconColored(path, QStringLiteral("#FFF"), QStringLiteral("#000")))
    {}
    // The choice is made at each call, so a caller that calls again after a theme change gets the
    // matching icon.
    const QIcon &current() const { return StyleHelper::Instance()->isDark() ? white : plain; }
};

// Icons and texts are built on first use, once per process.
template <class T> const T &builtOnce()
{
    // There is one value per type T, created on the first call. Texts inside it are therefore
    // translated once, with the translator active at that moment.
    static const T value;
    return value;
}

struct PauseIcons
{
    IconPair pause{QStringLiteral(":/Images/pause-circle.svg")};
    IconPair play{QStringLiteral(":/Images/play-circle.svg")};
    QString pauseTooltip = GenericText::tr("Pause visual data");
    QString continueTooltip = GenericText::tr("Continue visual data");
};

struct ExportIcons
{
    IconPair exportIcon{QStringLiteral(":/Images/export.svg")};
    QString tooltip = GenericText::tr("Export data");
};

struct ChannelIcons
{
    IconPair doneAll{QStringLiteral(":/Images/done_all.svg")};
    IconPair visible{QStringLiteral(":/Images/visibility_on.svg")};
    IconPair hidden{QStringLiteral(":/Images/visibility_off.svg")};
};

// The colours of a channel's toggle button follow the theme of the moment.
void styleToggle(QPushButton *toggle)
{
    // The checked state paints the theme's background colour, with white as the fallback.
    toggle->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 0; } "
                                         "QPushButton:checked { background: ") +
                          StyleHelper::ThemeValue(QStringLiteral("--n-bg"), QStringLiteral("#FFF")) +
                          QStringLiteral("; border: 0; }"));
    UIHelper::ChangeBackground(toggle, StyleHelper::ThemeColor(QStringLiteral("--n-bg"), Qt::white));
}

void showToggleIcon(QPushButton *toggle)
{
    // An open eye means the channel is visible and a closed eye means it is hidden, with the
    // variant for the current theme.
    toggle->setIcon(
        (toggle->isChecked() ? builtOnce<ChannelIcons>().visible : builtOnce<ChannelIcons>().hidden).current());
}

void applyHeaderButtonLook(QPushButton *button)
{
    button->setFixedSize(32, 32);
    button->setIconSize(QSize(24, 24));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
}

} // namespace

DeviceHeaderedWidget::DeviceHeaderedWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent)
    : QWidget(parent), model(model), core(core)
{
    m_leftPart = new QHBoxLayout();
    // The stretch stays last, so widgets inserted at position 0 in front of it sit packed to the
    // left.
    m_leftPart->addStretch(1);
    m_leftPart->setContentsMargins(0, 0, 0, 0);
    m_leftPart->setSpacing(0);

    m_mainGrid = new QGridLayout(this);
    m_mainGrid->setContentsMargins(0, 0, 0, 0);
    m_mainGrid->setSpacing(0);
    // Row 0 is the header and keeps at least the 32-pixel height of a header button. Row 1 holds
    // the content and takes all extra height.
    m_mainGrid->setRowMinimumHeight(0, 32);
    m_mainGrid->setRowStretch(1, 100);

    m_headerColumn = new QVBoxLayout();
    m_headerColumn->setContentsMargins(0, 0, 0, 0);
    m_headerColumn->setSpacing(0);
    m_topRow = new QHBoxLayout();
    m_topRow->setContentsMargins(0, 0, 0, 0);
    m_topRow->setSpacing(0);
    m_headerRow = new QHBoxLayout();
    m_headerRow->setContentsMargins(0, 0, 4, 0);
    m_headerRow->setSpacing(2);
    m_bottomRow = new QHBoxLayout();
    m_bottomRow->setContentsMargins(0, 0, 4, 0);
    m_bottomRow->setSpacing(0);

    // The battery and quality display are added after the left part. Buttons later go in at index
    // 1, so the newest button sits next to the left part.
    m_qualityDisplay = new SignalQualityWidget(model, core, nullptr);
    m_battery = new BatteryWidget(core, nullptr);
    m_headerRow->addLayout(m_leftPart, 100);
    m_headerRow->addWidget(m_battery);
    m_headerRow->addWidget(m_qualityDisplay);

    m_headerColumn->addLayout(m_topRow);
    m_headerColumn->addLayout(m_headerRow);
    m_headerColumn->addLayout(m_bottomRow);
    m_mainGrid->addLayout(m_headerColumn, 0, 0, 1, 1);
    setContentsMargins(0, 0, 0, 0);
}

DeviceHeaderedWidget::~DeviceHeaderedWidget()
{
    // The hooks of a subclass are gone by now: nothing may reach them.
    m_channelMenuConnections.clear();
    // All three connection lists are cleared, not only those to subclass hooks.
    m_ownConnections.clear();
    connections.clear();
}

void DeviceHeaderedWidget::insertWidget(QWidget *widget, int position, int stretch, Qt::Alignment alignment)
{
    if (!widget)
        return;
    // A negative position marks the widget that applyHeaderLayout moves between the header row and
    // the top row, keeping its stretch and alignment. The widget is still first placed at position
    // 0.
    if (position < 0) {
        m_rememberedWidget = widget;
        m_rememberedStretch = stretch;
        m_rememberedAlignment = alignment;
        position = 0;
    }
    m_leftPart->insertWidget(position, widget, stretch, alignment);
}

void DeviceHeaderedWidget::addHeaderMessage(QWidget *widget)
{
    if (!widget)
        return;
    // The widget is removed from its current parent's layout first, so it is never managed by two
    // layouts.
    if (QWidget *holder = widget->parentWidget(); holder && holder->layout())
        holder->layout()->removeWidget(widget);
    m_headerColumn->addWidget(widget);
}

void DeviceHeaderedWidget::setContentWidget(QWidget *widget)
{
    m_mainGrid->addWidget(widget, 1, 0, 1, 1);
}

void DeviceHeaderedWidget::setWaitingForData(bool waiting)
{
    // The label is created on first need. It is added after the rest and spans every grid row and
    // column present at that time, so it is drawn centred over them.
    if (waiting && !m_waitingLabel) {
        m_waitingLabel = new QLabel(GenericText::tr("Collecting data, please wait"), this);
        m_waitingLabel->setStyleSheet(QStringLiteral("color: #666"));
        m_mainGrid->addWidget(m_waitingLabel, 0, 0, m_mainGrid->rowCount(), m_mainGrid->columnCount(), Qt::AlignCenter);
    }
    if (m_waitingLabel)
        m_waitingLabel->setVisible(waiting);
    // While data is awaited, export and pause are disabled.
    if (m_exportButton)
        m_exportButton->setEnabled(!waiting);
    if (m_pauseButton)
        m_pauseButton->setEnabled(!waiting);
}

void DeviceHeaderedWidget::addHeaderLabel(QString text, QString tooltip)
{
    auto *label = new QLabel(text, this);
    label->setContentsMargins(8, 0, 0, 0);
    if (!tooltip.isEmpty())
        label->setToolTip(tooltip);
    label->setStyleSheet(QStringLiteral("font-weight: normal"));
    // Each new label goes in at position 0, so the most recent label is leftmost.
    m_leftPart->insertWidget(0, label);
}

// ---- pause and export

void DeviceHeaderedWidget::enablePause(bool enable, QString pauseTooltip, QString continueTooltip)
{
    const PauseIcons &icons = builtOnce<PauseIcons>();
    // A repeated call with the same state is a no-op. Tooltips are taken only when the button is
    // first created, so tooltips passed later are ignored.
    if (enable == m_pauseEnabled)
        return;
    m_pauseEnabled = enable;
    if (enable && !m_pauseButton) {
        m_pauseButton = new QPushButton(this);
        applyHeaderButtonLook(m_pauseButton);
        m_pauseTooltip = pauseTooltip.isEmpty() ? icons.pauseTooltip : pauseTooltip;
        m_continueTooltip = continueTooltip.isEmpty() ? icons.continueTooltip : continueTooltip;
        m_pauseButton->setToolTip(m_pauseTooltip);
        connect(m_pauseButton, &QPushButton::clicked, this, [this] { togglePause(); });
        m_headerRow->insertWidget(1, m_pauseButton);
        // The icon and tooltip follow both the paused state and theme changes.
        m_ownConnections << connect(this, &DeviceHeaderedWidget::paused, this, [this] { refreshPauseButton(); });
        m_ownConnections << connect(StyleHelper::Instance(), &StyleHelper::changed, this,
                                    [this] { refreshPauseButton(); });
        refreshPauseButton();
    }
    // Disabling only hides the button. It is never deleted.
    if (m_pauseButton)
        m_pauseButton->setVisible(enable);
}

void DeviceHeaderedWidget::refreshPauseButton()
{
    const PauseIcons &icons = builtOnce<PauseIcons>();
    // A paused view shows the play icon and the continue tooltip.
    m_pauseButton->setIcon(m_paused ? icons.play.current() : icons.pause.current());
    m_pauseButton->setToolTip(m_paused ? m_continueTooltip : m_pauseTooltip);
}

void DeviceHeaderedWidget::togglePause()
{
    // Nothing happens while pause is disabled.
    if (m_pauseEnabled)
        applyPaused(!m_paused);
}

void DeviceHeaderedWidget::setPaused(bool paused)
{
    // setPaused acts only on a real change, unlike togglePause, which always flips.
    if (m_pauseEnabled && paused != m_paused)
        applyPaused(paused);
}

void DeviceHeaderedWidget::applyPaused(bool paused)
{
    // The state is stored before the hook runs, so onPause and onContinue already see the new
    // value, and the signal follows them.
    m_paused = paused;
    if (paused)
        onPause();
    else
        onContinue();
    emit this->paused(paused);
}

void DeviceHeaderedWidget::enableExport(bool enable, QString tooltip)
{
    const ExportIcons &icons = builtOnce<ExportIcons>();
    // This follows the enablePause pattern: a repeated state returns early, the button is built
    // once at index 1, and later calls only show or hide it.
    if (enable == m_exportEnabled)
        return;
    m_exportEnabled = enable;
    if (enable && !m_exportButton) {
        m_exportButton = new QPushButton(icons.exportIcon.plain, QString(), this);
        StyleHelper::SetButtonIcon(m_exportButton, icons.exportIcon.plain, icons.exportIcon.white);
        m_exportButton->setFixedSize(30, 30);
        m_exportButton->setIconSize(QSize(24, 24));
        m_exportButton->setFlat(true);
        m_exportButton->setToolTip(tooltip.isEmpty() ? icons.tooltip : tooltip);
        connect(m_exportButton, &QPushButton::clicked, this, [this] { onExport(); });
        m_headerRow->insertWidget(1, m_exportButton);
    }
    if (m_exportButton)
        m_exportButton->setVisible(enable);
}

// ---- channels

void DeviceHeaderedWidget::setChannels(QStringList channels)
{
    // Setting an identical list does nothing. Otherwise the menu is rebuilt, the hook and signal
    // run, and every channel becomes visible.
    if (channels == m_channels)
        return;
    m_channels = channels;
    rebuildChannelMenu();
    onChannelsSet();
    emit channelsSet(channels);
    setVisibleChannels(channels);
}

void DeviceHeaderedWidget::setVisibleChannels(QStringList channels)
{
    if (m_allVisibleButton)
        m_allVisibleButton->setEnabled(true);
    QStringList result;
    // Names that are not current channels are dropped, and the order of the argument is kept.
    for (const QString &name : std::as_const(channels)) {
        if (m_channels.contains(name))
            result << name;
    }
    // An unchanged result emits nothing, so listeners see only real changes.
    if (result == m_visibleChannels)
        return;
    m_visibleChannels = result;
    onChannelsFiltered();
    emit channelsFiltered(result);
}

bool DeviceHeaderedWidget::setChannelVisible(QString name, bool visible)
{
    if (!m_channels.contains(name))
        return false;
    const bool shown = m_visibleChannels.contains(name);
    if (visible && !shown) {
        // A shown channel is appended at the end of the visible list.
        setVisibleChannels(m_visibleChannels + QStringList{name});
        return true;
    }
    if (!visible && shown) {
        QStringList rest = m_visibleChannels;
        // With only one visible channel, the list is passed unchanged and produces no signal, so
        // the last channel stays visible.
        if (rest.size() >= 2)
            rest.removeAll(name);
        setVisibleChannels(rest);
        return true;
    }
    return false;
}

bool DeviceHeaderedWidget::showOnlyChannel(QString name)
{
    if (!m_channels.contains(name))
        return false;
    // The visible list becomes just this channel.
    setVisibleChannels({name});
    return true;
}

void DeviceHeaderedWidget::enableChannelFilter(bool enable)
{
    if (enable == m_channelFilterEnabled)
        return;
    m_channelFilterEnabled = enable;
    // The menu is rebuilt or emptied first. When enabling, the button is then moved to index 1,
    // after being taken out of wherever it sat so it is never added twice.
    rebuildChannelMenu();
    if (enable && m_channelMenuButton) {
        takeFromHeader(m_channelMenuButton);
        m_headerRow->insertWidget(1, m_channelMenuButton);
    }
}

void DeviceHeaderedWidget::discard(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    // The menu action that wraps this widget is found by its default widget, so the widget's row
    // leaves the menu before the widget is deleted.
    QWidgetAction *owner = nullptr;
    if (m_channelMenuButton) {
        QMenu *menu = m_channelMenuButton->menu();
        for (QAction *action : menu->actions()) {
            auto *widgetAction = qobject_cast<QWidgetAction *>(action);
            if (widgetAction && widgetAction->defaultWidget() == widget)
                owner = widgetAction;
        }
        if (owner)
            menu->removeAction(owner);
    }
    // The widget is unparented so it leaves this widget's child tree at once. The deletion itself
    // is deferred to the event loop.
    widget->setParent(nullptr);
    widget->deleteLater();
    if (owner)
        owner->deleteLater();
}

void DeviceHeaderedWidget::rebuildChannelMenu()
{
    const ChannelIcons &icons = builtOnce<ChannelIcons>();
    // The old connections go first, so their lambdas, which capture the old toggles, cannot fire
    // while those toggles are being discarded.
    m_channelMenuConnections.clear();
    for (QWidget *button : std::as_const(m_channelButtons))
        discard(button);
    for (QWidget *row : std::as_const(m_channelRows))
        discard(row);
    m_channelButtons.clear();
    m_channelRows.clear();
    // With the filter disabled, the lists end empty and the menu button is kept for a later
    // enable.
    if (!m_channelFilterEnabled)
        return;

    if (!m_channelMenuButton)
        m_channelMenuButton = createHeaderMenuButton(QStringLiteral(":/Images/channel-filter.svg"),
                                                     GenericText::tr("Select visible channels"));
    // The previous "all visible" button is discarded before the menu is cleared and refilled.
    discard(m_allVisibleButton);
    m_channelMenuButton->clear();

    m_allVisibleButton = new QPushButton();
    StyleHelper::SetButtonIcon(m_allVisibleButton, icons.doneAll.plain, icons.doneAll.white);
    m_allVisibleButton->setFlat(true);
    m_allVisibleButton->setFixedSize(32, 32);
    m_allVisibleButton->setContentsMargins(0, 0, 0, 0);
    m_allVisibleButton->setIconSize(QSize(24, 24));
    m_allVisibleButton->setCursor(Qt::PointingHandCursor);
    m_allVisibleButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 0; }"));
    m_allVisibleButton->setToolTip(GenericText::tr("Make all channels visible"));
    m_allVisibleButton->setEnabled(true);
    m_channelMenuConnections << connect(m_allVisibleButton, &QPushButton::clicked, this,
                                        [this] { setVisibleChannels(m_channels); });
    m_channelMenuButton->addWidgetToMenu(m_allVisibleButton, 0, Qt::AlignLeft);

    QList<QPushButton *> toggles;
    for (const QString &name : std::as_const(m_channels)) {
        auto *toggle = new QPushButton();
        toggle->setCheckable(true);
        toggle->setFlat(true);
        toggle->setFixedSize(32, 32);
        toggle->setContentsMargins(0, 0, 0, 0);
        toggle->setIconSize(QSize(24, 24));
        // refreshChannelButtons finds the toggle's channel through this object name.
        toggle->setObjectName(name);
        styleToggle(toggle);
        toggle->setToolTip(name + QStringLiteral(": ") + GenericText::tr("Toggle channel visibility"));
        toggle->setCursor(Qt::PointingHandCursor);
        // The toggled connection is made before setChecked, so a checked start updates the icon
        // through it.
        m_channelMenuConnections << connect(toggle, &QPushButton::toggled, toggle,
                                            [toggle] { showToggleIcon(toggle); });
        toggle->setChecked(m_visibleChannels.contains(name));
        // An unchecked start emits no toggled(): its icon is set here.
        showToggleIcon(toggle);
        m_channelMenuConnections << connect(toggle, &QPushButton::clicked, this, [this, toggle, name] {
            // Unchecking the only visible channel is undone at once, so at least one channel stays
            // visible.
            if (!toggle->isChecked() && m_visibleChannels.size() == 1) {
                toggle->setChecked(true);
                return;
            }
            setChannelVisible(name, toggle->isChecked());
        });

        auto *nameButton = new QPushButton(name);
        nameButton->setFlat(true);
        nameButton->setStyleSheet(QStringLiteral("text-align: left"));
        nameButton->setContentsMargins(0, 0, 0, 0);
        nameButton->setFixedHeight(32);
        nameButton->setMinimumWidth(32);
        nameButton->setCursor(Qt::PointingHandCursor);
        nameButton->setToolTip(name + QStringLiteral(": ") + GenericText::tr("Select exclusive"));
        m_channelMenuConnections << connect(nameButton, &QPushButton::clicked, this,
                                            [this, name] { showOnlyChannel(name); });

        auto *row = new QWidget();
        UIHelper::ChangeBackground(row, Qt::transparent);
        row->setContentsMargins(0, 0, 0, 0);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(toggle, 0);
        rowLayout->addWidget(nameButton, 100, Qt::AlignLeft);
        m_channelMenuButton->addWidgetToMenu(row, 0, Qt::AlignLeft);
        // This list holds both toggles and name buttons. Only the toggles are checkable, so
        // refreshChannelButtons changes only them.
        m_channelButtons << toggle << nameButton;
        m_channelRows << row;
        toggles << toggle;
    }
    m_channelMenuConnections << connect(this, &DeviceHeaderedWidget::channelsFiltered, this,
                                        [this] { refreshChannelButtons(); });
    // The toggles take the colours of a theme selected while they exist.
    m_channelMenuConnections << connect(StyleHelper::Instance(), &StyleHelper::changed, this, [toggles] {
        for (QPushButton *toggle : toggles) {
            styleToggle(toggle);
            showToggleIcon(toggle);
        }
    });
    m_allVisibleButton->setEnabled(true);
}

void DeviceHeaderedWidget::refreshChannelButtons()
{
    for (QWidget *widget : std::as_const(m_channelButtons)) {
        if (auto *button = qobject_cast<QPushButton *>(widget))
            button->setChecked(m_visibleChannels.contains(button->objectName()));
    }
}

// ---- settings menu

void DeviceHeaderedWidget::addSettingsMenu(QList<QWidget *> widgets, QString title)
{
    // An empty list adds nothing. Each call otherwise adds a new settings button at index 1, with
    // the optional title first.
    if (widgets.isEmpty())
        return;
    MenuButton *button = createHeaderMenuButton(QStringLiteral(":/Images/cog.svg"), GenericText::tr("Settings"));
    if (!title.isEmpty())
        button->addWidgetToMenu(createMenuTitleLabel(title));
    for (QWidget *widget : std::as_const(widgets))
        button->addWidgetToMenu(widget, 0, Qt::AlignLeft);
    m_headerRow->insertWidget(1, button);
}

// ---- layout by width

void DeviceHeaderedWidget::takeFromHeader(QWidget *widget)
{
    // Every header layout is searched. Deleting the taken layout item does not delete the widget,
    // which stays a child of this widget so it can be reinserted.
    for (QBoxLayout *layout : {static_cast<QBoxLayout *>(m_leftPart), static_cast<QBoxLayout *>(m_headerRow),
                               static_cast<QBoxLayout *>(m_topRow), static_cast<QBoxLayout *>(m_bottomRow)}) {
        const int index = layout->indexOf(widget);
        if (index >= 0)
            delete layout->takeAt(index);
    }
}

void DeviceHeaderedWidget::applyHeaderLayout(QResizeEvent *event)
{
    // The available width is the smaller of the widget's width and the first screen's available
    // width.
    int available = width();
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        available = std::min(available, screens.first()->availableSize().width());
    if (m_qualityDisplay) {
        // In two-row mode, the moved widgets are not part of the header row, so their widths plus
        // 10 pixels each are added back to predict the one-row width. For example, a size hint of
        // 600, a remembered widget of 200 and a visible quality display of 150 give 970. With 900
        // pixels available, the header stays in two rows.
        int required = sizeHint().width();
        if (m_twoRowHeader) {
            if (m_rememberedWidget)
                required += m_rememberedWidget->sizeHint().width() + 10;
            if (!m_qualityDisplay->isHidden())
                required += m_qualityDisplay->width() + 10;
        }
        if (required < available) {
            m_twoRowHeader = false;
            // In one row, the remembered widget goes back to index 0 of the header row and the
            // quality display goes to the end. Each is moved only when it is out of place.
            if (m_rememberedWidget && m_headerRow->indexOf(m_rememberedWidget) != 0) {
                takeFromHeader(m_rememberedWidget);
                m_headerRow->insertWidget(0, m_rememberedWidget, m_rememberedStretch, m_rememberedAlignment);
            }
            if (m_headerRow->indexOf(m_qualityDisplay) != m_headerRow->count() - 1) {
                takeFromHeader(m_qualityDisplay);
                m_headerRow->addWidget(m_qualityDisplay);
            }
            m_headerRow->setContentsMargins(0, 0, 4, 0);
            m_headerRow->setSpacing(2);
        } else {
            m_twoRowHeader = true;
            // In two rows, the remembered widget moves to the top row and the quality display
            // moves to the bottom row, aligned right.
            if (m_rememberedWidget && m_topRow->indexOf(m_rememberedWidget) < 0) {
                takeFromHeader(m_rememberedWidget);
                m_topRow->addWidget(m_rememberedWidget, m_rememberedStretch, m_rememberedAlignment);
            }
            if (m_bottomRow->indexOf(m_qualityDisplay) < 0) {
                takeFromHeader(m_qualityDisplay);
                m_bottomRow->addWidget(m_qualityDisplay, 1, Qt::AlignRight);
            }
            m_headerRow->setContentsMargins(0, 0, 0, 0);
            m_headerRow->setSpacing(0);
        }
    }
    // The hooks run after the relayout. showEvent passes a null event here.
    onResize(event);
    emit onResized();
}

void DeviceHeaderedWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyHeaderLayout(event);
}

void DeviceHeaderedWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Laying out on show also covers a first show that comes without a resize.
    applyHeaderLayout(nullptr);
    onShow(event);
    emit onShown();
}

// ---- header controls

MenuButton *createHeaderMenuButton(QString iconPath, QString tooltip)
{
    // This builds a flat 32-pixel menu button with a 24-pixel icon, a white dark-theme icon and no
    // menu indicator.
    auto *button = new MenuButton(QIcon(), QString());
    StyleHelper::SetButtonIcon(button, iconPath, QStringLiteral("#FFF"));
    button->setToolTip(tooltip);
    button->hideMenuIndicator();
    applyHeaderButtonLook(button);
    return button;
}

QLabel *createMenuTitleLabel(QString text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-weight: 400"));
    label->setMinimumHeight(30);
    label->setContentsMargins(8, 0, 0, 0);
    return label;
}

PropertyListControl *createSettingsPropertyControl(QWidget *parent, AbstractSettings *settings, QString propertyName,
                                                   QString iconPath, QString tooltip)
{
    auto *control = new PropertyListControl(settings, propertyName, PropertyListControl::ViewMode_Property, parent);
    if (!iconPath.isEmpty()) {
        // The property's header is replaced by a 24×24 icon that carries the tooltip.
        QLabel *icon = UIHelper::GenerateIconWidget(MediaHelper::icon(iconPath), 24, 24);
        StyleHelper::SetLabelIcon(icon, iconPath, QStringLiteral("#FFF"));
        icon->setToolTip(tooltip);
        control->substituteHeader(propertyName, icon);
    }
    control->setMinimumSize(0, 30);
    control->setContentsMargins(8, 0, 0, 4);
    return control;
}

PropertyListControl *createLabeledPropertyControl(QWidget *parent, AbstractSettings *settings, QString propertyName,
                                                  QString labelText, QString tooltip)
{
    auto *control = new PropertyListControl(settings, propertyName, PropertyListControl::ViewMode_Property, parent);
    if (!labelText.isEmpty()) {
        auto *label = new QLabel(labelText);
        const QWidget *replaced = control->getWidgetInfo(0).header;
        // The tooltip is the given one when set, then the replaced header's tooltip, and otherwise
        // empty.
        label->setToolTip(!tooltip.isEmpty() ? tooltip : replaced ? replaced->toolTip() : QString());
        control->substituteHeader(propertyName, label);
    }
    control->setMinimumSize(0, 30);
    control->setContentsMargins(8, 0, 0, 0);
    return control;
}

PropertyListControl *createCategoryPropertyControl(QWidget *parent, AbstractSettings *settings, QString category)
{
    // One control shows a whole settings category, inset by 8 pixels on each side.
    auto *control = new PropertyListControl(settings, category, PropertyListControl::ViewMode_Category, parent);
    control->setContentsMargins(8, 8, 8, 8);
    return control;
}
