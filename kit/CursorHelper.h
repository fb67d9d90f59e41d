#pragma once

#include <QCursor>
#include <QMap>
#include <QObject>
#include <QPixmap>

class QWidget;

// Gives widgets their mouse cursors, so that custom pixmaps can stand in for
// standard shapes across every widget that asked for one. All state is static.
class CursorHelper : public QObject
{
    Q_OBJECT
public:
    static void setCursor(QWidget *widget, Qt::CursorShape shape);
    static void InstallCursor(Qt::CursorShape shape, QPixmap pixmap, int hotX, int hotY);
    static void setIsCustomCursorEnabled(bool enabled);
    static bool getIsCustomCursorEnabled() { return m_isCustomCursorEnabled; }
    static void reassign();

    // The widgets given a cursor and still alive, with their shapes.
    static QMap<QWidget *, Qt::CursorShape> widgets() { return m_widgets; }

private:
    static bool m_isCustomCursorEnabled;
    static QMap<QWidget *, Qt::CursorShape> m_widgets;
    static QMap<Qt::CursorShape, QCursor> m_customCursors;
};
