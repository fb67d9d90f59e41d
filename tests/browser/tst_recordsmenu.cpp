// The records menu: its entries per item, copy, rename, folder creation, cut
// and paste, the name dialog, and failures of the file operations.
#include "KrFileFaults.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ModalScript.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"
#include "browser/FilenameDialog.h"
#include "browser/RecordsMenu.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "records/RecordFileGroup.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

#include <sys/stat.h>

#include <memory>

using Snapshot = QMap<QString, QByteArray>;

namespace {

// Each separator action appears as this mark in the expected lists, so the position of every
// separator is checked along with the entry texts in one QCOMPARE.
const QString kSeparator = QStringLiteral("—");

// Walks the actions in menu order and returns one string per action: the mark for a separator, the
// action's text otherwise.
QStringList entryTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << (action->isSeparator() ? kSeparator : action->text());
    return texts;
}

// Returns the first action whose text equals the given one exactly, or null. trigger() turns the
// null into false, so a missing entry fails a QVERIFY and nothing dereferences a null action.
QAction *entry(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The snapshot with paths renamed: a key equal to a map key, or below it,
// gets the mapped prefix.
Snapshot renamed(const Snapshot &snapshot, const QMap<QString, QString> &renames)
{
    // The result is rebuilt key by key rather than edited in place, because changing a QMap key
    // means removing and inserting.
    Snapshot result;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        QString key = it.key();
        // Every rename is tried in turn against the key as already changed, so renames whose
        // targets match another map key would chain. Example: with {"Study" → "Studies"},
        // "Study/Deep/Deeper/deep.edf" becomes "Studies/Deep/Deeper/deep.edf", while "Study2/x" is
        // left alone because only a following '/' counts.
        for (auto r = renames.cbegin(); r != renames.cend(); ++r) {
            if (key == r.key())
                key = r.value();
            else if (key.startsWith(r.key() + '/'))
                key = r.value() + key.mid(r.key().size());
        }
        // Two keys that rename to the same path collapse into one entry, and the one inserted
        // later keeps its value.
        result.insert(key, it.value());
    }
    return result;
}

// qobject_cast yields null for any other modal window, such as a message box. The warning names
// what appeared instead, so a script that fell out of step shows in the log, and the calling step
// then does nothing.
FilenameDialog *nameDialog(QWidget *window)
{
    auto *dialog = qobject_cast<FilenameDialog *>(window);
    if (!dialog)
        qWarning() << "expected the name dialog, got" << window;
    return dialog;
}

// Steps for the name dialog: type a name and press "Ок", or press "Отмена".
ModalScript::Step typeName(const QString &text)
{
    // The text is captured by value because the step runs later, when the dialog is modal and
    // typeName has long returned.
    return [text](QWidget *window) {
        if (FilenameDialog *dialog = nameDialog(window)) {
            dialog->lineEdit()->setText(text);
            // OK goes through the dialog's own check. When the name is refused, the dialog stays
            // open and the next scripted step receives it again, as
            // renameOntoATakenNameKeepsTheDialogOpen relies on.
            dialog->okButton()->click();
        }
    };
}

ModalScript::Step cancelName()
{
    return [](QWidget *window) {
        if (FilenameDialog *dialog = nameDialog(window))
            dialog->cancelButton()->click();
    };
}

} // namespace

// Each private slot runs against a fresh fixture made in init(). The harness base supplies the
// table, item lookup by relative path and the snapshot of the disk that the tests compare before
// and after an operation.
class TestRecordsMenu : public QObject, RecordsTableHarness
{
    Q_OBJECT

    // A plain click on the item, as a right click on an unselected item does.
    void clickItem(const QString &relative)
    {
        // item() returns null for a path with no tree item; the tests rely on that to check that
        // an item is gone.
        BaseItem *target = item(relative);
        // QVERIFY2 returns only from this helper, not from the calling test, so the caller goes on
        // after a failure is recorded.
        QVERIFY2(target, qPrintable(relative));
        // Emitting the tree's signal directly runs the table's click handling without a mouse
        // event or a visible window.
        emit table->tree->itemClicked(target, 0);
    }

    // Builds the menu for the item (null for empty space) and triggers an entry.
    bool trigger(BaseItem *target, const QString &text)
    {
        // The menu lives on the stack. The triggered handler runs synchronously while the menu
        // still exists, so any modal dialog it opens must already be answered by a ModalScript or
        // ScriptedDialogs made before the call.
        RecordsMenu menu(target, table.get());
        QAction *action = entry(menu, text);
        if (!action)
            return false;
        // trigger() emits triggered synchronously; when it returns, the operation and its dialogs
        // are finished.
        action->trigger();
        return true;
    }

    QString folderOf(const QString &relative) const
    {
        // Returns the folder part with its trailing slash, so callers append a name directly.
        // Example: "Copies/B.edf" gives "Copies/", and "a.edf" gives an empty string.
        const qsizetype slash = relative.lastIndexOf('/');
        return slash < 0 ? QString() : relative.left(slash + 1);
    }

private slots:
    void initTestCase()
    {
        // Done once for the whole case; every later widget and screenshot is made under this look
        // and the light theme.
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
    }

    void init()
    {
        // A new fixture for every test function and data row, so no row sees another's renames or
        // permission changes.
        fixture = std::make_unique<RecordsFixture>();
        // Set before makeTable() so the table built from the fixture shows three segments under
        // Study/x.EDF, at 0, 40 and 80. The tests address the second one as "Study/x.EDF/40".
        fixture->summaries["Study/x.EDF"] = {"Petrov P.", "after load",
                                             segmentsNamed({"Отрезок 1", "Отрезок 2", "Отрезок 3"}, {0, 40, 80})};
        // Copies holds two whole records, B and f, and one whose name contains "%1". Each file's
        // content is its own path, so a snapshot comparison shows which file ended up where.
        for (const char *file : {"Copies/B.edf", "Copies/B.edf.settings", "Copies/B.log", "Copies/B-bp.csv",
                                 "Copies/f.edf", "Copies/f.edf.settings", "Copies/f.log", "Copies/f-bp.csv",
                                 "Copies/%1 x.edf", "Copies/%1 x.edf.settings"})
            fixture->write(file, "content of " + QString(file).toUtf8());
    }

    void cleanup()
    {
        // Restores owner read, write and execute on the folders failuresAreReported makes
        // read-only, and clears the immutable flag it sets on a.log. Otherwise the next test's
        // fixture would meet them still locked.
        for (const char *folder : {"Архив", "Study"})
            QFile::setPermissions(fixture->path(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        krtest::setImmutable(fixture->path("a.log"), false);
        release();
    }

    void entriesPerItemKind_data()
    {
        // "" names the item of the records folder itself, while "-" means no item at all.
        QTest::addColumn<QString>("target");  // "-" for empty space
        QTest::addColumn<QString>("clicked"); // the item clicked before the menu opens, or ""
        QTest::addColumn<bool>("somethingCut");
        QTest::addColumn<QStringList>("entries");
        const QString cut = "Вырезать", paste = "Вставить", exportZip = "Экспорт выбранных в .zip",
                      importZip = "Импорт из .zip";
        const QStringList record = {"Добавить отрезок", kSeparator,      "Показать в проводнике",
                                    "Копировать",       "Переименовать", "Удалить"};
        const QStringList folder = {"Создать папку", kSeparator,        "Показать в проводнике",
                                    "Переименовать", "Добавить запись", "Удалить"};
        const QStringList root = {"Создать папку", kSeparator, "Добавить запись"};
        // Rows differ only by the cut state: "Вставить" appears after "Вырезать" only while
        // cutItems is not empty.
        QTest::newRow("record") << "a.edf"
                                << "a.edf" << false << record + QStringList{cut, kSeparator, exportZip};
        QTest::newRow("record, something cut")
            << "a.edf"
            << "a.edf" << true << record + QStringList{cut, paste, kSeparator, exportZip};
        // A folder adds "Импорт из .zip" after the export entry, which a record never shows.
        QTest::newRow("folder") << "Study"
                                << "Study" << false << folder + QStringList{cut, kSeparator, exportZip, importZip};
        QTest::newRow("folder, something cut")
            << "Study"
            << "Study" << true << folder + QStringList{cut, paste, kSeparator, exportZip, importZip};
        // The root row has a.edf clicked yet still offers no cut entry.
        QTest::newRow("root") << ""
                              << "a.edf" << false << root + QStringList{kSeparator, exportZip, importZip};
        // In the root row with something cut, nothing is clicked, yet paste is offered.
        QTest::newRow("root, something cut")
            << ""
            << "" << true << root + QStringList{paste, kSeparator, exportZip, importZip};
        // A segment of a record with three segments gets "Удалить отрезок"; the only segment of
        // a.b.edf does not get it.
        QTest::newRow("segment of a record with three")
            << "Study/x.EDF/40"
            << "Study/x.EDF/40" << false << QStringList{"Удалить отрезок", cut, kSeparator, exportZip};
        // Here the cut item is a.b.edf itself, and the row expects no paste on its own segment.
        QTest::newRow("the only segment, something cut: no paste")
            << "a.b.edf/0"
            << "a.b.edf/0" << true << QStringList{cut, kSeparator, exportZip};
        // On empty space, cut is offered only while something is selected. With nothing selected
        // the list starts with a separator.
        QTest::newRow("empty space, something selected") << "-"
                                                         << "a.edf" << false << QStringList{cut, kSeparator, exportZip};
        QTest::newRow("empty space, something cut: no paste") << "-"
                                                              << "" << true << QStringList{kSeparator, exportZip};
    }
    void entriesPerItemKind()
    {
        QFETCH(QString, target);
        QFETCH(QString, clicked);
        QFETCH(bool, somethingCut);
        QFETCH(QStringList, entries);
        makeTable();
        // cutItems is filled directly, so the menu is built against a cut set without going
        // through the cut entry.
        if (somethingCut)
            table->cutItems.insert(item("a.b.edf"));
        // The click selects the item first, as a right click on an unselected item would.
        if (!clicked.isEmpty())
            clickItem(clicked);
        RecordsMenu menu(target == "-" ? nullptr : item(target), table.get());
        QCOMPARE(entryTexts(menu), entries);
    }

    void copyGivesEveryMemberTheNextFreeName_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("present"); // files written before the copy
        QTest::addColumn<QString>("copyBase");
        // B (1) is taken by two files, so the copy moves on to B (2).
        QTest::newRow("beside B (1)") << "Copies/B.edf" << QStringList{"Copies/B (1).edf", "Copies/B (1).edf.settings"}
                                      << "B (2)";
        // A single left-over file, differing in case and suffix, blocks "B (1)" for the whole
        // copy.
        QTest::newRow("a left-over member alone takes the name")
            << "Copies/B.edf" << QStringList{"Copies/b (1).LOG"} << "B (2)";
        QTest::newRow("first free name") << "Copies/B.edf" << QStringList{} << "B (1)";
        // The base "f" also occurs inside ".edf". Only the leading base may be replaced, giving "f
        // (1).edf" and not "f (1).ed(1)".
        QTest::newRow("the base name also inside the suffix") << "Copies/f.edf" << QStringList{} << "f (1)";
        // The copy's name is expected to keep "%1" literally.
        QTest::newRow("a name holding %1") << "Copies/%1 x.edf" << QStringList{} << "%1 x (1)";
        // The files of a.b.edf share the prefix "a" but belong to another record and must not be
        // copied.
        QTest::newRow("a and a.b kept apart") << "a.edf" << QStringList{} << "a (1)";
    }
    void copyGivesEveryMemberTheNextFreeName()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, present);
        QFETCH(QString, copyBase);
        // Written before makeTable() so both the tree and the copy's name search see them.
        for (const QString &file : present)
            fixture->write(file, "already there");
        makeTable();
        const Snapshot before = fixture->snapshot();
        // The group is read from the original record before the copy. Its names() give the member
        // files, and baseName() their common leading part.
        const RecordFileGroup group(fixture->path(record));
        // Collects message boxes instead of showing them. An empty list afterwards means the copy
        // raised no warning.
        ScriptedDialogs dialogs;
        QVERIFY(trigger(item(record), "Копировать"));

        Snapshot expected = before;
        // Each member keeps its suffix behind the new base, with the original's content. Example:
        // "B.edf.settings" with base "B" and copyBase "B (1)" becomes "Copies/B (1).edf.settings".
        for (const QString &name : group.names())
            expected.insert(folderOf(record) + copyBase + name.mid(group.baseName().size()),
                            before.value(folderOf(record) + name));
        QCOMPARE(fixture->snapshot(), expected);
        QVERIFY(dialogs.boxes.isEmpty());
        const QString copyRecord = folderOf(record) + copyBase + ".edf";
        BaseItem *copy = item(copyRecord);
        QVERIFY(copy);
        QCOMPARE(copy->text(0), copyBase);
        // The copy shows up neither selected nor checked, and the original item stays in the tree.
        QVERIFY(!copy->isSelected() && !copy->isBoxChecked());
        QVERIFY(item(record));
    }

    void renameRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("members"); // relative to the record's folder
        // Only the leading "f" is replaced, even though "f" also occurs inside ".edf".
        QTest::newRow("f to g: only the leading name changes")
            << "Copies/f.edf"
            << "g" << QStringList{"f.edf", "f.edf.settings", "f.log"};
        // The a.b.* files share the prefix "a" but are not members, so they keep their names.
        QTest::newRow("a renamed, a.b kept apart")
            << "a.edf"
            << "z" << QStringList{"a.edf", "a.edf.settings", "a.log",     "a.tdf",
                                  "a.cnd", "a.pdf",          "a.raw.bdf", "a.raw.bdf.settings"};
        QTest::newRow("suffix in capitals") << "Study/x.EDF"
                                            << "y" << QStringList{"x.EDF", "x.EDF.settings", "x.LOG", "x.tdf"};
        QTest::newRow("to a Cyrillic name") << "Архив/bx.edf"
                                            << "Запись Ёж" << QStringList{"bx.edf", "bx.edf.settings"};
        // A rename that changes only the case must still rename every member on disk.
        QTest::newRow("only the case changes") << "Copies/B.edf"
                                               << "b" << QStringList{"B.edf", "B.edf.settings", "B.log"};
    }
    void renameRecord()
    {
        QFETCH(QString, record);
        QFETCH(QString, typed);
        QFETCH(QStringList, members);
        makeTable();
        // The click selects the record, so the rename's effect on the selection can be checked
        // afterwards.
        clickItem(record);
        const Snapshot before = fixture->snapshot();
        // completeBaseName drops only the last suffix. "Study/x.EDF" gives "x", so
        // "x.EDF.settings" with typed "y" maps to "Study/y.EDF.settings".
        const QString oldBase = QFileInfo(record).completeBaseName();
        QMap<QString, QString> renames;
        for (const QString &member : members)
            renames.insert(folderOf(record) + member, folderOf(record) + typed + member.mid(oldBase.size()));
        ScriptedDialogs dialogs;
        ModalScript script({typeName(typed)});
        // Emptied here so only what the rename emits is checked below.
        payloads.clear();
        QVERIFY(trigger(item(record), "Переименовать"));

        // Zero steps left shows the name dialog really opened exactly as often as scripted.
        QCOMPARE(script.stepsLeft(), 0);
        QCOMPARE(fixture->snapshot(), renamed(before, renames));
        QVERIFY(dialogs.boxes.isEmpty());
        const QString newRecord = renames.value(record);
        BaseItem *renamedItem = item(newRecord);
        QVERIFY(renamedItem);
        QCOMPARE(renamedItem->text(0), typed);
        // After the rename, nothing is selected or checked, and the emitted payloads include an
        // empty list.
        QVERIFY(!renamedItem->isSelected() && table->checkedFiles.isEmpty());
        QVERIFY(payloads.contains(QStringList()));
    }

    void renameOntoATakenNameKeepsTheDialogOpen()
    {
        makeTable();
        const Snapshot before = fixture->snapshot();
        ScriptedDialogs dialogs;
        QString textAfterWarnings;
        // "a.b" is taken by another record, and "a" is the record's own current name; both are
        // refused. The third step reads the text left in the still open dialog and cancels.
        ModalScript script({typeName("a.b"), typeName("a"), [&textAfterWarnings](QWidget *window) {
                                if (FilenameDialog *dialog = nameDialog(window)) {
                                    textAfterWarnings = dialog->lineEdit()->text();
                                    dialog->cancelButton()->click();
                                }
                            }});
        QVERIFY(trigger(item("a.edf"), "Переименовать"));
        QCOMPARE(script.stepsLeft(), 0);
        // One warning per refused name, both with the same title and text.
        QCOMPARE(dialogs.boxes.size(), 2);
        for (const ScriptedDialogs::Box &box : std::as_const(dialogs.boxes)) {
            QCOMPARE(box.title, QString("Папка с таким именем уже существует"));
            QCOMPARE(box.text, QString("Задайте уникальное имя для папки"));
        }
        QCOMPARE(textAfterWarnings, QString("a")); // still open with the text typed last
        // Nothing is renamed, and the item keeps its text.
        QCOMPARE(fixture->snapshot(), before);
        QCOMPARE(item("a.edf")->text(0), QString("a"));
    }

    void renameFolderKeepsItsContent()
    {
        makeTable();
        const Snapshot before = fixture->snapshot();
        // Taken before the rename so the moved folder can be checked to show the same children.
        const QStringList children = childTexts(item("Study"));
        ModalScript script({typeName("Studies")});
        QVERIFY(trigger(item("Study"), "Переименовать"));
        // Every path below Study moves with the folder, down to Study/Deep/Deeper.
        QCOMPARE(fixture->snapshot(), renamed(before, {{"Study", "Studies"}}));
        QVERIFY(!item("Study"));
        QVERIFY(item("Studies"));
        QCOMPARE(item("Studies")->text(0), QString("Studies"));
        QCOMPARE(childTexts(item("Studies")), children);
        QVERIFY(item("Studies/Deep/Deeper/deep.edf"));
    }

    void filenameDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("suffix");
        // An empty chosen name also means the result is Rejected, since a refused OK leaves the
        // dialog unaccepted.
        QTest::addColumn<QString>("chosen");       // empty when refused
        QTest::addColumn<QString>("warningTitle"); // empty when accepted
        const QString invalid = "Invalid name";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "Название папки не может быть пустым";
        // The typed text is checked with the suffix added, so "a" is tested as "a.edf".
        QTest::newRow("existing record") << "a"
                                         << ".edf"
                                         << ""
                                         << "Папка с таким именем уже существует";
        QTest::newRow("existing folder") << "Deep"
                                         << ""
                                         << ""
                                         << "Папка с таким именем уже существует";
        // A leading dot and blanks at either end are refused with the same "Invalid name" warning.
        QTest::newRow(".hidden") << ".hidden"
                                 << ""
                                 << "" << invalid;
        QTest::newRow("leading blank") << " x"
                                       << ""
                                       << "" << invalid;
        QTest::newRow("trailing blank") << "x "
                                        << ".edf"
                                        << "" << invalid;
        QTest::newRow("Cyrillic accepted") << "Новая папка Ёё"
                                           << ""
                                           << "Новая папка Ёё"
                                           << "";
        // Dots inside the text are kept, and the suffix is appended after them in the chosen name.
        QTest::newRow("with the suffix") << "2024.03.01-10.15.30.124"
                                         << ".edf"
                                         << "2024.03.01-10.15.30.124.edf"
                                         << "";
    }
    void filenameDialog()
    {
        QFETCH(QString, text);
        QFETCH(QString, suffix);
        QFETCH(QString, chosen);
        QFETCH(QString, warningTitle);
        ScriptedDialogs dialogs;
        // The dialog is never executed. Clicking OK runs its check directly, and any warning goes
        // to ScriptedDialogs.
        FilenameDialog dialog(QDir(fixture->root() + "Study"), "initial", suffix);
        dialog.lineEdit()->setText(text);
        dialog.okButton()->click();
        QCOMPARE(dialog.chosenName(), chosen);
        QCOMPARE(dialog.result(), chosen.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(dialogs.boxes.size(), warningTitle.isEmpty() ? 0 : 1);
        if (!warningTitle.isEmpty())
            QCOMPARE(dialogs.boxes.first().title, warningTitle);
    }

    void filenameDialogInput()
    {
        FilenameDialog dialog(QDir(fixture->root()), "Новая папка", QString());
        // It must be shown and exposed, or focus and selection are not meaningful.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.lineEdit()->text(), QString("Новая папка"));
        // The proposal comes fully selected, so typing replaces it.
        QCOMPARE(dialog.lineEdit()->selectedText(), QString("Новая папка"));
        QVERIFY(dialog.lineEdit()->hasFocus());
        dialog.lineEdit()->clear();
        // The slash, backslash, '*', '?' and ':' are expected to be dropped as they are typed.
        QTest::keyClicks(dialog.lineEdit(), "a/b\\c*?:");
        // keyClicks takes single-byte chars and cannot deliver a Cyrillic letter, so the letter is
        // sent as event text with no key code.
        QTest::sendKeyEvent(QTest::Click, dialog.lineEdit(), Qt::Key_unknown, QString("Ж"), Qt::NoModifier);
        QTest::keyClicks(dialog.lineEdit(), "_-. 1");
        // Letters, the Cyrillic letter, underscore, dash, dot, blank and digit are all kept.
        QCOMPARE(dialog.lineEdit()->text(), QString("abcЖ_-. 1"));
        dialog.cancelButton()->click();
        // After a cancel, the dialog is rejected and has no chosen name.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.chosenName().isEmpty());
    }

    void createFolder_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("typed"); // empty: keep the proposal
        // An empty parent means the records folder, and an empty typed text accepts the proposal
        // as it is.
        QTest::newRow("in the records folder, proposed name") << ""
                                                              << "";
        QTest::newRow("in a folder") << "Study"
                                     << "Пациенты 2024";
    }
    void createFolder()
    {
        QFETCH(QString, parent);
        QFETCH(QString, typed);
        makeTable();
        QString proposal;
        ModalScript script({[&](QWidget *window) {
            if (FilenameDialog *dialog = nameDialog(window)) {
                // The proposal is read before any typing, for the check below.
                proposal = dialog->lineEdit()->text();
                if (!typed.isEmpty())
                    dialog->lineEdit()->setText(typed);
                dialog->okButton()->click();
            }
        }});
        QVERIFY(trigger(item(parent), "Создать папку"));
        QCOMPARE(proposal, QString("Новая папка"));
        // Example: parent "Study" and typed "Пациенты 2024" give "Study/Пациенты 2024". With an
        // empty parent and no typed text, the path is the proposal alone.
        const QString created = (parent.isEmpty() ? QString() : parent + '/') + (typed.isEmpty() ? proposal : typed);
        QVERIFY(QFileInfo(fixture->path(created)).isDir());
        // The new item must be a folder item, not only any tree item.
        QVERIFY(dynamic_cast<FolderItem *>(item(created)));
    }

    void cutAndPaste_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("pasteOn");
        QTest::addColumn<int>("cutCount");
        QTest::addColumn<QStringList>("moved");   // relative paths that move on disk
        QTest::addColumn<QString>("destination"); // folder they land in ("" the records folder)
        QTest::addColumn<bool>("refused");
        const QStringList xGroup = {"Study/x.EDF", "Study/x.EDF.settings", "Study/x.LOG", "Study/x.tdf"};
        // A record and one of its segments count as one cut item. All four member files then move.
        QTest::newRow("a record and one of its segments, onto a record")
            << QStringList{"Study/x.EDF", "Study/x.EDF/40"} << "Архив/bx.edf" << 1 << xGroup << "Архив" << false;
        // A segment cut alone moves its whole record, here into the records folder.
        QTest::newRow("a segment alone stands for its record")
            << QStringList{"Study/x.EDF/40"} << "" << 1 << xGroup << "" << false;
        QTest::newRow("a folder onto a folder")
            << QStringList{"Study/Deep"} << "Архив" << 1 << QStringList{"Study/Deep"} << "Архив" << false;
        // The record is already inside the cut folder, so only the folder moves.
        QTest::newRow("a folder and a record inside it, onto a folder")
            << QStringList{"Study", "Study/x.EDF"} << "Архив" << 1 << QStringList{"Study"} << "Архив" << false;
        // Pasting into the folder that already holds the record moves nothing and raises no box.
        QTest::newRow("a record into the folder that holds it")
            << QStringList{"Study/x.EDF"} << "Study" << 1 << QStringList{} << "Study" << false;
        // Both the own-child and the onto-itself cases are refused with one message and leave the
        // disk as it was.
        QTest::newRow("a folder into its own child")
            << QStringList{"Study"} << "Study/Deep" << 1 << QStringList{} << "" << true;
        QTest::newRow("a folder onto itself") << QStringList{"Study"} << "Study" << 1 << QStringList{} << "" << true;
    }
    void cutAndPaste()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, pasteOn);
        QFETCH(int, cutCount);
        QFETCH(QStringList, moved);
        QFETCH(QString, destination);
        QFETCH(bool, refused);
        makeTable();
        const Snapshot before = fixture->snapshot();
        // Clears the selection made by makeTable() so only the listed items are selected when
        // cutting.
        table->tree->clearSelection();
        for (const QString &relative : selected)
            item(relative)->setSelected(true);
        ScriptedDialogs dialogs;
        QVERIFY(trigger(item(selected.first()), "Вырезать"));
        QCOMPARE(table->cutItems.size(), cutCount);
        // Cutting only marks the items; the files move at paste time.
        QCOMPARE(fixture->snapshot(), before); // nothing moves yet

        // The records folder, given as "", is not clicked.
        if (!pasteOn.isEmpty())
            clickItem(pasteOn); // the right click on an unselected item
        QVERIFY(trigger(item(pasteOn), "Вставить"));
        // The cut set is emptied by the paste, whether it is refused or not.
        QVERIFY(table->cutItems.isEmpty());
        if (refused) {
            QCOMPARE(dialogs.boxes.size(), 1);
            QVERIFY2(dialogs.boxes.first().text.contains("cannot be moved into itself"),
                     qPrintable(dialogs.boxes.first().text));
            QCOMPARE(fixture->snapshot(), before);
            // A refused paste also leaves the subtree in the tree.
            QVERIFY(item("Study/Deep/Deeper/deep.edf"));
            return;
        }
        QVERIFY(dialogs.boxes.isEmpty());
        QMap<QString, QString> renames;
        // The new path is the destination plus the last part of the old one. Example:
        // "Study/x.EDF.settings" pasted into "Архив" becomes "Архив/x.EDF.settings".
        for (const QString &path : moved)
            renames.insert(path, (destination.isEmpty() ? QString() : destination + '/') +
                                     path.mid(path.lastIndexOf('/') + 1));
        QCOMPARE(fixture->snapshot(), renamed(before, renames));
        // Uses the first moved path's new place, or the first selected item when nothing moves, as
        // in the row that pastes into the record's own folder.
        const QString landed = renames.value(moved.value(0), selected.first());
        QVERIFY2(item(landed), qPrintable(landed));
        QCOMPARE(item(landed)->parent(), item(destination));
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("boxTitle");
        QTest::newRow("copy into a read-only folder") << "copy"
                                                      << "Copy record";
        QTest::newRow("rename with a member that cannot move") << "rename"
                                                               << "Rename";
        QTest::newRow("paste with a member that cannot move") << "paste"
                                                              << "Paste";
        QTest::newRow("folder in a read-only folder") << "create folder"
                                                      << "Create folder";
    }
    void failuresAreReported()
    {
        QFETCH(QString, operation);
        QFETCH(QString, boxTitle);
        makeTable();
        QStringList itemsBefore;
        // Each folder's children are recorded so the tree can be checked against itself after the
        // failure.
        for (const char *folder : {"", "Архив", "Study"})
            itemsBefore << childTexts(item(folder));
        if (operation == "rename" || operation == "paste") {
            // An immutable a.log is a member of record a that cannot be renamed or moved. The row
            // is skipped where the flag cannot be set.
            if (!krtest::setImmutable(fixture->path("a.log"), true))
                QSKIP("cannot make a file immutable here");
        }
        const Snapshot before = fixture->snapshot();
        // Kept alive until the end of the test, so it covers the whole operation.
        krtest::ObeyFilePermissions obey;
        ScriptedDialogs dialogs;
        ModalScript script;
        if (operation == "copy") {
            // Without write permission on Архив, no copy can be created there.
            QVERIFY(QFile::setPermissions(fixture->path("Архив"), QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(trigger(item("Архив/bx.edf"), "Копировать"));
        } else if (operation == "rename") {
            script.add(typeName("z"));
            QVERIFY(trigger(item("a.edf"), "Переименовать"));
        } else if (operation == "paste") {
            table->tree->clearSelection();
            item("a.edf")->setSelected(true);
            // Cut and paste go through the menu, as a user would do them.
            QVERIFY(trigger(item("a.edf"), "Вырезать"));
            QVERIFY(trigger(item("Study/Deep"), "Вставить"));
        } else {
            // Study loses write permission, so the new folder cannot be created in it.
            QVERIFY(QFile::setPermissions(fixture->path("Study"), QFile::ReadOwner | QFile::ExeOwner));
            script.add(typeName("New"));
            QVERIFY(trigger(item("Study"), "Создать папку"));
        }
        // One box per failure, titled after the operation.
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, boxTitle);
        // Even though the other members of a could move, none of them did.
        QCOMPARE(fixture->snapshot(), before); // all or nothing: no copy, no half-moved record
        // The tree shows the disk again.
        QStringList itemsAfter;
        for (const char *folder : {"", "Архив", "Study"})
            itemsAfter << childTexts(item(folder));
        // The tree is rebuilt from the disk, showing the same children as before the failure.
        QCOMPARE(itemsAfter, itemsBefore);
    }

    void otherEntries()
    {
        makeTable();
        RecordingLauncher launcher;
        // For a record, the opened location is its folder Study; for a folder, it is the folder
        // itself.
        QVERIFY(trigger(item("Study/x.EDF"), "Показать в проводнике"));
        QVERIFY(trigger(item("Study/Deep"), "Показать в проводнике"));
        QCOMPARE(launcher.urls, (QList<QUrl>{QUrl::fromLocalFile(fixture->path("Study")),
                                             QUrl::fromLocalFile(fixture->path("Study/Deep"))}));

        QList<RecordSegment> added;
        QList<int> removedAt;
        // The lambdas capture locals by reference. They stay connected until the table is
        // released, after this test's locals are gone.
        connect(table.get(), &RecordsTableWidget::segmentAdded, this, [&](RecordSegment s) { added << s; });
        connect(table.get(), &RecordsTableWidget::segmentRemovedAt, this, [&](int i) { removedAt << i; });
        QVERIFY(trigger(item("Study/x.EDF"), "Добавить отрезок"));
        QCOMPARE(added.size(), 1);
        // Three segments plus the added one.
        QCOMPARE(item("Study/x.EDF")->childCount(), 4);
        QVERIFY(trigger(item("Study/x.EDF/40"), "Удалить отрезок"));
        // The segment at 40 is the second of 0, 40 and 80, hence index 1.
        QCOMPARE(removedAt, QList<int>{1});

        ScriptedDialogs dialogs(false);
        clickItem("Архив/bx.edf");
        // The delete goes through a box titled "Remove records" whose text names the record's
        // base, "bx".
        QVERIFY(trigger(item("Архив/bx.edf"), "Удалить"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QString("Remove records"));
        QVERIFY(dialogs.boxes.first().text.contains("bx"));
    }

    // Through a right click: the menu opens where the click was, and
    // "Добавить запись" reaches the table's signal with the folder.
    void rightClickOpensTheMenu()
    {
        makeTable();
        // The table must be shown so visualItemRect gives real geometry and the menu actually pops
        // up.
        QVERIFY(showTable());
        QStringList folders;
        connect(table.get(), &RecordsTableWidget::onAddRecord, this, [&folders](QString f) { folders << f; });
        QPoint menuAt;
        ModalScript script({[&menuAt](QWidget *window) {
            auto *menu = qobject_cast<QMenu *>(window);
            if (!menu)
                return;
            // The position is read while the menu is still up.
            menuAt = menu->pos();
            QAction *add = entry(*menu, "Добавить запись");
            // The menu is hidden first to end its modal run; the action is then triggered by hand.
            menu->hide();
            if (add)
                add->trigger();
        }});
        // The click point is at the centre of the folder's row, in viewport coordinates.
        const QRect rect = table->tree->visualItemRect(item("Архив"));
        emit table->tree->customContextMenuRequested(rect.center());
        QCOMPARE(script.stepsLeft(), 0);
        // "Добавить запись" passes the absolute path of the folder clicked, not the records
        // folder.
        QCOMPARE(folders, QStringList{fixture->path("Архив")});
        // The menu opens at the click point mapped from the viewport to global coordinates.
        QCOMPARE(menuAt, table->tree->viewport()->mapToGlobal(rect.center()));
    }

    // What stands at a name of a record's files without being one of them
    // (another program's pipe at its log's name, a link to a device at its
    // table's name) is neither read, copied nor moved: a copy or a paste of
    // the record leaves it as it is, and one message says which name and why.
    void copyAndPasteLeaveOutWhatIsNoFileOfTheRecord_data()
    {
        // The entries are named in English because the test switches the language first.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Example: for the copy, "Copies/f (1)" means the copied files are "Copies/f (1).edf" and
        // "Copies/f (1).edf.settings".
        QTest::addColumn<QString>("movedTo"); // where the record's files are afterwards, with their names
        QTest::newRow("copy") << "Copy"
                              << "Copy record"
                              << "The copy holds the record without these files: they are not files of the record "
                                 "and are not read."
                              << "Copies/f (1)";
        QTest::newRow("paste") << "Paste"
                               << "Paste"
                               << "These files are left as they are: they are not files of the record, and nothing "
                                  "of them is read or followed."
                               << "Study/f";
    }
    void copyAndPasteLeaveOutWhatIsNoFileOfTheRecord()
    {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, movedTo);
        LanguageContext::setLanguage("en_US");
        // The guard restores "ru_RU" when the test returns, also when a QCOMPARE returns early.
        const auto russian = qScopeGuard([] { LanguageContext::setLanguage("ru_RU"); });
        const QString pipe = fixture->path("Copies/f.log");
        const QString device = fixture->path("Copies/f.cnd");
        QVERIFY(QFile::remove(pipe));
        // mkfifo returns 0 on success. The FIFO takes the place of the ordinary log file removed
        // just before.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        // f.cnd becomes a symbolic link to /dev/null.
        QVERIFY(QFile::link("/dev/null", device));
        makeTable();
        const Snapshot before = fixture->snapshot();
        ScriptedDialogs dialogs;
        bool shot = false;
        // Saves a screenshot of the box, named after the entry; the test later requires that this
        // worked.
        dialogs.onBox = [&shot, entry](QMessageBox *box) {
            shot = krtest::saveScreenshots(box, entry.toLower() + "-left-out");
        };
        if (entry == "Copy") {
            QVERIFY(trigger(item("Copies/f.edf"), entry));
        } else {
            // The record is put in the cut set directly, so the paste onto Study is the only
            // operation.
            table->cutItems.insert(item("Copies/f.edf"));
            QVERIFY(trigger(item("Study"), entry));
        }

        Snapshot expected = before;
        // A paste removes the two moved files from Copies; a copy leaves them.
        if (entry == "Paste") {
            expected.remove("Copies/f.edf");
            expected.remove("Copies/f.edf.settings");
        }
        expected.insert(movedTo + ".edf", before.value("Copies/f.edf"));
        expected.insert(movedTo + ".edf.settings", before.value("Copies/f.edf.settings"));
        QCOMPARE(fixture->snapshot(), expected);
        // The pipe stays at its name, still neither a regular file nor a link.
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile() && !QFileInfo(pipe).isSymLink());
        QCOMPARE(QFileInfo(device).symLinkTarget(), QString("/dev/null"));
        // Nothing, not even a dangling link, is made at the new name for the log or the table.
        for (const char *suffix : {".log", ".cnd"})
            QVERIFY(!QFileInfo(fixture->path(movedTo + suffix)).exists() &&
                    !QFileInfo(fixture->path(movedTo + suffix)).isSymLink());
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, title);
        // The text is followed by a blank line, then one CRLF-separated line per left-out name
        // with its kind, the device before the pipe.
        QCOMPARE(dialogs.boxes.first().text, text + "\r\n\r\nCopies/f.cnd (a device)\r\nCopies/f.log (a pipe)");
        QVERIFY(shot);
        QVERIFY(item(movedTo + ".edf"));
    }

    void screenshots()
    {
        LanguageContext::setLanguage("en_US");
        // A record named by date with two segments, plus a.b.edf in the cut set, fill the record
        // menu for the picture.
        fixture->summaries["2024.03.01-10.15.30.123.edf"] = {"Сидоров С. В.", "Проба с нагрузкой",
                                                             segmentsNamed({"Segment 1", "Segment 2"}, {0, 150})};
        makeTable();
        table->resize(760, 860); // room for the menu beside the tree
        QVERIFY(showTable());
        // Collapsing the two folders keeps the rows to be clicked in view.
        item("Архив")->setExpanded(false);
        item("Copies")->setExpanded(false);
        QStringList written;
        // Each step saves a screenshot of the table under the given name, then closes the
        // popped-up window so the next menu request can run.
        auto grab = [this, &written](const QString &name) {
            return [this, &written, name](QWidget *window) {
                if (krtest::saveScreenshots(table.get(), name))
                    written << name;
                window->close();
            };
        };
        {
            ModalScript script({grab("records-menu-record"), grab("records-menu-folder")});
            // With something cut, both menus include "Вставить".
            table->cutItems.insert(item("a.b.edf"));
            for (const char *relative : {"2024.03.01-10.15.30.123.edf", "Study"}) {
                // Scrolling first makes sure the item has a visible rectangle to click.
                table->tree->scrollToItem(item(relative));
                emit table->tree->customContextMenuRequested(table->tree->visualItemRect(item(relative)).center());
            }
        }
        QCOMPARE(written, (QStringList{"records-menu-record", "records-menu-folder"}));

        ScriptedDialogs dialogs;
        // The warning box raised by the refused "a.b" is saved as well.
        dialogs.onBox = [&written](QMessageBox *box) {
            if (krtest::saveScreenshots(box, "filename-dialog-warning"))
                written << "filename-dialog-warning";
        };
        // Steps in order: save the dialog's picture, type the taken name "a.b" to raise the
        // warning, then cancel.
        ModalScript rename({[&written](QWidget *window) {
                                if (krtest::saveScreenshots(window, "filename-dialog"))
                                    written << "filename-dialog";
                            },
                            typeName("a.b"), cancelName()});
        QVERIFY(trigger(item("a.edf"), "Rename"));
        // Two menus, the dialog and its warning.
        QCOMPARE(written.size(), 4);
        // Sets the language back to "ru_RU" for the tests that follow.
        LanguageContext::setLanguage("ru_RU");
    }
};

KR_TEST_MAIN(TestRecordsMenu)
#include "tst_recordsmenu.moc"
