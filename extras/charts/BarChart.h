#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

// A painted row of 1 to 255 vertical bars across the widget, each with its
// own value, name, colour and fill pattern, scaled between a common minimum
// and maximum, with an optional row of value texts and an optional row of
// names under the bars. Values outside the range are drawn at its limit
// while their texts show them as they are. Without a range (the maximum not
// above the minimum) the bars are left out; the rows of texts stay.
class BarChart : public QWidget
{
    Q_OBJECT
public:
    explicit BarChart(uchar barAmount = 1, QWidget *parent = nullptr);

    // Replaces every bar by a fresh one (red, no name, solid, value 0).
    void setBarAmount(uchar amount);
    uchar getBarAmount() const { return m_barAmount; }
    bool goodIndex(uchar index) const { return index < m_barAmount; }

    // Copies one value per bar from the array.
    void setValues(const double *values);
    // Copies the first values, as many as there are bars.
    void setValues(QList<double> values);
    double getBarValue(uchar index) const;

    // The per-bar setters ignore an index that is not below the bar count; no repaint.
    void setBar(uchar index, QString name, QColor color, Qt::BrushStyle style = Qt::SolidPattern);
    void setBarName(uchar index, QString name);
    void setBarColor(uchar index, QColor color);
    void setBarStyle(uchar index, Qt::BrushStyle style);
    QString getBarName(uchar index) const;
    void setBarColorToAll(QColor color);

    void setMin(double min) { m_min = min; }
    void setMax(double max) { m_max = max; }
    void setMinMax(double min, double max);
    double getMin() const { return m_min; }
    double getMax() const { return m_max; }

    // Limited to 0.001 ... 1.
    void setBarWidthRatio(double ratio);
    double getBarWidthRatio() const { return m_barWidthRatio; }

    void setShowNames(bool show);
    bool getShowNames() const { return m_showNames; }
    void setShowValues(bool show);
    bool getShowValues() const { return m_showValues; }
    void setBackgroundColor(QColor color);
    QColor getBackgroundColor() const { return m_backgroundColor; }
    void setTextColor(QColor color);
    QColor getTextColor() const { return m_textColor; }
    void setMinBarHeight(ushort pixels);
    ushort getMinBarHeight() const { return m_minBarHeight; }
    // Decimals of the value texts.
    void setPrecision(uchar precision) { m_precision = precision; }
    uchar getPrecision() const { return m_precision; }
    // Kept for callers; the painting does not depend on it.
    void setAutoHeight(bool autoHeight) { m_autoHeight = autoHeight; }
    bool getAutoHeight() const { return m_autoHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVector<QColor> m_colors;
    QVector<QString> m_names;
    QVector<Qt::BrushStyle> m_styles;
    QVector<double> m_values;
    bool m_showNames = true;
    bool m_showValues = true;
    uchar m_barAmount = 0;
    double m_barWidthRatio = 0.8;
    double m_min = 0;
    double m_max = 1;
    bool m_autoHeight = false;
    uchar m_precision = 2;
    ushort m_minBarHeight = 0;
    QColor m_backgroundColor = Qt::transparent;
    QColor m_textColor = Qt::black;
};
