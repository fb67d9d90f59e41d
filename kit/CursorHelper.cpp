/*
 * Keeps a static record of every widget given a cursor shape through this helper, together with
 * the custom pixmap cursors installed for shapes. Installing a cursor or switching custom cursors
 * on or off calls reassign(), which runs setCursor again on each recorded widget. Each widget is
 * dropped from the record when it is destroyed.
 */
#include "kit/CursorHelper.h"

#include <QWidget>

bool CursorHelper::m_isCustomCursorEnabled = false;
QMap<QWidget *, Qt::CursorShape> CursorHelper::m_widgets;
QMap<Qt::CursorShape, QCursor> CursorHelper::m_customCursors;

void CursorHelper::setCursor(QWidget *widget, Qt::CursorShape shape)
{
    if (!widget)
        return;
    // A custom cursor is used only when custom cursors are on and one is installed for this shape;
    // otherwise the standard shape is set.
    auto custom = m_customCursors.constFind(shape);
    if (m_isCustomCursorEnabled && custom != m_customCursors.cend())
        widget->setCursor(custom.value());
    else
        widget->setCursor(shape);
    // The destroyed connection is made only the first time a widget is seen, so repeated calls add
    // no duplicate handlers, and the record never keeps a dead pointer.
    if (!m_widgets.contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget]() { m_widgets.remove(widget); });
    m_widgets.insert(widget, shape);
}

void CursorHelper::InstallCursor(Qt::CursorShape shape, QPixmap pixmap, int hotX, int hotY)
{
    // Replaces any cursor installed earlier for this shape, then reapplies cursors so that widgets
    // already showing the shape switch to it.
    m_customCursors.insert(shape, QCursor(pixmap, hotX, hotY));
    reassign();
}

void CursorHelper::setIsCustomCursorEnabled(bool enabled)
{
    if (m_isCustomCursorEnabled == enabled)
        return;
    m_isCustomCursorEnabled = enabled;
    reassign();
}

void CursorHelper::reassign()
{
    // The loop runs over a copy because setCursor inserts into m_widgets as it goes.
    const QMap<QWidget *, Qt::CursorShape> widgets = m_widgets;
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it)
        setCursor(it.key(), it.value());
}
