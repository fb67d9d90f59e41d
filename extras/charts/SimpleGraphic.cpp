/*
 * Paints a chart of indexed value series. The setters only store state, and some of them also ask
 * for a repaint. paintEvent computes everything again on each call: the vertical range from all
 * series or the fixed range, the pixels per point from the longest series, then grid, series,
 * bottom labels, extreme values and header, in that order. Tool tips are chosen during painting by
 * hit-testing the cursor, and only while event() has seen the mouse enter.
 */
#include "extras/charts/SimpleGraphic.h"

#include "foundation/TextHelper.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

const QColor kDefaultColor(0x115599);

} // namespace

SimpleGraphic::SimpleGraphic(QString header, QWidget *parent) : QWidget(parent), m_header(header)
{
    // Fills the default palette for series 0 to 3.
    clearGraphicColors();
}

void SimpleGraphic::setPoints(QList<float> points, bool update)
{
    setPoints(0, points, update);
}

void SimpleGraphic::setPoints(int index, QList<float> points, bool update)
{
    if (index < 0)
        return;
    // QMap::insert replaces any series already at that index. Keys stay sorted, so series are
    // painted in ascending index and later ones cover earlier ones.
    m_series.insert(index, points);
    if (update)
        this->update();
}

void SimpleGraphic::clear()
{
    m_series.clear();
    update();
}

void SimpleGraphic::setGraphicColor(QColor color, int index)
{
    if (index >= 0)
        m_colors.insert(index, color);
}

void SimpleGraphic::setGraphicWidth(int width, int index)
{
    if (index >= 0)
        m_widths.insert(index, float(width));
}

void SimpleGraphic::clearGraphicColors()
{
    m_colors.clear();
    m_colors.insert(0, QColor(0x115599));
    m_colors.insert(1, QColor(0x995511));
    m_colors.insert(2, QColor(0x559911));
    m_colors.insert(3, QColor(0xCC3300));
}

void SimpleGraphic::setFixedYRange(float min, float max)
{
    // Doesn't repaint; the new range takes effect at the next paint.
    m_fixedYRange = true;
    m_fixedMin = min;
    m_fixedMax = max;
}

void SimpleGraphic::setHorizontalPointTickScale(float scale)
{
    m_horizontalTickScale = scale;
}

void SimpleGraphic::setVerticalPointTickScale(float scale)
{
    m_verticalTickScale = scale;
}

void SimpleGraphic::setGridPen(QPen pen)
{
    m_gridPen = pen;
}

void SimpleGraphic::showTooltips(bool show)
{
    m_showTooltips = show;
}

void SimpleGraphic::setDrawAsBars(bool bars)
{
    // Unlike setDrawingStyle, this doesn't repaint.
    m_drawingStyle = bars ? Drawing_Bars : Drawing_Lines;
}

void SimpleGraphic::setDrawingStyle(DrawingStyle style)
{
    m_drawingStyle = style;
    update();
}

void SimpleGraphic::setTextGridStyle(TextGridStyle style)
{
    m_textGridStyle = style;
    update();
}

void SimpleGraphic::setTextXVisible(bool visible)
{
    m_textXVisible = visible;
    update();
}

void SimpleGraphic::setTextYVisible(bool visible)
{
    m_textYVisible = visible;
    update();
}

void SimpleGraphic::setTextVisible(bool x, bool y)
{
    m_textXVisible = x;
    m_textYVisible = y;
    update();
}

void SimpleGraphic::setBottomLineVisible(bool visible)
{
    m_bottomLineVisible = visible;
    update();
}

void SimpleGraphic::setZeroYTextVisible(bool visible)
{
    m_zeroYTextVisible = visible;
    update();
}

void SimpleGraphic::setTextColor(QColor color)
{
    m_textColor = color;
    update();
}

void SimpleGraphic::setBackgroundColor(QColor color)
{
    m_backgroundColor = color;
    update();
}

void SimpleGraphic::setTextFontSize(float pixels)
{
    m_textFontSize = pixels;
    update();
}

void SimpleGraphic::setTextXAlignment(Qt::Alignment alignment)
{
    m_textXAlignment = alignment;
    update();
}

void SimpleGraphic::setHeaderTextAlignment(Qt::Alignment alignment)
{
    m_headerAlignment = alignment;
    update();
}

void SimpleGraphic::setCustomTextGrid(QList<QString> texts)
{
    m_customTextGrid.clear();
    // Keys 0, 1, 2 … paired with a tick scale of 1, so label k falls under point k.
    for (int i = 0; i < texts.size(); ++i)
        m_customTextGrid.insert(float(i), texts.at(i));
    m_horizontalTickScale = 1;
    m_textGridStyle = TextGrid_CustomText;
    update();
}

void SimpleGraphic::setCustomTextGrid(QMap<float, QString> texts)
{
    // Labels are looked up by whole numbers only, so a key such as 0.5 is never shown.
    m_customTextGrid = texts;
    m_textGridStyle = TextGrid_CustomText;
    update();
}

bool SimpleGraphic::event(QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        m_mouseInside = true;
    } else if (event->type() == QEvent::Leave) {
        m_mouseInside = false;
        // Hides any tool tip shown during painting once the cursor leaves.
        QToolTip::hideText();
    }
    return QWidget::event(event);
}

void SimpleGraphic::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    // The cursor in widget coordinates, for the hit tests below.
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    bool tooltipShown = false;
    // Shows at most one tool tip per paint; the first element that matches wins.
    auto tooltip = [&](bool hit, const QString &text) {
        if (m_showTooltips && m_mouseInside && !tooltipShown && hit) {
            QToolTip::showText(QCursor::pos(), text);
            tooltipShown = true;
        }
    };

    // Filled before the size check, so a tiny or empty widget still shows its background.
    p.fillRect(rect(), m_backgroundColor);
    QFont font = p.font();
    font.setPixelSize(std::max(1, int(m_textFontSize)));
    p.setFont(font);
    const int fh = p.fontMetrics().height();
    // The plot height, leaving one text row at the bottom for the X labels.
    const int H = h - (m_textXVisible ? fh : 0);
    if (w < 10 || h < 10 || m_series.isEmpty())
        return;

    float min = 0;
    float max = 0;
    int count = 0;
    bool haveValues = false;
    for (const QList<float> &series : std::as_const(m_series)) {
        // count is the length of the longest series; the first value seeds both min and max.
        count = std::max(count, int(series.size()));
        for (float v : series) {
            min = haveValues ? std::min(min, v) : v;
            max = haveValues ? std::max(max, v) : v;
            haveValues = true;
        }
    }
    if (m_fixedYRange) {
        min = m_fixedMin;
        max = m_fixedMax;
        haveValues = true;
    }
    // Without a vertical range there is no scale: only what runs along the
    // bottom is drawn.
    const bool scaled = haveValues && max > min && std::isfinite(max - min);
    // Pixels per value unit. With H = 200, min = -50 and max = 150 the scale is 1, and yOf(0) =
    // 200 - 50 = 150.
    const float yScale = scaled ? float(H) / (max - min) : 0.0f;
    auto yOf = [&](float v) { return float(H) - (v - min) * yScale; };
    float zeroY = float(H);

    if (scaled && min < 0 && max > 0) {
        // For the example above: 200 + (-50 * 1) = 150, the same as yOf(0). The line uses the
        // painter's current pen, not the grid pen.
        zeroY = float(H) + min * yScale;
        p.drawLine(0, int(zeroY), w, int(zeroY));
    }
    // Each point gets an equal share of the width: 10 points across 400 pixels gives 40.
    const float xStep = count > 0 ? float(w) / float(count) : 0.0f;

    if (m_horizontalTickScale > 0 && xStep > 0) {
        p.setPen(m_gridPen);
        const float dx = m_horizontalTickScale * xStep;
        // Vertical grid lines every tick-scale points, starting at x = 0.
        for (int i = 0; float(i) * dx <= float(w); ++i)
            p.drawLine(QLineF(float(i) * dx, 0, float(i) * dx, H));
    }
    if (m_bottomLineVisible) {
        p.setPen(m_gridPen);
        p.drawLine(QLineF(0, H - 1, w, H - 1));
    }
    if (scaled && m_verticalTickScale > 0) {
        p.setPen(m_gridPen);
        const float dy = m_verticalTickScale * yScale;
        // Lines every tick-scale units, going up from the zero line, or from the bottom when 0
        // lies outside the range.
        for (int i = 0; zeroY - float(i) * dy > 0; ++i)
            p.drawLine(QLineF(0, zeroY - float(i) * dy, w, zeroY - float(i) * dy));
    }

    // Antialiasing is turned on only for lines and stays on for everything painted after this.
    if (m_drawingStyle == Drawing_Lines)
        p.setRenderHint(QPainter::Antialiasing, true);

    if (scaled) {
        // With more than 4 pixels per point, bars leave a 1 pixel gap on each side: a step of 10
        // gives a bar 8 wide at offset 1.
        const float barWidth = xStep > 4 ? xStep - 2 : xStep;
        const float barOffset = xStep > 4 ? 1 : 0;
        for (auto it = m_series.constBegin(); it != m_series.constEnd(); ++it) {
            const QList<float> &values = it.value();
            if (values.isEmpty())
                continue;
            // The colour is chosen by series index, with #115599 for any index that has none.
            const QColor color = m_colors.value(it.key(), kDefaultColor);
            switch (m_drawingStyle) {
            case Drawing_Bars: {
                p.setPen(Qt::NoPen);
                p.setBrush(QBrush(color, Qt::SolidPattern));
                const float width = std::max(1.0f, barWidth);
                float x = barOffset;
                for (float v : values) {
                    const float y = yOf(v);
                    p.drawRect(QRectF(x, y, width, H - y));
                    // The hit area covers the bar's whole column, not just its filled part.
                    tooltip(QRect(int(x), 0, int(width), H).contains(cursor), QString::number(v, 'g', 6));
                    x += xStep;
                }
                break;
            }
            case Drawing_SeparateBars:
            case Drawing_SeparateBarsLocalValue: {
                const bool local = m_drawingStyle == Drawing_SeparateBarsLocalValue;
                float x = barOffset;
                for (int i = 0; i < values.size(); ++i) {
                    const float v = values.at(i);
                    const float y = yOf(v);
                    p.setPen(Qt::NoPen);
                    // Here the colour follows the bar's position in the series, not the series
                    // index.
                    p.setBrush(QBrush(m_colors.value(i, kDefaultColor), Qt::SolidPattern));
                    p.drawRect(QRectF(x, y, barWidth, H - y));
                    // Zero decimals; the text is written inside the bar only in the local-value
                    // style.
                    QString text = QString::number(v, 'f', 0);
                    if (local) {
                        text += QLatin1Char('%');
                        p.setPen(m_textColor);
                        p.drawText(QRectF(x, 0, barWidth, H), Qt::AlignCenter, text);
                    }
                    tooltip(QRect(int(x), 0, int(barWidth), H).contains(cursor), text);
                    x += xStep;
                }
                break;
            }
            case Drawing_Lines:
            default: {
                QPen pen(color);
                // Width 2 unless one was set for this series index.
                pen.setWidth(m_widths.contains(it.key()) ? int(m_widths.value(it.key())) : 2);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                // A single point has no segment to draw.
                if (values.size() < 2)
                    break;
                float x0 = 0;
                float y0 = yOf(values.first());
                // Matches only when the cursor's x equals the point's x exactly.
                tooltip(x0 == float(cursor.x()), QString::number(values.first(), 'g', 6));
                for (int i = 1; i < values.size(); ++i) {
                    const float x1 = x0 + xStep;
                    // Keeps the segment end within the widget height.
                    const float y1 = std::clamp(yOf(values.at(i)), 0.0f, float(h));
                    p.drawLine(QLineF(x0, y0, x1, y1));
                    tooltip(x1 == float(cursor.x()), QString::number(values.at(i), 'g', 6));
                    x0 = x1;
                    y0 = y1;
                }
                break;
            }
            }
        }
    }

    if (m_horizontalTickScale > 0 && m_textXVisible && xStep > 0) {
        p.setPen(m_textColor);
        // Pixels between labels. With a step of 40 and a tick scale of 0.5, this gives 20.
        const float s = xStep * m_horizontalTickScale;
        const QFontMetrics metrics = p.fontMetrics();
        // Label k stands at x = k * s.
        for (int k = 0; float(k) * s < float(w); ++k) {
            const float x = float(k) * s;
            QString text;
            switch (m_textGridStyle) {
            case TextGrid_Time:
                text = TextHelper::TimeToText(k, false);
                break;
            case TextGrid_CustomText:
                text = m_customTextGrid.value(float(k));
                break;
            case TextGrid_Numeric:
            default:
                text = QString::number(k);
                break;
            }
            const int tw = metrics.horizontalAdvance(text) + 2;
            // Placed in the text row below the plot, 1 pixel right of its tick, and at least one
            // step wide.
            p.drawText(QRectF(x + 1, H, std::max(float(tw), s), fh), int(m_textXAlignment), text);
            // A label wider than its step takes the next label's place as well.
            if (float(tw) > s)
                ++k;
        }
    }

    if (scaled && m_textYVisible && m_drawingStyle != Drawing_SeparateBarsLocalValue) {
        p.setPen(m_textColor);
        // The range's maximum at the top left and, below, its minimum at the bottom of the plot,
        // both with 2 decimals.
        p.drawText(QRectF(0, 0, 200, fh), QString::number(max, 'f', 2), QTextOption());
        if (m_zeroYTextVisible)
            p.drawText(QRectF(0, H - fh, 200, fh), QString::number(min, 'f', 2), QTextOption());
    }

    if (!m_header.isEmpty()) {
        p.setPen(m_textColor);
        // Drawn across the top row, over any maximum text that shares its alignment.
        p.drawText(QRectF(0, 0, w, fh), int(m_headerAlignment), m_header);
    }
}
