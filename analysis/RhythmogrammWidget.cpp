/*
 * Turns the model's R-R series into bar values and paints them as the rhythmogram, either on
 * screen or onto a printed page. updateValues rebuilds the shown values, their bounds and the map
 * from shown position to series index whenever the model or the mode changes. drawIntervals then
 * lays out the bars and clamps the scroll offset; only for an on-screen paint does it store the
 * bar geometry that positionAt, the tooltip, clicks and followSpectrumWindow read. User scrolling
 * and followSpectrumWindow move m_scrollOffset through the scroll bar's valueChanged slot, while
 * the paint clamps it directly with the bar's signals blocked.
 */
#include "analysis/RhythmogrammWidget.h"

#include "foundation/NumericHelpers.h"

#include <QActionGroup>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

// Tried in this order by labelStep; 50000, the last step, is also its fallback when no step is
// large enough.
const QList<int> RhythmogrammWidget::labelSteps = {1,   2,   5,    10,   25,   50,    100,   200,
                                                   250, 500, 1000, 2000, 5000, 10000, 20000, 50000};
const QColor RhythmogrammWidget::normalColor(0xCC, 0x88, 0x88);
const QColor RhythmogrammWidget::excludedColor(0xFF, 0x00, 0x00);
const QColor RhythmogrammWidget::selectedColor(0x99, 0x22, 0x22);

namespace {

// Geometry of the bars for a plot width: bar width, bars that fit, bars drawn.
struct BarLayout
{
    float barWidth = 0.0f;
    int fit = 0;
    int visible = 0;
};

// Bars are plotWidth / count wide, held to 2..10 and floored to whole pixels. For a 372-pixel
// plot, 100 values give 3.72 → 3-pixel bars, 124 fit and all 100 are drawn. With 1000 values the
// bars are 2 pixels wide, 186 fit and 186 are drawn, so the rest need the scroll bar. A count of
// zero or less leaves all three at 0.
BarLayout barLayout(float plotWidth, int count)
{
    BarLayout l;
    if (count <= 0)
        return l;
    l.barWidth = std::floor(std::max(2.0f, std::min(10.0f, plotWidth / float(count))));
    l.fit = std::max(0, int(plotWidth / l.barWidth));
    l.visible = std::min(l.fit, count);
    return l;
}

} // namespace

RhythmogrammWidget::RhythmogrammWidget(QWidget *parent) : BaseDataSequenceWidget(parent)
{
    setMinimumSize(200, 100);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &RhythmogrammWidget::showModeMenu);

    // Hidden until more values than fit are shown; drawIntervals sets its real range and page
    // step.
    m_scrollBar = new QScrollBar(Qt::Horizontal);
    m_scrollBar->setMaximum(200);
    m_scrollBar->setStyleSheet(QString());
    m_scrollBar->hide();
    // User scrolling and followSpectrumWindow both move the offset through this slot; the next
    // paint clamps it to the values.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_scrollOffset = value;
        update();
    });
    // The scroll bar sits at the bottom of a margin-free container, which is handed to the base
    // view as its content.
    auto *container = new QWidget();
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollBar, 100, Qt::AlignBottom);
    setContentWidget(container);
}

QString RhythmogrammWidget::title() const
{
    return tr("Intervallogramm");
}

void RhythmogrammWidget::setExperiment(Experiment *experiment)
{
    holdExperiment(experiment);
    // Dropping the old connections keeps a previous model's spectrum offset from scrolling this
    // view.
    ConnectionHelper::clear(m_modelConnections);
    if (experiment)
        m_modelConnections << connect(experiment, &Experiment::changedSpectrumOffset, this,
                                      &RhythmogrammWidget::followSpectrumWindow);
    updateValues();
}

void RhythmogrammWidget::setSelectedIndex(int index)
{
    // A series index, compared with m_seriesIndexes at paint time; it is not checked against the
    // series.
    m_selectedIndex = index;
    update();
}

void RhythmogrammWidget::setMode(Experiment::RhythmogrammMode mode)
{
    // Choosing the current mode again skips the rebuild.
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    updateValues();
}

void RhythmogrammWidget::setHeightsFromMinimum(bool fromMinimum)
{
    m_heightsFromMinimum = fromMinimum;
    update();
}

// Returns the first step whose labels, each fontHeight tall, fit into plotHeight. With range 800,
// font 14 and height 200, the test is 800*14/step < 200: step 50 fails (224) and step 100 is taken
// (112).
int RhythmogrammWidget::labelStep(float range, int fontHeight, float plotHeight)
{
    for (int step : labelSteps) {
        if (range * fontHeight / step < plotHeight)
            return step;
    }
    return 50000;
}

QString RhythmogrammWidget::labelText(int value, int step)
{
    // Steps above 1000 print thousands with integer division, so a value of 4000 at step 2000
    // becomes 4K.
    if (step <= 1000)
        return QString::number(value);
    return QString::number(value / 1000) + QLatin1Char('K');
}

void RhythmogrammWidget::updateValues()
{
    m_shownValues.clear();
    // Without a model the view shows its empty state.
    const QList<int> series = m_experiment ? m_experiment->filteredRRInDimension() : QList<int>();
    if (!series.isEmpty()) {
        // The bounds are taken over magnitudes, because excluded intervals kept in Original mode
        // are non-positive and are drawn with their absolute value.
        m_minValue = std::numeric_limits<float>::max();
        m_maxValue = std::numeric_limits<float>::min();
        m_seriesIndexes.clear();
        int shown = 0;
        for (int i = 0; i < series.size(); ++i) {
            // This is written before the exclusion test, so a skipped interval's entry is
            // overwritten by the next one. Each shown position thus ends up mapped to the series
            // index of the value shown there; in Original mode every position maps to itself.
            m_seriesIndexes[shown] = float(i);
            const int v = series.at(i);
            // Only Original mode keeps excluded (non-positive) intervals; Filtered and Smoothened
            // drop them.
            if (isExcluded(float(v)) && m_displayMode != Experiment::Original)
                continue;
            ++shown;
            const float magnitude = float(std::abs(v));
            m_minValue = std::min(m_minValue, magnitude);
            m_maxValue = std::max(m_maxValue, magnitude);
            m_shownValues.append(float(v));
        }
        // The smoothed list replaces the shown values, and minmax is handed it with both bounds,
        // because the bounds found above belong to the unsmoothed values.
        if (m_displayMode == Experiment::Smoothened) {
            m_shownValues = smoothenVector(m_shownValues, 5);
            minmax(m_shownValues, m_minValue, m_maxValue);
        }
    }
    // The scroll bar follows the new count before the next paint.
    const BarLayout l = barLayout(float(width() - plotLeft), int(m_shownValues.size()));
    m_scrollBar->setVisible(l.fit < m_shownValues.size());
    update();
}

void RhythmogrammWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(textFont());
    // The bars stop above the scroll bar while it is shown, so it covers none of them.
    const int scrollHeight = m_scrollBar->isVisibleTo(this) ? m_scrollBar->height() : 0;
    drawIntervals(&painter, QRect(0, 0, width(), height() - scrollHeight));
}

void RhythmogrammWidget::paintContent(QPainter *painter)
{
    const QSize page = pageSize(painter);
    placeOnPage(painter, printMargin, printMargin);
    // The print area is the top quarter of the page, inside the print margins.
    const QRect rect(printMargin, 0, page.width() - 2 * printMargin, int(0.25 * page.height() - printMargin));
    // drawIntervals translates the painter and changes its pen and brush; restoring first lets the
    // title be placed in the untranslated rect.
    painter->save();
    drawIntervals(painter, rect);
    painter->restore();
    drawTitle(painter, rect, topCenteredOption);
}

void RhythmogrammWidget::drawIntervals(QPainter *painter, const QRect &rect)
{
    // Only a paint of the view itself moves its scroll bar and the geometry
    // that clicks and tooltips use; a printed copy leaves them alone.
    const bool onScreen = painter->device() == this;
    const float W = float(rect.width());
    // The plot lies below m_contentTop; after the translate, y = 0 is its top and y = H is its
    // baseline.
    const float H = float(rect.height() - m_contentTop);
    const float P = W - plotLeft;
    const int fh = textFontMetrics().height();

    painter->fillRect(rect, Qt::transparent);
    painter->setPen(m_gridLinePen);
    painter->translate(0, m_contentTop);
    painter->setBrush(m_backgroundBrush);
    painter->drawLine(27, 0, 27, int(H));
    painter->drawLine(28, int(H), int(P + 28), int(H));

    const float base = m_heightsFromMinimum ? m_minValue : 0.0f;
    const float top = m_maxValue;
    // Without a positive top there is nothing to scale. The zero bar width makes positionAt ignore
    // clicks and tooltips.
    if (!m_experiment || m_shownValues.isEmpty() || !(top > 0)) {
        if (onScreen)
            m_barWidth = 0.0f;
        painter->setPen(m_textPen);
        painter->drawText(rect, Qt::AlignCenter, tr("No data to display"));
        return;
    }

    const int n = int(m_shownValues.size());
    const BarLayout l = barLayout(P, n);
    // Clamps the offset so the last bar stays at the right edge: 1000 values with 186 visible and
    // an offset of 900 start at 814.
    int offset = m_scrollOffset;
    if (n < offset + l.visible)
        offset = n - l.visible;
    offset = std::max(offset, 0);
    if (onScreen) {
        m_scrollBar->setVisible(l.fit < n);
        if (l.fit < n) {
            // Signals are blocked so that a range or value change does not re-enter the
            // valueChanged slot and ask for another paint from inside this one.
            QSignalBlocker blocker(m_scrollBar);
            m_scrollBar->setMaximum(n - l.visible);
            m_scrollBar->setPageStep(l.visible);
        }
        // Stored only on screen, because positionAt, the tooltip, clicks and followSpectrumWindow
        // read this geometry.
        m_barWidth = l.barWidth;
        m_barLeft = plotLeft;
        m_visibleCount = l.visible;
        m_plotHeight = int(H);
        if (offset != m_scrollOffset) {
            m_scrollOffset = offset;
            QSignalBlocker blocker(m_scrollBar);
            m_scrollBar->setValue(offset);
        }
    }

    // Excluded intervals left of the first bar; the accent window counts
    // accepted intervals only.
    const QList<int> &series = m_experiment->filteredRRInDimension();
    // Only Original mode shows excluded intervals, so only there do the ones before the offset
    // shift the count of accepted intervals.
    int excludedBefore = 0;
    if (m_displayMode == Experiment::Original) {
        for (int i = 0; i < offset && i < series.size(); ++i)
            excludedBefore += series.at(i) < 1 ? 1 : 0;
    }

    // Value labels and their grid lines; a zero range (all values equal,
    // heights from the minimum) draws flat bars and the one label.
    const float range = top - base;
    const int step = labelStep(range, fh, H);
    // H - 2 leaves room for the 2 pixels every bar gets on top of its height, so the tallest bar
    // reaches y = 0. With base 0, top 1000 and H 202, the scale is 0.2 and the 500 label sits at y
    // 102.
    const float scale = range > 0 ? (H - 2) / range : 0.0f;
    const int first = int(std::ceil(base / step)) * step;
    const int last = int(std::floor(top / step)) * step;
    // Labels run from the highest multiple of step at or below top down to the lowest at or above
    // base. 0 gets no label, since with base 0 it lies on the baseline.
    for (int v = last; v >= first; v -= step) {
        if (v == 0)
            continue;
        const int y = int(H - (v - base) * scale);
        painter->setPen(m_gridSubLinePen);
        painter->drawLine(26, y, int(W), y);
        painter->setPen(m_textPen);
        painter->drawText(QRectF(0, int(y - fh / 2.0), 25, fh), labelText(v, step), rightAlignedOption);
    }

    // Holds the series indexes that have a shown value; a bar whose position is missing from this
    // set gets a thin line at its left edge. In Original mode every position is its own series
    // index, so no such line is drawn.
    QSet<int> shownSeries;
    for (float index : std::as_const(m_seriesIndexes))
        shownSeries.insert(int(index));
    const int windowStart = m_experiment->spectrumOffset();
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < l.visible; ++i) {
        const int p = offset + i;
        const float x = i * l.barWidth + plotLeft;
        const float v = m_shownValues.at(p);
        if (isExcluded(v))
            ++excludedBefore;
        QColor color;
        if (m_seriesIndexes.contains(p) && int(m_seriesIndexes.value(p)) == m_selectedIndex) {
            color = selectedColor;
        } else {
            // excludedBefore has counted every excluded interval up to this bar, so k is the bar's
            // index among accepted intervals, the count the spectrum window uses. With values 800,
            // -900, 810 from offset 0, the third bar has k = 1.
            const int k = p - excludedBefore;
            if (v > 0 && windowStart <= k && k < windowStart + spectrumWindow)
                color = m_accentPen.color();
            else
                color = v > 0 ? normalColor : excludedColor;
        }
        // Heights start at base, so with heights taken from the minimum the smallest value gets
        // only the 2-pixel stub.
        const float h = (std::abs(v) - base) * scale;
        painter->setBrush(color);
        painter->drawRect(QRectF(x, H - h - 2, int(l.barWidth), h + 2));
        if (!shownSeries.contains(p)) {
            painter->setPen(m_subTextPen);
            painter->drawLine(int(x - 1), 0, int(x - 1), int(H));
            painter->setPen(Qt::NoPen);
        }
    }
    // Kept for followSpectrumWindow: the excluded intervals up to the last visible bar.
    if (onScreen)
        m_excludedBefore = excludedBefore;
}

void RhythmogrammWidget::followSpectrumWindow(int offset)
{
    // d is the number of accepted intervals in view. The first test scrolls right until the
    // window's end is in view; the second scrolls back so the window's start is not left of the
    // view. setValue passes through the valueChanged slot, so the second test already sees the new
    // offset, and the start wins. With 186 visible, 6 excluded, scroll 0 and offset 100, the first
    // sets 220 and the second then sets 106.
    const int d = m_visibleCount - m_excludedBefore;
    if (m_scrollOffset + d < offset + spectrumWindow)
        m_scrollBar->setValue(offset + spectrumWindow - d);
    if (offset + m_excludedBefore < m_scrollOffset)
        m_scrollBar->setValue(offset + m_excludedBefore);
    update();
}

int RhythmogrammWidget::positionAt(const QPointF &point) const
{
    // Returns -1 when there is no geometry yet (before a screen paint, or in the empty state) or
    // when the point is left of the bars.
    if (!(m_barWidth > 0) || !m_experiment || point.x() < m_barLeft)
        return -1;
    if (point.y() < m_contentTop || point.y() > m_contentTop + m_plotHeight)
        return -1;
    // With bars from x 28, 3 pixels wide and scrolled by 10, x 40 gives int(4) + 10 = 14.
    const int p = int((point.x() - m_barLeft) / m_barWidth) + m_scrollOffset;
    if (p >= m_scrollOffset + m_visibleCount || p >= m_shownValues.size())
        return -1;
    return p;
}

bool RhythmogrammWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int p = positionAt(help->pos());
        if (p >= 0) {
            // Shows the magnitude, so excluded intervals read positive, together with the shown
            // position rather than the series index.
            const QString text = QString::number(std::abs(m_shownValues.at(p)), 'f', 2) + QLatin1Char(' ') +
                                 m_dimensionText + QLatin1Char('\n') + tr("#") + QString::number(p);
            QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
        // Outside the bars any earlier tooltip is hidden, and the event still goes to the base
        // class.
        QToolTip::hideText();
    }
    return BaseDataSequenceWidget::event(event);
}

void RhythmogrammWidget::mouseReleaseEvent(QMouseEvent *event)
{
    BaseDataSequenceWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF position = event->position();
    const int p = positionAt(QPointF(std::round(position.x()), position.y()));
    if (p < 0)
        return;
    // positionAt limits p to the shown values, so the map has an entry for it. The selection is
    // kept as a series index, as setSelectedIndex and the paint expect.
    const int originalIndex = int(m_seriesIndexes.value(p));
    m_selectedIndex = originalIndex;
    update();
    emit rrClicked(p, originalIndex);
}

void RhythmogrammWidget::showModeMenu(const QPoint &position)
{
    QMenu menu(this);
    // The group is a child of the stack-allocated menu and is deleted with it; being exclusive, it
    // keeps one mode checked.
    auto *group = new QActionGroup(&menu);
    group->setExclusive(true);
    const QList<QPair<QString, Experiment::RhythmogrammMode>> modes{
        {tr("Filtered and smoothened"), Experiment::Smoothened},
        {tr("Filtered"), Experiment::Filtered},
        {tr("Original (default)"), Experiment::Original}};
    for (const auto &entry : modes) {
        QAction *action = menu.addAction(entry.first);
        action->setCheckable(true);
        action->setChecked(entry.second == m_displayMode);
        group->addAction(action);
        const Experiment::RhythmogrammMode mode = entry.second;
        // setMode ignores the current mode, so choosing the checked entry rebuilds nothing.
        connect(action, &QAction::triggered, this, [this, mode] { setMode(mode); });
    }
    menu.addSeparator();
    QAction *fromZero = menu.addAction(tr("Show height from 0"));
    fromZero->setCheckable(true);
    // The check mark shows the inverse of m_heightsFromMinimum, and toggling it inverts back.
    fromZero->setChecked(!m_heightsFromMinimum);
    connect(fromZero, &QAction::toggled, this, [this](bool checked) { setHeightsFromMinimum(!checked); });
    menu.exec(mapToGlobal(position));
}
