/*
 * Exercises the kit's containers one widget per slot: the stack panel's stretch, alignment,
 * padding and clearing; the scroll viewer's placeholder and background style sheets; the
 * expander's signals and chevrons; the rectangle's corner radii and inner widget; and the menu
 * button's menu. The _data slots run the same checks over orientations, themes, radii or
 * background calls. Slots that switch the theme select "light" again at their end, so every slot
 * starts from the light theme that initTestCase chooses. Some checks render the widget and read
 * pixels; others compare exact style sheet strings or layout geometry.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "kit/MenuButton.h"
#include "kit/NExpander.h"
#include "kit/NRectangle.h"
#include "kit/NScrollViewer.h"
#include "kit/NStackPanel.h"
#include "kit/StyleHelper.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QWidgetAction>


class TestPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
    }

    void stackPanelStretchesTheLastItem_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::newRow("vertical") << Qt::Vertical;
        QTest::newRow("horizontal") << Qt::Horizontal;
    }
    // The three lambdas read either the vertical or the horizontal axis, so one body checks both
    // orientations.
    void stackPanelStretchesTheLastItem()
    {
        QFETCH(Qt::Orientation, orientation);
        const bool vertical = orientation == Qt::Vertical;
        const Qt::Alignment startEdge = vertical ? Qt::AlignTop : Qt::AlignLeft;
        auto pos = [&](const QWidget *w) { return vertical ? w->y() : w->x(); };
        auto length = [&](const QWidget *w) { return vertical ? w->height() : w->width(); };
        auto hint = [&](const QWidget *w) { return vertical ? w->sizeHint().height() : w->sizeHint().width(); };

        NStackPanel panel(orientation);
        panel.resize(400, 400);
        auto *a = new QLabel("first"), *b = new QLabel("second"), *c = new QLabel("third");
        panel << a << b;
        panel.add(c);
        // A null item is not added, as the count of 3 on the next line shows.
        panel.add(nullptr);
        QCOMPARE(panel.count(), 3);
        panel.show();
        // Activating the layout assigns the geometry now, without running the event loop.
        panel.boxLayout()->activate();
        const int spacing = panel.boxLayout()->spacing();

        QCOMPARE(panel.boxLayout()->stretch(0), 0);
        QCOMPARE(panel.boxLayout()->stretch(1), 0);
        // Only the last item carries a stretch, of 100; the first two keep 0.
        QCOMPARE(panel.boxLayout()->stretch(2), 100);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(panel.boxLayout()->itemAt(i)->alignment(), startEdge);
        // The items stack from the start at their preferred lengths: the last
        // one's cell takes all the room left, so no gaps open between them.
        QCOMPARE(pos(a), 0);
        QCOMPARE(length(a), hint(a));
        // For example, if a's preferred height is 16 and the spacing is 6, b starts at 22.
        QCOMPARE(pos(b), hint(a) + spacing);
        QCOMPARE(length(b), hint(b));
        QCOMPARE(pos(c), pos(b) + hint(b) + spacing);
        // c keeps its preferred length, even though its cell takes the leftover room, because it
        // is aligned to the start edge.
        QCOMPARE(length(c), hint(c));

        // Removing the last item makes the second one stretch; the removed one lives on.
        panel.remove(c);
        // Removing the same widget a second time changes nothing; the count stays at 2.
        panel.remove(c);
        QCOMPARE(panel.count(), 2);
        // A removed widget is unparented and hidden but not deleted, so the slot deletes c itself
        // at the end.
        QVERIFY(!c->parent());
        QVERIFY(c->isHidden());
        panel.boxLayout()->activate();
        // The stretch moves to the new last item once the layout is re-activated.
        QCOMPARE(panel.boxLayout()->stretch(1), 100);
        QCOMPARE(pos(b), hint(a) + spacing);
        QCOMPARE(panel.at(1), b);
        // at() returns null for any index past either end.
        QCOMPARE(panel.at(2), nullptr);
        QCOMPARE(panel.at(-1), nullptr);
        delete c;
    }

    void itemAlignmentLastsUntilTheNextAdd()
    {
        NStackPanel panel(Qt::Vertical);
        auto *a = new QLabel("a");
        panel.add(a);
        panel.setItemAlignment(a, Qt::AlignBottom | Qt::AlignRight);
        QCOMPARE(panel.boxLayout()->itemAt(0)->alignment(), Qt::AlignBottom | Qt::AlignRight);
        // Index 5 does not exist in a one-item panel; the call must leave the panel unchanged.
        panel.setItemAlignmentByIndex(5, Qt::AlignCenter);
        panel.add(new QLabel("b"));
        // Adding b resets a's custom alignment to the vertical start edge, AlignTop.
        QCOMPARE(panel.boxLayout()->itemAt(0)->alignment(), Qt::AlignTop);

        // A new orientation keeps the alignments until the next realignment.
        panel.setOrientation(Qt::Horizontal);
        // The box direction changes at once, while the alignments wait for realign().
        QCOMPARE(panel.boxLayout()->direction(), QBoxLayout::LeftToRight);
        QCOMPARE(panel.boxLayout()->itemAt(0)->alignment(), Qt::AlignTop);
        panel.realign();
        // realign() applies the new horizontal start edge, AlignLeft, to every item.
        QCOMPARE(panel.boxLayout()->itemAt(0)->alignment(), Qt::AlignLeft);
    }

    void stackPanelPaddingAndClear()
    {
        NStackPanel panel;
        // QPointer turns null when its label is deleted, which lets the slot see exactly when
        // clear() deletes the items.
        QPointer<QLabel> a = new QLabel("a"), b = new QLabel("b");
        panel << a << b;
        panel.setPadding(1, 2, 3, 4);
        QCOMPARE(panel.boxLayout()->contentsMargins(), QMargins(1, 2, 3, 4));
        // Item padding is applied only to items already present; "later" is added afterwards and
        // keeps zero margins.
        panel.setItemPadding(5);
        auto *later = new QLabel("later");
        panel.add(later);
        QCOMPARE(a->contentsMargins(), QMargins(5, 5, 5, 5));
        QCOMPARE(later->contentsMargins(), QMargins());

        // Cleared items are deleted only once control returns to the event loop.
        panel.clear();
        QCOMPARE(panel.count(), 0);
        QVERIFY(a && b);
        QVERIFY(!a->parent());
        // Flushing the deferred deletions runs the deletes that clear() scheduled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!a && !b);
    }

    void scrollViewerPlaceholder()
    {
        NScrollViewer viewer;
        viewer.resize(300, 200);
        viewer.show();
        // The vertical alignment goes to the placeholder's grid item and the horizontal one to the
        // label's text; 7 becomes a margin on all four sides.
        QLabel *label = viewer.setPlaceholderText("Nothing here", Qt::AlignTop, Qt::AlignRight, "graytext", 7);
        QCOMPARE(viewer.placeholder(), label);
        QCOMPARE(label->objectName(), QString("graytext"));
        QVERIFY(label->wordWrap());
        QCOMPARE(label->alignment(), Qt::AlignRight);
        QCOMPARE(label->contentsMargins(), QMargins(7, 7, 7, 7));
        auto *grid = qobject_cast<QGridLayout *>(viewer.layout());
        // The scroll area fills cell (0, 0), and the placeholder is the grid's second item, drawn
        // over the same area.
        QCOMPARE(grid->itemAtPosition(0, 0)->widget(), viewer.getScrollArea());
        QCOMPARE(grid->indexOf(label), 1);
        QCOMPARE(grid->itemAt(1)->alignment(), Qt::AlignTop);
        QVERIFY(label->isVisible());

        auto *item = new QLabel("item");
        viewer.add(item);
        // Any item in the viewer hides the placeholder.
        QVERIFY(!label->isVisible());
        viewer.setItemVisible(0, false);
        QVERIFY(item->isHidden());
        // Index 3 does not exist; the call must leave the viewer unchanged.
        viewer.setItemVisible(3, true);
        viewer.remove(item);
        // Removing the only item shows the placeholder again; the removed label is not deleted, so
        // the slot deletes it.
        QVERIFY(label->isVisible());
        delete item;
        viewer.addWidget(new QLabel("again"));
        QVERIFY(!label->isVisible());
        viewer.clear();
        QVERIFY(label->isVisible());

        // A new placeholder deletes the old one at once; null leaves none.
        QPointer<QLabel> old = label;
        auto *replacement = new QLabel("other");
        viewer.setPlaceholderWidget(replacement);
        QVERIFY(!old);
        QVERIFY(replacement->isVisible());
        QPointer<QLabel> second = replacement;
        // Passing null deletes the current placeholder and leaves the viewer with none.
        viewer.setPlaceholderWidget(nullptr);
        QVERIFY(!second);
        QCOMPARE(viewer.placeholder(), nullptr);
        viewer.add(new QLabel("x"));
        // With no placeholder, adding an item and checking again must not fail.
        viewer.checkPlaceholder();
    }

    void scrollViewerStyleSheets_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QColor>("palette");
        // Each row picks one background call by number and gives the exact scroll-area style sheet
        // and palette Window colour that the call must produce.
        QTest::newRow("transparent")
            << 0 << "QScrollArea { background: transparent; border: 0; } QScrollArea > QWidget > QWidget { background: transparent; } "
            << QColor(Qt::transparent);
        QTest::newRow("transparent with a black panel")
            << 1
            << "QScrollArea { background: transparent; border: 0; } QScrollArea > QWidget > QWidget { background: "
               "transparent; } QScrollArea > QWidget > QWidget { background: #000}"
            << QColor(Qt::transparent);
        QTest::newRow("colour")
            << 2 << "QScrollArea { background: #cc4444; border: 0; } QScrollArea > QWidget > QWidget { background: #cc4444; } "
            << QColor("#C44");
        QTest::newRow("colour and border")
            << 3
            << "QScrollArea { background: #f6f6f6; border: 2px solid #ff0000; } QScrollArea > QWidget > QWidget { "
               "background: #f6f6f6; } "
            << QColor("#F6F6F6");
    }
    void scrollViewerStyleSheets()
    {
        QFETCH(int, call);
        QFETCH(QString, expected);
        QFETCH(QColor, palette);
        NScrollViewer viewer(Qt::Horizontal);
        // The viewer passes its orientation to its stack panel, which the scroll area holds as its
        // resizable widget.
        QCOMPARE(viewer.getStackPanel()->orientation(), Qt::Horizontal);
        QCOMPARE(viewer.getScrollArea()->widget(), viewer.getStackPanel());
        QVERIFY(viewer.getScrollArea()->widgetResizable());
        switch (call) {
        case 0:
            viewer.setTransparentBackground(false);
            break;
        case 1:
            viewer.setTransparentBackground(true);
            break;
        case 2:
            viewer.setBackground(QColor("#C44"));
            break;
        default:
            // Row 3 takes the default branch, with a 2-pixel red border.
            viewer.setBackgroundAndBorder(QColor("#F6F6F6"), 2, Qt::red, false);
        }
        QCOMPARE(viewer.getScrollArea()->styleSheet(), expected);
        // Besides the sheet, the palette's Window colour is set and auto-fill is on in every row.
        QCOMPARE(viewer.getScrollArea()->palette().color(QPalette::Window), palette);
        QVERIFY(viewer.getScrollArea()->autoFillBackground());
    }

    void expanderStatesAndChevrons_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("ink");
        QTest::newRow("light") << "light" << "#303030";
        QTest::newRow("dark") << "dark" << "#ffffff";
    }
    void expanderStatesAndChevrons()
    {
        QFETCH(QString, theme);
        QFETCH(QString, ink);
        // The theme is chosen before the expander is built, so the first chevron uses that theme's
        // ink.
        StyleHelper::Instance()->selectTheme(theme);
        NExpander expander("Header", Qt::white, Qt::lightGray);
        auto *inner = new QLabel("inner");
        expander.setInnerWidget(inner);
        expander.resize(200, 100);
        expander.show();
        QStringList events;
        connect(&expander, &NExpander::expanded, this, [&] { events << "expanded"; });
        connect(&expander, &NExpander::collapsed, this, [&] { events << "collapsed"; });
        // The lambdas record the signals in the order they arrive, so the comparisons below check
        // their order as well as their presence.
        connect(&expander, &NExpander::changedState, this,
                [&](bool state) { events << QString("changedState(%1)").arg(state); });

        auto chevron = [&](const QString &name) {
            // Equal cache keys show that the button holds the icon that ColoredIcon returns for
            // that path and "#FFF", not a separately built one.
            return StyleHelper::ColoredIcon(":/icons/" + name + ".svg", "#FFF").cacheKey();
        };
        QVERIFY(expander.isExpanded());
        QVERIFY(expander.headerButton()->isChecked());
        QCOMPARE(expander.headerButton()->icon().cacheKey(), chevron("chevron-down"));
        // Although "#FFF" is passed, the icon's ink follows the theme: #303030 in light and
        // #ffffff in dark.
        QCOMPARE(krtest::inkOf(expander.headerButton()->icon()).name(), ink);

        QTest::mouseClick(expander.headerButton(), Qt::LeftButton);
        // A click collapses the expander, emitting collapsed before changedState(false).
        QCOMPARE(events, QStringList({"collapsed", "changedState(0)"}));
        QVERIFY(!expander.isExpanded());
        QVERIFY(!expander.headerButton()->isChecked());
        QVERIFY(!inner->isVisible());
        QCOMPARE(expander.headerButton()->icon().cacheKey(), chevron("chevron-right"));

        events.clear();
        QSignalSpy toggled(expander.headerButton(), &QPushButton::toggled);
        expander.expand();
        QCOMPARE(events, QStringList({"expanded", "changedState(1)"}));
        // Expanding in code sets the button's checked state without emitting toggled.
        QCOMPARE(toggled.count(), 0);
        QVERIFY(inner->isVisible());
        QVERIFY(expander.headerButton()->isChecked());
        QCOMPARE(expander.headerButton()->icon().cacheKey(), chevron("chevron-down"));

        // The chevron follows a theme switch without a change of state.
        const QString other = theme == "dark" ? "light" : "dark";
        // After a theme switch, the icon keeps the same cache key but takes the new theme's ink,
        // without a change of state.
        StyleHelper::Instance()->selectTheme(other);
        QCOMPARE(expander.headerButton()->icon().cacheKey(), chevron("chevron-down"));
        QCOMPARE(krtest::inkOf(expander.headerButton()->icon()).name(), QString(other == "dark" ? "#ffffff" : "#303030"));
        StyleHelper::Instance()->selectTheme("light");
    }

    void expanderHeader()
    {
        NExpander expander("Header");
        QCOMPARE(expander.headerButton()->styleSheet(), QString("background: transparent; border: 0; padding: 1px;"));
        expander.setHeaderTextColor(Qt::red);
        // The text colour is appended to the default header sheet as "color:#ff0000".
        QCOMPARE(expander.headerButton()->styleSheet(),
                 QString("background: transparent; border: 0; padding: 1px; color:#ff0000"));
        expander.setHeaderStyle(Qt::blue, Qt::green, 2.7f);
        QCOMPARE(expander.headerRectangle()->background(), QColor(Qt::blue));
        // The float width 2.7 is stored as the whole number 2.
        QCOMPARE(expander.headerRectangle()->borderWidth(), 2);
        auto *extra = new QLabel("extra");
        expander.setExtraWidget(extra);
        QCOMPARE(extra->parentWidget(), expander.headerRectangle());
        auto *custom = new QLabel("custom");
        expander.setHeaderWidget(custom);
        QCOMPARE(expander.headerButton()->text(), QString());
        // A custom header widget goes inside the header button and clears the button's text.
        QCOMPARE(custom->parentWidget(), expander.headerButton());
        QCOMPARE(expander.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    }

    void rectangleRadii_data()
    {
        QTest::addColumn<QList<int>>("radii"); // one value, or top-left, top-right, bottom-right, bottom-left
        QTest::addColumn<bool>("rounded");
        QTest::addColumn<bool>("uniform");
        QTest::addColumn<QList<bool>>("cut"); // top-left, top-right, bottom-right, bottom-left corners cut off
        // A negative radius counts as zero: the rectangle is neither rounded nor cut at any
        // corner.
        QTest::newRow("negative") << QList<int>{-5} << false << true << QList<bool>{false, false, false, false};
        QTest::newRow("uniform 8") << QList<int>{8} << true << true << QList<bool>{true, true, true, true};
        QTest::newRow("four equal") << QList<int>{8, 8, 8, 8} << true << true << QList<bool>{true, true, true, true};
        // The -1 for the bottom-right corner is read as 0, as the clamped comparison below
        // expects.
        QTest::newRow("top-left") << QList<int>{8, 0, -1, 0} << true << false << QList<bool>{true, false, false, false};
        QTest::newRow("top-right") << QList<int>{0, 8, 0, 0} << true << false << QList<bool>{false, true, false, false};
        QTest::newRow("bottom-right") << QList<int>{0, 0, 8, 0} << true << false << QList<bool>{false, false, true, false};
        QTest::newRow("bottom-left") << QList<int>{0, 0, 0, 8} << true << false << QList<bool>{false, false, false, true};
        QTest::newRow("all zero") << QList<int>{0, 0, 0, 0} << false << true << QList<bool>{false, false, false, false};
    }
    void rectangleRadii()
    {
        QFETCH(QList<int>, radii);
        QFETCH(bool, rounded);
        QFETCH(bool, uniform);
        QFETCH(QList<bool>, cut);
        NRectangle rectangle(Qt::red, 40, 30);
        QCOMPARE(rectangle.size(), QSize(40, 30));
        // A first paint with other radii: the outline must follow the change.
        rectangle.setBorderRadius(3, 9, 0, 5);
        krtest::renderWidget(&rectangle);
        if (radii.size() == 1)
            rectangle.setBorderRadius(radii[0]);
        else
            rectangle.setBorderRadius(radii[0], radii[1], radii[2], radii[3]);
        QCOMPARE(rectangle.isRounded(), rounded);
        QCOMPARE(rectangle.isUniform(), uniform);
        // A single radius is spread to all four corners, so both forms compare the same way.
        const QList<int> given = radii.size() == 1 ? QList<int>{radii[0], radii[0], radii[0], radii[0]} : radii;
        const Qt::Corner corners[4] = {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomRightCorner,
                                       Qt::BottomLeftCorner};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rectangle.cornerRadius(corners[i]), qMax(0, given[i]));

        const QImage image = krtest::renderWidget(&rectangle);
        // Each point is one pixel in from a corner of the 40 by 30 rectangle, such as (38, 28)
        // next to (39, 29); a corner radius of 8 leaves it transparent.
        const QPoint insets[4] = {QPoint(1, 1), QPoint(38, 1), QPoint(38, 28), QPoint(1, 28)};
        for (int i = 0; i < 4; ++i)
            QVERIFY2((image.pixelColor(insets[i]).alpha() == 0) == cut[i],
                     qPrintable(QString("corner %1 alpha %2").arg(i).arg(image.pixelColor(insets[i]).alpha())));
        // The centre is always filled with the red background, whatever the corners.
        QCOMPARE(image.pixelColor(20, 15), QColor(Qt::red));
    }

    void rectangleInnerWidget()
    {
        NRectangle rectangle(Qt::white, QColor(Qt::black), 3);
        QCOMPARE(rectangle.borderColor(), QColor(Qt::black));
        QCOMPARE(rectangle.borderWidth(), 3);
        // No inner layout exists until the first widget is added.
        QCOMPARE(rectangle.innerLayout(), nullptr);
        QPointer<QLabel> first = new QLabel("first");
        rectangle.addWidget(first);
        QCOMPARE(rectangle.innerLayout()->itemAtPosition(0, 0)->widget(), first.data());
        QCOMPARE(rectangle.innerLayout()->contentsMargins(), QMargins());
        auto *second = new QLabel("second");
        rectangle.addWidget(second);
        // A second widget deletes the first at once; no event processing is needed.
        QVERIFY(!first);
        QCOMPARE(rectangle.innerWidget(), second);
        QPointer<QLabel> secondAlive = second;
        // Passing null deletes the current inner widget and leaves the layout empty.
        rectangle.addWidget(nullptr);
        QVERIFY(!secondAlive);
        QCOMPARE(rectangle.innerLayout()->count(), 0);
    }

    void menuButtonMenu()
    {
        MenuButton button(QIcon(), "Menu");
        QVERIFY(button.menu());
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        // The menu's layout uses a spacing of 2 and sits in a widget named "menulike".
        QCOMPARE(button.menuLayout()->spacing(), 2);
        QCOMPARE(button.menuLayout()->parentWidget()->objectName(), QString("menulike"));
        auto *label = new QLabel("entry");
        button.addWidgetToMenu(label, 7, Qt::AlignRight);
        button.addWidgetToMenu(new QLabel("second"));
        QCOMPARE(button.menu()->actions().size(), 2);
        // Each menu entry is a QWidgetAction whose default widget is the added widget itself.
        auto *action = qobject_cast<QWidgetAction *>(button.menu()->actions().at(0));
        QVERIFY(action);
        QCOMPARE(action->defaultWidget(), label);
        button.setMenuContentsMargins(1, 2, 3, 4);
        QCOMPARE(button.menu()->contentsMargins(), QMargins(1, 2, 3, 4));
        // The same margins are applied both to the menu and to its inner layout.
        QCOMPARE(button.menuLayout()->contentsMargins(), QMargins(1, 2, 3, 4));
        button.clear();
        QVERIFY(button.menu()->actions().isEmpty());
        button.hideMenuIndicator();
        QCOMPARE(button.styleSheet(), QString("QPushButton::menu-indicator { width: 0; image: none}"));
    }

    void menuButtonCloseIcon_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("ink");
        QTest::newRow("light") << "light" << "#000000";
        QTest::newRow("dark") << "dark" << "#ffffff";
    }
    void menuButtonCloseIcon()
    {
        QFETCH(QString, theme);
        QFETCH(QString, ink);
        // Ten close icons are listed; CloseIcon uses the first one, coloured with "#FFF", as the
        // cache-key check shows.
        QCOMPARE(MenuButton::CLOSE_ICONS.size(), 10);
        QCOMPARE(MenuButton::CLOSE_ICONS.first(), QString(":/Images/close-circle.svg"));
        StyleHelper::Instance()->selectTheme(theme);
        const QIcon icon = MenuButton::CloseIcon();
        QCOMPARE(icon.cacheKey(), StyleHelper::ColoredIcon(":/Images/close-circle.svg", "#FFF").cacheKey());
        // The close icon's ink is black in the light theme and white in the dark one.
        QCOMPARE(krtest::inkOf(icon).name(), ink);
        StyleHelper::Instance()->selectTheme("light");
    }
};

KR_TEST_MAIN(TestPanels)
#include "tst_panels.moc"
