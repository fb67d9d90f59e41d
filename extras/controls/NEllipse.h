#pragma once

#include <QBrush>
#include <QColor>
#include <QWidget>

// An ellipse filling the widget (or the largest centred circle), with a fill
// brush and an optional stroke drawn inside the widget's edge.
class NEllipse : public QWidget
{
    Q_OBJECT
public:
    // Solid red, a blue stroke of width 0 (none), drawn over whatever lies beneath.
    explicit NEllipse(QWidget *parent = nullptr);
    // A width or height above 0 fixes that side of the widget.
    NEllipse(QBrush brush, QColor strokeColor, float strokeWidth, int width = 0, int height = 0,
             QWidget *parent = nullptr);

    void setBrush(QBrush brush);
    void setStroke(QColor color, float width);
    void setAsCircle(bool asCircle);

    QBrush brush() const { return m_brush; }
    QColor strokeColor() const { return m_strokeColor; }
    float strokeWidth() const { return m_strokeWidth; }
    bool isCircle() const { return m_asCircle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QBrush m_brush;
    QColor m_strokeColor;
    float m_strokeWidth = 0;
    bool m_asCircle = false;
};
