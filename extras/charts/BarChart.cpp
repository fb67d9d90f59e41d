/*
 * Draws a row of vertical bars, one per equal-width slot, each scaled between a shared minimum and
 * maximum, with optional rows of values and names beneath. setBarAmount sizes the parallel name,
 * colour, style and value arrays, which every index-taking method guards with goodIndex and
 * paintEvent walks in step. The value, layout and appearance setters store their input and
 * schedule a repaint. The per-bar setters and setMinMax do not, so their effect shows only at the
 * next repaint.
 */
#include "extras/charts/BarChart.h"

#include "foundation/NumericHelpers.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

BarChart::BarChart(uchar barAmount, QWidget *parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setMinimumHeight(50);
    setBarAmount(barAmount);
}

// Replaces all four arrays, so earlier names, colours (back to red), styles (solid) and values
// (back to 0) are lost; the minimum width grows by 10 px per bar.
void BarChart::setBarAmount(uchar amount)
{
    m_barAmount = amount;
    m_colors = QVector<QColor>(amount, QColor(Qt::red));
    m_names = QVector<QString>(amount);
    m_styles = QVector<Qt::BrushStyle>(amount, Qt::SolidPattern);
    m_values = QVector<double>(amount, 0.0);
    setMinimumWidth(10 * amount);
    update();
}

void BarChart::setValues(const double *values)
{
    if (!values)
        return;
    // Copies exactly m_barAmount doubles, so the pointer must reference at least that many.
    std::copy(values, values + m_barAmount, m_values.begin());
    update();
}

void BarChart::setValues(QList<double> values)
{
    // A shorter list updates only the leading bars and leaves the rest unchanged; a longer one is
    // cut at m_barAmount.
    const qsizetype count = std::min<qsizetype>(m_barAmount, values.size());
    std::copy(values.cbegin(), values.cbegin() + count, m_values.begin());
    update();
}

double BarChart::getBarValue(uchar index) const
{
    return goodIndex(index) ? m_values.at(index) : 0.0;
}

void BarChart::setBar(uchar index, QString name, QColor color, Qt::BrushStyle style)
{
    if (!goodIndex(index))
        return;
    m_names[index] = name;
    m_colors[index] = color;
    m_styles[index] = style;
}

void BarChart::setBarName(uchar index, QString name)
{
    if (goodIndex(index))
        m_names[index] = name;
}

void BarChart::setBarColor(uchar index, QColor color)
{
    if (goodIndex(index))
        m_colors[index] = color;
}

void BarChart::setBarStyle(uchar index, Qt::BrushStyle style)
{
    if (goodIndex(index))
        m_styles[index] = style;
}

QString BarChart::getBarName(uchar index) const
{
    return goodIndex(index) ? m_names.at(index) : QString();
}

void BarChart::setBarColorToAll(QColor color)
{
    m_colors.fill(color);
    update();
}

void BarChart::setMinMax(double min, double max)
{
    m_min = min;
    m_max = max;
}

void BarChart::setBarWidthRatio(double ratio)
{
    // Keeps a bar at least a sliver wide and never wider than its slot.
    m_barWidthRatio = std::clamp(ratio, 0.001, 1.0);
    update();
}

void BarChart::setShowNames(bool show)
{
    m_showNames = show;
    update();
}

void BarChart::setShowValues(bool show)
{
    m_showValues = show;
    update();
}

void BarChart::setBackgroundColor(QColor color)
{
    m_backgroundColor = color;
    update();
}

void BarChart::setTextColor(QColor color)
{
    m_textColor = color;
    update();
}

void BarChart::setMinBarHeight(ushort pixels)
{
    m_minBarHeight = pixels;
    update();
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect viewport = p.viewport();
    const int x1 = viewport.left();
    const int y1 = viewport.top();
    const int x2 = viewport.right();
    const int y2 = viewport.bottom();
    p.fillRect(viewport, Qt::transparent);
    // With zero bars, the slot width below would be a division by zero.
    if (m_barAmount == 0)
        return;

    p.setFont(font());
    // A font sized in pixels (as style sheets size them) has no point size of
    // its own: take the one it is shown at, or the text rows would vanish.
    int size = font().pointSize();
    if (size < 0)
        size = QFontInfo(font()).pointSize();
    // Height of one text row: a 9 pt font gives 20 px.
    const int t = 2 * size + 2;
    const bool texts = m_showNames || m_showValues;
    // Bottom pixel row of the plot area, which sits above the value and name rows.
    const int b = y2 - (y1 + (m_showNames ? t : 0) + (m_showValues ? t : 0));
    const int ph = b + 1;
    // Slot width per bar: 300 px and 6 bars give 50. Anything under 2 px becomes 1, so a zero
    // width from too many bars still advances.
    int s = (x2 - x1 + 1) / m_barAmount;
    if (s < 2)
        s = 1;
    // The bar is at least 1 px wide; with ratio 0.5 and s of 50, A is 25 and B indents it 12 px to
    // centre it.
    const int A = int(std::max(m_barWidthRatio * s, 1.0));
    const int B = (s - A) / 2;
    // No range, no scale: the bars are left out.
    const double range = m_max - m_min;
    // A zero, inverted, infinite or NaN range skips every bar, but values and names are still
    // drawn.
    const bool scaled = range > 0 && std::isfinite(range);

    p.fillRect(QRect(QPoint(0, 0), QPoint(x2 - x1, b)), m_backgroundColor);
    if (texts)
        p.setBrush(QBrush(m_textColor, Qt::SolidPattern));
    const QFontMetrics metrics(font());
    for (int i = 0; i < m_barAmount; ++i) {
        const int L = i * s;
        if (scaled) {
            const double v = cropToMinMax(m_values.at(i), m_min, m_max);
            // With min 0, max 100, v 50 and ph 200, the bar is 100 px tall and spans from row 100
            // down to b.
            int M = int((v - m_min) / range * ph);
            // A value at the minimum still gets a stub of m_minBarHeight pixels.
            if (M < m_minBarHeight)
                M = m_minBarHeight;
            const QRect bar(QPoint(L + B, ph - M), QPoint(L + B + A - 1, b));
            p.setPen(m_colors.at(i));
            // The outline is drawn in the bar colour first, so patterned fills still show a solid
            // edge.
            p.drawRect(bar);
            p.fillRect(bar, QBrush(m_colors.at(i), m_styles.at(i)));
        }
        if (texts)
            p.setPen(m_textColor);
        if (m_showValues)
            p.drawText(QRect(L, ph + 1, s, t), Qt::AlignCenter, QString::number(m_values.at(i), 'f', m_precision));
        if (m_showNames) {
            const int y = m_showValues ? ph + 1 + t : ph + 1;
            const QString &name = m_names.at(i);
            // A name is centred only when it fits the slot with 4 px to spare; otherwise it is
            // left-aligned from the slot's edge.
            const int flags = metrics.horizontalAdvance(name) + 4 <= s ? int(Qt::AlignCenter)
                                                                       : int(Qt::AlignLeft | Qt::AlignVCenter);
            p.drawText(QRect(L, y, s - 5, t), flags, name);
        }
    }
}
