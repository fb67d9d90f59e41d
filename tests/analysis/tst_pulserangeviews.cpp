// The pulse-range views: the bars of the statistics view (axis, slots,
// labels, tooltip, title) and the live button on a real calculator.

#include "KrTest.h"
#include "KrUiTest.h"
#include "PaintRecorder.h"
#include "RecordPageRig.h"
#include "ViewFixtures.h"

#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/ProgramPages.h"
#include "analysis/PulseRangeStatsViewer.h"
#include "analysis/PulseRangeViewer.h"
#include "app/window/CorvaneMainWindow.h"
#include "foundation/AppFlags.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "live/PageDevice.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace viewtest;

namespace {

using MaxMin = QList<QPair<int, int>>;

QList<PulseRangeSample> samplesOf(const QList<QPair<int, int>> &maxMin)
{
    QList<PulseRangeSample> samples;
    for (const auto &p : maxMin) {
        PulseRangeSample s;
        s.max = p.first;
        s.min = p.second;
        samples.append(s);
    }
    return samples;
}

// The value axis: the vertical grid-pen line (x, top .. bottom).
QLineF valueAxis(const PaintRecorder &recorder, const QColor &grid)
{
    for (const PaintOp &op : recorder.ops(PaintOp::Line)) {
        if (op.pen.color() == grid && op.line.x1() == op.line.x2())
            return op.line;
    }
    return QLineF();
}

// The view painted at 300 x 300 into the recorder; the height of its plot
// (the length of its value axis).
double paintedPlot(PulseRangeStatsViewer &view, PaintRecorder &recorder)
{
    shownGrab(view, QSize(300, 300));
    record(view, recorder);
    return std::abs(valueAxis(recorder, view.gridLinePen().color()).dy());
}

// One calculator step on the intervals (none: a range of 0, 0).
void step(PulseRangeCalculator &calculator, const QList<float> &rr)
{
    for (float v : rr)
        calculator.addValue(v);
    QTimer *timer = calculator.findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
}

bool sameIcon(const QIcon &a, const QIcon &b)
{
    return a.pixmap(24, 24).toImage() == b.pixmap(24, 24).toImage();
}

} // namespace

class TestPulseRangeViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(prepareViews()); }
    void cleanup() { CalcBloodPressure = false; }

    void axis_data()
    {
        QTest::addColumn<int>("largestMax");
        QTest::addColumn<qint64>("top");
        QTest::newRow("64") << 64 << qint64(70);
        QTest::newRow("95") << 95 << qint64(100);
        QTest::newRow("70") << 70 << qint64(70);
        QTest::newRow("71") << 71 << qint64(80);
        QTest::newRow("180") << 180 << qint64(180);
        QTest::newRow("2147483640") << 2147483640 << qint64(2147483640);
        QTest::newRow("2147483647: past the int range") << 2147483647 << qint64(2147483650);
    }
    // The value axis runs to 70 at least, else to the largest maximum
    // rounded up to tens: a bar of that maximum takes max / top of the plot.
    void axis()
    {
        QFETCH(int, largestMax);
        QFETCH(qint64, top);
        QCOMPARE(qint64(PulseRangeStatsViewer::axisTop(largestMax)), top);
        PulseRangeStatsViewer view;
        view.setValues(samplesOf({{largestMax / 2, 30}, {largestMax, 40}}));
        PaintRecorder recorder(QSize(300, 300));
        const double plot = paintedPlot(view, recorder);
        QVERIFY(plot > 100);
        const QList<QRectF> bars = rectsIn(recorder, PulseRangeStatsViewer::maxBrushColor);
        QCOMPARE(bars.size(), 2);
        QVERIFY2(std::abs(bars.at(1).height() - plot * largestMax / double(top)) < 1e-6,
                 qPrintable(QString::number(bars.at(1).height() / plot)));
        const QStringList texts = recorder.texts();
        if (top <= 1000) // a grid step of 10 or a few doublings of it meets the top
            QVERIFY(texts.contains(QString::number(top)));
        QVERIFY(!texts.contains(QString::number(top + 10)) && !texts.contains(QString::number(top + 20)));
    }

    // Maxima no pulse can have (the chart may be fed from anywhere) still
    // paint at once: the grid step doubles to a few lines over the plot, with
    // rising values, and the bars stay inside it.
    void hugeMaxima_data()
    {
        QTest::addColumn<MaxMin>("pairs");
        QTest::newRow("2147483647") << MaxMin{{2147483647, 0}};
        QTest::newRow("2147483640") << MaxMin{{2147483640, 0}};
        QTest::newRow("beside ordinary ranges") << MaxMin{{95, 62}, {2147483647, 2147483647}, {80, 60}};
    }
    void hugeMaxima()
    {
        QFETCH(MaxMin, pairs);
        PulseRangeStatsViewer view;
        view.setValues(samplesOf(pairs));
        PaintRecorder recorder(QSize(300, 300));
        const double plot = paintedPlot(view, recorder);
        QVERIFY(plot > 100);
        const QList<QRectF> bars = rectsIn(recorder, PulseRangeStatsViewer::maxBrushColor);
        QCOMPARE(bars.size(), pairs.size());
        for (const QRectF &bar : bars)
            QVERIFY(bar.height() >= 0 && bar.height() <= plot + 1e-6);
        const QFontMetrics fm(view.textFont());
        const int wX = fm.horizontalAdvance("XXX");
        QList<qint64> grid; // the value labels, right-aligned left of the axis
        for (const PaintOp &op : recorder.ops(PaintOp::Text)) {
            if (std::abs(op.point.x() + fm.horizontalAdvance(op.text) - (wX - 1)) < 2)
                grid.append(op.text.toLongLong());
        }
        QVERIFY(!grid.isEmpty());
        QVERIFY(grid.size() <= plot / fm.height() + 1);
        for (qsizetype i = 0; i < grid.size(); ++i)
            QVERIFY(grid.at(i) > 0 && grid.at(i) == (i + 1) * grid.first());
    }

    void slotLayout_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("labelled");
        QTest::newRow("5 samples") << 5 << true;
        QTest::newRow("40 samples") << 40 << false;
    }
    // Five samples in 300 pixels get slots of wX + 4 (28 with a 24-pixel
    // "XXX") and bars two pixels narrower with their values and numbers; 40
    // samples share the room, bars of 4 pixels, without texts.
    void slotLayout()
    {
        QFETCH(int, count);
        QList<QPair<int, int>> pairs;
        for (int i = 0; i < count; ++i)
            pairs.append({90 + i % 7, 55 + i % 5});
        PulseRangeStatsViewer view;
        view.setValues(samplesOf(pairs));
        shownGrab(view, QSize(300, 300));
        PaintRecorder recorder(view.size());
        record(view, recorder);
        const int wX = QFontMetrics(view.textFont()).horizontalAdvance("XXX");
        const double slot = std::min(double(wX + 4), (300.0 - wX - 2) / count);
        const QList<QRectF> bars = rectsIn(recorder, PulseRangeStatsViewer::maxBrushColor);
        QCOMPARE(bars.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(bars.at(i).x(), wX + 3 + i * slot);
            QCOMPARE(bars.at(i).width(), double(count == 5 ? wX + 2 : 4));
        }
        // Texts inside the plot (values) and under it (numbers); the value
        // grid's labels lie left of the bars.
        QFETCH(bool, labelled);
        QStringList values, numbers;
        const double base = valueAxis(recorder, view.gridLinePen().color()).p2().y();
        for (const PaintOp &op : recorder.ops(PaintOp::Text)) {
            if (op.point.x() < wX + 3 || op.text == view.title())
                continue;
            (op.point.y() > base ? numbers : values) << op.text;
        }
        if (!labelled) {
            QVERIFY(values.isEmpty() && numbers.isEmpty());
            return;
        }
        QCOMPARE(numbers, (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(values.size(), 10);
        for (int i = 0; i < count; ++i) {
            QVERIFY(values.contains(QString::number(pairs.at(i).first)));
            QVERIFY(values.contains(QString::number(pairs.at(i).second)));
        }
    }

    // A maximum only a little above the minimum is written above its bar
    // in the bar's pen colour; a tall one inside the bar in white, also in
    // the dark theme.
    void maxValuePlace()
    {
        StyleHelper::Instance()->selectTheme("dark");
        PulseRangeStatsViewer view;
        view.setValues(samplesOf({{68, 66}, {120, 50}}));
        shownGrab(view, QSize(300, 300));
        PaintRecorder recorder(view.size());
        record(view, recorder);
        const QList<QRectF> bars = rectsIn(recorder, PulseRangeStatsViewer::maxBrushColor);
        const PaintOp *close = recorder.findText("68");
        QVERIFY(close);
        QCOMPARE(close->pen.color(), PulseRangeStatsViewer::maxPenColor);
        QVERIFY(close->point.y() <= bars.at(0).top());
        const PaintOp *tall = recorder.findText("120");
        QVERIFY(tall);
        QCOMPARE(tall->pen.color(), QColor(Qt::white));
        QVERIFY(tall->point.y() > bars.at(1).top());
        StyleHelper::Instance()->selectTheme("light");
    }

    void tooltipAndTitle()
    {
        PulseRangeStatsViewer view;
        QCOMPARE(view.toolTip(), QString());
        view.setValues(samplesOf({{95, 62}, {101, 70}}));
        QCOMPARE(view.toolTip(), QStringLiteral("<b>95/62</b><br><b>101/70</b><br>"));
        PulseRangeSample third;
        third.max = 88;
        third.min = 60;
        view.addValue(third);
        QVERIFY(view.toolTip().endsWith("<b>88/60</b><br>"));
        view.clear();
        QCOMPARE(view.toolTip(), QString());

        QCOMPARE(view.title(), QStringLiteral("Pulse variation"));
        CalcBloodPressure = true;
        QCOMPARE(view.title(), QStringLiteral("Blood pressure"));
        // The title label takes it when the view is shown.
        shownGrab(view, QSize(300, 200));
        QCOMPARE(view.findChild<QLabel *>("subtext")->text(), QStringLiteral("Blood pressure"));
    }

    // ------------------------------------------------------------ live button

    // A calculated range shows max/min and the range icon; a range with
    // minimum 0 shows "-/-" and the off icon.
    void liveRange()
    {
        PulseRangeCalculator calculator;
        calculator.start(60);
        PulseRangeViewer viewer(&calculator);
        QCOMPARE(viewer.text(), QStringLiteral("-/-"));
        QVERIFY(sameIcon(viewer.icon(), PulseRangeViewer::noRangeIcon()));
        QVERIFY(viewer.menuPanel());
        QCOMPARE(viewer.menu()->actions().size(), 1);

        step(calculator, {800, 1000, 600});
        QCOMPARE(viewer.text(), QStringLiteral("100/60"));
        QVERIFY(sameIcon(viewer.icon(), PulseRangeViewer::rangeIcon()));
        QVERIFY(!sameIcon(PulseRangeViewer::rangeIcon(), PulseRangeViewer::noRangeIcon()));
        const QString time = calculator.history().last().time.toString("HH:mm");
        QCOMPARE(viewer.rangeLabel()->text(), "<i>" + time + "</i> 100/60<br/>");

        step(calculator, {});
        QCOMPARE(viewer.text(), QStringLiteral("-/-"));
        QVERIFY(sameIcon(viewer.icon(), PulseRangeViewer::noRangeIcon()));
        QCOMPARE(viewer.statsViewer()->values().size(), 1); // the 0 range is not listed

        // In the dark theme the icon is drawn white.
        StyleHelper::Instance()->selectTheme("dark");
        QCOMPARE(krtest::inkOf(viewer.icon()).lightness(), 255);
        StyleHelper::Instance()->selectTheme("light");
        QCOMPARE(krtest::inkOf(viewer.icon()).lightness(), 0);
    }

    // Fifteen ranges, three with minimum 0: the menu lists the ten newest
    // others, newest first, and the bars are numbered from the newest.
    void liveHistory()
    {
        PulseRangeCalculator calculator;
        calculator.start(60);
        PulseRangeViewer viewer(&calculator);
        for (int i = 0; i < 15; ++i) {
            if (i == 3 || i == 8 || i == 12)
                step(calculator, {});
            else
                step(calculator, {float(900 - 20 * i), float(1200 - 10 * i)});
        }
        const QList<PulseRangeSample> history = calculator.history();
        QCOMPARE(history.size(), 15);
        QList<PulseRangeSample> expected;
        QStringList lines;
        for (int i = 14; i >= 0 && expected.size() < 10; --i) {
            if (history.at(i).min == 0)
                continue;
            expected.append(history.at(i));
            lines << QStringLiteral("<i>%1</i> %2/%3<br/>")
                         .arg(history.at(i).time.toString("HH:mm"))
                         .arg(history.at(i).max)
                         .arg(history.at(i).min);
        }
        QCOMPARE(expected.size(), 10);
        QCOMPARE(expected.last().max, history.at(2).max); // ranges 14 ... 2 without 12, 8, 3
        const QList<PulseRangeSample> listed = viewer.statsViewer()->values();
        QCOMPARE(listed.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(listed.at(i).max, expected.at(i).max);
            QCOMPARE(listed.at(i).min, expected.at(i).min);
        }
        QCOMPARE(viewer.rangeLabel()->text(), lines.join(QString()));

        // Bar 1 is the newest range.
        PulseRangeStatsViewer *stats = viewer.statsViewer();
        stats->resize(600, 300);
        PaintRecorder recorder(stats->size());
        record(*stats, recorder);
        const QList<QRectF> bars = rectsIn(recorder, PulseRangeStatsViewer::maxBrushColor);
        QCOMPARE(bars.size(), 10);
        const double base = valueAxis(recorder, stats->gridLinePen().color()).p2().y();
        QList<double> numberAt(11, -1.0); // x of the numbers under the plot
        for (const PaintOp &op : recorder.ops(PaintOp::Text)) {
            if (op.point.y() > base && op.text.toInt() >= 1 && op.text.toInt() <= 10)
                numberAt[op.text.toInt()] = op.point.x();
        }
        for (int n = 1; n <= 10; ++n)
            QVERIFY(numberAt.at(n) >= bars.at(n - 1).left() && numberAt.at(n) < bars.at(n - 1).right());
        QVERIFY(bars.at(0).height() > bars.at(9).height()); // the newest has the highest maximum here
    }

    // Without a calculator the button stays bare.
    void bareButton()
    {
        PulseRangeViewer viewer(nullptr);
        QCOMPARE(viewer.text(), QString());
        QVERIFY(viewer.icon().isNull());
        QVERIFY(!viewer.menuPanel());
        QVERIFY(!viewer.statsViewer());
        QVERIFY(viewer.menu()->actions().isEmpty());
        viewer.showRange(0, 0); // safe all the same
    }

    // The button with its menu open, listing ten ranges.
    void screenshot()
    {
        PulseRangeCalculator calculator;
        calculator.start(60);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *viewer = new PulseRangeViewer(&calculator);
        layout->addWidget(viewer, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        for (int i = 0; i < 12; ++i) {
            const float base = 760 + 40 * std::sin(i * 0.9);
            step(calculator, {base - 90 - 7 * (i % 4), base, base + 140 + 11 * (i % 3)});
        }
        shownGrab(host, QSize(560, 340));
        viewer->menu()->popup(viewer->mapToGlobal(QPoint(0, viewer->height())));
        QTest::qWait(50);
        QVERIFY(viewer->menu()->isVisible());
        QVERIFY(krtest::saveScreenshots(&host, "pulse-range-viewer-menu"));
        viewer->menu()->close();
    }

    // The program's device page holds the viewer in its bottom panel, on the
    // model's live calculator, as the program installs its pages.
    void viewerOnTheDevicePage()
    {
        analysistest::RecordPageRig rig(false);
        PulseRangeCalculator *live = rig.model->pulseRangeCalculator;
        QVERIFY(live);
        ProgramPages::install();
        auto *window = new CorvaneMainWindow(rig.model.release(), nullptr);
        ProgramPages::uninstall();
        QCoreApplication::processEvents();
        auto *page = qobject_cast<PageDevice *>(window->devicePage());
        QVERIFY(page);
        auto *viewer = qobject_cast<PulseRangeViewer *>(page->pulseRangeButton());
        QVERIFY(viewer);
        QCOMPARE(viewer->calculator(), live);
        QVERIFY(page->bottomPanel()->isAncestorOf(viewer));
        QVERIFY(qobject_cast<PageAmbrelViewRecord *>(window->recordPage()));
        delete window; // and the model with it
    }
};

KR_TEST_MAIN(TestPulseRangeViews)
#include "tst_pulserangeviews.moc"
