#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QTextOption>
#include <QWidget>

// A widget with a font of its own (family and point size), the metrics of
// that font and a colour, all taken from the class-wide defaults when it is
// created. The analysis views derive from it. A change of family, size or
// colour rebuilds the font and calls onFontChanged().
class FontableWidget : public QWidget
{
    Q_OBJECT
public:
    // Where every new widget starts; start-up sets "Roboto Condensed" and 12
    // before any window exists.
    static QString defaultFamily;
    static float defaultSize;
    static QColor defaultColor;

    // Text options shared by the views, given their alignment by the first
    // FontableWidget constructed in the run.
    static QTextOption rightAlignedOption;
    static QTextOption centeredOption;
    static QTextOption topCenteredOption;

    explicit FontableWidget(QWidget *parent = nullptr);

    // No effect when equal to the current family.
    void setFontFamily(const QString &family);
    // No effect when negative or equal to the current size.
    void setFontSize(float size);
    // Stores the colour even when equal, and rebuilds.
    void setColor(const QColor &color);
    void updateFont();

    QString fontFamily() const { return m_fontFamily; }
    float fontSize() const { return m_fontSize; }
    QColor color() const { return m_color; }
    QFont textFont() const { return m_font; }
    QFontMetrics textFontMetrics() const { return m_fontMetrics; }

protected:
    // Called after every rebuild of the font; repaints by default.
    virtual void onFontChanged();

private:
    void rebuildFont();

    QString m_fontFamily;
    float m_fontSize;
    QColor m_color;
    QFont m_font;
    QFontMetrics m_fontMetrics;
};
