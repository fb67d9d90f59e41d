// A table that ignores right-button presses.
#include "KrTest.h"
#include "KrUiTest.h"
#include "kit/RightClickTable.h"

// Checks that only left-button presses move the current cell and the selection.
class TestRightClickTable : public QObject
{
    Q_OBJECT
private slots:
    void pressesByButton_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<bool>("secondSelected");
        QTest::newRow("left press selects") << Qt::LeftButton << 1 << true;
        QTest::newRow("right press changes nothing") << Qt::RightButton << 0 << false;
    }
    void pressesByButton()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, currentRow);
        QFETCH(bool, secondSelected);
        RightClickTable table;
        table.setRowCount(3);
        table.setColumnCount(2);
        for (int row = 0; row < 3; ++row)
            table.setItem(row, 0, new QTableWidgetItem(QString::number(row)));
        table.resize(300, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Row 0 starts as the current, selected cell, so a press on row 1 that does nothing leaves
        // row 0 current and selected.
        table.setCurrentCell(0, 0);
        const QPoint second = table.visualItemRect(table.item(1, 0)).center();
        // The press and release go to the viewport, where the table receives its mouse events, at
        // the centre of row 1's first cell.
        QTest::mousePress(table.viewport(), button, Qt::NoModifier, second);
        QTest::mouseRelease(table.viewport(), button, Qt::NoModifier, second);
        QCOMPARE(table.currentRow(), currentRow);
        QCOMPARE(table.item(1, 0)->isSelected(), secondSelected);
        // Exactly one of the two rows is selected: row 1 after a left press, and row 0 otherwise.
        QVERIFY(table.item(0, 0)->isSelected() != secondSelected);
    }
};

KR_TEST_MAIN(TestRightClickTable)
#include "tst_rightclicktable.moc"
