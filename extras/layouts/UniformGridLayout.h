#pragma once

#include "extras/layouts/CellGridLayout.h"

// A grid of equal cells of the base size's aspect ratio; the column count is
// the one that makes the cells largest. With any mode but
// Qt::KeepAspectRatio the cells fill the height.
class UniformGridLayout : public CellGridLayout
{
    Q_OBJECT
public:
    // The base size's height must not be 0.
    UniformGridLayout(QSize baseSize, Qt::AspectRatioMode mode, QWidget *parent = nullptr);

    // An item's widget gets the base size as its minimum size.
    void addItem(QLayoutItem *item) override;
    void setGeometry(const QRect &rect) override;

private:
    // The column count that gives n cells of the ratio q the largest area in
    // W x H (the fewest columns among equals).
    static int bestColumnCount(int n, int W, int H, float q);

    QSize m_baseSize;
    Qt::AspectRatioMode m_mode;
};
