/*
 * Exercises AppHelper's version text, file filters, platform words, message boxes, resource
 * lookup, restart and show-in-folder, mostly through data-driven rows. No message box waits for a
 * person: answerWith installs a dialog answerer that records each box's buttons and check box,
 * then clicks a named button, presses Escape or leaves the box open. Process and file-manager
 * calls go to a RecordingLauncher set on Platform, which logs each call as a line of text instead
 * of acting on it. cleanup drops the answerer after every test function, and the tests that set a
 * launcher unset it before they compare.
 */
#include "KrTest.h"
#include "foundation/AppHelper.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

// Each override appends one line of text: the kind of call, then the program and the arguments
// joined by '|'. The return values are fixed: run gives an empty result, startDetached and openUrl
// report success, and showItemsInFileManager reports failure.
class RecordingLauncher : public Platform::Launcher
{
public:
    QStringList calls;
    Platform::ProcessResult run(const QString &program, const QStringList &arguments, int) override
    {
        // Joining with '|' keeps argument boundaries visible, so an argument with a space, such as
        // "a b", reads as one.
        calls << "run " + program + " " + arguments.join('|');
        return {};
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        calls << "detached " + program + " " + arguments.join('|');
        return true;
    }
    bool showItemsInFileManager(const QStringList &uris) override
    {
        calls << "ShowItems " + uris.join('|');
        return false;
    }
    bool openUrl(const QUrl &url) override
    {
        calls << "open " + url.toString();
        return true;
    }
};

// What the answerer does with a box: press a button by its text, press Escape,
// or leave it open.
struct Answer
{
    QString button;     // text of the button to click; empty: Escape
    bool leaveOpen = false;
    bool tickCheckBox = false;
    QStringList seenButtons;
    QString seenCheckBox;
};

// The lambda holds a reference to answer, so the Answer must stay alive until the answerer is
// replaced or cleanup clears it; each test keeps its Answer local to the test function.
void answerWith(Answer &answer)
{
    AppHelper::setDialogAnswerer([&answer](QMessageBox *box) {
        // Button texts are recorded in the box's own order before anything is clicked, so
        // seenButtons can be compared as an ordered list.
        for (QAbstractButton *b : box->buttons())
            answer.seenButtons << b->text();
        if (box->checkBox()) {
            answer.seenCheckBox = box->checkBox()->text();
            // This flips the current state rather than setting it, so a check box that starts
            // ticked ends up unticked.
            if (answer.tickCheckBox)
                box->checkBox()->setChecked(!box->checkBox()->isChecked());
        }
        if (answer.leaveOpen)
            return;
        if (answer.button.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Every button whose text matches is clicked; with no match nothing is clicked and the box
        // is left as it is.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == answer.button)
                b->click();
    });
}

} // namespace

class TestAppHelper : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so no answerer that refers to a finished test's Answer is
    // still installed.
    void cleanup() { AppHelper::setDialogAnswerer(nullptr); }

    void appVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("brief");
        QTest::newRow("four parts") << "3.1.4.159" << "3.1.4" << "3.1";
        QTest::newRow("three parts") << "2.8.0" << "2.8.0" << "2.8";
        QTest::newRow("two parts") << "2.8" << "2.8" << "2.8";
        QTest::newRow("five parts") << "1.2.3.4.5" << "1.2.3.4.5" << "1.2.3.4.5";
        QTest::newRow("empty") << "" << "2.8.0" << "2.8";
    }
    void appVersion()
    {
        QFETCH(QString, version);
        QCoreApplication::setApplicationVersion(version);
        QTEST(AppHelper::appVersion(true), "full");
        QTEST(AppHelper::appVersion(false), "brief");
    }

    void fileFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QString>("filter");
        // A leading "." or "*." is dropped and every extension is written as "*.ext" inside
        // parentheses, ending with ';'. Entries left empty, like "." and "*.", disappear, and with
        // no extensions only the name and a space remain.
        QTest::newRow("records") << "Records" << QStringList({"edf", ".bdf", "*.tdf"}) << "Records (*.edf *.bdf *.tdf);";
        QTest::newRow("no name") << "" << QStringList({"*.csv"}) << "(*.csv);";
        QTest::newRow("no extensions") << "All" << QStringList() << "All ";
        QTest::newRow("empty entries dropped") << "X" << QStringList({".", "*.", "xlsx"}) << "X (*.xlsx);";
    }
    void fileFilter()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, extensions);
        QTEST(AppHelper::getFileFilterString(name, extensions), "filter");
    }

    void platformWord_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("word");
        // Every Linux distribution gives "linux" and both macos and osx give "macos", while
        // android keeps its own word despite the linux kernel; freebsd falls through to "unix".
        QTest::newRow("debian") << "debian" << "linux" << "linux";
        QTest::newRow("arch") << "arch" << "linux" << "linux";
        QTest::newRow("ubuntu") << "ubuntu" << "linux" << "linux";
        QTest::newRow("macos") << "macos" << "darwin" << "macos";
        QTest::newRow("osx") << "osx" << "darwin" << "macos";
        QTest::newRow("ios") << "ios" << "darwin" << "ios";
        QTest::newRow("windows") << "windows" << "winnt" << "windows";
        QTest::newRow("android") << "android" << "linux" << "android";
        QTest::newRow("freebsd") << "freebsd" << "freebsd" << "unix";
    }
    void platformWord()
    {
        QFETCH(QString, product);
        QFETCH(QString, kernel);
        QTEST(AppHelper::platformWord(product, kernel), "word");
    }

    void operatingSystemOfThisMachine()
    {
#ifdef Q_OS_LINUX
        QCOMPARE(AppHelper::OS(), QString("linux"));
        // ignoreMessage must come before the call; QtTest also fails the test if the expected
        // debug line starting with "OS " never arrives.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^OS "));
        QCOMPARE(AppHelper::OSName(), QSysInfo::prettyProductName());
        QCOMPARE(AppHelper::OSVersion(), QSysInfo::productVersion());
        QVERIFY(!AppHelper::OSName().isEmpty());
#endif
    }

    void confirmDialog_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("click");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("shown");
        const QStringList yesNo{"Yes", "No"};
        // With no custom buttons the box shows Yes and No; one custom text replaces Yes and keeps
        // No; two replace both. Only the first button gives true, so Escape and the second button
        // give false.
        QTest::newRow("yes") << QStringList() << "Yes" << true << yesNo;
        QTest::newRow("no") << QStringList() << "No" << false << yesNo;
        QTest::newRow("escape") << QStringList() << "" << false << yesNo;
        QTest::newRow("one custom button") << QStringList({"Delete"}) << "Delete" << true << QStringList({"Delete", "No"});
        QTest::newRow("two custom buttons") << QStringList({"A", "B"}) << "B" << false << QStringList({"A", "B"});
    }
    void confirmDialog()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QString, click);
        Answer answer;
        answer.button = click;
        answerWith(answer);
        QTEST(AppHelper::confirmDialog("Title", "Sure?", QMessageBox::Question, buttons), "result");
        QFETCH(QStringList, shown);
        QCOMPARE(answer.seenButtons, shown);
    }

    void confirmDialogWithCancel_data()
    {
        QTest::addColumn<QString>("click");
        QTest::addColumn<bool>("leaveOpen");
        QTest::addColumn<int>("result");
        // Ok gives 1 and No gives 0, while Cancel, Escape and a box left open all give -1.
        QTest::newRow("first") << "Ok" << false << 1;
        QTest::newRow("second") << "No" << false << 0;
        QTest::newRow("third") << "Cancel" << false << -1;
        QTest::newRow("escape") << "" << false << -1;
        QTest::newRow("closed by the window") << "" << true << -1;
    }
    void confirmDialogWithCancel()
    {
        QFETCH(QString, click);
        QFETCH(bool, leaveOpen);
        Answer answer;
        answer.button = click;
        answer.leaveOpen = leaveOpen;
        answerWith(answer);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^RES "));
        QTEST(AppHelper::confirmDialogWithCancel("Title", "Text"), "result");
        // The count is checked for every row, including the one where no button is pressed.
        QCOMPARE(answer.seenButtons.size(), 3);
    }

    // The buttons with their roles; the index of the clicked one, -1 when the
    // box is closed without one (a reject button takes Escape and the close).
    void choiceDialog_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<QString>("click");
        QTest::addColumn<bool>("leaveOpen");
        QTest::addColumn<int>("result");
        QTest::newRow("first") << true << "Save" << false << 0;
        // The result is the button's index in the list, not its role, so the two AcceptRole
        // buttons still give 0 and 1. Escape and closing map to the reject button's index 2, and
        // with no reject button closing gives -1.
        QTest::newRow("second of the same role") << true << "Save as" << false << 1;
        QTest::newRow("cancel") << true << "Cancel" << false << 2;
        QTest::newRow("escape") << true << "" << false << 2;
        QTest::newRow("closed by the window") << true << "" << true << 2;
        QTest::newRow("closed, no reject button") << false << "" << true << -1;
    }
    void choiceDialog()
    {
        QFETCH(bool, withCancel);
        QFETCH(QString, click);
        QFETCH(bool, leaveOpen);
        Answer answer;
        answer.button = click;
        answer.leaveOpen = leaveOpen;
        answerWith(answer);
        QList<QPair<QString, QMessageBox::ButtonRole>> buttons{{"Save", QMessageBox::AcceptRole},
                                                               {"Save as", QMessageBox::AcceptRole}};
        if (withCancel)
            buttons.append({"Cancel", QMessageBox::RejectRole});
        QTEST(AppHelper::choiceDialog(nullptr, "Title", "Text", QMessageBox::Warning, buttons), "result");
        // The box shows exactly the buttons passed and adds none.
        QCOMPARE(answer.seenButtons.size(), buttons.size());
    }

    // Three boxes in turn, each answered by its own Answer.
    void checkBoxDialogs()
    {
        bool flag = false;
        Answer answer;
        answer.button = "No";
        answer.tickCheckBox = true;
        answerWith(answer);
        // Passing No with the box ticked must return false, and the debug line ending in false
        // must appear.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^MB RESULT .* false"));
        QVERIFY(!AppHelper::confirmDialogWithCheckBox("T", "Text", "Do not ask again", &flag));
        QCOMPARE(answer.seenCheckBox, QString("Do not ask again"));
        QVERIFY(flag); // the state the user left, also with No

        Answer info;
        info.button = "";
        answerWith(info);
        // The info box returns true even when it is dismissed with Escape, and without check-box
        // text it shows no check box.
        QVERIFY(AppHelper::infoDialogWithCheckBox("T", "Text"));
        QCOMPARE(info.seenButtons, QStringList({"Ok"}));
        QVERIFY(info.seenCheckBox.isEmpty()); // no text: no check box

        Answer warning;
        warning.leaveOpen = true;
        answerWith(warning);
        // Left open, the warning box must still have shown exactly one button before returning.
        AppHelper::warningMessage("Something failed", "Error");
        QCOMPARE(warning.seenButtons.size(), 1);
    }

    // No answerer is installed here, so the box is closed unanswered with a warning instead of
    // waiting for input. confirmDialog then gives false and confirmDialogWithCancel -1, and the
    // ignoreMessage calls also require that warning.
    void unansweredBoxDoesNotBlockWithoutAScreen()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Message box closed unanswered"));
        QVERIFY(!AppHelper::confirmDialog("Title", "Nobody answers"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Message box closed unanswered"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^RES "));
        QCOMPARE(AppHelper::confirmDialogWithCancel("Title", "Nobody answers"), -1);
    }

    void findInResources()
    {
        // Matching ignores case, but the URL returned keeps the resource's own spelling, and an
        // unknown name gives a null string, not just an empty one.
        QCOMPARE(AppHelper::findInResources("krbase_ru_RU.qm"), QString("qrc:/translations/krbase_ru_RU.qm"));
        QCOMPARE(AppHelper::findInResources("KRBASE_RU_RU.QM"), QString("qrc:/translations/krbase_ru_RU.qm"));
        QVERIFY(AppHelper::findInResources("no-such-resource.svg").isNull());
    }

    void restartPassesTheArguments()
    {
        RecordingLauncher launcher;
        Platform::setLauncher(&launcher);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Restart "));
        // With no arguments the restart passes on the current arguments minus the program path
        // (arguments().mid(1)), and a given list replaces them.
        AppHelper::restart();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Restart "));
        AppHelper::restart({"--flag", "a b"});
        // Unset before the comparison, because a failing QCOMPARE returns at once and would
        // otherwise leave Platform holding the address of this local launcher.
        Platform::setLauncher(nullptr);
        const QString program = QCoreApplication::applicationFilePath();
        QCOMPARE(launcher.calls, QStringList({"detached " + program + " " + QCoreApplication::arguments().mid(1).join('|'),
                                              "detached " + program + " --flag|a b"}));
    }

    void showInFolderGoesThroughThePlatform()
    {
        RecordingLauncher launcher;
        Platform::setLauncher(&launcher);
        QTemporaryDir dir;
        const QString file = dir.filePath("export.tdf");
        // Creates an empty file so the path exists; the temporary QFile closes it at the end of
        // the statement.
        QFile(file).open(QIODevice::WriteOnly);
        AppHelper::showInFolder(file);
        Platform::setLauncher(nullptr);
        // Because the recorder reports failure on showing the items, the expected calls end with
        // opening the containing folder.
        QCOMPARE(launcher.calls, QStringList({"ShowItems " + QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded),
                                              "open " + QUrl::fromLocalFile(dir.path()).toString()}));
    }

    void clearList()
    {
        // A null entry sits between two objects, so clearList must skip it; only the first object
        // is tracked, and its QPointer turning null shows it was deleted.
        QList<QObject *> list{new QObject, nullptr, new QObject};
        QPointer<QObject> first = list.first();
        AppHelper::clearList(list);
        QVERIFY(list.isEmpty());
        QVERIFY(first.isNull());
    }
};

KR_TEST_MAIN(TestAppHelper)
#include "tst_apphelper.moc"
