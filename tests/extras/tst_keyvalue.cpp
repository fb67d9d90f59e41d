/*
 * Tests the key/value extras. KeyValueFile is an XML store of string pairs with autosave, reload,
 * save-as and a kept copy of a damaged file. KeyValueWidget is a table of text editors over such a
 * file, KeyValueTableWidget is a table over a text file of alternating key and value lines, and
 * MultilineKeyValueTable is also covered. Every file lives in a QTemporaryDir owned by the test
 * object, and data-driven rows build their file names from the data tag so they share no files.
 * Written files are checked by their bytes through contents(), against a golden file, a Python
 * reference reader or a second KeyValueFile that reads them back. Widget tests drive the editors
 * by setting text and sending focus events directly, then call settle() wherever rows are rebuilt.
 */
#include "KrFileSetups.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "extras/keyvalue/EditAdapters.h"
#include "extras/keyvalue/KeyValueFile.h"
#include "extras/keyvalue/KeyValueTableWidget.h"
#include "extras/keyvalue/KeyValueWidget.h"
#include "extras/keyvalue/MultilineKeyValueTable.h"
#include "foundation/AppHelper.h"

#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

using Items = QMap<QString, QString>;
using FileOp = std::function<void(KeyValueFile &)>;
using TableOp = std::function<void(KeyValueTableWidget &)>;
// Registering the two std::function types lets a data table carry one operation per row, which
// QFETCH hands back to the test.
Q_DECLARE_METATYPE(FileOp)
Q_DECLARE_METATYPE(TableOp)

namespace {

// Reads the whole file, or returns the text "<missing>" when it cannot be opened, so an absent
// file compares as a plain value in the data tables.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the file's contents with exactly the given bytes, truncating whatever was there.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The items of a key/value file as an independent reader finds them.
Items readBack(const QString &path)
{
    // With true as the second argument the constructor reads the file at once, so items() is ready
    // straight away. Nothing is written because the third argument is false.
    KeyValueFile file(path, true, false);
    return file.items();
}

// Records the signals of a key/value file in the order they come.
struct SignalLog : QObject
{
    QStringList entries;
    // Each signal adds one entry, valueChanged with its key after a colon. Whole sequences, such
    // as valueChanged:c followed by itemsChanged, can then be compared.
    explicit SignalLog(KeyValueFile *file)
    {
        connect(file, &KeyValueFile::valueChanged, this,
                [this](const QString &key) { entries << QStringLiteral("valueChanged:") + key; });
        connect(file, &KeyValueFile::itemsChanged, this, [this] { entries << QStringLiteral("itemsChanged"); });
        connect(file, &KeyValueFile::loaded, this, [this] { entries << QStringLiteral("loaded"); });
    }
};

void focusOut(QWidget *widget)
{
    // The event is sent straight to the widget, so its focus handler runs at once without a shown
    // window or a real change of focus.
    QFocusEvent event(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(widget, &event);
}

void focusIn(QWidget *widget)
{
    QFocusEvent event(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(widget, &event);
}

// Lets the views delete the row widgets they released.
void settle()
{
    // Deferred deletions are sent first, so row widgets released through deleteLater are gone
    // before a test counts editors or rows. The remaining pending events run after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestKeyValue : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Each test file lives in the shared temporary folder, which is removed along with the test
    // object.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        QVERIFY(m_dir.isValid());
    }
    // Resetting the answerer here keeps a dialog answerer installed by one test from answering for
    // any later slot.
    void cleanup() { AppHelper::setDialogAnswerer(nullptr); }

    // ---- KeyValueFile ----

    void fileBytesMatchTheFormat()
    {
        const QString file = path("golden.xml");
        // Autosave is on, so each setValue below rewrites the file, and the last write is what
        // gets compared with the golden bytes.
        KeyValueFile kv(file, false, true);
        kv.setValue(QStringLiteral("b"), QStringLiteral("2"));
        kv.setValue(QStringLiteral("a"), QStringLiteral(" 1 "));
        // The Cyrillic pair tests the text encoding, and the pair containing & and < tests the XML
        // escaping of keys and values.
        kv.setValue(QStringLiteral("ключ"), QStringLiteral("значение\n"));
        kv.setValue(QStringLiteral("x&y"), QStringLiteral("<v>"));
        QCOMPARE(contents(file), contents(krtest::dataPath("keyvalue-golden.xml")));
        // The value is trimmed on its way to the file only.
        QCOMPARE(kv.getValue(QStringLiteral("a")), QStringLiteral(" 1 "));

        if (!krtest::havePython())
            QSKIP("python3 is missing");
        // The reference script prints the pairs it reads as a JSON array of two-element arrays,
        // which is turned into a map here.
        const QJsonArray pairs =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_kitextras.py", {"keyvalue", file})).array();
        Items outside;
        for (const QJsonValue &pair : pairs)
            outside.insert(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
        QCOMPARE(outside, Items({{"a", "1"}, {"b", "2"}, {"x&y", "<v>"}, {"ключ", "значение"}}));
        // Reading the file back with KeyValueFile also gives the trimmed values, so only the
        // object that set " 1 " still holds it untrimmed.
        QCOMPARE(readBack(file), outside);
    }

    void saveAsReportsAFileThatCannotBeWritten()
    {
        // With an empty file name there is nowhere to save, so save() fails.
        KeyValueFile kv(QString(), false, false);
        kv.setValue(QStringLiteral("a"), QStringLiteral("1"));
        QVERIFY(!kv.save());
        // saveAs fails when the folder does not exist and succeeds with a writable path.
        QVERIFY(!kv.saveAs(path("no/such/folder/x.xml")));
        QVERIFY(kv.saveAs(path("saved-as.xml")));
        QCOMPARE(readBack(path("saved-as.xml")), Items({{"a", "1"}}));
    }

    // A save that the disk cannot hold (a file-size limit below the file's
    // size) reports failure and leaves the earlier file and no temporary one.
    void saveOnAFullDisk()
    {
        const QString folder = path(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/items.xml";
        KeyValueFile kv(file, false, false);
        QMap<QString, QString> items;
        for (int i = 0; i < 200; ++i)
            items.insert(QStringLiteral("key %1").arg(i, 3, 10, QLatin1Char('0')), QString(40, QLatin1Char('v')));
        kv.setMap(items);
        QVERIFY(kv.save());
        const QByteArray earlier = contents(file);
        QVERIFY(earlier.size() > 10000);

        // With autosave on, the setValue inside the limit also tries to save, and it fails just as
        // saveAs does.
        kv.setAutosave(true);
        bool saved = true;
        {
            // The limit only lasts for this block, so the save after it has room again.
            krtest::FileSizeLimit limit(earlier.size() / 2);
            QVERIFY(limit.isActive());
            kv.setValue(QStringLiteral("key 000"), QStringLiteral("changed"));
            saved = kv.saveAs(file);
        }
        QVERIFY(!saved);
        QCOMPARE(contents(file), earlier);
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would show up.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"items.xml"});
        // Room again: the whole table is written.
        QVERIFY(kv.save());
        // The retried save writes the changed key 000 along with the other 199 keys.
        QCOMPARE(readBack(file), kv.items());
    }

    // A file that could not be read in full is kept as a copy before the
    // first save writes over it; a whole file gets no copy. When no copy can
    // be made (the disk is full), the file is not written over.
    void damagedFileIsKeptBeforeItIsWritten_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Items>("read");
        QTest::addColumn<bool>("damaged");
        // A complete file with two items, used whole in one row and cut short in another.
        const QByteArray two = "<items><item><key>a</key><value>1</value></item>"
                               "<item><key>b</key><value>2</value></item></items>";
        // The bare ampersand stops the XML reader inside b's value, so only a, read before it, is
        // kept.
        QTest::newRow("an unescaped ampersand")
            << QByteArray("<items><item><key>a</key><value>1</value></item>"
                          "<item><key>b</key><value>x & y</value></item>"
                          "<item><key>c</key><value>3</value></item></items>")
            << Items({{"a", "1"}}) << true;
        // Reading stops inside a's value, before any item is complete, so nothing is read.
        QTest::newRow("invalid UTF-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><items><item><key>a</key><value>\xff\xfe</value>"
                          "</item><item><key>b</key><value>2</value></item></items>")
            << Items() << true;
        // Dropping the last 20 characters cuts into the second item, so only a is read.
        QTest::newRow("cut short") << two.left(two.size() - 20) << Items({{"a", "1"}}) << true;
        QTest::newRow("whole") << two << Items({{"a", "1"}, {"b", "2"}}) << false;
        // An empty file reads as no items and counts as undamaged, so it gets no copy.
        QTest::newRow("empty") << QByteArray("") << Items() << false;
    }
    void damagedFileIsKeptBeforeItIsWritten()
    {
        QFETCH(QByteArray, xml);
        QFETCH(Items, read);
        QFETCH(bool, damaged);
        // Each row works in a folder of its own, so the directory listing at the end sees only
        // that row's files.
        const QString folder = path(QStringLiteral("damaged-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/items.xml";
        write(file, xml);

        // The file is read at once and autosaved, so each setValue call below writes it.
        KeyValueFile kv(file, true, true);
        QCOMPARE(kv.items(), read);
        if (damaged) {
            // No room for the copy: the file stays as it is.
            krtest::FileSizeLimit limit(1);
            QVERIFY(limit.isActive());
            QVERIFY(!kv.save());
        }
        QCOMPARE(contents(file), xml);
        // For a damaged file, the first write that succeeds stores the damaged bytes in
        // items.xml.damaged. It then writes what was read plus n.
        kv.setValue(QStringLiteral("n"), QStringLiteral("new"));
        Items after = read;
        after.insert(QStringLiteral("n"), QStringLiteral("new"));
        QCOMPARE(readBack(file), after);
        // The second write makes no second copy, so the folder holds items.xml and, for a damaged
        // file, one .damaged file.
        kv.setValue(QStringLiteral("m"), QStringLiteral("more"));
        QStringList expected{"items.xml"};
        if (damaged) {
            QCOMPARE(contents(file + ".damaged"), xml);
            expected << "items.xml.damaged";
        }
        // One copy, before the first write only.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), expected);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("xml"); // null: no file
        QTest::addColumn<Items>("before");
        QTest::addColumn<Items>("after");
        QTest::addColumn<bool>("loaded");
        // A root element other than items is accepted, and its item children are read.
        QTest::newRow("another root element")
            << QByteArray("<root><item><key>a</key><value>1</value></item></root>") << Items() << Items({{"a", "1"}})
            << true;
        // Items nested in other elements are found too, and unknown elements such as x are
        // skipped.
        QTest::newRow("items inside foreign elements")
            << QByteArray("<items><meta><item><key>n</key><value>2</value></item></meta><x>y</x>"
                          "<item><key>m</key><value>3</value></item></items>")
            << Items() << Items({{"n", "2"}, {"m", "3"}}) << true;
        QTest::newRow("item without key stores under the empty key")
            << QByteArray("<items><item><value>v</value></item></items>") << Items() << Items({{"", "v"}}) << true;
        QTest::newRow("item without value adds nothing")
            << QByteArray("<items><item><key>k</key></item></items>") << Items() << Items() << true;
        // Reloading merges: keys read from the file replace their values, and keys held only in
        // memory, such as z, stay.
        QTest::newRow("reload keeps the keys in memory")
            << QByteArray("<items><item><key>a</key><value>new</value></item></items>")
            << Items({{"a", "old"}, {"z", "9"}}) << Items({{"a", "new"}, {"z", "9"}}) << true;
        QTest::newRow("malformed XML keeps what was read")
            << QByteArray("<items><item><key>a</key><value>1</value></item><item><key>b</key><value>2</va")
            << Items() << Items({{"a", "1"}}) << true;
        QTest::newRow("missing file changes nothing") << QByteArray() << Items({{"a", "1"}}) << Items({{"a", "1"}})
                                                      << false;
    }
    void reading()
    {
        QFETCH(QByteArray, xml);
        QFETCH(Items, before);
        QFETCH(Items, after);
        QFETCH(bool, loaded);
        const QString file = path(QStringLiteral("read-%1.xml").arg(QTest::currentDataTag()));
        if (!xml.isNull())
            write(file, xml);
        KeyValueFile kv(file, false, false);
        // setMap runs before the log exists, so only the signals emitted by reload() are recorded.
        kv.setMap(before);
        SignalLog log(&kv);
        kv.reload();
        QCOMPARE(kv.items(), after);
        // A successful reload emits loaded and nothing else, with no itemsChanged or valueChanged.
        // A missing file emits nothing.
        QCOMPARE(log.entries, loaded ? QStringList{"loaded"} : QStringList());
    }

    void changes_data()
    {
        QTest::addColumn<bool>("autosave");
        QTest::addColumn<FileOp>("op");
        QTest::addColumn<QStringList>("signalsEmitted");
        QTest::addColumn<QByteArray>("fileAfter"); // "<missing>" when nothing was saved
        // The expected bytes come from saving the same map with a fresh KeyValueFile in a
        // throwaway folder, so each row compares against the writer's own output rather than
        // hand-written XML.
        auto bytesOf = [](const Items &items) {
            QTemporaryDir dir;
            KeyValueFile kv(dir.filePath("x.xml"), false, false);
            kv.setMap(items);
            kv.save();
            return contents(dir.filePath("x.xml"));
        };
        QTest::newRow("setValue of an existing key")
            << true << FileOp([](KeyValueFile &f) { f.setValue("a", "7"); }) << QStringList{"valueChanged:a"}
            << bytesOf({{"a", "7"}, {"b", "2"}});
        // A new key first emits valueChanged for that key, then itemsChanged because the set of
        // keys changed.
        QTest::newRow("setValue of a new key")
            << true << FileOp([](KeyValueFile &f) { f.setValue("c", "3"); })
            << QStringList{"valueChanged:c", "itemsChanged"} << bytesOf({{"a", "1"}, {"b", "2"}, {"c", "3"}});
        // Without autosave, setValue writes nothing, so the file stays missing.
        QTest::newRow("setValue without autosave")
            << false << FileOp([](KeyValueFile &f) { f.setValue("a", "7"); }) << QStringList{"valueChanged:a"}
            << QByteArray("<missing>");
        QTest::newRow("setMap") << true << FileOp([](KeyValueFile &f) { f.setMap({{"z", "0"}}); })
                                << QStringList{"itemsChanged"} << bytesOf({{"z", "0"}});
        QTest::newRow("removeKey saves even without autosave")
            << false << FileOp([](KeyValueFile &f) { f.removeKey("a"); }) << QStringList{"itemsChanged"}
            << bytesOf({{"b", "2"}});
        // Removing an absent key emits nothing and writes nothing, even with autosave on.
        QTest::newRow("removeKey of a missing key does nothing")
            << true << FileOp([](KeyValueFile &f) { f.removeKey("q"); }) << QStringList() << QByteArray("<missing>");
    }
    void changes()
    {
        QFETCH(bool, autosave);
        QFETCH(FileOp, op);
        QFETCH(QStringList, signalsEmitted);
        QFETCH(QByteArray, fileAfter);
        const QString file = path(QStringLiteral("change-%1.xml").arg(QTest::currentDataTag()));
        // Autosave is off when setMap runs, so the file does not exist before op runs. Only a save
        // made by op creates it.
        KeyValueFile kv(file, false, false);
        kv.setMap({{"a", "1"}, {"b", "2"}});
        kv.setAutosave(autosave);
        SignalLog log(&kv);
        op(kv);
        QCOMPARE(log.entries, signalsEmitted);
        QCOMPARE(contents(file), fileAfter);
    }

    void setFilenameSavesOnlyWhenAsked()
    {
        KeyValueFile kv(path("first.xml"), false, false);
        kv.setValue("a", "1");
        // With false, the new name is only remembered. With true, the items are saved under the
        // new name at once, and getFilename reports it.
        kv.setFilename(path("second.xml"), false);
        QVERIFY(!QFile::exists(path("second.xml")));
        kv.setFilename(path("third.xml"), true);
        QCOMPARE(readBack(path("third.xml")), Items({{"a", "1"}}));
        QCOMPARE(kv.getFilename(), path("third.xml"));
    }

    void lookups()
    {
        KeyValueFile kv(QString(), false, false);
        // The keys come back in QMap order, and a key with an empty value is still found.
        kv.setMap({{"b", "2"}, {"a", ""}, {"C", "3"}});
        bool found = true;
        // A missing key gives a null string and sets found to false. The flag is written on every
        // lookup, whether the key is found or not.
        QVERIFY(kv.getValue("missing", &found).isNull());
        QVERIFY(!found);
        QCOMPARE(kv.getValue("a", &found), QString(""));
        QVERIFY(found);
        QCOMPARE(kv.keys(), QStringList({"C", "a", "b"})); // UTF-16 order: capitals first
        QCOMPARE(kv.values(), QStringList({"3", "", "2"}));
        // b is at index 2 of C, a, b, and an absent key gives -1.
        QCOMPARE(kv.indexOfKey("b"), 2);
        QCOMPARE(kv.indexOfKey("x"), -1);
        // The "case-insensitive" lookups compare exactly, as their twins do.
        QCOMPARE(kv.indexOfKeyCaseInsensitive("A"), -1);
        QVERIFY(!kv.containsKeyCaseInsensitive("c"));
        // The exact compare finds no "B", so a new key B is added instead of b being changed. B
        // sorts first.
        kv.setValueCaseInsensitive("B", "x");
        QCOMPARE(kv.keys(), QStringList({"B", "C", "a", "b"}));
    }

    // ---- KeyValueWidget ----

    void widgetShowsOneRowPerKeyAndANewKeyRow()
    {
        KeyValueFile kv(path("widget-rows.xml"), false, false);
        kv.setMap({{"a", "1"}, {"b", "line 1\nline 2\nline 3"}, {"<i>c</i>", "x"}});
        KeyValueWidget widget(&kv);
        widget.resize(500, 300);
        widget.show();
        QTableWidget *table = widget.table();
        // Three key rows plus the trailing row for a new key.
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Ключ"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
        // keyEditors holds one editor per stored key; the new-key row has its own editor.
        QCOMPARE(widget.keyEditors().size(), 3);
        // Keys that look like markup stay plain text.
        QCOMPARE(widget.getMapFromTable(), kv.items());
        QCOMPARE(widget.newKeyEditor()->placeholderText(), QStringLiteral("Новый"));
        // The add button stays hidden while the new-key editor is empty, and each delete button
        // stays hidden until its row gets focus.
        QVERIFY(!widget.addButton()->isVisibleTo(&widget));
        for (QPushButton *button : widget.deleteButtons())
            QVERIFY(!button->isVisibleTo(&widget));
        // Rows (in key order: "<i>c</i>", "a", "b") are at least 30 high; the
        // three-line value makes its row taller, key editor included.
        QVERIFY(table->rowHeight(0) >= 30);
        QVERIFY(table->rowHeight(2) > table->rowHeight(1));
        QCOMPARE(widget.keyEditors().at(2)->height(), widget.valueEditors().at(2)->height());
    }

    void widgetRenamesAKeyInPlaceAndRefusesADuplicate()
    {
        const QString file = path("widget-rename.xml");
        // Autosave is on, so an accepted rename shows up in the file at once.
        KeyValueFile kv(file, false, true);
        kv.setMap({{"a", "1"}, {"b", "2"}});
        KeyValueWidget widget(&kv);
        TextEditAdapter *bKey = widget.keyEditors().at(1);
        const QByteArray saved = contents(file);

        // Typing a key that already exists marks the editor red and leaves both the items and the
        // saved file as they were.
        bKey->setPlainText("a");
        QCOMPARE(bKey->styleSheet(), QStringLiteral("color: red"));
        QCOMPARE(kv.items(), Items({{"a", "1"}, {"b", "2"}}));
        QCOMPARE(contents(file), saved);

        // A key that no other row holds moves the value from b to c, clears the red style and is
        // saved.
        bKey->setPlainText("c");
        QCOMPARE(bKey->styleSheet(), QString());
        QCOMPARE(kv.items(), Items({{"a", "1"}, {"c", "2"}}));
        QCOMPARE(readBack(file), kv.items());
        // Renaming works in place: the row widgets stay.
        QCOMPARE(widget.keyEditors().at(1), bKey);

        // Going back to the row's own key is no clash.
        bKey->setPlainText("b");
        QCOMPARE(bKey->styleSheet(), QString());
        QCOMPARE(kv.items(), Items({{"a", "1"}, {"b", "2"}}));
    }

    void widgetRowWithAClashingKeyKeepsItsOwnKey()
    {
        const QString file = path("widget-clash.xml");
        KeyValueFile kv(file, false, true);
        kv.setMap({{"a", "1"}, {"b", "2"}, {"c", "3"}});
        KeyValueWidget widget(&kv);
        // Row 2 holds key c. Typing a into it clashes, so the change is not applied.
        widget.keyEditors().at(2)->setPlainText("a"); // red: c is still c
        // Another row's rename must not let the red row overwrite "a".
        widget.keyEditors().at(1)->setPlainText("bb");
        QCOMPARE(kv.items(), Items({{"a", "1"}, {"bb", "2"}, {"c", "3"}}));
        // Its value edits go to its own key.
        widget.valueEditors().at(2)->setPlainText("33");
        QCOMPARE(kv.items(), Items({{"a", "1"}, {"bb", "2"}, {"c", "33"}}));
        QCOMPARE(readBack(file), kv.items());
        // And its delete button removes its own key.
        focusIn(widget.keyEditors().at(2));
        QVERIFY(widget.deleteButtons().at(2)->isVisibleTo(&widget));
        widget.deleteButtons().at(2)->click();
        QCOMPARE(kv.items(), Items({{"a", "1"}, {"bb", "2"}}));
        // The click removes the key at once. The row widgets only go away with the rebuild, after
        // the deferred deletions have run.
        settle();
        QCOMPARE(widget.keyEditors().size(), 2);
    }

    void widgetStoresValuesAndFollowsTheFile()
    {
        const QString file = path("widget-values.xml");
        KeyValueFile kv(file, false, true);
        kv.setMap({{"a", "1"}, {"b", "2"}});
        KeyValueWidget widget(&kv);
        widget.resize(400, 300);
        widget.show();
        TextEditAdapter *aValue = widget.valueEditors().at(0);
        QSignalSpy rebuilt(&kv, &KeyValueFile::itemsChanged);

        // A value edit is stored and saved as typed, line break included, and its row grows for
        // the second line.
        aValue->setPlainText("one\ntwo");
        QCOMPARE(kv.getValue("a"), QStringLiteral("one\ntwo"));
        QCOMPARE(readBack(file).value("a"), QStringLiteral("one\ntwo"));
        QCOMPARE(widget.valueEditors().at(0), aValue); // no rebuild for a value edit
        QVERIFY(widget.table()->rowHeight(0) > widget.table()->rowHeight(1));

        // A change made elsewhere reaches the row after the event loop ran.
        kv.setValue("b", "from outside");
        // A change made outside reaches the editor only after the event loop has run. The
        // immediate check therefore still sees 2, and QTRY_COMPARE waits for the new text.
        QCOMPARE(widget.valueEditors().at(1)->toPlainText(), QStringLiteral("2"));
        QTRY_COMPARE(widget.valueEditors().at(1)->toPlainText(), QStringLiteral("from outside"));
        // Changing the value of an existing key does not emit itemsChanged, so the table is not
        // rebuilt.
        QCOMPARE(rebuilt.count(), 0);

        // Focus on a row shows that row's delete button only.
        focusIn(widget.valueEditors().at(1));
        QVERIFY(!widget.deleteButtons().at(0)->isVisibleTo(&widget));
        QVERIFY(widget.deleteButtons().at(1)->isVisibleTo(&widget));
        focusIn(widget.keyEditors().at(0));
        QVERIFY(widget.deleteButtons().at(0)->isVisibleTo(&widget));
        QVERIFY(!widget.deleteButtons().at(1)->isVisibleTo(&widget));
        // Focusing one of a row's editors also selects that row in the table.
        QCOMPARE(widget.table()->selectionModel()->selectedRows().value(0).row(), 0);
    }

    void widgetNewKeyRow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("buttonShown");
        QTest::addColumn<bool>("red");
        QTest::newRow("new key") << "c" << true << false;
        // The typed key is trimmed before it is checked, so blanks alone count as empty and " a "
        // clashes with a.
        QTest::newRow("blanks only") << "   " << false << false;
        QTest::newRow("existing key") << "a" << false << true;
        QTest::newRow("existing key with blanks") << " a " << false << true;
        QTest::newRow("empty") << "" << false << false;
    }
    void widgetNewKeyRow()
    {
        QFETCH(QString, typed);
        QFETCH(bool, buttonShown);
        QFETCH(bool, red);
        KeyValueFile kv(path("widget-new.xml"), false, false);
        kv.setMap({{"a", "1"}});
        KeyValueWidget widget(&kv);
        widget.newKeyEditor()->setPlainText("x"); // a first change, so an empty text is a change too
        widget.newKeyEditor()->setPlainText(typed);
        QCOMPARE(widget.addButton()->isVisibleTo(&widget), buttonShown);
        QCOMPARE(widget.newKeyEditor()->styleSheet() == QStringLiteral("color: red"), red);
        // The new-key editor is at least 30 pixels high whatever was typed into it.
        QVERIFY(widget.newKeyEditor()->height() >= 30);
    }

    void widgetAddsAKeyWithThePlusButton()
    {
        const QString file = path("widget-add.xml");
        KeyValueFile kv(file, false, true);
        kv.setMap({{"a", "1"}});
        KeyValueWidget widget(&kv);
        widget.newKeyEditor()->setPlainText("new key");
        QCOMPARE(widget.addButton()->text(), QStringLiteral("+"));
        // The plus button adds the typed key with an empty value, which autosave writes at once.
        widget.addButton()->click();
        QCOMPARE(kv.items(), Items({{"a", "1"}, {"new key", ""}}));
        QCOMPARE(readBack(file), kv.items());
        settle();
        // After the rebuild the table has two key rows plus the new-key row. "new key" is second
        // in key order, and the new-key editor has been emptied.
        QCOMPARE(widget.table()->rowCount(), 3);
        QCOMPARE(widget.keyEditors().at(1)->toPlainText(), QStringLiteral("new key"));
        QVERIFY(widget.newKeyEditor()->toPlainText().isEmpty());
    }

    // Another user's link at the file's name is not followed, for the file
    // and for the table: nothing of what it leads to is shown.
    void readsNoOtherUsersLink()
    {
        // Changing the owner of the links needs superuser rights, so the test is skipped for any
        // other user.
        if (::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        const QString theirs = path(QStringLiteral("theirs"));
        const QString xml = path(QStringLiteral("link.xml"));
        const QString text = path(QStringLiteral("link.txt"));
        for (const QString &link : {xml, text})
            QVERIFY(QFile::link(theirs + (link == xml ? ".xml" : ".txt"), link));
        {
            KeyValueFile file(theirs + ".xml", false, false);
            file.setValue("private", "value");
            // The theirs files are written directly, and both readers can read them through their
            // own paths.
            QVERIFY(file.saveAs(theirs + ".xml"));
        }
        write(theirs + ".txt", "private\nvalue\n");
        QCOMPARE(readBack(theirs + ".xml"), Items({{"private", "value"}}));
        QCOMPARE(KeyValueTableWidget(theirs + ".txt").items(), Items({{"private", "value"}}));
        for (const QString &link : {xml, text})
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), 1002, 1002), 0);
        // Read through the re-owned links, both readers find nothing, although the targets still
        // hold the private pair.
        QCOMPARE(readBack(xml), Items());
        QCOMPARE(KeyValueTableWidget(text).items(), Items());
    }

    // ---- KeyValueTableWidget ----

    void tableLoadsPairs_data()
    {
        QTest::addColumn<QByteArray>("text"); // null: no file
        QTest::addColumn<Items>("items");
        QTest::newRow("missing file") << QByteArray() << Items();
        // Lines alternate between a key and its value, and the items come back in key order
        // whatever order the file had.
        QTest::newRow("pairs in key order") << QByteArray("b\n2\na\n1\n") << Items({{"a", "1"}, {"b", "2"}});
        // An odd number of lines leaves the last key with an empty value.
        QTest::newRow("odd line count: last value empty") << QByteArray("a\n1\nb\n") << Items({{"a", "1"}, {"b", ""}});
        QTest::newRow("later equal key wins") << QByteArray("a\n1\na\n2\n") << Items({{"a", "2"}});
        QTest::newRow("UTF-8") << QByteArray("ключ\nзначение\n") << Items({{"ключ", "значение"}});
    }
    void tableLoadsPairs()
    {
        QFETCH(QByteArray, text);
        QFETCH(Items, items);
        const QString file = path(QStringLiteral("table-load-%1.txt").arg(QTest::currentDataTag()));
        if (!text.isNull())
            write(file, text);
        KeyValueTableWidget widget(file);
        QSignalSpy changed(&widget, &KeyValueTableWidget::dataChanged);
        QCOMPARE(widget.items(), items);
        QTableWidget *table = widget.table();
        // The table shows one row per item plus an empty row at the end for a new key.
        QCOMPARE(table->rowCount(), items.size() + 1);
        QCOMPARE(table->columnCount(), 2);
        int row = 0;
        for (auto it = items.constBegin(); it != items.constEnd(); ++it, ++row) {
            QCOMPARE(table->item(row, 0)->text(), it.key());
            QCOMPARE(table->item(row, 1)->text(), it.value());
        }
        // The trailing row holds no items at all, not even empty ones.
        QVERIFY(!table->item(row, 0) && !table->item(row, 1));
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Key/Name"));
        QCOMPARE(changed.count(), 0);
        // Loading wrote nothing.
        QCOMPARE(contents(file), text.isNull() ? QByteArray("<missing>") : text);
    }

    void tableEdits_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<TableOp>("op");
        QTest::addColumn<Items>("items");
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("dataChanged");
        // A key typed into the empty row is stored with an empty value. The file is saved as the
        // key line plus an empty value line, and a new empty row is appended.
        QTest::newRow("key typed into the empty row")
            << QByteArray() << TableOp([](KeyValueTableWidget &w) { w.table()->setItem(0, 0, new QTableWidgetItem("k")); })
            << Items({{"k", ""}}) << QByteArray("k\n\n") << 2 << 1;
        // A value in a row that has no key is not stored: nothing is saved and no row is added.
        QTest::newRow("value typed before its key is not stored")
            << QByteArray() << TableOp([](KeyValueTableWidget &w) { w.table()->setItem(0, 1, new QTableWidgetItem("v")); })
            << Items() << QByteArray("<missing>") << 1 << 0;
        QTest::newRow("value edited")
            << QByteArray("a\n1\nb\n2\n") << TableOp([](KeyValueTableWidget &w) { w.table()->item(1, 1)->setText("22"); })
            << Items({{"a", "1"}, {"b", "22"}}) << QByteArray("a\n1\nb\n22\n") << 3 << 1;
        // Editing a key cell adds the new key with the row's value and keeps the old key, both in
        // memory and in the file.
        QTest::newRow("renamed key keeps the old one")
            << QByteArray("a\n1\n") << TableOp([](KeyValueTableWidget &w) { w.table()->item(0, 0)->setText("b"); })
            << Items({{"a", "1"}, {"b", "1"}}) << QByteArray("a\n1\nb\n1\n") << 2 << 1;
        // Delete on a value cell empties that value and saves the file. The two dataChanged
        // signals fit one for the key press, as the F5 row shows, plus one for the change.
        QTest::newRow("Delete on a value clears and saves it")
            << QByteArray("a\n1\nb\n2\n") << TableOp([](KeyValueTableWidget &w) {
                   w.table()->setCurrentCell(0, 1);
                   QTest::keyClick(&w, Qt::Key_Delete);
               })
            << Items({{"a", ""}, {"b", "2"}}) << QByteArray("a\n\nb\n2\n") << 3 << 2;
        // Delete on a key cell removes the key and its row without saving, so only the key press's
        // dataChanged is emitted.
        QTest::newRow("Delete on a key removes the row; the file keeps it until the next save")
            << QByteArray("a\n1\nb\n2\n") << TableOp([](KeyValueTableWidget &w) {
                   w.table()->setCurrentCell(0, 0);
                   QTest::keyClick(&w, Qt::Key_Delete);
               })
            << Items({{"b", "2"}}) << QByteArray("a\n1\nb\n2\n") << 2 << 1;
        // Even a key press that changes nothing emits dataChanged once.
        QTest::newRow("any key press reports a change")
            << QByteArray("a\n1\n") << TableOp([](KeyValueTableWidget &w) { QTest::keyClick(&w, Qt::Key_F5); })
            << Items({{"a", "1"}}) << QByteArray("a\n1\n") << 2 << 1;
    }
    void tableEdits()
    {
        QFETCH(QByteArray, before);
        QFETCH(TableOp, op);
        QFETCH(Items, items);
        QFETCH(QByteArray, fileAfter);
        QFETCH(int, rows);
        QFETCH(int, dataChanged);
        const QString file = path(QStringLiteral("table-edit-%1.txt").arg(QTest::currentDataTag()));
        if (!before.isNull())
            write(file, before);
        KeyValueTableWidget widget(file);
        QSignalSpy changed(&widget, &KeyValueTableWidget::dataChanged);
        op(widget);
        QCOMPARE(widget.items(), items);
        QCOMPARE(contents(file), fileAfter);
        QCOMPARE(widget.table()->rowCount(), rows);
        QCOMPARE(changed.count(), dataChanged);
    }

    void tableDeleteKeyReachesTheWidgetFromTheTable()
    {
        const QString file = path("table-delete-via-table.txt");
        write(file, "a\n1\nb\n2\n");
        KeyValueTableWidget widget(file);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.table()->setCurrentCell(1, 0);
        // The key press goes to the inner table rather than the widget, and it still removes row
        // 1's key and its row.
        QTest::keyClick(widget.table(), Qt::Key_Delete);
        QCOMPARE(widget.items(), Items({{"a", "1"}}));
        QCOMPARE(widget.table()->rowCount(), 2);
    }

    void tableSavesOnCloseWhenAsked_data()
    {
        QTest::addColumn<bool>("saveOnClose");
        QTest::newRow("save on close") << true;
        QTest::newRow("no save on close") << false;
    }
    void tableSavesOnCloseWhenAsked()
    {
        QFETCH(bool, saveOnClose);
        const QString file = path(QStringLiteral("table-close-%1.txt").arg(saveOnClose));
        write(file, "a\n1\nb\n2\n");
        {
            // The second argument decides whether the widget saves when it is destroyed at the end
            // of this block. The removal of a only reaches the file through that save.
            KeyValueTableWidget widget(file, saveOnClose);
            widget.table()->setCurrentCell(0, 0);
            QTest::keyClick(&widget, Qt::Key_Delete);
        }
        QCOMPARE(contents(file), saveOnClose ? QByteArray("b\n2\n") : QByteArray("a\n1\nb\n2\n"));
    }

    // ---- MultilineKeyValueTable ----

    void multilineRenamesOnlyToANewKey()
    {
        MultilineKeyValueTable table;
        table.addPair("a", "first");
        table.addPair("b", "second\nline");
        QCOMPARE(table.getKeys(), QList<QString>({"a", "b"}));
        QCOMPARE(table.columnCount(), 2);
        QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("Key"));
        auto *bKey = qobject_cast<LineEditAdapter *>(table.cellWidget(1, 0));
        QVERIFY(bKey);
        QCOMPARE(bKey->text(), QStringLiteral("b"));
        QSignalSpy changed(&table, &MultilineKeyValueTable::changed);

        QStringList boxes;
        // The answerer receives each message box in place of the user. It records the box's title
        // and text, then clicks Ok.
        AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) {
            boxes << box->windowTitle() + "|" + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // A rename is taken when the editor loses focus. A clashing key brings up the message box
        // and leaves b with its value.
        bKey->setText("a");
        focusOut(bKey);
        QCOMPARE(boxes, QStringList{"Key already exists!|Define different key!"});
        QCOMPARE(table.getKeys(), QList<QString>({"a", "b"}));
        QCOMPARE(table.valueByKey("b"), QStringLiteral("second\nline"));
        QCOMPARE(changed.count(), 0);

        // A free key renames the row on focus loss, moving b's value to c and emitting changed
        // once.
        bKey->setText("c");
        focusOut(bKey);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(table.getKeys(), QList<QString>({"a", "c"}));
        QCOMPARE(table.valueByKey("c"), QStringLiteral("second\nline"));
        QVERIFY(table.valueByKey("b").isNull());
        QCOMPARE(changed.count(), 1);

        // Losing the focus without a change is no rename.
        focusOut(bKey);
        QCOMPARE(changed.count(), 1);
    }

    void multilineTakesValuesOnFocusLoss()
    {
        MultilineKeyValueTable table;
        table.addPair("a", "1");
        table.addPair("b", "2");
        QSignalSpy changed(&table, &MultilineKeyValueTable::changed);
        auto *bValue = qobject_cast<TextEditAdapter *>(table.cellWidget(1, 1));
        QVERIFY(bValue);
        // Text typed into the value editor is not stored until the editor loses focus.
        bValue->setPlainText("two\nlines");
        QCOMPARE(table.valueByKey("b"), QStringLiteral("2"));
        focusOut(bValue);
        QCOMPARE(table.valueByKey("b"), QStringLiteral("two\nlines"));
        QCOMPARE(changed.count(), 1);
        // Focusing the editor makes its cell the table's current cell.
        focusIn(bValue);
        QCOMPARE(table.currentRow(), 1);
        QCOMPARE(table.currentColumn(), 1);
    }

    void multilineRowsFollowInsertAndRemove()
    {
        MultilineKeyValueTable table;
        table.addPair("a", "1");
        table.addPair("c", "3");
        // Inserting at row 1 pushes c down to row 2.
        table.insertMultilineRow(1, "b", "2");
        QCOMPARE(table.getKeys(), QList<QString>({"a", "b", "c"}));
        // The editors find their row after rows moved.
        auto *cValue = qobject_cast<TextEditAdapter *>(table.cellWidget(2, 1));
        cValue->setPlainText("33");
        focusOut(cValue);
        QCOMPARE(table.valueByKey("c"), QStringLiteral("33"));

        // Removing row 0 drops a and its value, and a row number past the end is ignored.
        table.removeMultilineRow(0);
        QCOMPARE(table.getKeys(), QList<QString>({"b", "c"}));
        QVERIFY(table.valueByKey("a").isNull());
        table.removeMultilineRow(5); // no such row
        QCOMPARE(table.rowCount(), 2);

        // A duplicate key gives a second row; the later value wins.
        table.addPair("b", "again");
        QCOMPARE(table.getKeys(), QList<QString>({"b", "c", "b"}));
        QCOMPARE(table.valueByKey("b"), QStringLiteral("again"));
    }

    // ---- Screenshots ----

    void screenshots()
    {
        const QString file = path("gallery.xml");
        KeyValueFile kv(file, false, false);
        // Sample data for the picture, including one value that spans two lines.
        kv.setMap({{"Device", "Chest belt H10"}, {"Operator", "Dr. Ivanova"}, {"Protocol", "Rest 5 min\nTilt 10 min"},
                   {"Room", "Lab 2"}});
        const QString pairs = path("gallery.txt");
        write(pairs, "Channel\nECG II\nGain\n1.0\nRate\n250 Hz\n");

        QWidget window;
        auto *grid = new QGridLayout(&window);
        grid->addWidget(new QLabel("KeyValueWidget"), 0, 0);
        grid->addWidget(new QLabel("KeyValueTableWidget"), 0, 1);
        grid->addWidget(new QLabel("MultilineKeyValueTable"), 0, 2);
        auto *kvWidget = new KeyValueWidget(&kv);
        grid->addWidget(kvWidget, 1, 0);
        grid->addWidget(new KeyValueTableWidget(pairs), 1, 1);
        auto *multi = new MultilineKeyValueTable();
        multi->addPair("Subject", "S-014");
        multi->addPair("Notes", "Sitting, eyes closed\nNo medication");
        grid->addWidget(multi, 1, 2);
        window.resize(1200, 380);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Row 2 renamed to an existing key shows the red clash in the picture, and focus on row 1
        // shows its delete button.
        kvWidget->keyEditors().at(2)->setPlainText("Operator"); // a clash, shown red
        focusIn(kvWidget->valueEditors().at(1));
        // saveScreenshots stores pictures of the window under the given name and reports whether
        // it succeeded.
        QVERIFY(krtest::saveScreenshots(&window, "extras-keyvalue"));
    }

    // Both key/value files saved over a file set up as users set it up: the
    // bytes and the mode of the file reached, the link still a link; a
    // read-only file is left as it was; nothing is left beside the file.
    void savedOverASetUpFile_data()
    {
        QTest::addColumn<bool>("table"); // the table's text file, else the XML file
        QTest::addColumn<int>("setup");
        // Each set-up that krtest::fileSetups returns gives one row for the XML file and one for
        // the table's text file, with the set-up's name in the tag.
        const auto setups = krtest::fileSetups();
        for (const auto &setup : setups) {
            QTest::addRow("xml file, %s", setup.first) << false << int(setup.second);
            QTest::addRow("table file, %s", setup.first) << true << int(setup.second);
        }
    }
    void savedOverASetUpFile()
    {
        QFETCH(bool, table);
        QFETCH(int, setup);
        QTemporaryDir dir;
        // The file sits in its own items folder, so the fresh file written beside it for the
        // expected bytes stays out of the folder listing.
        const QString folder = dir.filePath(QStringLiteral("items"));
        const QByteArray earlier =
            table ? QByteArray("a\n1\n") : QByteArray("<items><item><key>a</key><value>1</value></item></items>");
        const krtest::SetUpFile file(krtest::FileSetup(setup), folder,
                                     table ? QStringLiteral("pairs.txt") : QStringLiteral("items.xml"), earlier);
        KR_VERIFY_SETUP(file);
        QByteArray expected;
        if (table) {
            KeyValueTableWidget widget(file.path);
            QCOMPARE(widget.items(), Items({{"a", "1"}}));
            // Editing a value cell saves the text file at once, as in tableEdits, so no explicit
            // save is needed.
            widget.table()->item(0, 1)->setText(QStringLiteral("22"));
            expected = "a\n22\n";
        } else {
            KeyValueFile kv(file.path, true, false);
            QCOMPARE(kv.items(), Items({{"a", "1"}}));
            kv.setValue(QStringLiteral("a"), QStringLiteral("22"));
            // save() succeeds exactly when the set-up file is writable.
            QCOMPARE(kv.save(), file.writable());
            // The expected XML bytes come from saving the same single pair to a fresh file, so the
            // check does not depend on a hand-written copy of the format.
            KeyValueFile fresh(dir.filePath(QStringLiteral("fresh.xml")), false, false);
            fresh.setValue(QStringLiteral("a"), QStringLiteral("22"));
            QVERIFY(fresh.save());
            expected = contents(fresh.getFilename());
        }
        // A file that cannot be written must still hold its earlier bytes.
        file.verifyWritten(file.writable() ? expected : earlier);
        QCOMPARE(krtest::allEntries(folder), QStringList{QFileInfo(file.path).fileName()});
        // The folder of file.real() must hold no hidden entries, so a temporary dot-named file
        // left where the write went would fail the test.
        QCOMPARE(krtest::hiddenEntries(QFileInfo(file.real()).absolutePath()), QStringList());
    }
};

KR_TEST_MAIN(TestKeyValue)
#include "tst_keyvalue.moc"
