/*
 * Draws one bar pair per pulse-range sample, with the max bar behind the min bar, against a value
 * axis that starts at zero. The tooltip lists every sample as max/min. setValues, addValue and
 * clear replace or extend the list, then repaint and rebuild the tooltip. drawRanges serves the
 * screen and, placed in the right third of a page, printing.
 */
#include "analysis/PulseRangeStatsViewer.h"

#include "foundation/AppFlags.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

const QColor PulseRangeStatsViewer::maxBrushColor(0xCC, 0x33, 0x00);
const QColor PulseRangeStatsViewer::maxPenColor(0xA3, 0x29, 0x00);
const QColor PulseRangeStatsViewer::minBrushColor(0x88, 0x11, 0x44);
const QColor PulseRangeStatsViewer::minPenColor(0x6D, 0x0E, 0x36);

PulseRangeStatsViewer::PulseRangeStatsViewer(QWidget *parent) : BaseDataSequenceWidget(parent)
{
    setLeastWidth(100);
    setMinimumHeight(80);
}

QString PulseRangeStatsViewer::title() const
{
    // Reads the global CalcBloodPressure flag on each call.
    return CalcBloodPressure ? tr("Blood pressure") : tr("Pulse range");
}

void PulseRangeStatsViewer::setValues(const QList<PulseRangeSample> &samples)
{
    m_samples = samples;
    update();
    updateToolTip();
}

void PulseRangeStatsViewer::addValue(const PulseRangeSample &sample)
{
    m_samples.append(sample);
    update();
    updateToolTip();
}

void PulseRangeStatsViewer::clear()
{
    m_samples.clear();
    update();
    updateToolTip();
}

void PulseRangeStatsViewer::setWidthFollowsCount(bool follows)
{
    m_widthFollowsCount = follows;
    update();
}

void PulseRangeStatsViewer::updateMinimumWidth()
{
    // When the width follows the count, each sample adds ten pixels to a base of fifty, so 6
    // samples need 110.
    setLeastWidth(m_widthFollowsCount ? int(m_samples.size()) * 10 + 50 : 100);
}

void PulseRangeStatsViewer::updateToolTip()
{
    QString tip;
    for (const PulseRangeSample &s : std::as_const(m_samples))
        tip += QStringLiteral("<b>%1/%2</b><br>").arg(s.max).arg(s.min);
    setToolTip(tip);
}

qint64 PulseRangeStatsViewer::axisTop(int largestMax)
{
    // Rounds the largest max up to tens with a floor of 70: 0 to 70 all give 70, and 123 gives
    // 130.
    const double tens = std::ceil(largestMax / 10.0);
    return tens < 7 ? 70 : qint64(tens) * 10;
}

void PulseRangeStatsViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.translate(0, m_contentTop);
    painter.setFont(textFont());
    drawRanges(&painter, QRect(0, 0, width(), height()));
}

void PulseRangeStatsViewer::paintContent(QPainter *painter)
{
    const QSize page = pageSize(painter);
    const int third = page.width() / 3;
    placeOnPage(painter, printMargin + 2 * third, 0.25 * page.height() + 1.5 * printMargin);
    const QRect rect(0, 0, third - 2 * printMargin, int(0.23 * page.height() - printMargin));
    drawRanges(painter, rect);
    drawTitle(painter, rect, topCenteredOption);
}

void PulseRangeStatsViewer::drawRanges(QPainter *painter, const QRect &rect)
{
    painter->fillRect(rect, Qt::transparent);
    const QFontMetrics fm = painter->fontMetrics();
    const int n = int(m_samples.size());
    const int wX = fm.horizontalAdvance(QStringLiteral("XXX"));
    const int fh = fm.height();
    const double W = rect.width();
    const double PH = rect.height() - fh - m_contentTop;
    // Written as a negation so that a zero, negative or NaN plot height draws nothing, not even
    // the axes.
    if (!(PH > 0))
        return;

    int maxV = 0;
    for (const PulseRangeSample &s : std::as_const(m_samples))
        maxV = std::max(maxV, s.max);
    const qint64 vTop = axisTop(maxV);
    // Each slot is as wide as XXX plus 4, or narrower when the samples don't fit. W 200, wX 30 and
    // n 20 give 8.4, so the bar is 8, less 2 for a gap, which is 6.
    const double slot = n > 0 ? std::min(double(wX + 4), (W - wX - 2) / n) : 0.0;
    int barWidth = int(std::max(1.0, slot));
    if (barWidth >= 4)
        barWidth -= 2;

    painter->setPen(m_gridLinePen);
    painter->drawLine(QLineF(wX + 1, 0, wX + 1, PH));
    painter->drawLine(QLineF(wX + 1, PH, W, PH));

    // The grid step doubles until its lines are a font height apart, or
    // until it passes the axis top (then only the base line is left); in 64
    // bits neither the step nor the grid value can overflow.
    const double scale = PH / double(vTop);
    qint64 step = 10;
    double stepPixels = 10 * scale;
    while (std::max(fh, 1) > stepPixels && step < vTop) {
        step *= 2;
        stepPixels *= 2;
    }
    for (qint64 v = 0; v <= vTop; v += step) {
        const double y = PH - v * scale;
        // Lines above the plot are skipped, and zero gets only the base line with no label.
        if (y < 0)
            continue;
        if (v > 0) {
            painter->setPen(m_textPen);
            painter->drawText(QRectF(0, y - fh / 2, wX - 1, fh), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        }
        painter->setPen(m_gridLinePen);
        painter->drawLine(QLineF(wX, y, W, y));
    }

    painter->setPen(m_gridSubLinePen);
    // Sub-lines mark the right edge of each sample's slot.
    for (int i = 1; i <= n; ++i) {
        const int x = int(wX + 3 + i * slot);
        painter->drawLine(x, 0, x, int(PH + 2));
    }

    // Values are written only when a bar is at least as wide as the axis labels plus two pixels.
    const bool labelled = barWidth >= wX + 2;
    // Values inside the bars are white in every theme: the dark theme's
    // background colour would not read on the dark bars.
    const QColor valueColor = printBackgroundColor;
    for (int i = 0; i < n; ++i) {
        const PulseRangeSample &s = m_samples.at(i);
        const double x = wX + 3 + i * slot;
        // The max bar is drawn first, so the min bar covers its lower part; both start at the base
        // line.
        const double hMax = s.max * scale;
        const double hMin = s.min * scale;
        painter->setPen(maxPenColor);
        painter->setBrush(maxBrushColor);
        painter->drawRect(QRectF(x, PH - hMax, barWidth, hMax));
        painter->setPen(minPenColor);
        painter->setBrush(minBrushColor);
        painter->drawRect(QRectF(x, PH - hMin, barWidth, hMin));
        if (!labelled)
            continue;
        painter->setPen(valueColor);
        painter->drawText(QRectF(x, PH - hMin, barWidth, hMin), Qt::AlignTop | Qt::AlignHCenter,
                          QString::number(s.min));
        // The max value goes inside its bar when the part above the min bar is at least a font
        // height. Otherwise it is drawn above the bar in the max pen colour, in space reaching up
        // into the header.
        if (hMax - hMin >= fh) {
            painter->drawText(QRectF(x, PH - hMax, barWidth, hMax), Qt::AlignTop | Qt::AlignHCenter,
                              QString::number(s.max));
        } else {
            painter->setPen(maxPenColor);
            const double top = -m_contentTop;
            painter->drawText(QRectF(int(x), top, barWidth, PH - hMax - top), Qt::AlignBottom | Qt::AlignHCenter,
                              QString::number(s.max));
        }
        painter->setPen(m_textPen);
        // Sample numbers, starting from 1, sit below the base line.
        painter->drawText(QRectF(int(x), PH, barWidth, fh), Qt::AlignTop | Qt::AlignHCenter, QString::number(i + 1));
    }
    // Clears the brush so the painter is not left with the min bar's fill.
    painter->setBrush(Qt::NoBrush);
}
