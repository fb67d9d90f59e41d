/*
 * Checks where four layout helpers put their children. Each case builds the layout on a throwaway
 * host widget, fills it with plain widgets and calls setGeometry with a chosen rect. It then
 * compares every child's geometry with rectangles worked out by hand. Data rows feed orientation,
 * item counts, cell minimums, margins and spacing through the shared fill, geometries and
 * setSpacing helpers. The AspectRatioWidget cases show a real window and wait until it is exposed,
 * because they read the fitted size from the resized signal and the frame after showing.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "extras/layouts/AspectRatioWidget.h"
#include "extras/layouts/FixedGridLayout.h"
#include "extras/layouts/SquareLayout.h"
#include "extras/layouts/UniformGridLayout.h"
#include "kit/NRectangle.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {

// n plain widgets added to the layout (which the host widget owns).
QList<QWidget *> fill(QWidget *host, QLayout *layout, int n)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < n; ++i) {
        // Parenting to the host before addWidget means the host deletes every widget when it goes
        // out of scope, whatever the layout does with its items; the list keeps the order the
        // layout receives them.
        auto *widget = new QWidget(host);
        layout->addWidget(widget);
        widgets << widget;
    }
    return widgets;
}

// Collects geometries in list order so a whole row of expectations can be checked with a single
// QCOMPARE.
QList<QRect> geometries(const QList<QWidget *> &widgets)
{
    QList<QRect> result;
    for (QWidget *widget : widgets)
        result << widget->geometry();
    return result;
}

// Margins and spacing of a test case: {left, top, right, bottom, spacing}.
void setSpacing(QLayout *layout, const QList<int> &m)
{
    // m must hold at least five entries: indexes 0 to 3 go to the margins in left, top, right,
    // bottom order and index 4 to the spacing.
    layout->setContentsMargins(m[0], m[1], m[2], m[3]);
    layout->setSpacing(m[4]);
}

} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all rows of all slots, so every geometry below is computed under the same
    // installed look.
    void initTestCase() { krtest::installLook(); }

    void fixedGridPlacesCellsByLines_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<int>("items");
        QTest::addColumn<QSize>("cellMinimum");
        QTest::addColumn<QList<int>>("spacing");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QList<QRect>>("expected");
        const QList<int> none = {0, 0, 0, 0, 0};
        // Vertical fills lines left to right, 2 per line: 5 items need 3 rows, so each cell is 200
        // / 2 = 100 wide and 300 / 3 = 100 tall, and the fifth sits alone in the third row.
        QTest::newRow("5 items, 2 per line, vertical: 3 rows of 2")
            << Qt::Vertical << 5 << QSize(10, 10) << none << QRect(0, 0, 200, 300)
            << QList<QRect>{{0, 0, 100, 100}, {100, 0, 100, 100}, {0, 100, 100, 100}, {100, 100, 100, 100},
                            {0, 200, 100, 100}};
        // Horizontal fills columns top to bottom, 2 per column: 3 columns of 200 / 3 = 66
        // (truncated) by 300 / 2 = 150, leaving 2 pixels unused at the right.
        QTest::newRow("5 items, 2 per line, horizontal: 3 columns of 2")
            << Qt::Horizontal << 5 << QSize(10, 10) << none << QRect(0, 0, 200, 300)
            << QList<QRect>{{0, 0, 66, 150}, {0, 150, 66, 150}, {66, 0, 66, 150}, {66, 150, 66, 150},
                            {132, 0, 66, 150}};
        // Margins 10, 20, 10, 0 turn the area at (30, 40) into 180 x 280 starting at (40, 60);
        // each cell is 90 x 140, inset by the spacing of 5 on every side to 80 x 130 at (45, 65),
        // and the next column starts at 40 + 90 + 5 = 135.
        QTest::newRow("margins, spacing and an offset area")
            << Qt::Vertical << 4 << QSize(10, 10) << QList<int>{10, 20, 10, 0, 5} << QRect(30, 40, 200, 300)
            << QList<QRect>{{45, 65, 80, 130}, {135, 65, 80, 130}, {45, 205, 80, 130}, {135, 205, 80, 130}};
        // Cells keep the minimum plus twice the spacing and run past the area.
        QTest::newRow("overflow")
            << Qt::Vertical << 4 << QSize(80, 30) << QList<int>{0, 0, 0, 0, 2} << QRect(0, 0, 100, 100)
            << QList<QRect>{{2, 2, 80, 46}, {86, 2, 80, 46}, {2, 52, 80, 46}, {86, 52, 80, 46}};
    }
    void fixedGridPlacesCellsByLines()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(int, items);
        QFETCH(QSize, cellMinimum);
        QFETCH(QList<int>, spacing);
        QFETCH(QRect, area);
        QFETCH(QList<QRect>, expected);
        QWidget host;
        // In the overflow row, 100 / 2 = 50 is below the 80 + 2 * 2 = 84 a column needs, so
        // columns step by 84 from x = 2; rows still get 100 / 2 = 50, inset by 2 on each side to
        // 46 tall.
        auto *layout = new FixedGridLayout(orientation, 2, cellMinimum, &host);
        setSpacing(layout, spacing);
        const QList<QWidget *> widgets = fill(&host, layout, items);
        // Adding a widget gives it the cell minimum as its minimum size, checked here on the first
        // widget only.
        QCOMPARE(widgets.first()->minimumSize(), cellMinimum);
        layout->setGeometry(area);
        QCOMPARE(geometries(widgets), expected);
    }

    void minimumSizeIsOneCell()
    {
        QWidget host;
        auto *layout = new FixedGridLayout(Qt::Vertical, 3, QSize(40, 20), &host);
        layout->setContentsMargins(1, 2, 3, 4);
        // Empty: -1 plus the margins, and laying out does nothing.
        QCOMPARE(layout->minimumSize(), QSize(-1 + 1 + 3, -1 + 2 + 4));
        layout->setGeometry(QRect(0, 0, 100, 100));
        QCOMPARE(layout->count(), 0);
        // Index 0 is already out of range on an empty layout, so both lookups give nullptr instead
        // of failing.
        QCOMPARE(layout->itemAt(0), nullptr);
        QCOMPARE(layout->takeAt(0), nullptr);

        const QList<QWidget *> widgets = fill(&host, layout, 3);
        widgets[2]->setMinimumSize(60, 10);
        // The minimum is one cell, not the whole grid: the widest item is widget 2 at 60 against
        // the cell's 40, the tallest is the cell's 20 against 10, plus margins 1 + 3 and 2 + 4.
        QCOMPARE(layout->minimumSize(), QSize(60 + 4, 20 + 6));
        // The size hint asks for no more than the minimum.
        QCOMPARE(layout->sizeHint(), layout->minimumSize());
        // Both -1 and count() are rejected by takeAt.
        QCOMPARE(layout->takeAt(-1), nullptr);
        QCOMPARE(layout->takeAt(3), nullptr);

        // Taking an item hands it over; deleting the layout deletes the rest,
        // never their widgets.
        QLayoutItem *taken = layout->takeAt(0);
        QCOMPARE(taken->widget(), widgets[0]);
        delete taken;
        QCOMPARE(layout->count(), 2);
        // A QPointer turns null when its widget is deleted, so it shows whether deleting the
        // layout reached the widgets.
        QPointer<QWidget> kept = widgets[1];
        delete layout;
        QVERIFY(kept);
    }

    // Four items unless stated otherwise.
    void uniformGridChoosesTheLargestCells_data()
    {
        QTest::addColumn<QSize>("base");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("items");
        QTest::addColumn<QList<int>>("spacing");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QList<QRect>>("expected");
        const QList<int> none = {0, 0, 0, 0, 0};
        // Scores 2500, 10000, 40000, 40000: the tie goes to 3 columns, 2 rows.
        QTest::newRow("wide area") << QSize(1, 1) << int(Qt::KeepAspectRatio) << 4 << none << QRect(0, 0, 400, 100)
                                   << QList<QRect>{{0, 0, 50, 50}, {50, 0, 50, 50}, {100, 0, 50, 50}, {0, 50, 50, 50}};
        // A tall area gives one column of four rows, each 400 / 4 = 100 tall, so the square cells
        // fill it exactly.
        QTest::newRow("tall area") << QSize(1, 1) << int(Qt::KeepAspectRatio) << 4 << none << QRect(0, 0, 100, 400)
                                   << QList<QRect>{{0, 0, 100, 100}, {0, 100, 100, 100}, {0, 200, 100, 100},
                                                   {0, 300, 100, 100}};
        // IgnoreAspectRatio uses the same 3 by 2 placement as the wide area but stretches each
        // cell to 400 / 3 = 133 by 100 / 2 = 50.
        QTest::newRow("cells fill the height")
            << QSize(1, 1) << int(Qt::IgnoreAspectRatio) << 4 << none << QRect(0, 0, 400, 100)
            << QList<QRect>{{0, 0, 133, 50}, {133, 0, 133, 50}, {266, 0, 133, 50}, {0, 50, 133, 50}};
        // Ratio 2: one and two columns both score 80000; one column, cells cut to the height.
        QTest::newRow("wide cells") << QSize(2, 1) << int(Qt::KeepAspectRatio) << 4 << none << QRect(0, 0, 400, 400)
                                    << QList<QRect>{{0, 0, 200, 100}, {0, 100, 200, 100}, {0, 200, 200, 100},
                                                    {0, 300, 200, 100}};
        // Margins 10, 5, 10, 5 leave 200 x 100 from (30, 25); two columns of 100 x 100 are inset
        // by the spacing of 4 to 92 x 92 at (34, 29) and (134, 29).
        QTest::newRow("margins and spacing")
            << QSize(1, 1) << int(Qt::KeepAspectRatio) << 2 << QList<int>{10, 5, 10, 5, 4} << QRect(20, 20, 220, 110)
            << QList<QRect>{{34, 29, 92, 92}, {134, 29, 92, 92}};
        // A single 4:3 cell in 400 x 400 is limited by the width to 400 x 300 and stays at the
        // top-left corner rather than being centred.
        QTest::newRow("one item") << QSize(4, 3) << int(Qt::KeepAspectRatio) << 1 << none << QRect(0, 0, 400, 400)
                                  << QList<QRect>{{0, 0, 400, 300}};
    }
    void uniformGridChoosesTheLargestCells()
    {
        QFETCH(QSize, base);
        QFETCH(int, mode);
        QFETCH(int, items);
        QFETCH(QList<int>, spacing);
        QFETCH(QRect, area);
        QFETCH(QList<QRect>, expected);
        QWidget host;
        auto *layout = new UniformGridLayout(base, Qt::AspectRatioMode(mode), &host);
        setSpacing(layout, spacing);
        const QList<QWidget *> widgets = fill(&host, layout, items);
        // The base size also becomes every item's minimum size.
        QCOMPARE(widgets.first()->minimumSize(), base);
        layout->setGeometry(area);
        QCOMPARE(geometries(widgets), expected);
    }

    void uniformGridWithoutItems()
    {
        QWidget host;
        auto *layout = new UniformGridLayout(QSize(1, 1), Qt::KeepAspectRatio, &host);
        layout->setContentsMargins(0, 0, 0, 0);
        // With no items, setGeometry must return without placing anything, and with zero margins
        // the minimum is the bare -1 by -1.
        layout->setGeometry(QRect(0, 0, 100, 100));
        QCOMPARE(layout->minimumSize(), QSize(-1, -1));
    }

    void squareLayoutCentresItsGrid_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QList<int>>("spacing");
        QTest::addColumn<QList<QRect>>("expected");
        // The height limits the side to 50; the grid of 150 x 100 is centred.
        QTest::newRow("wide") << QSize(300, 100) << QList<int>{0, 0, 0, 0, 9}
                              << QList<QRect>{{75, 0, 50, 50}, {125, 0, 50, 50}, {175, 0, 50, 50},
                                              {75, 50, 50, 50}, {125, 50, 50, 50}, {175, 50, 50, 50}};
        // The width limits the side to 100 / 3 = 33; the 99 x 66 grid is centred at x = (100 - 99)
        // / 2 = 0 and y = (300 - 66) / 2 = 117.
        QTest::newRow("tall") << QSize(100, 300) << QList<int>{0, 0, 0, 0, 0}
                              << QList<QRect>{{0, 117, 33, 33}, {33, 117, 33, 33}, {66, 117, 33, 33},
                                              {0, 150, 33, 33}, {33, 150, 33, 33}, {66, 150, 33, 33}};
        // Margins shrink the side but do not move the origin.
        QTest::newRow("margins") << QSize(300, 100) << QList<int>{10, 10, 10, 10, 0}
                                 << QList<QRect>{{90, 10, 40, 40}, {130, 10, 40, 40}, {170, 10, 40, 40},
                                                 {90, 50, 40, 40}, {130, 50, 40, 40}, {170, 50, 40, 40}};
    }
    void squareLayoutCentresItsGrid()
    {
        QFETCH(QSize, area);
        QFETCH(QList<int>, spacing);
        QFETCH(QList<QRect>, expected);
        QWidget host;
        // The grid is 3 columns by 2 rows; in the margins row the side is min((300 - 20) / 3, (100
        // - 20) / 2) = 40, and the 120 x 80 grid sits at x = 10 + (280 - 120) / 2 = 90, y = 10.
        auto *layout = new SquareLayout(3, 2, &host);
        setSpacing(layout, spacing);
        // Seven widgets for six cells: the seventh gets no cell, so laying out leaves its hand-set
        // geometry alone, and it is dropped before the positions are compared.
        QList<QWidget *> widgets = fill(&host, layout, 7);
        const QRect seventh(1, 2, 3, 4);
        widgets.last()->setGeometry(seventh);
        // Positions count from the widget's origin, wherever the area lies.
        layout->setGeometry(QRect(QPoint(40, 40), area));
        QCOMPARE(widgets.last()->geometry(), seventh);
        widgets.removeLast();
        QCOMPARE(geometries(widgets), expected);
        QCOMPARE(layout->expandingDirections(), Qt::Orientations(Qt::Horizontal));
        QVERIFY(!layout->hasHeightForWidth());
    }

    void aspectRatioFitsTheFrame_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("fitted");
        // The frame keeps width = 2 x height: too wide is cut to 2 x 100 = 200, too tall to 100 /
        // 2 = 50.
        QTest::newRow("too wide") << QSize(400, 100) << QSize(200, 100);
        QTest::newRow("too tall") << QSize(100, 400) << QSize(100, 50);
        QTest::newRow("exact") << QSize(300, 150) << QSize(300, 150);
        // 500 x 101 is limited by the height, so the width is 2 x 101 = 202.
        QTest::newRow("odd height") << QSize(500, 101) << QSize(202, 101);
    }
    void aspectRatioFitsTheFrame()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, fitted);
        AspectRatioWidget widget(2.0);
        auto *inner = new QLabel("inner");
        widget.setInnerWidget(inner);
        // The spy is attached before resize and show so it catches the fitting done when the
        // window first appears; its last report is the final fitted size.
        QSignalSpy resized(&widget, &AspectRatioWidget::resized);
        widget.resize(size);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(!resized.isEmpty());
        QCOMPARE(resized.last().at(0).toInt(), fitted.width());
        QCOMPARE(resized.last().at(1).toInt(), fitted.height());
        QCOMPARE(widget.frame()->size(), fitted);
        // The inner widget fills the fitted frame, not the outer widget.
        QCOMPARE(inner->size(), fitted);
        // 0x333333 is the frame's background when none has been set.
        QCOMPARE(widget.frame()->background(), QColor(0x333333));
    }

    void aspectRatioSignals()
    {
        AspectRatioWidget widget;
        widget.resize(400, 400);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // The spies attach after the window is shown at 400 x 400, so the fitting done on show is
        // not counted.
        QSignalSpy ratio(&widget, &AspectRatioWidget::changedAspectRatio);
        QSignalSpy original(&widget, &AspectRatioWidget::changedOriginalSize);
        QSignalSpy scale(&widget, &AspectRatioWidget::changedScale);
        QSignalSpy resized(&widget, &AspectRatioWidget::resized);

        // A zero in either side is rejected outright: none of the four signals fires.
        widget.setAspectRatio(0, 10);
        widget.setAspectRatio(10, 0);
        widget.setAspectRatio(QSize(10, 0));
        QCOMPARE(ratio.count() + original.count() + scale.count() + resized.count(), 0);

        // 800 x 600 fitted into 400 x 400 is 400 x 300: half the original.
        widget.setAspectRatio(QSize(800, 600));
        QCOMPARE(original.count(), 1);
        QCOMPARE(ratio.count(), 1);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(scale.last().at(0).toDouble(), 0.5);
        QCOMPARE(widget.getCurrentScale(), 0.5);
        QCOMPARE(widget.getOriginalSize(), QSize(800, 600));
        QCOMPARE(resized.last(), (QList<QVariant>{400, 300}));

        // The same size again: reported, but no new ratio or scale.
        widget.setAspectRatio(800, 600);
        QCOMPARE(original.count(), 2);
        QCOMPARE(ratio.count(), 1);
        QCOMPARE(scale.count(), 1);

        // Rebuilds at the same width repeat resized, not changedScale.
        const int before = int(resized.count());
        // 400 x 350 still fits a 4:3 frame of 400 x 300; QTRY_VERIFY waits because the rebuild
        // arrives through the event loop.
        widget.resize(400, 350);
        QTRY_VERIFY(resized.count() > before);
        QCOMPARE(scale.count(), 1);

        // A smaller original of the same ratio: the frame is now twice its size.
        widget.setAspectRatio(400, 300);
        // 400 x 300 has the same 4:3 ratio as 800 x 600, so no ratio signal, while the 400-wide
        // frame is now 400 / 400 = 1.0 of the original.
        QCOMPARE(ratio.count(), 1);
        QCOMPARE(scale.count(), 2);
        QCOMPARE(scale.last().at(0).toDouble(), 1.0);

        // 4 / 3 as a double matches the ratio already set, so nothing fires.
        widget.setAspectRatio(4.0 / 3.0);
        QCOMPARE(ratio.count(), 1);
        // A NaN ratio counts as a change but has no fitted size.
        const int resizes = int(resized.count());
        widget.setAspectRatio(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(ratio.count(), 2);
        QCOMPARE(resized.count(), resizes);
        // A second NaN fires again rather than being treated as unchanged.
        widget.setAspectRatio(std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(ratio.count(), 3);
    }

    void aspectRatioReplacesItsInnerWidget()
    {
        AspectRatioWidget widget(1.0);
        QPointer<QLabel> first = new QLabel("first");
        // Replacing the inner widget deletes the previous one, which the QPointer shows by turning
        // null.
        widget.setInnerWidget(first);
        auto *second = new QLabel("second");
        widget.setInnerWidget(second);
        QVERIFY(!first);
        QCOMPARE(widget.innerWidget(), second);
        // The new inner widget is reparented into the frame.
        QCOMPARE(second->parentWidget(), widget.frame());
        widget.setInnerWidget(nullptr);
        QCOMPARE(widget.innerWidget(), nullptr);
        widget.setInnerBackground(Qt::red);
        QCOMPARE(widget.frame()->background(), QColor(Qt::red));
        // The inner background goes to the frame, while the common background sets the outer
        // widget's palette and turns on auto fill.
        widget.setCommonBackground(Qt::blue);
        QCOMPARE(widget.palette().window().color(), QColor(Qt::blue));
        QVERIFY(widget.autoFillBackground());
    }
};

KR_TEST_MAIN(TestLayouts)
#include "tst_layouts.moc"
