#pragma once

#include "extras/layouts/GridLayoutItems.h"

#include <QLayout>

// A fixed grid of columns x rows square cells, as large as fit, centred in
// the managed widget. Items beyond the grid are not placed.
class SquareLayout : public QLayout
{
    Q_OBJECT
public:
    // columns and rows must be 1 or more.
    SquareLayout(int columns, int rows, QWidget *parent = nullptr);
    ~SquareLayout() override = default;

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    QLayoutItem *itemAt(int index) const override { return m_items.at(index); }
    QLayoutItem *takeAt(int index) override { return m_items.take(index); }
    int count() const override { return m_items.count(); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override { return m_items.minimumCellSize(this); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return false; }
    void setGeometry(const QRect &rect) override;

    // Places the items; positions count from the managed widget's origin.
    void doLayout(const QRect &rect) const;

private:
    int m_columns;
    int m_rows;
    GridLayoutItems m_items;
};
