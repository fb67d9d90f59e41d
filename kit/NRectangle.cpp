/*
 * Paints a frame's background and border itself. The setters store the colour in a pen or brush
 * and repaint at once. paintEvent draws one of three shapes: a plain rectangle, a single rounded
 * rectangle when all four radii match, or a cached outline merged from four rounded rectangles
 * when they differ. The cached outline is keyed on the widget size and is invalidated whenever
 * per-corner radii are set.
 */
#include "kit/NRectangle.h"

#include "kit/UIHelper.h"

#include <QGridLayout>
#include <QPainter>

#include <algorithm>

NRectangle::NRectangle(QColor background, QWidget *parent)
    : QFrame(parent)
{
    setBackground(background);
}

NRectangle::NRectangle(QColor background, QColor borderColor, unsigned short borderWidth, QWidget *parent)
    : NRectangle(background, parent)
{
    setBorder(borderColor, borderWidth);
}

NRectangle::NRectangle(QColor background, int fixedWidth, int fixedHeight, QWidget *parent)
    : NRectangle(background, parent)
{
    // Zero or negative sizes leave that dimension unconstrained.
    if (fixedWidth > 0)
        setFixedWidth(fixedWidth);
    if (fixedHeight > 0)
        setFixedHeight(fixedHeight);
}

void NRectangle::setBackground(QColor color)
{
    m_background = color;
    m_brush = QBrush(color);
    repaint();
}

void NRectangle::setBorder(QColor color, unsigned short width)
{
    m_borderColor = color;
    m_borderWidth = width;
    m_pen = QPen(color);
    repaint();
}

void NRectangle::setBorderRadius(int radius)
{
    // Radii below 1 count as 0. A single radius is always uniform, so the cached outline is never
    // used for it.
    const int r = radius < 1 ? 0 : radius;
    std::fill(std::begin(m_radii), std::end(m_radii), r);
    m_rounded = r != 0;
    m_uniform = true;
    repaint();
}

void NRectangle::setBorderRadius(int topLeft, int topRight, int bottomRight, int bottomLeft)
{
    // Reordered from the parameter order into m_radii's order, which swaps the two bottom corners.
    const int given[4] = {topLeft, topRight, bottomLeft, bottomRight};
    for (int i = 0; i < 4; ++i)
        m_radii[i] = given[i] < 1 ? 0 : given[i];
    m_rounded = m_radii[0] + m_radii[1] + m_radii[2] + m_radii[3] != 0;
    m_uniform = m_radii[0] == m_radii[1] && m_radii[1] == m_radii[2] && m_radii[2] == m_radii[3];
    // The outline follows the radii as well as the size.
    m_outlineSize = QSize(-1, -1);
    repaint();
}

int NRectangle::cornerRadius(Qt::Corner corner) const
{
    switch (corner) {
    case Qt::TopLeftCorner:
        return m_radii[0];
    case Qt::TopRightCorner:
        return m_radii[1];
    case Qt::BottomLeftCorner:
        return m_radii[2];
    case Qt::BottomRightCorner:
        return m_radii[3];
    }
    return 0;
}

void NRectangle::addWidget(QWidget *widget)
{
    if (!m_innerLayout) {
        m_innerLayout = new QGridLayout(this);
        m_innerLayout->setContentsMargins(0, 0, 0, 0);
    }
    UIHelper::ClearLayout(m_innerLayout, false);
    m_innerWidget = widget;
    if (widget)
        m_innerLayout->addWidget(widget, 0, 0);
}

void NRectangle::paintEvent(QPaintEvent *)
{
    if (width() < 1 && height() < 1)
        return;
    QPainter painter(this);
    painter.setPen(m_pen);
    painter.setBrush(m_brush);
    if (!m_rounded) {
        painter.drawRect(rect());
        return;
    }
    // The half-pixel shift, with a rectangle one pixel smaller, puts antialiased one-pixel lines
    // on pixel centres, so the right and bottom edges are not cut off.
    painter.translate(0.5, 0.5);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_uniform) {
        painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), m_radii[0], m_radii[0]);
        return;
    }
    if (size() != m_outlineSize) {
        // Each box is half the size plus the largest radius, so neighbouring boxes overlap.
        // Example: 101x61 with radii 10,0,0,4 gives m 10, w 60, h 40, right 40, bottom 20. The
        // four boxes then cover 0..100 by 0..60, and each contributes only its own outer corner's
        // radius.
        const int m = *std::max_element(std::begin(m_radii), std::end(m_radii));
        const int hw = (width() - 1) / 2, hh = (height() - 1) / 2;
        const qreal w = hw + m, h = hh + m;
        const qreal right = width() - 1 - w, bottom = height() - 1 - h;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(0, 0, w, h), m_radii[0], m_radii[0]);
        path.addRoundedRect(QRectF(right, 0, w, h), m_radii[1], m_radii[1]);
        path.addRoundedRect(QRectF(0, bottom, w, h), m_radii[2], m_radii[2]);
        path.addRoundedRect(QRectF(right, bottom, w, h), m_radii[3], m_radii[3]);
        // simplified merges the overlapping boxes into one outline, so no inner edges are stroked.
        m_outline = path.simplified();
        m_outlineSize = size();
    }
    painter.drawPath(m_outline);
}
