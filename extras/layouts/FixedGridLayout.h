#pragma once

#include "extras/layouts/CellGridLayout.h"

// A grid with a fixed number of cells per line that grows by lines: rows
// added downward (Qt::Vertical) or columns added to the right
// (Qt::Horizontal). Cells share the room equally but never shrink below the
// cell minimum size; a grid that does not fit runs past the layout.
class FixedGridLayout : public CellGridLayout
{
    Q_OBJECT
public:
    // cellsPerLine must be 1 or more.
    FixedGridLayout(Qt::Orientation orientation, int cellsPerLine, QSize cellSize, QWidget *parent = nullptr);

    // An item's widget gets the cell size as its minimum size.
    void addItem(QLayoutItem *item) override;
    void setGeometry(const QRect &rect) override;

private:
    Qt::Orientation m_orientation;
    int m_cellsPerLine;
    QSize m_cellSize;
};
