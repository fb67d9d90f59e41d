/*
 * Keeps grid layout items in order, owns them, and deletes them on destruction. It computes a
 * single cell's size from the items' minimum sizes plus the margins of the layout passed in.
 */
#include "extras/layouts/GridLayoutItems.h"

#include <QLayout>

GridLayoutItems::~GridLayoutItems()
{
    // Deleting an item leaves its widget alone.
    while (QLayoutItem *item = take(0))
        delete item;
}

QLayoutItem *GridLayoutItems::at(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *GridLayoutItems::take(int index)
{
    // The caller then owns the returned item.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize GridLayoutItems::minimumCellSize(const QLayout *layout) const
{
    // Example: minimum sizes 100x50 and 80x70 with margins of 5 on each side give 110x80.
    int width = -1;
    int height = -1;
    for (const QLayoutItem *item : m_items) {
        const QSize size = item->minimumSize();
        width = qMax(width, size.width());
        height = qMax(height, size.height());
    }
    const QMargins margins = layout->contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}
