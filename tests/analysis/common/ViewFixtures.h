#pragma once
// Models and helpers for the tests of the analysis views: records whose
// sidecar holds designed peak times (so no detection runs), the MIT-BIH
// record 100 with its reference beats as peaks, and pixel helpers.

#include "analysis/Experiment.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class PaintRecorder;
class QWidget;

namespace viewtest {

// The program's look in the light theme and English texts, as the views'
// tests start; false when the language cannot be chosen.
bool prepareViews();

// Peak times (ms) whose successive differences are the intervals, from `startMs`.
QList<double> peaksOf(const QList<int> &intervalsMs, double startMs = 1000.0);

// The models below are recalculated in the unit, which also becomes the
// program's unit (AmbrelCommon::currentDimensionRR): a model recalculates in
// it when its spectrum offset moves.
//
// A new record in the folder, long enough for the peaks of the intervals
// (a low sampling rate: the record only bounds the times), with the peaks in
// its sidecar; the model is reloaded and recalculated in the unit. Null
// (with a failed check) when the record cannot be written.
std::unique_ptr<Experiment> experimentWithIntervals(const QString &folder, const QList<int> &intervalsMs,
                                                    AmbrelCommon::DimensionRR unit = AmbrelCommon::MS);
// The same with the peak times given.
std::unique_ptr<Experiment> experimentWithPeaks(const QString &folder, const QList<double> &peaksMs,
                                                AmbrelCommon::DimensionRR unit = AmbrelCommon::MS);

// A copy of the MIT-BIH record 100 in the folder (made when missing) whose
// sidecar holds the database's reference beats as peaks, reloaded and
// recalculated in the unit.
std::unique_ptr<Experiment> mitExperiment(const QString &folder, AmbrelCommon::DimensionRR unit);

// Shows the widget at the size (offscreen), lets it lay out and paint, and
// returns what it paints (QWidget::grab).
QImage shownGrab(QWidget &widget, QSize size);
QImage grabNow(QWidget &widget);

bool sameColor(const QColor &a, const QColor &b, int tolerance = 0);
// Pixels of the colour in a rectangle of the image.
int countPixels(const QImage &image, const QColor &color, const QRect &area, int tolerance = 0);
// Runs of the colour along a row: (start x, length).
QList<QPair<int, int>> runsInRow(const QImage &image, int y, const QColor &color, int tolerance = 0);
// The topmost row in a column holding the colour, or -1.
int topOfColumn(const QImage &image, int x, const QColor &color, int tolerance = 0);

// What the widget (with its children) paints, recorded.
void record(QWidget &widget, PaintRecorder &recorder);
// No coordinate of any recorded operation is infinite or not a number.
bool allFinite(const PaintRecorder &recorder);
// Recorded lines drawn with a pen of the colour, and rectangles filled with a
// brush of the colour.
QList<QLineF> linesIn(const PaintRecorder &recorder, const QColor &pen);
QList<QRectF> rectsIn(const PaintRecorder &recorder, const QColor &brush);

} // namespace viewtest
