/*
 * Exercises the list box toolkit, starting with an observable collection that reports what was
 * added and removed and its count. It also covers a string holder that signals on every set, and a
 * clickable widget that turns mouse and close events into signals and keeps a highlight. The list
 * box builds one clickable widget per collection item through a delegate signal. Helpers name
 * objects a, b and c, log collection reports as strings and build a ready list box over the three.
 * Collection tests compare the logged report strings. List box tests drive the box with sent mouse
 * events, selection setters and collection edits, pumping the event loop where work is queued or
 * the theme changes.
 */
#include "KrTest.h"
#include "KrUiTest.h"
#include "MouseEvents.h"
#include "extras/listbox/ClickableWidget.h"
#include "extras/listbox/CollectionNotifier.h"
#include "extras/listbox/NListBox.h"
#include "extras/listbox/NotifyString.h"
#include "extras/listbox/ObservableCollection.h"
#include "kit/StyleHelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaClassInfo>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>

namespace {

// Null entries print as null, so a nullptr in a list stays visible in the logged text; an empty
// list gives [].
QString names(const QList<QObject *> &objects)
{
    QStringList parts;
    for (QObject *object : objects)
        parts << (object ? object->objectName() : QStringLiteral("null"));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Every report of a collection as "new old count".
struct CollectionLog
{
    QStringList events;
    explicit CollectionLog(ObservableCollection *collection)
    {
        // Each collectionChanged report opens a new entry holding the added list, a space and the
        // removed list.
        QObject::connect(collection, &ObservableCollection::collectionChanged, collection,
                         [this](QList<QObject *> added, QList<QObject *> removed) {
                             events << names(added) + QLatin1Char(' ') + names(removed);
                         });
        // countChanged appends to the last entry, so it relies on a collectionChanged report
        // having come first; a count report with nothing logged yet would call last() on an empty
        // list.
        QObject::connect(collection, &ObservableCollection::countChanged, collection,
                         [this](int count) { events.last() += QLatin1Char(' ') + QString::number(count); });
    }
};

// Named objects a, b, c for the collections.
struct Objects
{
    QObject a, b, c;
    Objects()
    {
        a.setObjectName("a");
        b.setObjectName("b");
        c.setObjectName("c");
    }
    QObject *byName(const QString &name)
    {
        if (name == "a")
            return &a;
        if (name == "b")
            return &b;
        if (name == "c")
            return &c;
        // Any other name, including "null", gives nullptr, which is how the data rows put null
        // items into a collection.
        return nullptr;
    }
    QList<QObject *> list(const QString &text)
    {
        QList<QObject *> result;
        // SkipEmptyParts turns an empty text into an empty list, used by rows that start from an
        // empty collection.
        for (const QString &name : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            result << byName(name);
        return result;
    }
};

// A list box whose delegates are labels with the item's object name.
void labelDelegates(NListBox *box)
{
    // The returned label is later found inside the item widget, so whatever the receiver returns
    // becomes that item's content.
    QObject::connect(box, &NListBox::itemCreateDelegate, box,
                     [](QObject *item) -> QWidget * { return new QLabel(item->objectName()); });
}

// A list box showing a collection of a, b and c.
struct ThreeItems
{
    // Members are declared objects, collection, box, so they are destroyed in reverse: the box
    // goes first, while the collection and objects it shows still exist.
    Objects objects;
    ObservableCollection collection;
    NListBox box;
    explicit ThreeItems(bool delegates = true)
    {
        collection.add(QList<QObject *>{&objects.a, &objects.b, &objects.c});
        // Without delegates the item widgets stay empty, which the selection tests do not need.
        if (delegates)
            labelDelegates(&box);
        // setItems comes after the collection is filled, so the box starts from all three items.
        box.setItems(&collection);
    }
};

QStringList highlighted(NListBox *box)
{
    QStringList flags;
    // One flag per item widget in display order; item widgets skip null items, so this can be
    // shorter than the collection.
    for (ClickableWidget *widget : box->itemWidgets())
        flags << (widget->getIsHighlighted() ? "on" : "off");
    return flags;
}

} // namespace

class TestListBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    // Each row starts from a collection, runs one operation and lists the reports.
    void collectionReports_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("after");
        // Starting items are added before the log is attached, so only the operation's own reports
        // appear: adding b gives added [b], removed [] and count 2.
        QTest::newRow("add") << "a" << "add" << "b" << 0 << QStringList{"[b] [] 2"} << "[a,b]";
        // Adding or inserting a null object is ignored: no report and no change.
        QTest::newRow("add null") << "a" << "add" << "null" << 0 << QStringList{} << "[a]";
        QTest::newRow("insert null") << "a" << "insertAt" << "null" << 0 << QStringList{} << "[a]";
        QTest::newRow("insert in front") << "a" << "insertAt" << "b" << 0 << QStringList{"[b] [] 2"} << "[b,a]";
        QTest::newRow("insert at the end") << "a" << "insertAt" << "b" << 1 << QStringList{"[b] [] 2"} << "[a,b]";
        // A list is taken whole, nulls included, in a single report.
        QTest::newRow("add a list with a null") << "" << "addList" << "a,null,b" << 0
                                                << QStringList{"[a,null,b] [] 3"} << "[a,null,b]";
        // An empty list still reports once, with the unchanged count 1.
        QTest::newRow("add an empty list") << "a" << "addList" << "" << 0 << QStringList{"[] [] 1"} << "[a]";
        QTest::newRow("add a kit list") << "" << "addNList" << "a,b" << 0 << QStringList{"[a,b] [] 2"} << "[a,b]";
        // Index 2 equals the count and -1 is below zero; both are out of range and ignored
        // silently.
        QTest::newRow("remove at count") << "a,b" << "removeAt" << "" << 2 << QStringList{} << "[a,b]";
        QTest::newRow("remove at -1") << "a,b" << "removeAt" << "" << -1 << QStringList{} << "[a,b]";
        QTest::newRow("remove at 0") << "a,b" << "removeAt" << "" << 0 << QStringList{"[] [a] 1"} << "[b]";
        QTest::newRow("remove an outsider") << "a,b" << "remove" << "c" << 0 << QStringList{} << "[a,b]";
        // With a duplicate, only the first a, at index 0, is removed.
        QTest::newRow("remove the first of two") << "a,b,a" << "remove" << "a" << 0 << QStringList{"[] [a] 2"}
                                                 << "[b,a]";
        // clear reports once with count 0 whether or not anything was there, and names no removed
        // objects even when a and b were present.
        QTest::newRow("clear an empty one") << "" << "clear" << "" << 0 << QStringList{"[] [] 0"} << "[]";
        QTest::newRow("clear lists nothing") << "a,b" << "clear" << "" << 0 << QStringList{"[] [] 0"} << "[]";
    }
    void collectionReports()
    {
        QFETCH(QString, start);
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        QFETCH(int, index);
        QFETCH(QStringList, events);
        QFETCH(QString, after);
        Objects objects;
        ObservableCollection collection;
        for (QObject *object : objects.list(start))
            collection.add(object);
        CollectionLog log(&collection);
        if (operation == "add")
            collection.add(objects.byName(argument));
        else if (operation == "insertAt")
            collection.insertAt(objects.byName(argument), index);
        else if (operation == "addList")
            collection.add(objects.list(argument));
        else if (operation == "addNList")
            collection.add(NList<QObject *>(objects.list(argument)));
        else if (operation == "removeAt")
            collection.removeAt(index);
        else if (operation == "remove")
            collection.remove(objects.byName(argument));
        else if (operation == "clear")
            collection.clear();
        QCOMPARE(log.events, events);
        QList<QObject *> items;
        // Contents are read back through count and at, so the check covers order and kept nulls.
        for (int i = 0; i < collection.count(); ++i)
            items << collection.at(i);
        QCOMPARE(names(items), after);
    }

    void collectionLookups()
    {
        Objects objects;
        ObservableCollection collection;
        collection.add(QList<QObject *>{&objects.a, &objects.b, &objects.a});
        // indexOf returns the first match among duplicates.
        QCOMPARE(collection.indexOf(&objects.a), 0);
        QCOMPARE(collection.indexOf(&objects.c), -1);
        QVERIFY(collection.contains(&objects.b));
        QVERIFY(!collection.contains(&objects.c));
        // at() with 3 (equal to the count) or -1 returns nullptr instead of failing.
        QCOMPARE(collection.at(3), nullptr);
        QCOMPARE(collection.at(-1), nullptr);
    }

    void notifiers()
    {
        NotifyString text(nullptr, "first");
        QSignalSpy changed(&text, &NotifyString::changedValue);
        // The value is already "first", yet both sets fire: changedValue is emitted on every set,
        // equal or not.
        text.setValue("first");
        text.setValue("first");
        QCOMPARE(changed.count(), 2);
        // Value is writable through the meta-object, and the class marks it as editable with the
        // ValueEditable class info.
        QVERIFY(text.setProperty("Value", "second"));
        QCOMPARE(text.getValue(), QString("second"));
        const QMetaObject *meta = text.metaObject();
        const int info = meta->indexOfClassInfo("ValueEditable");
        QVERIFY(info >= 0);
        QCOMPARE(QString(meta->classInfo(info).value()), QString("true"));

        CollectionNotifier notifier;
        QSignalSpy any(&notifier, &CollectionNotifier::itemAnyPropertyChanged);
        // Connecting an item's change signal to onItemChangedProperty turns each change into one
        // itemAnyPropertyChanged.
        connect(&text, &NotifyString::changedValue, &notifier, &CollectionNotifier::onItemChangedProperty);
        text.setValue("third");
        QCOMPARE(any.count(), 1);
    }

    void clickableWidgetEvents_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QStringList>("signals_");
        // Left and middle presses count one click; the right button reports nothing on press and
        // only shows up on release, as rightClicked after released.
        QTest::newRow("left press") << int(QEvent::MouseButtonPress) << Qt::LeftButton
                                    << QStringList{"clicked 1", "clickedWithPos 1 4,4"};
        QTest::newRow("middle press") << int(QEvent::MouseButtonPress) << Qt::MiddleButton
                                      << QStringList{"clicked 1", "clickedWithPos 1 4,4"};
        QTest::newRow("right press") << int(QEvent::MouseButtonPress) << Qt::RightButton << QStringList{};
        // A double click reports 2 clicks plus doubleClicked, with the position signal last.
        QTest::newRow("double click") << int(QEvent::MouseButtonDblClick) << Qt::LeftButton
                                      << QStringList{"clicked 2", "doubleClicked", "clickedWithPos 2 4,4"};
        QTest::newRow("right double click") << int(QEvent::MouseButtonDblClick) << Qt::RightButton << QStringList{};
        QTest::newRow("left release") << int(QEvent::MouseButtonRelease) << Qt::LeftButton << QStringList{"released"};
        QTest::newRow("right release") << int(QEvent::MouseButtonRelease) << Qt::RightButton
                                       << QStringList{"released", "rightClicked"};
    }
    void clickableWidgetEvents()
    {
        QFETCH(int, type);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QStringList, signals_);
        ClickableWidget widget;
        widget.resize(50, 50);
        QStringList log;
        connect(&widget, &ClickableWidget::clicked, this, [&](int n) { log << QString("clicked %1").arg(n); });
        connect(&widget, &ClickableWidget::clickedWithPos, this, [&](int n, QPoint p) {
            log << QString("clickedWithPos %1 %2,%3").arg(n).arg(p.x()).arg(p.y());
        });
        connect(&widget, &ClickableWidget::doubleClicked, this, [&] { log << "doubleClicked"; });
        connect(&widget, &ClickableWidget::released, this, [&] { log << "released"; });
        connect(&widget, &ClickableWidget::rightClicked, this, [&] { log << "rightClicked"; });
        // The position is rounded to whole pixels.
        krtest::sendMouse(&widget, QEvent::Type(type), QPointF(3.6, 4.4), button);
        // 3.6 rounds up to 4 and 4.4 down to 4, giving the 4,4 in every expected position.
        QCOMPARE(log, signals_);
    }

    void clickableWidgetClosingCanBeCancelled()
    {
        ClickableWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        bool refuse = true;
        int closingCalls = 0;
        // closing passes cancel by reference; setting it true makes close() return false and keeps
        // the window shown without a closed signal.
        connect(&widget, &ClickableWidget::closing, this, [&](bool &cancel) {
            ++closingCalls;
            cancel = refuse;
        });
        QSignalSpy closed(&widget, &ClickableWidget::closed);
        QVERIFY(!widget.close());
        QVERIFY(widget.isVisible());
        QCOMPARE(closed.count(), 0);
        refuse = false;
        QVERIFY(widget.close());
        QVERIFY(!widget.isVisible());
        QCOMPARE(closed.count(), 1);
        // closing is asked on both attempts, the refused one included.
        QCOMPARE(closingCalls, 2);
    }

    void clickableWidgetHighlight()
    {
        ClickableWidget widget;
        QSignalSpy changed(&widget, &ClickableWidget::changedIsHighlighted);
        // A second highlight changes nothing, so only one change signal is emitted.
        widget.highlight();
        widget.highlight();
        QVERIFY(widget.getIsHighlighted());
        QCOMPARE(changed.count(), 1);
        // Highlighting fills the background with 0x3399FF; clearing it through the property leaves
        // a fully transparent window colour.
        QCOMPARE(widget.palette().window().color(), QColor(0x3399FF));
        QVERIFY(widget.autoFillBackground());
        widget.setProperty("IsHighlighted", false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(widget.palette().window().color().alpha(), 0);
        // unhighlight on a widget that is already clear emits nothing.
        widget.unhighlight();
        QCOMPARE(changed.count(), 2);
    }

    void listBoxShowsEveryObjectThroughItsDelegate()
    {
        ThreeItems list;
        ObservableCollection &collection = list.collection;
        NListBox &box = list.box;
        QCOMPARE(box.count(), 3);
        QCOMPARE(box.itemWidgets().size(), 3);
        // Each delegate label sits inside its ClickableWidget, so the item widget wraps what the
        // delegate returned.
        QCOMPARE(box.itemWidgets()[1]->findChild<QLabel *>()->text(), QString("b"));
        auto *grid = qobject_cast<QGridLayout *>(box.scrollArea()->widget()->layout());
        // Vertical: item i goes to row i, column 0, and the row after the last (3) gets stretch
        // 100, which keeps the items packed at the start.
        QCOMPARE(grid->itemAtPosition(2, 0)->widget(), box.itemWidgets()[2]);
        QCOMPARE(grid->rowStretch(3), 100);
        // Each item widget's own layout has 1-pixel margins.
        QCOMPARE(box.itemWidgets()[0]->layout()->contentsMargins(), QMargins(1, 1, 1, 1));

        // Horizontal: one row, the filler after the last column.
        QSignalSpy orientation(&box, &NListBox::changedOrientation);
        box.setOrientation(Qt::Horizontal);
        // Setting the same orientation again emits nothing.
        box.setOrientation(Qt::Horizontal);
        QCOMPARE(orientation.count(), 1);
        grid = qobject_cast<QGridLayout *>(box.scrollArea()->widget()->layout());
        QCOMPARE(grid->itemAtPosition(0, 2)->widget(), box.itemWidgets()[2]);
        QCOMPARE(grid->columnStretch(3), 100);
        // Row 3 no longer carries the vertical filler once the stretch moves to column 3.
        QCOMPARE(grid->rowStretch(3), 0);

        // Without a receiver the item widgets stay empty.
        NListBox plain;
        // plain shows the same collection but has no receiver connected to itemCreateDelegate.
        plain.setItems(&collection);
        QCOMPARE(plain.itemWidgets().size(), 3);
        QCOMPARE(plain.itemWidgets()[0]->findChildren<QWidget *>().size(), 0);
    }

    void listBoxSelection_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("selected");
        QTest::newRow("second") << 1 << 1;
        // Out-of-range indexes, high or negative, leave the selection at -1 with no signals and no
        // highlight.
        QTest::newRow("past the end") << 5 << -1;
        QTest::newRow("negative") << -7 << -1;
        QTest::newRow("last") << 2 << 2;
    }
    void listBoxSelection()
    {
        QFETCH(int, index);
        QFETCH(int, selected);
        ThreeItems list(false);
        ObservableCollection &collection = list.collection;
        NListBox &box = list.box;
        QStringList log;
        connect(&box, &NListBox::changedSelectedIndex, this, [&](int i) { log << QString("index %1").arg(i); });
        connect(&box, &NListBox::changedSelectedItem, this,
                [&](QObject *o) { log << "item " + (o ? o->objectName() : QString("null")); });
        connect(&box, &NListBox::anythingSelected, this, [&](bool any) { log << (any ? "any" : "none"); });
        // Signals arrive in the order index, item, anythingSelected, which the log comparison
        // checks.
        box.setSelectedIndex(index);
        QCOMPARE(box.getSelectedIndex(), selected);
        if (selected < 0) {
            QVERIFY(log.isEmpty());
            QCOMPARE(highlighted(&box), (QStringList{"off", "off", "off"}));
            return;
        }
        QObject *item = collection.at(selected);
        QCOMPARE(log, (QStringList{QString("index %1").arg(selected), "item " + item->objectName(), "any"}));
        QCOMPARE(box.getSelectedItem(), item);
        QStringList expected{"off", "off", "off"};
        expected[selected] = "on";
        QCOMPARE(highlighted(&box), expected);
        // The same index again changes nothing; -1 clears the selection.
        log.clear();
        box.setSelectedIndex(selected);
        QVERIFY(log.isEmpty());
        box.setSelectedIndex(-1);
        QCOMPARE(log, (QStringList{"index -1", "item null", "none"}));
        QCOMPARE(highlighted(&box), (QStringList{"off", "off", "off"}));
    }

    void listBoxClicksSelect()
    {
        ThreeItems list;
        Objects &objects = list.objects;
        ObservableCollection &collection = list.collection;
        NListBox &box = list.box;
        QSignalSpy doubleClicked(&box, &NListBox::selectedItemDoubleClicked);
        // A press on an item widget selects it, just as setSelectedIndex(2) would, without a
        // double-click report.
        krtest::sendMouse(box.itemWidgets()[2], QEvent::MouseButtonPress, QPointF(2, 2));
        QCOMPARE(box.getSelectedIndex(), 2);
        QCOMPARE(box.getSelectedItem(), &objects.c);
        QCOMPARE(highlighted(&box), (QStringList{"off", "off", "on"}));
        QCOMPARE(doubleClicked.count(), 0);
        // The double click passes the selected item, c, as its argument.
        krtest::sendMouse(box.itemWidgets()[2], QEvent::MouseButtonDblClick, QPointF(2, 2));
        QCOMPARE(doubleClicked.count(), 1);
        QCOMPARE(doubleClicked.last().at(0).value<QObject *>(), &objects.c);

        box.setSelectedItem(&objects.a);
        QCOMPARE(box.getSelectedIndex(), 0);
        QObject outsider;
        // An object that is not in the collection is ignored, and the selection stays at 0.
        box.setSelectedItem(&outsider);
        QCOMPARE(box.getSelectedIndex(), 0);
        // SelectedIndex and SelectedItem are linked properties: setting index 1 makes the item b.
        QVERIFY(box.setProperty("SelectedIndex", 1));
        QCOMPARE(box.property("SelectedItem").value<QObject *>(), &objects.b);

        // A count change rebuilds the list and clears the selection.
        QSignalSpy index(&box, &NListBox::changedSelectedIndex);
        QSignalSpy rebuildEnd(&box, &NListBox::internalRebuildEnd);
        // removeAt(0) changes the count, so the box rebuilds once and emits index -1 once.
        collection.removeAt(0);
        QCOMPARE(rebuildEnd.count(), 1);
        QCOMPARE(box.getSelectedIndex(), -1);
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.last().at(0).toInt(), -1);
        QCOMPARE(box.itemWidgets().size(), 2);

        // A receiver that changes the collection while a click is delivered.
        connect(&box, &NListBox::changedSelectedItem, this, [&](QObject *item) {
            if (item)
                collection.remove(item);
        });
        QPointer<ClickableWidget> clicked = box.itemWidgets()[0];
        // Widget 0 now shows b, because a was removed above; selecting b removes it and leaves
        // only c.
        krtest::sendMouse(clicked, QEvent::MouseButtonPress, QPointF(2, 2));
        QCOMPARE(collection.count(), 1);
        QCOMPARE(box.itemWidgets().size(), 1);
        // The clicked widget is gone only after deferred deletions run, so it outlives the press
        // handler that led to its removal.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!clicked);
    }

    // Positions count item widgets, which skip null items: the second widget
    // stands for the third item but selects index 1, the null one.
    void listBoxWithNullItems()
    {
        Objects objects;
        ObservableCollection collection;
        collection.add(QList<QObject *>{&objects.a, nullptr, &objects.b});
        NListBox box;
        labelDelegates(&box);
        box.setItems(&collection);
        QCOMPARE(box.itemWidgets().size(), 2);
        auto *grid = qobject_cast<QGridLayout *>(box.scrollArea()->widget()->layout());
        // Grid rows follow collection indexes: the null at index 1 leaves row 1 empty, and b lands
        // in row 2.
        QCOMPARE(grid->itemAtPosition(2, 0)->widget(), box.itemWidgets()[1]);
        QCOMPARE(grid->itemAtPosition(1, 0), nullptr);
        krtest::sendMouse(box.itemWidgets()[1], QEvent::MouseButtonPress, QPointF(2, 2));
        QCOMPARE(box.getSelectedIndex(), 1);
        QCOMPARE(box.getSelectedItem(), nullptr);
        QCOMPARE(highlighted(&box), (QStringList{"off", "on"}));
    }

    // A theme switch styles every widget anew from the palette it first had:
    // the selection's highlight and the other lines' transparency stay.
    void listBoxHighlightSurvivesAThemeSwitch()
    {
        // Starts from light so the loop switches to dark and back, ending on the theme it began
        // with.
        StyleHelper::Instance()->selectTheme("light");
        ThreeItems list;
        NListBox &box = list.box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setSelectedIndex(1);
        for (const char *theme : {"dark", "light"}) {
            StyleHelper::Instance()->selectTheme(theme);
            // processEvents lets the theme change reach the widgets before their palettes are
            // read.
            QCoreApplication::processEvents();
            const QList<ClickableWidget *> widgets = box.itemWidgets();
            QCOMPARE(widgets[1]->palette().window().color(), ClickableWidget::HighlightColor);
            QCOMPARE(widgets[0]->palette().window().color().alpha(), 0);
            QCOMPARE(widgets[2]->palette().window().color().alpha(), 0);
        }
        // A widget never highlighted keeps the look's own background.
        ClickableWidget plain;
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        StyleHelper::Instance()->selectTheme("dark");
        QVERIFY(!plain.autoFillBackground());
        // Ends on the light theme this test started from.
        StyleHelper::Instance()->selectTheme("light");
    }

    void listBoxCollections()
    {
        NListBox box;
        // The box creates its own collection when none is given; the QPointer shows later whether
        // it was deleted.
        QPointer<ObservableCollection> own = box.getItems();
        QVERIFY(own);
        QVERIFY(box.emptyListLabel()->isVisibleTo(&box));
        box.setEmptyListText("No records");
        QCOMPARE(box.emptyListLabel()->text(), QString("No records"));

        // The list box's own collection drives the empty-list label (queued).
        Objects objects;
        own->add(&objects.a);
        // Item widgets are rebuilt at once, but the empty-list label only updates after queued
        // events run.
        QCOMPARE(box.itemWidgets().size(), 1);
        QVERIFY(box.emptyListLabel()->isVisibleTo(&box));
        QCoreApplication::processEvents();
        QVERIFY(!box.emptyListLabel()->isVisibleTo(&box));
        box.clear();
        QCoreApplication::processEvents();
        QVERIFY(box.emptyListLabel()->isVisibleTo(&box));

        // Another collection replaces it: the own one is released, and the
        // label stays as the own one last left it.
        ObservableCollection other;
        QSignalSpy itemsChanged(&box, &NListBox::itemsChanged);
        // setItems reports the new collection and deletes the box's own one.
        box.setItems(&other);
        QCOMPARE(itemsChanged.count(), 1);
        QCOMPARE(itemsChanged.last().at(0).value<ObservableCollection *>(), &other);
        QVERIFY(!own);
        other.add(&objects.b);
        QCoreApplication::processEvents();
        QCOMPARE(box.itemWidgets().size(), 1);
        QVERIFY(box.emptyListLabel()->isVisibleTo(&box));
        // The replaced collection no longer rebuilds the list.
        ObservableCollection third;
        box.setItems(&third);
        QSignalSpy rebuilt(&box, &NListBox::internalRebuildStart);
        // other was replaced by third, so adding to it starts no rebuild.
        other.add(&objects.c);
        QCOMPARE(rebuilt.count(), 0);

        // No collection at all: an empty list.
        box.setItems(nullptr);
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.at(0), nullptr);
        box.clear();
        // Index 0 is out of range with nothing shown, so the selection stays -1.
        box.setSelectedIndex(0);
        QCOMPARE(box.getSelectedIndex(), -1);
        QCOMPARE(box.itemWidgets().size(), 0);
    }

    void listBoxTakesACollectionAsItsContext()
    {
        Objects objects;
        ObservableCollection collection;
        collection.add(QList<QObject *>{&objects.a, &objects.b});
        NListBox box;
        QPointer<ObservableCollection> own = box.getItems();
        QObject unrelated;
        // A plain QObject as context leaves the items alone.
        box.setContext(&unrelated);
        QCOMPARE(box.getItems(), own.data());
        // A collection given as context becomes the items, and the box's own collection is
        // deleted, just as with setItems.
        box.setContext(&collection);
        QCOMPARE(box.getItems(), &collection);
        QCOMPARE(box.count(), 2);
        QVERIFY(!own);
    }

    void listBoxBackgrounds_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("border");
        // Colours come out lowercase in the style sheet, so #C44C44 appears as #c44c44 and Qt::red
        // as #ff0000.
        QTest::newRow("colour") << 0 << "#c44c44" << "0";
        QTest::newRow("transparent") << 1 << "transparent" << "0";
        QTest::newRow("colour and border") << 2 << "#f6f6f6" << "2px solid #ff0000";
    }
    void listBoxBackgrounds()
    {
        QFETCH(int, call);
        QFETCH(QString, background);
        QFETCH(QString, border);
        NListBox box;
        // Before any call, the scroll area's palette window is white.
        QCOMPARE(box.scrollArea()->palette().window().color(), QColor(Qt::white));
        if (call == 0)
            box.setBackground(QColor("#C44C44"));
        else if (call == 1)
            box.setTransparentBackground();
        else
            box.setBackgroundAndBorder(QColor("#F6F6F6"), 2, Qt::red);
        const QString sheet = box.scrollArea()->styleSheet();
        // The background goes to the scroll area and again to the widget two levels inside it; a
        // border width of 2 becomes "2px solid", and a call without a border writes 0.
        QVERIFY2(sheet.startsWith("QScrollArea { background: " + background + "; border: " + border +
                                  "; } QScrollArea > QWidget > QWidget { background: " + background + "; }"),
                 qPrintable(sheet));
        // The scroll bar rule stays last and keeps the palette's base colour, whichever call was
        // made.
        QVERIFY(sheet.endsWith("QScrollArea > QWidget > QScrollBar { background: palette(base)}"));
    }
};

KR_TEST_MAIN(TestListBox)
#include "tst_listbox.moc"
