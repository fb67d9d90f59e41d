// The program's file dialogs only choose names: whatever the caller asks, each
// one is Qt's own dialog with the read-only option, so that no dialog deletes,
// renames or makes a file or folder (a record being recorded among them). A
// save dialog gives a name typed without a suffix of its filters the suffix
// of the filter chosen, and asks before that name replaces a file.

#include "KrFileDialogAttempts.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "foundation/AppHelper.h"
#include "kit/UserDialogs.h"

#include <QAbstractButton>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

enum Kind
{
    Open,
    Save,
    Directory
};

// The options the dialog of that kind gets when its caller passes `options`.
QFileDialog::Options optionsPassed(Kind kind, QFileDialog::Options options)
{
    QFileDialog::Options seen;
    UserDialogs::setOpenFileName(
        [&seen](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options o) {
            seen = o;
            return QString();
        });
    UserDialogs::setSaveFileName(
        [&seen](QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options o) {
            seen = o;
            return QString();
        });
    UserDialogs::setExistingDirectory([&seen](QWidget *, const QString &, const QString &, QFileDialog::Options o) {
        seen = o;
        return QString();
    });
    switch (kind) {
    case Open:
        UserDialogs::openFileName(nullptr, "Open", QString(), "Records (*.edf)", nullptr, options);
        break;
    case Save:
        UserDialogs::saveFileName(nullptr, "Save", QString(), "Records (*.edf)", nullptr, options);
        break;
    case Directory:
        UserDialogs::existingDirectory(nullptr, "Folder", QString(), options);
        break;
    }
    UserDialogs::setOpenFileName({});
    UserDialogs::setSaveFileName({});
    UserDialogs::setExistingDirectory({});
    return seen;
}

QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestUserDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    // Every kind of dialog, whatever options its caller gives, is read-only
    // and Qt's own; the caller's options stay.
    void everyDialogIsReadOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("callerOptions");
        QTest::newRow("open, no options") << int(Open) << 0;
        QTest::newRow("open, links not resolved") << int(Open) << int(QFileDialog::DontResolveSymlinks);
        QTest::newRow("save, no options") << int(Save) << 0;
        QTest::newRow("save, no overwrite question") << int(Save) << int(QFileDialog::DontConfirmOverwrite);
        QTest::newRow("folder, folders only") << int(Directory) << int(QFileDialog::ShowDirsOnly);
    }
    void everyDialogIsReadOnly()
    {
        QFETCH(int, kind);
        QFETCH(int, callerOptions);
        const QFileDialog::Options caller = QFileDialog::Options::fromInt(callerOptions);
        const QFileDialog::Options seen = optionsPassed(Kind(kind), caller);
        QVERIFY(seen.testFlag(QFileDialog::ReadOnly));
        QVERIFY(seen.testFlag(QFileDialog::DontUseNativeDialog));
        QCOMPARE(seen & caller, caller);
    }

    // The name a save dialog gives: the name typed, with the suffix of the
    // filter chosen when it has none (the dots of a record's name, or of
    // "Dr. Ivanova", end in no suffix); a suffix typed is kept. When the
    // name with that suffix is an existing file's, a box asks first ("No":
    // the dialog again, on that name), unless the caller asked for no such
    // question; the dialog itself has asked about the name typed. Names are
    // relative to a fresh folder; "|" separates the names typed into the
    // dialogs shown one after another, and the answers to the boxes asking.
    void saveNameGetsTheFiltersSuffix_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("chosen"); // empty: the dialog leaves the caller's choice
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("callerOptions");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("given");
        const QString rr = "Spreadsheet (*.xlsx);;CSV (*.csv)";
        const QString xlsx = "Spreadsheet (*.xlsx)";
        const QString csv = "CSV (*.csv)";
        const QString pdf = "*.pdf";
        const QString edf = "EDF Files (*.edf *.bdf)";
        const auto row = [](const char *name, const QString &filter, const QString &chosen, const QString &typed,
                            const QString &given, const QString &existing = QString(),
                            const QString &answers = QString(), int options = 0) {
            QTest::newRow(name) << filter << chosen << typed << existing << options << answers << given;
        };
        row("spreadsheet, no suffix", rr, xlsx, "long24h-RR", "long24h-RR.xlsx");
        row("spreadsheet, its suffix typed", rr, xlsx, "long24h-RR.xlsx", "long24h-RR.xlsx");
        row("spreadsheet, suffix in capitals", rr, xlsx, "long24h-RR.XLSX", "long24h-RR.XLSX");
        row("record name with dots", rr, xlsx, "2024.05.06-10.11.12.345-RR", "2024.05.06-10.11.12.345-RR.xlsx");
        row("CSV chosen, no suffix", rr, csv, "long24h-RR", "long24h-RR.csv");
        row("CSV typed, spreadsheet chosen", rr, xlsx, "rr.csv", "rr.csv");
        row("no filter chosen: the first", rr, "", "rr", "rr.xlsx");
        row("PDF", pdf, "", "100-signal", "100-signal.pdf");
        row("other suffix typed into a PDF dialog", pdf, "", "report.txt", "report.txt");
        row("a dot in a name", pdf, "", "Dr. Ivanova", "Dr. Ivanova.pdf");
        row("digits after the last dot", pdf, "", "2024.05.06-10.11.12.345", "2024.05.06-10.11.12.345.pdf");
        row("a dot at the end", pdf, "", "report.", "report..pdf");
        row("text data", "Text Data Format (TDF) (*.tdf)", "", "100", "100.tdf");
        row("zip", "Архив (*.zip)", "", "Study", "Study.zip");
        row("save as, no suffix: the first", edf, "", "copy", "copy.edf");
        row("save as, BDF typed", edf, "", "copy.bdf", "copy.bdf");
        row("save as, EDF in capitals", edf, "", "copy.EDF", "copy.EDF");
        row("cancelled", rr, xlsx, "", "");
        row("suffixed name taken, replaced", rr, xlsx, "rr", "rr.xlsx", "rr.xlsx", "yes");
        row("suffixed name taken, another chosen", rr, xlsx, "rr|rr-2", "rr-2.xlsx", "rr.xlsx", "no");
        row("suffixed name taken, the same typed again", rr, xlsx, "rr|rr", "rr.xlsx", "rr.xlsx", "no|yes");
        row("suffixed name taken, then cancelled", rr, xlsx, "rr|", "", "rr.xlsx", "no");
        row("typed name taken: the dialog asked", rr, xlsx, "rr.xlsx", "rr.xlsx", "rr.xlsx");
        row("the caller asks for no question", rr, xlsx, "rr", "rr.xlsx", "rr.xlsx", "",
            int(QFileDialog::DontConfirmOverwrite));
    }
    void saveNameGetsTheFiltersSuffix()
    {
        QFETCH(QString, filter);
        QFETCH(QString, chosen);
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(int, callerOptions);
        QFETCH(QString, answers);
        QFETCH(QString, given);
        // The caller preselects no filter: the dialog shows the first.
        const QString firstSuffix = filter.section(QLatin1String("*."), 1, 1).section(QRegularExpression("[ )]"), 0, 0);
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        if (!existing.isEmpty()) {
            QFile file(folder + existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        QStringList names = typed.split('|');
        QStringList proposals;
        QString seenFilter;
        UserDialogs::setSaveFileName([&](QWidget *, const QString &, const QString &proposed, const QString &,
                                         QString *selected, QFileDialog::Options) {
            proposals << proposed;
            seenFilter = selected ? *selected : QStringLiteral("(none)");
            if (selected && !chosen.isEmpty())
                *selected = chosen;
            const QString name = names.isEmpty() ? QString() : names.takeFirst();
            return name.isEmpty() ? QString() : folder + name;
        });
        QStringList replies = answers.isEmpty() ? QStringList() : answers.split('|');
        QStringList asked;
        AppHelper::setDialogAnswerer([&](QMessageBox *box) {
            asked << box->text();
            const QMessageBox::ButtonRole role =
                !replies.isEmpty() && replies.takeFirst() == "yes" ? QMessageBox::YesRole : QMessageBox::NoRole;
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == role)
                    button->click();
            }
        });
        const auto restore = qScopeGuard([] {
            UserDialogs::setSaveFileName({});
            AppHelper::setDialogAnswerer({});
        });
        QString selected;
        const QString name = UserDialogs::saveFileName(nullptr, "Save", folder + "proposal", filter, &selected,
                                                       QFileDialog::Options::fromInt(callerOptions));

        QCOMPARE(name, given.isEmpty() ? QString() : folder + given);
        QCOMPARE(asked.size(), answers.isEmpty() ? 0 : answers.count('|') + 1);
        for (const QString &question : std::as_const(asked))
            QVERIFY2(question.contains(QDir::toNativeSeparators(folder + existing)), qPrintable(question));
        // The first dialog proposes the caller's name with the suffix of the
        // filter it shows; each dialog after a "No" proposes the name it
        // asked about.
        QCOMPARE(proposals.size(), typed.count('|') + 1);
        QCOMPARE(proposals.first(), folder + "proposal." + firstSuffix);
        for (int i = 1; i < proposals.size(); ++i)
            QCOMPARE(proposals.at(i), folder + existing);
        // The dialog's choice reaches the caller, and the next dialog.
        QCOMPARE(selected, chosen);
        QCOMPARE(seenFilter, proposals.size() > 1 ? chosen : QString());
        // Nothing was made or replaced.
        if (!existing.isEmpty())
            QCOMPARE(QFile(folder + existing).size(), 4);
        QCOMPARE(everything(folder), existing.isEmpty() ? QStringList() : QStringList{existing});
    }

    // The name a save dialog proposes: the caller's, with the suffix of the
    // filter the dialog shows first (the caller's choice when it is one of
    // the filters, else the first), unless it ends in one of that filter's
    // suffixes; Qt's own dialog, made as the program makes it, shows it
    // whole. A folder, or a filter that names no suffix, gets none.
    void proposalGetsTheShownFiltersSuffix_data()
    {
        QTest::addColumn<QString>("proposal"); // relative to a fresh folder that holds "Study/"
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QString>("shown"); // the proposal the dialog gets
        const QString rr = "Spreadsheet (*.xlsx);;CSV (*.csv)";
        const QString edf = "EDF Files (*.edf *.bdf)";
        QTest::newRow("a recorded record's RR export") << "2026.12.15-08.57.10.132-RR" << rr << ""
                                                       << "2026.12.15-08.57.10.132-RR.xlsx";
        QTest::newRow("CSV preselected") << "2026.12.15-08.57.10.132-RR" << rr << "CSV (*.csv)"
                                         << "2026.12.15-08.57.10.132-RR.csv";
        QTest::newRow("a preselection that is none of the filters") << "rr" << rr << "Text (*.txt)" << "rr.xlsx";
        QTest::newRow("its suffix on already") << "2026.12.15-08.57.10.132.pdf" << "*.pdf" << ""
                                               << "2026.12.15-08.57.10.132.pdf";
        QTest::newRow("its suffix in capitals") << "up.EDF" << edf << "" << "up.EDF";
        QTest::newRow("the filter's second suffix") << "raw.bdf" << edf << "" << "raw.bdf";
        QTest::newRow("another filter's suffix") << "rr.csv" << rr << "" << "rr.csv.xlsx";
        QTest::newRow("only a dot and the suffix") << ".pdf" << "*.pdf" << "" << ".pdf.pdf";
        QTest::newRow("a folder") << "Study" << "Архив (*.zip)" << "" << "Study";
        QTest::newRow("a filter that names no suffix") << "notes" << "All files (*)" << "" << "notes";
    }
    void proposalGetsTheShownFiltersSuffix()
    {
        QFETCH(QString, proposal);
        QFETCH(QString, filter);
        QFETCH(QString, preselected);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Study"));
        const QString folder = dir.path() + '/';
        QString given = "(no dialog)";
        QString named;
        UserDialogs::setSaveFileName([&](QWidget *parent, const QString &caption, const QString &proposed,
                                         const QString &filters, QString *selected, QFileDialog::Options options) {
            given = proposed;
            std::unique_ptr<QFileDialog> dialog =
                UserDialogs::makeSaveDialog(parent, caption, proposed, filters, *selected, options);
            dialog->show();
            auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
            named = edit ? edit->text() : "(no name field)";
            return QString();
        });
        const auto restore = qScopeGuard([] { UserDialogs::setSaveFileName({}); });
        QString selected = preselected;
        QVERIFY(UserDialogs::saveFileName(nullptr, "Save", folder + proposal, filter, &selected).isEmpty());
        QCOMPARE(given, folder + shown);
        QCOMPARE(named, shown == "Study" ? QString() : shown); // a folder is opened, no file named
    }

    // Qt's dialog with the options the program's dialogs get, shown over a
    // folder with a record: its context menu offers no Delete, Rename or New
    // Folder, its "Create New Folder" button does nothing, and the folder
    // stays as it was (tried as a user would, every question answered Yes).
    void dialogChangesNoFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("open") << int(Open);
        QTest::newRow("save") << int(Save);
        QTest::newRow("folder") << int(Directory);
    }
    void dialogChangesNoFile()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString record = dir.filePath("2024.05.06-10.11.12.345.edf");
        for (const QString &path : {record, dir.filePath("2024.05.06-10.11.12.345.log")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("recorded data");
        }
        QVERIFY(QDir(dir.path()).mkdir("Study"));
        const QStringList before = everything(dir.path());

        QFileDialog dialog(nullptr, "Open EDF or BDF file", dir.path());
        dialog.setOptions(optionsPassed(Kind(kind), {}));
        dialog.resize(900, 560);
        if (kind == Save)
            dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (kind == Directory)
            dialog.setFileMode(QFileDialog::Directory);
        bool listed = false;
        const QStringList offered =
            krtest::tryToChangeFiles(dialog, kind == Directory ? dir.filePath("Study") : record, &listed);
        QVERIFY(listed);
        QVERIFY(QFileInfo::exists(record));
        QCOMPARE(everything(dir.path()), before);
        QVERIFY2(offered.isEmpty(), qPrintable(offered.join(", ")));
        if (kind == Open)
            QVERIFY(krtest::saveScreenshots(&dialog, "userdialogs-open-readonly"));
        dialog.reject();
    }
};

KR_TEST_MAIN(TestUserDialogs)
#include "tst_userdialogs.moc"
