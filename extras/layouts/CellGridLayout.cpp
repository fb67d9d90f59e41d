/*
 * Holds a layout's items in insertion order and owns them. It reports the size of a single cell as
 * the size hint and minimum. Subclasses append items and place them in setGeometry.
 */
#include "extras/layouts/CellGridLayout.h"

CellGridLayout::~CellGridLayout()
{
    // Taking index 0 until null empties the list.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QLayoutItem *CellGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *CellGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize CellGridLayout::minimumSize() const
{
    // Example: items with minimum sizes 100x50 and 80x70, and margins of 5 on each side, give
    // 110x80.
    int width = -1;
    int height = -1;
    for (const QLayoutItem *item : m_items) {
        const QSize size = item->minimumSize();
        width = qMax(width, size.width());
        height = qMax(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}
