/*
 * Exercises SignalGraphic, a sweeping signal display, through its public setters and through the
 * pixels it leaves in its sweep image and named child layers. The paper scale comes from dots per
 * centimetre, which is read from the screen, taken from an installed probe or set directly. It is
 * combined with mm per second, units per mm and sampling rate into pixels per sample, a draw step
 * and the number of samples across. Samples enter through addData, wait in per-channel buffers
 * capped at twice the samples across, and are drawn once more than a draw step is pending. Later
 * groups cover pausing, montages, annotations, static mode, wheel signals and screenshots of a
 * recorded ECG.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "SweepFixture.h"
#include "kit/StyleHelper.h"
#include "live/SignalGraphic.h"

#include <QFontMetrics>
#include <QScreen>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace sweeptest;

namespace {

// The sweep cursor colour the tests expect, both just ahead of the pen and at a static-mode cursor
// on the time layer.
const QColor kCursor(0x1C, 0x45, 0x9A);

double g_probeDpi = 0;
// Reports g_probeDpi for any screen, so a test decides the physical DPI the display sees.
double probe(const QScreen *)
{
    return g_probeDpi;
}

// The sample index of the reference beat nearest to a time.
int beatNear(double seconds)
{
    // Returns -1 when the shared data file cannot be opened, and also when it holds no data rows.
    QFile file(krtest::sharedDataPath("mitdb-100/100-beats.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int best = -1;
    double bestDistance = 1e9;
    file.readLine(); // header
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        // Rows with fewer than two fields, such as a blank last line, are skipped.
        if (fields.size() < 2)
            continue;
        // Column 1 is the beat time in seconds and column 0 its sample index; the strict < keeps
        // the first of two equally near beats.
        const double distance = std::abs(fields.at(1).toDouble() - seconds);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = fields.at(0).toInt();
        }
    }
    return best;
}

double dpcOf(double dpi)
{
    // Divides by 2.54 rounded to float, the way the expectations below were worked out; for 96 dpi
    // this gives about 37.795 dots per cm, a hair above 96 / 2.54 in double.
    return dpi / double(2.54f);
}

// A display of one channel with a whole number of pixels per sample:
// dotsPerCm 40 (4 px per mm), 10 units per mm (0.4 px per unit).
std::unique_ptr<SignalGraphic> pixelGraphic(int width, int height, double mmPerSecond, double rate,
                                            const QStringList &names = {"A"})
{
    // For example, at 25 mm/s and 50 Hz: 25 mm × 4 px is 100 px per second, and over 50 samples
    // that is 2 px per sample.
    auto g = shownGraphic(width, height, 40.0);
    g->setMmPerSecond(mmPerSecond);
    g->setUnitsPerMm(10.0);
    g->setSamplingRate(rate);
    g->setChannels(names);
    return g;
}

} // namespace

class TestSignalGraphic : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { krtest::installLook(); }
    // Runs after every test function, so a probe installed by one test never reaches the next.
    void cleanup() { SignalGraphic::setPhysicalDpiProbe(nullptr); }

    // ------------------------------------------------------------ paper scale

    void scaleTable_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("mmPerSecond");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("pixelsPerSample");
        QTest::addColumn<int>("drawStep");
        QTest::addColumn<int>("samplesAcross");
        // Expectations worked out from the injected DPI with 2.54 in single precision.
        QTest::newRow("25 mm/s, 500 Hz, 96 dpi") << 96.0 << 25.0 << 500.0 << 1000 << 0.188976381 << 11 << 5291;
        // 100 mm/s at about 37.795 dots per cm is 377.95 px per second, about 3.02 px per sample
        // at 125 Hz; 1000 / 3.0236 is 330.7, truncated to 330.
        QTest::newRow("100 mm/s, 125 Hz, 96 dpi: steps") << 96.0 << 100.0 << 125.0 << 1000 << 3.023622093 << 2 << 330;
        // The float 2.54 makes 100 dpi about 39.3700793 dots per cm, so 1200 / 0.787401587 comes
        // out just under 1524 and truncates to 1523.
        QTest::newRow("50 mm/s, 250 Hz, 100 dpi") << 100.0 << 50.0 << 250.0 << 1200 << 0.787401587 << 3 << 1523;
        // The slowest row: at 0.0197 px per sample, a draw needs 102 samples and 1920 px hold
        // 97535.
        QTest::newRow("10 mm/s, 2000 Hz, 100 dpi") << 100.0 << 10.0 << 2000.0 << 1920 << 0.019685040 << 102 << 97535;
        QTest::newRow("25 mm/s, 1000 Hz, 300 dpi") << 300.0 << 25.0 << 1000.0 << 1500 << 0.295275595 << 7 << 5079;
    }
    void scaleTable()
    {
        QFETCH(double, dpi);
        QFETCH(double, mmPerSecond);
        QFETCH(double, rate);
        QFETCH(int, width);
        auto g = shownGraphic(width, 300, dpcOf(dpi));
        // Dots per cm set directly within the usable range is kept exactly.
        QCOMPARE(g->dotsPerCm(), dpcOf(dpi));
        g->setMmPerSecond(mmPerSecond);
        g->setSamplingRate(rate);
        QFETCH(double, pixelsPerSample);
        // Compared within 1e-8 rather than exactly because the expectations are rounded to nine
        // decimals; the message shows the value found.
        QVERIFY2(std::abs(g->pixelsPerSample() - pixelsPerSample) < 1e-8, qPrintable(QString::number(g->pixelsPerSample(), 'g', 12)));
        QTEST(g->drawStep(), "drawStep");
        QTEST(g->visibleSamples(), "samplesAcross");
        // 10 mm per centimetre: the span across is the width in mm over the speed.
        QCOMPARE(g->visibleSeconds(), 10.0 * width / g->dotsPerCm() / mmPerSecond);
    }

    void visibleSecondsFollowSpeedAndWidth()
    {
        auto g = shownGraphic(800, 300, 40.0);
        QSignalSpy spy(g.get(), &SignalGraphic::visibleSecondsChanged);
        g->setMmPerSecond(25.0); // 800 px = 200 mm = 8 s
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.last().first().toDouble(), 8.0);
        g->setMmPerSecond(25.0);
        g->setUnitsPerMm(20.0);
        QCOMPARE(spy.size(), 1); // unchanged span, no notice
        // The span is recomputed after the resize is handled, hence the wait; 1000 px is 250 mm,
        // or 10 s at 25 mm/s.
        g->resize(1000, 300);
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(spy.last().first().toDouble(), 10.0);
    }

    void gridAtTrueCentimetres()
    {
        // 50 dots per cm, 25 mm/s: grid lines every 50 px, second marks every 125 px.
        auto g = shownGraphic(600, 220, 50.0);
        g->setMmPerSecond(25.0);
        // Colour slot 3 is what grid lines take and slot 0 what second marks take, as the checks
        // below show.
        g->setColor(3, QColor("#00FF00"));
        g->setColor(0, QColor("#0000FF"));
        const QImage grid = layerImage(*g, "gridLayer");
        const int y = 20; // between horizontal lines (0, 25 dashed, 50)
        // Multiples of 50 px that are not second marks show the grid colour, x 0 included.
        for (int x : {0, 50, 100, 150, 200, 300, 350, 400, 450, 550})
            QCOMPARE(colourAt(grid, x, y), QColor("#00FF00"));
        // Where a second mark falls on a grid line, at 250 and 500, the second mark's colour wins.
        for (int x : {125, 250, 375, 500})
            QCOMPARE(colourAt(grid, x, y), QColor("#0000FF"));
        // Columns between lines stay white.
        for (int x : {10, 40, 60, 90, 130, 260})
            QCOMPARE(colourAt(grid, x, y), QColor(Qt::white));
    }

    void unusableDpiFallsBackToLogical_data()
    {
        QTest::addColumn<double>("dpi");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0;
        QTest::newRow("infinity") << inf;
        QTest::newRow("minus infinity") << -inf;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("below 30") << 29.0;
        QTest::newRow("above 1000") << 1001.0;
    }
    void unusableDpiFallsBackToLogical()
    {
        // The test's own time limit proves that no grid loop runs without end.
        QFETCH(double, dpi);
        const double logical = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        // For an unusable value, dotsPerCmForDpi takes its second argument instead, and 96 dpi
        // when that is unusable too.
        QCOMPARE(SignalGraphic::dotsPerCmForDpi(dpi, logical), dpcOf(logical));
        QCOMPARE(SignalGraphic::dotsPerCmForDpi(dpi, dpi), dpcOf(96.0));

        // The probe is installed before fromScreen is created and shown, so its reading sees the
        // bad DPI.
        g_probeDpi = dpi;
        SignalGraphic::setPhysicalDpiProbe(probe);
        SignalGraphic fromScreen;
        fromScreen.resize(640, 300);
        fromScreen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fromScreen));
        fromScreen.setMmPerSecond(25.0);
        fromScreen.setSamplingRate(500.0);
        QCOMPARE(fromScreen.dotsPerCm(), dpcOf(logical));
        QVERIFY(!layerImage(fromScreen, "gridLayer").isNull());

        // Dots per cm set from the same bad DPI is also replaced by the logical screen's scale,
        // and the span stays finite.
        auto injected = shownGraphic(640, 300, dpi / 2.54);
        injected->setMmPerSecond(25.0);
        QCOMPARE(injected->dotsPerCm(), dpcOf(logical));
        QVERIFY(std::isfinite(injected->visibleSeconds()));
    }

    void plausibleDpiIsUsed_data()
    {
        QTest::addColumn<double>("dpi");
        // 30 and 1000 are both accepted, so the range is inclusive at each end; 29 and 1001 fail
        // in the test above.
        QTest::newRow("30") << 30.0;
        QTest::newRow("100") << 100.0;
        QTest::newRow("1000") << 1000.0;
    }
    void plausibleDpiIsUsed()
    {
        QFETCH(double, dpi);
        QCOMPARE(SignalGraphic::dotsPerCmForDpi(dpi, 96.0), dpcOf(dpi));
    }

    void paperScaleFollowsTheScreen()
    {
        SignalGraphic g;
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Without a probe, dots per cm comes from the window's own screen.
        QCOMPARE(g.dotsPerCm(), dpcOf(g.screen()->physicalDotsPerInch()));
        g.setMmPerSecond(25.0);
        g.setUnitsPerMm(10.0);
        g.setSamplingRate(500.0);

        // The window lands on a screen of another density.
        g_probeDpi = 200.0;
        SignalGraphic::setPhysicalDpiProbe(probe);
        // Simulates a move to another screen with the event Qt sends when a window changes screen;
        // the widget then reads the probe again.
        QEvent change(QEvent::ScreenChangeInternal);
        QCoreApplication::sendEvent(&g, &change);
        QCOMPARE(g.dotsPerCm(), dpcOf(200.0));
        // pixels per sample = mm/s × 0.1 cm per mm × dots per cm / rate: at 200 dpi that is about
        // 78.74 dots per cm, 196.85 px per second and 0.394 px per sample.
        QCOMPARE(g.pixelsPerSample(), 25.0 * 0.1 * dpcOf(200.0) / 500.0);
        // At 10 units per mm one unit is 0.1 mm, which is dots per cm / 100 pixels.
        QCOMPARE(g.pixelsPerUnit(), dpcOf(200.0) / 100.0);
        QCOMPARE(g.visibleSamples(), int(600 / g.pixelsPerSample()));

        // An injected value stays.
        g.setDotsPerCm(50.0);
        g_probeDpi = 300.0;
        // Once setDotsPerCm has been called, screen changes no longer override it.
        QCoreApplication::sendEvent(&g, &change);
        QCOMPARE(g.dotsPerCm(), 50.0);
    }

    void unusableScaleValuesAreIgnored_data()
    {
        QTest::addColumn<int>("setter");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const char *names[] = {"mm per second", "units per mm", "sampling rate"};
        // Each of the three setters gets zero, a negative value, infinity and NaN, twelve rows in
        // all.
        for (int setter = 0; setter < 3; ++setter) {
            QTest::addRow("%s 0", names[setter]) << setter << 0.0;
            QTest::addRow("%s -5", names[setter]) << setter << -5.0;
            QTest::addRow("%s inf", names[setter]) << setter << inf;
            QTest::addRow("%s NaN", names[setter]) << setter << nan;
        }
    }
    void unusableScaleValuesAreIgnored()
    {
        QFETCH(int, setter);
        QFETCH(double, value);
        // Starts at 2 px per sample and 0.4 px per unit.
        auto g = pixelGraphic(400, 200, 25.0, 50.0);
        const double pps = g->pixelsPerSample();
        const double ppu = g->pixelsPerUnit();
        const double span = g->visibleSeconds();
        if (setter == 0)
            g->setMmPerSecond(value);
        else if (setter == 1)
            g->setUnitsPerMm(value);
        else
            g->setSamplingRate(value);
        // All three derived values must be unchanged, and a block must still be drawn afterwards.
        QCOMPARE(g->pixelsPerSample(), pps);
        QCOMPARE(g->pixelsPerUnit(), ppu);
        QCOMPARE(g->visibleSeconds(), span);
        g->addData(block({10.0f}, 50));
        QVERIFY(waitDrawn(*g));
    }

    // ------------------------------------------------------------ buffers and redraw pacing

    void buffersStayBounded()
    {
        auto g = pixelGraphic(200, 100, 25.0, 50.0, {"A", "B"}); // 2 px per sample, 100 across
        const int across = g->visibleSamples();
        QCOMPARE(across, 100);
        // Far more than fits, before any redraw can run.
        g->addData(block({1.0f, 2.0f}, 5 * across));
        // Each channel keeps at most twice the samples across, 200 of the 500 sent, so 300 per
        // channel, 600 in all, are dropped.
        QCOMPARE(g->pendingSamples(0), 2 * across);
        QCOMPARE(g->pendingSamples(1), 2 * across);
        for (int i = 0; i < 3 * across; ++i)
            g->addData(block({1.0f, 2.0f}, 1));
        // Each further single sample pushes one out per channel: 300 more each, 1200 dropped in
        // total, which is 2 × 6 × 100.
        QCOMPARE(g->pendingSamples(0), 2 * across);
        QCOMPARE(g->droppedSamples(), quint64(2 * 6 * across));
        // A redraw draws only what fits across.
        QVERIFY(waitDrawn(*g));
        QCOMPARE(g->pendingSamples(1), 0);
        // The redraw draws 100 of the 200 pending per channel, and the other 100 each count as
        // dropped: 1200 + 200 = 1400.
        QCOMPARE(g->droppedSamples(), quint64(2 * 7 * across));

        // A narrower display keeps fewer samples.
        g->resize(100, 100);
        // At 100 px the display holds 50 across, so the cap becomes 100 per channel.
        QTRY_COMPARE(g->visibleSamples(), 50);
        g->addData(block({1.0f, 2.0f}, 150));
        QCOMPARE(g->pendingSamples(0), 100);
    }

    // Samples received at one rate are never drawn on the time axis of
    // another: a rate change (the device restarted with new settings) drops
    // what was not drawn yet; the same rate set again keeps it.
    void rateChangeDropsUndrawnSamples_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("kept");
        QTest::newRow("same rate") << 50.0 << 30;
        QTest::newRow("lower rate") << 25.0 << 0;
        QTest::newRow("higher rate") << 100.0 << 0;
    }
    void rateChangeDropsUndrawnSamples()
    {
        QFETCH(double, rate);
        QFETCH(int, kept);
        auto g = pixelGraphic(400, 200, 25.0, 50.0, {"A", "B"});
        // No redraw can run between addData and the rate change, so all 30 samples per channel are
        // still pending at that point.
        g->addData(block({40.0f, -40.0f}, 30));
        g->setSamplingRate(rate);
        QCOMPARE(g->pendingSamples(0), kept);
        QCOMPARE(g->pendingSamples(1), kept);
        // repaint() paints at once, so kept samples, if any, reach the sweep image without
        // waiting.
        g->repaint();
        QCOMPARE(hasInk(g->sweepImage(), g->sweepImage().rect()), kept > 0);
    }

    void nothingDrawnUntilMoreThanDrawStep()
    {
        auto g = shownGraphic(800, 200, dpcOf(96.0));
        g->setMmPerSecond(25.0);
        g->setSamplingRate(500.0);
        g->setChannels({"ECG"});
        // The same scale as the first scale-table row, so the draw step is 11.
        QCOMPARE(g->drawStep(), 11);
        g->addData(block({100.0f}, 6));
        // 6 + 5 = 11 pending, exactly the draw step, which is not yet enough to draw.
        g->addData(block({100.0f}, 5));
        QTest::qWait(80); // four times the redraw delay
        g->repaint();
        QCOMPARE(g->pendingSamples(0), 11);
        QCOMPARE(g->sweepPosition(), 0.0);
        QVERIFY(!hasInk(g->sweepImage(), g->sweepImage().rect()));

        // The 12th sample exceeds the step, so all 12 are drawn at once.
        g->addData(block({100.0f}, 1));
        QVERIFY(waitDrawn(*g));
        QCOMPARE(g->sweepPosition(), 12 * g->pixelsPerSample());
        QVERIFY(hasInk(g->sweepImage(), g->sweepImage().rect()));
    }

    // ------------------------------------------------------------ pixels of the sweep image

    void constantLandsAtItsHeight_data()
    {
        QTest::addColumn<double>("unitsPerMm");
        QTest::addColumn<double>("scale");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("pixelsUp"); // at 4 px per mm
        // pixels up = value × scale × 4 px per mm / units per mm: 100 × 1 × 4 / 10 = 40.
        QTest::newRow("100 at 10/mm: 1 cm") << 10.0 << 1.0 << 100.0f << 40;
        // -50 × 2 × 4 / 10 = -40, below the baseline.
        QTest::newRow("-50 at 10/mm, scale 2: 1 cm down") << 10.0 << 2.0 << -50.0f << -40;
        QTest::newRow("250 at 50/mm: 5 mm") << 50.0 << 1.0 << 250.0f << 20;
        QTest::newRow("250 at 50/mm, scale 0.5") << 50.0 << 0.5 << 250.0f << 10;
        // A value far off the display is expected along row 0, the top edge.
        QTest::newRow("far above: top edge") << 10.0 << 1.0 << 1.0e6f << 1000;
    }
    void constantLandsAtItsHeight()
    {
        QFETCH(double, unitsPerMm);
        QFETCH(double, scale);
        QFETCH(float, value);
        QFETCH(int, pixelsUp);
        auto g = pixelGraphic(400, 200, 25.0, 50.0);
        g->setUnitsPerMm(unitsPerMm);
        g->setChannelScale(0, scale);
        const double base = g->baselines().value(0);
        QCOMPARE(base, 100.0); // 0.75 of 200 / 1.5, on a 2.5 mm step
        g->addData(block({value}, 60));
        QVERIFY(waitDrawn(*g));
        const int row = std::max(0, int(base) - pixelsUp);
        const QImage &img = g->sweepImage();
        // x 20, 61 and 100 all lie within the 120 px that 60 samples at 2 px cover.
        for (int x : {20, 61, 100})
            QCOMPARE(colourAt(img, x, row), QColor("#115599"));
        // The rows just below and above must be empty, so the trace is a thin line at the expected
        // height.
        QVERIFY(!hasInk(img, QRect(10, row + 2, 100, 3)));
        QVERIFY(!hasInk(img, QRect(10, row - 4, 100, 3)));
    }

    void stripAheadOfThePenIsCleared()
    {
        // 2 px per sample across 200 px; baseline 50; 0.4 px per unit.
        auto g = pixelGraphic(200, 100, 25.0, 50.0);
        const QImage &img = g->sweepImage();
        // Baseline 50 at 0.4 px per unit: 50 units rise 20 px to row 30, -50 falls to row 70 and
        // -25 to row 60.
        const int rowA = 30, rowB = 70, rowC = 60;
        const QColor trace("#115599");
        // A whole sweep at level A.
        g->addData(block({50.0f}, 100));
        QVERIFY(waitDrawn(*g));
        // 100 samples at 2 px fill the 200 px exactly.
        QCOMPARE(g->sweepPosition(), 200.0);
        QCOMPARE(colourAt(img, 150, rowA), trace);

        // After each block: the pen stands at `end`, everything at row A up to it
        // was cleared, the cursor follows, and the old trace beyond it stays.
        const auto checkSweep = [&](double end, int newX, int newRow) {
            QVERIFY(waitDrawn(*g));
            QCOMPARE(g->sweepPosition(), end);
            // Row A is blank from x 0 through the pen.
            QVERIFY(!hasInk(img, QRect(0, rowA, int(end) + 1, 1)));
            // The cursor stands one pixel ahead of the pen.
            QCOMPARE(colourAt(img, int(end) + 1, rowA), kCursor);
            QCOMPARE(colourAt(img, newX, newRow), trace);
            for (int x : {int(end) + 2, int(end) + 3, 150, 199})
                QCOMPARE(colourAt(img, x, rowA), trace);
        };
        // 20 samples at B: the strip ahead wraps to the left edge and is cleared there.
        g->addData(block({-50.0f}, 20));
        // After the wrap the 20 samples run from x 0 to 38, 19 steps of 2 px.
        checkSweep(38.0, 20, rowB);
        // 20 samples at C without a wrap: only the strip ahead is cleared.
        g->addData(block({-25.0f}, 20));
        // 20 more samples move the pen 40 px, from 38 to 78.
        checkSweep(78.0, 60, rowC);
        // The B trace left of the new strip survives.
        QCOMPARE(colourAt(img, 20, rowB), trace);
        // The previous cursor was wiped with the strip.
        QVERIFY(!hasInk(img, QRect(39, 0, 1, 40)));
    }

    void stepDrawing_data()
    {
        QTest::addColumn<bool>("antialiased");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<double>("rate"); // at 50 mm/s and 4 px per mm
        QTest::addColumn<bool>("steps");
        // Steps are expected only for plain drawing in raw mode at 4 px per sample; antialiasing,
        // non-raw mode, or exactly 1 px per sample give slanted lines.
        QTest::newRow("plain, raw, 4 px per sample") << false << true << 50.0 << true;
        QTest::newRow("antialiased, raw, 4 px") << true << true << 50.0 << false;
        QTest::newRow("plain, not raw, 4 px") << false << false << 50.0 << false;
        QTest::newRow("antialiased, not raw, 4 px") << true << false << 50.0 << false;
        QTest::newRow("plain, raw, exactly 1 px") << false << true << 200.0 << false;
    }
    void stepDrawing()
    {
        QFETCH(bool, antialiased);
        QFETCH(bool, raw);
        QFETCH(double, rate);
        // 50 mm/s at 4 px per mm is 200 px per second: 4 px per sample at 50 Hz, 1 px at 200 Hz.
        auto g = pixelGraphic(300, 200, 50.0, rate);
        g->setAntialiasing(antialiased);
        g->setRawGraphicMode(raw);
        QCOMPARE(g->baselines().value(0), 100.0);
        // Ten samples at 0 (row 100), then a jump to 100 units (row 60).
        QList<float> samples(10, 0.0f);
        samples += QList<float>(10, 100.0f);
        g->addData({samples});
        QVERIFY(waitDrawn(*g));
        double x = 0;
        for (int i = 0; i < 10; ++i)
            x += g->pixelsPerSample();
        // c is the x of the 11th sample, where the jump happens: 40 at 4 px per sample, 10 at 1
        // px.
        const int c = int(x);
        const int width = std::max(1, int(g->pixelsPerSample()));
        // A step rises at the end of the sample; a slanted line crosses the sample's own columns.
        QFETCH(bool, steps);
        // Rows 62 to 97 lie strictly between the two levels, rows 100 and 60.
        QCOMPARE(!hasInk(g->sweepImage(), QRect(c, 62, width, 36)), steps);
        // The wider band, which takes in both levels and two spare columns, always has ink.
        QVERIFY(hasInk(g->sweepImage(), QRect(c, 58, width + 2, 44)));
    }

    void penTable_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("colours");
        QTest::newRow("ECG") << QStringList{"ECG"} << QStringList{"#cc4444"};
        QTest::newRow("other, ECG, other") << QStringList{"I", "ECG", "II"}
                                           << QStringList{"#115599", "#cc4444", "#119999"};
        // X, Y and Z take their own colours, and a, after them, still gets the first palette
        // colour.
        QTest::newRow("axes skip the palette")
            << QStringList{"X", "Y", "Z", "a", "b", "c", "d"}
            << QStringList{"#bd1414", "#20bd14", "#0019d6", "#115599", "#119999", "#119944", "#885544"};
        // Only the exact name ECG is matched: ecg takes the palette, and lowercase x is no axis.
        QTest::newRow("letter case counts") << QStringList{"ecg", "x"} << QStringList{"#115599", "#119999"};
        // Six palette colours; the seventh channel starts over with the first.
        QTest::newRow("palette wraps after six")
            << QStringList{"1", "2", "3", "4", "5", "6", "7"}
            << QStringList{"#115599", "#119999", "#119944", "#885544", "#991155", "#661199", "#115599"};
    }
    void penTable()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, colours);
        auto g = pixelGraphic(300, 400, 25.0, 50.0, names);
        // Zero values keep each trace on its baseline, where the colour is read at x 50.
        g->addData(block(QList<float>(names.size(), 0.0f), 60));
        QVERIFY(waitDrawn(*g));
        QCOMPARE(g->baselines().size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(colourAt(g->sweepImage(), 50, int(g->baselines().at(i))).name(), colours.at(i));
        // Each call starts the palette again.
        g->setChannels({"again"});
        g->addData(block({0.0f}, 60));
        QVERIFY(waitDrawn(*g));
        QCOMPARE(colourAt(g->sweepImage(), 50, int(g->baselines().at(0))).name(), QString("#115599"));
    }

    void hidingAChannelSpreadsTheRest()
    {
        auto g = pixelGraphic(300, 500, 25.0, 50.0, {"A", "B", "C"});
        g->setBaselineLayout(0); // plain spacing, no snapping
        g->setChannelScale(2, 2.0);
        g->setVisibleChannels({"A", "B", "C"});
        // Checks for n baselines at height / (n + 0.5) × (0.75 + i): with 500 px and three
        // channels about 107.1, 250 and 392.9; with two, 150 and 350.
        const auto spread = [&g](int n) {
            const QList<double> b = g->baselines();
            if (b.size() != n)
                return false;
            for (int i = 0; i < n; ++i)
                if (std::abs(b.at(i) - 500 / (n + 0.5) * (0.75 + i)) > 1e-9)
                    return false;
            return true;
        };
        QVERIFY(spread(3));
        g->setVisibleChannels({"A", "C"});
        QCOMPARE(g->visibleChannels(), (QStringList{"A", "C"}));
        QVERIFY(spread(2));
        // C's scale stays tied to its index among all channels, not to its position among the
        // visible ones.
        QCOMPARE(g->channelScale(2), 2.0);

        g->addData(block({25.0f, 25.0f, 25.0f}, 60));
        QVERIFY(waitDrawn(*g));
        const QImage &img = g->sweepImage();
        // A keeps the first palette colour at scale 1 (10 px up), C the third at scale 2 (20 px up).
        QCOMPARE(colourAt(img, 50, int(g->baselines().at(0) - 10)).name(), QString("#115599"));
        QCOMPARE(colourAt(img, 50, int(g->baselines().at(1) - 20)).name(), QString("#119944"));
        // At scale 1, C would sit 10 px up; an empty pixel there confirms its scale of 2.
        QVERIFY(!img.pixelColor(50, int(g->baselines().at(1) - 10)).alpha());
    }

    void firstTimeLabelLeavesRoomFromTheLeft_data()
    {
        QTest::addColumn<double>("mmPerSecond"); // at 4 px per mm
        QTest::newRow("100 px per second") << 25.0;
        QTest::newRow("40 px per second") << 10.0;
        QTest::newRow("20 px per second") << 5.0;
        QTest::newRow("12 px per second") << 3.0;
    }
    void firstTimeLabelLeavesRoomFromTheLeft()
    {
        QFETCH(double, mmPerSecond);
        auto g = shownGraphic(600, 200, 40.0);
        g->setMmPerSecond(mmPerSecond);
        QFont font;
        font.setPixelSize(16);
        const QFontMetrics metrics(font);
        // The width of 00:00 plus one pixel in a 16 px font, the size the labels are expected to
        // use.
        const int gap = metrics.horizontalAdvance("00:00") + 1;
        // Pixels per second at 4 px per mm.
        const double P = mmPerSecond * 4.0;
        int first = 1;
        // The first whole-second mark whose x reaches the gap carries the first label, so slower
        // speeds push it to a later second.
        while (first * P < gap)
            ++first;
        // The label is drawn 3 px right of its mark.
        const int labelX = int(first * P) + 3;
        const QImage text = layerImage(*g, "textLayer");
        // A zero-width band, ascent high, with the text baseline 3 px above the bottom edge;
        // adjusted() widens it to the span being checked.
        const QRect band(0, 200 - 3 - metrics.ascent(), 0, metrics.ascent() + 1);
        QVERIFY(!hasInk(text, band.adjusted(0, 0, labelX, 0)));
        QVERIFY(hasInk(text, band.adjusted(labelX, 0, labelX + gap, 0)));
    }

    void timeLabelsCutByTheEdgeAreLeftOut()
    {
        // 100 px per second: marks at 100 .. 500; the label at 503 would not fit in 520 px.
        auto g = shownGraphic(520, 200, 40.0);
        g->setMmPerSecond(25.0);
        const QImage text = layerImage(*g, "textLayer");
        QFont font;
        font.setPixelSize(16);
        // Top of a 16 px label whose bottom sits 3 px above the bottom edge.
        const int top = 200 - 3 - QFontMetrics(font).height();
        // The label of the 4 s mark, drawn from x 403, is present.
        QVERIFY(hasInk(text, QRect(403, top, 60, 20)));
        QVERIFY(!hasInk(text, QRect(500, top, 20, 20)));
        g->resize(600, 200);
        // At 600 px the label fits, and it appears once the resize has been handled.
        QTRY_VERIFY(hasInk(layerImage(*g, "textLayer"), QRect(500, top, 60, 20)));
    }

    // ------------------------------------------------------------ pause

    void pauseShowsAStillImage()
    {
        auto g = pixelGraphic(200, 100, 25.0, 50.0);
        auto *sweep = g->findChild<QWidget *>("sweepLayer");
        g->addData(block({50.0f}, 30));
        QVERIFY(waitDrawn(*g));
        // copy() detaches from the live sweep image, which keeps changing.
        const QImage before = g->sweepImage().copy();
        g->setPaused(true);
        QVERIFY(g->isPaused());
        QVERIFY(!sweep->isVisible());
        QVERIFY(g->findChild<QWidget *>("stillLayer")->isVisible());
        // The still layer shows exactly the sweep as it was at the pause.
        QCOMPARE(layerImage(*g, "stillLayer"), before);

        // Samples keep being drawn into the hidden sweep.
        g->addData(block({-50.0f}, 30));
        QVERIFY(waitDrawn(*g));
        QVERIFY(g->sweepImage() != before);
        QCOMPARE(layerImage(*g, "stillLayer"), before);

        g->setPaused(false);
        QVERIFY(sweep->isVisible());
        QVERIFY(!g->findChild<QWidget *>("stillLayer")->isVisible());
        // The overlay stays above the still image.
        const QObjectList children = g->children();
        // Later siblings paint over earlier ones, so the overlay's higher child index keeps it on
        // top.
        QVERIFY(children.indexOf(g->findChild<QWidget *>("overlayLayer")) >
                children.indexOf(g->findChild<QWidget *>("stillLayer")));
    }

    void resizeWhilePausedResumes()
    {
        auto g = pixelGraphic(200, 100, 25.0, 50.0);
        g->setPaused(true);
        QSignalSpy resized(g.get(), &SignalGraphic::onResized);
        // A resize is expected to end the pause; onResized marks that the resize was handled.
        g->resize(300, 120);
        QTRY_COMPARE(resized.size(), 1);
        QVERIFY(!g->isPaused());
        QVERIFY(g->findChild<QWidget *>("sweepLayer")->isVisible());
        QVERIFY(!g->findChild<QWidget *>("stillLayer")->isVisible());
        // A later pause takes a fresh still image.
        g->setPaused(true);
        QVERIFY(g->findChild<QWidget *>("stillLayer")->isVisible());
    }

    // ------------------------------------------------------------ montage, annotations, static mode

    void montageDerivesItsChannels_data()
    {
        QTest::addColumn<int>("g1");
        QTest::addColumn<int>("g2");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("pixelsUp"); // sources 30 and 10 units, 0.4 px per unit
        // Sources 30 and 10: the difference of 20 units is 8 px at 0.4 px per unit.
        QTest::newRow("difference") << 0 << 1 << 1.0 << 0.0 << 8;
        // 20 × 2 + 10 = 50 units, 20 px; the offset is added after scaling.
        QTest::newRow("difference, scale and offset") << 0 << 1 << 2.0 << 10.0 << 20;
        // Index 5 is past the two channels, so it counts as absent: 10 + 40 = 50 units, 20 px.
        QTest::newRow("second source out of range") << 1 << 5 << 1.0 << 40.0 << 20;
        // Without a second source the first alone is shown: 30 units, 12 px.
        QTest::newRow("no second source") << 0 << -1 << 1.0 << 0.0 << 12;
        // An invalid first source gives a flat zero at the baseline, despite scale 3 and offset
        // 50.
        QTest::newRow("first source out of range: zero") << 7 << 0 << 3.0 << 50.0 << 0;
    }
    void montageDerivesItsChannels()
    {
        QFETCH(int, g1);
        QFETCH(int, g2);
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(int, pixelsUp);
        auto g = pixelGraphic(300, 200, 25.0, 50.0, {"A", "B"});
        g->setMontage({MontageChannel("M", g1, g2, 0, 0, 0, scale, 1, offset)});
        // The montage replaces the visible channels with its own names.
        QCOMPARE(g->visibleChannels(), QStringList{"M"});
        g->addData(block({30.0f, 10.0f}, 60));
        QVERIFY(waitDrawn(*g));
        QCOMPARE(colourAt(g->sweepImage(), 60, int(g->baselines().at(0)) - pixelsUp).name(), QString("#115599"));
    }

    void mismatchedChannelsDoNotCrash()
    {
        auto g = pixelGraphic(300, 200, 25.0, 50.0, {"A", "B"});
        // More montage channels than the display has pens for: the extra ones are not drawn.
        g->setMontage({MontageChannel("M1", 0, -1, 0, 0, 0, 1, 1, 0), MontageChannel("M2", 1, -1, 0, 0, 0, 1, 1, 0),
                       MontageChannel("M3", 0, 1, 0, 0, 0, 1, 1, 0)});
        g->addData(block({30.0f, 10.0f, 5.0f}, 60));
        QVERIFY(waitDrawn(*g));
        // A source channel shorter than the first.
        g->addData({QList<float>(60, 1.0f), QList<float>(3, 1.0f)});
        QVERIFY(waitDrawn(*g));
        g->setMontage({});
        // Channels cleared while buffers remain.
        g->clearChannels();
        g->addData(block({1.0f, 2.0f}, 60));
        QVERIFY(waitDrawn(*g));
        // Only the sweep cursor, at the left edge.
        QVERIFY(!hasInk(g->sweepImage(), g->sweepImage().rect().adjusted(3, 0, 0, 0)));
        // A block with fewer channels fills only the first buffers.
        g->setChannels({"A", "B"});
        g->addData(block({1.0f}, 60));
        QCOMPARE(g->pendingSamples(1), 0);
        QVERIFY(waitDrawn(*g));
    }

    void annotations()
    {
        auto g = pixelGraphic(400, 200, 25.0, 50.0); // 100 px per second
        const QColor mark(0xCC, 0x33, 0x00);
        // Placed by time on the time layer: the mark is expected at x 248, with its text to the
        // left between 146 and 246 and nothing from 260 rightwards.
        g->addAnnotationAt("Mark", 2500);
        QImage time = layerImage(*g, "timeLayer");
        QCOMPARE(colourAt(time, 248, 150), mark);
        QVERIFY(hasInk(time, QRect(146, 5, 100, 30)));
        QVERIFY(!hasInk(time, QRect(260, 0, 140, 200)));

        // At the pen, on the sweep image.
        g->addData(block({0.0f}, 100));
        QVERIFY(waitDrawn(*g));
        // addAnnotation marks the pen's position on the sweep image, just left of 200.
        g->addAnnotation("Here");
        QCOMPARE(colourAt(g->sweepImage(), 198, 150), mark);

        // clearTimeLayer removes the annotation placed by time.
        g->clearTimeLayer();
        QVERIFY(!hasInk(layerImage(*g, "timeLayer"), QRect(0, 0, 400, 200)));
    }

    void staticModeDrawsFromTheLeftWithoutCursor()
    {
        auto g = pixelGraphic(400, 200, 25.0, 50.0);
        g->setStaticMode(true);
        // 40 samples at 2 px reach x 80.
        g->addData(block({50.0f}, 40));
        QVERIFY(waitDrawn(*g));
        g->addData(block({-50.0f}, 20)); // redrawn from x = 0, the rest cleared
        QVERIFY(waitDrawn(*g));
        const QImage &img = g->sweepImage();
        // -50 × 0.4 = 20 px below baseline 100, which is row 120.
        QCOMPARE(colourAt(img, 20, 120).name(), QString("#115599"));
        // The first block's trace beyond the second block is gone.
        QVERIFY(!hasInk(img, QRect(45, 0, 355, 200)));

        // 1.5 s at 100 px per second puts the cursor at x 150 on the time layer.
        g->setCursorSeconds(1.5);
        QCOMPARE(g->cursorSeconds(), 1.5);
        QCOMPARE(colourAt(layerImage(*g, "timeLayer"), 150, 10), kCursor);
        // Negative times are clamped to 0.
        g->setCursorSeconds(-3);
        QCOMPARE(g->cursorSeconds(), 0.0);
    }

    void wheelReportsDeltaAndModifiers()
    {
        auto g = pixelGraphic(200, 100, 25.0, 50.0);
        QSignalSpy spy(g.get(), &SignalGraphic::onWheelEvent);
        // One notch down (-120) with Ctrl held.
        QWheelEvent wheel(QPointF(50, 50), g->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(g.get(), &wheel);
        QCOMPARE(spy.size(), 1);
        // The signal carries the vertical delta and two flags; with only Ctrl held the first is
        // true and the second false.
        QCOMPARE(spy.last(), (QList<QVariant>{-120, true, false}));
    }

    // ------------------------------------------------------------ screenshots

    void screenshotsOfARecordedEcg()
    {
        const int rate = kRecordedEcgRate;
        const int seconds = 12;
        // The device page shows the core's filtered blocks.
        const QList<QList<float>> signal = recordedEcg(seconds);
        QCOMPARE(signal.size(), 2);

        SignalGraphic g; // the screen's own paper scale
        g.resize(1600, 600);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        applyThemeColours(g);
        // Colours are applied again whenever StyleHelper reports a change, so a change of look
        // during the test recolours the display.
        connect(StyleHelper::Instance(), &StyleHelper::changed, &g, [&g] { applyThemeColours(g); });
        g.setMmPerSecond(25);
        g.setUnitsPerMm(50);
        g.setSamplingRate(rate);
        g.setAntialiasing(true);
        g.setRawGraphicMode(false);
        g.setChannels({"ECG", "V5"});

        feedInBlocks(g, signal, rate);
        // Waits until no more than one draw step stays pending, the most that may remain undrawn.
        QTRY_VERIFY(g.pendingSamples(0) <= g.drawStep());
        // The pen is expected past 60% of the 1600 px width but short of its edge.
        QVERIFY(g.sweepPosition() > 0.6 * 1600 && g.sweepPosition() < 1600);

        // A ruler from the baseline before one QRS up to its R wave, past the QRS.
        const int r = beatNear(7.5);
        QVERIFY(r > 0);
        const double pps = g.pixelsPerSample();
        const double base = g.baselines().at(0);
        const auto yOf = [&](int i) { return int(base - signal.at(0).at(i) * g.pixelsPerUnit()); };
        // x is the sample index × pixels per sample; the ruler starts an eighth of a second before
        // the beat, at the signal level there, and ends an eighth after it, at the beat's own
        // level.
        const QPoint start(int((r - rate / 8) * pps), yOf(r - rate / 8));
        const QPoint end(int((r + rate / 8) * pps), yOf(r));
        QTest::mousePress(&g, Qt::LeftButton, {}, start);
        QTest::mouseMove(&g, end);
        // The ruler text appears once the move is handled; it is expected to join two values with
        // ", " and end in ms.
        QTRY_VERIFY(g.measurementText().contains(", "));
        QVERIFY(g.measurementText().endsWith(" ms"));
        QVERIFY(krtest::saveScreenshots(&g, "sweep-running"));

        g.setPaused(true);
        // While paused, one more second is drawn into the hidden sweep, and the second screenshot
        // shows the still image.
        g.addData({signal.at(0).mid(0, rate), signal.at(1).mid(0, rate)});
        QVERIFY(waitDrawn(g));
        QVERIFY(krtest::saveScreenshots(&g, "sweep-paused"));
        // Releasing only now keeps the ruler held through both screenshots.
        QTest::mouseRelease(&g, Qt::LeftButton, {}, end);
    }
};

KR_TEST_MAIN(TestSignalGraphic)
#include "tst_signalgraphic.moc"
