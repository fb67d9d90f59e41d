#pragma once

#include <QColor>
#include <QWidget>

// A round gauge: a 270 degree track opening at the bottom, an arc from its
// lower left end for the value within the range, a centre disc, and (from
// 70 pixels of height) the value as a percentage text. The text shows the
// value as set; the arc stops at the range limits, and without a range (the
// maximum not above the minimum) no arc is drawn.
class GaugeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GaugeWidget(QWidget *parent = nullptr);

    void setRange(float min, float max);
    void setValue(float value);
    float getValue() const { return m_value; }
    float getRawValue() const { return m_rawValue; }
    float getMin() const { return m_min; }
    float getMax() const { return m_max; }

    // No repaint.
    void setBackgroundColor(QColor color) { m_backgroundColor = color; }
    void setBarColor(QColor color) { m_barColor = color; }
    void setTextColor(QColor color) { m_textColor = color; }
    void setRoundColor(QColor color) { m_roundColor = color; }

    // The arc's span in sixteenths of a degree (negative: clockwise).
    int arcSpan() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_min = 0;
    float m_max = 100;
    float m_value = 0;
    float m_rawValue = 0;
    QColor m_backgroundColor = Qt::white;
    QColor m_barColor = QColor(0x115599);
    QColor m_textColor = Qt::black;
    QColor m_roundColor = QColor(0xCCCCCC);
};
