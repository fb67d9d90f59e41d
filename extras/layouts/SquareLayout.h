#pragma once

#include "extras/layouts/CellGridLayout.h"

// A fixed grid of columns x rows square cells, as large as fit, centred in
// the managed widget. Items beyond the grid are not placed.
class SquareLayout : public CellGridLayout
{
    Q_OBJECT
public:
    // columns and rows must be 1 or more.
    SquareLayout(int columns, int rows, QWidget *parent = nullptr);

    void addItem(QLayoutItem *item) override { appendItem(item); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return false; }
    void setGeometry(const QRect &rect) override;

    // Places the items; positions count from the managed widget's origin.
    void doLayout(const QRect &rect) const;

private:
    int m_columns;
    int m_rows;
};
