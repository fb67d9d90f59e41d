/*
 * Draws the scattergram of successive R-R intervals in the current RR unit and keeps a manual
 * value range for both units in step. The header spin boxes feed rangeFromSpinBoxes, which passes
 * the current unit's pair to setRange. setRange stores that pair, derives the other unit's pair,
 * rounds both to tens, emits both range signals and writes the values back into the boxes with
 * their signals blocked, so no loop forms. With auto scale on, drawScatter recomputes the range
 * from the window's data on each paint and stores it without repainting; setAutoScale and
 * updateRangeVisibility decide which boxes show.
 */
#include "analysis/PoincarePlot.h"

#include "analysis/Experiment.h"
#include "foundation/NumericHelpers.h"
#include "kit/StyleHelper.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// Rounds towards minus infinity, so negatives go down too: 47 gives 40 and -3 gives -10.
int floorToTen(double value)
{
    return int(std::floor(value / 10.0)) * 10;
}

// Rounds upwards: 41 gives 50, while 50 stays 50.
int ceilToTen(double value)
{
    return int(std::ceil(value / 10.0)) * 10;
}

// Lower bound down and upper bound up to tens; an empty range becomes ten units.
void roundRange(double &low, double &high)
{
    low = floorToTen(low);
    high = ceilToTen(high);
    // Written as a negation so that equal bounds also widen: 40..40 becomes 40..50.
    if (!(high > low))
        high = low + 10;
}

} // namespace

PoincarePlot::PoincarePlot(QWidget *parent) : BaseDataSequenceWidget(parent)
{
    setLeastWidth(160);
    setFontSize(10);

    const QString ms = QCoreApplication::translate("DimensionRR", "MS");
    const QString bpm = QCoreApplication::translate("DimensionRR", "BPM");
    // Each box starts from its member's in-class default value. Only the upper boxes carry the
    // unit suffix, because the lower box and the dash stand before them in the header.
    m_maxMsSpin = createRangeSpinBox(QLatin1Char(' ') + ms, 2000, m_maxMs);
    m_maxBpmSpin = createRangeSpinBox(QLatin1Char(' ') + bpm, 1000, m_maxBpm);
    m_minMsSpin = createRangeSpinBox(QString(), 2000, m_minMs);
    m_minBpmSpin = createRangeSpinBox(QString(), 1000, m_minBpm);
    m_minMsSpin->setAlignment(Qt::AlignRight);
    m_minBpmSpin->setAlignment(Qt::AlignRight);
    m_rangeDash = new QLabel(QStringLiteral("—"));

    m_autoScaleButton = new QPushButton();
    m_autoScaleButton->setCheckable(true);
    m_autoScaleButton->setFixedSize(20, 20);
    StyleHelper::SetButtonIcon(m_autoScaleButton, QStringLiteral(":/Images/autoscale.svg"), QStringLiteral("#FFF"));
    m_autoScaleButton->setIconSize(QSize(16, 16));
    m_autoScaleButton->setStyleSheet(QStringLiteral("padding: 0"));
    m_autoScaleButton->setToolTip(tr("Auto scale min and max"));
    connect(m_autoScaleButton, &QPushButton::toggled, this, &PoincarePlot::setAutoScale);

    // The header reads lower box, dash, upper box and then the button, since only one unit's pair
    // is visible at a time.
    for (QWidget *w : {static_cast<QWidget *>(m_minMsSpin), static_cast<QWidget *>(m_minBpmSpin),
                       static_cast<QWidget *>(m_rangeDash), static_cast<QWidget *>(m_maxMsSpin),
                       static_cast<QWidget *>(m_maxBpmSpin), static_cast<QWidget *>(m_autoScaleButton)})
        addHeaderWidget(w);
    // Shows the starting unit's pair of boxes, and hides all of them while auto scale is on.
    updateRangeVisibility();
}

// Makes a whole-number box from 0 to the given maximum that steps by ten; every value change goes
// to rangeFromSpinBoxes.
QDoubleSpinBox *PoincarePlot::createRangeSpinBox(const QString &suffix, double maximum, double value)
{
    auto *spin = new QDoubleSpinBox();
    spin->setSuffix(suffix);
    spin->setMinimum(0);
    spin->setMaximum(maximum);
    spin->setSingleStep(10);
    spin->setDecimals(0);
    spin->setValue(value);
    spin->setStyleSheet(QStringLiteral(
        "QDoubleSpinBox { font-size: 12px; margin: 0; padding: 0; border: 0; background: transparent; }"));
    connect(spin, &QDoubleSpinBox::valueChanged, this, &PoincarePlot::rangeFromSpinBoxes);
    return spin;
}

QString PoincarePlot::title() const
{
    return tr("Poincare");
}

void PoincarePlot::setExperiment(Experiment *experiment)
{
    holdExperiment(experiment);
    updateRangeVisibility();
    update();
}

void PoincarePlot::setAutoScale(bool on)
{
    m_autoScale = on;
    {
        // The button's toggled signal is connected back to this slot, so it is blocked while the
        // button is set from code to stop recursion.
        QSignalBlocker blocker(m_autoScaleButton);
        m_autoScaleButton->setChecked(on);
    }
    // Emitted without a change test, so listeners hear every call.
    emit autoScaleOnChanged(on);
    update();
    updateRangeVisibility();
}

void PoincarePlot::setRangeBpm(double minBpm, double maxBpm)
{
    const AmbrelCommon::DimensionRR d = m_dimensionRR;
    const double low = AmbrelCommon::convertDimension(AmbrelCommon::BPM, d, float(minBpm));
    const double high = AmbrelCommon::convertDimension(AmbrelCommon::BPM, d, float(maxBpm));
    // The ends are passed swapped in milliseconds because the larger pulse becomes the shorter
    // interval. The cast to int truncates before setRange rounds outwards.
    if (d == AmbrelCommon::MS)
        setRange(int(high), int(low), true);
    else
        setRange(int(low), int(high), true);
}

void PoincarePlot::setRange(int low, int high, bool repaint)
{
    // A negative upper bound leaves every range, box and signal untouched.
    if (high < 0)
        return;
    const bool bpm = m_dimensionRR == AmbrelCommon::BPM;
    const AmbrelCommon::DimensionRR other = bpm ? AmbrelCommon::MS : AmbrelCommon::BPM;
    // Converting swaps the ends: the larger pulse is the shorter interval.
    const double otherLow = AmbrelCommon::convertDimension(m_dimensionRR, other, float(high));
    const double otherHigh = AmbrelCommon::convertDimension(m_dimensionRR, other, float(low));
    // References pick the members to write, so one body serves both units. In BPM the given pair
    // goes to the BPM members and the derived pair to the MS members.
    double &curLow = bpm ? m_minBpm : m_minMs;
    double &curHigh = bpm ? m_maxBpm : m_maxMs;
    double &othLow = bpm ? m_minMs : m_minBpm;
    double &othHigh = bpm ? m_maxMs : m_maxBpm;
    curLow = low;
    curHigh = high;
    othLow = otherLow;
    othHigh = otherHigh;
    // Both pairs are rounded only after the conversion, so the derived range is also widened to
    // tens: 43..118 becomes 40..120.
    roundRange(m_minMs, m_maxMs);
    roundRange(m_minBpm, m_maxBpm);
    // Both signals are sent on every call, including calls that change nothing and calls from
    // drawScatter during a paint.
    emit rangeMsChanged(m_minMs, m_maxMs);
    emit rangeBpmChanged(m_minBpm, m_maxBpm);
    syncRangeSpinBoxes();
    if (repaint)
        update();
}

void PoincarePlot::syncRangeSpinBoxes()
{
    const QList<QPair<QDoubleSpinBox *, double>> boxes{
        {m_minMsSpin, m_minMs}, {m_maxMsSpin, m_maxMs}, {m_minBpmSpin, m_minBpm}, {m_maxBpmSpin, m_maxBpm}};
    for (const auto &box : boxes) {
        // Blocks valueChanged so that writing a box does not call rangeFromSpinBoxes and setRange
        // again.
        QSignalBlocker blocker(box.first);
        box.first->setValue(int(box.second));
    }
}

void PoincarePlot::rangeFromSpinBoxes()
{
    // Only the current unit's boxes are read. setRange derives the other pair and overwrites those
    // boxes.
    if (m_dimensionRR == AmbrelCommon::BPM)
        setRange(int(m_minBpmSpin->value()), int(m_maxBpmSpin->value()), true);
    else
        setRange(int(m_minMsSpin->value()), int(m_maxMsSpin->value()), true);
}

void PoincarePlot::updateRangeVisibility()
{
    const bool manual = !m_autoScale;
    const bool bpm = m_dimensionRR == AmbrelCommon::BPM;
    m_rangeDash->setVisible(manual);
    m_minBpmSpin->setVisible(manual && bpm);
    m_maxBpmSpin->setVisible(manual && bpm);
    m_minMsSpin->setVisible(manual && !bpm);
    m_maxMsSpin->setVisible(manual && !bpm);
}

void PoincarePlot::onDimensionChanged()
{
    updateRangeVisibility();
    // Re-applies the stored range of the new unit, so both pairs and the boxes are derived again
    // from it.
    if (m_dimensionRR == AmbrelCommon::BPM)
        setRange(int(m_minBpm), int(m_maxBpm), true);
    else
        setRange(int(m_minMs), int(m_maxMs), true);
}

void PoincarePlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Shifts drawing below the header; drawScatter subtracts m_contentTop from the height it is
    // given.
    painter.translate(0, m_contentTop);
    painter.setFont(textFont());
    drawScatter(&painter, QRect(0, 0, width(), height()));
}

void PoincarePlot::paintContent(QPainter *painter)
{
    const QSize page = pageSize(painter);
    // For print, the plot sits in the middle third of the page width, a quarter of the page down,
    // and is a quarter page high minus the margin.
    const int third = page.width() / 3;
    placeOnPage(painter, third + printMargin, printMargin + int(0.25 * page.height()));
    const QRect rect(0, 0, third - 2 * printMargin, int(0.25 * page.height()) - printMargin);
    drawScatter(painter, rect);
    drawTitle(painter, rect, topCenteredOption);
}

void PoincarePlot::drawScatter(QPainter *painter, const QRect &rect)
{
    // Without an experiment nothing is drawn, not even the background.
    if (!m_experiment)
        return;
    painter->fillRect(rect, m_backgroundBrush);
    const QList<int> &valid = m_experiment->validRRInDimension();
    if (valid.isEmpty())
        return;
    // Takes at most window intervals from the spectrum offset; mid yields fewer near the end and
    // an empty list past it.
    const QList<int> window = valid.mid(m_experiment->spectrumOffset(), PoincarePlot::window);

    // lm leaves room for labels as wide as 1000, and S is the side of the square plot, fitted
    // right of lm and above a label row fh high. The painter is then moved down by ah - side, so a
    // width-limited plot sits lower.
    const QFontMetrics fm = painter->fontMetrics();
    const int w1000 = fm.horizontalAdvance(QStringLiteral("1000"));
    const int fh = fm.height() + 4;
    const int lm = w1000 + 2;
    const int half = lm / 2;
    const int aw = rect.width() - half;
    const int ah = rect.height() - m_contentTop;
    const int side = std::min(aw, ah);
    const int S = std::min(aw - lm, ah - fh);

    const bool bpm = m_dimensionRR == AmbrelCommon::BPM;
    double lowValue = bpm ? m_minBpm : m_minMs;
    double highValue = bpm ? m_maxBpm : m_maxMs;
    // Auto scale uses the window's smallest and largest interval; an empty window keeps the stored
    // range.
    if (m_autoScale && !window.isEmpty()) {
        int mn = 0, mx = 0;
        minmax(window, mn, mx);
        lowValue = mn;
        highValue = mx;
    }
    const int low = floorToTen(lowValue);
    const int high = ceilToTen(highValue);
    // Runs inside a paint, so it stores the range without asking for a repaint, though it still
    // emits both signals and rewrites the boxes.
    if (m_autoScale)
        setRange(low, high, false);
    // The auto range above is stored even when the widget is too small to draw.
    if (S <= 0)
        return;

    painter->save();
    painter->translate(0, ah - side);
    // Widens the range as roundRange does, so scale never divides by zero: low 600, high 1000 and
    // S 200 give 0.5 pixel per unit.
    const int top = high > low ? high : low + 10;
    const double scale = double(S) / (top - low);
    // Doubles the label step, at most ten times, until labels are lm pixels apart. At 0.5 px per
    // unit and lm 30 the step goes 10, 20, 40, 80.
    int step = 10;
    for (int doubled = 0; doubled < 10 && scale * step < lm; ++doubled)
        step *= 2;

    const int gridRight = int((top - low) * scale + lm);
    // Each step draws a label at the left and below, a tick on each axis and a grid line each way.
    // The low value gets no left label, which would collide with the bottom label at the corner.
    for (int v = low; v <= top; v += step) {
        const double d = (v - low) * scale;
        const int y = int(S - d);
        const int x = int(d + lm);
        const QString label = QString::number(double(v), 'g', 6);
        painter->setPen(m_textPen);
        if (v != low)
            painter->drawText(QRectF(0, y - fh / 2, w1000, fh), label, rightAlignedOption);
        painter->drawText(QRectF(x - half, S + 2, lm, fh), label, topCenteredOption);
        painter->setPen(m_gridLinePen);
        painter->drawLine(w1000 + 1, y, lm, y);
        painter->drawLine(x, S, x, S + 2);
        painter->setPen(m_gridSubLinePen);
        painter->drawLine(lm, y, gridRight, y);
        painter->drawLine(x, 0, x, S);
    }
    painter->setPen(m_gridLinePen);
    painter->drawLine(lm, 0, lm, S);
    painter->drawLine(lm, S, lm + S, S);

    // Each interval (across) against the one before it (up); points outside
    // the range sit on the plot's edges.
    painter->setPen(m_accentPen);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Each pair of neighbours gives one point, so n intervals make n-1 points, each drawn as a
    // small plus of two 2-pixel strokes.
    for (int i = 0; i + 1 < window.size(); ++i) {
        const double a = window.at(i);
        const double b = window.at(i + 1);
        const double x = std::clamp((b - low) * scale + lm, double(lm), double(lm + S));
        const double y = std::clamp(S - (a - low) * scale, 0.0, double(S));
        painter->drawLine(QLineF(x - 1, y, x + 1, y));
        painter->drawLine(QLineF(x, y - 1, x, y + 1));
    }
    painter->restore();
}
