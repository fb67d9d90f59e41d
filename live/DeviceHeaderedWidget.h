#pragma once

#include "foundation/ConnectionHelper.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class AbstractSettings;
class BatteryWidget;
class CorvaneModel;
class MenuButton;
class PropertyListControl;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RizevuCore;
class SignalQualityWidget;

// The frame of a live view: a header above a content area. The header holds
// a stretchable left part for the owner's controls, optional header buttons
// (pause/continue, export, the channel-visibility menu, settings menus) and,
// at its end, the battery and signal-quality displays of the running device.
// The frame also keeps the view's channel list and the subset that is shown.
//
// A subclass reacts through the protected hooks; each runs just before the
// matching signal. When the header does not fit the width (of the widget or
// of the screen, whichever is smaller) it takes two rows: the remembered
// widget moves above it and the quality display below it.
class DeviceHeaderedWidget : public QWidget
{
    Q_OBJECT
public:
    DeviceHeaderedWidget(CorvaneModel *model, RizevuCore *core, QWidget *parent = nullptr);
    ~DeviceHeaderedWidget() override;

    // Inserts the widget into the left part at the position; a negative
    // position makes it the remembered widget (which moves to the top row in
    // the two-row header) and inserts it at 0. A null widget is ignored.
    void insertWidget(QWidget *widget, int position, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    // Places the widget (a message) below the header's rows, as wide as the
    // view, taken out of the layout that held it. A null widget is ignored.
    void addHeaderMessage(QWidget *widget);
    // Places the content below the header.
    void setContentWidget(QWidget *widget);
    // Shows "Collecting data, please wait" over the view while waiting; the
    // pause and export buttons are enabled exactly while not waiting.
    void setWaitingForData(bool waiting);
    void addHeaderLabel(QString text, QString tooltip = QString());

    // Shows or hides the pause/continue button (empty tooltips take the defaults).
    void enablePause(bool enable, QString pauseTooltip = QString(), QString continueTooltip = QString());
    // Only while pausing is enabled and the value changes: onPause or
    // onContinue, then paused().
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    bool isPauseEnabled() const { return m_pauseEnabled; }
    void enableExport(bool enable, QString tooltip = QString());
    // Switches the channel-visibility menu.
    void enableChannelFilter(bool enable);

    // A new channel list (ignored when equal to the current one): the channel
    // menu is rebuilt, onChannelsSet and channelsSet run, then every channel
    // is made visible.
    void setChannels(QStringList channels);
    // The names of the list, in its order, that are channels; nothing happens
    // when that equals the visible channels, otherwise onChannelsFiltered and
    // channelsFiltered run.
    void setVisibleChannels(QStringList channels);
    // False for a name that is not a channel or a request that already holds.
    // The last visible channel stays visible (the call still returns true).
    bool setChannelVisible(QString name, bool visible);
    // False for a name that is not a channel.
    bool showOnlyChannel(QString name);
    QStringList channels() const { return m_channels; }
    QStringList visibleChannels() const { return m_visibleChannels; }
    int channelCount() const { return int(m_channels.size()); }

    // A "Settings" header button whose menu shows the title (when given) and
    // the widgets. An empty list adds nothing.
    void addSettingsMenu(QList<QWidget *> widgets, QString title = QString());

    bool isTwoRowHeader() const { return m_twoRowHeader; }
    BatteryWidget *batteryWidget() const { return m_battery; }
    SignalQualityWidget *qualityWidget() const { return m_qualityDisplay; }
    QLabel *waitingLabel() const { return m_waitingLabel; }
    QPushButton *pauseButton() const { return m_pauseButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    MenuButton *channelMenuButton() const { return m_channelMenuButton; }
    QPushButton *allVisibleButton() const { return m_allVisibleButton; }
    // Per channel, its toggle button and its name button (object name the
    // channel's name), in channel order.
    QList<QWidget *> channelButtons() const { return m_channelButtons; }

signals:
    void paused(bool paused);
    void channelsFiltered(QStringList channels);
    void channelsSet(QStringList channels);
    void onResized();
    void onShown();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Hooks; all empty here.
    virtual void onPause() {}
    virtual void onContinue() {}
    virtual void onExport() {}
    virtual void onChannelsSet() {}
    virtual void onChannelsFiltered() {}
    // The event is null when the layout is checked on showing.
    virtual void onResize(QResizeEvent *event) { Q_UNUSED(event) }
    virtual void onShow(QShowEvent *event) { Q_UNUSED(event) }

    // Connections of the subclass, dropped with the view.
    ConnectionHelper connections;
    CorvaneModel *model = nullptr;
    RizevuCore *core = nullptr;

private:
    void togglePause();
    void applyPaused(bool paused);
    void refreshPauseButton();
    void rebuildChannelMenu();
    void refreshChannelButtons();
    void applyHeaderLayout(QResizeEvent *event);
    // Takes the widget out of whichever header layout holds it.
    void takeFromHeader(QWidget *widget);
    // Hides the widget, takes it out of its parent and the channel menu, and deletes it later.
    void discard(QWidget *widget);

    QHBoxLayout *m_leftPart = nullptr;
    QGridLayout *m_mainGrid = nullptr;
    QVBoxLayout *m_headerColumn = nullptr;
    QHBoxLayout *m_topRow = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    QHBoxLayout *m_bottomRow = nullptr;
    QLabel *m_waitingLabel = nullptr;
    BatteryWidget *m_battery = nullptr;
    SignalQualityWidget *m_qualityDisplay = nullptr;
    QWidget *m_rememberedWidget = nullptr;
    int m_rememberedStretch = 100;
    Qt::Alignment m_rememberedAlignment = Qt::AlignLeft;
    QStringList m_channels;
    QStringList m_visibleChannels;
    bool m_twoRowHeader = false;
    bool m_pauseEnabled = false;
    bool m_exportEnabled = false;
    bool m_channelFilterEnabled = false;
    bool m_paused = false;
    QPushButton *m_pauseButton = nullptr;
    QString m_pauseTooltip;
    QString m_continueTooltip;
    QPushButton *m_exportButton = nullptr;
    MenuButton *m_channelMenuButton = nullptr;
    QPushButton *m_allVisibleButton = nullptr;
    QList<QWidget *> m_channelButtons;
    QList<QWidget *> m_channelRows;
    ConnectionHelper m_channelMenuConnections;
    ConnectionHelper m_ownConnections;
};

// A header button (32 x 32, flat, 24 x 24 icon bound to the theme) that
// opens a menu of widgets. It has no parent; the caller places it.
MenuButton *createHeaderMenuButton(QString iconPath, QString tooltip);
// A menu title: medium weight, at least 30 px high, 8 px in from the left.
QLabel *createMenuTitleLabel(QString text);
// A one-property editor of the settings object, its header replaced by the
// icon (bound to the theme) with the tooltip when an icon path is given.
PropertyListControl *createSettingsPropertyControl(QWidget *parent, AbstractSettings *settings, QString propertyName,
                                                   QString iconPath, QString tooltip);
// A one-property editor whose header is replaced by a label with the text
// (when given); the label's tooltip is the given one or the replaced header's.
PropertyListControl *createLabeledPropertyControl(QWidget *parent, AbstractSettings *settings, QString propertyName,
                                                  QString labelText, QString tooltip);
// An editor of one category of the settings object.
PropertyListControl *createCategoryPropertyControl(QWidget *parent, AbstractSettings *settings, QString category);
