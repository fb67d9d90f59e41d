/*
 * Passes the close event to every receiver of closing, then lets QMainWindow handle it.
 */
#include "extras/window/BasicWindow.h"

#include <QCloseEvent>

BasicWindow::BasicWindow(QWidget *parent) : QMainWindow(parent, Qt::WindowFlags()) {}

void BasicWindow::closeEvent(QCloseEvent *event)
{
    emit closing(this, event);
    QMainWindow::closeEvent(event);
}
