/*
 * Keeps a 64-bit position clamped to a range and maps it to and from pixels for painting and mouse
 * input. Every change of range or position goes through storePosition, which emits positionChanged
 * only when the value really changes, and a repaint is scheduled afterwards. Press, move and
 * release all go through moveToMouse, which also emits positionClicked. Mouse tracking is switched
 * on at the press and off again at the release.
 */
#include "extras/controls/NSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cmath>

NSlider::NSlider(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(30, 10);
    setCursor(Qt::PointingHandCursor);
}

void NSlider::setMinimum(qint64 minimum)
{
    m_minimum = minimum;
    limitPosition();
    update();
}

void NSlider::setMaximum(qint64 maximum)
{
    m_maximum = maximum;
    limitPosition();
    update();
}

void NSlider::setRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    limitPosition();
    update();
}

// Clamps before storing. With range 0 to 100, setPosition(150) stores and returns 100.
qint64 NSlider::setPosition(qint64 position)
{
    storePosition(position < m_minimum ? m_minimum : qMin(position, m_maximum));
    update();
    return m_position;
}

void NSlider::limitPosition()
{
    // Only the bound that is crossed is applied.
    if (m_position < m_minimum)
        storePosition(m_minimum);
    else if (m_position > m_maximum)
        storePosition(m_maximum);
}

void NSlider::storePosition(qint64 position)
{
    // Equal values return early, so a repeated value emits no positionChanged.
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged(m_position);
}

qint64 NSlider::travel() const
{
    // A slider squeezed below the marker's width would otherwise divide by zero.
    return qMax<qint64>(1, width() - m_markerWidth);
}

void NSlider::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    const int mid = h / 2;
    const int W = w - m_markerWidth;

    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(QPoint(m_markerHalfWidth, mid), QPoint(W + m_markerHalfWidth - 1, 2 * mid - 1)),
                     m_trackColor);
    // An empty or inverted range draws only the track. This also keeps the division below from
    // dividing by zero.
    if (m_maximum <= m_minimum)
        return;

    // Width 110 and marker width 10 give W 100. Position 50 in the range 0 to 100 then gives p =
    // 50 * 98 / 100 = 49, the marker's left edge.
    const qint64 p = (m_position - m_minimum) * (W - 2) / (m_maximum - m_minimum);
    if (p > 0)
        painter.fillRect(QRect(QPoint(m_markerHalfWidth + 1, mid + 1), QPoint(m_markerHalfWidth + int(p), 2 * mid - 2)),
                         m_progressColor);
    const int x = int(p);
    QPolygon marker;
    // Draws a pentagon pointing down: a flat top, sides down to a quarter of the height plus one,
    // and a tip at the middle height, half a marker width right of p.
    marker << QPoint(x, 0) << QPoint(x + m_markerWidth, 0) << QPoint(x + m_markerWidth, h / 4 + 1)
           << QPoint(x + m_markerHalfWidth, mid) << QPoint(x, h / 4 + 1) << QPoint(x, 0);
    painter.setBrush(m_markerColor);
    painter.drawPolygon(marker);
}

void NSlider::mousePressEvent(QMouseEvent *event)
{
    setMouseTracking(true);
    moveToMouse(event);
}

void NSlider::mouseMoveEvent(QMouseEvent *event)
{
    moveToMouse(event);
}

void NSlider::mouseReleaseEvent(QMouseEvent *event)
{
    moveToMouse(event);
    setMouseTracking(false);
}

void NSlider::moveToMouse(QMouseEvent *event)
{
    const qint64 x = std::lround(event->position().x());
    // x is not limited here, so points outside the track rely on the clamp below. With travel 100
    // and range 0 to 1000, x 55 gives q 550.
    const qint64 q = x * (m_maximum - m_minimum) / travel();
    storePosition(q < 0 ? m_minimum : qMin(m_minimum + q, m_maximum));
    update();
    emit positionClicked(m_position);
}
