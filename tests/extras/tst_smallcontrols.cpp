/*
 * Tests the small extras controls: FrameRateCounter's rate over its recent frames, NSlider's mouse
 * handling, clamping and painting, RoundToggle's clicks and colours, NEllipse's shape, and
 * FPSWidget's label. The counter reads time from a ManualClock, so every interval is exact and
 * each expected rate follows from the steps. Widgets are rendered to images through
 * krtest::renderWidget, and single pixels are compared with the colours the controls were given;
 * krtest helpers send the mouse presses, moves and releases. initTestCase installs the look once
 * for all tests.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "MouseEvents.h"
#include "extras/controls/FPSWidget.h"
#include "extras/controls/FrameRateCounter.h"
#include "extras/controls/NEllipse.h"
#include "extras/controls/NSlider.h"
#include "extras/controls/RoundToggle.h"

#include <QLabel>
#include <QScreen>
#include <QLayout>
#include <QSignalSpy>

namespace {

// A clock the test moves by hand.
struct ManualClock
{
    // Only the steps the tests add to it matter; the start value itself is never compared.
    qint64 now = 1700000000000;
    // The lambda holds a pointer to this clock, so the clock must outlive every call the counter
    // makes; each test declares it before the counter, so it is destroyed after it.
    std::function<qint64()> source()
    {
        return [this] { return now; };
    }
};

bool isTransparent(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).alpha() == 0;
}

} // namespace

class TestSmallControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    // Each step is the time since the previous frame (the first one's is ignored).
    void frameRateOverTheLastFrames_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<double>("rate");
        // Eleven stamps 100 ms apart make ten intervals over 1000 ms, hence 10 frames per second.
        QList<int> eleven(11, 100);
        QTest::newRow("11 frames 100 ms apart") << eleven << 10.0;
        // One stamp has no interval, so the rate is 0.
        QTest::newRow("one frame") << QList<int>{0} << 0.0;
        // Two stamps at the same millisecond count as one interval over one millisecond, giving
        // 1000.
        QTest::newRow("two frames in one millisecond") << QList<int>{0, 0} << 1000.0;
        // Two intervals over 200 ms give 10, whatever their individual lengths.
        QTest::newRow("three frames, 50 and 150 ms") << QList<int>{0, 50, 150} << 10.0;
        // After 20 steady frames a slow one: the rate spans exactly the last
        // eleven stamps (nine intervals of 100 ms and one of 1100 ms). Twelve
        // stamps would give 5.24, ten 4.74.
        QList<int> slowLast(20, 100);
        slowLast << 1100;
        QTest::newRow("a slow frame after many") << slowLast << 5.0;
    }
    void frameRateOverTheLastFrames()
    {
        QFETCH(QList<int>, steps);
        QFETCH(double, rate);
        ManualClock clock;
        FrameRateCounter counter;
        counter.setTimeSource(clock.source());
        QSignalSpy changed(&counter, &FrameRateCounter::frameRateChanged);
        for (int step : steps) {
            clock.now += step;
            counter.nextFrame();
        }
        QCOMPARE(counter.getFrameRate(), rate);
        // Every nextFrame emits frameRateChanged, the first one included, even when its rate is 0.
        QCOMPARE(changed.count(), steps.size());
        QCOMPARE(changed.last().at(0).toDouble(), rate);
    }

    void restartKeepsTheEarlierFrames()
    {
        ManualClock clock;
        FrameRateCounter counter;
        counter.setTimeSource(clock.source());
        for (int i = 0; i < 11; ++i) {
            clock.now += 100;
            counter.nextFrame();
        }
        QSignalSpy changed(&counter, &FrameRateCounter::frameRateChanged);
        // restart zeroes the rate and emits once, yet keeps the stamps: one more frame 100 ms
        // later gives 10 again, where a single stamp alone would give 0.
        counter.restart();
        QCOMPARE(counter.getFrameRate(), 0.0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toDouble(), 0.0);

        clock.now += 100;
        counter.nextFrame();
        QCOMPARE(counter.getFrameRate(), 10.0);
        // setFrameRate overrides the computed rate, is readable through the frameRate property and
        // emits like a computed change.
        counter.setFrameRate(42.5);
        QCOMPARE(counter.property("frameRate").toDouble(), 42.5);
        QCOMPARE(changed.last().at(0).toDouble(), 42.5);
    }

    // A press and a release at x on a slider over 0 ... 100 (or the given
    // range), 110 pixels wide: the marker travels 100 of them.
    void sliderFollowsTheMouse_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("position");
        // The click x maps onto the 100-pixel travel: 50 of 100 is half the range, so 50 here and
        // 15 on the range 10 ... 20.
        QTest::newRow("middle") << 110 << qint64(0) << qint64(100) << 50.0 << qint64(50);
        // 49.5 of 100 is 49.5, which rounds to 50.
        QTest::newRow("half a pixel rounds away from zero") << 110 << qint64(0) << qint64(100) << 49.5 << qint64(50);
        QTest::newRow("left of the track") << 110 << qint64(0) << qint64(100) << -7.0 << qint64(0);
        QTest::newRow("right of the track") << 110 << qint64(0) << qint64(100) << 300.0 << qint64(100);
        QTest::newRow("offset range") << 110 << qint64(10) << qint64(20) << 50.0 << qint64(15);
        // A quarter of 4000000000000 needs 64-bit arithmetic throughout; the result is
        // 1000000000000.
        QTest::newRow("wide 64-bit range")
            << 110 << qint64(0) << qint64(4000000000000LL) << 25.0 << qint64(1000000000000LL);
        // With minimum equal to maximum, every x leaves the position at the minimum.
        QTest::newRow("empty range stays at the minimum") << 110 << qint64(5) << qint64(5) << 60.0 << qint64(5);
        // Narrower than the marker: no track to travel, but no division by zero.
        QTest::newRow("squeezed below the marker width") << 8 << qint64(0) << qint64(100) << 3.0 << qint64(100);
    }
    void sliderFollowsTheMouse()
    {
        QFETCH(int, width);
        QFETCH(qint64, minimum);
        QFETCH(qint64, maximum);
        QFETCH(double, x);
        QFETCH(qint64, position);
        NSlider slider;
        // Lowers the minimum size, which is 30 x 10 by default as
        // sliderSettersKeepThePositionInRange shows, so resize can give the squeezed row its
        // 8-pixel width.
        slider.setMinimumSize(1, 1);
        slider.resize(width, 20);
        slider.setRange(minimum, maximum);
        krtest::clickAt(&slider, QPointF(x, 10));
        QCOMPARE(slider.getPosition(), position);
        // Tracking is on only between press and release, so a finished click leaves it off.
        QVERIFY(!slider.hasMouseTracking());
    }

    void sliderSignalsOfAClick()
    {
        NSlider slider;
        slider.resize(110, 20);
        QList<QPair<QString, qlonglong>> events;
        connect(&slider, &NSlider::positionChanged, this, [&](qlonglong p) { events.append({"changed", p}); });
        connect(&slider, &NSlider::positionClicked, this, [&](qlonglong p) { events.append({"clicked", p}); });

        krtest::clickAt(&slider, QPointF(50, 10));
        // The first click moves the position from 0 to 50, hence one positionChanged;
        // positionClicked comes on both the press and the release.
        const QList<QPair<QString, qlonglong>> first = {{"changed", 50}, {"clicked", 50}, {"clicked", 50}};
        QCOMPARE(events, first);

        events.clear();
        krtest::clickAt(&slider, QPointF(50, 10));
        // The same spot again leaves the position unchanged, so only the two positionClicked
        // signals arrive.
        const QList<QPair<QString, qlonglong>> again = {{"clicked", 50}, {"clicked", 50}};
        QCOMPARE(events, again);

        // A drag: tracking is on between the press and the release.
        events.clear();
        krtest::sendMouse(&slider, QEvent::MouseButtonPress, QPointF(10, 10));
        QVERIFY(slider.hasMouseTracking());
        krtest::sendMouse(&slider, QEvent::MouseMove, QPointF(30, 10));
        krtest::sendMouse(&slider, QEvent::MouseButtonRelease, QPointF(30, 10));
        QVERIFY(!slider.hasMouseTracking());
        // positionClicked fires on the press, the move and the release; positionChanged fires only
        // on the press and the move, where the value changes.
        const QList<QPair<QString, qlonglong>> drag = {
            {"changed", 10}, {"clicked", 10}, {"changed", 30}, {"clicked", 30}, {"clicked", 30}};
        QCOMPARE(events, drag);
    }

    void sliderSettersKeepThePositionInRange()
    {
        NSlider slider;
        QSignalSpy changed(&slider, &NSlider::positionChanged);
        // The position starts at 0, below the new minimum, so it is pulled up to 10 with one
        // signal.
        slider.setRange(10, 20);
        QCOMPARE(slider.getPosition(), qint64(10));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toLongLong(), 10);

        // setPosition returns the clamped value: 25 gives 20 and -3 gives 10, each a change; 10
        // again changes nothing, so the count stays at 2.
        QCOMPARE(slider.setPosition(25), qint64(20));
        QCOMPARE(slider.setPosition(-3), qint64(10));
        QCOMPARE(slider.setPosition(10), qint64(10));
        QCOMPARE(changed.count(), 2);
        // 18, then maximum 15 pulls it to 15, minimum 17 pushes it to 17, and minimum 0 brings it
        // back to 15: four more signals, six in all.
        slider.setPosition(18);
        slider.setMaximum(15);
        QCOMPARE(slider.getPosition(), qint64(15));
        slider.setMinimum(17);
        QCOMPARE(slider.getPosition(), qint64(17));
        // Past a maximum below the minimum, the next limit pulls it down again.
        slider.setMinimum(0);
        QCOMPARE(slider.getPosition(), qint64(15));
        QCOMPARE(changed.count(), 6);
        QCOMPARE(slider.getMinimum(), qint64(0));
        QCOMPARE(slider.getMaximum(), qint64(15));
        QCOMPARE(slider.minimumSize(), QSize(30, 10));
        QCOMPARE(slider.cursor().shape(), Qt::PointingHandCursor);
    }

    // Slider 110 x 20: the track spans x 5 ... 104 and y 10 ... 19; the
    // marker's left edge lies at (position - minimum) * 98 / range.
    void sliderPainting_data()
    {
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("color");
        const QColor track(0xCCCCCC), progress(0x115599), marker(0x333333), none(Qt::transparent);
        // Position 50 of 100 puts the marker's left edge at 49; the progress colour fills the
        // track to the left of it.
        QTest::newRow("progress at half") << qint64(100) << qint64(50) << QPoint(30, 15) << progress;
        QTest::newRow("track beyond it") << qint64(100) << qint64(50) << QPoint(80, 15) << track;
        QTest::newRow("track's top row") << qint64(100) << qint64(50) << QPoint(80, 10) << track;
        // The track's top row keeps the track colour even where the progress lies below it.
        QTest::newRow("progress inside the track") << qint64(100) << qint64(50) << QPoint(30, 10) << track;
        // x 54 lies inside the marker, whose left edge is at 49 here, above the track.
        QTest::newRow("marker head") << qint64(100) << qint64(50) << QPoint(54, 3) << marker;
        QTest::newRow("nothing above the track") << qint64(100) << qint64(50) << QPoint(30, 3) << none;
        QTest::newRow("no progress at the start") << qint64(100) << qint64(0) << QPoint(30, 15) << track;
        QTest::newRow("marker at the start") << qint64(100) << qint64(0) << QPoint(5, 3) << marker;
        // With minimum and maximum both 0 no marker is drawn, only the track.
        QTest::newRow("empty range: no marker") << qint64(0) << qint64(0) << QPoint(5, 3) << none;
        QTest::newRow("empty range: track") << qint64(0) << qint64(0) << QPoint(50, 15) << track;
    }
    void sliderPainting()
    {
        QFETCH(qint64, maximum);
        QFETCH(qint64, position);
        QFETCH(QPoint, point);
        QFETCH(QColor, color);
        NSlider slider;
        slider.resize(110, 20);
        slider.setMaximum(maximum);
        slider.setPosition(position);
        const QImage image = krtest::renderWidget(&slider);
        QCOMPARE(image.pixelColor(point), color);
    }

    void toggleSwitchesOnTheLeftButtonOnly_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("checked");
        // Only the left button checks the toggle; right and middle leave it unchecked and emit
        // nothing.
        QTest::newRow("left") << Qt::LeftButton << true;
        QTest::newRow("right") << Qt::RightButton << false;
        QTest::newRow("middle") << Qt::MiddleButton << false;
    }
    void toggleSwitchesOnTheLeftButtonOnly()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, checked);
        RoundToggle toggle;
        toggle.resize(40, 30);
        toggle.setUntoggledColor(QColor("#C44"));
        toggle.setToggledColor(QColor("#2A6"));
        QSignalSpy spy(&toggle, &RoundToggle::isCheckedChanged);
        krtest::clickAt(&toggle, QPointF(20, 15), button);
        QCOMPARE(toggle.getIsChecked(), checked);
        QCOMPARE(spy.count(), checked ? 1 : 0);
        // A circle of radius 14 in the middle, in the colour of the state.
        const QImage image = krtest::renderWidget(&toggle);
        // The circle in a 40 x 30 toggle is centred at (20, 15): (20, 2) is 13 away and inside,
        // while (20, 0) at 15 and (3, 15) at 17 are outside.
        QCOMPARE(image.pixelColor(20, 15), checked ? QColor("#2A6") : QColor("#C44"));
        QCOMPARE(image.pixelColor(20, 2), checked ? QColor("#2A6") : QColor("#C44"));
        QVERIFY(isTransparent(image, 20, 0));
        QVERIFY(isTransparent(image, 3, 15));
    }

    void toggleProperties()
    {
        RoundToggle toggle;
        // Default colours are red when unchecked and green when checked, and the minimum size is 4
        // x 4.
        QCOMPARE(toggle.getUntoggledColor(), QColor(Qt::red));
        QCOMPARE(toggle.getToggledColor(), QColor("green"));
        QCOMPARE(toggle.minimumSize(), QSize(4, 4));
        QSignalSpy checked(&toggle, &RoundToggle::isCheckedChanged);
        QSignalSpy colour(&toggle, &RoundToggle::toggledColorChanged);
        // Setting the state it already has emits nothing.
        toggle.setIsChecked(false);
        QCOMPARE(checked.count(), 0);
        // setProperty returns true only for a declared property, so isChecked is one; the change
        // emits once.
        QVERIFY(toggle.setProperty("isChecked", true));
        QCOMPARE(checked.count(), 1);
        toggle.setToggledColor(Qt::blue);
        // The colour setter emits on each call, even when the colour is the same, so the count is
        // 2.
        toggle.setToggledColor(Qt::blue);
        QCOMPARE(colour.count(), 2);
    }

    // NEllipse 100 x 50, red fill, blue stroke: a circle of radius 25 centred
    // at (50, 25); a stroke of 2 shrinks it to 23 (the stroke reaches 24).
    void ellipseGeometry_data()
    {
        QTest::addColumn<bool>("circle");
        QTest::addColumn<float>("stroke");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("expected");
        // With stroke 0 the circle has radius 25: (50, 1) is 24 from the centre and inside, (23,
        // 25) is 27 away and outside.
        QTest::newRow("circle top") << true << 0.f << QPoint(50, 1) << "fill";
        QTest::newRow("circle bottom") << true << 0.f << QPoint(50, 48) << "fill";
        QTest::newRow("circle left edge inside") << true << 0.f << QPoint(26, 25) << "fill";
        QTest::newRow("circle left edge outside") << true << 0.f << QPoint(23, 25) << "none";
        QTest::newRow("circle right edge outside") << true << 0.f << QPoint(76, 25) << "none";
        // (28, 3) lies within the circle's bounding square but about 31 from the centre, outside
        // the radius of 25.
        QTest::newRow("circle's box corner") << true << 0.f << QPoint(28, 3) << "none";
        // Without the circle flag the shape fills the full 100 x 50, reaching x 2 at mid-height.
        QTest::newRow("ellipse reaches the sides") << false << 0.f << QPoint(2, 25) << "fill";
        QTest::newRow("stroked top row empty") << true << 2.f << QPoint(50, 0) << "none";
        // With stroke 2, (50, 2) is 23 from the centre and on the stroke, (50, 6) is 19 away and
        // in the fill, and (24, 25) is 26 away and past the stroke.
        QTest::newRow("stroke at the top") << true << 2.f << QPoint(50, 2) << "stroke";
        QTest::newRow("fill below the stroke") << true << 2.f << QPoint(50, 6) << "fill";
        QTest::newRow("stroke at the left") << true << 2.f << QPoint(27, 25) << "stroke";
        QTest::newRow("outside the stroke") << true << 2.f << QPoint(24, 25) << "none";
    }
    void ellipseGeometry()
    {
        QFETCH(bool, circle);
        QFETCH(float, stroke);
        QFETCH(QPoint, point);
        QFETCH(QString, expected);
        NEllipse ellipse(QBrush(Qt::red), Qt::blue, stroke, 100, 50);
        ellipse.setAsCircle(circle);
        // The size stays 100 x 50 after a request for 300 x 300, so the size given at construction
        // holds.
        ellipse.resize(300, 300);
        QCOMPARE(ellipse.size(), QSize(100, 50));
        const QColor pixel = krtest::renderWidget(&ellipse).pixelColor(point);
        // Empty pixels are compared by alpha alone, painted ones by their full colour.
        if (expected == "none")
            QCOMPARE(pixel.alpha(), 0);
        else
            QCOMPARE(pixel, expected == "fill" ? QColor(Qt::red) : QColor(Qt::blue));
    }

    void ellipseDefaultsAndTinySizes()
    {
        NEllipse ellipse;
        // The widget is translucent and has no system background, so pixels outside the shape stay
        // transparent when rendered.
        QVERIFY(ellipse.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(ellipse.testAttribute(Qt::WA_NoSystemBackground));
        QCOMPARE(ellipse.brush().color(), QColor(Qt::red));
        QCOMPARE(ellipse.strokeColor(), QColor(Qt::blue));
        QCOMPARE(ellipse.strokeWidth(), 0.f);
        // Even at 20 x 10 the centre is filled and the corner is empty.
        ellipse.resize(20, 10);
        QCOMPARE(krtest::renderWidget(&ellipse).pixelColor(10, 5), QColor(Qt::red));
        QVERIFY(isTransparent(krtest::renderWidget(&ellipse), 0, 0));
    }

    // What reaches the screen: the window as the platform shows it.
    void ellipseShowsInItsWindow()
    {
        QWidget window;
        window.resize(200, 100);
        auto *ellipse = new NEllipse(&window);
        ellipse->setGeometry(50, 25, 100, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // (100, 50) is both the window centre and the ellipse centre; QTRY_COMPARE retries until
        // the platform's grab shows the red fill.
        QTRY_COMPARE(window.screen()->grabWindow(window.winId()).toImage().pixelColor(100, 50), QColor(Qt::red));
    }

    void fpsLabelFollowsOnlyWhileVisible()
    {
        ManualClock clock;
        FrameRateCounter counter;
        counter.setTimeSource(clock.source());
        // The widget's label follows the counter only while the widget is visible.
        FPSWidget fps(&counter);
        QSignalSpy counterChanged(&fps, &FPSWidget::counterChanged);
        fps.setSuffix(" fps");
        QCOMPARE(fps.layout()->itemAt(0)->alignment(), Qt::AlignRight);

        // Two stamps 50 ms apart would give 20, but the hidden widget leaves the label empty.
        clock.now += 50;
        counter.nextFrame();
        clock.now += 50;
        counter.nextFrame();
        QCOMPARE(fps.label()->text(), QString());

        fps.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fps));
        clock.now += 50;
        // Stamps at 50, 100 and 150 make two intervals over 100 ms, shown with one decimal as
        // "20.0 fps".
        counter.nextFrame();
        QCOMPARE(fps.label()->text(), QString("20.0 fps"));

        fps.hide();
        // Four stamps over 250 ms give 12, but while hidden the label keeps its last text.
        clock.now += 150;
        counter.nextFrame();
        QCOMPARE(counter.getFrameRate(), 12.0);
        QCOMPARE(fps.label()->text(), QString("20.0 fps"));

        // Another counter replaces the first; the first one no longer reaches the label.
        fps.show();
        // Created without a parent, it is deleted by hand below while it is still attached.
        auto *other = new FrameRateCounter;
        fps.setCounter(other);
        // counterChanged emits once for the new counter.
        QCOMPARE(counterChanged.count(), 1);
        QCOMPARE(fps.getCounter(), other);
        counter.setFrameRate(99);
        QCOMPARE(fps.label()->text(), QString("20.0 fps"));
        // 7.26 is shown rounded to one decimal, as "7.3 fps".
        other->setFrameRate(7.26);
        QCOMPARE(fps.label()->text(), QString("7.3 fps"));
        // A counter destroyed while attached is forgotten.
        delete other;
        // Deleting the attached counter resets the widget's counter to null.
        QCOMPARE(fps.getCounter(), nullptr);
        fps.setCounter(&counter);
        counter.setFrameRate(3);
        QCOMPARE(fps.label()->text(), QString("3.0 fps"));
    }
};

KR_TEST_MAIN(TestSmallControls)
#include "tst_smallcontrols.moc"
