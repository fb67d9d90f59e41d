#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;

// A heart icon and the current heart rate in beats per minute; a rate below
// 1 shows the crossed-out heart and no number.
class HeartRateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HeartRateWidget(QWidget *parent = nullptr);

    QString text() const;
    // 0 while the heart shows, 1 while the crossed-out heart shows.
    int iconPage() const;

public slots:
    void setHeartRate(int heartRateBPM);

private:
    QLabel *m_valueLabel = nullptr;
    QStackedWidget *m_iconStack = nullptr;
};
