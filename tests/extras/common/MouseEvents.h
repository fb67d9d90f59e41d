#pragma once
// Mouse events sent straight to a widget, at fractional positions when needed
// (QTest's helpers take whole pixels and need a shown window).

#include <QEvent>
#include <QPointF>

class QWidget;

namespace krtest {

// Sends one press, move, release or double click of the button at pos
// (widget coordinates); a move holds the button (Qt::NoButton for a hover).
// Returns whether the widget accepted the event.
bool sendMouse(QWidget *widget, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton);
// A press followed by a release at the same place.
void clickAt(QWidget *widget, QPointF pos, Qt::MouseButton button = Qt::LeftButton);

} // namespace krtest
