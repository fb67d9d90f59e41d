#pragma once

#include <QList>
#include <QSize>

class QLayout;
class QLayoutItem;

// The item list the kit's grid layouts keep for themselves.
class GridLayoutItems
{
public:
    ~GridLayoutItems();

    void append(QLayoutItem *item) { m_items.append(item); }
    QLayoutItem *at(int index) const;
    // Hands the item to the caller; null for an index outside the list.
    QLayoutItem *take(int index);
    int count() const { return int(m_items.size()); }

    // The largest minimum width and height among the items (each -1 without
    // items) plus the layout's margins: the size of one cell.
    QSize minimumCellSize(const QLayout *layout) const;

private:
    QList<QLayoutItem *> m_items;
};
