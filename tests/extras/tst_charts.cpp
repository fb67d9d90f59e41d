/*
 * Tests SimpleGraphic, BarChart and GaugeWidget in two ways. Painting onto a PaintRecorder gives
 * the exact texts, lines and rectangles in device coordinates, and rendering to an image through
 * krtest::renderWidget gives the pixel colours. Series lines and rectangles are found by their pen
 * or brush colour: kSeries0..2 are the expected default series colours, 0xAAAAAA the grid and
 * black the zero line. The last test lays all the charts out in one window, using RR intervals
 * read from a shared data file, and saves screenshots.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "PaintRecorder.h"
#include "extras/charts/BarChart.h"
#include "extras/charts/GaugeWidget.h"
#include "extras/charts/SimpleGraphic.h"
#include "kit/StyleHelper.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QtMath>

#include <cmath>

using Series = QList<QList<float>>;
// Needed before Series can be the type of a QTest data column.
Q_DECLARE_METATYPE(Series)

namespace {

// Expected default colours of series 0, 1 and 2; series index 0 also takes kSeries0 when its own
// colour is missing.
const QColor kSeries0(0x115599);
const QColor kSeries1(0x995511);
const QColor kSeries2(0x559911);

// Paints the widget onto a recorder of its size.
void record(QWidget &widget, PaintRecorder &recorder)
{
    // Clearing first lets one recorder be reused for several renders of the same widget.
    recorder.clear();
    // Passing only DrawChildren leaves out the window background, so no background fill is
    // recorded among the operations.
    widget.render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
}

// Height of the simple graph's text row for its default 14-pixel font.
int textRowHeight(const QWidget &widget, int pixels = 14)
{
    // Measured from the installed font, so the expected plot height H = widget height - this row
    // follows the font actually used.
    QFont font = widget.font();
    font.setPixelSize(pixels);
    return QFontMetrics(font).height();
}

QList<QLineF> linesIn(const PaintRecorder &recorder, const QColor &color)
{
    QList<QLineF> lines;
    for (const PaintOp &op : recorder.ops(PaintOp::Line)) {
        // Lines with no pen draw nothing and are not counted.
        if (op.pen.style() != Qt::NoPen && op.pen.color() == color)
            lines.append(op.line);
    }
    return lines;
}

QList<QRectF> rectsIn(const PaintRecorder &recorder, const QColor &color)
{
    QList<QRectF> rects;
    for (const PaintOp &op : recorder.ops(PaintOp::Rect)) {
        if (op.brush.style() != Qt::NoBrush && op.brush.color() == color)
            rects.append(op.rect);
    }
    return rects;
}

bool sameColor(const QColor &a, const QColor &b, int tolerance = 0)
{
    // Each channel may differ by at most tolerance, and the pixel must be fully opaque, so a
    // transparent pixel never matches.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && a.alpha() == 255;
}

int countPixels(const QImage &image, const QColor &color, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += sameColor(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
    return n;
}

// No coordinate of any painted operation is infinite or not a number.
bool allFinite(const PaintRecorder &recorder)
{
    // NaN fails isfinite as well as the infinities do.
    auto ok = [](qreal v) { return std::isfinite(v); };
    for (const PaintOp &op : recorder.ops()) {
        if (!ok(op.point.x()) || !ok(op.point.y()) || !ok(op.line.x1()) || !ok(op.line.y1()) || !ok(op.line.x2()) ||
            !ok(op.line.y2()) || !ok(op.rect.x()) || !ok(op.rect.y()) || !ok(op.rect.width()) ||
            !ok(op.rect.height()))
            return false;
    }
    return true;
}

// The pixel of the gauge ring at an angle (degrees, counter-clockwise from
// three o'clock) halfway between the centre disc and the rim.
QColor gaugeRing(const QImage &image, double degrees)
{
    const double cx = image.width() / 2.0;
    const double cy = image.height() / 2.0;
    // 0.375 of the smaller side is the radius halfway between the centre disc and the rim; y is
    // subtracted because image rows grow downward while the angles turn counter-clockwise.
    const double r = std::min(image.width(), image.height()) * 0.375;
    const double a = qDegreesToRadians(degrees);
    return image.pixelColor(int(cx + r * std::cos(a)), int(cy - r * std::sin(a)));
}

QList<float> rrIntervals()
{
    QList<float> rr;
    QFile file(krtest::sharedDataPath("mitdb-100/100-beats.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return rr;
    // Skips the header line.
    file.readLine();
    double last = -1;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        // Differences of consecutive values in the second column, times 1000; the first row only
        // sets the starting time. A missing file gives an empty list.
        const double t = fields.value(1).toDouble();
        if (last >= 0)
            rr.append(float((t - last) * 1000));
        last = t;
    }
    return rr;
}

} // namespace

class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    // ---- SimpleGraphic ----

    void graphLinesOfOneSeries()
    {
        SimpleGraphic graph;
        graph.resize(300, 100);
        graph.setPoints({1, 3, 2});
        PaintRecorder recorder(graph.size());
        record(graph, recorder);
        const int fh = textRowHeight(graph);
        // Plot height: the text row at the bottom is not part of the plot.
        const double H = 100 - fh;
        QCOMPARE(linesIn(recorder, kSeries0),
                 QList<QLineF>({QLineF(0, H, 100, 0), QLineF(100, 0, 200, H / 2)}));
        for (const PaintOp &op : recorder.ops(PaintOp::Line)) {
            if (op.pen.color() == kSeries0)
                QCOMPARE(op.pen.width(), 2);
        }
        // The extreme values at the left edge; no bottom labels (tick scale 0).
        QCOMPARE(recorder.texts(), QStringList({"3.00", "1.00"}));
        const PaintOp *top = recorder.findText("3.00");
        const PaintOp *bottom = recorder.findText("1.00");
        // The top label's baseline lies in the first text row; the bottom label's baseline lies in
        // the row just above H.
        QVERIFY(top->point.x() < 2 && top->point.y() > 0 && top->point.y() <= fh);
        QVERIFY(bottom->point.x() < 2 && bottom->point.y() > H - fh && bottom->point.y() <= H);

        // On the image: the line passes the middle of its first segment, nothing right of x = 200.
        const QImage image = krtest::renderWidget(&graph);
        // At x = 50 the first segment, from (0, H) to (100, 0), is at y = H/2; a tolerance of 60
        // allows for antialiasing.
        QVERIFY(sameColor(image.pixelColor(50, int(H / 2)), kSeries0, 60));
        // Columns 205 to 299 must hold no series colour, since the last point is at x = 200.
        QCOMPARE(countPixels(image.copy(205, 0, 95, 100), kSeries0, 60), 0);
    }

    void graphScales_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<QStringList>("extremes");
        QTest::addColumn<bool>("zeroLine");
        QTest::newRow("two series share 0 ... 20") << Series{{0, 10}, {5, 20}} << QStringList{"20.00", "0.00"} << false;
        QTest::newRow("-5 ... 5 has a zero line") << Series{{-5, 5, 0}} << QStringList{"5.00", "-5.00"} << true;
        QTest::newRow("all negative: no zero line") << Series{{-3, -1}} << QStringList{"-1.00", "-3.00"} << false;
    }
    void graphScales()
    {
        QFETCH(Series, series);
        QFETCH(QStringList, extremes);
        QFETCH(bool, zeroLine);
        SimpleGraphic graph;
        graph.resize(300, 120);
        for (int i = 0; i < series.size(); ++i)
            graph.setPoints(i, series.at(i));
        PaintRecorder recorder(graph.size());
        record(graph, recorder);
        const double H = 120 - textRowHeight(graph);
        // The range is read back from the expected labels, and scale is in pixels per unit: for -5
        // ... 5 it is H / 10.
        const float min = std::stof(extremes.at(1).toStdString());
        const float max = std::stof(extremes.at(0).toStdString());
        const double scale = H / (max - min);
        QCOMPARE(recorder.texts(), extremes);
        // Every series is drawn on the one shared scale.
        const QColor colors[] = {kSeries0, kSeries1};
        for (int i = 0; i < series.size(); ++i) {
            const QList<QLineF> lines = linesIn(recorder, colors[i]);
            QCOMPARE(lines.size(), series.at(i).size() - 1);
            // The first point's y must match the shared scale exactly, for every series.
            QCOMPARE(lines.first().y1(), H - (series.at(i).first() - min) * scale);
        }
        // The zero line: the default (black) pen across the whole width at y(0).
        const QList<QLineF> black = linesIn(recorder, Qt::black);
        if (zeroLine)
            QCOMPARE(black, QList<QLineF>({QLineF(0, int(H / 2), 300, int(H / 2))}));
        else
            QVERIFY(black.isEmpty());
    }

    void graphBottomLabels_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("step"); // pixels per point
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("label"); // index of the label that must read text
        QTest::addColumn<QString>("absent");
        // 75 seconds read as "01:15" under the 75th point, 70 px to a point.
        QTest::newRow("time 75 s") << int(SimpleGraphic::TextGrid_Time) << 80 << 70 << "01:15" << 75 << QString();
        // Labels wider than their step skip the next one: only even labels remain.
        QTest::newRow("time 3700 s, every other label")
            << int(SimpleGraphic::TextGrid_Time) << 3701 << 20 << "01:01:40" << 3700 << "01:15";
        QTest::newRow("numbers") << int(SimpleGraphic::TextGrid_Numeric) << 12 << 40 << "11" << 11 << QString();
    }
    void graphBottomLabels()
    {
        QFETCH(int, style);
        QFETCH(int, points);
        QFETCH(int, step);
        QFETCH(QString, text);
        QFETCH(int, label);
        QFETCH(QString, absent);
        SimpleGraphic graph;
        // A run of 1s plus one final 2 gives a non-empty range 1 ... 2 and points + 1 points in
        // all.
        graph.setPoints(QList<float>(points, 1.0f) << 2.0f);
        // (points + 1) * step gives each point step pixels.
        graph.resize((points + 1) * step, 100);
        graph.setHorizontalPointTickScale(1);
        graph.setTextGridStyle(SimpleGraphic::TextGridStyle(style));
        PaintRecorder recorder(graph.size());
        record(graph, recorder);
        const PaintOp *op = recorder.findText(text);
        QVERIFY(op);
        // A label starts one pixel right of its point's grid line: label * step + 1.
        QCOMPARE(op->point.x(), qreal(label * step + 1));
        QVERIFY(op->point.y() > 100 - textRowHeight(graph));
        if (!absent.isEmpty())
            QVERIFY(!recorder.findText(absent));
        // The grid: one vertical line per point and one at the right edge, and the bottom line.
        QCOMPARE(linesIn(recorder, QColor(0xAAAAAA)).size(), (points + 1) + 1 + 1);
    }

    void graphCustomLabelsSitUnderTheirPoints()
    {
        SimpleGraphic graph;
        graph.resize(300, 100);
        graph.setPoints({4, 8, 6});
        graph.setCustomTextGrid(QList<QString>{"Mon", "Tue", "Wed"});
        // Setting custom labels sets the horizontal tick scale to 1, one label per point.
        QCOMPARE(graph.horizontalPointTickScale(), 1.0f);
        PaintRecorder recorder(graph.size());
        record(graph, recorder);
        for (int k = 0; k < 3; ++k) {
            const PaintOp *op = recorder.findText(QStringList{"Mon", "Tue", "Wed"}.at(k));
            QVERIFY(op);
            // Three points in 300 px: the labels start at 1, 101 and 201.
            QCOMPARE(op->point.x(), qreal(k * 100 + 1));
        }
    }

    void graphBarColours_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<QColor>>("colors");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("bars take the series colour")
            << int(SimpleGraphic::Drawing_Bars) << QList<QColor>{kSeries0, kSeries0, kSeries0}
            << QStringList{"80.00", "0.00"};
        QTest::newRow("separate bars take their own index's colour")
            << int(SimpleGraphic::Drawing_SeparateBars) << QList<QColor>{kSeries0, kSeries1, kSeries2}
            << QStringList{"80.00", "0.00"};
        QTest::newRow("separate bars with their values")
            << int(SimpleGraphic::Drawing_SeparateBarsLocalValue) << QList<QColor>{kSeries0, kSeries1, kSeries2}
            << QStringList{"20%", "60%", "40%"};
    }
    void graphBarColours()
    {
        QFETCH(int, style);
        QFETCH(QList<QColor>, colors);
        QFETCH(QStringList, texts);
        SimpleGraphic graph;
        graph.resize(300, 100);
        graph.setPoints({20, 60, 40});
        // A fixed range of 0 ... 80 keeps every bar below the top, and the extreme labels become
        // "80.00" and "0.00".
        graph.setFixedYRange(0, 80);
        graph.setDrawingStyle(SimpleGraphic::DrawingStyle(style));
        const QImage image = krtest::renderWidget(&graph);
        const int H = 100 - textRowHeight(graph);
        for (int i = 0; i < 3; ++i) {
            // Bars stand in their slots with one pixel to either side.
            QVERIFY2(sameColor(image.pixelColor(i * 100 + 50, H - 2), colors.at(i)), qPrintable(QString::number(i)));
            QVERIFY(!sameColor(image.pixelColor(i * 100, H - 2), colors.at(i)));
            QVERIFY(sameColor(image.pixelColor(i * 100 + 1, H - 2), colors.at(i)));
        }
        PaintRecorder recorder(graph.size());
        record(graph, recorder);
        // The local-value style labels each bar with its value and "%" instead of the axis
        // extremes.
        QCOMPARE(recorder.texts(), texts);
    }

    void graphWithoutARangeDrawsOnlyTheAxes_data()
    {
        QTest::addColumn<Series>("series");
        QTest::addColumn<float>("fixedMin");
        QTest::addColumn<float>("fixedMax");
        QTest::newRow("flat series") << Series{{5, 5, 5}} << 0.0f << 0.0f;
        QTest::newRow("only empty series") << Series{{}, {}} << 0.0f << 0.0f;
        QTest::newRow("fixed range upside down") << Series{{1, 2}} << 3.0f << 1.0f;
        QTest::newRow("fixed range of zero") << Series{{1, 2}} << 2.0f << 2.0f;
    }
    void graphWithoutARangeDrawsOnlyTheAxes()
    {
        QFETCH(Series, series);
        QFETCH(float, fixedMin);
        QFETCH(float, fixedMax);
        SimpleGraphic graph(QStringLiteral("Header"));
        graph.resize(300, 100);
        for (int i = 0; i < series.size(); ++i)
            graph.setPoints(i, series.at(i));
        // A row of 0, 0 means no fixed range; any other pair is set even when it is upside down or
        // empty.
        if (fixedMin != fixedMax || fixedMin != 0)
            graph.setFixedYRange(fixedMin, fixedMax);
        graph.setVerticalPointTickScale(0.5f);
        graph.setHorizontalPointTickScale(1);
        graph.setTextGridStyle(SimpleGraphic::TextGrid_Numeric);
        PaintRecorder recorder(graph.size());
        record(graph, recorder);
        QVERIFY(allFinite(recorder));
        QVERIFY(linesIn(recorder, kSeries0).isEmpty());
        QVERIFY(rectsIn(recorder, kSeries0).isEmpty());
        QVERIFY(linesIn(recorder, Qt::black).isEmpty()); // no zero line
        const QStringList texts = recorder.texts();
        QVERIFY(texts.contains("Header"));
        // Every row checks "5.00", since each fixedMax here is below 5: no value label may appear.
        QVERIFY(!texts.contains(QString::number(std::max(fixedMax, 5.0f), 'f', 2)));
        // The bottom line stays.
        const int H = 100 - textRowHeight(graph);
        // The bottom grid line at y = H - 1 across the full width is drawn even without a range.
        QVERIFY(linesIn(recorder, QColor(0xAAAAAA)).contains(QLineF(0, H - 1, 300, H - 1)));
        const QImage image = krtest::renderWidget(&graph);
        // A tolerance of 40 also catches antialiased pixels of any stray series line.
        QCOMPARE(countPixels(image, kSeries0, 40), 0);
    }

    void graphTooSmallDrawsOnlyTheBackground_data()
    {
        QTest::addColumn<QSize>("size");
        // A chart 9 px wide or 9 px high must draw nothing but its background.
        QTest::newRow("9 px wide") << QSize(9, 100);
        QTest::newRow("9 px high") << QSize(100, 9);
    }
    void graphTooSmallDrawsOnlyTheBackground()
    {
        QFETCH(QSize, size);
        SimpleGraphic graph(QStringLiteral("Header"));
        graph.resize(size);
        graph.setPoints({1, 3, 2});
        graph.setBackgroundColor(QColor(0x203040));
        const QImage image = krtest::renderWidget(&graph);
        // Every single pixel equals the background colour exactly.
        QCOMPARE(countPixels(image, QColor(0x203040)), size.width() * size.height());
        PaintRecorder recorder(graph.size());
        record(graph, recorder);
        QVERIFY(recorder.texts().isEmpty());
    }

    void graphIgnoresNegativeIndexes()
    {
        SimpleGraphic graph;
        graph.resize(300, 100);
        // Negative indexes are ignored: these calls create no series, colour or width.
        graph.setPoints(-1, {1, 2});
        graph.setGraphicColor(Qt::green, -1);
        graph.setGraphicWidth(5, -2);
        PaintRecorder recorder(graph.size());
        record(graph, recorder);
        // With no series there are no value labels.
        QVERIFY(recorder.texts().isEmpty()); // still no series at all
        // Index 5 gets a series while indexes 0 to 4 stay empty; its line uses the first colour
        // and the width set for index 5.
        graph.setPoints(5, {1, 2});          // an index without a colour draws in the first colour
        graph.setGraphicWidth(4, 5);
        record(graph, recorder);
        const QList<PaintOp> lines = recorder.ops(PaintOp::Line);
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const PaintOp &op) {
            return op.pen.color() == kSeries0 && op.pen.width() == 4;
        }));
    }

    // ---- BarChart ----

    void barGeometry_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("minBarHeight");
        // QRect(QPoint, QPoint) is inclusive: a rectangle with top 164 and bottom 163 has height
        // 0, an empty bar.
        QTest::addColumn<QList<QRect>>("expected"); // per bar, in plot coordinates
        // 200 high, font 8 pt: text rows of 18, names and values shown: bottom
        // b = 199 - 36 = 163, plot height 164.
        QTest::newRow("4 bars in 400 px: 80 wide, inset 10")
            << 4 << 400 << QList<double>{1, 0.5, 0.25, 0} << 0
            << QList<QRect>{QRect(QPoint(10, 0), QPoint(89, 163)), QRect(QPoint(110, 82), QPoint(189, 163)),
                            QRect(QPoint(210, 123), QPoint(289, 163)), QRect(QPoint(310, 164), QPoint(389, 163))};
        // Only 3 values are given for 10 bars, and only the 3 bars that fit are expected.
        QTest::newRow("10 bars in 3 px: slots and bars of 1")
            << 10 << 3 << QList<double>{1, 1, 1} << 0
            << QList<QRect>{QRect(QPoint(0, 0), QPoint(0, 163)), QRect(QPoint(1, 0), QPoint(1, 163)),
                            QRect(QPoint(2, 0), QPoint(2, 163))};
        // A value at the minimum still draws 5 px: top 159 to bottom 163.
        QTest::newRow("minimum bar height 5 for a value at the minimum")
            << 2 << 200 << QList<double>{0, 1} << 5
            << QList<QRect>{QRect(QPoint(10, 159), QPoint(89, 163)), QRect(QPoint(110, 0), QPoint(189, 163))};
        // 2 lies above the range and is cut at the plot top; -3 in the next row gives an empty
        // bar.
        QTest::newRow("2 in 0 ... 1 fills the plot")
            << 1 << 100 << QList<double>{2} << 0 << QList<QRect>{QRect(QPoint(10, 0), QPoint(89, 163))};
        QTest::newRow("below the minimum stays at the bottom")
            << 1 << 100 << QList<double>{-3} << 0 << QList<QRect>{QRect(QPoint(10, 164), QPoint(89, 163))};
    }
    void barGeometry()
    {
        QFETCH(int, bars);
        QFETCH(int, width);
        QFETCH(QList<double>, values);
        QFETCH(int, minBarHeight);
        QFETCH(QList<QRect>, expected);
        BarChart chart{uchar(bars)};
        // The minimum width is 10 px per bar; it is reset to 0 so that sizes as small as 3 px can
        // be tested.
        QCOMPARE(chart.minimumWidth(), 10 * bars);
        chart.setMinimumWidth(0);
        QFont font = chart.font();
        font.setPointSize(8);
        chart.setFont(font);
        chart.resize(width, 200);
        chart.setValues(values);
        chart.setMinBarHeight(ushort(minBarHeight));
        const QColor barColor(0x2288DD);
        chart.setBarColorToAll(barColor);
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        // Each bar is outlined over the text brush and then filled in its own
        // colour: the fills are the bars (empty ones aside).
        QList<QRect> fills;
        // Zero-height fills are left out so that empty bars do not shift the order; only as many
        // fills as expected bars are compared.
        for (const QRectF &r : rectsIn(recorder, barColor))
            if (r.height() > 0)
                fills.append(r.toRect());
        QList<QRect> drawn;
        for (const QRect &r : expected)
            if (r.height() > 0)
                drawn.append(r);
        QCOMPARE(fills.mid(0, drawn.size()), drawn);

        // On the image: the first bar starts at its inset and reaches its top.
        const QImage image = krtest::renderWidget(&chart);
        const QRect first = expected.first();
        // The pixel checks run only when the first bar is drawn and starts inside the widget.
        if (first.height() > 0 && first.left() < width) {
            QVERIFY(sameColor(image.pixelColor(first.left(), first.bottom()), barColor));
            QVERIFY(sameColor(image.pixelColor(first.left(), first.top()), barColor));
            // The pixels just left of the bar and just above its top must not be bar colour, which
            // pins both edges to the pixel.
            if (first.left() > 0)
                QVERIFY(!sameColor(image.pixelColor(first.left() - 1, first.bottom()), barColor));
            if (first.top() > 0)
                QVERIFY(!sameColor(image.pixelColor(first.left() + 1, first.top() - 1), barColor));
        }
        // Value texts show values unlimited, with two decimals.
        QCOMPARE(recorder.texts().first(), QString::number(values.first(), 'f', 2));
    }

    void barTextRows_data()
    {
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("values");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("nameRow"); // 0: right below the plot, 1: below the value row
        QTest::addColumn<bool>("centred");
        QTest::addColumn<bool>("pixelFont");
        QTest::newRow("names and values") << true << true << "HR" << 1 << true << false;
        QTest::newRow("names only sit below the bars") << true << false << "HR" << 0 << true << false;
        QTest::newRow("a wide name is left-aligned") << true << false << "A very long bar name" << 0 << false << false;
        QTest::newRow("font sized in pixels") << true << true << "HR" << 1 << true << true;
    }
    void barTextRows()
    {
        QFETCH(bool, names);
        QFETCH(bool, values);
        QFETCH(QString, name);
        QFETCH(int, nameRow);
        QFETCH(bool, centred);
        QFETCH(bool, pixelFont);
        BarChart chart(2);
        QFont font = chart.font();
        // A pixel size equal to that of an 8 pt font, so both kinds of font give the same text row
        // height.
        if (pixelFont) // as a style sheet sets it: 8 pt at 96 dpi
            font.setPixelSize(QFontInfo([] { QFont f; f.setPointSize(8); return f; }()).pixelSize());
        else
            font.setPointSize(8);
        chart.setFont(font);
        chart.resize(200, 200);
        chart.setShowNames(names);
        chart.setShowValues(values);
        chart.setBarName(0, name);
        chart.setBarName(1, "x");
        chart.setValues(QList<double>{0.5, 0.25});
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        // 18 is the text row height the test expects for an 8 pt font. With names and values
        // shown, b = 199 - 36 = 163 and the plot height is 164.
        const int t = 18;
        const int b = 199 - (names ? t : 0) - (values ? t : 0);
        const int ph = b + 1;
        const PaintOp *op = recorder.findText(name);
        QVERIFY(op);
        // The name row starts one pixel below the plot, one text row lower when values are shown;
        // the baseline must fall inside that row.
        const int rowTop = ph + 1 + nameRow * t;
        QVERIFY(op->point.y() > rowTop && op->point.y() <= rowTop + t);
        QVERIFY(op->point.y() < 200);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(name);
        if (centred)
            QVERIFY(std::abs(op->point.x() + advance / 2 - (100 - 5) / 2.0) <= 1);
        else // at the slot's left edge (centred, it would start left of it)
            QVERIFY(op->point.x() >= 0 && op->point.x() < 3);
        if (values)
            QVERIFY(recorder.findText("0.50"));
    }

    void barSettersRespectTheBarCount()
    {
        BarChart chart(10);
        QList<double> many;
        for (int i = 0; i < 300; ++i)
            many.append(i);
        // Of 300 values only the first 10 are kept; index 10 is outside the range and reads 0.
        chart.setValues(many);
        QCOMPARE(chart.getBarValue(9), 9.0);
        QCOMPARE(chart.getBarValue(10), 0.0);
        const double array[] = {5, 6, 7};
        BarChart three(3);
        three.setValues(array);
        QCOMPARE(three.getBarValue(2), 7.0);
        // Setters with an index outside the bar count are ignored.
        chart.setBar(10, "x", Qt::green);
        chart.setBarName(200, "y");
        QCOMPARE(chart.getBarName(10), QString());
        chart.setBar(9, "last", Qt::green, Qt::Dense4Pattern);
        QCOMPARE(chart.getBarName(9), QStringLiteral("last"));
        // The width ratio is clamped to 0.001 ... 1.
        chart.setBarWidthRatio(7);
        QCOMPARE(chart.getBarWidthRatio(), 1.0);
        chart.setBarWidthRatio(0);
        QCOMPARE(chart.getBarWidthRatio(), 0.001);
        // Cutting down to 2 bars drops the names beyond them, leaves value 0 at 0, and sets the
        // minimum width to 2 * 10 = 20.
        chart.setBarAmount(2);
        QCOMPARE(chart.getBarName(9), QString());
        QCOMPARE(chart.getBarValue(0), 0.0);
        QCOMPARE(chart.minimumWidth(), 20);
    }

    void barWithoutARangeDrawsNoBars_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("max equal to min") << 1.0 << 1.0;
        QTest::newRow("max below min") << 2.0 << 1.0;
    }
    void barWithoutARangeDrawsNoBars()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        BarChart chart(3);
        chart.resize(300, 200);
        chart.setMinMax(min, max);
        chart.setValues(QList<double>{1, 2, 3});
        chart.setBarColorToAll(QColor(0x2288DD));
        chart.setBackgroundColor(Qt::white);
        PaintRecorder recorder(chart.size());
        record(chart, recorder);
        QVERIFY(allFinite(recorder));
        QVERIFY(rectsIn(recorder, QColor(0x2288DD)).isEmpty());
        // Without a range, the value texts are drawn even though no bars are.
        QCOMPARE(recorder.texts().mid(0, 3), QStringList({"1.00", "2.00", "3.00"}));
        QCOMPARE(countPixels(krtest::renderWidget(&chart), QColor(0x2288DD)), 0);
    }

    // ---- GaugeWidget ----

    void gaugeArc_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("span");
        QTest::addColumn<QList<double>>("barAngles");
        QTest::addColumn<QList<double>>("trackAngles");
        QTest::addColumn<QString>("text");
        // Spans are in 1/16 degree, negative meaning clockwise: 50 % gives -2160 = -135°, half of
        // the -270° of a full track. The track runs clockwise from about 225° to -45°, so 220, 180
        // and 95 are on the bar and 85 to -40 on the track.
        QTest::newRow("50 %") << 50.0f << -2160 << QList<double>{220, 180, 95} << QList<double>{85, 0, -40} << "50%";
        QTest::newRow("150 stops at the end, text unlimited")
            << 150.0f << -4320 << QList<double>{220, 90, 0, -40} << QList<double>{} << "150%";
        QTest::newRow("below the range: no arc") << -20.0f << 0 << QList<double>{} << QList<double>{220, 90, -40}
                                                 << "-20%";
    }
    void gaugeArc()
    {
        QFETCH(float, value);
        QFETCH(int, span);
        QFETCH(QList<double>, barAngles);
        QFETCH(QList<double>, trackAngles);
        QFETCH(QString, text);
        GaugeWidget gauge;
        gauge.resize(200, 200);
        gauge.setValue(value);
        QCOMPARE(gauge.arcSpan(), span);
        QCOMPARE(gauge.getRawValue(), value);
        const QImage image = krtest::renderWidget(&gauge);
        for (double a : barAngles)
            QVERIFY2(sameColor(gaugeRing(image, a), QColor(0x115599), 8), qPrintable(QString::number(a)));
        for (double a : trackAngles)
            QVERIFY2(sameColor(gaugeRing(image, a), Qt::white, 8), qPrintable(QString::number(a)));
        // The track opens at the bottom; the centre disc is grey.
        QCOMPARE(gaugeRing(image, 270).alpha(), 0);
        // (100, 70) lies on the grey centre disc of a 200 px gauge.
        QVERIFY(sameColor(image.pixelColor(100, 70), QColor(0xCCCCCC), 8));
        PaintRecorder recorder(gauge.size());
        record(gauge, recorder);
        QCOMPARE(recorder.texts(), QStringList{text});
    }

    // Below 70 px of height no text is drawn; at exactly 70 px it appears.
    void gaugeHasNoTextBelow70Pixels()
    {
        GaugeWidget gauge;
        gauge.resize(200, 60);
        gauge.setValue(50);
        PaintRecorder recorder(gauge.size());
        record(gauge, recorder);
        QVERIFY(recorder.texts().isEmpty());
        gauge.resize(200, 70);
        record(gauge, recorder);
        QCOMPARE(recorder.texts(), QStringList{"50%"});
    }

    void gaugeWithoutARangeDrawsNoArc()
    {
        GaugeWidget gauge;
        gauge.resize(120, 120);
        // An empty range gives no arc, and no coordinate may become NaN or infinite.
        gauge.setRange(5, 5);
        gauge.setValue(5);
        QCOMPARE(gauge.arcSpan(), 0);
        PaintRecorder recorder(gauge.size());
        record(gauge, recorder);
        QVERIFY(allFinite(recorder));
        QCOMPARE(countPixels(krtest::renderWidget(&gauge), QColor(0x115599), 8), 0);
    }

    // ---- Screenshots ----

    void screenshots()
    {
        const QList<float> rr = rrIntervals();
        // More than 2000 intervals show that the shared data file was found and read.
        QVERIFY(rr.size() > 2000);

        QWidget window;
        auto *grid = new QGridLayout(&window);
        QList<QLabel *> titles;
        auto addTitled = [&](QWidget *widget, const QString &title, int row, int column) {
            auto *label = new QLabel(title);
            titles.append(label);
            // Titles go in even grid rows and their charts in the odd row below them.
            grid->addWidget(label, row * 2, column);
            grid->addWidget(widget, row * 2 + 1, column);
        };

        auto *lines = new SimpleGraphic(QStringLiteral("RR, ms"));
        lines->setPoints(0, rr.mid(0, 120));
        QList<float> smooth;
        // The mean of the 5 intervals starting at i, drawn as the second series.
        for (int i = 0; i < 120; ++i) {
            float s = 0;
            for (int k = 0; k < 5; ++k)
                s += rr.value(i + k);
            smooth.append(s / 5);
        }
        lines->setPoints(1, smooth);
        lines->setHorizontalPointTickScale(10);
        lines->setVerticalPointTickScale(50);
        lines->setGridPen(QPen(QColor(0xDDDDDD)));
        addTitled(lines, "Lines: RR intervals of record 100 and their mean over 5", 0, 0);

        // Histogram of the RR intervals in 20 ms bins from 600 to 1100 ms.
        QList<float> histogram(25, 0.0f);
        for (float v : rr) {
            // For example, 645 ms falls in bin 2 (640 ... 660); intervals above the top bin are
            // dropped.
            const int bin = int((v - 600) / 20);
            if (bin >= 0 && bin < histogram.size())
                histogram[bin] += 1;
        }
        auto *bars = new SimpleGraphic(QStringLiteral("beats per 20 ms"));
        bars->setPoints(histogram);
        bars->setDrawingStyle(SimpleGraphic::Drawing_Bars);
        QList<QString> binNames;
        for (int i = 0; i < histogram.size(); ++i)
            binNames.append(QString::number(600 + 20 * i));
        bars->setCustomTextGrid(binNames);
        addTitled(bars, "Bars: RR histogram", 0, 1);

        auto *separate = new SimpleGraphic();
        separate->setPoints({38, 27, 21, 14});
        separate->setDrawingStyle(SimpleGraphic::Drawing_SeparateBars);
        separate->setCustomTextGrid(QList<QString>{"VLF", "LF", "HF", "other"});
        addTitled(separate, "Separate bars: band shares", 1, 0);

        auto *local = new SimpleGraphic();
        local->setPoints({38, 27, 21, 14});
        local->setFixedYRange(0, 50);
        // The two separate-bar charts get the same fixed range so that their bars compare.
        separate->setFixedYRange(0, 50);
        local->setDrawingStyle(SimpleGraphic::Drawing_SeparateBarsLocalValue);
        local->setCustomTextGrid(QList<QString>{"VLF", "LF", "HF", "other"});
        addTitled(local, "Separate bars with values", 1, 1);

        auto *chart = new BarChart(5);
        const char *rhythms[] = {"alpha", "beta", "theta", "delta", "gamma"};
        const char *colors[] = {"#7C2", "#C21", "#28D", "#657", "#EB0"};
        for (int i = 0; i < 5; ++i)
            chart->setBar(uchar(i), rhythms[i], QColor(colors[i]));
        // The fifth bar is patterned rather than solid.
        chart->setBarStyle(4, Qt::Dense4Pattern);
        chart->setMinMax(0, 60);
        chart->setValues(QList<double>{41.7, 22.35, 18.9, 12.05, 5.0});
        addTitled(chart, "Bar chart: rhythm shares, %", 2, 0);

        auto *gauge = new GaugeWidget();
        gauge->setBackgroundColor(QColor(0xDDE3EA)); // a track that stands out on white too
        gauge->setValue(72);
        addTitled(gauge, "Gauge: 72 of 0 ... 100", 2, 1);

        // A caller that shows the charts on the themed window gives them the theme's text colour.
        auto applyTheme = [chart] { chart->setTextColor(StyleHelper::ThemeColor("--n-text", Qt::black)); };
        // With the window as context, the connection ends when the window is destroyed; the direct
        // call applies the current theme at once.
        connect(StyleHelper::Instance(), &StyleHelper::changed, &window, applyTheme);
        applyTheme();

        // Only the chart rows (1, 3 and 5) stretch, so the title rows keep their natural height.
        for (int r = 1; r < 6; r += 2)
            grid->setRowStretch(r, 1);
        window.resize(1000, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(krtest::saveScreenshots(&window, "extras-charts"));
    }
};

KR_TEST_MAIN(TestCharts)
#include "tst_charts.moc"
