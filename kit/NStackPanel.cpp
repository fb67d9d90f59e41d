/*
 * Keeps a list of item widgets alongside a QBoxLayout whose direction follows the orientation.
 * Every add, remove and clear resets stretch and alignment for all items through realign. That
 * reset is why a per-item alignment set in between is lost. Index lookups read the list, not the
 * layout.
 */
#include "kit/NStackPanel.h"

#include <QBoxLayout>

static QBoxLayout::Direction directionOf(Qt::Orientation orientation)
{
    return orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
}

NStackPanel::NStackPanel(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setContentsMargins(0, 0, 0, 0);
    m_layout = new QBoxLayout(directionOf(orientation), this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void NStackPanel::add(QWidget *widget)
{
    if (!widget)
        return;
    // Stretch starts at 0; realign then gives this widget 100, since it is now last.
    m_layout->addWidget(widget, 0);
    m_items.append(widget);
    realign();
}

NStackPanel &NStackPanel::operator<<(QWidget *widget)
{
    add(widget);
    return *this;
}

void NStackPanel::remove(QWidget *widget)
{
    if (!widget || !m_items.contains(widget))
        return;
    // Unparenting hides the widget and makes the layout drop it; the widget is not deleted.
    widget->setParent(nullptr);
    m_items.removeAll(widget);
    realign();
}

void NStackPanel::clear()
{
    for (QWidget *item : std::as_const(m_items)) {
        // Unparented at once so the layout drops the items now; the deletion waits for the event
        // loop.
        item->hide();
        item->setParent(nullptr);
        item->deleteLater();
    }
    m_items.clear();
    realign();
}

void NStackPanel::realign()
{
    const Qt::Alignment alignment = m_orientation == Qt::Vertical ? Qt::AlignTop : Qt::AlignLeft;
    for (int i = 0; i < m_items.size(); ++i) {
        m_layout->setStretchFactor(m_items.at(i), i == m_items.size() - 1 ? 100 : 0);
        m_layout->setAlignment(m_items.at(i), alignment);
    }
}

QWidget *NStackPanel::at(int index) const
{
    // Any out-of-range index, negative ones included, gives null, which setItemAlignment then
    // ignores.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.at(index);
}

void NStackPanel::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void NStackPanel::setPadding(int padding)
{
    setPadding(padding, padding, padding, padding);
}

void NStackPanel::setPadding(int left, int top, int right, int bottom)
{
    m_padding = QMargins(left, top, right, bottom);
    m_layout->setContentsMargins(m_padding);
}

void NStackPanel::setItemPadding(int padding)
{
    setItemPadding(padding, padding, padding, padding);
}

void NStackPanel::setItemPadding(int left, int top, int right, int bottom)
{
    for (QWidget *item : std::as_const(m_items))
        item->setContentsMargins(left, top, right, bottom);
}

void NStackPanel::setItemAlignment(QWidget *widget, Qt::Alignment alignment)
{
    if (widget)
        m_layout->setAlignment(widget, alignment);
}

void NStackPanel::setItemAlignmentByIndex(int index, Qt::Alignment alignment)
{
    setItemAlignment(at(index), alignment);
}

void NStackPanel::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    m_layout->setDirection(directionOf(orientation));
}
