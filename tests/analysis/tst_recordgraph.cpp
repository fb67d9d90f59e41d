// The record graph on records written by EDFWriter, at an injected screen
// density: paper scale, whole-second view positions, markers and their
// selection, the wheel, what a paint reads, and the paged print of the record.

#include "GraphFixtures.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "analysis/ECGGraphic.h"
#include "analysis/GeneralDataGraphic.h"
#include "analysis/SignalCurve.h"
#include "kit/ScreenDensity.h"
#include "records/providers/EDFDataProvider.h"

#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// Pixels per millimetre on a 96 dpi screen, about 3.7795; at 50 mm/s this gives the 188.976 px/s
// the scale and view tests count with.
const double kPxPerMm96 = 96.0 / 25.4;

// Reads through a record and notes every range asked for.
class CountingProvider : public GeneralDataProvider
{
public:
    // Wraps an EDF reader opened on the same path, so the graph sees the real record while every
    // sample request passes through here.
    explicit CountingProvider(const QString &path) : m_inner(path) {}

    // Each query except the sample read forwards to the wrapped reader unchanged, so only reads
    // are observed.
    bool isValid() override { return m_inner.isValid(); }
    float getSamplingRate() override { return m_inner.getSamplingRate(); }
    float getDurationSeconds() override { return m_inner.getDurationSeconds(); }
    int getDurationSamples() override { return m_inner.getDurationSamples(); }
    int getChannelCount() override { return m_inner.getChannelCount(); }
    QStringList getChannelNames() override { return m_inner.getChannelNames(); }
    QStringList getChannelTypes() override { return m_inner.getChannelTypes(); }
    QMap<double, QString> getMarkers() override { return m_inner.getMarkers(); }
    // Logs the asked range before delegating, so the log holds one entry per channel read, in call
    // order, even when the read returns nothing.
    QList<float> getSingleChannelDataSamples(unsigned channel, unsigned from, int to) override
    {
        // Widened to qint64 so the pairs compare directly with sample numbers computed in the
        // tests.
        reads.append({qint64(from), qint64(to)});
        return m_inner.getSingleChannelDataSamples(channel, from, to);
    }

    // Public so a test can clear it just before a paint and count only what that paint asked for.
    QList<QPair<qint64, qint64>> reads;

private:
    EDFDataProvider m_inner;
};

// Columns of a rendered page where the curve lies at least `depth` pixels
// away from its baseline (the row holding most of it): spikes, one x per run
// of neighbouring columns.
QList<int> spikeColumns(const QImage &page, int depth)
{
    // A pixel counts as curve when its blue channel exceeds red by more than 50; paper, grid and
    // text are expected to fail this test.
    const auto isCurve = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.blue() - c.red() > 50;
    };
    // Baseline search: the row with the most curve pixels, sampling every fourth column to keep
    // the scan cheap; the strict comparison keeps the first row on ties, and a page with no curve
    // leaves row 0.
    int baseline = 0;
    int most = -1;
    for (int y = 0; y < page.height(); ++y) {
        int count = 0;
        for (int x = 0; x < page.width(); x += 4)
            count += isCurve(x, y) ? 1 : 0;
        if (count > most) {
            most = count;
            baseline = y;
        }
    }
    QList<int> columns;
    int runStart = -1;
    // Runs to width inclusive: at x == width the inner loop does not run, spike stays false, and a
    // run touching the right edge is still closed and recorded.
    for (int x = 0; x <= page.width(); ++x) {
        bool spike = false;
        // Stops at the first matching pixel in the column; only pixels at least depth rows from
        // the baseline count.
        for (int y = 0; x < page.width() && y < page.height() && !spike; ++y)
            spike = std::abs(y - baseline) >= depth && isCurve(x, y);
        if (spike && runStart < 0)
            runStart = x;
        if (!spike && runStart >= 0) {
            // Midpoint of the run, e.g. a run over columns 100 to 104 ends at x = 105 and yields
            // (100 + 104) / 2 = 102.
            columns.append((runStart + x - 1) / 2);
            runStart = -1;
        }
    }
    return columns;
}

} // namespace

class TestRecordGraph : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so records written in one test function stay on disk for
    // later ones; several tests write "minute" again at the same path.
    QTemporaryDir m_dir;

    // A record of `seconds` at `rate` whose channels are zero but for a value
    // of 2000 µV at the given samples.
    QString record(const QString &name, int rate, int seconds, const QList<qint64> &spikes = {}, int channels = 1)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".edf"));
        QStringList labels;
        for (int c = 0; c < channels; ++c)
            labels << QStringLiteral("CH%1").arg(c + 1);
        // The channel index is ignored, so every channel carries the same spikes; a failed write
        // yields an empty path, whose provider then reports itself invalid.
        if (!graphtest::writeRecord(path, labels, rate, seconds,
                                    [&](int, qint64 i) { return spikes.contains(i) ? 2000.0f : 0.0f; }))
            return QString();
        return path;
    }

    // Density and paper speed are set before the provider and the show, so the first layout
    // already uses them; returns nullptr when the window never gets exposed, which callers check
    // with QVERIFY.
    std::unique_ptr<GeneralDataGraphic> shownGraph(GeneralDataProvider *provider, int width, int height,
                                                   double pxPerMm = kPxPerMm96, float mmPerSecond = 50.0f)
    {
        auto graph = std::make_unique<GeneralDataGraphic>();
        graph->setPxPerMm(pxPerMm);
        graph->setMmPerSecond(mmPerSecond);
        graph->resize(width, height);
        graph->setDataProvider(provider);
        graph->show();
        if (!QTest::qWaitForWindowExposed(graph.get()))
            return nullptr;
        return graph;
    }

private slots:
    // Installs the test look and fails the whole run early if the temporary folder could not be
    // made.
    void initTestCase()
    {
        krtest::installLook();
        QVERIFY(m_dir.isValid());
    }

    // Resets the DPI probe so a probe injected by one test cannot change the density another
    // test's graph picks up.
    void cleanup() { ScreenDensity::setPhysicalDpiProbe(nullptr); }

    void paperScale_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<float>("mmPerSecond");
        QTest::addColumn<double>("pxPerSecond");
        QTest::addColumn<double>("gridPx");
        // 96 / 25.4 = 3.7795 px/mm, times 50 is 188.976 px/s and a 10 mm grid is 37.795 px; at 200
        // dpi 7.874 px/mm gives 393.701 and 78.740.
        QTest::newRow("96 dpi, 50 mm/s") << 96.0 << 50.0f << 188.976 << 37.795;
        QTest::newRow("96 dpi, 25 mm/s") << 96.0 << 25.0f << 94.488 << 37.795;
        QTest::newRow("200 dpi, 50 mm/s") << 200.0 << 50.0f << 393.701 << 78.740;
    }
    void paperScale()
    {
        QFETCH(double, dpi);
        QFETCH(float, mmPerSecond);
        QFETCH(double, pxPerSecond);
        QFETCH(double, gridPx);
        EDFDataProvider provider(record(QStringLiteral("scale"), 250, 30));
        QVERIFY(provider.isValid());
        auto graph = shownGraph(&provider, 1200, 300, dpi / 25.4, mmPerSecond);
        QVERIFY(graph);
        QVERIFY(std::abs(graph->pxPerSecond() - pxPerSecond) < 0.001);
        // Visible time is width over speed, e.g. 1200 / 188.976 is about 6.35 s.
        QVERIFY(std::abs(graph->visibleSeconds() - 1200 / pxPerSecond) < 1e-4);

        // The drawing: grid lines every 10 mm, dashed ones between, a line each second.
        graph->gridPen.setColor(Qt::red);
        graph->subGridPen.setColor(Qt::green);
        graph->secondLinePen.setColor(Qt::blue);
        graph->setGridVisible(true);
        const QImage image = graph->grab().toImage();
        QList<int> seconds;
        // Whole-second x positions inside 1200 px; at 188.976 px/s these are 188, 377, 566, and so
        // on.
        for (int t = 1; t * graph->pxPerSecond() < 1200; ++t)
            seconds << int(t * graph->pxPerSecond());
        // Second lines are checked 100 rows lower, at y = 104, while the grid checks stay at row
        // 4.
        const int y = 4; // on a dash of the dashed lines, above the labels
        for (int x : seconds)
            QCOMPARE(image.pixelColor(x, y + 100), QColor(Qt::blue));
        // The first four grid lines and the sub-grid line halfway before each; at 96 dpi i = 1
        // checks x = 37 and x = 18.
        for (int i = 1; i < 5; ++i) {
            // The second lines are drawn over the grid.
            const int gridX = int(i * gridPx);
            const int subX = int((i - 1) * gridPx + gridPx / 2);
            // Where a second line falls on the same column it wins, so that column is not checked
            // for grid colour.
            if (!seconds.contains(gridX))
                QCOMPARE(image.pixelColor(gridX, y), QColor(Qt::red));
            if (!seconds.contains(subX))
                QCOMPARE(image.pixelColor(subX, y), QColor(Qt::green));
        }
    }

    void scaleFollowsTheScreen()
    {
        // Without an injected density the screen decides; nonsense falls back to the logical DPI.
        ScreenDensity::setPhysicalDpiProbe([](const QScreen *) { return 0.0; });
        // With the probe returning 0 the physical density is unusable and the graph takes the
        // screen's logical DPI.
        GeneralDataGraphic fallback;
        fallback.setMmPerSecond(50.0f);
        fallback.resize(600, 200);
        fallback.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fallback));
        QCOMPARE(fallback.pxPerMm(), fallback.screen()->logicalDotsPerInch() / 25.4);

        ScreenDensity::setPhysicalDpiProbe([](const QScreen *) { return 120.0; });
        // A screen-change event makes the graph read the density again; 120 dpi gives 4.724 px/mm
        // and 236.2 px/s at 50 mm/s.
        QEvent change(QEvent::ScreenChangeInternal);
        QCoreApplication::sendEvent(&fallback, &change);
        QCOMPARE(fallback.pxPerMm(), 120.0 / 25.4);
        QCOMPARE(fallback.pxPerSecond(), 50.0 * 120.0 / 25.4);

        // An injected density stays.
        fallback.setPxPerMm(4.0);
        QCoreApplication::sendEvent(&fallback, &change);
        QCOMPARE(fallback.pxPerMm(), 4.0);
    }

    void shortRecordDoesNotScroll()
    {
        // 3 s at 188.976 px/s is about 567 px, less than the 1000 px shown, so the bar has no
        // range and both a set start and a forward wheel notch stay at 0.
        EDFDataProvider provider(record(QStringLiteral("short"), 250, 3));
        auto graph = shownGraph(&provider, 1000, 300);
        QVERIFY(graph);
        QCOMPARE(graph->scrollBar()->maximum(), 0);
        QCOMPARE(graph->lastViewStart(), 0);
        graph->setViewStart(1.0f);
        QCOMPARE(graph->viewStart(), 0.0);
        QWheelEvent wheel(QPointF(100, 100), graph->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(graph.get(), &wheel);
        QCOMPARE(graph->viewStart(), 0.0);
    }

    void viewPosition_data()
    {
        // 60 s in 1000 px at 50 mm/s and 96 dpi: 5.29 s in view, the last start is 55 s.
        QTest::addColumn<QString>("call");
        // Each row applies one call after the view was placed at "before", so an ignored call
        // shows up as the view staying at "before".
        QTest::addColumn<float>("argument");
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("expected");
        // Starts drop to whole seconds: 7.9 gives 7 and 55.8 gives 55, while 56 lies past the last
        // start and is ignored, as are negative starts.
        QTest::newRow("start 7.9 shows 7 s") << "start" << 7.9f << 0.0 << 7.0;
        QTest::newRow("start at the last start") << "start" << 55.0f << 0.0 << 55.0;
        QTest::newRow("start within the last second") << "start" << 55.8f << 0.0 << 55.0;
        QTest::newRow("start past the end is ignored") << "start" << 56.0f << 10.0 << 10.0;
        QTest::newRow("start far past the end is ignored") << "start" << 1e6f << 10.0 << 10.0;
        QTest::newRow("start before the record is ignored") << "start" << -3.0f << 10.0 << 10.0;
        // Centring subtracts half the 5.29 s span: 30 - 2.65 = 27.35, dropped to 27; near either
        // end the result is held to 0 or the last start 55.
        QTest::newRow("centre in the middle") << "centre" << 30.0f << 0.0 << 27.0;
        QTest::newRow("centre near the start") << "centre" << 1.0f << 20.0 << 0.0;
        QTest::newRow("centre near the end shows the last span") << "centre" << 58.0f << 0.0 << 55.0;
        QTest::newRow("centre past the end shows the last span") << "centre" << 90.0f << 0.0 << 55.0;
        // The bar counts milliseconds: 12500 gives 12 s, and 1e9 is clamped by the bar's maximum
        // to the last start.
        QTest::newRow("scroll bar at its end") << "bar" << 1e9f << 0.0 << 55.0;
        QTest::newRow("scroll bar between seconds") << "bar" << 12500.0f << 0.0 << 12.0;
    }
    void viewPosition()
    {
        QFETCH(QString, call);
        QFETCH(float, argument);
        QFETCH(double, before);
        QFETCH(double, expected);
        EDFDataProvider provider(record(QStringLiteral("minute"), 250, 60));
        auto graph = shownGraph(&provider, 1000, 300);
        QVERIFY(graph);
        // 60 - 5.29 = 54.71 s, so the last whole-second start that still shows the end is 55.
        QCOMPARE(graph->lastViewStart(), 55);
        graph->setViewStart(float(before));
        QCOMPARE(graph->viewStart(), before);
        if (call == QLatin1String("start"))
            graph->setViewStart(argument);
        else if (call == QLatin1String("centre"))
            graph->centerOn(argument);
        else
            graph->scrollBar()->setValue(int(std::min(argument, 2e9f)));
        QCOMPARE(graph->viewStart(), expected);
        // The bar always mirrors the view, at a thousand steps per second.
        QCOMPARE(graph->scrollBar()->value(), int(expected * 1000));
        // Wherever it stands, the view never leaves the end of the record unreachable.
        QVERIFY(graph->lastViewStart() + graph->visibleSeconds() >= graph->durationSeconds());
    }

    void viewStaysInsideTheRecord()
    {
        EDFDataProvider minute(record(QStringLiteral("minute"), 250, 60));
        EDFDataProvider shorter(record(QStringLiteral("twenty"), 250, 20));
        auto graph = shownGraph(&minute, 1000, 300);
        QVERIFY(graph);
        graph->setViewStart(50.0f);

        // A shorter record: the view moves back to its end, the scroll bar with it.
        graph->setDataProvider(&shorter);
        // After swapping in a 20 s record, a start of 50 s is out of range and the view and bar
        // both move to the new last start.
        QCOMPARE(graph->viewStart(), double(graph->lastViewStart()));
        QCOMPARE(graph->scrollBar()->value(), graph->lastViewStart() * 1000);

        // A slower paper speed shows more: the view keeps the end at the right edge.
        graph->setDataProvider(&minute);
        graph->setViewStart(50.0f);
        // At 25 mm/s, 94.488 px/s shows about 10.58 s, so the last start is 50 and the view at 50
        // is untouched.
        graph->setMmPerSecond(25.0f);
        QCOMPARE(graph->lastViewStart(), 50);
        QCOMPARE(graph->viewStart(), 50.0);
        // At 10 mm/s about 26.5 s fit, so the last start falls below 50 and the view is pulled
        // back to it, bar included.
        graph->setMmPerSecond(10.0f);
        QCOMPARE(graph->viewStart(), double(graph->lastViewStart()));
        QCOMPARE(graph->scrollBar()->value(), graph->lastViewStart() * 1000);

        // Without a record, and back: the bar and the view agree.
        graph->setDataProvider(nullptr);
        // With no provider the bar has no range; reattaching the record must leave bar and view in
        // agreement again.
        QCOMPARE(graph->scrollBar()->maximum(), 0);
        graph->setDataProvider(&minute);
        QCOMPARE(graph->scrollBar()->value(), int(graph->viewStart() * 1000));
    }

    void wheelMovesOneSecondPerNotch_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<double>("expected");
        // 120 units are one notch and one second; a negative angle moves forward, and -40, a third
        // of a notch, rounds to no move.
        QTest::newRow("towards the user: forward") << -120 << 11.0;
        QTest::newRow("away from the user: back") << 120 << 9.0;
        QTest::newRow("three notches forward") << -360 << 13.0;
        QTest::newRow("a fine touchpad step rounds to none") << -40 << 10.0;
    }
    void wheelMovesOneSecondPerNotch()
    {
        QFETCH(int, angle);
        QFETCH(double, expected);
        EDFDataProvider provider(record(QStringLiteral("minute"), 250, 60));
        auto graph = shownGraph(&provider, 1000, 300);
        QVERIFY(graph);
        graph->setViewStart(10.0f);
        QWheelEvent wheel(QPointF(100, 100), graph->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(graph.get(), &wheel);
        QCOMPARE(graph->viewStart(), expected);
    }

    void markers()
    {
        EDFDataProvider provider(record(QStringLiteral("markers"), 250, 60));
        auto graph = shownGraph(&provider, 1000, 300);
        QVERIFY(graph);

        // One marker per sample: the later text wins.
        graph->addMarker(-1, 500, QStringLiteral("first"), true);
        graph->addMarker(-1, 500, QStringLiteral("second"), true);
        QCOMPARE(graph->markerCount(), 1);
        QCOMPARE(graph->marker(0).text, QStringLiteral("second"));

        // Index order is sample order, whatever the order of adding.
        graph->addMarker(-1, 900, QStringLiteral("c"), false);
        graph->addMarker(-1, 100, QStringLiteral("a"), false);
        QCOMPARE(graph->markerCount(), 3);
        QCOMPARE(graph->markerSample(0), qint64(100));
        QCOMPARE(graph->markerSample(2), qint64(900));
        // Lookup needs the exact sample; a sample with no marker gives -1.
        QCOMPARE(graph->markerIndex(900), 2);
        QCOMPARE(graph->markerIndex(901), -1);
        // At the nearest sample to a time (250 Hz: 4 ms per sample; 6 ms lies halfway).
        graph->addMarkerAtTime(-1, 6, QStringLiteral("t"), false);
        QCOMPARE(graph->markerSample(0), qint64(2));

        QSignalSpy spy(graph.get(), &GeneralDataGraphic::markerSelected);
        graph->selectMarker(1);
        // Selecting the already selected index does not emit a second time.
        graph->selectMarker(1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toInt(), 1);
        // With four markers index 5 is out of range: the selection clears and -1 is emitted; index
        // 7 emits -1 again even though nothing was selected.
        graph->selectMarker(5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toInt(), -1);
        QCOMPARE(graph->selectedMarker(), -1);
        graph->selectMarker(7);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toInt(), -1);

        // Clearing keeps the selection index, for markers that are rebuilt at once.
        graph->selectMarker(2);
        graph->clearMarkers();
        QCOMPARE(graph->markerCount(), 0);
        QCOMPARE(graph->selectedMarker(), 2);
    }

    void markersNearAndInspection()
    {
        // 250 Hz at 188.98 px/s: 0.756 px per sample; 4 px are 5 samples.
        EDFDataProvider provider(record(QStringLiteral("inspect"), 250, 60, {2505}, 2));
        auto graph = shownGraph(&provider, 1000, 300);
        QVERIFY(graph);
        graph->setViewStart(10.0f);
        for (qint64 s : {2490, 2500, 2505, 2520})
            graph->addMarker(-1, s, QStringLiteral("R"), false);
        const int x = graph->sampleToX(2505);
        QCOMPARE(x, int((2505 - 2500) * graph->pxPerSecond() / 250));
        // Within 4 px of x = 3: 2500 at 0 px and 2505 in range, 2490 about 7.6 px left and 2520
        // about 15 px right are out.
        QCOMPARE(graph->markersNear(x, 4).keys(), QList<qint64>({2500, 2505}));
        // At least one sample either side.
        QCOMPARE(graph->markersNear(graph->sampleToX(2520), 0).keys(), QList<qint64>({2520}));

        qint64 sample = 0;
        double seconds = 0.0;
        QList<float> values;
        QMap<qint64, GraphMarker> near;
        // x = 3 is 3.97 samples in, giving sample 2503; the seconds come from x itself, not from
        // that sample, and values hold one entry per channel.
        graph->inspectAt(x, sample, seconds, values, near, 4);
        QCOMPARE(sample, qint64(2503));
        QVERIFY(std::abs(seconds - (10.0 + x / graph->pxPerSecond())) < 1e-9);
        QCOMPARE(values.size(), 2);
        QCOMPARE(near.keys(), QList<qint64>({2500, 2505}));

        // A graph with no provider reports sample -1, empty values and markers, and -1 for any
        // sample's x.
        GeneralDataGraphic empty;
        empty.inspectAt(x, sample, seconds, values, near, 4);
        QCOMPARE(sample, qint64(-1));
        QVERIFY(values.isEmpty() && near.isEmpty());
        QCOMPARE(empty.sampleToX(100), -1);
    }

    void clickSelectsAMarker()
    {
        EDFDataProvider provider(record(QStringLiteral("click"), 250, 60));
        auto graph = shownGraph(&provider, 1000, 300);
        QVERIFY(graph);
        for (qint64 s : {250, 500, 750})
            graph->addMarker(-1, s, QStringLiteral("R"), false);
        QSignalSpy selected(graph.get(), &GeneralDataGraphic::markerSelected);
        QSignalSpy pressed(graph.get(), &GeneralDataGraphic::onMousePressEvent);

        const int x = graph->sampleToX(500);
        // Two pixels beside the marker at 2 s is close enough to select index 1.
        QTest::mouseClick(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, 100));
        QCOMPARE(graph->selectedMarker(), 1);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.takeFirst().at(0).toInt(), 1);
        // The same marker again: no new signal.
        QTest::mouseClick(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 100));
        QCOMPARE(selected.count(), 0);

        // Elsewhere: cleared once.
        QTest::mouseClick(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 40, 100));
        QTest::mouseClick(graph.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 60, 100));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.takeFirst().at(0).toInt(), -1);
        QCOMPARE(graph->selectedMarker(), -1);
        // The press signal fires on every one of the four clicks, whatever they did to the
        // selection.
        QCOMPARE(pressed.count(), 4);
    }

    void markerAtTheRightEdgeIsDrawn_data()
    {
        // 10 px/mm at 50 mm/s in 1000 px: exactly 2 s, samples 0 .. 500 at 250 Hz.
        QTest::addColumn<qint64>("sample");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("at the right edge") << qint64(500) << true;
        QTest::newRow("one sample past it") << qint64(501) << false;
        QTest::newRow("at the left edge") << qint64(0) << true;
    }
    void markerAtTheRightEdgeIsDrawn()
    {
        QFETCH(qint64, sample);
        QFETCH(bool, drawn);
        EDFDataProvider provider(record(QStringLiteral("edge"), 250, 10));
        auto graph = shownGraph(&provider, 1000, 300, 10.0);
        QVERIFY(graph);
        QCOMPARE(graph->visibleSeconds(), 2.0);
        graph->markerPen.setColor(Qt::magenta);
        graph->addMarker(-1, sample, QString(), true);
        const QImage image = graph->grab().toImage();
        // Sample 500 lands at x = 1000, one past the last column, so its marker is expected in
        // column 999; sample 0 is in column 0.
        const int x = sample == 0 ? 0 : 999;
        QCOMPARE(image.pixelColor(x, 150) == QColor(Qt::magenta), drawn);
    }

    void paintReadsOnlyTheVisibleSpan()
    {
        // 1000 Hz and two channels so one paint must ask for exactly one range per channel.
        CountingProvider provider(record(QStringLiteral("span"), 1000, 120, {}, 2));
        QVERIFY(provider.isValid());
        auto graph = shownGraph(&provider, 1000, 300);
        QVERIFY(graph);
        graph->setViewStart(60.0f);
        // Reads made by the paint during show are dropped; only the grab's paint is counted.
        provider.reads.clear();
        graph->grab();
        QCOMPARE(provider.reads.size(), 2);
        // The last sample the view can need: 1000 × (60 + 5.29) plus one, about 65292.
        const qint64 last = qint64(1000 * (60.0 + graph->visibleSeconds())) + 1;
        for (const auto &range : provider.reads) {
            QCOMPARE(range.first, qint64(60000));
            QVERIFY2(range.second > 60000 && range.second <= last, qPrintable(QString::number(range.second)));
        }
    }

    void reducedCurveLooksTheSame_data()
    {
        // The MIT-BIH record (360 Hz) at paper speeds from 5 down to 0.2 samples a pixel.
        QTest::addColumn<double>("mmPerSecond");
        QTest::newRow("200 mm/s") << 200.0;
        QTest::newRow("50 mm/s") << 50.0;
        QTest::newRow("25 mm/s") << 25.0;
        QTest::newRow("10 mm/s") << 10.0;
    }
    void reducedCurveLooksTheSame()
    {
        QFETCH(double, mmPerSecond);
        EDFDataProvider provider(krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf")));
        QVERIFY(provider.isValid());
        // At 360 Hz and 96 dpi, 200 mm/s is 2.1 px per sample and 10 mm/s about 0.105 px, nearly
        // 9.5 samples a pixel.
        const double pxPerSample = mmPerSecond * kPxPerMm96 / provider.getSamplingRate();
        const int width = 1900;
        const QList<float> values =
            provider.getSingleChannelDataSamples(0, 36000, 36000 + int(width / pxPerSample) + 1);
        const auto render = [&](const QPolygonF &line) {
            QImage image(width, 400, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0xCC, 0x44, 0x44), 1));
            painter.drawPolyline(line);
            return image;
        };
        // 3.7795 / 50 px per unit, i.e. 50 units a millimetre.
        const double yScale = kPxPerMm96 / 50.0;
        const QPolygonF full = SignalCurve::buildFull(values.constData(), values.size(), pxPerSample, yScale, 200);
        const QPolygonF reduced = SignalCurve::build(values.constData(), values.size(), pxPerSample, yScale, 200);
        // At most four points a pixel column.
        QVERIFY(reduced.size() <= std::min<qsizetype>(full.size(), 4 * (width + 1)));
        const QImage a = render(full);
        const QImage b = render(reduced);
        int inkA = 0;
        int inkB = 0;
        int differ = 0;
        int worst = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor ca = a.pixelColor(x, y);
                const QColor cb = b.pixelColor(x, y);
                // Ink: visibly darker than the paper.
                inkA += std::min({ca.red(), ca.green(), ca.blue()}) < 192;
                inkB += std::min({cb.red(), cb.green(), cb.blue()}) < 192;
                const int d = std::max({std::abs(ca.red() - cb.red()), std::abs(ca.green() - cb.green()),
                                        std::abs(ca.blue() - cb.blue())});
                // A pixel differs when any channel moves by more than 64; the worst difference is
                // kept for the failure message.
                differ += d > 64;
                worst = std::max(worst, d);
            }
        }
        // The same pixels inked; below one in a hundred differs by more than a quarter of the scale.
        QVERIFY2(std::abs(inkA - inkB) <= inkA / 50, qPrintable(QStringLiteral("%1 / %2").arg(inkA).arg(inkB)));
        QVERIFY2(differ <= inkA / 100, qPrintable(QStringLiteral("%1 of %2, worst %3").arg(differ).arg(inkA).arg(worst)));
    }

    void printPages_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("mmPerSecond");
        QTest::addColumn<double>("pageWidths");
        QTest::addColumn<int>("pages");
        // Pages round up: 2.5 page widths need 3; at 2 Hz and 1000 mm/s a page holds one sample,
        // so 10 samples need 10 pages.
        QTest::newRow("half a page width") << 250 << 50.0f << 0.5 << 1;
        QTest::newRow("one page width") << 250 << 50.0f << 1.0 << 1;
        QTest::newRow("two and a half page widths") << 250 << 50.0f << 2.5 << 3;
        QTest::newRow("2 Hz at 1000 mm/s: one sample a page") << 2 << 1000.0f << 10.0 << 10;
    }
    void printPages()
    {
        QFETCH(int, rate);
        QFETCH(float, mmPerSecond);
        QFETCH(double, pageWidths);
        QFETCH(int, pages);
        if (!graphtest::havePdfTools())
            QSKIP("poppler-utils are not installed");

        // The record's length in whole seconds from the width of one printed page.
        GeneralDataGraphic probe;
        probe.setMmPerSecond(mmPerSecond);
        QPdfWriter probePrinter(m_dir.filePath(QStringLiteral("probe.pdf")));
        ECGGraphic::setUpPdfWriter(probePrinter);
        const double pxPerSample = probe.printPlan(&probePrinter).pxPerSecond / rate;
        const qint64 perPage = GeneralDataGraphic::samplesPerPage(probe.printPlan(&probePrinter).width, pxPerSample);
        // Floored to whole seconds and at least 1, e.g. 10 one-sample pages at 2 Hz give 5 s.
        const int seconds = std::max(1, int(std::floor(pageWidths * perPage / rate)));

        const QString name = QStringLiteral("pages-%1-%2").arg(rate).arg(pageWidths);
        EDFDataProvider provider(record(name, rate, seconds));
        QVERIFY(provider.isValid());
        GeneralDataGraphic graph;
        graph.setPxPerMm(kPxPerMm96);
        graph.setMmPerSecond(mmPerSecond);
        graph.resize(800, 300);
        graph.setDataProvider(&provider);
        // The view is put at its end before printing so the test can show printing does not move
        // it.
        graph.setViewStart(float(graph.lastViewStart()));
        const double viewStart = graph.viewStart();
        // The screen pen is copied so the colours can be compared after printing.
        const QPen signal = graph.signalPen;

        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        QPdfWriter printer(pdf);
        ECGGraphic::setUpPdfWriter(printer);
        const GeneralDataGraphic::PrintPlan plan = graph.printPlan(&printer);
        QCOMPARE(plan.samplesPerPage, perPage);
        QCOMPARE(plan.samples, qint64(seconds) * rate);
        QCOMPARE(plan.pages, qint64(pages));
        QCOMPARE(graph.print(&printer), GeneralDataGraphic::PrintResult::Printed);
        QCOMPARE(graphtest::pdfPages(pdf), pages);
        // 842 × 595 points is A4 in landscape.
        QVERIFY(graphtest::pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595 pts")));
        // The screen keeps its view and colours.
        QCOMPARE(graph.signalPen, signal);
        QCOMPARE(graph.pxPerMm(), kPxPerMm96);
        QCOMPARE(graph.viewStart(), viewStart);
        QCOMPARE(graph.scrollBar()->value(), int(viewStart * 1000));
    }

    void printShowsEverySampleOnce()
    {
        if (!graphtest::havePdfTools())
            QSKIP("poppler-utils are not installed");
        GeneralDataGraphic graph;
        graph.setMmPerSecond(50.0f);
        // 50 units a millimetre, so a 2000 µV spike is 40 mm tall on paper.
        graph.setMmPerUnit(1.0f / 50.0f);
        const QString pdf = m_dir.filePath(QStringLiteral("spikes.pdf"));
        QPdfWriter printer(pdf);
        ECGGraphic::setUpPdfWriter(printer);
        // With no record yet, the plan still gives page width and speed, enough to compute samples
        // per page.
        const GeneralDataGraphic::PrintPlan empty = graph.printPlan(&printer);
        const qint64 perPage = GeneralDataGraphic::samplesPerPage(empty.width, empty.pxPerSecond / 250);
        // Not a whole number of seconds per page: the pages do not start on seconds.
        QVERIFY(perPage % 250 != 0);

        // Spikes on the last sample of a page, the first of the next, and the last of the record.
        const int seconds = int(2.5 * perPage / 250);
        const qint64 n = qint64(seconds) * 250;
        // Spikes on both sides of each page break and on the final sample, so any sample dropped
        // or repeated at a break changes the count.
        const QList<qint64> spikes{perPage - 1, perPage, 2 * perPage - 1, 2 * perPage, n - 1};
        EDFDataProvider provider(record(QStringLiteral("spikes"), 250, seconds, spikes));
        graph.setDataProvider(&provider);
        const GeneralDataGraphic::PrintPlan plan = graph.printPlan(&printer);
        QCOMPARE(plan.pages, qint64(3));
        QCOMPARE(graph.print(&printer), GeneralDataGraphic::PrintResult::Printed);
        QCOMPARE(graphtest::pdfPages(pdf), 3);

        // Rendered at the printer's 300 dpi, a 2000 µV spike at 50 µV/mm is 40 mm (472 px) tall.
        // Each one rises within the column of its sample: the run of columns 20 mm off the
        // baseline ends there.
        const double left = printer.pageLayout().paintRectPixels(300).left() + plan.margin;
        for (int page = 0; page < 3; ++page) {
            const QImage image = graphtest::pdfPage(pdf, page + 1, 300);
            QVERIFY(!image.isNull());
            QList<int> expected;
            for (qint64 s : spikes) {
                // A spike belongs to the page given by integer division of its sample by samples
                // per page.
                if (s / perPage == page)
                    expected << int(left + (s - page * perPage) * plan.pxPerSample);
            }
            // 236 px are 20 mm at 300 dpi, half a spike's height, so only spikes, not the
            // baseline, are found.
            const QList<int> found = spikeColumns(image, 236);
            QCOMPARE(found.size(), expected.size());
            for (int i = 0; i < found.size(); ++i)
                QVERIFY2(std::abs(found[i] - expected[i]) <= 2,
                         qPrintable(QStringLiteral("page %1: spike at %2, expected %3")
                                        .arg(page + 1)
                                        .arg(found[i])
                                        .arg(expected[i])));
        }
    }

    void printWithoutARecordDoesNothing()
    {
        GeneralDataGraphic graph;
        const QString pdf = m_dir.filePath(QStringLiteral("none.pdf"));
        QPdfWriter printer(pdf);
        ECGGraphic::setUpPdfWriter(printer);
        // Printing with no record reports NoRecord and never starts a page, so no PDF file
        // appears.
        QCOMPARE(graph.print(&printer), GeneralDataGraphic::PrintResult::NoRecord);
        QVERIFY(!QFile::exists(pdf));
    }

    void samplesPerPageNeverZero_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("pxPerSample");
        QTest::addColumn<qint64>("perPage");
        // 3036 / 2.362 is about 1285.4, floored to 1285; a sample wider than the page, infinite,
        // zero-width or NaN input all give 1.
        QTest::newRow("wide page") << 3036.0 << 2.362 << qint64(1285);
        QTest::newRow("a sample wider than the page") << 3036.0 << 5905.5 << qint64(1);
        QTest::newRow("rate 0") << 3036.0 << std::numeric_limits<double>::infinity() << qint64(1);
        QTest::newRow("no width") << 0.0 << 2.0 << qint64(1);
        QTest::newRow("not a number") << 3036.0 << std::numeric_limits<double>::quiet_NaN() << qint64(1);
    }
    void samplesPerPageNeverZero()
    {
        QFETCH(double, width);
        QFETCH(double, pxPerSample);
        QFETCH(qint64, perPage);
        QCOMPARE(GeneralDataGraphic::samplesPerPage(width, pxPerSample), perPage);
        // An empty record still prints one page, exactly a page's worth is one page, and one
        // sample more makes two.
        QCOMPARE(GeneralDataGraphic::pageCount(0, perPage), qint64(1));
        QCOMPARE(GeneralDataGraphic::pageCount(perPage, perPage), qint64(1));
        QCOMPARE(GeneralDataGraphic::pageCount(perPage + 1, perPage), qint64(2));
    }
};

KR_TEST_MAIN(TestRecordGraph)
#include "tst_recordgraph.moc"
