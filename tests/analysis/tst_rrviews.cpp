// The deviation chart, the Poincaré plot, the RR spectrum view and the
// statistics table on real analysis models.

#include "KrTest.h"
#include "KrUiTest.h"
#include "PaintRecorder.h"
#include "ViewFixtures.h"

#include "FakeBle.h"
#include "analysis/DeviationChart.h"
#include "analysis/PoincarePlot.h"
#include "analysis/RRSpectrumWidget.h"
#include "analysis/RRStatTable.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>

using namespace viewtest;

namespace {

// Renders DeviationChart, PoincarePlot, RRSpectrumWidget and RRStatTable from Experiment models
// and checks what they paint in two ways: pixel colours in a grabbed image and the operations a
// PaintRecorder captures. Models come from the viewtest fixtures, experimentWithIntervals for
// hand-built interval lists and mitExperiment for the shared mitdb-100 record. The helpers turn a
// wanted histogram into an interval list and recover bar positions and colours from recorded
// operations. The checks identify bars and crosses by the accent colour kAccent and axes by the
// colour of gridLinePen. initTestCase prepares the views and builds the shared mit model that
// later slots read, while several slots build their own model in a subfolder of the temporary
// directory.
const QColor kAccent("#CC4444");

using Bins = QMap<int, int>;

// Intervals with the given histogram (value: count), interleaved so that no
// value comes in a block.
QList<int> intervalsOf(const Bins &bins)
{
    QList<int> rr;
    Bins left = bins;
    // Each pass over the map appends each remaining value once and decrements its count, dropping
    // it at zero: {800: 2, 801: 1} gives 800, 801, 800.
    while (!left.isEmpty()) {
        for (auto it = left.begin(); it != left.end();) {
            rr.append(it.key());
            if (--it.value() == 0)
                it = left.erase(it);
            else
                ++it;
        }
    }
    return rr;
}

// Consecutive values from `from`, each with the count `each`: run(701, 48, 6) covers 701 to 748.
Bins run(int from, int count, int each)
{
    Bins b;
    for (int v = from; v < from + count; ++v)
        b[v] = each;
    return b;
}

// For shared keys b's count wins; a is taken by value, so the caller's map stays untouched.
Bins merged(Bins a, const Bins &b)
{
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        a[it.key()] = it.value();
    return a;
}

// The lowest row holding the colour, or -1.
int lowestRow(const QImage &image, const QColor &color)
{
    // Scans rows upward from the bottom and returns the first row holding any pixel of that
    // colour.
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return y;
    }
    return -1;
}

// The spectrum's bars as painted: bin index (from the bar's place) and brush.
QMap<int, QColor> spectrumBars(const PaintRecorder &recorder, const RRSpectrumWidget &view, int bins)
{
    // The plot starts right of the power labels ("#####") and is as wide as
    // the frequency axis less 20 pixels.
    QLineF axis;
    // The axis is the longest horizontal line in the grid colour; the default QLineF has dx 0, so
    // any horizontal line replaces it.
    for (const PaintOp &op : recorder.ops(PaintOp::Line)) {
        if (op.pen.color() == view.gridLinePen().color() && op.line.y1() == op.line.y2() &&
            std::abs(op.line.dx()) > std::abs(axis.dx()))
            axis = op.line;
    }
    const double left = std::min(axis.x1(), axis.x2());
    const double barWidth = (std::abs(axis.dx()) - 20) / bins;
    QMap<int, QColor> bars;
    for (const PaintOp &op : recorder.ops(PaintOp::Rect)) {
        // Rectangles without a brush or with a colour outside bandColors, such as backgrounds, are
        // not bars.
        if (op.brush.style() == Qt::NoBrush || !RRSpectrumWidget::bandColors.contains(op.brush.color()))
            continue;
        // A bar's index is its left edge's distance from the plot start in bar widths, rounded:
        // with left 50 and width 10, a rect at x 80 is bin 3.
        bars.insert(int(std::lround((op.rect.x() - left) / barWidth)), op.brush.color());
    }
    return bars;
}

// The colour a bin takes: the last of the first four bands holding it.
QColor bandColorOf(const QList<SpectrumBand> &bands, float f)
{
    QColor c;
    // Both bounds are inclusive and a later band overwrites an earlier one, so a frequency on a
    // shared border takes the later band's colour; the last band is never considered.
    for (int b = 0; b < 4 && b < bands.size() - 1; ++b) {
        if (bands.at(b).from <= f && f <= bands.at(b).to)
            c = RRSpectrumWidget::bandColors.at(b);
    }
    return c;
}

QStringList textsBut(const PaintRecorder &recorder, const QString &title)
{
    // Every text equal to the title is removed, leaving the labels.
    QStringList texts = recorder.texts();
    texts.removeAll(title);
    return texts;
}

} // namespace

class TestRRViews : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // The shared record model in milliseconds, built once and read by the bar, band and table
    // slots.
    std::unique_ptr<Experiment> mit;

    // Each call builds a fresh Experiment holding exactly the given intervals.
    std::unique_ptr<Experiment> model(const QList<int> &rr) { return experimentWithIntervals(dir.path(), rr); }

private slots:
    void initTestCase()
    {
        // prepareViews must succeed before any widget is created.
        QVERIFY(prepareViews());
        mit = mitExperiment(dir.path(), AmbrelCommon::MS);
        QVERIFY(mit);
    }

    // ------------------------------------------------------------ deviation

    void deviationShares_data()
    {
        QTest::addColumn<Bins>("bins");
        QTest::addColumn<int>("amo");
        QTest::addColumn<QString>("line"); // one line of the tooltip
        // 300 intervals whose modal value holds 7: 700 / 300 = 2, not 2.33.
        QTest::newRow("AMo 700 // 300") << merged(merged(run(701, 48, 6), {{700, 7}}), {{749, 5}}) << 2
                                        << "<b>700</b>: 2.00% (7)<br/>";
        // 22 × 10 + 30 = 250 intervals; AMo is 30 × 100 / 250 = 12 and each other value's share 10
        // × 100 / 250 = 4.00%.
        QTest::newRow("250 intervals, modal 30")
            << merged(run(801, 22, 10), {{800, 30}}) << 12 << "<b>801</b>: 4.00% (10)<br/>";
        // 300 intervals with the largest count 2: 200 / 300 is 0 in integer division, so AMo and
        // each share are 0.
        QTest::newRow("AMo 0: 150 values twice") << run(700, 150, 2) << 0 << "<b>760</b>: 0.00% (2)<br/>";
    }
    void deviationShares()
    {
        QFETCH(Bins, bins);
        auto e = model(intervalsOf(bins));
        // The generated list reproduces the wanted histogram exactly, so the trim removes nothing
        // here.
        QCOMPARE(e->histogram(), bins);
        QTEST(DeviationChart::amo(e->histogram(), int(e->histogramMaxCount())), "amo");
        DeviationChart chart;
        chart.setExperiment(e.get());
        QFETCH(QString, line);
        QVERIFY2(chart.toolTip().contains(line), qPrintable(chart.toolTip().left(200)));
        // The tooltip holds one line per histogram value.
        QCOMPARE(chart.toolTip().count("<br/>"), bins.size());

        // Every case draws: bars scaled to the largest count, finite coordinates.
        const QImage image = shownGrab(chart, QSize(600, 300));
        QVERIFY(countPixels(image, kAccent, image.rect()) > 0);
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        QVERIFY(allFinite(recorder));
        const int bottom = lowestRow(image, kAccent);
        // The modal bar reaches the plot's top, under the header row.
        int tallest = bottom;
        // The tallest bar is the smallest top row over all columns holding the accent colour.
        for (int x = 0; x < image.width(); ++x) {
            const int top = topOfColumn(image, x, kAccent);
            if (top >= 0)
                tallest = std::min(tallest, top);
        }
        QCOMPARE(tallest, chart.contentTop());
    }

    // The modal bar fills the plot, a value held by 10 of the 30 a third of it.
    void deviationBarHeights()
    {
        // 23 values: 800 held 30 times and 801 to 822 held 10 times each.
        auto e = model(intervalsOf(merged(run(801, 22, 10), {{800, 30}})));
        DeviationChart chart;
        chart.setExperiment(e.get());
        const QImage image = shownGrab(chart, QSize(600, 300));
        const int bottom = lowestRow(image, kAccent);
        const auto runs = runsInRow(image, bottom, kAccent);
        // 23 separate runs in the bottom row mean no two bars touch at this size.
        QCOMPARE(runs.size(), 23);
        // A bar's height is measured one pixel inside its left edge, from its top to the bottom
        // row inclusive.
        auto heightAt = [&](int i) { return bottom - topOfColumn(image, runs.at(i).first + 1, kAccent) + 1; };
        const int modal = heightAt(0);
        QCOMPARE(topOfColumn(image, runs.at(0).first + 1, kAccent), chart.contentTop());
        for (int i = 1; i < runs.size(); ++i)
            QVERIFY2(std::abs(heightAt(i) - modal / 3.0) <= 1.0, qPrintable(QString::number(heightAt(i))));
        // Percent labels below the modal share of 12, none above it.
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        const QStringList texts = recorder.texts();
        // The unit is drawn as a text of its own.
        QVERIFY(texts.contains("%"));
        QVERIFY(!texts.contains("12") && !texts.contains("13"));
    }

    void deviationLayout_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("room"); // width right of the percent labels
        QTest::addColumn<int>("pitch");
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<int>("ticks"); // labels with a tick; 0: every bar labelled in its slot
        // 273 pixels: a 300-pixel view with a 27-pixel label column.
        QTest::newRow("20 values in 273 px") << 20 << 273 << 13 << 11 << 10;
        QTest::newRow("5 values in 273 px") << 5 << 273 << 54 << 52 << 0;
        QTest::newRow("60 values in 273 px") << 60 << 273 << 4 << 4 << 10;
    }
    // Slots, bars and value labels: bars one pixel in from their slot
    // (from pitch 6 on), labels every k-th bar with a tick when they do not
    // fit their slot.
    void deviationLayout()
    {
        QFETCH(int, values);
        auto e = model(intervalsOf(run(900, values, 4)));
        DeviationChart chart;
        chart.setExperiment(e.get());
        QFETCH(int, room);
        // The label column is the width of "10.25" plus 2 pixels; the view is that column plus the
        // room.
        const int axisX = chart.textFontMetrics().horizontalAdvance("10.25") + 2;
        const QImage image = shownGrab(chart, QSize(axisX + room, 300));
        const auto runs = runsInRow(image, lowestRow(image, kAccent), kAccent);
        QFETCH(int, pitch);
        QFETCH(int, barWidth);
        // Only the 60-value row leaves no gap between bars.
        if (barWidth == pitch) {
            // Touching bars make one run.
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs.first().first, axisX);
            // One run of 60 × 4 = 240 pixels from the axis.
            QCOMPARE(runs.first().second, values * pitch);
        } else {
            QCOMPARE(runs.size(), values);
            for (int i = 0; i < values; ++i) {
                // Bar i starts one pixel into its slot.
                QCOMPARE(runs.at(i).first, axisX + i * pitch + 1);
                QCOMPARE(runs.at(i).second, barWidth);
            }
        }
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        QStringList valueLabels;
        for (const QString &t : textsBut(recorder, chart.title())) {
            // Value labels are texts reading 900 or more; percent labels are smaller and other
            // texts read 0.
            if (t.toInt() >= 900)
                valueLabels << t;
        }
        QFETCH(int, ticks);
        int tickCount = 0;
        for (const QLineF &l : linesIn(recorder, chart.gridLinePen().color())) {
            // A tick is a vertical grid-colour line exactly 5 pixels long.
            if (l.x1() == l.x2() && std::abs(l.dy()) == 5)
                ++tickCount;
        }
        if (ticks == 0) {
            QCOMPARE(valueLabels.size(), values);
            QCOMPARE(tickCount, 0);
        } else {
            QCOMPARE(valueLabels.first(), QStringLiteral("900"));
            QCOMPARE(tickCount, valueLabels.size());
            // The label period is values divided by labels rounded up: 20 values with 10 labels
            // gives 2.
            const int period = values / valueLabels.size() + (values % valueLabels.size() ? 1 : 0);
            QVERIFY(period >= 2);
            // Labels fall on every period-th bar from the first, so the second reads 900 plus the
            // period.
            QCOMPARE(valueLabels.at(1), QString::number(900 + period));
            // A labelled span of period slots holds a three-digit label with 4 pixels to spare.
            QVERIFY(period * pitch >= chart.textFontMetrics().horizontalAdvance("919") + 4);
        }
    }

    void percentStep_data()
    {
        QTest::addColumn<double>("row");
        QTest::addColumn<double>("plot");
        QTest::addColumn<int>("amo");
        QTest::addColumn<double>("step");
        QTest::newRow("half percents") << 18.0 << 245.0 << 2 << 0.5;
        QTest::newRow("whole percents") << 18.0 << 245.0 << 12 << 1.0;
        QTest::newRow("fours") << 18.0 << 245.0 << 40 << 4.0;
        QTest::newRow("sixteens") << 18.0 << 100.0 << 100 << 16.0;
        // AMo 0 gets the same step of 16 as AMo 100 on the shorter plot.
        QTest::newRow("AMo 0") << 18.0 << 245.0 << 0 << 16.0;
    }
    void percentStep()
    {
        QFETCH(double, row);
        QFETCH(double, plot);
        QFETCH(int, amo);
        QTEST(DeviationChart::percentStep(row, plot, amo), "step");
    }

    // Without a model or with an empty histogram only the header shows.
    void deviationEmpty()
    {
        auto none = model({});
        DeviationChart chart;
        // The same chart is given no model and then a model without intervals; both must leave it
        // blank.
        for (Experiment *e : {static_cast<Experiment *>(nullptr), none.get()}) {
            chart.setExperiment(e);
            QCOMPARE(chart.toolTip(), QString());
            const QImage image = shownGrab(chart, QSize(400, 300));
            QCOMPARE(countPixels(image, kAccent, image.rect()), 0);
            PaintRecorder recorder(chart.size());
            record(chart, recorder);
            QCOMPARE(textsBut(recorder, chart.title()), QStringList());
        }
    }

    // The "%" at the top of the percent axis stands clear of every percent
    // label, also where the largest grid value lies just below AMo (a steady
    // rhythm: AMo 97 with the grid value 96), at the chart's sizes in a
    // 900 x 700 and a 1600 x 1000 window; the axis keeps labels below it.
    void deviationPercentUnitClear_data()
    {
        QTest::addColumn<Bins>("bins");
        QTest::addColumn<QSize>("size");
        // 97 intervals of 800 and one each of 801 to 803: 100 intervals and AMo 97.
        const Bins steady = merged(run(801, 3, 1), {{800, 97}});
        QTest::newRow("AMo 97, chart in a 900 x 700 window") << steady << QSize(240, 170);
        QTest::newRow("AMo 97, chart in a 1600 x 1000 window") << steady << QSize(420, 260);
        QTest::newRow("AMo 97, 600 x 300") << steady << QSize(600, 300);
        // One value 50 times: AMo 100.
        QTest::newRow("AMo 100: one value") << Bins{{800, 50}} << QSize(420, 260);
        QTest::newRow("AMo 12") << merged(run(801, 22, 10), {{800, 30}}) << QSize(420, 260);
    }
    void deviationPercentUnitClear()
    {
        QFETCH(Bins, bins);
        QFETCH(QSize, size);
        auto e = model(intervalsOf(bins));
        DeviationChart chart;
        chart.setExperiment(e.get());
        shownGrab(chart, size);
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        const int axisX = chart.textFontMetrics().horizontalAdvance("10.25") + 2;
        // The tight bounding rectangle at the drawing point is the glyphs' painted area, not the
        // text's advance box.
        auto inkOf = [](const PaintOp &op) {
            return QFontMetricsF(op.font).tightBoundingRect(op.text).translated(op.point);
        };
        const PaintOp *unit = recorder.findText(QStringLiteral("%"));
        QVERIFY(unit);
        const QRectF unitInk = inkOf(*unit);
        QStringList percentLabels;
        for (const PaintOp &op : recorder.ops(PaintOp::Text)) {
            const QRectF ink = inkOf(op);
            // Skips the unit itself and anything right of the axis, which are value labels.
            if (op.text == QLatin1String("%") || ink.left() >= axisX)
                continue;
            bool number = false;
            op.text.toDouble(&number);
            if (!number)
                continue;
            percentLabels << op.text;
            QVERIFY2(!ink.intersects(unitInk), qPrintable(QStringLiteral("\"%\" over \"%1\"").arg(op.text)));
        }
        // At least two percent labels must exist, so the overlap check has something to test.
        QVERIFY2(percentLabels.size() >= 2, qPrintable(percentLabels.join(' ')));
    }

    // ------------------------------------------------------------ Poincaré

    // Auto scale follows the window: 612 ... 1187 ms gives 610 ... 1190 ms
    // and 50 ... 100 beats per minute.
    void poincareAutoScale()
    {
        QList<int> rr;
        // (i × 53) % 400 keeps these values within 700 to 1099, so the two set below are the
        // extremes.
        for (int i = 0; i < 300; ++i)
            rr.append(700 + (i * 53) % 400);
        rr[10] = 612;
        rr[20] = 1187;
        auto e = model(rr);
        PoincarePlot plot;
        plot.setDimensionRR(AmbrelCommon::MS);
        plot.setExperiment(e.get());
        // The spies are attached before setAutoScale, so signals from it and from the first paint
        // are caught.
        QSignalSpy ms(&plot, &PoincarePlot::rangeMsChanged);
        QSignalSpy bpm(&plot, &PoincarePlot::rangeBpmChanged);
        plot.setAutoScale(true);
        shownGrab(plot, QSize(400, 400));
        QVERIFY(!ms.isEmpty());
        // 1190 ms is 50.4 beats per minute and 610 ms is 98.4; the emitted bounds are 50 and 100.
        QCOMPARE(ms.last().at(0).toDouble(), 610.0);
        QCOMPARE(ms.last().at(1).toDouble(), 1190.0);
        QCOMPARE(bpm.last().at(0).toDouble(), 50.0);
        QCOMPARE(bpm.last().at(1).toDouble(), 100.0);
        QCOMPARE(plot.minMsSpin()->value(), 610.0);
        QCOMPARE(plot.maxBpmSpin()->value(), 100.0);
        // With auto scale on the four range boxes are hidden.
        for (QWidget *w : {plot.minMsSpin(), plot.maxMsSpin(), plot.minBpmSpin(), plot.maxBpmSpin()})
            QVERIFY(!w->isVisibleTo(&plot));
    }

    void poincareRange_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QList<double>>("range"); // minMs, maxMs, minBpm, maxBpm; empty: ignored
        QTest::newRow("MS 612 ... 1187") << int(AmbrelCommon::MS) << 612 << 1187 << QList<double>{610, 1190, 50, 100};
        QTest::newRow("BPM lower above upper: ten units")
            << int(AmbrelCommon::BPM) << 100 << 50 << QList<double>{1200, 1210, 100, 110};
        QTest::newRow("BPM from 0") << int(AmbrelCommon::BPM) << 0 << 600 << QList<double>{100, 110, 0, 600};
        // 800 to 810 ms is 74.1 to 75 beats per minute, and the bounds come out as 70 and 80.
        QTest::newRow("MS equal bounds") << int(AmbrelCommon::MS) << 800 << 800 << QList<double>{800, 810, 70, 80};
        // A negative upper bound is ignored: no signal and all four bounds unchanged.
        QTest::newRow("upper below 0 ignored") << int(AmbrelCommon::MS) << 10 << -1 << QList<double>{};
    }
    void poincareRange()
    {
        QFETCH(int, unit);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QList<double>, range);
        PoincarePlot plot;
        plot.setDimensionRR(AmbrelCommon::DimensionRR(unit));
        QSignalSpy ms(&plot, &PoincarePlot::rangeMsChanged);
        QSignalSpy bpm(&plot, &PoincarePlot::rangeBpmChanged);
        // Kept to check that an ignored call leaves all four bounds as they were.
        const QList<double> before{plot.minMs(), plot.maxMs(), plot.minBpm(), plot.maxBpm()};
        plot.setRange(low, high);
        if (range.isEmpty()) {
            QCOMPARE(ms.size(), 0);
            QCOMPARE((QList<double>{plot.minMs(), plot.maxMs(), plot.minBpm(), plot.maxBpm()}), before);
            return;
        }
        QCOMPARE((QList<double>{plot.minMs(), plot.maxMs(), plot.minBpm(), plot.maxBpm()}), range);
        // One setRange emits once, with the same four values the getters return.
        QCOMPARE(ms.size(), 1);
        QCOMPARE((QList<double>{ms.at(0).at(0).toDouble(), ms.at(0).at(1).toDouble(), bpm.at(0).at(0).toDouble(),
                                bpm.at(0).at(1).toDouble()}),
                 range);
        QCOMPARE(plot.minMsSpin()->value(), range.at(0));
        QCOMPARE(plot.maxMsSpin()->value(), range.at(1));
        QCOMPARE(plot.minBpmSpin()->value(), range.at(2));
        QCOMPARE(plot.maxBpmSpin()->value(), range.at(3));
    }

    // Typing a lower bound above the upper one gives ten units from it;
    // switching the unit shows the other unit's boxes with the derived range;
    // a range in beats per minute lands swapped in milliseconds.
    void poincareRangeEditing()
    {
        PoincarePlot plot;
        plot.setDimensionRR(AmbrelCommon::MS);
        plot.setRange(600, 1200);
        shownGrab(plot, QSize(400, 400));
        QVERIFY(plot.minMsSpin()->isVisibleTo(&plot) && plot.maxMsSpin()->isVisibleTo(&plot));
        QVERIFY(!plot.minBpmSpin()->isVisibleTo(&plot));
        // 1500 typed above the upper 1200 moves the upper bound to 1510.
        plot.minMsSpin()->setValue(1500);
        QCOMPARE(plot.minMs(), 1500.0);
        QCOMPARE(plot.maxMs(), 1510.0);
        QCOMPARE(plot.maxMsSpin()->value(), 1510.0);

        plot.setRange(600, 1200);
        plot.setDimensionRR(AmbrelCommon::BPM);
        QVERIFY(plot.minBpmSpin()->isVisibleTo(&plot) && plot.maxBpmSpin()->isVisibleTo(&plot));
        QVERIFY(!plot.minMsSpin()->isVisibleTo(&plot));
        // 60000/1200 = 50 and 60000/600 = 100 beats per minute.
        QCOMPARE(plot.minBpmSpin()->value(), 50.0);
        QCOMPARE(plot.maxBpmSpin()->value(), 100.0);

        plot.setDimensionRR(AmbrelCommon::MS);
        // 120 bpm is 500 ms and 40 bpm is 1500 ms: the lower rate becomes the upper interval.
        plot.setRangeBpm(40, 120);
        QCOMPARE(plot.minMs(), 500.0);
        QCOMPARE(plot.maxMs(), 1500.0);
    }

    // setAutoScale always reports, also for the current value; the button
    // switches it and shows it.
    void poincareAutoScaleSwitch()
    {
        PoincarePlot plot;
        QSignalSpy spy(&plot, &PoincarePlot::autoScaleOnChanged);
        plot.setAutoScale(false);
        QCOMPARE(spy.size(), 1);
        // The click switches auto scale on and emits a second time, with true.
        plot.autoScaleButton()->click();
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.last().at(0).toBool(), true);
        QVERIFY(plot.autoScale());
        plot.setAutoScale(false);
        QVERIFY(!plot.autoScaleButton()->isChecked());
        QCOMPARE(plot.autoScaleButton()->toolTip(), QStringLiteral("Auto scale min and max"));
    }

    void poincarePoints_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("MS from 500") << int(AmbrelCommon::MS) << 500 << 300 << 1500;
        QTest::newRow("BPM from 0") << int(AmbrelCommon::BPM) << 0 << 30 << 150;
        QTest::newRow("MS, last 100 intervals") << int(AmbrelCommon::MS) << 2100 << 300 << 1500;
    }
    // The crosses are numpy's (w[:-1], w[1:]) of the window: each interval
    // across, the one before it up, on the plot's own axes.
    void poincarePoints()
    {
        if (!krtest::havePython())
            QSKIP("python3 missing");
        QFETCH(int, unit);
        QFETCH(int, offset);
        const auto d = AmbrelCommon::DimensionRR(unit);
        // Each row gets its own folder, so the models share no files.
        const QString folder = dir.filePath(QStringLiteral("points%1-%2").arg(unit).arg(offset));
        auto e = mitExperiment(folder, d);
        QVERIFY(e);
        e->setSpectrumOffset(offset);
        QFile peaks(dir.filePath(QStringLiteral("peaks%1.txt").arg(offset)));
        QVERIFY(peaks.open(QIODevice::WriteOnly));
        for (double t : e->rPeaks())
            peaks.write(QByteArray::number(t, 'f', 3) + "\n");
        peaks.close();
        const QJsonObject ref =
            QJsonDocument::fromJson(
                krtest::runPython("tools/ref_poincare.py",
                                  {peaks.fileName(), d == AmbrelCommon::MS ? "MS" : "BPM", QString::number(offset)}))
                .object();
        const QJsonArray pairs = ref.value("pairs").toArray();
        // More than 50 pairs, so the comparison covers many points.
        QVERIFY(pairs.size() > 50);

        QFETCH(int, low);
        QFETCH(int, high);
        PoincarePlot plot;
        plot.setDimensionRR(d);
        plot.setExperiment(e.get());
        plot.setRange(low, high);
        shownGrab(plot, QSize(500, 500));
        PaintRecorder recorder(plot.size());
        record(plot, recorder);

        // The axes: the longest vertical and horizontal lines of the grid pen.
        QLineF vertical, horizontal;
        for (const QLineF &l : linesIn(recorder, plot.gridLinePen().color())) {
            if (l.x1() == l.x2() && std::abs(l.dy()) > std::abs(vertical.dy()))
                vertical = l;
            if (l.y1() == l.y2() && std::abs(l.dx()) > std::abs(horizontal.dx()))
                horizontal = l;
        }
        const double side = std::abs(vertical.dy());
        // The plot is square: both axes have the same length in pixels.
        QCOMPARE(std::abs(horizontal.dx()), side);
        const double left = vertical.x1();
        const double base = std::max(vertical.y1(), vertical.y2());
        // Pixels per unit of the range set below.
        const double scale = side / (high - low);

        QList<QPointF> crosses;
        for (const QLineF &l : linesIn(recorder, kAccent)) {
            // Each cross contributes one horizontal accent line, whose centre is the point.
            if (l.y1() == l.y2())
                crosses.append(l.center());
        }
        QCOMPARE(crosses.size(), pairs.size());
        for (int i = 0; i < pairs.size(); ++i) {
            const double a = pairs.at(i).toArray().at(0).toDouble();
            const double b = pairs.at(i).toArray().at(1).toDouble();
            // Every reference pair lies strictly inside the range, so no cross is left out of the
            // count.
            QVERIFY(a > low && a < high && b > low && b < high);
            const QPointF expected(left + (b - low) * scale, base - (a - low) * scale);
            QVERIFY2(std::abs(crosses.at(i).x() - expected.x()) < 1e-6 &&
                         std::abs(crosses.at(i).y() - expected.y()) < 1e-6,
                     qPrintable(QStringLiteral("point %1: (%2, %3) drawn at (%4, %5)")
                                    .arg(i)
                                    .arg(b)
                                    .arg(a)
                                    .arg(crosses.at(i).x())
                                    .arg(crosses.at(i).y())));
        }
    }

    // A window of one interval draws the axes and grid but no point; without
    // a model nothing is drawn.
    void poincareDegenerate()
    {
        // Ten intervals of 800 with offset 9 leave a window of one interval.
        auto e = model(QList<int>(10, 800));
        e->setSpectrumOffset(9);
        QCOMPARE(e->validRRInDimension().mid(e->spectrumOffset(), 300).size(), 1);
        PoincarePlot plot;
        plot.setDimensionRR(AmbrelCommon::MS);
        plot.setAutoScale(true);
        plot.setExperiment(e.get());
        const QImage image = shownGrab(plot, QSize(400, 400));
        // No accent pixel below the header.
        QCOMPARE(countPixels(image, kAccent, image.rect().adjusted(0, plot.contentTop(), 0, 0), 40), 0);
        PaintRecorder recorder(plot.size());
        record(plot, recorder);
        QVERIFY(allFinite(recorder));
        QVERIFY(linesIn(recorder, plot.gridLinePen().color()).size() > 4);
        // Auto scale over the single 800 gives 800 to 810, as equal bounds do in setRange.
        QCOMPARE(plot.minMs(), 800.0);
        QCOMPARE(plot.maxMs(), 810.0);

        plot.setExperiment(nullptr);
        record(plot, recorder);
        QCOMPARE(linesIn(recorder, plot.gridLinePen().color()).size(), 0);
    }

    // ------------------------------------------------------------ spectrum

    void roundUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // Rounds up to one significant digit: 0.037 to 0.04, 123 to 200, 1001 to 2000; values
        // already of one digit stay, and 0, NaN and negatives give 0.
        QTest::newRow("0.037") << 0.037 << 0.04;
        QTest::newRow("3.2") << 3.2 << 4.0;
        QTest::newRow("123") << 123.0 << 200.0;
        QTest::newRow("15") << 15.0 << 20.0;
        QTest::newRow("10") << 10.0 << 10.0;
        QTest::newRow("1") << 1.0 << 1.0;
        QTest::newRow("0.5") << 0.5 << 0.5;
        QTest::newRow("1001") << 1001.0 << 2000.0;
        QTest::newRow("0.00012") << 0.00012 << 0.0002;
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
        QTest::newRow("negative") << -3.0 << 0.0;
    }
    void roundUp()
    {
        QFETCH(double, value);
        QTEST(RRSpectrumWidget::roundUpOneDigit(value), "rounded");
    }

    void notEnoughData_data()
    {
        QTest::addColumn<int>("intervals");
        QTest::newRow("15") << 15;
        QTest::newRow("16") << 16;
    }
    // Below 16 accepted intervals the view says so, in grey; from 16 on it
    // draws the spectrum.
    void notEnoughData()
    {
        QFETCH(int, intervals);
        QList<int> rr;
        for (int i = 0; i < intervals; ++i)
            rr.append(800 + int(60 * std::sin(i * 1.3)));
        auto e = model(rr);
        QCOMPARE(e->validRR().size(), intervals);
        RRSpectrumWidget view;
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        PaintRecorder recorder(view.size());
        record(view, recorder);
        const PaintOp *text = recorder.findText("Not enough data");
        const bool enough = intervals >= 16;
        // The message shows exactly when fewer than 16 intervals are accepted.
        QCOMPARE(!text, enough);
        if (text)
            QCOMPARE(text->pen.color(), QColor("#999999"));
        // The bars are absent exactly when the message shows.
        QCOMPARE(spectrumBars(recorder, view, int(e->spectrum().size())).isEmpty(), !enough);
    }

    // Each bar has the colour of the band its frequency lies in; the bars of
    // the MIT-BIH record show the three lower bands on screen.
    void bandColours()
    {
        RRSpectrumWidget view;
        view.setExperiment(mit.get());
        const QImage image = shownGrab(view, QSize(800, 300));
        const QList<float> &f = mit->frequencies();
        const int bins = int(mit->spectrum().size());
        QVERIFY(bins > 16);
        PaintRecorder recorder(view.size());
        record(view, recorder);
        const QMap<int, QColor> bars = spectrumBars(recorder, view, bins);
        int expectedBars = 0;
        for (int i = 0; i < bins; ++i) {
            const QColor c = bandColorOf(mit->bands(), f.at(i));
            if (c.isValid() || expectedBars > 0) // the brush carries over above the last band
                ++expectedBars;
            if (c.isValid())
                QVERIFY2(bars.value(i) == c, qPrintable(QStringLiteral("bin %1 at %2 Hz").arg(i).arg(f.at(i))));
        }
        QCOMPARE(bars.size(), expectedBars);
        QVERIFY(!bars.contains(0)); // 0 Hz lies below the first band
        // The first three band colours reach the grabbed image.
        for (int b = 0; b < 3; ++b)
            QVERIFY(countPixels(image, RRSpectrumWidget::bandColors.at(b), image.rect()) > 0);
    }

    // A frequency on the border of two bands takes the later band's colour.
    void boundaryFrequency()
    {
        const QString data = dir.filePath("Data/");
        QVERIFY(QDir().mkpath(data));
        // The settings file is redirected into the temporary directory before any settings object
        // exists.
        BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
        {
            // The settings object lives only in this scope, so it is gone before the program model
            // is built.
            CorvaneSettings settings;
            settings.setStartDeviceSearchOnStartup(false);
        }
        // The fake device layer stays in place for the whole slot.
        krtest::FakeBleScope ble;
        auto program = std::make_unique<CorvaneModel>(data);
        AmbrelCommon::currentDimensionRR = AmbrelCommon::MS;
        auto e = mitExperiment(dir.filePath("boundary"), AmbrelCommon::MS);
        QVERIFY(e);
        const QList<float> f = e->frequencies();
        int k = 0;
        // k is the first frequency bin at or above 0.1 Hz.
        while (k < f.size() && f.at(k) < 0.1f)
            ++k;
        // LF ends and HF begins exactly at that bin's frequency, so the bin lies on the border of
        // two bands.
        program->settings()->setHumanLF(QPointF(0.04, double(f.at(k))));
        program->settings()->setHumanHF(QPointF(double(f.at(k)), 0.4));
        // The model's bands pick the new settings up without a rebuild.
        QCOMPARE(e->bands().at(1).to, f.at(k));
        QCOMPARE(e->bands().at(2).from, f.at(k));
        QCOMPARE(e->frequencies(), f);
        RRSpectrumWidget view;
        view.setExperiment(e.get());
        shownGrab(view, QSize(800, 300));
        PaintRecorder recorder(view.size());
        record(view, recorder);
        const QMap<int, QColor> bars = spectrumBars(recorder, view, int(e->spectrum().size()));
        // The bin below the border takes band 1's colour and the border bin band 2's, the later
        // one.
        QCOMPARE(bars.value(k - 1), RRSpectrumWidget::bandColors.at(1));
        QCOMPARE(bars.value(k), RRSpectrumWidget::bandColors.at(2));
        e.reset();
        program.reset();
    }

    // Unchecking "Use Smoothing" recomputes the spectrum without smoothing.
    void smoothingSwitch()
    {
        auto e = mitExperiment(dir.filePath("smoothing"), AmbrelCommon::MS);
        QVERIFY(e);
        RRSpectrumWidget view;
        view.setExperiment(e.get());
        QVERIFY(view.smoothingBox()->isChecked());
        QCOMPARE(view.smoothingBox()->text(), QStringLiteral("Use Smoothing"));
        const QList<float> smoothed = e->spectrum();
        // Attached before the toggle, so it counts each recomputation.
        QSignalSpy updated(e.get(), &Experiment::statsUpdated);
        view.smoothingBox()->setChecked(false);
        // One toggle gives exactly one statsUpdated.
        QCOMPARE(updated.size(), 1);
        QVERIFY(!e->useSmoothing());
        QVERIFY(e->spectrum() != smoothed);
        view.smoothingBox()->setChecked(true);
        // Checking the box again restores exactly the earlier spectrum.
        QCOMPARE(e->spectrum(), smoothed);
        view.setExperiment(nullptr);
        view.smoothingBox()->setChecked(false); // no model: only the box changes
        QVERIFY(e->useSmoothing());
    }

    // Equal intervals give a spectrum without power: the axes only, nothing
    // drawn from a division by zero.
    void flatSpectrum()
    {
        // 40 equal intervals: the spectrum exists but its power is 0 everywhere.
        auto e = model(QList<int>(40, 800));
        QVERIFY(!e->spectrum().isEmpty());
        QCOMPARE(*std::max_element(e->spectrum().cbegin(), e->spectrum().cend()), 0.0f);
        RRSpectrumWidget view;
        view.setExperiment(e.get());
        shownGrab(view, QSize(600, 300));
        PaintRecorder recorder(view.size());
        record(view, recorder);
        QVERIFY(allFinite(recorder));
        // qMax keeps the bin count, the divisor of the bar width in spectrumBars, at least 1.
        QVERIFY(spectrumBars(recorder, view, qMax(1, int(e->spectrum().size()))).isEmpty());
        QVERIFY(linesIn(recorder, view.gridLinePen().color()).size() >= 2);
        for (const QString &t : recorder.texts())
            QVERIFY2(!t.contains("nan") && !t.contains("inf"), qPrintable(t));
    }

    // ------------------------------------------------------------ statistics table

    // One row per statistic: name, value right-aligned, unit, the
    // description as the name's tooltip; nothing editable.
    void statRows()
    {
        RRStatTable table;
        table.setExperiment(mit.get());
        QTableWidget *t = table.table();
        const QList<StatValue> &rows = mit->statValues();
        // The record yields 26 statistics and the table one row each.
        QCOMPARE(rows.size(), 26);
        QCOMPARE(t->rowCount(), 26);
        QCOMPARE(t->columnCount(), 2);
        QCOMPARE(t->objectName(), QStringLiteral("transparentTable"));
        for (int r = 0; r < rows.size(); ++r) {
            QCOMPARE(t->verticalHeaderItem(r)->text(), rows.at(r).name);
            QCOMPARE(t->verticalHeaderItem(r)->toolTip(), rows.at(r).description);
            QVERIFY(!rows.at(r).description.isEmpty());
            // The value column holds valueText(1) of the statistic.
            QCOMPARE(t->item(r, 0)->text(), rows.at(r).valueText(1));
            QCOMPARE(t->item(r, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
            QCOMPARE(t->item(r, 1)->text(), rows.at(r).unit);
            QCOMPARE(t->item(r, 1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
            QVERIFY(!(t->item(r, 0)->flags() & Qt::ItemIsEditable));
            QVERIFY(!(t->item(r, 1)->flags() & Qt::ItemIsEditable));
        }
        QVERIFY(t->horizontalHeader()->isHidden());
        shownGrab(table, QSize(300, 700));
        // The table fills the widget's width.
        QCOMPARE(t->width(), table.width());
    }

    // A value without a meaningful number shows "-", right-aligned.
    void dashValue()
    {
        // A single interval leaves some statistics without a number.
        auto e = model({800});
        RRStatTable table;
        table.setExperiment(e.get());
        QTableWidget *t = table.table();
        int dashes = 0;
        for (int r = 0; r < t->rowCount(); ++r) {
            if (t->item(r, 0)->text() == "-") {
                ++dashes;
                QCOMPARE(t->item(r, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
            }
        }
        QVERIFY(dashes > 0);
    }

    // A moved window or new statistics fill the table once the event loop
    // runs again, not inside the model's call.
    void refillAfterEventLoop()
    {
        auto e = mitExperiment(dir.filePath("refill"), AmbrelCommon::MS);
        QVERIFY(e);
        RRStatTable table;
        table.setExperiment(e.get());
        auto texts = [&table] {
            QStringList out;
            for (int r = 0; r < table.table()->rowCount(); ++r)
                out << table.table()->item(r, 0)->text();
            return out;
        };
        auto modelTexts = [&e] {
            QStringList out;
            for (const StatValue &v : e->statValues())
                out << v.valueText(1);
            return out;
        };
        const QStringList before = texts();
        e->setSpectrumOffset(1500);
        // The model changes at once, but the table keeps its old texts until the event loop runs.
        QVERIFY(modelTexts() != before);
        QCOMPARE(texts(), before);
        QCoreApplication::processEvents();
        QCOMPARE(texts(), modelTexts());
        const QStringList moved = texts();
        e->setUseSmoothing(false);
        QCOMPARE(texts(), moved);
        QCoreApplication::processEvents();
        QCOMPARE(texts(), modelTexts());

        // A refill queued for a model the table no longer shows does nothing.
        e->setSpectrumOffset(0);
        table.setExperiment(nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(table.table()->rowCount(), 0);
    }

    void printBox_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("firstLines");
        // The rows split 1203 pixels: 1203/27 = 44.56 gives 0, 44.56, 89.1, 133.7, truncated to 0,
        // 44, 89, 133; 1203/26 = 46.27 gives 0, 46, 92, 138.
        QTest::newRow("27 rows") << 27 << QList<int>{0, 44, 89, 133};
        QTest::newRow("26 rows") << 26 << QList<int>{0, 46, 92, 138};
        QTest::newRow("no rows") << 0 << QList<int>{};
    }
    // The printed box: 1203 pixels high on a 1684-pixel page, split evenly
    // into rows; without rows only the box and its two column lines.
    void printBox()
    {
        QFETCH(int, rows);
        auto none = model({});
        RRStatTable table;
        table.setExperiment(rows ? mit.get() : none.get());
        table.table()->setRowCount(rows);
        PaintRecorder page(QSize(1190, 1684));
        QPainter painter(&page);
        table.paintForPrint(&painter);
        painter.end();
        // The box starts a quarter down the page plus 20: 441 on 1684 pixels.
        const double top = 0.25 * 1684 + 20;
        // A third of the page width less 40: 1190/3 = 396 in integers, minus 40 is 356.
        const int boxWidth = 1190 / 3 - 40;
        QList<int> lines;
        int columnLines = 0;
        for (const PaintOp &op : page.ops(PaintOp::Line)) {
            QCOMPARE(op.pen.color(), QColor(Qt::gray));
            if (op.line.y1() == op.line.y2()) {
                // Row lines are recorded relative to the box top, truncated to whole pixels.
                lines.append(int(op.line.y1() - top));
                QCOMPARE(op.line.dx(), double(boxWidth));
            } else {
                ++columnLines;
                // The two column lines span the box's full height.
                QCOMPARE(std::abs(op.line.dy()), 1203.0);
            }
        }
        QCOMPARE(columnLines, 2);
        QCOMPARE(lines.size(), rows);
        QFETCH(QList<int>, firstLines);
        QCOMPARE(lines.mid(0, firstLines.size()), firstLines);
        const QList<PaintOp> boxes = page.ops(PaintOp::Rect);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().rect, QRectF(40, top, boxWidth, 1203));
        if (rows == 0) {
            QVERIFY(page.texts().isEmpty());
            return;
        }
        // The first row's name, value and unit, in black.
        const StatValue &first = mit->statValues().first();
        // Name and value are painted with a trailing space and the unit with a leading one.
        for (const QString &text : {first.name + ' ', first.valueText(1) + ' ', ' ' + first.unit}) {
            const PaintOp *op = page.findText(text);
            QVERIFY2(op, qPrintable(text + " in " + page.texts().join('|')));
            QCOMPARE(op->pen.color(), QColor(Qt::black));
            // Each text lies within the first row's band, between the box top and one row height
            // below it.
            QVERIFY(op->point.y() > top && op->point.y() < top + 1203.0 / rows);
        }
    }
};

KR_TEST_MAIN(TestRRViews)
#include "tst_rrviews.moc"
