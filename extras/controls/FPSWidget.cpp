/*
 * Shows a FrameRateCounter's rate in a right-aligned label. setCounter moves the signal connection
 * to the new counter, and the QPointer clears the reference when that counter is destroyed.
 */
#include "extras/controls/FPSWidget.h"

#include "extras/controls/FrameRateCounter.h"

#include <QGridLayout>
#include <QLabel>

FPSWidget::FPSWidget(FrameRateCounter *counter, QWidget *parent) : QWidget(parent), m_label(new QLabel(this))
{
    auto *layout = new QGridLayout(this);
    layout->addWidget(m_label, 0, 0, Qt::AlignRight);
    setCounter(counter);
    frameRateChanged(0);
}

void FPSWidget::setCounter(FrameRateCounter *counter)
{
    // Disconnects first, so the previous counter no longer writes into the label.
    if (m_counter)
        disconnect(m_counter, &FrameRateCounter::frameRateChanged, this, &FPSWidget::frameRateChanged);
    m_counter = counter;
    emit counterChanged(counter);
    if (m_counter)
        connect(m_counter, &FrameRateCounter::frameRateChanged, this, &FPSWidget::frameRateChanged);
}

void FPSWidget::frameRateChanged(double value)
{
    // Updates that arrive while hidden are dropped; the label shows the next rate received after
    // the widget becomes visible.
    if (!isVisible())
        return;
    m_label->setText(QString::number(value, 'f', 1) + m_suffix);
}
