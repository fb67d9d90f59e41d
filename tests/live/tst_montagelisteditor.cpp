// The montage list editor over a montages folder: unique titles, the title
// dialog and its checks (a title is a file name inside the folder, nothing
// is ever written outside it), the saved file (the table over the shown
// montage, byte for byte), clone, remove, and the device's options.

#include "DeviceRig.h"
#include "KrFileFaults.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "core/RizevuCore.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"
#include "live/MontageListEditor.h"
#include "signal/montage/MontageList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one and differs from any file with content.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A temporary root holding an empty "Montages/" folder, and every file below
// the root.
struct Folder
{
    // The member `dir` is built before this body runs, so the temporary root already exists when
    // "Montages" is created inside it.
    Folder() { QDir(dir.path()).mkpath(QStringLiteral("Montages")); }
    // The trailing slash lets callers append a bare file name, as in montages() + title + ".xml".
    QString montages() const { return dir.path() + QStringLiteral("/Montages/"); }
    // Creates an empty montage file so titles count as taken; the QVERIFY inside a void helper
    // only returns from the helper, and the calling test fails on return.
    void touch(const QString &title) const
    {
        QFile f(montages() + title + QStringLiteral(".xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QStringList allFiles() const
    {
        QStringList files;
        // The walk covers the whole temporary root, hidden files and subfolders included, so a
        // file written beside "Montages/" (for a title such as "../x") still shows up.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(dir.path()).relativeFilePath(it.next());
        // Sorted, relative paths let tests compare against a literal list without caring about
        // directory order.
        files.sort();
        return files;
    }
    // QTemporaryDir removes the root and everything under it when the Folder goes out of scope.
    QTemporaryDir dir;
};

// Returns a new list the caller must hand on or delete; the default frequency of -1 is the value
// an empty montage reads back with.
MontageList *montage(const QString &title, const QList<MontageChannel> &channels, float frequency = -1)
{
    auto *list = new MontageList(QString(), false);
    list->setTitle(title);
    list->setChannels(channels);
    list->setFrequency(frequency);
    return list;
}

// A chest montage with what the table does not show: colours, offsets,
// visual scales, a filter type, and a scale the table shows rounded to 0.00.
MontageList *chestMontage()
{
    // Arguments after the name are read back below as G1, G2, LP, two further cut-offs, scale,
    // visual scale and offset; colour and FT are set apart because the constructor does not take
    // them.
    MontageChannel lead(QStringLiteral("ECG I"), 0, 1, 40, 0.5, 50, 1, 2.5, -3);
    lead.color = QStringLiteral("#C44");
    lead.FT = 0;
    // G2 of -1 is shown as box value 0, the LP of 0.3 is not exact in single precision, and the
    // scale 0.001 shows as "0.00" at two decimals, so a save must not replace it with the rounded
    // box value.
    MontageChannel resp(QStringLiteral("Resp"), 2, -1, 0.3, 0, 0, 0.001, 0.05, 0);
    // The 500 Hz frequency is what a saved or cloned copy must read back.
    return montage(QStringLiteral("Chest leads"), {lead, resp}, 500);
}

template <typename T>
T *cell(const MontageListEditor &editor, int row, int column)
{
    // Null when the cell holds no widget of type T; the table itself is assumed to exist.
    return qobject_cast<T *>(editor.table()->cellWidget(row, column));
}

// Runs `answer` on the editor's title dialog once it runs modally.
void whenTitleDialogRuns(std::function<void(MontageTitleDialog *)> answer)
{
    // The callback must be registered before the click that opens the dialog, because the dialog
    // then runs in its own event loop and the click does not return until it closes.
    devicetest::onModalDialog([answer](QDialog *dialog) {
        auto *title = qobject_cast<MontageTitleDialog *>(dialog);
        // A failure here returns from the callback only, and `answer` is never called with a null
        // dialog.
        QVERIFY(title);
        answer(title);
    });
}

// Replaces the text as a user edit (control characters included).
void retype(QLineEdit *edit, const QString &text)
{
    // Clearing with selectAll and backspace, then insert, goes through the line edit's editing
    // path rather than setText, so the dialog reacts as to a user edit and text such as "a\tb"
    // arrives unchanged.
    edit->setFocus();
    edit->selectAll();
    edit->backspace();
    // An empty target text stops after the backspace, leaving the field empty.
    if (!text.isEmpty())
        edit->insert(text);
}

} // namespace

// Each test builds its own Folder and editor, so no file or state carries over from one test
// function to the next.
class TestMontageListEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The English locale is set once so every expected caption, header and error text below
        // matches.
        krtest::installLook();
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("en_US")), QStringLiteral("en_US"));
    }

    // Runs after every test function; the answerers below capture locals by reference, so leaving
    // one installed would let a later message box call into a finished test's stack.
    void cleanup() { AppHelper::setDialogAnswerer({}); }

    // Taken titles are matched case-insensitively and with either ".xml" or ".XML"; the lowest
    // free number wins and the base keeps its own case. Example: "Montage" and "montage (2)" are
    // taken, so "Montage" becomes "Montage (3)".
    void uniqueTitle_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty folder") << QStringList() << "Montage" << "Montage";
        QTest::newRow("beside Montage and montage (2)")
            << QStringList{"Montage", "montage (2)"} << "Montage" << "Montage (3)";
        QTest::newRow("gap is taken") << QStringList{"Montage", "Montage (3)"} << "Montage" << "Montage (2)";
        QTest::newRow("case of the base kept") << QStringList{"ECG"} << "ecg" << "ecg (2)";
        QTest::newRow("upper-case suffix") << QStringList{"Lead.XML"} << "Lead" << "Lead (2)";
    }
    void uniqueTitle()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        Folder folder;
        // Names already ending in ".XML" keep that suffix to check that upper case counts too; all
        // others get ".xml".
        for (QString file : files) {
            if (!file.endsWith(QStringLiteral(".XML")))
                file += QStringLiteral(".xml");
            QFile f(folder.montages() + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A ".txt" file never blocks a title: "empty folder" still yields "Montage" and "gap is
        // taken" still yields "Montage (2)".
        QFile other(folder.montages() + QStringLiteral("Montage (2).txt"));
        QVERIFY(other.open(QIODevice::WriteOnly)); // not a montage file
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        QCOMPARE(editor.uniqueTitle(base), expected);
    }

    // The taken titles are "Montage" and "montage (2)". Blanks around a title are trimmed before
    // every check, so " montage " clashes and " .. " is refused, while any separator, drive colon
    // or control character is refused outright.
    void titleError_data()
    {
        const QString empty = QStringLiteral("Title cannot be empty");
        const QString exists = QStringLiteral("Montage with this name already exists");
        const QString notAName =
            QStringLiteral("A title cannot contain \\ / : * ? \" < > and cannot be \".\" or \"..\"");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("free") << "ECG 2" << QString();
        QTest::newRow("empty") << "" << empty;
        QTest::newRow("blanks only") << "   " << empty;
        QTest::newRow("taken, other case, blanks around") << " montage " << exists;
        QTest::newRow("taken with number") << "MONTAGE (2)" << exists;
        QTest::newRow("parent folder") << "../x" << notAName;
        QTest::newRow("slash") << "a/b" << notAName;
        QTest::newRow("backslash") << "a\\b" << notAName;
        QTest::newRow("dot") << "." << notAName;
        QTest::newRow("dot dot") << " .. " << notAName;
        QTest::newRow("colon") << "x:y" << notAName;
        QTest::newRow("control character") << "a\tb" << notAName;
    }
    void titleError()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        Folder folder;
        folder.touch(QStringLiteral("Montage"));
        folder.touch(QStringLiteral("montage (2)"));
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        // An empty string means the title is free and usable as a file name.
        QCOMPARE(editor.titleError(typed), error);

        // The dialog shows the same after an edit, and "Create" only without an error.
        std::unique_ptr<QDialog> owned(editor.titleDialog(QStringLiteral("Montage (3)"), nullptr));
        // The dialog has no parent, so the unique_ptr owns it; the cast checks that titleDialog
        // built a MontageTitleDialog.
        auto *dialog = qobject_cast<MontageTitleDialog *>(owned.get());
        QVERIFY(dialog);
        // Shown first, because isVisible on the error label is only true while its window is
        // shown.
        dialog->show();
        // The initial "Montage (3)" is free; only the retyped text decides the error, label and
        // button state.
        retype(dialog->titleEdit(), typed);
        QCOMPARE(dialog->errorLabel()->text(), error);
        QCOMPARE(dialog->errorLabel()->isVisible(), !error.isEmpty());
        QCOMPARE(dialog->createButton()->isEnabled(), error.isEmpty());

        // A refused title writes nothing, anywhere.
        dialog->createButton()->click();
        // Only the free title "ECG 2" may add a file. Because allFiles walks the whole root, a
        // refused "../x" would also show up here if it had been written.
        QStringList expected{"Montages/Montage.xml", "Montages/montage (2).xml"};
        if (error.isEmpty())
            expected << "Montages/ECG 2.xml";
        expected.sort();
        QCOMPARE(folder.allFiles(), expected);
        // Accepted means a file was written, Rejected that Create did nothing.
        QCOMPARE(dialog->result(), error.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    // "Create" waits for an edit; the dialog's title and texts.
    void titleDialogStartsDisabled()
    {
        Folder folder;
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        std::unique_ptr<QDialog> owned(editor.titleDialog(QStringLiteral("Fresh"), nullptr));
        auto *dialog = qobject_cast<MontageTitleDialog *>(owned.get());
        // The caption is the same whether the dialog creates an empty montage or a clone.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Create montage"));
        QCOMPARE(dialog->titleEdit()->text(), QStringLiteral("Fresh"));
        // "Fresh" is a free title, yet Create stays disabled until the user edits the field.
        QVERIFY(!dialog->createButton()->isEnabled());
        QVERIFY(dialog->errorLabel()->isHidden());
        QCOMPARE(dialog->createButton()->text(), QStringLiteral("Create"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        dialog->cancelButton()->click();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // Cancel writes nothing, not even the proposed title's file.
        QVERIFY(folder.allFiles().isEmpty());
    }

    // "New empty montage" proposes a unique title; "Create" with "ECG 2"
    // writes an empty montage as "ECG 2.xml"; the editor itself is unchanged.
    void newEmptyMontage()
    {
        Folder folder;
        folder.touch(QStringLiteral("Montage"));
        folder.touch(QStringLiteral("montage (2)"));
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        // The model name, rates and montages of a device; the editor then shows the first montage,
        // "Chest leads".
        editor.setDeviceOptions(QString(), {500}, {chestMontage()});
        QString proposed;
        // Records the proposal before replacing it, so both the uniqueness rule and the written
        // file can be checked.
        whenTitleDialogRuns([&proposed](MontageTitleDialog *dialog) {
            proposed = dialog->titleEdit()->text();
            retype(dialog->titleEdit(), QStringLiteral("ECG 2"));
            dialog->createButton()->click();
        });
        editor.newButton()->click();
        // "Montage" and "montage (2)" exist, so the proposal follows the same rule as uniqueTitle.
        QCOMPARE(proposed, QStringLiteral("Montage (3)"));
        const QString path = folder.montages() + QStringLiteral("ECG 2.xml");
        QVERIFY(QFile::exists(path));
        // The new file holds no channels, no title and frequency -1, not a copy of the shown
        // montage.
        MontageList written(path);
        QVERIFY(written.channels().isEmpty());
        QVERIFY(written.title().isEmpty());
        QCOMPARE(written.frequency(), -1.0f);
        // Creating a new montage leaves the shown montage, its missing path and its two rows
        // untouched.
        QCOMPARE(editor.currentTitle(), QStringLiteral("Chest leads"));
        QVERIFY(editor.currentPath().isEmpty());
        QCOMPARE(editor.table()->rowCount(), 2);
    }

    // The table shows the montage (device channels from 1, cut-offs through
    // single precision) and is the montage written; what it does not show
    // stays. The file equals the golden one byte for byte.
    void saveKeepsWhatTableDoesNotShow()
    {
        Folder folder;
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        editor.setDeviceOptions(QStringLiteral("Belt"), {500}, {chestMontage()});
        // The G1 and G2 boxes show device channels counted from 1, so stored 0 and 1 show as 1 and
        // 2, and -1 (no channel) shows as 0.
        QCOMPARE(cell<QLineEdit>(editor, 0, MontageListEditor::TitleColumn)->text(), QStringLiteral("ECG I"));
        QCOMPARE(cell<QSpinBox>(editor, 0, MontageListEditor::G1Column)->value(), 1);
        QCOMPARE(cell<QSpinBox>(editor, 0, MontageListEditor::G2Column)->value(), 2);
        QCOMPARE(cell<QSpinBox>(editor, 1, MontageListEditor::G2Column)->value(), 0);
        // The row-1 box holds 0.3 after rounding to its decimals, even though the stored cut-off
        // is not exact in single precision.
        QCOMPARE(cell<QDoubleSpinBox>(editor, 1, MontageListEditor::LpfColumn)->value(), 0.3);
        QCOMPARE(cell<QDoubleSpinBox>(editor, 1, MontageListEditor::ScaleColumn)->text(), QStringLiteral("0.00"));

        cell<QLineEdit>(editor, 0, MontageListEditor::TitleColumn)->setText(QStringLiteral("Lead I"));
        cell<QDoubleSpinBox>(editor, 0, MontageListEditor::LpfColumn)->setValue(35);
        // The file is named after the montage title, not after any channel name in the table.
        editor.saveButton()->click();

        const QString path = folder.montages() + QStringLiteral("Chest leads.xml");
        QCOMPARE(editor.currentPath(), path);
        // The golden file fixes the exact bytes, including the format of every number and
        // attribute.
        QCOMPARE(readBytes(path), readBytes(krtest::dataPath(QStringLiteral("montage/saved-chest.xml"))));
        MontageList back(path);
        QCOMPARE(back.title(), QStringLiteral("Chest leads"));
        QCOMPARE(back.frequency(), 500.0f);
        const QList<MontageChannel> channels = back.channels();
        QCOMPARE(channels.size(), 2);
        QCOMPARE(channels.at(0).name, QStringLiteral("Lead I"));
        // The edited LP comes from the table; colour, offset, visual scale and FT, which the table
        // never shows, come through unchanged.
        QCOMPARE(channels.at(0).LP, 35.0);
        QCOMPARE(channels.at(0).color, QStringLiteral("#C44"));
        QCOMPARE(channels.at(0).offset, -3.0);
        QCOMPARE(channels.at(0).visualScale, 2.5);
        QCOMPARE(channels.at(0).FT, 0);
        QCOMPARE(channels.at(1).G2, -1);
        // Still 0.001 although its box showed "0.00", so an unedited box does not write back its
        // rounded value.
        QCOMPARE(channels.at(1).scale, 0.001);
        QCOMPARE(channels.at(1).LP, 0.3);
    }

    // Channel boxes count device channels from 1; 0 means none.
    void channelBoxes_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("boxValue");
        QTest::addColumn<int>("saved");
        // Saved value = box value - 1, with box 0 saving -1: box 3 gives channel 2 and box 5 gives
        // channel 4.
        QTest::newRow("G2 at 0 is no second channel") << int(MontageListEditor::G2Column) << 0 << -1;
        QTest::newRow("G2 at 3 is channel 2") << int(MontageListEditor::G2Column) << 3 << 2;
        QTest::newRow("G1 at 5 is channel 4") << int(MontageListEditor::G1Column) << 5 << 4;
    }
    void channelBoxes()
    {
        QFETCH(int, column);
        QFETCH(int, boxValue);
        QFETCH(int, saved);
        Folder folder;
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        editor.setDeviceOptions(QString(), {}, {chestMontage()});
        cell<QSpinBox>(editor, 0, column)->setValue(boxValue);
        editor.saveButton()->click();
        // The first save sets currentPath to the written file, which is read back here.
        MontageList back(editor.currentPath());
        QCOMPARE(back.channels().size(), 2);
        const MontageChannel &channel = back.channels().at(0);
        QCOMPARE(column == MontageListEditor::G1Column ? channel.G1 : channel.G2, saved);
    }

    // Save writes "<title>.xml" the first time; remove then asks and deletes
    // it, and before the first save it does nothing.
    void saveThenRemove()
    {
        Folder folder;
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        // A minimal generator description, enough for defaultMontages to build the montages shown.
        DeviceInfo generator;
        generator.name = GeneratorVirtualDevice::deviceName;
        generator.channelNameList = {QStringLiteral("ECG"), QStringLiteral("V5")};
        generator.channelModes.insert(2, 500);
        editor.setDeviceOptions(QStringLiteral("Virtual"), {500},
                                RizevuCore::defaultMontages(generator, 40, 2, 50));
        // The first default montage is titled "Automontage", which sets the file name used below.
        QCOMPARE(editor.currentTitle(), QStringLiteral("Automontage"));

        int asked = 0;
        QString caption, text;
        // Counts the questions and clicks the Yes button, so any removal that asks goes ahead.
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            ++asked;
            caption = box->windowTitle();
            text = box->text();
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::YesRole)
                    button->click();
            }
        });
        // Before the first save there is no file behind the montage, so remove neither asks nor
        // deletes.
        editor.removeButton()->click();
        QCOMPARE(asked, 0);

        editor.saveButton()->click();
        const QString path = folder.montages() + QStringLiteral("Automontage.xml");
        QVERIFY(QFile::exists(path));
        QCOMPARE(MontageList(path).channels().size(), 2);

        // Now the file exists; remove asks once, and Yes deletes it.
        editor.removeButton()->click();
        QCOMPARE(asked, 1);
        QCOMPARE(caption, QStringLiteral("Montage removal"));
        QCOMPARE(text, QStringLiteral("Remove montage\"Automontage\"?"));
        QVERIFY(!QFile::exists(path));
        // Title and path stay after removal, so a later save writes the same file again.
        QCOMPARE(editor.currentTitle(), QStringLiteral("Automontage"));
        QCOMPARE(editor.currentPath(), path);

        // Declined: the file stays.
        editor.saveButton()->click();
        // Closing the box without pressing a button counts as a decline.
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            ++asked;
            box->close();
        });
        // The save just above recreated the file, so this remove asks again and, declined, keeps
        // it.
        editor.removeButton()->click();
        QCOMPARE(asked, 2);
        QVERIFY(QFile::exists(path));
    }

    // A save that would replace a montage file the shown montage was not
    // read from asks first: "No" leaves the file byte for byte, "Yes"
    // replaces it. The file the montage was read from, or was saved to
    // after a "Yes", is replaced without a question.
    void saveAsksBeforeReplacingAnotherFile()
    {
        Folder folder;
        const QString path = folder.montages() + QStringLiteral("Automontage.xml");
        MontageChannel channel(QStringLiteral("Lead"), 0, -1, 40, 0.5, 50, 1, 1, 0);
        // Three channels make this file distinguishable from the editor's one-channel montage that
        // later replaces it.
        const std::unique_ptr<MontageList> own(montage(QString(), {channel, channel, channel}));
        QVERIFY(own->save(path));
        const QByteArray bytes = readBytes(path);

        MontageListEditor editor;
        editor.setFolder(folder.montages());
        DeviceInfo generator;
        generator.name = GeneratorVirtualDevice::deviceName;
        generator.channelNameList = {QStringLiteral("ECG")};
        generator.channelModes.insert(1, 500);
        // The editor's Automontage was not read from `path`, yet its title leads to that same file
        // name.
        editor.setDeviceOptions(QStringLiteral("Virtual"), {500}, RizevuCore::defaultMontages(generator, 40, 1, 50));
        QCOMPARE(editor.currentTitle(), QStringLiteral("Automontage"));
        QCOMPARE(editor.table()->rowCount(), 1);

        int asked = 0;
        bool yes = false;
        QString text;
        // Clicks Yes or No according to `yes`, stopping at the first matching button.
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            ++asked;
            text = box->text();
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == (yes ? QMessageBox::YesRole : QMessageBox::NoRole)) {
                    button->click();
                    return;
                }
            }
        });
        // "No" leaves the other file byte for byte and gives the shown montage no path.
        editor.saveButton()->click();
        QCOMPARE(asked, 1);
        // The question names the file in native separators, so the user sees which file would be
        // replaced.
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QCOMPARE(readBytes(path), bytes);
        QVERIFY(editor.currentPath().isEmpty());

        yes = true;
        // "Yes" replaces the file with the one-channel montage and makes it the montage's path.
        editor.saveButton()->click();
        QCOMPARE(asked, 2);
        QCOMPARE(MontageList(path).channels().size(), 1);
        QCOMPARE(editor.currentPath(), path);
        cell<QLineEdit>(editor, 0, MontageListEditor::TitleColumn)->setText(QStringLiteral("Lead II"));
        // A save to the montage's own path does not ask again, so `asked` stays at 2.
        editor.saveButton()->click();
        QCOMPARE(asked, 2);
        QCOMPARE(MontageList(path).channels().at(0).name, QStringLiteral("Lead II"));

        // A montage read from the file it is saved to.
        QVERIFY(own->save(path));
        // A montage read from `path`; the raw pointer is handed to setDeviceOptions, and the title
        // makes its save target that same file.
        auto *read = new MontageList(path);
        read->setTitle(QStringLiteral("Automontage"));
        editor.setDeviceOptions(QStringLiteral("Virtual"), {500}, {read});
        // Row 2 exists because the file read holds three channels.
        cell<QLineEdit>(editor, 2, MontageListEditor::TitleColumn)->setText(QStringLiteral("Lead III"));
        editor.saveButton()->click();
        // No question: the montage was read from the very file it replaces.
        QCOMPARE(asked, 2);
        QCOMPARE(MontageList(path).channels().at(2).name, QStringLiteral("Lead III"));
    }

    // "Save montage" and "Create" into a folder that cannot be written tell
    // the user which file and why; nothing claims the file was written.
    void failedWritesAreReported()
    {
        Folder folder;
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        editor.setDeviceOptions(QStringLiteral("Belt"), {500}, {chestMontage()});
        QStringList boxes;
        // Only records the text; no button is pressed, so each box is answered as if dismissed.
        AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) { boxes << box->text(); });
        // The dialog is built while the folder is still writable, so only its Create step meets
        // the read-only folder.
        std::unique_ptr<QDialog> owned(editor.titleDialog(QStringLiteral("Fresh"), nullptr));
        auto *dialog = qobject_cast<MontageTitleDialog *>(owned.get());
        dialog->show();
        {
            krtest::ObeyFilePermissions obey;
            // Write permission is put back before the block ends, so the temporary folder can be
            // removed afterwards.
            QVERIFY(QFile::setPermissions(folder.montages(), QFile::ReadOwner | QFile::ExeOwner));
            // Both attempts fail: the save of "Chest leads.xml" and the create of "Fresh one.xml".
            editor.saveButton()->click();
            retype(dialog->titleEdit(), QStringLiteral("Fresh one"));
            dialog->createButton()->click();
            QVERIFY(QFile::setPermissions(folder.montages(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QVERIFY(folder.allFiles().isEmpty());
        // One box per failure, each naming the file it could not write.
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.at(0).contains(QDir::toNativeSeparators(folder.montages() + QStringLiteral("Chest leads.xml"))),
                 qPrintable(boxes.at(0)));
        QVERIFY2(boxes.at(1).contains(QDir::toNativeSeparators(folder.montages() + QStringLiteral("Fresh one.xml"))),
                 qPrintable(boxes.at(1)));
        // Neither the editor nor the dialog keeps a path to a file that was never written.
        QVERIFY(editor.currentPath().isEmpty());
        QVERIFY(dialog->writtenPath().isEmpty());
        QVERIFY(dialog->isVisible()); // the user may try again or cancel
        QVERIFY(dialog->result() != int(QDialog::Accepted));
    }

    // A shown montage whose title is no file name (a montage of unknown
    // origin) is never saved, so nothing lands outside the folder.
    void saveRefusesPathTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("parent") << "../evil";
        QTest::newRow("nested") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("dot dot") << "..";
    }
    void saveRefusesPathTitles()
    {
        QFETCH(QString, title);
        Folder folder;
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        // A montage from outside the folder whose title is a path; the editor shows it but must
        // not save it.
        editor.setDeviceOptions(QString(), {}, {montage(title, {MontageChannel(QStringLiteral("X"), 0, -1, 1, 2, 3, 1, 1, 0)})});
        QCOMPARE(editor.currentTitle(), title);
        editor.saveButton()->click();
        // Checking the whole root proves nothing was written inside the folder or beside it.
        QVERIFY(folder.allFiles().isEmpty());
        QVERIFY(editor.currentPath().isEmpty());
    }

    // Clone writes the table (edits included) under a new unique title, as
    // that title's file; the shown montage stays as it was.
    void cloneWritesTable()
    {
        Folder folder;
        MontageListEditor editor;
        editor.setFolder(folder.montages());
        editor.setDeviceOptions(QString(), {500}, {chestMontage()});
        // The edit is only in the table, so the clone must contain it while the shown montage does
        // not.
        cell<QDoubleSpinBox>(editor, 0, MontageListEditor::HpfColumn)->setValue(1);
        const auto cloneAs = [&editor](QString *proposed) {
            whenTitleDialogRuns([proposed](MontageTitleDialog *dialog) {
                *proposed = dialog->titleEdit()->text();
                // The trailing blank is trimmed by the title checks, so the file takes the
                // proposed title while the edit still enables Create.
                retype(dialog->titleEdit(), *proposed + QLatin1Char(' ')); // an edit that keeps the title
                dialog->createButton()->click();
            });
            editor.cloneButton()->click();
        };
        QString first, second;
        cloneAs(&first);
        cloneAs(&second);
        // The folder starts empty, so the first clone takes the plain title and the second,
        // finding "Chest leads.xml", proposes "Chest leads (2)".
        QCOMPARE(first, QStringLiteral("Chest leads"));
        QCOMPARE(second, QStringLiteral("Chest leads (2)"));
        MontageList copy(folder.montages() + QStringLiteral("Chest leads (2).xml"));
        // The clone's title is its file's title, and hidden fields such as colour and scale are
        // kept.
        QCOMPARE(copy.title(), QStringLiteral("Chest leads (2)"));
        QCOMPARE(copy.frequency(), 500.0f);
        QCOMPARE(copy.channels().size(), 2);
        QCOMPARE(copy.channels().at(0).HP, 1.0);
        QCOMPARE(copy.channels().at(0).color, QStringLiteral("#C44"));
        QCOMPARE(copy.channels().at(1).scale, 0.001);
        // Cloning does not give the shown montage a path.
        QVERIFY(editor.currentPath().isEmpty());
    }

    // The frequency box lists the device's rates; the choice box lists its
    // montages, and a choice shows that montage.
    void deviceOptions()
    {
        MontageListEditor editor;
        MontageChannel one(QStringLiteral("A"), 0, -1, 1, 2, 3, 1, 1, 0);
        editor.setDeviceOptions(QStringLiteral("Belt"), {500, 250.4f},
                                {montage(QStringLiteral("First"), {one}), montage(QStringLiteral("Second"), {one, one})});
        QCOMPARE(editor.frequencyBox()->count(), 2);
        QCOMPARE(editor.frequencyBox()->itemText(0), QStringLiteral("500 Hz"));
        // The label rounds to whole hertz while the item data keeps the exact float, 250.4.
        QCOMPARE(editor.frequencyBox()->itemText(1), QStringLiteral("250 Hz"));
        QCOMPARE(editor.frequencyBox()->itemData(1).toFloat(), 250.4f);
        QCOMPARE(editor.montageBox()->count(), 2);
        QCOMPARE(editor.currentTitle(), QStringLiteral("First"));
        QCOMPARE(editor.table()->rowCount(), 1);

        // setCurrentIndex does not emit textActivated, so the signal is emitted by hand as a
        // user's choice would.
        editor.montageBox()->setCurrentIndex(1);
        emit editor.montageBox()->textActivated(editor.montageBox()->currentText());
        QCOMPARE(editor.currentTitle(), QStringLiteral("Second"));
        QCOMPARE(editor.table()->rowCount(), 2);

        // No montage is titled exactly "second", so nothing is shown and the table is emptied.
        editor.showMontage(QStringLiteral("second")); // titles match exactly
        QVERIFY(editor.currentTitle().isEmpty());
        QCOMPARE(editor.table()->rowCount(), 0);

        // Empty options clear both boxes and the shown montage.
        editor.setDeviceOptions(QString(), {}, {});
        QVERIFY(editor.currentTitle().isEmpty());
        QCOMPARE(editor.montageBox()->count(), 0);
        QCOMPARE(editor.frequencyBox()->count(), 0);
        // With nothing shown, the save writes no file and shows no box.
        editor.saveButton()->click(); // nothing shown: nothing to write
    }

    void screenshots()
    {
        devicetest::DeviceRig rig;
        rig.search();
        // An empty name means the generator was not found by the search.
        const DeviceInfo generator = rig.found(GeneratorVirtualDevice::deviceName);
        QVERIFY(!generator.name.isEmpty());
        QDialog dialog;
        auto *editor = new MontageListEditor();
        // The model's own montages folder is used, so the screenshot shows the real list.
        editor->setFolder(rig.model->montagesFolder());
        editor->setDeviceOptions(generator.model, generator.channelModes.values(),
                                 RizevuCore::defaultMontages(generator, 40, 2, 50));
        // The layout makes the editor a child of the dialog, which deletes it when the dialog is
        // destroyed.
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(editor);
        dialog.resize(editor->sizeHint());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(krtest::saveScreenshots(&dialog, QStringLiteral("montage-list-editor")));

        std::unique_ptr<QDialog> owned(editor->titleDialog(editor->uniqueTitle(QStringLiteral("Montage")), nullptr));
        auto *title = qobject_cast<MontageTitleDialog *>(owned.get());
        title->show();
        // A refused title puts the dialog in its error state for the second screenshot.
        retype(title->titleEdit(), QStringLiteral("../Montage"));
        QVERIFY(QTest::qWaitForWindowExposed(title));
        QVERIFY(krtest::saveScreenshots(title, QStringLiteral("montage-title-dialog")));
    }
};

KR_TEST_MAIN(TestMontageListEditor)
#include "tst_montagelisteditor.moc"
