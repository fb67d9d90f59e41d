// Moves, renames and copies of a record where something already stands at
// the other place under a name that the record's files would have there: a
// colleague's own sidecar of her copy of the record, the user's own sidecar
// of a record deleted in a file manager, a link, a pipe, a folder, pulse
// ranges, a name in other case, a twin record. The record never takes what
// it did not bring: a paste, a drag or a rename is refused with a message
// that names what stands there, a copy takes the next name at which all its
// files are free.
//
// A paste killed at a file of the record, on a file system without a
// rename that keeps what stands at the new name, leaves no file of the
// program's own and no record split: the next listing shows the record
// whole in one folder, and the next move of the record goes on.
//
// The colleague's files are made by the superuser (uid 1002); without it
// those rows are skipped.

#include "KrAccounts.h"
#include "KrFolderSnapshot.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ModalScript.h"
#include "RecordsFixture.h"
#include "ScriptedDialogs.h"

#include "browser/FilenameDialog.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/HeldFolder.h"
#include "foundation/LanguageContext.h"
#include "kit/StyleHelper.h"
#include "records/MoveJournal.h"
#include "records/RecordFileGroup.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kHerSidecar = "<Experiment><PatientComment>EVE-PLANT-77</PatientComment></Experiment>\n";

// What stands at a path: its kind, owner and content (a link: where it leads).
QString standing(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    QString kind = S_ISREG(st.st_mode)    ? QStringLiteral("file ") + krtest::bytesOf(path)
                   : S_ISLNK(st.st_mode)  ? QStringLiteral("link to ") + QFileInfo(path).symLinkTarget()
                   : S_ISFIFO(st.st_mode) ? QStringLiteral("pipe")
                   : S_ISDIR(st.st_mode)  ? QStringLiteral("folder")
                                          : QStringLiteral("other");
    return kind + QStringLiteral(" of ") + QString::number(st.st_uid);
}

} // namespace

class TestRecordMoves : public QObject, RecordsTableHarness
{
    Q_OBJECT

    QTemporaryDir m_data;

    // Puts the waiting thing at `base` + its suffix in the folder (relative);
    // returns its path relative to the records folder, or an empty text
    // when it cannot be made here.
    QString plant(const QString &kind, const QString &folder, const QString &base)
    {
        const QString sidecar = folder + '/' + base + ".edf.settings";
        const QString full = fixture->path(sidecar);
        QDir().mkpath(fixture->path(folder));
        if (kind == "her sidecar") {
            if (::geteuid() != 0)
                return QString();
            fixture->write(sidecar, kHerSidecar);
            return krtest::setOwner(full, krtest::kColleague, krtest::kClinicGroup, 0644) ? sidecar : QString();
        }
        if (kind == "his own old sidecar") {
            fixture->write(sidecar, "<Experiment><PatientComment>another recording</PatientComment></Experiment>\n");
            return sidecar;
        }
        if (kind == "her link") {
            if (::geteuid() != 0)
                return QString();
            fixture->write("hers.settings", kHerSidecar);
            return QFile::link(fixture->path("hers.settings"), full) &&
                           ::lchown(QFile::encodeName(full).constData(), krtest::kColleague, krtest::kClinicGroup) == 0
                       ? sidecar
                       : QString();
        }
        if (kind == "a pipe")
            return ::mkfifo(QFile::encodeName(full).constData(), 0644) == 0 ? sidecar : QString();
        const QString other = folder + '/' + base +
                              (kind == "a folder"       ? ".tdf"
                               : kind == "pulse ranges" ? "-bp.csv"
                               : kind == "other case"   ? ".EDF.Settings"
                                                        : ".bdf");
        if (kind == "a folder")
            return QDir().mkpath(fixture->path(other)) ? other : QString();
        fixture->write(other, "waiting: " + kind.toUtf8());
        return other;
    }

private slots:
    void initTestCase()
    {
        // As the program's start sets it: moves are described in the data folder.
        QVERIFY(m_data.isValid());
        MoveJournal::setDataFolder(m_data.path());
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
        LanguageContext::setLanguage("en_US");
    }

    // The record From/100 (its EDF file and log, no sidecar yet) and an
    // empty folder To.
    void init()
    {
        fixture = std::make_unique<RecordsFixture>();
        fixture->write("From/100.edf", "the owner's record 100");
        fixture->write("From/100.log", "its log");
        QVERIFY(QDir().mkpath(fixture->path("To")));
    }

    void cleanup() { release(); }

    void nothingWaitingAtANewNameIsTaken_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("kind");
        const QStringList kinds = {"her sidecar", "his own old sidecar", "her link",   "a pipe",
                                   "a folder",    "pulse ranges",        "other case", "a twin BDF"};
        for (const char *action : {"paste", "drag", "rename", "copy"}) {
            for (const QString &kind : kinds)
                QTest::addRow("%s, %s", action, qPrintable(kind)) << QString(action) << kind;
        }
    }
    void nothingWaitingAtANewNameIsTaken()
    {
        QFETCH(QString, action);
        QFETCH(QString, kind);
        // Where the record's files would go: To/100 for the moves, From/200
        // for the rename, From/100 (1) for the copy.
        const QString folder = action == "paste" || action == "drag" ? "To" : "From";
        const QString base = action == "rename" ? "200" : action == "copy" ? "100 (1)" : "100";
        const QString waiting = plant(kind, folder, base);
        if (waiting.isEmpty())
            QSKIP("this cannot be made here (another user's files need the superuser)");
        const QString waitingBefore = standing(fixture->path(waiting));
        makeTable();
        QVERIFY(showTable());
        const QMap<QString, QByteArray> before = krtest::folderSnapshot(fixture->root().chopped(1));
        ScriptedDialogs dialogs;
        ModalScript script;
        bool shot = false;
        dialogs.onBox = [&shot, action, kind](QMessageBox *box) {
            if (action == "paste" && kind == "her sidecar")
                shot = krtest::saveScreenshots(box, "record-move-name-taken");
        };

        if (action == "paste") {
            table->cutItems.insert(item("From/100.edf"));
            PasteAction(item("To"), table.get()).trigger();
        } else if (action == "drag") {
            select({"From/100.edf"});
            const auto data = ownData();
            QVERIFY(dragEnterAccepted(positionOn("To"), data.get()));
            QVERIFY(drop(positionOn("To"), data.get()));
        } else if (action == "rename") {
            script.add([](QWidget *window) {
                if (auto *dialog = qobject_cast<FilenameDialog *>(window)) {
                    dialog->lineEdit()->setText("200");
                    dialog->okButton()->click();
                }
            });
            RenameAction(item("From/100.edf"), table.get()).trigger();
            QCOMPARE(script.stepsLeft(), 0);
        } else {
            CopyAction(item("From/100.edf"), table.get()).trigger();
        }

        // What waited stands as it stood, and is no file of the record.
        QCOMPARE(standing(fixture->path(waiting)), waitingBefore);
        if (action == "copy") {
            // The copy goes to the next name at which all its files are free.
            QMap<QString, QByteArray> expected = before;
            expected.insert("From/100 (2).edf", before.value("From/100.edf"));
            expected.insert("From/100 (2).log", before.value("From/100.log"));
            QCOMPARE(krtest::folderSnapshot(fixture->root().chopped(1)), expected);
            QVERIFY(dialogs.boxes.isEmpty());
            QVERIFY(item("From/100 (2).edf"));
            return;
        }
        // A move or rename is refused whole, and the message names what
        // stands there.
        QCOMPARE(krtest::folderSnapshot(fixture->root().chopped(1)), before);
        QCOMPARE(dialogs.boxes.size(), 1);
        const QString title = action == "paste" ? "Paste" : action == "drag" ? "Move records" : "Rename";
        QCOMPARE(dialogs.boxes.first().title, title);
        QVERIFY2(dialogs.boxes.first().text.endsWith("\r\n\r\n" + waiting +
                                                     " (already there: a record never takes a file it did not bring)"),
                 qPrintable(dialogs.boxes.first().text));
        QVERIFY(item("From/100.edf"));
        QVERIFY(!item("To/100.edf") && !item("From/200.edf"));
        QCOMPARE(shot, action == "paste" && kind == "her sidecar");
    }

    void aPasteKilledAtAFileLeavesNoFileOfItsOwn_data()
    {
        QTest::addColumn<bool>("hardLinks");
        QTest::addColumn<int>("killedAt"); // the file of the record, 1 or 2
        for (const bool links : {false, true}) {
            for (const int at : {1, 2})
                QTest::addRow("%s, killed at file %d", links ? "hard links" : "no hard links", at) << links << at;
        }
    }
    void aPasteKilledAtAFileLeavesNoFileOfItsOwn()
    {
        QFETCH(bool, hardLinks);
        QFETCH(int, killedAt);
        krtest::SystemAnswers answers;
        answers.noReplaceRename = EINVAL;
        answers.linkAt = hardLinks ? 0 : EPERM;
        const krtest::AnswersSet set(answers);
        const QMap<QString, QByteArray> before = krtest::folderSnapshot(fixture->root().chopped(1));
        const QByteArray record = before.value("From/100.edf");
        const QByteArray log = before.value("From/100.log");

        const pid_t paster = krtest::forkAlone();
        if (paster == 0) {
            int steps = 0;
            HeldFolder::setStepHook([&steps, killedAt](HeldFolder::Step, const QString &) {
                if (++steps == killedAt)
                    ::kill(::getpid(), SIGKILL);
            });
            RecordFileGroup(fixture->path("From/100.edf")).moveTo(fixture->path("To"));
            ::_exit(3);
        }
        int status = 0;
        QVERIFY(paster > 0 && ::waitpid(paster, &status, 0) == paster);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the paste did not reach the file");

        makeTable();
        QVERIFY(showTable());
        // The listing puts the paste right: the record whole where its
        // record file went (as a second name too), else back where it was;
        // no empty file of the program's is listed or left.
        // Only the two folders: the records folder holds the fixture's own files.
        const auto filesIn = [this] {
            QMap<QString, QByteArray> files = krtest::folderSnapshot(fixture->root().chopped(1));
            files.removeIf([](const auto &entry) {
                return !entry.key().startsWith("From/") && !entry.key().startsWith("To/");
            });
            return files;
        };
        const bool recordMoved = killedAt == 2 || hardLinks;
        const QString whole = recordMoved ? "To" : "From";
        const QString other = recordMoved ? "From" : "To";
        QMap<QString, QByteArray> expected = {{"From/", QByteArray()}, {"To/", QByteArray()}};
        expected.insert(whole + "/100.edf", record);
        expected.insert(whole + "/100.log", log);
        QCOMPARE(filesIn(), expected);
        QVERIFY(item(whole + "/100.edf"));
        QVERIFY(!item(other + "/100.edf"));

        // The next move goes on: the record back where it came from, or
        // where the paste was to take it.
        ScriptedDialogs dialogs;
        table->cutItems.insert(item(whole + "/100.edf"));
        PasteAction(item(other), table.get()).trigger();
        QCOMPARE(dialogs.boxes.size(), 0);
        expected = {{"From/", QByteArray()}, {"To/", QByteArray()}};
        expected.insert(other + "/100.edf", record);
        expected.insert(other + "/100.log", log);
        QCOMPARE(filesIn(), expected);
        QVERIFY(item(other + "/100.edf"));
    }

    // The record has the name too, here: a move or a rename is refused, and
    // the message names what stands at the other place and why, never the
    // record's own file, which stays where it was.
    void refusalNamesTheNameAtTheOtherPlace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("suffix"); // of the name that waits there
        QTest::addColumn<QString>("language");
        for (const char *action : {"paste", "drag", "rename"}) {
            for (const char *suffix : {".edf.settings", ".log", ".edf"}) {
                // A name taken beside it the rename dialog refuses itself.
                if (QByteArray(action) != "rename" || QByteArray(suffix) != ".edf")
                    QTest::addRow("%s, %s", action, suffix) << QString(action) << QString(suffix) << "en_US";
            }
        }
        QTest::newRow("paste, .edf.settings, in Russian") << "paste" << ".edf.settings" << "ru_RU";
        QTest::newRow("drag, .edf, in Russian") << "drag" << ".edf" << "ru_RU";
    }
    void refusalNamesTheNameAtTheOtherPlace()
    {
        QFETCH(QString, action);
        QFETCH(QString, suffix);
        QFETCH(QString, language);
        LanguageContext::setLanguage(language);
        const auto english = qScopeGuard([] { LanguageContext::setLanguage("en_US"); });
        fixture->write("From/100.edf.settings", "<Experiment><PatientComment>new</PatientComment></Experiment>\n");
        const QString waiting = (action == "rename" ? "From/200" : "To/100") + suffix;
        fixture->write(waiting, "an older file that waits there");
        makeTable();
        QVERIFY(showTable());
        const QMap<QString, QByteArray> before = krtest::folderSnapshot(fixture->root().chopped(1));
        ScriptedDialogs dialogs;
        ModalScript script;
        bool shot = false;
        dialogs.onBox = [&](QMessageBox *box) {
            if (action == "paste" && suffix == ".edf.settings")
                shot = krtest::saveScreenshots(box, "record-move-refused-" + language);
        };
        if (action == "paste") {
            table->cutItems.insert(item("From/100.edf"));
            PasteAction(item("To"), table.get()).trigger();
        } else if (action == "drag") {
            select({"From/100.edf"});
            const auto data = ownData();
            QVERIFY(dragEnterAccepted(positionOn("To"), data.get()));
            QVERIFY(drop(positionOn("To"), data.get()));
        } else {
            script.add([](QWidget *window) {
                if (auto *dialog = qobject_cast<FilenameDialog *>(window)) {
                    dialog->lineEdit()->setText("200");
                    dialog->okButton()->click();
                }
            });
            RenameAction(item("From/100.edf"), table.get()).trigger();
            QCOMPARE(script.stepsLeft(), 0);
        }

        QCOMPARE(krtest::folderSnapshot(fixture->root().chopped(1)), before);
        const bool russian = language == "ru_RU";
        const QString title = action == "paste"  ? (russian ? "Вставка" : "Paste")
                              : action == "drag" ? (russian ? "Перемещение записей" : "Move records")
                                                 : "Rename";
        const QString text =
            action == "paste"  ? (russian ? "Эти файлы и папки не удалось переместить:"
                                          : "These files and folders could not be moved:")
            : action == "drag" ? (russian ? "Эти файлы не удалось переместить:" : "These files could not be moved:")
                               : "These files or folders could not be renamed:";
        const QString why = russian ? "уже есть на этом месте: запись не берёт себе файлы, которых у неё не было"
                                    : "already there: a record never takes a file it did not bring";
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, title);
        QCOMPARE(dialogs.boxes.first().text, text + "\r\n\r\n" + waiting + " (" + why + ")");
        QVERIFY(item("From/100.edf"));
        QCOMPARE(shot, action == "paste" && suffix == ".edf.settings");
    }
};

KR_TEST_MAIN(TestRecordMoves)
#include "tst_recordmoves.moc"
