/*
 * Turns a left click into a slider value from the click's share of the widget width, reports right
 * presses away from the handle, and keeps or passes on wheel turns.
 */
#include "extras/widgets/DirectJumpSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

DirectJumpSlider::DirectJumpSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

void DirectJumpSlider::mousePressEvent(QMouseEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);

    if (event->button() == Qt::LeftButton) {
        const int x = qRound(event->position().x());
        // Example: with range 0 to 100 and width 200, a click at x 50 gives span 25, so value 25,
        // or 75 with inverted appearance.
        const double span = double(maximum() - minimum()) * x / width();
        const int target = int(invertedAppearance() ? maximum() - span : minimum() + span);
        // The base handler runs first, so the setValue after it sets the final value.
        QSlider::mousePressEvent(event);
        setValue(target);
        emit sliderJump(target);
        emit sliderReleased();
    } else if (event->button() == Qt::RightButton) {
        // A right press on the handle never reaches the base slider.
        if (handle.contains(event->position().toPoint()))
            return;
        QSlider::mousePressEvent(event);
        emit rightButtonPressed();
    }
}

void DirectJumpSlider::wheelEvent(QWheelEvent *event)
{
    if (m_passWheel)
        event->ignore();
    else
        event->accept();
}
