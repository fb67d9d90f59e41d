/*
 * Stacks a word-wrapped label over a progress bar in one grid cell; range, value, orientation and
 * bar colour go to the bar, and text, alignment, visibility and text colour go to the label.
 */
#include "extras/widgets/MultilineProgressBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

MultilineProgressBar::MultilineProgressBar(QWidget *parent)
    : QWidget(parent), m_bar(new QProgressBar), m_label(new QLabel)
{
    m_bar->setOrientation(Qt::Vertical);
    // The label is the text; the bar's own percentage would show under it.
    // The bar fills the cell, so that every line of the text lies over it.
    m_bar->setTextVisible(false);
    m_bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_label->setWordWrap(true);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar, 0, 0);
    // Both widgets share cell 0,0; the label is added last, so it lies above the bar.
    layout->addWidget(m_label, 0, 0);
}

void MultilineProgressBar::setOrientation(Qt::Orientation orientation)
{
    m_bar->setOrientation(orientation);
}

void MultilineProgressBar::setMin(int minimum)
{
    m_bar->setMinimum(minimum);
}

void MultilineProgressBar::setMax(int maximum)
{
    m_bar->setMaximum(maximum);
}

void MultilineProgressBar::setValue(int value)
{
    m_bar->setValue(value);
}

void MultilineProgressBar::setText(QString text)
{
    m_label->setText(text);
}

void MultilineProgressBar::setTextAlignment(Qt::Alignment alignment)
{
    m_label->setAlignment(alignment);
}

void MultilineProgressBar::setTextVisible(bool visible)
{
    // Only the label is hidden; the bar stays visible.
    m_label->setVisible(visible);
}

void MultilineProgressBar::setTextColor(QColor color)
{
    // Each call replaces the label's whole style sheet, and color.name() yields #rrggbb, so any
    // alpha is dropped.
    m_label->setStyleSheet(QStringLiteral("QLabel { color : ") + color.name() + QStringLiteral("}"));
}

void MultilineProgressBar::setBarColor(QColor color)
{
    // Each call likewise replaces the bar's whole style sheet; only the filled chunk is
    // recoloured.
    m_bar->setStyleSheet(QStringLiteral("QProgressBar::chunk {background:") + color.name() + QStringLiteral("}"));
}

void MultilineProgressBar::setTextOutline(QColor, int) {}
