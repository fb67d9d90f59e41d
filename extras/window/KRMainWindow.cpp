/*
 * Turns window-state changes, close events and resize events into signals; none of the handlers
 * calls its base-class handler.
 */
#include "extras/window/KRMainWindow.h"

#include <QEvent>
#include <QWindowStateChangeEvent>

KRMainWindow::KRMainWindow(QWidget *parent) : QMainWindow(parent, Qt::WindowFlags())
{
    setObjectName(QStringLiteral("KRMainWindow"));
}

void KRMainWindow::resizeEvent(QResizeEvent *)
{
    emit resized();
}

void KRMainWindow::closeEvent(QCloseEvent *)
{
    emit closing();
}

void KRMainWindow::changeEvent(QEvent *event)
{
    // Only window-state changes are reported, and the signal carries oldState(), the state before
    // the change.
    if (event->type() == QEvent::WindowStateChange)
        emit windowStateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
}
