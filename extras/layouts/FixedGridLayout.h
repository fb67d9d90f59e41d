#pragma once

#include "extras/layouts/GridLayoutItems.h"

#include <QLayout>

// A grid with a fixed number of cells per line that grows by lines: rows
// added downward (Qt::Vertical) or columns added to the right
// (Qt::Horizontal). Cells share the room equally but never shrink below the
// cell minimum size; a grid that does not fit runs past the layout.
class FixedGridLayout : public QLayout
{
    Q_OBJECT
public:
    // cellsPerLine must be 1 or more.
    FixedGridLayout(Qt::Orientation orientation, int cellsPerLine, QSize cellSize, QWidget *parent = nullptr);
    ~FixedGridLayout() override = default;

    // An item's widget gets the cell size as its minimum size.
    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override { return m_items.at(index); }
    QLayoutItem *takeAt(int index) override { return m_items.take(index); }
    int count() const override { return m_items.count(); }
    QSize sizeHint() const override { return minimumSize(); }
    // The size of one cell, not of the whole grid.
    QSize minimumSize() const override { return m_items.minimumCellSize(this); }
    void setGeometry(const QRect &rect) override;

private:
    GridLayoutItems m_items;
    Qt::Orientation m_orientation;
    int m_cellsPerLine;
    QSize m_cellSize;
};
