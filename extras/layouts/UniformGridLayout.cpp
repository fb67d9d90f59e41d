/*
 * Places items in a grid of equal cells shaped like the base size. It tries each column count and
 * keeps the one giving the largest total cell area. Items fill the grid row by row, each inset by
 * the spacing on every side.
 */
#include "extras/layouts/UniformGridLayout.h"

#include <QWidget>

#include <cmath>

UniformGridLayout::UniformGridLayout(QSize baseSize, Qt::AspectRatioMode mode, QWidget *parent)
    : CellGridLayout(parent), m_baseSize(baseSize), m_mode(mode)
{
}

void UniformGridLayout::addItem(QLayoutItem *item)
{
    if (QWidget *widget = item->widget())
        widget->setMinimumSize(m_baseSize);
    appendItem(item);
}

int UniformGridLayout::bestColumnCount(int n, int W, int H, float q)
{
    int best = 1;
    qint64 bestScore = -1;
    // Example: 4 items in 400x300 at q 4/3 score 30000 for one column, 120000 for two, 52668 for
    // three and 30000 for four, so two columns win.
    for (int c = 1; c <= n; ++c) {
        int w = W / c;
        int h = int(w / q);
        const int rows = n / c;
        if (rows * h > H) {
            h = H / rows;
            w = int(h * q);
        }
        const qint64 score = qint64(n) * w * h;
        // A strict comparison keeps the first, that is fewest, column count among equal scores.
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

void UniformGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QMargins margins = contentsMargins();
    const int x0 = rect.left() + margins.left();
    const int y0 = rect.top() + margins.top();
    const int W = rect.width() - margins.left() - margins.right();
    const int H = rect.height() - margins.top() - margins.bottom();
    const float q = float(m_baseSize.width()) / float(m_baseSize.height());
    const int n = count();

    const int columns = bestColumnCount(n, W, H, q);
    // Rounded up, so a partial last row still gets a row, and at least 1 when there are no items.
    const int rows = qMax(1, int(std::ceil(float(n) / float(columns))));
    int w = W / columns;
    int h;
    if (m_mode == Qt::KeepAspectRatio) {
        h = int(w / q);
        // When the rows at full width would be too tall, the height limits the cells instead and
        // the width follows from the ratio.
        if (rows * h > H) {
            h = H / rows;
            w = int(q * h);
        }
    } else {
        h = H / rows;
    }

    const int gap = spacing();
    for (int k = 0; k < n; ++k) {
        const int column = k % columns;
        const int row = k / columns;
        itemAt(k)->setGeometry(QRect(x0 + column * w + gap, y0 + row * h + gap, w - 2 * gap, h - 2 * gap));
    }
}
