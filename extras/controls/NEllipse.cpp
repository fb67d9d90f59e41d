/*
 * Paints one ellipse, or a circle, filling the widget with a brush and an optional stroke. The
 * setters repaint, and the constructors only set the background attributes or the fixed size.
 */
#include "extras/controls/NEllipse.h"

#include <QPainter>

NEllipse::NEllipse(QWidget *parent) : QWidget(parent), m_brush(Qt::red, Qt::SolidPattern), m_strokeColor(Qt::blue)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // Not Qt::WA_PaintOnScreen: a child widget without a native window of
    // its own is then left out of the window's backing store and shows nothing.
}

NEllipse::NEllipse(QBrush brush, QColor strokeColor, float strokeWidth, int width, int height, QWidget *parent)
    : QWidget(parent), m_brush(brush), m_strokeColor(strokeColor), m_strokeWidth(strokeWidth)
{
    // Equal minimum and maximum fix that side; 0 or less leaves it free.
    if (width > 0) {
        setMinimumWidth(width);
        setMaximumWidth(width);
    }
    if (height > 0) {
        setMinimumHeight(height);
        setMaximumHeight(height);
    }
}

void NEllipse::setBrush(QBrush brush)
{
    m_brush = brush;
    update();
}

void NEllipse::setStroke(QColor color, float width)
{
    m_strokeColor = color;
    m_strokeWidth = width;
    update();
}

void NEllipse::setAsCircle(bool asCircle)
{
    m_asCircle = asCircle;
    update();
}

void NEllipse::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    // Nothing to paint on an empty widget.
    if (w < 1 || h < 1)
        return;
    const QPointF centre(w / 2.0, h / 2.0);
    QPointF radii(w / 2.0, h / 2.0);
    if (m_asCircle) {
        // The circle takes the smaller half-side, so it fits and stays centred.
        const qreal r = qMin(radii.x(), radii.y());
        radii = QPointF(r, r);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_brush);
    if (m_strokeWidth > 0) {
        painter.setPen(QPen(QBrush(m_strokeColor), m_strokeWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // The pen is centred on the outline, so shrinking by the full width keeps the stroke
        // inside the edge. For 100 x 60 with width 4, the radii become 46 and 26.
        radii -= QPointF(m_strokeWidth, m_strokeWidth);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawEllipse(QRectF(centre - radii, QSizeF(2 * radii.x(), 2 * radii.y())));
}
