/*
 * Paints a circle in one of two colours and flips its checked state on each left-button release,
 * emitting isCheckedChanged and repainting.
 */
#include "extras/controls/RoundToggle.h"

#include <QMouseEvent>
#include <QPainter>

RoundToggle::RoundToggle(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(4, 4);
}

void RoundToggle::setIsChecked(bool checked)
{
    // The same value returns early, with no signal and no repaint.
    if (checked == m_isChecked)
        return;
    m_isChecked = checked;
    emit isCheckedChanged(m_isChecked);
    update();
}

void RoundToggle::setUntoggledColor(QColor color)
{
    m_untoggledColor = color;
    emit untoggledColorChanged(color);
}

void RoundToggle::setToggledColor(QColor color)
{
    m_toggledColor = color;
    emit toggledColorChanged(color);
}

void RoundToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    painter.setBrush(QBrush(m_isChecked ? m_toggledColor : m_untoggledColor, Qt::SolidPattern));
    const int w = width();
    const int h = height();
    // Width 40 and height 20 give r 9: an 18-pixel circle at (11, 1), centred with a one-pixel
    // margin.
    const int r = qMin(w, h) / 2 - 1;
    painter.drawEllipse(QRect(w / 2 - r, h / 2 - r, 2 * r, 2 * r));
}

void RoundToggle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Flips the state directly rather than through setIsChecked, so every left release emits.
    m_isChecked = !m_isChecked;
    emit isCheckedChanged(m_isChecked);
    update();
}
