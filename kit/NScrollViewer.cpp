/*
 * Wraps an NStackPanel in a resizable QScrollArea and forwards item management to the panel. The
 * scroll area and an optional placeholder share cell 0,0 of one grid layout, so the placeholder is
 * drawn over the scroll area. add, remove and clear re-check the placeholder afterwards and show
 * it only while the panel counts no items. The background setters style the scroll area and the
 * panel inside its viewport through a generated style sheet.
 */
#include "kit/NScrollViewer.h"

#include "kit/NStackPanel.h"
#include "kit/UIHelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

NScrollViewer::NScrollViewer(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    UIHelper::ChangeBackground(this, Qt::transparent);
    setContentsMargins(0, 0, 0, 0);
    m_panel = new NStackPanel(orientation);
    m_scrollArea = new QScrollArea();
    // Lets the panel follow the viewport's size, so its last item can stretch into the remaining
    // space.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(m_panel);
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_scrollArea, 0, 0);
}

void NScrollViewer::add(QWidget *widget)
{
    m_panel->add(widget);
    checkPlaceholder();
}

void NScrollViewer::remove(QWidget *widget)
{
    m_panel->remove(widget);
    checkPlaceholder();
}

void NScrollViewer::clear()
{
    m_panel->clear();
    checkPlaceholder();
}

void NScrollViewer::checkPlaceholder()
{
    // Items hidden with setItemVisible still count, so the placeholder stays hidden even if every
    // item is hidden. Items added directly through getStackPanel need an explicit call here.
    if (m_placeholder)
        m_placeholder->setVisible(m_panel->count() == 0);
}

QWidget *NScrollViewer::itemAt(int index) const
{
    return m_panel->at(index);
}

int NScrollViewer::count() const
{
    return m_panel->count();
}

void NScrollViewer::setItemVisible(int index, bool visible)
{
    if (QWidget *item = m_panel->at(index))
        item->setVisible(visible);
}

void NScrollViewer::setItemPadding(int padding)
{
    m_panel->setItemPadding(padding);
}

void NScrollViewer::setItemPadding(int left, int top, int right, int bottom)
{
    m_panel->setItemPadding(left, top, right, bottom);
}

void NScrollViewer::setItemAlignment(QWidget *widget, Qt::Alignment alignment)
{
    m_panel->setItemAlignment(widget, alignment);
}

void NScrollViewer::setItemAlignmentByIndex(int index, Qt::Alignment alignment)
{
    m_panel->setItemAlignmentByIndex(index, alignment);
}

void NScrollViewer::setSpacing(int spacing)
{
    m_panel->setSpacing(spacing);
}

void NScrollViewer::setPlaceholderWidget(QWidget *widget, Qt::Alignment alignment)
{
    if (m_placeholder) {
        // The old placeholder is deleted, not just taken out, even if the caller still holds a
        // pointer to it.
        m_layout->removeWidget(m_placeholder);
        delete m_placeholder;
        m_placeholder = nullptr;
    }
    if (!widget)
        return;
    m_placeholder = widget;
    m_layout->addWidget(widget, 0, 0, alignment);
    checkPlaceholder();
}

QLabel *NScrollViewer::setPlaceholderText(const QString &text, Qt::Alignment placement, Qt::Alignment textAlignment,
                                          QString objectName, int margin)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setContentsMargins(margin, margin, margin, margin);
    label->setAlignment(textAlignment);
    setPlaceholderWidget(label, placement);
    return label;
}

void NScrollViewer::setBackgroundAndBorder(QColor background, unsigned char borderWidth, QColor borderColor,
                                           bool blackPanel)
{
    UIHelper::ChangeBackground(m_scrollArea, background);
    // A transparent colour's name() is "#000000", so it is written as the keyword instead.
    const QString backgroundText =
        background == QColor(Qt::transparent) ? QStringLiteral("transparent") : background.name();
    // Example: width 2 with red gives "2px solid #ff0000"; width 0 gives "0", which removes the
    // border.
    const QString borderText = borderWidth != 0
                                   ? QString::number(borderWidth) + QStringLiteral("px solid ") + borderColor.name()
                                   : QStringLiteral("0");
    QString sheet = QStringLiteral("QScrollArea { background: ") + backgroundText + QStringLiteral("; border: ") +
                    borderText + QStringLiteral("; } QScrollArea > QWidget > QWidget { background: ") +
                    backgroundText + QStringLiteral("; } ");
    // This rule comes after the earlier one with the same selector, so its black wins over the
    // panel background.
    if (blackPanel)
        sheet += QStringLiteral("QScrollArea > QWidget > QWidget { background: #000}");
    m_scrollArea->setStyleSheet(sheet);
}

void NScrollViewer::setBackground(QColor background, bool blackPanel)
{
    setBackgroundAndBorder(background, 0, Qt::black, blackPanel);
}

void NScrollViewer::setTransparentBackground(bool blackPanel)
{
    setBackgroundAndBorder(Qt::transparent, 0, Qt::black, blackPanel);
}
