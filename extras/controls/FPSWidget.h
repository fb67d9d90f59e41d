#pragma once

#include "extras/controls/FrameRateCounter.h"

#include <QPointer>
#include <QWidget>

class QLabel;

// A right-aligned label showing a counter's frame rate with one decimal and
// a suffix; it follows the counter only while it is visible.
class FPSWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(FrameRateCounter *counter READ getCounter WRITE setCounter NOTIFY counterChanged)
public:
    explicit FPSWidget(FrameRateCounter *counter = nullptr, QWidget *parent = nullptr);

    FrameRateCounter *getCounter() const { return m_counter; }
    void setCounter(FrameRateCounter *counter);
    // Shown from the next update on.
    void setSuffix(QString suffix) { m_suffix = suffix; }
    QString suffix() const { return m_suffix; }
    QLabel *label() const { return m_label; }

public slots:
    void frameRateChanged(double value);

signals:
    void counterChanged(FrameRateCounter *counter);

private:
    QPointer<FrameRateCounter> m_counter;
    QLabel *m_label = nullptr;
    QString m_suffix;
};
