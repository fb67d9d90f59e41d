/*
 * Swallows right-button presses before QTableWidget sees them, so they leave the selection alone.
 */
#include "kit/RightClickTable.h"

#include <QMouseEvent>

RightClickTable::RightClickTable(QWidget *parent) : QTableWidget(parent)
{
}

void RightClickTable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    QTableWidget::mousePressEvent(event);
}
