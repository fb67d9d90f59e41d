// The deviation chart, the Poincaré plot, the RR spectrum view and the
// statistics table on real analysis models.

#include "KrTest.h"
#include "KrUiTest.h"
#include "PaintRecorder.h"
#include "ViewFixtures.h"

#include "analysis/DeviationChart.h"
#include "analysis/PoincarePlot.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"

#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

using namespace viewtest;

namespace {

const QColor kAccent("#CC4444");

using Bins = QMap<int, int>;

// Intervals with the given histogram (value: count), interleaved so that no
// value comes in a block.
QList<int> intervalsOf(const Bins &bins)
{
    QList<int> rr;
    Bins left = bins;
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

Bins run(int from, int count, int each)
{
    Bins b;
    for (int v = from; v < from + count; ++v)
        b[v] = each;
    return b;
}

Bins merged(Bins a, const Bins &b)
{
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        a[it.key()] = it.value();
    return a;
}

void record(QWidget &widget, PaintRecorder &recorder)
{
    recorder.clear();
    widget.render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
}

bool allFinite(const PaintRecorder &recorder)
{
    for (const PaintOp &op : recorder.ops()) {
        for (qreal v : {op.point.x(), op.point.y(), op.line.x1(), op.line.y1(), op.line.x2(), op.line.y2(),
                        op.rect.x(), op.rect.y(), op.rect.width(), op.rect.height()})
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

QList<QLineF> linesIn(const PaintRecorder &recorder, const QColor &color)
{
    QList<QLineF> lines;
    for (const PaintOp &op : recorder.ops(PaintOp::Line)) {
        if (op.pen.style() != Qt::NoPen && op.pen.color() == color)
            lines.append(op.line);
    }
    return lines;
}

// The lowest row holding the colour, or -1.
int lowestRow(const QImage &image, const QColor &color)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return y;
    }
    return -1;
}

QStringList textsBut(const PaintRecorder &recorder, const QString &title)
{
    QStringList texts = recorder.texts();
    texts.removeAll(title);
    return texts;
}

} // namespace

class TestRRViews : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    int records = 0;
    std::unique_ptr<Experiment> mit;

    std::unique_ptr<Experiment> model(const QList<int> &rr, AmbrelCommon::DimensionRR unit = AmbrelCommon::MS)
    {
        return experimentWithIntervals(dir.filePath(QStringLiteral("v%1.edf").arg(++records)), rr, unit);
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        QCOMPARE(LanguageContext::setLanguage("en_US"), QStringLiteral("en_US"));
        StyleHelper::Instance()->selectTheme("light");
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
        QTest::newRow("250 intervals, modal 30") << merged(run(801, 22, 10), {{800, 30}}) << 12
                                                 << "<b>801</b>: 4.00% (10)<br/>";
        QTest::newRow("AMo 0: 150 values twice") << run(700, 150, 2) << 0 << "<b>760</b>: 0.00% (2)<br/>";
    }
    void deviationShares()
    {
        QFETCH(Bins, bins);
        auto e = model(intervalsOf(bins));
        QCOMPARE(e->histogram(), bins);
        QTEST(DeviationChart::amo(e->histogram(), int(e->histogramMaxCount())), "amo");
        DeviationChart chart;
        chart.setExperiment(e.get());
        QFETCH(QString, line);
        QVERIFY2(chart.toolTip().contains(line), qPrintable(chart.toolTip().left(200)));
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
        auto e = model(intervalsOf(merged(run(801, 22, 10), {{800, 30}})));
        DeviationChart chart;
        chart.setExperiment(e.get());
        const QImage image = shownGrab(chart, QSize(600, 300));
        const int bottom = lowestRow(image, kAccent);
        const auto runs = runsInRow(image, bottom, kAccent);
        QCOMPARE(runs.size(), 23);
        auto heightAt = [&](int i) { return bottom - topOfColumn(image, runs.at(i).first + 1, kAccent) + 1; };
        const int modal = heightAt(0);
        QCOMPARE(topOfColumn(image, runs.at(0).first + 1, kAccent), chart.contentTop());
        for (int i = 1; i < runs.size(); ++i)
            QVERIFY2(std::abs(heightAt(i) - modal / 3.0) <= 1.0, qPrintable(QString::number(heightAt(i))));
        // Percent labels below the modal share of 12, none above it.
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        const QStringList texts = recorder.texts();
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
        const int axisX = chart.textFontMetrics().horizontalAdvance("10.25") + 2;
        const QImage image = shownGrab(chart, QSize(axisX + room, 300));
        const auto runs = runsInRow(image, lowestRow(image, kAccent), kAccent);
        QFETCH(int, pitch);
        QFETCH(int, barWidth);
        if (barWidth == pitch) {
            // Touching bars make one run.
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs.first().first, axisX);
            QCOMPARE(runs.first().second, values * pitch);
        } else {
            QCOMPARE(runs.size(), values);
            for (int i = 0; i < values; ++i) {
                QCOMPARE(runs.at(i).first, axisX + i * pitch + 1);
                QCOMPARE(runs.at(i).second, barWidth);
            }
        }
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        QStringList valueLabels;
        for (const QString &t : textsBut(recorder, chart.title())) {
            if (t.toInt() >= 900)
                valueLabels << t;
        }
        QFETCH(int, ticks);
        int tickCount = 0;
        for (const QLineF &l : linesIn(recorder, chart.gridLinePen().color())) {
            if (l.x1() == l.x2() && std::abs(l.dy()) == 5)
                ++tickCount;
        }
        if (ticks == 0) {
            QCOMPARE(valueLabels.size(), values);
            QCOMPARE(tickCount, 0);
        } else {
            QCOMPARE(valueLabels.first(), QStringLiteral("900"));
            QCOMPARE(tickCount, valueLabels.size());
            const int period = values / valueLabels.size() + (values % valueLabels.size() ? 1 : 0);
            QVERIFY(period >= 2);
            QCOMPARE(valueLabels.at(1), QString::number(900 + period));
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

    // ------------------------------------------------------------ Poincaré

    // Auto scale follows the window: 612 ... 1187 ms gives 610 ... 1190 ms
    // and 50 ... 100 beats per minute.
    void poincareAutoScale()
    {
        QList<int> rr;
        for (int i = 0; i < 300; ++i)
            rr.append(700 + (i * 53) % 400);
        rr[10] = 612;
        rr[20] = 1187;
        auto e = model(rr);
        PoincarePlot plot;
        plot.setDimensionRR(AmbrelCommon::MS);
        plot.setExperiment(e.get());
        QSignalSpy ms(&plot, &PoincarePlot::rangeMsChanged);
        QSignalSpy bpm(&plot, &PoincarePlot::rangeBpmChanged);
        plot.setAutoScale(true);
        shownGrab(plot, QSize(400, 400));
        QVERIFY(!ms.isEmpty());
        QCOMPARE(ms.last().at(0).toDouble(), 610.0);
        QCOMPARE(ms.last().at(1).toDouble(), 1190.0);
        QCOMPARE(bpm.last().at(0).toDouble(), 50.0);
        QCOMPARE(bpm.last().at(1).toDouble(), 100.0);
        QCOMPARE(plot.minMsSpin()->value(), 610.0);
        QCOMPARE(plot.maxBpmSpin()->value(), 100.0);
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
        QTest::newRow("MS equal bounds") << int(AmbrelCommon::MS) << 800 << 800 << QList<double>{800, 810, 70, 80};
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
        const QList<double> before{plot.minMs(), plot.maxMs(), plot.minBpm(), plot.maxBpm()};
        plot.setRange(low, high);
        if (range.isEmpty()) {
            QCOMPARE(ms.size(), 0);
            QCOMPARE((QList<double>{plot.minMs(), plot.maxMs(), plot.minBpm(), plot.maxBpm()}), before);
            return;
        }
        QCOMPARE((QList<double>{plot.minMs(), plot.maxMs(), plot.minBpm(), plot.maxBpm()}), range);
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
        plot.minMsSpin()->setValue(1500);
        QCOMPARE(plot.minMs(), 1500.0);
        QCOMPARE(plot.maxMs(), 1510.0);
        QCOMPARE(plot.maxMsSpin()->value(), 1510.0);

        plot.setRange(600, 1200);
        plot.setDimensionRR(AmbrelCommon::BPM);
        QVERIFY(plot.minBpmSpin()->isVisibleTo(&plot) && plot.maxBpmSpin()->isVisibleTo(&plot));
        QVERIFY(!plot.minMsSpin()->isVisibleTo(&plot));
        QCOMPARE(plot.minBpmSpin()->value(), 50.0);
        QCOMPARE(plot.maxBpmSpin()->value(), 100.0);

        plot.setDimensionRR(AmbrelCommon::MS);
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
        const QString folder = dir.filePath(QStringLiteral("points%1-%2").arg(unit).arg(offset));
        QVERIFY(QDir().mkpath(folder));
        auto e = mitExperiment(folder, d);
        QVERIFY(e);
        e->setSpectrumOffset(offset);
        QFile peaks(dir.filePath(QStringLiteral("peaks%1.txt").arg(offset)));
        QVERIFY(peaks.open(QIODevice::WriteOnly));
        for (double t : e->rPeaks())
            peaks.write(QByteArray::number(t, 'f', 3) + "\n");
        peaks.close();
        const QJsonObject ref =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_poincare.py",
                                                      {peaks.fileName(), d == AmbrelCommon::MS ? "MS" : "BPM",
                                                       QString::number(offset)}))
                .object();
        const QJsonArray pairs = ref.value("pairs").toArray();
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
        QCOMPARE(std::abs(horizontal.dx()), side);
        const double left = vertical.x1();
        const double base = std::max(vertical.y1(), vertical.y2());
        const double scale = side / (high - low);

        QList<QPointF> crosses;
        for (const QLineF &l : linesIn(recorder, kAccent)) {
            if (l.y1() == l.y2())
                crosses.append(l.center());
        }
        QCOMPARE(crosses.size(), pairs.size());
        for (int i = 0; i < pairs.size(); ++i) {
            const double a = pairs.at(i).toArray().at(0).toDouble();
            const double b = pairs.at(i).toArray().at(1).toDouble();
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
        auto e = model(QList<int>(10, 800));
        e->setSpectrumOffset(9);
        QCOMPARE(e->validRRInDimension().mid(e->spectrumOffset(), 300).size(), 1);
        PoincarePlot plot;
        plot.setDimensionRR(AmbrelCommon::MS);
        plot.setAutoScale(true);
        plot.setExperiment(e.get());
        const QImage image = shownGrab(plot, QSize(400, 400));
        QCOMPARE(countPixels(image, kAccent, image.rect().adjusted(0, plot.contentTop(), 0, 0), 40), 0);
        PaintRecorder recorder(plot.size());
        record(plot, recorder);
        QVERIFY(allFinite(recorder));
        QVERIFY(linesIn(recorder, plot.gridLinePen().color()).size() > 4);
        QCOMPARE(plot.minMs(), 800.0);
        QCOMPARE(plot.maxMs(), 810.0);

        plot.setExperiment(nullptr);
        record(plot, recorder);
        QCOMPARE(linesIn(recorder, plot.gridLinePen().color()).size(), 0);
    }
};

KR_TEST_MAIN(TestRRViews)
#include "tst_rrviews.moc"
