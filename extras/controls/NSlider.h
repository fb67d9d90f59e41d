#pragma once

#include <QColor>
#include <QWidget>

class QMouseEvent;

// A horizontal slider over a 64-bit range, painted as a track with a
// progress fill and a pentagon marker; a press, a drag or a release moves
// it to the mouse.
class NSlider : public QWidget
{
    Q_OBJECT
public:
    explicit NSlider(QWidget *parent = nullptr);

    // Each setter keeps the position inside minimum ... maximum.
    void setMinimum(qint64 minimum);
    void setMaximum(qint64 maximum);
    void setRange(qint64 minimum, qint64 maximum);
    qint64 setPosition(qint64 position);

    qint64 getMinimum() const { return m_minimum; }
    qint64 getMaximum() const { return m_maximum; }
    qint64 getPosition() const { return m_position; }

signals:
    void positionChanged(qlonglong pos);
    // After every press, drag step and release, moved or not.
    void positionClicked(qlonglong pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void limitPosition();
    void storePosition(qint64 position);
    void moveToMouse(QMouseEvent *event);
    // The track length the marker travels along, never below 1.
    qint64 travel() const;

    qint64 m_minimum = 0;
    qint64 m_maximum = 100;
    qint64 m_position = 0;
    QColor m_trackColor = QColor(0xCCCCCC);
    QColor m_progressColor = QColor(0x115599);
    QColor m_markerColor = QColor(0x333333);
    int m_markerWidth = 10;
    int m_markerHalfWidth = 5;
};
