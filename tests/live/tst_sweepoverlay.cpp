/*
 * Tests the sweep's measurement overlay: how voltages and durations are worded in English and
 * Russian, the ruler a left-button drag draws, how a vertical drag is read against the trace under
 * the press, ruler and average ink against light and dark backgrounds, and the average number of
 * an averaged channel. Each test builds its own graphic with shownGraphic and reads the
 * "overlayLayer" image back. Several tests switch the language, so cleanupTestCase puts English
 * back for whatever runs next.
 */
#include "KrTest.h"
#include "SweepFixture.h"
#include "foundation/LanguageContext.h"
#include "live/SignalGraphic.h"

using namespace sweeptest;

namespace {
// Ruler ink expected on a white background; the horizontal drag test and the "light" contrast row
// both check for it.
const QColor kMeasure(0x00, 0x04, 0x82);

// Drags the ruler from `from` to `to` with the left button and waits for the overlay.
void drag(SignalGraphic &g, QPoint from, QPoint to)
{
    // The button stays pressed, so callers can read the overlay mid-drag and must send the
    // matching mouseRelease themselves.
    QTest::mousePress(&g, Qt::LeftButton, {}, from);
    QTest::mouseMove(&g, to);
}
} // namespace

class TestSweepOverlay : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { LanguageContext::setLanguage("en_US"); }

    void formatTexts_data()
    {
        QTest::addColumn<bool>("duration");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("russian");
        const auto ru = [](const char *text) { return QString::fromUtf8(text); };
        // Rows show the wording rules: below 1000 in magnitude a voltage stays in whole uV, from
        // 1000 it is mV with two decimals (-1005 gives -1.00, not -1.01); a duration stays in ms
        // up to 1000, is seconds with two decimals up to 60000, and above that is minutes and
        // whole seconds (125500 gives 2m5s). In single precision the step between floats near
        // 2147483 is 0.25, so INT_MIN / 1000 = -2147483.648 lands on -2147483.75.
        QTest::newRow("voltage -250") << false << -250 << "-250 uV" << ru("-250 мкВ");
        QTest::newRow("voltage 999") << false << 999 << "999 uV" << ru("999 мкВ");
        QTest::newRow("voltage 1500") << false << 1500 << "1.50 mV" << ru("1.50 мВ");
        QTest::newRow("voltage -1005, single precision") << false << -1005 << "-1.00 mV" << ru("-1.00 мВ");
        QTest::newRow("voltage lowest int") << false << INT_MIN << "-2147483.75 mV" << ru("-2147483.75 мВ");
        QTest::newRow("duration 1000") << true << 1000 << "1000 ms" << ru("1000 мс");
        QTest::newRow("duration 1500") << true << 1500 << "1.50 s" << ru("1.50 с");
        QTest::newRow("duration 60000") << true << 60000 << "60.00 s" << ru("60.00 с");
        QTest::newRow("duration 61000") << true << 61000 << "1m1s" << ru("1м1с");
        QTest::newRow("duration 125500") << true << 125500 << "2m5s" << ru("2м5с");
    }
    void formatTexts()
    {
        QFETCH(bool, duration);
        QFETCH(int, value);
        const auto text = [&] {
            return duration ? SignalGraphic::formatDuration(value) : SignalGraphic::formatVoltage(value);
        };
        LanguageContext::setLanguage("en_US");
        QTEST(text(), "english");
        LanguageContext::setLanguage("ru_RU");
        QTEST(text(), "russian");
    }

    void horizontalDragReadsTime()
    {
        LanguageContext::setLanguage("en_US");
        // 37.8 dots per cm at 25 mm/s and 500 Hz: 0.189 px per sample.
        auto g = shownGraphic(800, 400, 37.8);
        g->setMmPerSecond(25.0);
        g->setSamplingRate(500.0);
        g->setChannels({"ECG"});
        const double pps = g->pixelsPerSample();
        QVERIFY(std::abs(pps - 0.189) < 1e-12);
        // Worked number: 300 px / 0.189 = 1587.3, truncated to 1587 samples; 1587 * 1000 / 500 =
        // 3174 ms, shown as "3.17 s".
        const QString expected = SignalGraphic::formatDuration(int(int(300 / pps) * 1000 / 500.0));
        QCOMPARE(expected, QString("3.17 s"));

        drag(*g, QPoint(100, 200), QPoint(400, 200));
        QTRY_COMPARE(g->measurementText(), expected);
        QImage overlay = layerImage(*g, "overlayLayer");
        // Points along the level ruler between the press at x 100 and the end at x 400.
        for (int x : {101, 250, 399})
            QCOMPARE(colourAt(overlay, x, 200), kMeasure);
        // No vertical leg for a level drag.
        QVERIFY(!hasInk(overlay, QRect(95, 100, 10, 95)));
        // The text sits above the end point, haloed in the background colour.
        const QRect box(400, 150, 120, 50);
        // Halo means an opaque white pixel and ink an opaque kMeasure pixel, both searched in the
        // box above the end point.
        bool halo = false, ink = false;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = colourAt(overlay, x, y);
                halo |= c.alpha() == 255 && c == QColor(Qt::white);
                ink |= c.alpha() == 255 && c == kMeasure;
            }
        QVERIFY(halo);
        QVERIFY(ink);
        QTest::mouseRelease(g.get(), Qt::LeftButton, {}, QPoint(400, 200));

        // A click without moving leaves the ruler.
        QTest::mouseClick(g.get(), Qt::LeftButton, {}, QPoint(600, 300));
        QTest::qWait(80);
        QCOMPARE(layerImage(*g, "overlayLayer"), overlay);

        // A drag of 2 px draws nothing and wipes the previous ruler.
        drag(*g, QPoint(500, 100), QPoint(502, 102));
        QTRY_VERIFY(!hasInk(layerImage(*g, "overlayLayer"), QRect(0, 0, 800, 400)));
        QCOMPARE(g->measurementText(), QString());
        QTest::mouseRelease(g.get(), Qt::LeftButton, {}, QPoint(502, 102));

        // 3 px upwards: only the value, on a vertical leg.
        drag(*g, QPoint(500, 100), QPoint(500, 97));
        QTRY_VERIFY(g->measurementText().endsWith(" uV"));
        QTest::mouseRelease(g.get(), Qt::LeftButton, {}, QPoint(500, 97));
    }

    void verticalDragReadsTheTraceUnderThePress_data()
    {
        QTest::addColumn<double>("scaleA");
        QTest::addColumn<double>("scaleB");
        QTest::addColumn<int>("pressY");
        QTest::addColumn<QString>("reading");
        // 0.4 px per unit; baselines at 120 (A) and 280 (B); an 80 px drag.
        QTest::newRow("A at scale 1") << 1.0 << 2.0 << 125 << "200 uV";
        // Worked numbers: an 80 px drag at 0.4 px per unit is 200 units, divided by the pressed
        // trace's scale, so scale 2 reads 100, 0.5 reads 400, and -2 still reads 100; at scale 0
        // the plain 200 is shown.
        QTest::newRow("B at scale 2: half") << 1.0 << 2.0 << 270 << "100 uV";
        QTest::newRow("A at scale 2") << 2.0 << 1.0 << 110 << "100 uV";
        QTest::newRow("B at scale 0.5") << 1.0 << 0.5 << 300 << "400 uV";
        QTest::newRow("B inverted at scale -2") << 1.0 << -2.0 << 280 << "100 uV";
        QTest::newRow("B flat at scale 0: plain reading") << 1.0 << 0.0 << 280 << "200 uV";
    }
    void verticalDragReadsTheTraceUnderThePress()
    {
        LanguageContext::setLanguage("en_US");
        QFETCH(double, scaleA);
        QFETCH(double, scaleB);
        QFETCH(int, pressY);
        auto g = shownGraphic(600, 400, 40.0);
        g->setUnitsPerMm(10.0);
        g->setSamplingRate(250.0);
        g->setChannels({"A", "B"});
        g->setChannelScale(0, scaleA);
        g->setChannelScale(1, scaleB);
        // The rows' press heights are picked against these baselines, each press lying near one of
        // them.
        QCOMPARE(g->baselines(), (QList<double>{120.0, 280.0}));
        drag(*g, QPoint(300, pressY), QPoint(300, pressY - 80));
        QTRY_VERIFY(!g->measurementText().isEmpty());
        QTEST(g->measurementText(), "reading");
        QTest::mouseRelease(g.get(), Qt::LeftButton, {}, QPoint(300, pressY - 80));
    }

    void overlayInkContrastsWithTheBackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ruler");
        QTest::addColumn<QColor>("average");
        QTest::newRow("light") << QColor("#FFFFFF") << kMeasure << QColor(Qt::black);
        QTest::newRow("dark") << QColor("#222222") << QColor("#A8B4FF") << QColor(Qt::white);
    }
    void overlayInkContrastsWithTheBackground()
    {
        QFETCH(QColor, background);
        auto g = shownGraphic(600, 400, 40.0);
        g->setMmPerSecond(25.0);
        g->setSamplingRate(100.0);
        g->setChannels({"Omega"});
        // The row's background colour goes in through setColor; the expected ruler and average ink
        // are then read against it.
        g->setColor(5, background);
        g->addAverageChannel("Omega");
        g->addData(block({-250.0f}, 2));
        drag(*g, QPoint(300, 300), QPoint(500, 300));
        QTRY_VERIFY(!g->measurementText().isEmpty());
        const QImage overlay = layerImage(*g, "overlayLayer");
        // Midpoint of the ruler from x 300 to x 500.
        QTEST(colourAt(overlay, 400, 300), "ruler");
        QFETCH(QColor, average);
        bool found = false;
        // The average's number is looked for in a 200 by 40 box from the channel's baseline down;
        // both loops stop at the first pixel in the expected colour.
        const QRect number(2, int(g->baselines().at(0)), 200, 40);
        for (int y = number.top(); y <= number.bottom() && !found; ++y)
            for (int x = number.left(); x <= number.right() && !found; ++x)
                found = colourAt(overlay, x, y) == average;
        QVERIFY(found);
        QTest::mouseRelease(g.get(), Qt::LeftButton, {}, QPoint(500, 300));
    }

    void averageValueOfAVisibleChannel()
    {
        auto g = shownGraphic(600, 400, 40.0);
        g->setMmPerSecond(25.0);
        g->setSamplingRate(100.0);
        g->setChannels({"ECG", "Omega"});
        g->addAverageChannel("Omega");
        g->addAverageChannel("Omega");
        g->addData(block({0.0f, 250.0f}, 2)); // not more than the draw step: stays pending
        // Both samples of channel 1 are still pending, so drawOverlay is called by hand to render
        // the average from them.
        QCOMPARE(g->pendingSamples(1), 2);
        g->drawOverlay();
        const QRect number(2, int(g->baselines().at(1)), 200, 40);
        QVERIFY(hasInk(layerImage(*g, "overlayLayer"), number));
        // Nothing is drawn above Omega's baseline, so the ECG channel gets no average.
        QVERIFY(!hasInk(layerImage(*g, "overlayLayer"), QRect(0, 0, 600, int(g->baselines().at(1)))));

        // With Omega no longer visible its average is not drawn at all.
        g->setVisibleChannels({"ECG"});
        g->drawOverlay();
        QVERIFY(!hasInk(layerImage(*g, "overlayLayer"), QRect(0, 0, 600, 400)));

        // New channels forget the average list.
        g->setChannels({"ECG", "Omega"});
        g->drawOverlay();
        QVERIFY(!hasInk(layerImage(*g, "overlayLayer"), QRect(0, 0, 600, 400)));
    }
};

KR_TEST_MAIN(TestSweepOverlay)
#include "tst_sweepoverlay.moc"
