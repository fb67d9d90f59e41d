#pragma once

#include <QBrush>
#include <QColor>
#include <QFrame>
#include <QPainterPath>
#include <QPen>

class QGridLayout;

// A frame that paints its own background, border and rounded corners (each
// corner its own radius) and can hold one inner widget.
class NRectangle : public QFrame
{
    Q_OBJECT
public:
    explicit NRectangle(QColor background, QWidget *parent = nullptr);
    NRectangle(QColor background, QColor borderColor, unsigned short borderWidth, QWidget *parent = nullptr);
    NRectangle(QColor background, int fixedWidth, int fixedHeight, QWidget *parent = nullptr);

    void setBackground(QColor color);
    void setBorder(QColor color, unsigned short width);
    void setBorderRadius(int radius);
    void setBorderRadius(int topLeft, int topRight, int bottomRight, int bottomLeft);
    // Replaces the inner widget; the widgets held before are deleted.
    void addWidget(QWidget *widget);
    QGridLayout *innerLayout() const { return m_innerLayout; }

    QColor background() const { return m_background; }
    QColor borderColor() const { return m_borderColor; }
    unsigned short borderWidth() const { return m_borderWidth; }
    QWidget *innerWidget() const { return m_innerWidget; }
    int cornerRadius(Qt::Corner corner) const;
    bool isRounded() const { return m_rounded; }
    bool isUniform() const { return m_uniform; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    QColor m_borderColor;
    unsigned short m_borderWidth = 0;
    QWidget *m_innerWidget = nullptr;
    QGridLayout *m_innerLayout = nullptr;
    QPen m_pen = QPen(Qt::NoPen);
    QBrush m_brush;
    // Top-left, top-right, bottom-left, bottom-right.
    int m_radii[4] = {0, 0, 0, 0};
    bool m_rounded = false;
    bool m_uniform = false;
    QSize m_outlineSize = QSize(-1, -1);
    QPainterPath m_outline;
};
