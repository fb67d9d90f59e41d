// The rhythmogram: bar geometry and scrolling, value labels, the three
// display modes with excluded intervals, the spectrum window in the accent
// colour and its scrolling, tooltips, clicks and the mode menu.

#include "KrTest.h"
#include "KrUiTest.h"
#include "PaintRecorder.h"
#include "ViewFixtures.h"

#include "analysis/RhythmogrammWidget.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <cmath>

using namespace viewtest;

namespace {

const QColor kNormal("#CC8888");
const QColor kExcluded("#FF0000");
const QColor kSelected("#992222");
const QColor kAccent("#CC4444");

// The bar colour of shown position p, sampled just above the base line.
QColor barColor(const QImage &image, const RhythmogrammWidget &view, int p)
{
    // The bar's left column: a dashed mark may cover its right one.
    const int x = int(28 + (p - view.scrollOffset()) * view.barWidth());
    const int bottom = view.height() - (view.scrollBar()->isVisibleTo(&view) ? view.scrollBar()->height() : 0);
    return image.pixelColor(x, bottom - 1);
}

// Intervals around 800 ms with a little variation, none excluded.
QList<int> steady(int count, int base = 800)
{
    QList<int> rr;
    for (int i = 0; i < count; ++i)
        rr.append(base + (i * 37) % 41 - 20);
    return rr;
}

// Sends a tooltip request at the point and returns the tooltip shown.
QString tooltipAt(QWidget &view, QPoint point)
{
    // A tooltip goes a moment after it is hidden.
    QToolTip::hideText();
    QElapsedTimer waited;
    waited.start();
    while (QToolTip::isVisible() && waited.elapsed() < 3000)
        QTest::qWait(10);
    QHelpEvent help(QEvent::ToolTip, point, view.mapToGlobal(point));
    QApplication::sendEvent(&view, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestRhythmogram : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    std::unique_ptr<Experiment> model(const QList<int> &rr) { return experimentWithIntervals(dir.path(), rr); }

private slots:
    void initTestCase() { QVERIFY(prepareViews()); }

    void geometry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<int>("visible");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<int>("scrollMaximum");
        QTest::newRow("1000 intervals") << 1000 << 2 << 286 << true << 714;
        QTest::newRow("20 intervals") << 20 << 10 << 20 << false << 0;
        QTest::newRow("286 intervals just fit") << 286 << 2 << 286 << false << 0;
    }
    // Bars on a 600-pixel-wide view: their width, how many show, the scroll bar.
    void geometry()
    {
        QFETCH(int, count);
        auto e = model(steady(count));
        QVERIFY(e);
        QCOMPARE(e->filteredRRInDimension().size(), count);
        RhythmogrammWidget view;
        view.setExperiment(e.get());
        const QImage image = shownGrab(view, QSize(600, 300));
        QTEST(int(view.barWidth()), "barWidth");
        QTEST(view.visibleCount(), "visible");
        QFETCH(bool, scrolls);
        QCOMPARE(view.scrollBar()->isVisibleTo(&view), scrolls);
        if (scrolls) {
            QTEST(view.scrollBar()->maximum(), "scrollMaximum");
            QCOMPARE(view.scrollBar()->pageStep(), view.visibleCount());
        }
        // The bars as painted: one run per bar (adjacent bars share a colour
        // here, so the run spans all of them), starting at 28.
        QFETCH(int, barWidth);
        QFETCH(int, visible);
        const int y = view.height() - (scrolls ? view.scrollBar()->height() : 0) - 1;
        const auto runs = runsInRow(image, y, kAccent);
        QVERIFY(!runs.isEmpty());
        QCOMPARE(runs.first().first, 28);
        QCOMPARE(runs.last().first + runs.last().second, 28 + visible * barWidth);
    }

    // Scrolling shows later bars; the offset is clamped when the count drops.
    void scrolling()
    {
        auto e = model(steady(1000));
        RhythmogrammWidget view;
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        view.scrollBar()->setValue(714);
        QCOMPARE(view.scrollOffset(), 714);
        QImage image = grabNow(view);
        QCOMPARE(barColor(image, view, 999), kNormal); // past the spectrum window of 300
        auto shorter = model(steady(400));
        view.setExperiment(shorter.get());
        grabNow(view);
        QCOMPARE(view.scrollOffset(), 400 - 286);
        QCOMPARE(view.scrollBar()->value(), 400 - 286);
    }

    void labels_data()
    {
        QTest::addColumn<QList<int>>("rr");
        QTest::addColumn<bool>("fromMinimum");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("maximum 2345: step 250")
            << QList<int>{2000, 2100, 2345, 2200, 2300, 2050} << false
            << QStringList{"2250", "2000", "1750", "1500", "1250", "1000", "750", "500", "250"};
        QTest::newRow("maximum 48000: step 5000")
            << QList<int>{45000, 48000, 46000, 47000} << false
            << QStringList{"45K", "40K", "35K", "30K", "25K", "20K", "15K", "10K", "5K"};
        QTest::newRow("from the minimum 2000 ... 2345: step 50")
            << QList<int>{2000, 2100, 2345, 2200, 2300, 2050} << true
            << QStringList{"2300", "2250", "2200", "2150", "2100", "2050", "2000"};
    }
    // Label texts for a plot ten font heights high (the ratio of a 15-pixel
    // font on a 150-pixel plot); no label at 0.
    void labels()
    {
        QFETCH(QList<int>, rr);
        QFETCH(bool, fromMinimum);
        auto e = model(rr);
        RhythmogrammWidget view;
        view.setHeightsFromMinimum(fromMinimum);
        view.setExperiment(e.get());
        const int fh = view.textFontMetrics().height();
        shownGrab(view, QSize(600, view.contentTop() + 10 * fh));
        PaintRecorder recorder(view.size());
        record(view, recorder);
        QStringList labels;
        for (const QString &t : recorder.texts()) {
            if (t != view.title())
                labels << t;
        }
        QTEST(labels, "labels");
    }

    void labelStep_data()
    {
        QTest::addColumn<float>("range");
        QTest::addColumn<int>("step");
        QTest::newRow("2345") << 2345.0f << 250;
        QTest::newRow("48000") << 48000.0f << 5000;
        QTest::newRow("9 intervals of 1") << 9.0f << 1;
        QTest::newRow("past every step") << 9.0e6f << 50000;
    }
    // 15-pixel font, 150-pixel plot.
    void labelStep()
    {
        QFETCH(float, range);
        QTEST(RhythmogrammWidget::labelStep(range, 15, 150), "step");
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QColor>("atFive"); // colour of shown position 5
        QTest::addColumn<int>("dashedAt");  // shown position with the dashed mark, or -1
        QTest::newRow("Original") << int(Experiment::Original) << 20 << kExcluded << -1;
        QTest::newRow("Filtered") << int(Experiment::Filtered) << 19 << kAccent << 5;
        QTest::newRow("Smoothened") << int(Experiment::Smoothened) << 19 << kAccent << 5;
    }
    // Interval 5 is excluded (twice the median): a red bar in Original mode,
    // absent in the others with its neighbours closing up; the dashed mark
    // sits at the position numbered like the excluded interval.
    void modes()
    {
        QList<int> rr = steady(20);
        rr[5] = 1700;
        auto e = model(rr);
        QVERIFY(e->filteredRR().at(5) < 0);
        QFETCH(int, mode);
        RhythmogrammWidget view;
        view.setExperiment(e.get());
        view.setMode(Experiment::RhythmogrammMode(mode));
        const QImage image = shownGrab(view, QSize(600, 300));
        QTEST(int(view.values().size()), "shown");
        QFETCH(QColor, atFive);
        QCOMPARE(barColor(image, view, 5), atFive);

        PaintRecorder recorder(view.size());
        record(view, recorder);
        QList<double> dashed;
        for (const PaintOp &op : recorder.ops(PaintOp::Line)) {
            if (op.pen.style() == Qt::DashLine)
                dashed.append(op.line.x1());
        }
        QFETCH(int, dashedAt);
        if (dashedAt < 0) {
            QVERIFY(dashed.isEmpty());
        } else {
            QCOMPARE(dashed.size(), 1);
            QCOMPARE(int(dashed.first()), int(28 + dashedAt * view.barWidth() - 1));
        }

        QList<float> expected;
        for (qsizetype i = 0; i < rr.size(); ++i) {
            if (mode == Experiment::Original || i != 5)
                expected.append(i == 5 ? -rr.at(i) : rr.at(i));
        }
        if (mode == Experiment::Smoothened) {
            // A five-point moving average; the last mean repeats to the end.
            QList<float> smooth;
            for (qsizetype i = 0; i + 5 <= expected.size(); ++i) {
                float s = 0;
                for (int k = 0; k < 5; ++k)
                    s += expected.at(i + k);
                smooth.append(s / 5);
            }
            while (smooth.size() < expected.size())
                smooth.append(smooth.last());
            expected = smooth;
        }
        QCOMPARE(view.values(), expected);
    }

    // Two peaks half a millisecond apart make an interval of 0, which the
    // RR series rejects without a sign: it is excluded like a negative one,
    // red in Original mode and left out in Filtered mode.
    void zeroInterval()
    {
        QList<double> peaks = peaksOf(steady(20));
        peaks.insert(6, peaks.at(5) + 0.5);
        auto e = experimentWithPeaks(dir.path(), peaks);
        QCOMPARE(e->filteredRR().at(5), 0);
        RhythmogrammWidget view;
        view.setExperiment(e.get());
        QImage image = shownGrab(view, QSize(600, 300));
        QCOMPARE(view.values().size(), 21);
        QCOMPARE(barColor(image, view, 5), kExcluded);
        QCOMPARE(barColor(image, view, 6), kAccent);
        view.setMode(Experiment::Filtered);
        image = grabNow(view);
        QCOMPARE(view.values().size(), 20);
        QVERIFY(!view.values().contains(0.0f));
        QCOMPARE(barColor(image, view, 5), kAccent);
    }

    void spectrumWindow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("excluded"); // series index of an excluded interval, or -1
        QTest::addColumn<int>("firstAccent");
        QTest::addColumn<int>("lastAccent");
        QTest::newRow("all accepted") << int(Experiment::Original) << -1 << 100 << 399;
        QTest::newRow("Original, one excluded before") << int(Experiment::Original) << 50 << 101 << 400;
        QTest::newRow("Filtered, one excluded before") << int(Experiment::Filtered) << 50 << 100 << 399;
    }
    // With spectrum offset 100 the window's 300 accepted intervals are in the
    // accent colour; in Original mode they shift past excluded intervals.
    void spectrumWindow()
    {
        QList<int> rr = steady(500);
        QFETCH(int, excluded);
        if (excluded >= 0)
            rr[excluded] = 1700;
        auto e = model(rr);
        e->setSpectrumOffset(100);
        QCOMPARE(e->spectrumOffset(), 100);
        QFETCH(int, mode);
        RhythmogrammWidget view;
        view.setMode(Experiment::RhythmogrammMode(mode));
        view.setExperiment(e.get());
        const QImage image = shownGrab(view, QSize(28 + 500 * 2 + 10, 300));
        QCOMPARE(view.visibleCount(), int(view.values().size()));
        QFETCH(int, firstAccent);
        QFETCH(int, lastAccent);
        for (int p = 0; p < view.visibleCount(); ++p) {
            const QColor c = barColor(image, view, p);
            if (p == excluded && mode == Experiment::Original)
                QCOMPARE(c, kExcluded);
            else if (p >= firstAccent && p <= lastAccent)
                QVERIFY2(c == kAccent, qPrintable(QString::number(p)));
            else
                QVERIFY2(c == kNormal, qPrintable(QString::number(p)));
        }
    }

    // When a shorter series pulls the scroll offset back, the accent window
    // still counts only the excluded intervals left of the first bar.
    void windowAfterClampedScroll()
    {
        auto e = model(steady(1000));
        RhythmogrammWidget view;
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        view.scrollBar()->setValue(714);
        grabNow(view);
        QList<int> rr = steady(400);
        for (int i = 200; i < 210; ++i)
            rr[i] = 1700; // excluded, inside the bars shown after the clamp
        auto shorter = model(rr);
        view.setExperiment(shorter.get());
        const QImage image = view.grab().toImage(); // the first paint after the change
        QCOMPARE(view.scrollOffset(), 114);
        for (int p = 114; p < 400; ++p) {
            const QColor expected = p >= 200 && p < 210 ? kExcluded : p < 310 ? kAccent : kNormal;
            QVERIFY2(barColor(image, view, p) == expected, qPrintable(QString::number(p)));
        }
    }

    // Printing paints the bars onto the page without moving the view's own
    // scroll bar or the geometry its clicks use.
    void printLeavesScreenAlone()
    {
        auto e = model(steady(1000));
        RhythmogrammWidget view;
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        view.scrollBar()->setValue(700);
        grabNow(view);
        QImage page(3000, 1123, QImage::Format_ARGB32); // wide enough for every bar
        QPainter painter(&page);
        view.paintForPrint(&painter);
        painter.end();
        QCOMPARE(view.scrollOffset(), 700);
        QCOMPARE(view.scrollBar()->maximum(), 714);
        QCOMPARE(view.visibleCount(), 286);
        QCOMPARE(int(view.barWidth()), 2);
        QVERIFY(view.scrollBar()->isVisibleTo(&view));
    }

    // Moving the spectrum window scrolls it into view.
    void windowScrollsIntoView()
    {
        auto e = model(steady(1000));
        RhythmogrammWidget view;
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        QCOMPARE(view.scrollOffset(), 0);
        e->setSpectrumOffset(500);
        QCOMPARE(view.scrollOffset(), 500);
        QImage image = grabNow(view);
        QCOMPARE(barColor(image, view, 500), kAccent);
        e->setSpectrumOffset(100);
        grabNow(view);
        QCOMPARE(view.scrollOffset(), 100);
    }

    // Tooltip over a bar: value, unit, position; outside the bars: none.
    void tooltip()
    {
        QList<int> rr = steady(30);
        rr[3] = 812;
        auto e = model(rr);
        RhythmogrammWidget view;
        view.setDimensionRR(AmbrelCommon::MS);
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        const int w = int(view.barWidth());
        QCOMPARE(tooltipAt(view, QPoint(28 + 3 * w + 1, 200)), QStringLiteral("812.00 MS\n#3"));
        QCOMPARE(tooltipAt(view, QPoint(10, 200)), QString());              // over the labels
        QCOMPARE(tooltipAt(view, QPoint(28 + 30 * w + 2, 200)), QString()); // right of the last bar
        QCOMPARE(tooltipAt(view, QPoint(28 + 3 * w + 1, 10)), QString());   // in the header row
    }

    // A click on a bar selects it and reports its position and series
    // index; clicks outside the bars report nothing.
    void clicks()
    {
        QList<int> rr = steady(30);
        rr[2] = 1700; // excluded: in Filtered mode position 4 is interval 5
        auto e = model(rr);
        RhythmogrammWidget view;
        view.setMode(Experiment::Filtered);
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        QSignalSpy spy(&view, &RhythmogrammWidget::rrClicked);
        const int w = int(view.barWidth());
        const int y = view.height() - 5;
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(28 + 4 * w + 2, y));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 4);
        QCOMPARE(spy.at(0).at(1).toInt(), 5);
        QCOMPARE(view.selectedIndex(), 5);
        QImage image = grabNow(view);
        QCOMPARE(barColor(image, view, 4), kSelected);

        for (QPoint outside : {QPoint(28 + 29 * w + 3, y), QPoint(20, y), QPoint(28 + 4 * w + 2, 5)})
            QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, outside);
        QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(28 + 4 * w + 2, y));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(view.selectedIndex(), 5);

        // The selection comes from outside (the ECG view) as a series index.
        view.setSelectedIndex(10);
        image = grabNow(view);
        QCOMPARE(barColor(image, view, 9), kSelected);
        QCOMPARE(barColor(image, view, 4), kAccent);
    }

    // The context menu lists the modes, the current one checked, and the
    // heights switch; choosing an entry applies it.
    void modeMenu()
    {
        QList<int> rr = steady(30);
        rr[2] = 1700;
        auto e = model(rr);
        RhythmogrammWidget view;
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        QStringList seen;
        auto choose = [&seen](const QString &entry) {
            QTimer::singleShot(0, [&seen, entry] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                seen.clear();
                for (QAction *a : menu->actions()) {
                    if (!a->isSeparator())
                        seen << a->text() + (a->isChecked() ? "*" : "");
                }
                for (QAction *a : menu->actions()) {
                    if (a->text() == entry)
                        a->trigger();
                }
                menu->close();
            });
        };
        choose("Filtered");
        emit view.customContextMenuRequested(QPoint(100, 100));
        QCOMPARE(seen,
                 (QStringList{"Filtered and smoothened", "Filtered", "Original (default)*", "Show height from 0*"}));
        QCOMPARE(view.mode(), Experiment::Filtered);
        QCOMPARE(view.values().size(), 29);
        choose("Show height from 0");
        emit view.customContextMenuRequested(QPoint(100, 100));
        QCOMPARE(seen.at(1), QStringLiteral("Filtered*"));
        QVERIFY(view.heightsFromMinimum());
    }

    // Equal values with heights from the minimum draw flat bars; no model,
    // an empty series or a released model show "No data to display".
    void degenerate()
    {
        auto flat = model(QList<int>(20, 800));
        RhythmogrammWidget view;
        view.setHeightsFromMinimum(true);
        view.setExperiment(flat.get());
        const QImage image = shownGrab(view, QSize(600, 300));
        PaintRecorder recorder(view.size());
        record(view, recorder);
        QVERIFY(allFinite(recorder));
        QCOMPARE(barColor(image, view, 0), kAccent);
        const int bottom = view.height() - 1;
        QCOMPARE(image.pixelColor(28 + 5, bottom - 1), kAccent);
        QVERIFY(image.pixelColor(28 + 5, bottom - 2) != kAccent); // two pixels high

        auto none = model({});
        for (Experiment *e : {static_cast<Experiment *>(nullptr), none.get()}) {
            view.setExperiment(e);
            grabNow(view);
            record(view, recorder);
            QVERIFY(recorder.findText("No data to display"));
            QVERIFY(!view.scrollBar()->isVisibleTo(&view));
            QSignalSpy spy(&view, &RhythmogrammWidget::rrClicked);
            QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 200));
            QCOMPARE(spy.size(), 0);
            QCOMPARE(tooltipAt(view, QPoint(40, 200)), QString());
        }
    }
};

KR_TEST_MAIN(TestRhythmogram)
#include "tst_rhythmogram.moc"
