#include "MouseEvents.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace krtest {

bool sendMouse(QWidget *widget, QEvent::Type type, QPointF pos, Qt::MouseButton button)
{
    // The buttons held after the event: none after a release; a move drags with the button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), changed, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

void clickAt(QWidget *widget, QPointF pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonPress, pos, button);
    sendMouse(widget, QEvent::MouseButtonRelease, pos, button);
}

} // namespace krtest
