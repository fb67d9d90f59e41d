/*
 * Places items in a fixed columns x rows grid of equal squares. The squares take the largest side
 * that fits and are centred in the managed rect.
 */
#include "extras/layouts/SquareLayout.h"

SquareLayout::SquareLayout(int columns, int rows, QWidget *parent) : CellGridLayout(parent), m_columns(columns), m_rows(rows)
{
}

void SquareLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect);
}

void SquareLayout::doLayout(const QRect &rect) const
{
    const QMargins margins = contentsMargins();
    // Example: 400x200 with 3x2 cells gives min(133, 100) = 100, so the offsets are (400-300)/2 =
    // 50 and 0.
    const int side = qMin((rect.width() - margins.left() - margins.right()) / m_columns,
                          (rect.height() - margins.top() - margins.bottom()) / m_rows);
    const int ox = (rect.width() - m_columns * side) / 2;
    const int oy = (rect.height() - m_rows * side) / 2;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            QLayoutItem *item = itemAt(r * m_columns + c);
            // Placement stops at the first missing item, so cells after it stay empty.
            if (!item)
                return;
            item->setGeometry(QRect(ox + c * side, oy + r * side, side, side));
        }
    }
}
