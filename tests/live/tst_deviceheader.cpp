// The device header: its hooks and signals in order, the channel list and
// visible channels with the channel menu, pause and waiting, the header's
// form by width, the header controls, and screenshots of a live header.

#include "KrTest.h"
#include "KrUiTest.h"
#include "LiveRig.h"
#include "SweepFixture.h"

#include "app/RecordLabelsModel.h"
#include "app/settings/CorvaneSettings.h"
#include "core/RizevuCore.h"
#include "kit/MenuButton.h"
#include "kit/StyleHelper.h"
#include "kit/properties/PropertyListControl.h"
#include "live/BatteryWidget.h"
#include "live/DeviceHeaderedWidget.h"
#include "live/RecordLabelsWidget.h"
#include "live/SignalGraphic.h"
#include "live/SignalQualityWidget.h"

#include <QCursor>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QWidgetAction>

using livetest::LiveRig;

namespace {

// Logs every hook and signal of the header, in order.
class ProbeHeader : public DeviceHeaderedWidget
{
public:
    // Both arguments default to null, so most tests build a header without a live rig. Each
    // connection appends the signal's name to log, so signals and the hook overrides below land in
    // one list in the order they actually run.
    explicit ProbeHeader(CorvaneModel *model = nullptr, RizevuCore *core = nullptr) : DeviceHeaderedWidget(model, core)
    {
        connect(this, &DeviceHeaderedWidget::paused, this,
                [this](bool p) { log << (p ? "paused(true)" : "paused(false)"); });
        connect(this, &DeviceHeaderedWidget::channelsSet, this, [this] { log << "channelsSet"; });
        connect(this, &DeviceHeaderedWidget::channelsFiltered, this, [this] { log << "channelsFiltered"; });
        connect(this, &DeviceHeaderedWidget::onResized, this, [this] { log << "onResized"; });
        connect(this, &DeviceHeaderedWidget::onShown, this, [this] { log << "onShown"; });
    }
    // Tests compare this list against the expected order of hooks and signals. They clear it
    // between steps so that a comparison sees only the entries added since.
    QStringList log;

protected:
    void onPause() override { log << "onPause"; }
    void onContinue() override { log << "onContinue"; }
    void onExport() override { log << "onExport"; }
    void onChannelsSet() override { log << "onChannelsSet"; }
    void onChannelsFiltered() override { log << "onChannelsFiltered"; }
    // A null event is logged differently. That lets showRunsTheResizeHooksFirst find the resize
    // hook the header runs with no event before it is shown.
    void onResize(QResizeEvent *event) override { log << (event ? "onResize" : "onResize(null)"); }
    void onShow(QShowEvent *) override { log << "onShow"; }
};

// A content whose preferred width the test chooses, and which may be squeezed.
class HintWidget : public QWidget
{
public:
    // The test chooses the width of sizeHint, and the height stays 100. The 10 by 10
    // minimumSizeHint lets the layout squeeze the content below its hint, so the header's width
    // alone decides its form.
    explicit HintWidget(int width) : m_width(width) {}
    QSize sizeHint() const override { return QSize(m_width, 100); }
    QSize minimumSizeHint() const override { return QSize(10, 10); }

private:
    int m_width;
};

// Matches a channel's toggle by objectName among channelButtons. Returns null if no widget has
// that name or it is not a QPushButton. Callers dereference the result without a check.
QPushButton *toggleOf(DeviceHeaderedWidget &header, const QString &name)
{
    for (QWidget *w : header.channelButtons())
        if (w->objectName() == name)
            return qobject_cast<QPushButton *>(w);
    return nullptr;
}

// The name button is told apart from the toggle by being non-checkable and carrying the channel
// name as its text. toggleOf matches the toggle by objectName instead.
QPushButton *nameButtonOf(DeviceHeaderedWidget &header, const QString &name)
{
    for (QWidget *w : header.channelButtons()) {
        auto *button = qobject_cast<QPushButton *>(w);
        if (button && !button->isCheckable() && button->text() == name)
            return button;
    }
    return nullptr;
}

// Only QWidgetAction entries are collected, as their default widgets. Plain actions are skipped,
// so counts made with this helper cover widget entries only.
QList<QWidget *> menuWidgets(MenuButton *button)
{
    QList<QWidget *> widgets;
    for (QAction *action : button->menu()->actions())
        if (auto *wa = qobject_cast<QWidgetAction *>(action))
            widgets << wa->defaultWidget();
    return widgets;
}

// Where a header widget stands within the header (after layout).
QRect placeOf(QWidget *header, QWidget *widget)
{
    // Runs any pending layout at once, so the geometry reflects the latest insert or resize even
    // if no event loop turn has passed since.
    header->layout()->activate();
    // mapTo gives the widget's top-left in header coordinates, whatever parents lie between them.
    return QRect(widget->mapTo(header, QPoint(0, 0)), widget->size());
}

// The live view's frame as the program builds it: the sweep as content, the
// "Annotations" and "Settings" menus, pause, and the channel menu.
class LiveHeader : public DeviceHeaderedWidget
{
public:
    // The model must be non-null here, because settings are read from it; tests therefore always
    // build this class from a LiveRig. The graphic is created first, so it exists whenever a hook
    // below forwards to it. Waiting is switched on last, so the header starts with its waiting
    // text until a test clears it.
    LiveHeader(CorvaneModel *model, RizevuCore *core) : DeviceHeaderedWidget(model, core)
    {
        graphic = new SignalGraphic();
        annotations = createHeaderMenuButton(":/Images/label.svg", "Annotations");
        labels = new RecordLabelsWidget(model, core);
        annotations->addWidgetToMenu(labels, 0, Qt::AlignLeft);
        insertWidget(annotations, 0, 0);
        enablePause(true);
        enableChannelFilter(true);
        AbstractSettings *settings = model->settings();
        addSettingsMenu(
            {createSettingsPropertyControl(this, settings, "VisualXSeconds", ":/Images/cog.svg", "Horizontal scale"),
             createSettingsPropertyControl(this, settings, "VisualYScale", ":/Images/cog.svg", "Vertical scale")},
            "Scale");
        // The live view hides the quality dots (the core reports no quality).
        qualityWidget()->hide();
        setContentWidget(graphic);
        setWaitingForData(true);
    }
    SignalGraphic *graphic = nullptr;
    MenuButton *annotations = nullptr;
    RecordLabelsWidget *labels = nullptr;

protected:
    // Each hook only forwards to the graphic: pause and continue freeze or resume the sweep,
    // onChannelsSet passes the full list, and onChannelsFiltered passes the visible subset.
    void onPause() override { graphic->setPaused(true); }
    void onContinue() override { graphic->setPaused(false); }
    void onChannelsSet() override { graphic->setChannels(channels()); }
    void onChannelsFiltered() override { graphic->setVisibleChannels(visibleChannels()); }
};

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the test of the same
// name, which reads them with QFETCH.
class TestDeviceHeader : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; init below runs before each one.
    void initTestCase() { krtest::installLook(); }
    // A model selects the theme of its settings (dark); colour checks expect light.
    void init() { StyleHelper::Instance()->selectTheme("light"); }

    // ------------------------------------------------------------- channels

    void channelListOrder()
    {
        // No model or core is needed; this test exercises the channel lists only.
        ProbeHeader header;
        header.setChannels({"ECG", "Omega"});
        // A new list runs the set hook and signal, then the filter hook and signal, because every
        // channel of a new list starts visible.
        QCOMPARE(header.log, (QStringList{"onChannelsSet", "channelsSet", "onChannelsFiltered", "channelsFiltered"}));
        QCOMPARE(header.visibleChannels(), (QStringList{"ECG", "Omega"}));
        QCOMPARE(header.channelCount(), 2);
        header.log.clear();
        // Setting the same list again changes nothing, so no hook or signal runs.
        header.setChannels({"ECG", "Omega"});
        QVERIFY(header.log.isEmpty());

        // Narrowed to one, a new list makes every new channel visible.
        QVERIFY(header.showOnlyChannel("Omega"));
        header.log.clear();
        QSignalSpy filtered(&header, &DeviceHeaderedWidget::channelsFiltered);
        // The earlier narrowing to Omega does not carry over. The new list is shown whole, even
        // though neither old channel is in it.
        header.setChannels({"MLII", "V5"});
        QCOMPARE(header.log, (QStringList{"onChannelsSet", "channelsSet", "onChannelsFiltered", "channelsFiltered"}));
        // The first argument of the last emission is the visible list that the signal carries.
        QCOMPARE(filtered.last().at(0).toStringList(), (QStringList{"MLII", "V5"}));
    }

    void visibleChannels_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("request");
        QTest::addColumn<QStringList>("after");
        // Example: with channels ECG and Omega, Omega visible, the request X, ECG drops X and
        // leaves ECG. That differs from before, so exactly one emission follows.
        QTest::newRow("names that are no channel are dropped")
            << QStringList{"ECG", "Omega"} << QStringList{"Omega"} << QStringList{"X", "ECG"} << QStringList{"ECG"};
        // The request filters down to ECG, which is already the visible list, so nothing is
        // emitted.
        QTest::newRow("equal to the visible list: nothing")
            << QStringList{"ECG"} << QStringList{"ECG"} << QStringList{"X", "ECG"} << QStringList{"ECG"};
        QTest::newRow("the request's order is kept") << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"}
                                                     << QStringList{"C", "A"} << QStringList{"C", "A"};
        // "ecg" matches no channel and is dropped, leaving Omega alone.
        QTest::newRow("names compare with case") << QStringList{"ECG", "Omega"} << QStringList{"ECG", "Omega"}
                                                 << QStringList{"ecg", "Omega"} << QStringList{"Omega"};
    }
    void visibleChannels()
    {
        QFETCH(QStringList, channels);
        QFETCH(QStringList, before);
        QFETCH(QStringList, request);
        QFETCH(QStringList, after);
        ProbeHeader header;
        header.setChannels(channels);
        header.setVisibleChannels(before);
        QCOMPARE(header.visibleChannels(), before);
        QSignalSpy filtered(&header, &DeviceHeaderedWidget::channelsFiltered);
        header.setVisibleChannels(request);
        QCOMPARE(header.visibleChannels(), after);
        // A request emits only when its filtered result differs from the current list. Repeating
        // it below adds no emission in any row, because the list then already matches.
        QCOMPARE(filtered.size(), after == before ? 0 : 1);
        header.setVisibleChannels(request);
        QCOMPARE(filtered.size(), after == before ? 0 : 1);
    }

    void channelVisible_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("after");
        const QStringList both{"ECG", "Omega"};
        // Hiding the only visible channel is reported as success (true), yet the list keeps ECG
        // and no signal fires.
        QTest::newRow("the last visible channel stays")
            << QStringList{"ECG"} << "ECG" << false << true << QStringList{"ECG"};
        QTest::newRow("hiding a hidden channel")
            << QStringList{"ECG"} << "Omega" << false << false << QStringList{"ECG"};
        QTest::newRow("hiding one of two") << both << "ECG" << false << true << QStringList{"Omega"};
        // A shown channel goes to the end of the visible list, not to its place in the channel
        // list: Omega, then ECG.
        QTest::newRow("showing appends") << QStringList{"Omega"} << "ECG" << true << true
                                         << QStringList{"Omega", "ECG"};
        QTest::newRow("showing a visible channel") << both << "ECG" << true << false << both;
        QTest::newRow("not a channel") << both << "X" << true << false << both;
        // Case matters, so "ecg" names no channel: the call returns false and the list is
        // unchanged.
        QTest::newRow("names compare with case") << both << "ecg" << false << false << both;
    }
    void channelVisible()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, name);
        QFETCH(bool, visible);
        QFETCH(bool, result);
        QFETCH(QStringList, after);
        ProbeHeader header;
        header.setChannels({"ECG", "Omega"});
        header.setVisibleChannels(before);
        QSignalSpy filtered(&header, &DeviceHeaderedWidget::channelsFiltered);
        QCOMPARE(header.setChannelVisible(name, visible), result);
        QCOMPARE(header.visibleChannels(), after);
        // The signal fires exactly when the visible list changed.
        QCOMPARE(filtered.size(), after == before ? 0 : 1);
    }

    void showOnlyChannel()
    {
        ProbeHeader header;
        header.setChannels({"ECG", "Omega", "Resp"});
        // An unknown name returns false and leaves all three channels visible.
        QVERIFY(!header.showOnlyChannel("X"));
        QCOMPARE(header.visibleChannels().size(), 3);
        QVERIFY(header.showOnlyChannel("Omega"));
        QCOMPARE(header.visibleChannels(), QStringList{"Omega"});
    }

    // The menu: toggles, exclusive choice, all visible; the last visible
    // channel cannot be switched off; rebuilt entries do not pile up.
    void channelMenu()
    {
        ProbeHeader header;
        header.setChannels({"ECG", "Omega", "Resp"});
        // Channels are already set, but no menu button exists until the filter is enabled.
        QVERIFY(!header.channelMenuButton());
        header.enableChannelFilter(true);
        MenuButton *menuButton = header.channelMenuButton();
        QVERIFY(menuButton);
        QCOMPARE(menuButton->toolTip(), QStringLiteral("Select visible channels"));
        // Three channels give four widget entries, with the all-visible button first.
        QCOMPARE(menuWidgets(menuButton).size(), 4);
        QCOMPARE(menuWidgets(menuButton).first(), header.allVisibleButton());
        // The string literals convert to QString, one per pass.
        for (const QString name : {"ECG", "Omega", "Resp"})
            QVERIFY(toggleOf(header, name)->isChecked());

        QSignalSpy filtered(&header, &DeviceHeaderedWidget::channelsFiltered);
        toggleOf(header, "Omega")->click();
        QCOMPARE(header.visibleChannels(), (QStringList{"ECG", "Resp"}));
        QVERIFY(!toggleOf(header, "Omega")->isChecked());
        // Clicking a name button makes that channel the only visible one and unchecks the other
        // toggles.
        nameButtonOf(header, "Resp")->click();
        QCOMPARE(header.visibleChannels(), QStringList{"Resp"});
        QVERIFY(!toggleOf(header, "ECG")->isChecked());
        QVERIFY(toggleOf(header, "Resp")->isChecked());
        // The count is kept so the blocked click below can be shown to emit nothing.
        const qsizetype reports = filtered.size();
        // Resp is the last visible channel, so its toggle stays checked and the list is unchanged.
        toggleOf(header, "Resp")->click();
        QVERIFY(toggleOf(header, "Resp")->isChecked());
        QCOMPARE(header.visibleChannels(), QStringList{"Resp"});
        QCOMPARE(filtered.size(), reports);
        // The all-visible button restores every channel, in channel order.
        header.allVisibleButton()->click();
        QCOMPARE(header.visibleChannels(), (QStringList{"ECG", "Omega", "Resp"}));

        // A new list replaces the entries; the old ones are released.
        QPointer<QPushButton> oldToggle = toggleOf(header, "ECG");
        QPointer<QPushButton> oldAll = header.allVisibleButton();
        header.setChannels({"MLII", "V5"});
        // Runs the pending deleteLater calls. Without this, the old entries would still exist and
        // the QPointer checks below would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldToggle);
        QVERIFY(!oldAll);
        // Two channels give three widget entries and three actions in total, so no action from the
        // three-channel list remains. channelButtons holds four buttons, two per channel.
        QCOMPARE(menuWidgets(menuButton).size(), 3);
        QCOMPARE(menuButton->menu()->actions().size(), 3);
        QCOMPARE(header.channelButtons().size(), 4);

        // Switched off, only the all-visible entry is left; the button stays.
        header.enableChannelFilter(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(menuWidgets(menuButton), QList<QWidget *>{header.allVisibleButton()});
        QVERIFY(header.channelButtons().isEmpty());
        QCOMPARE(header.channelMenuButton(), menuButton);
    }

    // Every toggle shows its eye, also one built for a hidden channel, and
    // the eyes follow a theme switch.
    void channelToggleIcons()
    {
        ProbeHeader header;
        header.setChannels({"ECG", "Omega"});
        // The visible list is narrowed before the filter is enabled, so the Omega toggle is built
        // unchecked.
        header.setVisibleChannels({"ECG"});
        header.enableChannelFilter(true);
        QPushButton *shown = toggleOf(header, "ECG");
        QPushButton *hidden = toggleOf(header, "Omega");
        QVERIFY(!hidden->isChecked());
        QVERIFY(!hidden->icon().isNull());
        // Checked and unchecked icons differ in their pixels at 24 by 24.
        QVERIFY(hidden->icon().pixmap(24, 24).toImage() != shown->icon().pixmap(24, 24).toImage());
        // The light theme gives black ink and the dark theme white. The same icon objects are
        // checked after each switch, so existing toggles follow the theme without being rebuilt.
        QCOMPARE(krtest::inkOf(hidden->icon()), QColor(Qt::black));
        StyleHelper::Instance()->selectTheme("dark");
        QCOMPARE(krtest::inkOf(hidden->icon()), QColor(Qt::white));
        QCOMPARE(krtest::inkOf(shown->icon()), QColor(Qt::white));
        StyleHelper::Instance()->selectTheme("light");
        QCOMPARE(krtest::inkOf(shown->icon()), QColor(Qt::black));
    }

    // ---------------------------------------------------------------- pause

    void pause()
    {
        // Before enablePause, setPaused runs no hook and no signal, leaves the header unpaused,
        // and there is no button.
        ProbeHeader header;
        header.setPaused(true);
        QVERIFY(header.log.isEmpty());
        QVERIFY(!header.isPaused());
        QVERIFY(!header.pauseButton());

        header.enablePause(true);
        QPushButton *button = header.pauseButton();
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Pause visual data"));
        // Kept to show that the icon returns to this image after continuing.
        const QImage pauseIcon = button->icon().pixmap(24, 24).toImage();
        header.setPaused(true);
        QCOMPARE(header.log, (QStringList{"onPause", "paused(true)"}));
        // A repeated setPaused(true) adds nothing, so the log stays at two entries.
        header.setPaused(true);
        QCOMPARE(header.log.size(), 2);
        QCOMPARE(button->toolTip(), QStringLiteral("Continue visual data"));
        QVERIFY(button->icon().pixmap(24, 24).toImage() != pauseIcon);
        button->click();
        // mid(2) skips the two pause entries. A click while paused continues the sweep.
        QCOMPARE(header.log.mid(2), (QStringList{"onContinue", "paused(false)"}));
        QCOMPARE(button->icon().pixmap(24, 24).toImage(), pauseIcon);

        // Switched off, the button hides and nothing pauses.
        header.enablePause(false);
        QVERIFY(button->isHidden());
        header.log.clear();
        header.setPaused(true);
        button->click();
        QVERIFY(header.log.isEmpty());
        header.enablePause(true);
        QCOMPARE(header.pauseButton(), button);
        QVERIFY(!button->isHidden());
    }

    void pauseTooltips()
    {
        ProbeHeader header;
        // The first text is shown while running and the second while paused.
        header.enablePause(true, "Hold", "Go on");
        QCOMPARE(header.pauseButton()->toolTip(), QStringLiteral("Hold"));
        header.setPaused(true);
        QCOMPARE(header.pauseButton()->toolTip(), QStringLiteral("Go on"));
    }

    void exportButton()
    {
        ProbeHeader header;
        header.enableExport(true);
        QPushButton *button = header.exportButton();
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Export data"));
        // The export button is 30 by 30, while the pause and settings buttons in headerOrder are
        // 32 by 32.
        QCOMPARE(button->size(), QSize(30, 30));
        button->click();
        QCOMPARE(header.log, QStringList{"onExport"});
    }

    // The waiting text is made when first needed; the buttons work only
    // while data come.
    void waiting()
    {
        // The buttons are disabled by hand first. setWaitingForData(false) then enables them
        // whatever their state, and it creates no label.
        ProbeHeader header;
        header.enablePause(true);
        header.enableExport(true);
        header.pauseButton()->setEnabled(false);
        header.exportButton()->setEnabled(false);
        header.setWaitingForData(false);
        QVERIFY(!header.waitingLabel());
        QVERIFY(header.pauseButton()->isEnabled());
        QVERIFY(header.exportButton()->isEnabled());

        header.setWaitingForData(true);
        QVERIFY(header.waitingLabel());
        QCOMPARE(header.waitingLabel()->text(), QStringLiteral("Collecting data, please wait"));
        QVERIFY(!header.waitingLabel()->isHidden());
        QVERIFY(!header.pauseButton()->isEnabled());
        QVERIFY(!header.exportButton()->isEnabled());
        QLabel *label = header.waitingLabel();
        // Leaving and re-entering the waiting state reuses the same label instead of making a new
        // one.
        header.setWaitingForData(false);
        header.setWaitingForData(true);
        QCOMPARE(header.waitingLabel(), label);
        header.setWaitingForData(false);
        QVERIFY(label->isHidden());
        QVERIFY(header.pauseButton()->isEnabled());
    }

    // --------------------------------------------------------------- layout

    void headerForm_data()
    {
        // One row needs the width to reach the content's hint. A hint wider than the screen keeps
        // two rows even at a larger width, as the third row shows with 2400 at 2600.
        QTest::addColumn<int>("hintWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("twoRows");
        QTest::newRow("fits") << 600 << 1000 << false;
        QTest::newRow("narrower than its hint") << 600 << 500 << true;
        QTest::newRow("hint wider than the screen") << 2400 << 2600 << true;
    }
    void headerForm()
    {
        QFETCH(int, hintWidth);
        QFETCH(int, width);
        QFETCH(bool, twoRows);
        // The third row only tests its case when the available screen width is below its 2400
        // hint.
        QVERIFY(QGuiApplication::screens().first()->availableSize().width() < 2400);
        LiveRig rig;
        // The rig provides model and core, so the battery and quality displays are filled from the
        // started belt.
        ProbeHeader header(rig.model.get(), rig.core());
        auto *remembered = new QLabel("Recording controls");
        header.insertWidget(remembered, -1, 0);
        header.setContentWidget(new HintWidget(hintWidth));
        QVERIFY(rig.startBelt());
        // Waits until the quality dots have their final width of 45, so that the layout measured
        // below uses it.
        QTRY_COMPARE(header.qualityWidget()->width(), 45);
        header.resize(width, 400);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        QTRY_COMPARE(header.width(), width);
        QCOMPARE(header.isTwoRowHeader(), twoRows);
        const QRect battery = placeOf(&header, header.batteryWidget());
        const QRect quality = placeOf(&header, header.qualityWidget());
        const QRect controls = placeOf(&header, remembered);
        // Two rows put the controls above the battery and the quality dots below it. One row puts
        // all three on the battery's centre line, with the controls to its left and the dots to
        // its right.
        if (twoRows) {
            // Controls above the header row, the quality dots below it.
            QVERIFY(controls.bottom() < battery.top());
            QVERIFY(quality.top() > battery.bottom());
        } else {
            QCOMPARE(controls.center().y(), battery.center().y());
            QCOMPARE(quality.center().y(), battery.center().y());
            QVERIFY(quality.left() > battery.right());
            QVERIFY(controls.right() < battery.left());
        }

        // Back and forth: the other form, then this one again.
        header.resize(twoRows ? 3000 : 300, 400);
        QTRY_COMPARE(header.isTwoRowHeader(), twoRows ? hintWidth >= 1920 : true);
        header.resize(width, 400);
        QTRY_COMPARE(header.isTwoRowHeader(), twoRows);
    }

    void showRunsTheResizeHooksFirst()
    {
        ProbeHeader header;
        header.resize(800, 300);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        // The resize hook without an event, its signal, then the show hook and its signal must run
        // consecutively, in this order.
        const qsizetype nullResize = header.log.indexOf("onResize(null)");
        QVERIFY(nullResize >= 0);
        QCOMPARE(header.log.mid(nullResize, 4), (QStringList{"onResize(null)", "onResized", "onShow", "onShown"}));
    }

    // Widgets inserted at position 1 stand before earlier ones; the battery
    // and quality displays stay at the end.
    void headerOrder()
    {
        ProbeHeader header;
        // An empty list creates no settings button at all.
        header.addSettingsMenu({});
        QVERIFY(header.findChildren<MenuButton *>().isEmpty());
        header.enablePause(true);
        auto *scale = new QSpinBox();
        // The menu gets a QLabel titled "Scale" followed by the spin box, as the entry checks
        // below confirm.
        header.addSettingsMenu({scale}, "Scale");
        header.enableChannelFilter(true);
        auto *left = new QLabel("left");
        header.insertWidget(left, 0);
        header.resize(900, 300);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        MenuButton *settings = nullptr;
        // The settings button has no accessor, so it is found by its tooltip; the loop keeps the
        // last match.
        for (MenuButton *b : header.findChildren<MenuButton *>())
            if (b->toolTip() == QLatin1String("Settings"))
                settings = b;
        QVERIFY(settings);
        const QList<QWidget *> entries = menuWidgets(settings);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(qobject_cast<QLabel *>(entries.at(0))->text(), QStringLiteral("Scale"));
        QCOMPARE(entries.at(1), scale);
        const int channelX = placeOf(&header, header.channelMenuButton()).x();
        const int settingsX = placeOf(&header, settings).x();
        const int pauseX = placeOf(&header, header.pauseButton()).x();
        const int batteryX = placeOf(&header, header.batteryWidget()).x();
        // Pause, settings and channel were enabled in that order but stand in reverse: each
        // control added later is placed before the earlier ones, and all of them before the
        // battery.
        QVERIFY(placeOf(&header, left).x() < channelX);
        QVERIFY(channelX < settingsX);
        QVERIFY(settingsX < pauseX);
        QVERIFY(pauseX < batteryX);
        // Pause and continue keep the header button look.
        QCOMPARE(header.pauseButton()->size(), QSize(32, 32));
        QCOMPARE(settings->size(), QSize(32, 32));
    }

    // ------------------------------------------------------ header controls

    void headerMenuButtonLook()
    {
        // The button comes back without a parent; unique_ptr deletes it when the test ends.
        std::unique_ptr<MenuButton> button(createHeaderMenuButton(":/Images/cog.svg", "Settings"));
        QVERIFY(!button->parent());
        QCOMPARE(button->size(), QSize(32, 32));
        QCOMPARE(button->iconSize(), QSize(24, 24));
        QVERIFY(button->isFlat());
        QVERIFY(button->text().isEmpty());
        QCOMPARE(button->toolTip(), QStringLiteral("Settings"));
        QCOMPARE(krtest::inkOf(button->icon()), QColor(Qt::black));
        StyleHelper::Instance()->selectTheme("dark");
        QCOMPARE(krtest::inkOf(button->icon()), QColor(Qt::white));
        // The theme is switched back, although init also selects light before each test.
        StyleHelper::Instance()->selectTheme("light");
    }

    // The icon header carries the tooltip and the editor writes the setting.
    void settingsPropertyControl()
    {
        LiveRig rig;
        CorvaneSettings *settings = rig.model->settings();
        QWidget parent;
        PropertyListControl *control =
            createSettingsPropertyControl(&parent, settings, "VisualYScale", ":/Images/cog.svg", "Vertical scale");
        QCOMPARE(control->parent(), &parent);
        // Settings controls have a bottom margin of 4; the labeled control below has 0.
        QCOMPARE(control->contentsMargins(), QMargins(8, 0, 0, 4));
        auto *icon = qobject_cast<QLabel *>(control->getWidgetInfo(0).header);
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Vertical scale"));
        QCOMPARE(icon->size(), QSize(24, 24));
        QVERIFY(!icon->pixmap().isNull());
        auto *box = control->findChild<QSpinBox *>();
        QVERIFY(box);
        // The editor writes to the setting immediately, with no separate apply step.
        box->setValue(120);
        QCOMPARE(settings->getVisualYScale(), 120);

        // Without an icon the display name stays.
        PropertyListControl *plain = createSettingsPropertyControl(&parent, settings, "VisualYScale", "", "");
        auto *name = qobject_cast<QLabel *>(plain->getWidgetInfo(0).header);
        QVERIFY(name && name->pixmap().isNull() && !name->text().isEmpty());
    }

    void labeledPropertyControl_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("shownTooltip");
        // With an empty tooltip, the header shows "High pass filter" rather than the label text.
        QTest::newRow("the header's own tooltip") << "High-pass"
                                                  << ""
                                                  << "High pass filter";
        QTest::newRow("a given tooltip") << "High-pass"
                                         << "Cut-off"
                                         << "Cut-off";
    }
    void labeledPropertyControl()
    {
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        QFETCH(QString, shownTooltip);
        LiveRig rig;
        QWidget parent;
        PropertyListControl *control =
            createLabeledPropertyControl(&parent, rig.model->settings(), "HPF", label, tooltip);
        auto *header = qobject_cast<QLabel *>(control->getWidgetInfo(0).header);
        QVERIFY(header);
        QCOMPARE(header->text(), label);
        QCOMPARE(header->toolTip(), shownTooltip);
        QCOMPARE(control->contentsMargins(), QMargins(8, 0, 0, 0));

        // The category control for "3.UI" includes an editor for VisualYScale.
        PropertyListControl *category = createCategoryPropertyControl(&parent, rig.model->settings(), "3.UI");
        QCOMPARE(category->viewMode(), PropertyListControl::ViewMode_Category);
        QVERIFY(category->getWidgetInfo("VisualYScale").editor);
    }

    // ----------------------------------------------------------- screenshots

    void screenshots()
    {
        // The lambda sets the scale values on the rig's settings; the graphic below is given the
        // same 25 and 50.
        LiveRig rig([](CorvaneSettings &s) {
            s.setVisualXSeconds(25);
            s.setVisualYScale(50);
        });
        RecordLabelsModel *labels = rig.model->recordLabels;
        // Labels 0 to 3 get texts and label 2 gets the key P; the annotations check reads label 1
        // back.
        labels->setText(0, "Rest");
        labels->setText(1, "Exercise start");
        labels->setText(2, "Chest pain");
        labels->setKey(2, Qt::Key_P);
        labels->setText(3, "Recovery");

        LiveHeader header(rig.model.get(), rig.core());
        SignalGraphic *graphic = header.graphic;
        graphic->setMmPerSecond(25);
        graphic->setUnitsPerMm(50);
        graphic->setSamplingRate(sweeptest::kRecordedEcgRate);
        graphic->setAntialiasing(true);
        graphic->setRawGraphicMode(false);
        sweeptest::applyThemeColours(*graphic);
        // Colours are reapplied on each theme change. The graphic is the connection's context, so
        // the connection ends when the graphic is destroyed.
        connect(StyleHelper::Instance(), &StyleHelper::changed, graphic,
                [graphic] { sweeptest::applyThemeColours(*graphic); });
        // The pointer rests away from the header's buttons.
        QCursor::setPos(1900, 1070);
        header.resize(1600, 500);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));

        // A null result means the belt did not start.
        krtest::FakeBleDevice *belt = rig.startBelt();
        QVERIFY(belt);
        belt->setBatteryLevel(87);
        // The two ECG leads of the record, under their own names.
        header.setChannels({"MLII", "V5"});
        // The battery level arrives asynchronously, so the test waits for it.
        QTRY_COMPARE(header.batteryWidget()->level(), 87);
        QCOMPARE(header.batteryWidget()->text(), QStringLiteral("0042"));

        const QList<QList<float>> ecg = sweeptest::recordedEcg(10);
        QCOMPARE(ecg.size(), 2);
        // Waiting is switched off before the feed, so the waiting text does not appear in the
        // shots.
        header.setWaitingForData(false);
        sweeptest::feedInBlocks(*graphic, ecg, sweeptest::kRecordedEcgRate);
        // Waits until channel 0's backlog is at most one draw step, so the shot shows almost all
        // the fed data.
        QTRY_VERIFY(graphic->pendingSamples(0) <= graphic->drawStep());
        QVERIFY(!header.isTwoRowHeader());
        QVERIFY(krtest::saveScreenshots(&header, "header-device"));

        // Each menu is opened by its button, as a click does, and shot while open.
        bool shot = false;
        // shot is reset for each menu and becomes true only if the menu became visible and the
        // screenshots were saved; the caller checks it afterwards.
        const auto shootOpenMenu = [&](MenuButton *button, const QString &name, const std::function<void()> &check) {
            shot = false;
            // The callback is queued before showMenu, so it runs from the event loop while the
            // menu opens. name and check are copied into it, and button as its context drops the
            // callback if the button is gone first.
            QTimer::singleShot(0, button, [&, button, name, check] {
                QMenu *menu = button->menu();
                if (QTest::qWaitFor([menu] { return menu->isVisible(); })) {
                    check();
                    shot = krtest::saveScreenshots(&header, name);
                }
                // The menu is closed even when it never became visible.
                menu->close();
            });
            button->showMenu();
        };
        shootOpenMenu(header.annotations, "header-annotations", [&] {
            // The annotations menu holds ten label edits, and edit 1 shows the text set earlier.
            QCOMPARE(header.labels->textEdits().size(), 10);
            QCOMPARE(header.labels->textEdits().at(1)->text(), QStringLiteral("Exercise start"));
            QVERIFY(header.labels->hintLabel()->isVisible());
        });
        QVERIFY(shot);
        shootOpenMenu(header.channelMenuButton(), "header-channels", [&] {
            QVERIFY(toggleOf(header, "MLII")->isVisible());
            // V5 is checked because every channel of the new list is visible.
            QVERIFY(toggleOf(header, "V5")->isChecked());
        });
        QVERIFY(shot);
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so the moc output is included below.
KR_TEST_MAIN(TestDeviceHeader)
#include "tst_deviceheader.moc"
