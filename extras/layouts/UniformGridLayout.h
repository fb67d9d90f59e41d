#pragma once

#include "extras/layouts/GridLayoutItems.h"

#include <QLayout>

// A grid of equal cells of the base size's aspect ratio; the column count is
// the one that makes the cells largest. With any mode but
// Qt::KeepAspectRatio the cells fill the height.
class UniformGridLayout : public QLayout
{
    Q_OBJECT
public:
    // The base size's height must not be 0.
    UniformGridLayout(QSize baseSize, Qt::AspectRatioMode mode, QWidget *parent = nullptr);
    ~UniformGridLayout() override = default;

    // An item's widget gets the base size as its minimum size.
    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override { return m_items.at(index); }
    QLayoutItem *takeAt(int index) override { return m_items.take(index); }
    int count() const override { return m_items.count(); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override { return m_items.minimumCellSize(this); }
    void setGeometry(const QRect &rect) override;

private:
    // The column count that gives n cells of the ratio q the largest area in
    // W x H (the fewest columns among equals).
    static int bestColumnCount(int n, int W, int H, float q);

    GridLayoutItems m_items;
    QSize m_baseSize;
    Qt::AspectRatioMode m_mode;
};
