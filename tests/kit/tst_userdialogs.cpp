// The program's file dialogs only choose names: whatever the caller asks, each
// one is Qt's own dialog with the read-only option, so that no dialog deletes,
// renames or makes a file or folder (a record being recorded among them).

#include "KrFileDialogAttempts.h"
#include "KrTest.h"
#include "KrUiTest.h"

#include "kit/UserDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
