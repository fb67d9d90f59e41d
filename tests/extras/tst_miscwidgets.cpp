/*
 * Exercises a set of extra widgets through Qt Test: the accordion's tab modes and signals, the
 * table's copy and paste through the clipboard, the jump slider's mouse and wheel handling, the
 * multiline progress bar's layout and the vertical tab bar's drawing. Data functions feed each
 * slot its rows, while helpers in the anonymous namespace replay accordion steps, read back panel
 * states and select table cells. A dialog answerer installed once records message boxes into
 * m_boxes, which init empties before every test function and data row, so paste errors can be
 * checked without a user. The clipboard is shared by the whole application, so each copy or paste
 * test sets or clears it first.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "MouseEvents.h"
#include "extras/widgets/DirectJumpSlider.h"
#include "extras/widgets/MultilineProgressBar.h"
#include "extras/widgets/NAccordeonWidget.h"
#include "extras/widgets/QTableWidgetWithCopyPaste.h"
#include "extras/widgets/VerticalTabWidget.h"
#include "foundation/AppHelper.h"
#include "kit/NExpander.h"
#include "kit/StyleHelper.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>

namespace {

// Builds one character per panel in panel order, '1' when expanded and '0' when not; three panels
// with only the middle one open give "010", and an accordion with no panels gives an empty string.
QString openFlags(NAccordeonWidget &accordion)
{
    QString flags;
    for (NExpander *panel : accordion.panels())
        flags += panel->isExpanded() ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

// Runs "add", "open<i>", "close<i>" and "mode<m>" steps in order.
void runSteps(NAccordeonWidget &accordion, const QStringList &steps)
{
    // The index is read from the text after the keyword, so "close-1" yields -1; a suffix that is
    // not a number yields 0 through toInt, and a step matching no keyword is skipped.
    for (const QString &step : steps) {
        if (step == "add")
            accordion.addTab(new QLabel("Channel settings"), "Panel");
        else if (step.startsWith("open"))
            accordion.openTab(step.mid(4).toInt());
        else if (step.startsWith("close"))
            accordion.closeTab(step.mid(5).toInt());
        else if (step.startsWith("mode"))
            accordion.setTabMode(NAccordeonWidget::AccordeonTabMode(step.mid(4).toInt()));
    }
}

// Selects the cells given as (row, column) pairs.
void selectCells(QTableWidget &table, const QList<QPoint> &cells)
{
    // Clearing first makes the selection exactly the listed cells. Each QPoint carries the row in
    // x and the column in y, the reverse of screen order.
    table.clearSelection();
    for (const QPoint &cell : cells)
        table.item(cell.x(), cell.y())->setSelected(true);
}

// Every expected HTML payload starts with this prefix; the rest of each expected string adds the
// cells, closing a row with "</td></tr>" and opening the next with "<tr><td>".
const QString htmlHead = QStringLiteral("<html><style>br{mso-data-placement:same-cell;}</style><table><tr><td>");

// One message box as the dialog answerer saw it, kept so tests can compare its title, text and
// icon after the box is gone.
struct Box
{
    QString title, text;
    QMessageBox::Icon icon;
};

// A slider that tells where its handle is.
class ProbeSlider : public DirectJumpSlider
{
public:
    // Asks the current style for the handle rectangle using the slider's own style option, so the
    // test can press on or beside the handle without fixed pixel positions.
    QRect handle()
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }
};

} // namespace

class TestMiscWidgets : public QObject
{
    Q_OBJECT

    QList<Box> m_boxes;

private slots:
    // Runs once before all tests. The answerer records each box handed to it, then clicks Ok when
    // the box has that button and rejects it otherwise.
    void initTestCase()
    {
        krtest::installLook();
        AppHelper::setDialogAnswerer([this](QMessageBox *box) {
            m_boxes.append({box->windowTitle(), box->text(), box->icon()});
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        });
    }
    // Emptied per test function and data row, so pasteText's count of one box sees only the box
    // raised by its own row.
    void init() { m_boxes.clear(); }

    // Modes: 0 always one open, 1 at most one, 2 any number.
    void accordionModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("open");
        // Mode 0 opens the first added panel by itself, so two adds already give "10".
        QTest::newRow("always one: the first added is open") << 0 << QStringList{"add", "add"} << "10";
        QTest::newRow("always one: opening closes the other") << 0 << QStringList{"add", "add", "open1"} << "01";
        // In mode 0 closing the only open panel is refused, so the flags stay "01" rather than
        // "00".
        QTest::newRow("always one: the last open one reopens")
            << 0 << QStringList{"add", "add", "open1", "close1"} << "01";
        QTest::newRow("always one: closing a closed one") << 0 << QStringList{"add", "add", "close1"} << "10";
        QTest::newRow("collapsible: opening closes the other") << 1 << QStringList{"add", "add", "open1"} << "01";
        QTest::newRow("collapsible: the last one closes")
            << 1 << QStringList{"add", "add", "open1", "close1"} << "00";
        QTest::newRow("any: every panel stays open") << 2 << QStringList{"add", "add", "add", "open0"} << "111";
        QTest::newRow("any: one closes alone") << 2 << QStringList{"add", "add", "add", "close1"} << "101";
        // Switching to mode 0 with all three open keeps only the first open: "111" becomes "100".
        QTest::newRow("any to always one keeps the first")
            << 2 << QStringList{"add", "add", "add", "mode0"} << "100";
        // With none open, switching to mode 0 opens the first panel, giving "10".
        QTest::newRow("any to always one opens the first")
            << 2 << QStringList{"add", "add", "close0", "close1", "mode0"} << "10";
        // Panels 1 and 2 are open; mode 1 keeps the first open one, panel 1, and closes panel 2,
        // giving "010".
        QTest::newRow("any to collapsible keeps the first open one")
            << 2 << QStringList{"add", "add", "add", "close0", "mode1"} << "010";
        QTest::newRow("any to collapsible with none open")
            << 2 << QStringList{"add", "add", "close0", "close1", "mode1"} << "00";
        QTest::newRow("collapsible to always one with none open")
            << 1 << QStringList{"add", "add", "close0", "mode0"} << "10";
        // Indexes 2 and -1 are outside two panels and are expected to change nothing, so the first
        // panel stays the open one.
        QTest::newRow("indexes out of range") << 0 << QStringList{"add", "add", "open2", "close-1", "open-1"} << "10";
    }
    void accordionModes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, steps);
        QFETCH(QString, open);
        NAccordeonWidget accordion;
        // Also checks that a new accordion starts in mode 0 before the row's mode is applied.
        QCOMPARE(accordion.tabMode(), NAccordeonWidget::AlwaysOne);
        accordion.setTabMode(NAccordeonWidget::AccordeonTabMode(mode));
        runSteps(accordion, steps);
        QCOMPARE(openFlags(accordion), open);
    }

    // Opening panel 1 must close panel 0 without panel 0 emitting collapsed, while panel 1 emits
    // expanded exactly once.
    void accordionClosesOthersSilently()
    {
        NAccordeonWidget accordion;
        runSteps(accordion, {"add", "add", "add"});
        NExpander *first = accordion.panels()[0];
        QSignalSpy firstCollapsed(first, &NExpander::collapsed);
        QSignalSpy secondExpanded(accordion.panels()[1], &NExpander::expanded);
        accordion.openTab(1);
        QCOMPARE(openFlags(accordion), QString("010"));
        QCOMPARE(firstCollapsed.count(), 0);
        QCOMPARE(secondExpanded.count(), 1);
        // Panels are white with a grey header; a header style reaches only the existing ones.
        QCOMPARE(first->background(), QColor(Qt::white));
        // The header style is applied to the three existing panels only; the fourth panel added
        // afterwards keeps the default header background.
        accordion.setHeaderStyle(QColor("#345"), Qt::red, 2);
        QCOMPARE(first->headerRectangle()->background(), QColor("#345"));
        accordion.addTab(new QLabel("later"), "Later");
        QCOMPARE(accordion.panels()[3]->headerRectangle()->background(), QColor(0xCCCCCC));
        // Checks that the mode enum is known to the meta-type system under its qualified name, so
        // it can be looked up from a string.
        QCOMPARE(QMetaType::fromName("NAccordeonWidget::AccordeonTabMode"),
                 QMetaType::fromType<NAccordeonWidget::AccordeonTabMode>());
    }

    void copySelectedCells_data()
    {
        QTest::addColumn<QList<QPoint>>("cells");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        // Cells are joined by tabs within a row and rows by line feeds; the unselected (1, 1) adds
        // no trailing tab, so the text is "a\tb\nc".
        QTest::newRow("three cells") << QList<QPoint>{{0, 0}, {0, 1}, {1, 0}} << "a\tb\nc"
                                     << htmlHead + "a</td><td>b</td></tr><tr><td>c</td></tr>";
        // The same cells picked in reverse give the same output, so the copy is ordered by cell
        // position and not by selection order.
        QTest::newRow("selected out of order") << QList<QPoint>{{1, 0}, {0, 1}, {0, 0}} << "a\tb\nc"
                                               << htmlHead + "a</td><td>b</td></tr><tr><td>c</td></tr>";
        QTest::newRow("one cell") << QList<QPoint>{{1, 1}} << "d" << htmlHead + "d</td></tr>";
        QTest::newRow("line feeds become breaks") << QList<QPoint>{{2, 0}, {2, 1}} << "two\nlines\tlast\nline"
                                                  << htmlHead + "two<br>lines</td><td>last\nline</td></tr>";
        // Markup characters are escaped in the HTML part ("<" as "&lt;", "&" as "&amp;") but kept
        // as they are in the plain text.
        QTest::newRow("markup stays text") << QList<QPoint>{{3, 0}, {3, 1}} << "x<y & z\t<b>"
                                           << htmlHead + "x&lt;y &amp; z</td><td>&lt;b&gt;</td></tr>";
    }
    void copySelectedCells()
    {
        QFETCH(QList<QPoint>, cells);
        QFETCH(QString, text);
        QFETCH(QString, html);
        QTableWidgetWithCopyPaste table;
        table.setRowCount(4);
        table.setColumnCount(2);
        const QStringList texts = {"a", "b", "c", "d", "two\nlines", "last\nline", "x<y & z", "<b>"};
        // Fills row by row: item i goes to row i / 2 and column i % 2, so "two\nlines" lands at
        // (2, 0) and "<b>" at (3, 1).
        for (int i = 0; i < texts.size(); ++i)
            table.setItem(i / 2, i % 2, new QTableWidgetItem(texts[i]));
        table.setSelectionMode(QAbstractItemView::MultiSelection);
        selectCells(table, cells);
        // Cleared so an older payload on the clipboard cannot satisfy the comparisons below.
        QApplication::clipboard()->clear();
        // The copy is triggered through the key press, so this also checks that the table handles
        // Ctrl+C itself.
        QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
        const QMimeData *mime = QApplication::clipboard()->mimeData();
        QCOMPARE(mime->text(), text);
        QCOMPARE(mime->html(), html);
    }

    // With nothing selected, copy must leave the clipboard alone: text set beforehand is still
    // there afterwards.
    void copyWithoutSelectionKeepsTheClipboard()
    {
        QTableWidgetWithCopyPaste table;
        table.setRowCount(1);
        table.setColumnCount(1);
        table.setItem(0, 0, new QTableWidgetItem("x"));
        QApplication::clipboard()->setText("kept");
        table.clearSelection();
        table.copy();
        QCOMPARE(QApplication::clipboard()->text(), QString("kept"));
    }

    // A two-column table with one old row; "error" names the box's text.
    void pasteText_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");
        const QString data = "Invalid clipboard data, unable to perform paste operation.";
        const QString columns = "Invalid clipboard data, incorrect number of columns.";
        // The pasted rows replace the old one rather than being appended, so the table ends with
        // exactly the two new rows.
        QTest::newRow("two rows") << "1\t2\n3\t4\n" << QStringList{"1|2", "3|4"} << "";
        // An empty piece at the start of a line is kept and becomes an empty cell.
        QTest::newRow("empty first cells") << "\t2\n\t4\n" << QStringList{"|2", "|4"} << "";
        // Empty pieces at the end are dropped, so an empty last cell goes too.
        QTest::newRow("empty last cell") << "1\t2\n3\t\n" << QStringList{"old|row"} << data;
        // A line with three tab-separated pieces in a two-column table is refused with the column
        // error, and the old row is kept.
        QTest::newRow("three columns") << "1\t2\t3\n" << QStringList{"old|row"} << columns;
        QTest::newRow("three pieces for two rows") << "1\t2\n3\n" << QStringList{"old|row"} << data;
        // Without a final line feed the last row is not accepted, and the column error is shown.
        QTest::newRow("last row without a line feed") << "1\t2\n3\t4" << QStringList{"old|row"} << columns;
        QTest::newRow("no line feed") << "1\t2" << QStringList{"old|row"} << data;
        // An empty clipboard is refused with the data error and leaves the old row in place.
        QTest::newRow("empty clipboard") << "" << QStringList{"old|row"} << data;
    }
    void pasteText()
    {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        QTableWidgetWithCopyPaste table;
        table.setColumnCount(2);
        table.setRowCount(1);
        table.setItem(0, 0, new QTableWidgetItem("old"));
        table.setItem(0, 1, new QTableWidgetItem("row"));
        table.setPasteAllowed(true);
        QApplication::clipboard()->setText(clipboard);
        QTest::keyClick(&table, Qt::Key_V, Qt::ControlModifier);

        // Rows are read back as "column0|column1" so a whole table compares as one list.
        QStringList shown;
        for (int r = 0; r < table.rowCount(); ++r)
            shown << table.item(r, 0)->text() + "|" + table.item(r, 1)->text();
        QCOMPARE(shown, rows);
        if (error.isEmpty()) {
            QVERIFY(m_boxes.isEmpty());
            return;
        }
        // A failed paste must raise exactly one box: critical, titled "Error", with the row's
        // text.
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, error);
        QCOMPARE(m_boxes[0].title, QString("Error"));
        QCOMPARE(m_boxes[0].icon, QMessageBox::Critical);
    }

    void pasteIgnoresHtmlAndNeedsPermission()
    {
        QTableWidgetWithCopyPaste table;
        table.setColumnCount(2);
        table.setRowCount(2);
        const QStringList texts = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i)
            table.setItem(i / 2, i % 2, new QTableWidgetItem(texts[i]));
        table.setSelectionMode(QAbstractItemView::MultiSelection);
        selectCells(table, {{0, 0}, {0, 1}});
        // After this copy the clipboard holds both plain text and HTML; the paste that follows
        // leaves both rows as they were and raises no box, as checked below.
        table.copy();
        table.setPasteAllowed(true);
        table.paste();
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.item(1, 0)->text(), QString("c"));

        // Not allowed: the paste key goes to the view and changes nothing.
        QApplication::clipboard()->setText("1\t2\n");
        // With paste disallowed, the key press is expected to reach the view unhandled: no rows
        // change and no box appears.
        table.setPasteAllowed(false);
        QTest::keyClick(&table, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(table.rowCount(), 2);
        QVERIFY(m_boxes.isEmpty());
        table.setPasteAllowed(true);
        QTest::keyClick(&table, Qt::Key_V, Qt::ControlModifier);
        // Once allowed, the same "1\t2\n" replaces both rows with one row holding 1 and 2.
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.item(0, 1)->text(), QString("2"));
    }

    void jumpSliderLeftPress_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("value");
        // The expected values fit minimum + x / 200 × (100 − minimum), rounded and counted from
        // the right when inverted: 149.6 gives 74.8, so 75; with minimum 20, x 100 gives 60;
        // inverted, x 50 gives 75.
        QTest::newRow("left edge") << 0 << false << 0.0 << 0;
        QTest::newRow("middle") << 0 << false << 100.0 << 50;
        QTest::newRow("rounded position") << 0 << false << 149.6 << 75;
        QTest::newRow("offset range") << 20 << false << 100.0 << 60;
        QTest::newRow("inverted") << 0 << true << 50.0 << 75;
    }
    void jumpSliderLeftPress()
    {
        QFETCH(int, minimum);
        QFETCH(bool, inverted);
        QFETCH(double, x);
        QFETCH(int, value);
        DirectJumpSlider slider;
        QCOMPARE(slider.orientation(), Qt::Horizontal);
        slider.setRange(minimum, 100);
        slider.setInvertedAppearance(inverted);
        // The start value is set to the far end so that every row's expected value needs a real
        // jump to be reached.
        slider.setValue(inverted ? 0 : 100);
        slider.resize(200, 24);
        QStringList log;
        connect(&slider, &DirectJumpSlider::sliderJump, this, [&](int v) { log << QString("jump %1").arg(v); });
        connect(&slider, &QSlider::sliderReleased, this, [&] { log << "released"; });
        krtest::sendMouse(&slider, QEvent::MouseButtonPress, QPointF(x, 12));
        QCOMPARE(slider.value(), value);
        // Only the first two log entries are compared: the jump must report the new value and come
        // before the release.
        QCOMPARE(log.mid(0, 2), (QStringList{QString("jump %1").arg(value), "released"}));
    }

    void jumpSliderRightPressAndWheel()
    {
        ProbeSlider slider;
        slider.setRange(0, 100);
        slider.resize(200, 24);
        slider.setValue(0);
        const QRect handle = slider.handle();
        // At value 0 the handle lies in the left half, so x 150 below is off the handle.
        QVERIFY(handle.width() > 0 && handle.right() < 100);
        QSignalSpy right(&slider, &DirectJumpSlider::rightButtonPressed);
        QSignalSpy jump(&slider, &DirectJumpSlider::sliderJump);
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        // A right press on the handle emits neither rightButtonPressed nor sliderPressed.
        krtest::sendMouse(&slider, QEvent::MouseButtonPress, handle.center(), Qt::RightButton);
        QCOMPARE(right.count(), 0);
        QCOMPARE(pressed.count(), 0);
        krtest::sendMouse(&slider, QEvent::MouseButtonPress, QPointF(150, 12), Qt::RightButton);
        QCOMPARE(right.count(), 1);
        krtest::sendMouse(&slider, QEvent::MouseButtonPress, QPointF(150, 12), Qt::MiddleButton);
        // The middle press must add no signal: the right count is already 1, so this also means no
        // jump was sent.
        QCOMPARE(right.count() + jump.count(), 1);
        QCOMPARE(slider.value(), 0);

        // The wheel never moves it; passing it on leaves the event to the parent.
        for (bool pass : {false, true}) {
            slider.setPassWheel(pass);
            // One notch up (angle delta 120) at the slider's centre.
            QWheelEvent wheel(QPointF(100, 12), slider.mapToGlobal(QPointF(100, 12)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Marked accepted before sending, so the check sees whether the slider ignored it:
            // passing on leaves it unaccepted, keeping it leaves it accepted.
            wheel.setAccepted(true);
            QCoreApplication::sendEvent(&slider, &wheel);
            QCOMPARE(wheel.isAccepted(), !pass);
            QCOMPARE(slider.value(), 0);
        }
    }

    void progressBarWithText()
    {
        MultilineProgressBar bar;
        QCOMPARE(bar.bar()->orientation(), Qt::Vertical);
        QVERIFY(bar.label()->wordWrap());
        auto *grid = qobject_cast<QGridLayout *>(bar.layout());
        // Margins must be zero so the bar can fill the whole widget, as checked at the end.
        QCOMPARE(grid->contentsMargins(), QMargins());
        // The text lies over the bar: both in cell (0, 0), the label added last.
        for (QWidget *part : {static_cast<QWidget *>(bar.bar()), static_cast<QWidget *>(bar.label())}) {
            int row, column, rows, columns;
            grid->getItemPosition(grid->indexOf(part), &row, &column, &rows, &columns);
            QCOMPARE(QPoint(column, row), QPoint(0, 0));
        }
        // The label comes later in the layout than the bar, which the check uses to mean it lies
        // on top.
        QVERIFY(grid->indexOf(bar.label()) > grid->indexOf(bar.bar()));
        bar.setOrientation(Qt::Horizontal);
        bar.setMin(10);
        bar.setMax(20);
        bar.setValue(15);
        QCOMPARE(bar.bar()->value(), 15);
        QCOMPARE(bar.bar()->orientation(), Qt::Horizontal);
        bar.setText("Exporting record 3 of 7");
        bar.setTextAlignment(Qt::AlignCenter);
        QCOMPARE(bar.label()->text(), QString("Exporting record 3 of 7"));
        bar.setTextColor(QColor("#C44"));
        // QColor::name gives six lowercase hex digits, so "#C44" appears as "#cc4444" in the style
        // sheet.
        QCOMPARE(bar.label()->styleSheet(), QString("QLabel { color : #cc4444}"));
        bar.setBarColor(QColor("#2A6"));
        QCOMPARE(bar.bar()->styleSheet(), QString("QProgressBar::chunk {background:#22aa66}"));
        bar.setTextVisible(false);
        QVERIFY(bar.label()->isHidden());
        bar.setTextVisible(true);

        // The bar shows no text of its own and fills the widget under two lines.
        QVERIFY(!bar.bar()->isTextVisible());
        bar.setText("Detecting R peaks in 100.edf\n1136 of 2272 beats");
        bar.resize(300, 60);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // After showing, the bar covers the full 300 by 60 area even with two lines of text in the
        // label.
        QCOMPARE(bar.bar()->geometry(), QRect(0, 0, 300, 60));
    }

    // In the program's look (style sheets) and in both themes, every label
    // stands upright inside its tab and is not cut.
    void verticalTabsStandUpright_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void verticalTabsStandUpright()
    {
        QFETCH(QString, theme);
        // Each row selects its theme; the light theme is chosen again at the end.
        StyleHelper::Instance()->selectTheme(theme);
        VerticalTabWidget tabs;
        QCOMPARE(tabs.tabPosition(), QTabWidget::West);
        const QStringList titles = {"Rhythmogram", "HRV", "Poincaré"};
        for (const QString &title : titles)
            tabs.addTab(new QLabel(title), title);
        // The tab widget must use the custom tab bar class, or the tab checks below cannot run.
        auto *bar = dynamic_cast<VerticalTabBar *>(tabs.tabBar());
        QVERIFY(bar);
        tabs.resize(500, 300);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        // Pixel coordinates of the image are used as the bar's own, so tabRect values index it
        // directly.
        const QImage image = krtest::renderWidget(bar);
        const QColor text = StyleHelper::ThemeColor("--n-text");
        for (int i = 0; i < titles.size(); ++i) {
            const QRect tab = bar->tabRect(i);
            // Each tab must be wider than tall, so labels run horizontally even though the bar
            // sits on the west side.
            QVERIFY2(tab.width() > tab.height(), qPrintable(titles[i]));
            // The ink of the text: pixels near the text colour.
            QRect ink;
            for (int y = tab.top(); y <= tab.bottom(); ++y)
                for (int x = tab.left(); x <= tab.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // A pixel counts as ink when its lightness is within 60 of the theme's text
                    // colour and it is fully opaque; ink is the union of all such pixels.
                    if (qAbs(c.lightness() - text.lightness()) < 60 && c.alpha() == 255)
                        ink |= QRect(x, y, 1, 1);
                }
            const int advance = bar->fontMetrics().horizontalAdvance(titles[i]);
            QVERIFY2(ink.width() > ink.height(), qPrintable(titles[i]));
            // Ink may be up to 4 pixels narrower than the font's advance for the title; anything
            // narrower counts as a cut label.
            QVERIFY2(ink.width() >= advance - 4, qPrintable(QString("%1: %2 of %3").arg(titles[i]).arg(ink.width()).arg(advance)));
            QVERIFY2(ink.left() > tab.left() && ink.right() < tab.right(), qPrintable(titles[i]));
            // The label must be centred in its tab to within 2 pixels horizontally.
            QVERIFY(qAbs(ink.center().x() - tab.center().x()) <= 2);
        }
        StyleHelper::Instance()->selectTheme("light");
    }
};

KR_TEST_MAIN(TestMiscWidgets)
#include "tst_miscwidgets.moc"
