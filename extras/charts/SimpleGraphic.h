#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QPen>
#include <QString>
#include <QWidget>

// A painted chart of one or more series of values, drawn as lines or bars
// over one vertical scale shared by all series, with optional grid lines, a
// zero line, bottom labels (numbers, times or custom texts), the extreme
// values at the left edge, a header text and value tool tips. Every paint
// computes the scales from the current series and the widget size.
//
// Nothing but the background is drawn while the widget is smaller than
// 10 x 10 pixels or holds no series. Without a vertical range (all values
// equal, no values at all, or a fixed range whose maximum is not above its
// minimum) only the background, the bottom line, the vertical grid, the
// bottom labels and the header are drawn.
class SimpleGraphic : public QWidget
{
    Q_OBJECT
public:
    enum DrawingStyle {
        Drawing_Lines = 0,
        Drawing_Bars = 1,
        // Every bar in the colour of its own index.
        Drawing_SeparateBars = 2,
        // The same, with the value written in each bar as a percentage.
        Drawing_SeparateBarsLocalValue = 3,
    };
    Q_ENUM(DrawingStyle)
    enum TextGridStyle {
        TextGrid_Numeric = 0,
        // Label k reads k seconds as "mm:ss" (or "hh:mm:ss").
        TextGrid_Time = 1,
        TextGrid_CustomText = 2,
    };
    Q_ENUM(TextGridStyle)

    explicit SimpleGraphic(QString header = QString(), QWidget *parent = nullptr);

    void setPoints(QList<float> points, bool update = true);
    // A negative index is ignored.
    void setPoints(int index, QList<float> points, bool update = true);
    void clear();

    // Negative indexes are ignored; neither repaints.
    void setGraphicColor(QColor color, int index = 0);
    void setGraphicWidth(int width, int index = 0);
    // 0 -> #115599, 1 -> #995511, 2 -> #559911, 3 -> #CC3300; other indexes draw in #115599.
    void clearGraphicColors();

    // The maximum must be above the minimum. There is no way back to the automatic range.
    void setFixedYRange(float min, float max);
    // Points per vertical grid line and bottom label; 0 or less turns both off.
    void setHorizontalPointTickScale(float scale);
    // Value units per horizontal grid line; 0 or less turns them off.
    void setVerticalPointTickScale(float scale);
    void setGridPen(QPen pen);
    void showTooltips(bool show);
    void setDrawAsBars(bool bars);

    void setDrawingStyle(DrawingStyle style);
    void setTextGridStyle(TextGridStyle style);
    void setTextXVisible(bool visible);
    void setTextYVisible(bool visible);
    void setTextVisible(bool x, bool y);
    void setBottomLineVisible(bool visible);
    void setZeroYTextVisible(bool visible);
    void setTextColor(QColor color);
    void setBackgroundColor(QColor color);
    void setTextFontSize(float pixels);
    void setTextXAlignment(Qt::Alignment alignment);
    void setHeaderTextAlignment(Qt::Alignment alignment);

    // texts[i] labels point i; the tick scale becomes 1.
    void setCustomTextGrid(QList<QString> texts);
    // Labels by point number; the tick scale stays.
    void setCustomTextGrid(QMap<float, QString> texts);

    DrawingStyle drawingStyle() const { return m_drawingStyle; }
    TextGridStyle textGridStyle() const { return m_textGridStyle; }
    float horizontalPointTickScale() const { return m_horizontalTickScale; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QMap<int, QList<float>> m_series;
    QMap<int, QColor> m_colors;
    QMap<int, float> m_widths;
    QMap<float, QString> m_customTextGrid;
    bool m_mouseInside = false;
    bool m_showTooltips = false;
    bool m_textXVisible = true;
    bool m_textYVisible = true;
    bool m_bottomLineVisible = true;
    bool m_zeroYTextVisible = true;
    QPen m_gridPen = QPen(QColor(0xAAAAAA));
    QColor m_backgroundColor = QColor(0xFFFFFF);
    QColor m_textColor = Qt::black;
    float m_textFontSize = 14;
    Qt::Alignment m_textXAlignment = Qt::AlignLeft;
    Qt::Alignment m_headerAlignment = Qt::AlignRight;
    DrawingStyle m_drawingStyle = Drawing_Lines;
    TextGridStyle m_textGridStyle = TextGrid_Numeric;
    QString m_header;
    bool m_fixedYRange = false;
    float m_fixedMin = 0;
    float m_fixedMax = 0;
    float m_horizontalTickScale = 0;
    float m_verticalTickScale = 0;
};
