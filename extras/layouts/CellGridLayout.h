#pragma once

#include <QLayout>
#include <QList>

// The base of the kit's grid layouts: it keeps the items (owned, in order)
// and reports one cell's size; a subclass adds items and places them.
class CellGridLayout : public QLayout
{
    Q_OBJECT
public:
    explicit CellGridLayout(QWidget *parent = nullptr) : QLayout(parent) {}
    // Deletes the items, never their widgets.
    ~CellGridLayout() override;

    QLayoutItem *itemAt(int index) const override;
    // Hands the item to the caller; null for an index outside the list.
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override { return minimumSize(); }
    // The largest minimum width and height among the items (each -1 without
    // items) plus the margins: the size of one cell, not of the whole grid.
    QSize minimumSize() const override;

protected:
    void appendItem(QLayoutItem *item) { m_items.append(item); }

private:
    QList<QLayoutItem *> m_items;
};
