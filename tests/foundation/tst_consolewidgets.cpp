/*
 * Exercises the console widgets against GlobalConsole's shared data: the text view of entries, the
 * status and averages grids, and the widget that combines them. init empties the console data and
 * installs a handler that drops every Qt message, and cleanup restores the default handler and
 * empties the data again, so no test sees another's entries. Entries are written with fixed times
 * from at(), so each line starts with "12:00:00.00N". Changes made after a widget exists reach it
 * later, so those checks poll with QTRY_ macros or process events first.
 */
#include "KrTest.h"
#include "foundation/GlobalConsole.h"
#include "foundation/GlobalConsoleWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextBlock>

class TestConsoleWidgets : public QObject
{
    Q_OBJECT
    static QDateTime at(int ms) { return QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0, ms)); }

private slots:
    void init()
    {
        GlobalConsole::freeData();
        QtMessageHandler quiet = [](QtMsgType, const QMessageLogContext &, const QString &) {};
        qInstallMessageHandler(quiet);
    }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        GlobalConsole::freeData();
    }

    void emptyConsoleAndEmptyEntry()
    {
        // An empty console and an empty entry both leave the view empty, and lines are not
        // wrapped.
        GlobalConsoleWidget w;
        QCOMPARE(w.toPlainText(), QString());
        w.newEntry(QString());
        QCOMPARE(w.toPlainText(), QString());
        QCOMPARE(w.lineWrapMode(), QTextEdit::NoWrap);
    }

    void initialTextAndLaterEntries()
    {
        GlobalConsole::writeLine("one", at(1));
        GlobalConsole::writeLine("two", at(2));
        GlobalConsoleWidget w;
        // Kept entries are separated by an empty line.
        QCOMPARE(w.toPlainText(), QString("12:00:00.002 two\n\n12:00:00.001 one\n"));

        GlobalConsole::writeLine("three", at(3));
        GlobalConsole::writeLine("four", at(4));
        // Later entries are put on top, newest first, with no empty line between them.
        QTRY_COMPARE(w.toPlainText(), QString("12:00:00.004 four\n12:00:00.003 three\n"
                                              "12:00:00.002 two\n\n12:00:00.001 one\n"));
    }

    void entriesAreNeverReadAsMarkup()
    {
        GlobalConsole::writeLine("<b>Belt</b> & \"x\"", at(5));
        GlobalConsoleWidget w;
        // writeItem puts its tag, here BLE, between the time and the text.
        GlobalConsole::writeItem("<img src=x><a href='y'>z</a>", "BLE", at(6));
        QTRY_VERIFY(w.toPlainText().startsWith("12:00:00.006 BLE <img src=x><a href='y'>z</a>\n"));
        QVERIFY(w.toPlainText().contains("12:00:00.005 <b>Belt</b> & \"x\"\n"));
        const QString html = w.toHtml();
        QVERIFY(!html.contains("<img"));
        QVERIFY(!html.contains("<a href"));
        // In both the initial and the later entries, markup stays literal text, and the HTML form
        // escapes it rather than holding tags.
        QVERIFY(html.contains("&lt;b&gt;Belt&lt;/b&gt;"));
    }

    void viewKeepsBoundedNumberOfLines()
    {
        GlobalConsoleWidget w;
        // With MaxViewLines + 25 entries numbered from 0, the view keeps the newest at the top and
        // drops the oldest 25, so its last line reads "25".
        const int total = GlobalConsoleWidget::MaxViewLines + 25;
        for (int i = 0; i < total / 2; ++i)
            w.newEntry(QString::number(i));
        QTRY_VERIFY(w.toPlainText().startsWith(QString::number(total / 2 - 1) + "\n"));
        for (int i = total / 2; i < total; ++i)
            w.newEntry(QString::number(i));
        QTRY_COMPARE(w.document()->firstBlock().text(), QString::number(total - 1));
        QCOMPARE(w.document()->blockCount(), GlobalConsoleWidget::MaxViewLines);
        QCOMPARE(w.document()->lastBlock().text(), QString::number(total - GlobalConsoleWidget::MaxViewLines));
        // Trimming must leave no undo history behind.
        QVERIFY(!w.document()->isUndoAvailable());
    }

    void closingSignals()
    {
        GlobalConsoleWidget w;
        QSignalSpy spy(&w, &GlobalConsoleWidget::closing);
        w.show();
        w.close();
        QCOMPARE(spy.count(), 1);

        GlobalConsoleTotalWidget total;
        QSignalSpy totalSpy(&total, &GlobalConsoleTotalWidget::closing);
        total.show();
        total.close();
        QCOMPARE(totalSpy.count(), 1);
    }

    void statusRowsFollowTheConsole()
    {
        // The Status view starts empty; each status adds two grid items, a name label and a value
        // label.
        GlobalConsoleStatusWidget w(GlobalConsoleStatusWidget::Status);
        QCOMPARE(w.grid()->count(), 0);
        GlobalConsole::setStatus("link", "<i>up</i>");
        // The value text is kept exactly as given, tags included, while the name label below is
        // plain text.
        QTRY_COMPARE(w.valueText("link"), QString("<i>up</i>"));
        QCOMPARE(w.grid()->count(), 2);
        const auto *nameLabel = qobject_cast<QLabel *>(w.grid()->itemAtPosition(0, 0)->widget());
        QCOMPARE(nameLabel->text(), QString("link"));
        QCOMPARE(nameLabel->textFormat(), Qt::PlainText);
        QCOMPARE(nameLabel->styleSheet(), QString("color: #036"));

        // Updating a known name changes its value in place and adds no items.
        GlobalConsole::setStatus("link", "down");
        QTRY_COMPARE(w.valueText("link"), QString("down"));
        QCOMPARE(w.grid()->count(), 2);

        GlobalConsole::setStatus("battery", "80");
        QTRY_COMPARE(w.valueText("battery"), QString("80"));
        // Ascending order of names: battery first.
        QCOMPARE(qobject_cast<QLabel *>(w.grid()->itemAtPosition(0, 0)->widget())->text(), QString("battery"));

        // A cleared status keeps its row until the next rebuild.
        GlobalConsole::clearStatus("link");
        QCoreApplication::processEvents();
        QCOMPARE(w.valueText("link"), QString("down"));
        w.refill();
        w.refill();
        QCOMPARE(w.grid()->count(), 2);
        QCOMPARE(w.findChildren<QLabel *>().size(), 2);
        QCOMPARE(w.valueText("link"), QString());
    }

    void averagesUsePrecision()
    {
        // The view starts at two decimals, so 20 shows as "20.00".
        GlobalConsole::countAverage("rate", 31.25, 1);
        GlobalConsole::countAverage("temp", 20, 1);
        GlobalConsoleStatusWidget w(GlobalConsoleStatusWidget::Averages);
        QCOMPARE(w.precision(), 2);
        QCOMPARE(w.valueText("rate"), QString("31.25"));
        QCOMPARE(w.valueText("temp"), QString("20.00"));
        // A new precision applies only when that name next updates; the later value is then shown
        // with no decimals.
        w.setPrecision(0);
        QCOMPARE(w.valueText("temp"), QString("20.00")); // changes only with the next update
        GlobalConsole::countAverage("temp", 21.6, 1);
        QTRY_COMPARE(w.valueText("temp"), QString("22"));
        // Status entries do not appear in the Averages view, which keeps its four items for rate
        // and temp.
        GlobalConsole::setStatus("ignored", "x");
        QCoreApplication::processEvents();
        QCOMPARE(w.grid()->count(), 4);
    }

    void totalWidgetLayout()
    {
        // The layout under test: a zero-margin grid holding a horizontal splitter with the console
        // on the left and, on the right, a vertical splitter with Averages above Status.
        GlobalConsoleTotalWidget w;
        auto *grid = qobject_cast<QGridLayout *>(w.layout());
        QVERIFY(grid);
        QCOMPARE(grid->contentsMargins(), QMargins(0, 0, 0, 0));
        auto *horizontal = qobject_cast<QSplitter *>(grid->itemAtPosition(0, 0)->widget());
        QVERIFY(horizontal);
        QCOMPARE(horizontal->orientation(), Qt::Horizontal);
        QVERIFY(qobject_cast<GlobalConsoleWidget *>(horizontal->widget(0)));
        auto *vertical = qobject_cast<QSplitter *>(horizontal->widget(1));
        QVERIFY(vertical);
        QCOMPARE(vertical->orientation(), Qt::Vertical);
        QCOMPARE(qobject_cast<GlobalConsoleStatusWidget *>(vertical->widget(0))->viewType(),
                 GlobalConsoleStatusWidget::Averages);
        QCOMPARE(qobject_cast<GlobalConsoleStatusWidget *>(vertical->widget(1))->viewType(),
                 GlobalConsoleStatusWidget::Status);
    }
};

KR_TEST_MAIN(TestConsoleWidgets)
#include "tst_consolewidgets.moc"
