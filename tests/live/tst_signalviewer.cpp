// The live signal view: the scale settings stepped by Ctrl+arrow keys and by
// the wheel (once however many device windows are open), settings reaching
// the sweep, the drawing controls, the montage window, annotations with a
// second device window, the average of "Omega", theme colours, and resuming
// on resize.

#include "KrTest.h"
#include "KrUiTest.h"
#include "PageRig.h"
#include "SweepFixture.h"

#include "app/RecordLabelsModel.h"
#include "app/settings/CorvaneSettings.h"
#include "app/window/CorvaneMainWindow.h"
#include "core/RizevuCore.h"
#include "kit/StyleHelper.h"
#include "kit/properties/PropertyListControl.h"
#include "live/DataFiltersWidget.h"
#include "live/DeviceSearchWidget.h"
#include "live/MontageEditor.h"
#include "live/PageDevice.h"
#include "live/SignalGraphic.h"
#include "live/SignalViewerWidget.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>

#include <map>
#include <memory>

using pagetest::PageRig;

namespace {

struct Scales
{
    int x = 0;
    int y = 0;
};

Scales scalesOf(const PageRig &rig)
{
    return {rig.model->settings()->getVisualXSeconds(), rig.model->settings()->getVisualYScale()};
}

// The colour most pixels of the image have.
QRgb dominantColour(const QImage &image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (const auto &entry : counts) {
        if (entry.second > most) {
            most = entry.second;
            best = entry.first;
        }
    }
    return best;
}

} // namespace

class TestSignalViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    // A key reported by the main window: its step of each scale, and whether
    // it is declined (taken) by a live view.
    void arrowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("mainShowsLive");
        QTest::addColumn<int>("secondWindow"); // 0 none, 1 on the device search, 2 on the live view
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");

        QTest::newRow("Ctrl+Up: vertical down") << int(Qt::Key_Up) << true << false << true << 0 << 0 << -10;
        QTest::newRow("Ctrl+Down: vertical up") << int(Qt::Key_Down) << true << false << true << 0 << 0 << 10;
        QTest::newRow("Ctrl+Left: horizontal down") << int(Qt::Key_Left) << true << false << true << 0 << -5 << 0;
        QTest::newRow("Ctrl+Right: horizontal up") << int(Qt::Key_Right) << true << false << true << 0 << 5 << 0;
        QTest::newRow("Ctrl+Alt+Up: Alt is not read") << int(Qt::Key_Up) << true << true << true << 0 << 0 << -10;
        QTest::newRow("Up without Ctrl") << int(Qt::Key_Up) << false << false << true << 0 << 0 << 0;
        QTest::newRow("Ctrl+A: no arrow") << int(Qt::Key_A) << true << false << true << 0 << 0 << 0;
        QTest::newRow("live view hidden") << int(Qt::Key_Up) << true << false << false << 0 << 0 << 0;
        QTest::newRow("second window on the search") << int(Qt::Key_Up) << true << false << true << 1 << 0 << -10;
        QTest::newRow("two live views: one step") << int(Qt::Key_Up) << true << false << true << 2 << 0 << -10;
        QTest::newRow("two live views: one step across") << int(Qt::Key_Right) << true << false << true << 2 << 5 << 0;
        QTest::newRow("only the second window's live view")
            << int(Qt::Key_Up) << true << false << false << 2 << 0 << -10;
    }
    void arrowKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, ctrl);
        QFETCH(bool, alt);
        QFETCH(bool, mainShowsLive);
        QFETCH(int, secondWindow);
        QFETCH(int, dx);
        QFETCH(int, dy);

        PageRig rig;
        QVERIFY(rig.runGenerator());
        PageDevice *page = rig.page();
        if (!mainShowsLive)
            page->selectTab(page->deviceSearch(), false);
        if (secondWindow) {
            QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
            PageDevice *second = rig.secondPage();
            QVERIFY(second);
            if (secondWindow == 2)
                second->selectTab(second->signalView(), true);
            QVERIFY(QTest::qWaitForWindowExposed(second));
            QCOMPARE(second->signalView()->isVisible(), secondWindow == 2);
        }
        QCOMPARE(page->signalView()->isVisible(), mainShowsLive);

        // As the window reports it: the step, whether the key was taken, and
        // that one live view took it.
        QSignalSpy mainSteps(page->signalView()->graphic(), &SignalGraphic::onWheelEvent);
        std::unique_ptr<QSignalSpy> secondSteps;
        if (rig.secondPage())
            secondSteps =
                std::make_unique<QSignalSpy>(rig.secondPage()->signalView()->graphic(), &SignalGraphic::onWheelEvent);
        const Scales before = scalesOf(rig);
        bool decline = false;
        emit rig.window->keyPressed(Qt::Key(key), ctrl, alt, decline);
        QCOMPARE(decline, dx != 0 || dy != 0);
        QCOMPARE(mainSteps.size() + (secondSteps ? secondSteps->size() : 0), dx != 0 || dy != 0 ? 1 : 0);
        QCOMPARE(scalesOf(rig).x, before.x + dx);
        QCOMPARE(scalesOf(rig).y, before.y + dy);

        // A real key release steps once more.
        const Qt::KeyboardModifiers modifiers =
            (ctrl ? Qt::ControlModifier : Qt::NoModifier) | (alt ? Qt::AltModifier : Qt::NoModifier);
        QTest::keyRelease(rig.window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
        QCOMPARE(scalesOf(rig).x, before.x + 2 * dx);
        QCOMPARE(scalesOf(rig).y, before.y + 2 * dy);
        // Both sweeps follow the settings.
        QTRY_COMPARE(page->signalView()->graphic()->mmPerSecond(), double(scalesOf(rig).x));
        if (PageDevice *second = rig.secondPage())
            QTRY_COMPARE(second->signalView()->graphic()->mmPerSecond(), double(scalesOf(rig).x));
    }

    // A closed second window no longer takes keys; the main one steps once.
    void arrowKeysAfterSecondWindowClosed()
    {
        PageRig rig;
        QVERIFY(rig.runGenerator());
        QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
        QPointer<PageDevice> second = rig.secondPage();
        QVERIFY(second);
        second->selectTab(second->signalView(), true);
        second->close();
        QTRY_VERIFY(!second);
        const int before = scalesOf(rig).y;
        QTest::keyRelease(rig.window, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(scalesOf(rig).y, before + 10);
    }

    // A wheel turn over the sweep: Control steps the vertical scale (and wins
    // over Alt), Alt the horizontal one; a turn summing to 0 steps down.
    void wheel_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        const int ctrl = int(Qt::ControlModifier);
        const int alt = int(Qt::AltModifier);
        QTest::newRow("Ctrl, away") << QPoint(0, 120) << ctrl << 0 << 10;
        QTest::newRow("Ctrl, towards") << QPoint(0, -120) << ctrl << 0 << -10;
        QTest::newRow("Ctrl and Alt: vertical only") << QPoint(0, 120) << (ctrl | alt) << 0 << 10;
        QTest::newRow("Alt, away") << QPoint(120, 0) << alt << 5 << 0;
        QTest::newRow("Alt, towards") << QPoint(-120, 0) << alt << -5 << 0;
        QTest::newRow("Ctrl, sum 0 steps down") << QPoint(60, -60) << ctrl << 0 << -10;
        QTest::newRow("no modifier") << QPoint(0, 120) << 0 << 0 << 0;
    }
    void wheel()
    {
        QFETCH(QPoint, angle);
        QFETCH(int, modifiers);
        QFETCH(int, dx);
        QFETCH(int, dy);
        PageRig rig;
        QVERIFY(rig.runGenerator());
        SignalGraphic *graphic = rig.page()->signalView()->graphic();
        // The display also reads the keyboard's modifiers: none are held now.
        QTest::keyRelease(rig.window, Qt::Key_Shift);
        QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
        const Scales before = scalesOf(rig);
        const QPointF at(graphic->width() / 2.0, graphic->height() / 2.0);
        QWheelEvent event(at, graphic->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::KeyboardModifiers(modifiers),
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(graphic, &event);
        QCOMPARE(scalesOf(rig).x, before.x + dx);
        QCOMPARE(scalesOf(rig).y, before.y + dy);
    }

    // Settings changed elsewhere (the settings page) reach the sweep after the event.
    void scaleSettingsReachTheSweep()
    {
        PageRig rig;
        QVERIFY(rig.runGenerator());
        SignalGraphic *graphic = rig.page()->signalView()->graphic();
        const double unitsBefore = graphic->pixelsPerUnit();
        rig.model->settings()->setVisualXSeconds(25);
        QCOMPARE(graphic->mmPerSecond(), 50.0); // queued
        QTRY_COMPARE(graphic->mmPerSecond(), 25.0);
        rig.model->settings()->setVisualYScale(100);
        QTRY_COMPARE(graphic->pixelsPerUnit(), unitsBefore / 2);
    }

    // The montage's visual scale of a channel reaches the sweep, also for a
    // channel shown again after it was hidden.
    void visualScaleFollowsTheMontage()
    {
        PageRig rig;
        QVERIFY(rig.runGenerator());
        SignalViewerWidget *view = rig.page()->signalView();
        QCOMPARE(view->channels(), (QStringList{"ECG", "V5"}));
        rig.core()->setChannelVisualScale(1, 0.25, false);
        QCOMPARE(view->graphic()->channelScale(1), 1.0); // queued
        QTRY_COMPARE(view->graphic()->channelScale(1), 0.25);
        QVERIFY(view->setChannelVisible(QStringLiteral("V5"), false));
        rig.core()->setChannelVisualScale(1, 4.0, false);
        QTest::qWait(50);
        QCOMPARE(view->graphic()->channelScale(1), 0.25); // a hidden channel is left alone
        QVERIFY(view->setChannelVisible(QStringLiteral("V5"), true));
        QCOMPARE(view->graphic()->channelScale(1), 4.0);
    }

    void antialiasingHidesRawMode()
    {
        PageRig rig;
        SignalViewerWidget *view = rig.page()->signalView();
        CorvaneSettings *settings = rig.model->settings();
        QCOMPARE(view->rawModeControl()->isHidden(), settings->getVisualAntialiasing());
        settings->setVisualAntialiasing(true);
        QTRY_VERIFY(view->rawModeControl()->isHidden());
        settings->setVisualAntialiasing(false);
        QTRY_VERIFY(!view->rawModeControl()->isHidden());
    }

    // One montage window for the program: a second click, from the same or
    // another live view, opens none; after it closed, a click opens a new one.
    void montageWindowOpensOnce()
    {
        PageRig rig;
        QVERIFY(rig.runGenerator());
        QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
        QVERIFY(rig.secondPage());
        QPushButton *button = rig.page()->signalView()->filtersWidget()->montageButton();
        QPushButton *other = rig.secondPage()->signalView()->filtersWidget()->montageButton();
        const auto editors = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += qobject_cast<MontageEditor *>(w) && w->isVisible();
            return n;
        };
        QVERIFY(!DataFiltersWidget::montageWindow());
        button->click();
        QPointer<MontageEditor> first = DataFiltersWidget::montageWindow();
        QVERIFY(first);
        QVERIFY(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(first->table()); // the running device's montage
        button->click();
        other->click();
        QCOMPARE(DataFiltersWidget::montageWindow(), first.data());
        QCOMPARE(editors(), 1);
        first->close();
        QTRY_VERIFY(!DataFiltersWidget::montageWindow());
        other->click();
        QVERIFY(DataFiltersWidget::montageWindow());
        QVERIFY(DataFiltersWidget::montageWindow() != first);
        QCOMPARE(editors(), 1);
        DataFiltersWidget::montageWindow()->close();
    }

    // Ctrl+1 with a second device window open files one annotation, and so it
    // does after that window closed.
    void oneAnnotationPerKey()
    {
        PageRig rig([](CorvaneSettings &s) { s.setRecordLabels(QStringLiteral("Start;Key_1")); });
        QVERIFY(rig.runGenerator());
        QTest::keyRelease(rig.window, Qt::Key_F1, Qt::ControlModifier);
        QPointer<PageDevice> second = rig.secondPage();
        QVERIFY(second);
        second->selectTab(second->signalView(), true);
        QVERIFY(rig.clickRecord());
        QSignalSpy annotations(rig.core(), &RizevuCore::newAnnotation);
        QTest::keyRelease(rig.window, Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(annotations.size(), 1);
        QTest::qWait(100);
        QCOMPARE(annotations.size(), 1);
        QCOMPARE(annotations.at(0).at(0).toString(), QStringLiteral("Start"));
        second->close();
        QTRY_VERIFY(!second);
        QTest::keyRelease(rig.window, Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(annotations.size(), 2);
        QTest::qWait(100);
        QCOMPARE(annotations.size(), 2);
        QVERIFY(rig.clickStop());
    }

    // The display shows the average of a channel named exactly "Omega".
    void omegaAverage_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<bool>("average");
        QTest::newRow("Omega") << QStringList{"ECG", "Omega"} << true;
        QTest::newRow("omega in lower case") << QStringList{"ECG", "omega"} << false;
        QTest::newRow("no such channel") << QStringList{"ECG", "V5"} << false;
    }
    void omegaAverage()
    {
        QFETCH(QStringList, channels);
        QFETCH(bool, average);
        devicetest::DeviceRig rig;
        SignalViewerWidget view(rig.model.get(), rig.core());
        view.resize(1000, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setSamplingRate(250);
        view.setMmPerSecond(25);
        view.setUnitsPerMm(50);
        view.setChannels(channels);
        for (int i = 0; i < 25; ++i) {
            view.addData(sweeptest::block({200.0f, 500.0f}, 10));
            QTest::qWait(5);
        }
        QVERIFY(sweeptest::waitDrawn(*view.graphic()));
        QTest::qWait(100);
        const QImage overlay = sweeptest::layerImage(*view.graphic(), "overlayLayer");
        QCOMPARE(!overlay.isNull() && sweeptest::hasInk(overlay, overlay.rect()), average);
    }

    // The sweep takes the theme's colours, and a theme switch re-applies them.
    void themeColours()
    {
        PageRig rig;
        QVERIFY(rig.runGenerator());
        SignalGraphic *graphic = rig.page()->signalView()->graphic();
        for (const char *theme : {"light", "dark", "light"}) {
            StyleHelper::Instance()->selectTheme(QString::fromLatin1(theme));
            const QColor background = StyleHelper::ThemeColor(QStringLiteral("--n-bg"));
            QVERIFY(background.isValid());
            QCOMPARE(QColor(dominantColour(sweeptest::layerImage(*graphic, "gridLayer"))).name(), background.name());
        }
    }

    // Resizing the view while paused resumes it.
    void resizeResumes()
    {
        PageRig rig;
        QVERIFY(rig.runGenerator());
        SignalViewerWidget *view = rig.page()->signalView();
        QSignalSpy paused(view, &DeviceHeaderedWidget::paused);
        view->setPaused(true);
        QVERIFY(view->graphic()->isPaused());
        rig.window->showNormal();
        rig.window->resize(1000, 700);
        QTRY_VERIFY(!view->isPaused());
        QVERIFY(!view->graphic()->isPaused());
        QCOMPARE(paused.size(), 2);
        QCOMPARE(paused.at(1).at(0).toBool(), false);
    }

    void withoutModelOrCore()
    {
        devicetest::DeviceRig rig;
        SignalViewerWidget noCore(rig.model.get(), nullptr);
        QVERIFY(!noCore.graphic());
        noCore.addData({{1.0f}});
        noCore.syncChannelScales();
        SignalViewerWidget noModel(nullptr, rig.core());
        QVERIFY(!noModel.filtersWidget());
    }
};

KR_TEST_MAIN(TestSignalViewer)
#include "tst_signalviewer.moc"
