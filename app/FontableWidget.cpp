/*
 * Keeps a widget's font family, size and colour, starting from the class-wide defaults. When one
 * of them changes, it rebuilds the QFont and its metrics, then calls onFontChanged, which by
 * default repaints. The shared text options are set once, by the first widget built.
 */
#include "app/FontableWidget.h"

QString FontableWidget::defaultFamily = QStringLiteral("Roboto Condensed");
float FontableWidget::defaultSize = 14.0f;
QColor FontableWidget::defaultColor = QColor(Qt::black);
QTextOption FontableWidget::rightAlignedOption;
QTextOption FontableWidget::centeredOption;
QTextOption FontableWidget::topCenteredOption;

FontableWidget::FontableWidget(QWidget *parent)
    : QWidget(parent), m_fontFamily(defaultFamily), m_fontSize(defaultSize), m_color(defaultColor),
      m_fontMetrics(m_font)
{
    rebuildFont();
    onFontChanged();
    // Being a function-local static, the flag makes only the first constructor assign the
    // alignments shared by all widgets.
    static bool optionsSet = false;
    if (!optionsSet) {
        rightAlignedOption.setAlignment(Qt::AlignRight);
        centeredOption.setAlignment(Qt::AlignCenter);
        topCenteredOption.setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        optionsSet = true;
    }
}

// The size is truncated to whole points (14.7 gives 14), and the metrics are remade from the new
// font.
void FontableWidget::rebuildFont()
{
    // QFont takes 12 points for a size below 1.
    m_font = QFont(m_fontFamily, int(m_fontSize));
    m_fontMetrics = QFontMetrics(m_font);
}

void FontableWidget::setFontFamily(const QString &family)
{
    if (family == m_fontFamily)
        return;
    m_fontFamily = family;
    updateFont();
}

void FontableWidget::setFontSize(float size)
{
    // Negative sizes are ignored; an unchanged size skips the rebuild.
    if (size < 0 || size == m_fontSize)
        return;
    m_fontSize = size;
    updateFont();
}

void FontableWidget::setColor(const QColor &color)
{
    // There is no equality check here, so every call rebuilds and repaints.
    m_color = color;
    updateFont();
}

void FontableWidget::updateFont()
{
    rebuildFont();
    onFontChanged();
}

void FontableWidget::onFontChanged()
{
    update();
}
