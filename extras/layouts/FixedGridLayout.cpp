/*
 * Places items in lines of a fixed cell count. Lines are rows for Qt::Vertical and columns
 * otherwise. Each cell gets an equal share of the room, but never less than the cell size plus a
 * gap on each side. Items are placed by insertion index.
 */
#include "extras/layouts/FixedGridLayout.h"

#include <QWidget>

#include <cmath>

FixedGridLayout::FixedGridLayout(Qt::Orientation orientation, int cellsPerLine, QSize cellSize, QWidget *parent)
    : CellGridLayout(parent), m_orientation(orientation), m_cellsPerLine(cellsPerLine), m_cellSize(cellSize)
{
}

void FixedGridLayout::addItem(QLayoutItem *item)
{
    if (QWidget *widget = item->widget())
        widget->setMinimumSize(m_cellSize);
    appendItem(item);
}

void FixedGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int n = count();
    const int k = m_cellsPerLine;
    // Example: 7 items at 3 per line need 3 lines.
    const int lines = int(std::ceil(float(n) / float(k)));
    if (n == 0)
        return;

    const QMargins margins = contentsMargins();
    const int width = rect.width() - margins.left() - margins.right();
    const int height = rect.height() - margins.top() - margins.bottom();
    const bool vertical = m_orientation == Qt::Vertical;
    const int columns = vertical ? k : lines;
    const int rows = vertical ? lines : k;
    const int gap = spacing();
    // Example: a 300 width over 3 columns with an 80-wide cell and a gap of 5 gives max(100, 90) =
    // 100.
    const int cellWidth = qMax(width / columns, m_cellSize.width() + 2 * gap);
    const int cellHeight = qMax(height / rows, m_cellSize.height() + 2 * gap);

    for (int i = 0; i < n; ++i) {
        const int line = i / k;
        const int place = i % k;
        const int column = vertical ? place : line;
        const int row = vertical ? line : place;
        itemAt(i)->setGeometry(QRect(rect.left() + margins.left() + column * cellWidth + gap,
                                         rect.top() + margins.top() + row * cellHeight + gap, cellWidth - 2 * gap,
                                         cellHeight - 2 * gap));
    }
}
