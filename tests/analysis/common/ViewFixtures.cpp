/*
 * Builds analysis models for the view tests and inspects what the views paint. The models come
 * from synthetic records whose sidecars hold the given peaks, or from the MIT-BIH copy. Every
 * model passes through `reloaded`, which sets the program-wide unit before loading. Painting is
 * checked in two ways: grabbed images, where pixels are matched by colour within a tolerance, and
 * PaintRecorder operations, where lines and rectangles are filtered by exact pen or brush colour.
 */
#include "ViewFixtures.h"

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "MitBihFixture.h"
#include "PaintRecorder.h"
#include "app/SidecarText.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cmath>

namespace viewtest {

namespace {

// The global unit is set before the model is made and reloaded, so reload and recalculate both run
// in the unit the test asked for.
std::unique_ptr<Experiment> reloaded(const QString &path, AmbrelCommon::DimensionRR unit)
{
    AmbrelCommon::currentDimensionRR = unit;
    auto e = std::make_unique<Experiment>(path);
    e->reload();
    e->recalculate(unit);
    return e;
}

} // namespace

bool prepareViews()
{
    krtest::installLook();
    StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
    // setLanguage returns the language it actually chose, so a missing English translation makes
    // this false.
    return LanguageContext::setLanguage(QStringLiteral("en_US")) == QStringLiteral("en_US");
}

// Each peak is the previous one plus the next interval. For example, intervals {800, 900} from
// 1000 give {1000, 1800, 2700}, and no intervals give just {startMs}.
QList<double> peaksOf(const QList<int> &intervalsMs, double startMs)
{
    QList<double> peaks{startMs};
    for (int rr : intervalsMs)
        peaks.append(peaks.last() + rr);
    return peaks;
}

std::unique_ptr<Experiment> experimentWithIntervals(const QString &folder, const QList<int> &intervalsMs,
                                                    AmbrelCommon::DimensionRR unit)
{
    return experimentWithPeaks(folder, peaksOf(intervalsMs), unit);
}

std::unique_ptr<Experiment> experimentWithPeaks(const QString &folder, const QList<double> &peaksMs,
                                                AmbrelCommon::DimensionRR unit)
{
    // The counter lives for the whole process, so each call writes a new file: "intervals1.edf",
    // then "intervals2.edf", and so on.
    static int records = 0;
    const QString path = QDir(folder).filePath(QStringLiteral("intervals%1.edf").arg(++records));
    // The record lasts two seconds past the last peak, rounded up. A last peak at 2700 ms gives
    // ceil(2.7) + 2 = 5 s, and no peaks give 2 s.
    const int seconds = int(std::ceil((peaksMs.isEmpty() ? 0.0 : peaksMs.last()) / 1000.0)) + 2;
    if (!analysistest::writeSyntheticRecord(path, 10, seconds)) {
        QTest::qFail("cannot write the record", __FILE__, __LINE__);
        return nullptr;
    }
    // The sidecar holds only RRData, so the model reads these peaks and runs no detection.
    const QByteArray sidecar = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<RRData>" +
                               SidecarText::rrDataText(peaksMs).toLatin1() + "</RRData>\n</Experiment>\n";
    analysistest::writeAll(path + QStringLiteral(".settings"), sidecar);
    return reloaded(path, unit);
}

std::unique_ptr<Experiment> mitExperiment(const QString &folder, AmbrelCommon::DimensionRR unit)
{
    QDir().mkpath(folder);
    const QString path = analysistest::mitBih100Record(folder);
    // The fixture has already failed the check when the path is empty, so a null model is returned
    // without a second failure.
    return path.isEmpty() ? nullptr : reloaded(path, unit);
}

QImage grabNow(QWidget &widget)
{
    // Two rounds: a paint may show or hide a child (the scroll bar), which
    // lays the view out again.
    for (int i = 0; i < 2; ++i) {
        widget.grab();
        QApplication::processEvents();
    }
    // Converting to ARGB32 gives every grab the same pixel format before colours are compared.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage shownGrab(QWidget &widget, QSize size)
{
    widget.resize(size);
    widget.show();
    // If the window is never exposed, the check fails but the grab still goes ahead.
    if (!QTest::qWaitForWindowExposed(&widget))
        QTest::qFail("the view was not shown", __FILE__, __LINE__);
    return grabNow(widget);
}

bool sameColor(const QColor &a, const QColor &b, int tolerance)
{
    // Alpha is ignored. Each of red, green and blue may differ by up to `tolerance`.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int countPixels(const QImage &image, const QColor &color, const QRect &area, int tolerance)
{
    int n = 0;
    // Only the part of the area inside the image is scanned, so an area lying wholly outside gives
    // 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += sameColor(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
    return n;
}

QList<QPair<int, int>> runsInRow(const QImage &image, int y, const QColor &color, int tolerance)
{
    QList<QPair<int, int>> runs;
    int start = -1;
    // The loop runs one step past the last column, where `in` is false, which closes a run
    // touching the right edge. For a width of 5 with x = 3 and 4 matching, the result is (3, 2).
    for (int x = 0; x <= image.width(); ++x) {
        const bool in = x < image.width() && sameColor(image.pixelColor(x, y), color, tolerance);
        if (in && start < 0)
            start = x;
        if (!in && start >= 0) {
            runs.append({start, x - start});
            start = -1;
        }
    }
    return runs;
}

int topOfColumn(const QImage &image, int x, const QColor &color, int tolerance)
{
    // The column is scanned from the top, so the first match is the topmost row.
    for (int y = 0; y < image.height(); ++y) {
        if (sameColor(image.pixelColor(x, y), color, tolerance))
            return y;
    }
    return -1;
}

void record(QWidget &widget, PaintRecorder &recorder)
{
    // Clearing first keeps only the operations of this render.
    recorder.clear();
    widget.render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
}

bool allFinite(const PaintRecorder &recorder)
{
    for (const PaintOp &op : recorder.ops()) {
        // All ten values are checked for every operation, whatever its kind, so fields an
        // operation does not use must be finite too.
        for (qreal v : {op.point.x(), op.point.y(), op.line.x1(), op.line.y1(), op.line.x2(), op.line.y2(), op.rect.x(),
                        op.rect.y(), op.rect.width(), op.rect.height()})
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

QList<QLineF> linesIn(const PaintRecorder &recorder, const QColor &pen)
{
    QList<QLineF> lines;
    for (const PaintOp &op : recorder.ops(PaintOp::Line)) {
        // Lines drawn with no pen are skipped. The colour must match exactly, with no tolerance.
        if (op.pen.style() != Qt::NoPen && op.pen.color() == pen)
            lines.append(op.line);
    }
    return lines;
}

QList<QRectF> rectsIn(const PaintRecorder &recorder, const QColor &brush)
{
    QList<QRectF> rects;
    for (const PaintOp &op : recorder.ops(PaintOp::Rect)) {
        // Unfilled rectangles are skipped, and the brush colour must match exactly.
        if (op.brush.style() != Qt::NoBrush && op.brush.color() == brush)
            rects.append(op.rect);
    }
    return rects;
}

} // namespace viewtest
