/*
 * Wraps QTimer so that stopping a named timer and destroying any timer print debug traces; both
 * start calls pass straight through.
 */
#include "foundation/NTimer.h"

#include <QDebug>

NTimer::NTimer(QObject *parent) : QTimer(parent) {}

NTimer::~NTimer()
{
    qDebug() << "Destroy ntimer";
}

void NTimer::start(int msec)
{
    QTimer::start(msec);
}

void NTimer::start()
{
    QTimer::start();
}

void NTimer::stop()
{
    if (!objectName().isEmpty())
        qDebug() << objectName() << "stopped";
    QTimer::stop();
}
