// Trash and copy of a record in a folder of a records tree that a group
// shares (2775) while a colleague (uid 1002, in the same group) exchanges
// the record's folder "a" with her link "alt" to the owner's private folder,
// which holds files of the same names. The owner (uid 1000) trashes or
// copies the record (or trashes a sub-folder of "a"). Nothing of his private
// folder is ever moved, copied into or left behind in; an action that meets
// the exchange stops, puts back what it moved, leaves no temporary file and
// says so naming the folder; one that ends well did all of its work on the
// record's own folder.
//
// The users are this test's children with their user ids (root only).

#include "KrAccounts.h"
#include "KrColleague.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ScriptedDialogs.h"

#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "foundation/LanguageContext.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

using krtest::bytesOf;
using krtest::Colleague;
using krtest::kColleague;
using krtest::kOwner;
using krtest::putBytes;
using krtest::setOwner;

using Snapshot = QMap<QString, QByteArray>;

namespace {

constexpr gid_t kClinic = krtest::kClinicGroup;

// Every box the owner saw, as "title | text" (line breaks as " / ").
QStringList boxLines(const ScriptedDialogs &dialogs)
{
    QStringList lines;
    for (const ScriptedDialogs::Box &box : std::as_const(dialogs.boxes))
        lines << box.title + QStringLiteral(" | ") +
                     QString(box.text).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    return lines;
}

} // namespace

class TestRecordFolderSwaps : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_base;
    QString m_home;    // the owner's home (0700), his trash in it
    QString m_private; // his private folder (0700), files named as the record's
    QString m_records; // his records tree (2775, the group's)
    QString m_folder;  // the record's folder "a" in it (2775)

    QString trashFiles() const { return m_home + "/.local/share/Trash/files"; }
    QString trashInfo() const { return m_home + "/.local/share/Trash/info"; }

    // Runs `work` as the owner over a records table of his, with her there to
    // be asked; its exit code, what it wrote in `output`.
    int asOwnerBesideHer(const std::function<QStringList(const Colleague &her)> &work, QStringList *output,
                         int timeoutMs = 120000)
    {
        const Colleague her(m_records);
        if (!her.isRunning())
            return -1;
        QByteArray bytes;
        const int code = krtest::runAs(
            kOwner,
            [&](int out) {
                qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + "/.local/share"));
                return krtest::writeText(out, work(her).join(QLatin1Char('\n'))) ? 0 : 1;
            },
            &bytes, timeoutMs);
        *output = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return code;
    }

    // Every temporary file of a write below the folder.
    static QStringList temporaries(const QString &folder)
    {
        static const QRegularExpression part(QStringLiteral("(^|/)\\.[^/]*\\.part$"));
        return krtest::folderSnapshot(folder).keys().filter(part);
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the two accounts need the superuser");
        krtest::installLook();
        LanguageContext::setLanguage("en_US");
    }

    // <base>/home/private: his (0700 in his 0700 home) with r.edf,
    // r.edf.settings, r.log and Study/s.txt. <base>/records/a: the group's
    // folder (2775) with his record r (the same names, other bytes) and a
    // sub-folder Study; records/alt: her link to his private folder.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_base = QDir(m_dir->path()).canonicalPath();
        QVERIFY(::chmod(QFile::encodeName(m_base).constData(), 0755) == 0);
        m_home = m_base + "/home";
        m_private = m_home + "/private";
        m_records = m_base + "/records";
        m_folder = m_records + "/a";
        QVERIFY(QDir().mkpath(m_private + "/Study") && QDir().mkpath(m_folder + "/Study") &&
                QDir().mkpath(m_home + "/.local/share"));
        for (const QString &home : {m_home, m_home + "/.local", m_home + "/.local/share"})
            QVERIFY(setOwner(home, kOwner, kOwner, 0700));
        for (const char *name : {"/r.edf", "/r.edf.settings", "/r.log", "/Study/s.txt"}) {
            QVERIFY(putBytes(m_private + name, "his private " + QByteArray(name)));
            QVERIFY(setOwner(m_private + name, kOwner, kOwner, 0644));
            QVERIFY(putBytes(m_folder + name, "the group's " + QByteArray(name)));
            QVERIFY(setOwner(m_folder + name, kOwner, kClinic, 0664));
        }
        QVERIFY(setOwner(m_private, kOwner, kOwner, 0700) && setOwner(m_private + "/Study", kOwner, kOwner, 0700));
        QVERIFY(setOwner(m_records, kOwner, kClinic, 02775) && setOwner(m_folder, kOwner, kClinic, 02775) &&
                setOwner(m_folder + "/Study", kOwner, kClinic, 02775));
        QVERIFY(QFile::link(m_private, m_records + "/alt"));
        QVERIFY(::lchown(QFile::encodeName(m_records + "/alt").constData(), kColleague, kClinic) == 0);
    }

    void cleanup() { m_dir.reset(); }

    // The action paused at one step, where she makes one exchange of "a"
    // and her link; she puts them back once it has ended. It stops, says
    // why naming the folder, and everything is as it was: the record whole
    // in "a", his private folder untouched, the trash empty, no temporary
    // file anywhere.
    void actionWithAnExchangeAtOneStep_data()
    {
        QTest::addColumn<QString>("action"); // trash, copy, trash folder
        QTest::addColumn<QString>("step");   // created, synced, rename
        QTest::addColumn<QString>("name");   // the name the step is at, a pattern
        QTest::addColumn<int>("occurrence"); // the how-many-th such step
        QTest::newRow("trash, before the record file is moved") << "trash"
                                                                << "rename"
                                                                << "r\\.edf" << 1;
        QTest::newRow("trash, before the sidecar is moved") << "trash"
                                                            << "rename"
                                                            << "r\\.edf\\.settings" << 1;
        QTest::newRow("trash, before the log is moved") << "trash"
                                                        << "rename"
                                                        << "r\\.log" << 1;
        QTest::newRow("trash, once the log's description is made") << "trash"
                                                                   << "created"
                                                                   << "r\\.log\\.trashinfo" << 1;
        QTest::newRow("copy, once the record file's copy is made") << "copy"
                                                                   << "created"
                                                                   << "\\.r \\(1\\)\\.edf\\..*\\.part" << 1;
        QTest::newRow("copy, before the record file's copy is synced") << "copy"
                                                                       << "synced"
                                                                       << "\\.r \\(1\\)\\.edf\\..*\\.part" << 1;
        QTest::newRow("copy, before the record file's copy takes its name") << "copy"
                                                                            << "rename"
                                                                            << "\\.r \\(1\\)\\.edf\\..*\\.part" << 1;
        QTest::newRow("copy, before the log's copy takes its name") << "copy"
                                                                    << "rename"
                                                                    << "\\.r \\(1\\)\\.log\\..*\\.part" << 1;
        QTest::newRow("trash of a sub-folder, before it is moved") << "trash folder"
                                                                   << "rename"
                                                                   << "Study" << 1;
    }
    void actionWithAnExchangeAtOneStep()
    {
        QFETCH(QString, action);
        QFETCH(QString, step);
        QFETCH(QString, name);
        QFETCH(int, occurrence);
        const Snapshot privateBefore = krtest::folderSnapshot(m_private);
        const Snapshot recordsBefore = krtest::folderSnapshot(m_records);
        QStringList seen;
        const int code = asOwnerBesideHer(
            [&](const Colleague &her) {
                ScriptedDialogs dialogs(true);
                RecordsTableWidget table(nullptr);
                table.setRootFolder(m_records);
                BaseItem *item = table.findItem(m_folder + (action == "trash folder" ? "/Study" : "/r.edf"));
                if (!item)
                    return QStringList{"not listed"};
                const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
                int count = 0;
                QString report;
                bool exchanged = false;
                const auto atStep = [&](const char *path) {
                    if (exchanged || !pattern.match(QFileInfo(QFile::decodeName(path)).fileName()).hasMatch() ||
                        ++count != occurrence)
                        return;
                    exchanged = her.exchange("a", "alt");
                    if (!exchanged)
                        report = QStringLiteral("no exchange");
                };
                krtest::SystemAnswers answers;
                if (step == "created")
                    answers.afterCreate = atStep;
                else if (step == "synced")
                    answers.beforeSync = atStep;
                else
                    answers.beforeRenameAt = [&](int, const char *from, int, const char *) { atStep(from); };
                {
                    const krtest::AnswersSet paused(answers);
                    if (action == "copy")
                        CopyAction(item, &table).trigger();
                    else
                        table.removeItems({item});
                }
                if (exchanged && !her.exchange("a", "alt"))
                    report = QStringLiteral("not put back");
                if (!exchanged && report.isEmpty())
                    report = QStringLiteral("the step was not reached");
                return QStringList{report.isEmpty() ? QStringLiteral("exchanged") : report} + boxLines(dialogs);
            },
            &seen);
        QCOMPARE(code, 0);
        QVERIFY2(!seen.isEmpty() && seen.first() == "exchanged", qPrintable(seen.join('\n')));
        seen.removeFirst();
        if (action != "copy" && !seen.isEmpty())
            seen.removeFirst(); // the question
        const QString told =
            action == "copy"    ? "Copy record | These files could not be copied: /  / a (this folder was moved or "
                                  "replaced while its record was being copied; the copy was not made)"
            : action == "trash" ? "Remove records | These files could not be moved to the trash: /  / a (this "
                                  "folder was moved or replaced while its record was being moved to the trash; "
                                  "the record was not moved)"
                                : "Remove records | These files could not be moved to the trash: /  / a/Study (this "
                                  "folder was moved or replaced while it was being moved to the trash; it was "
                                  "not moved)";
        QCOMPARE(seen, QStringList{told});
        QCOMPARE(krtest::folderSnapshot(m_private), privateBefore);
        QCOMPARE(krtest::folderSnapshot(m_records), recordsBefore);
        QCOMPARE(temporaries(m_base), QStringList());
        QCOMPARE(krtest::allEntries(trashFiles()), QStringList());
        QCOMPARE(krtest::allEntries(trashInfo()), QStringList());
    }

    // Trash after trash and copy after copy while she exchanges "a" and her
    // link on and on. Each ends well, its work done in the record's own
    // folder, or is refused with a message, the record whole; his private
    // folder never changes, and no temporary file is left.
    void actionsWhileSheExchangesOnAndOn_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("runs");
        QTest::newRow("trash") << "trash" << 30;
        QTest::newRow("copy") << "copy" << 15;
    }
    void actionsWhileSheExchangesOnAndOn()
    {
        QFETCH(QString, action);
        QFETCH(int, runs);
        // A record file large enough for the copy to take a while.
        QByteArray large(8 << 20, 'x');
        QVERIFY(putBytes(m_folder + "/r.edf", large) && setOwner(m_folder + "/r.edf", kOwner, kClinic, 0664));
        const Snapshot privateBefore = krtest::folderSnapshot(m_private);
        const Snapshot recordsBefore = krtest::folderSnapshot(m_records);
        const QStringList record = {"a/r.edf", "a/r.edf.settings", "a/r.log"};
        QStringList lines;
        const int code = asOwnerBesideHer(
            [&](const Colleague &her) {
                QStringList report;
                // Refused for the record or its folder, with the reason:
                // the folder replaced meanwhile, or her link at its path
                // when the record was looked at.
                const QRegularExpression refusal(QRegularExpression::anchoredPattern(
                    "(Remove records \\| These files could not be moved to the trash|Copy record \\| These files "
                    "could not be copied): /  / a(/r\\.edf)? \\(.+\\)"));
                for (int i = 0; i < runs; ++i) {
                    ScriptedDialogs dialogs(true);
                    RecordsTableWidget table(nullptr);
                    table.setRootFolder(m_records);
                    BaseItem *item = table.findItem(m_folder + "/r.edf");
                    if (!item) {
                        report << QStringLiteral("BAD %1: not listed").arg(i);
                        break;
                    }
                    if (her.ask("g\ta\talt") != "k") {
                        report << QStringLiteral("BAD %1: she does not exchange").arg(i);
                        break;
                    }
                    if (action == "copy")
                        CopyAction(item, &table).trigger();
                    else
                        table.removeItems({item});
                    const QByteArray done = her.ask("s");
                    QStringList boxes = boxLines(dialogs);
                    if (action == "trash" && !boxes.isEmpty())
                        boxes.removeFirst(); // the question
                    const Snapshot after = krtest::folderSnapshot(m_records);
                    const QStringList trashed = krtest::allEntries(trashFiles());
                    if (!done.startsWith("d "))
                        report << QStringLiteral("BAD %1: she answered %2").arg(i).arg(QString::fromUtf8(done));
                    else if (krtest::folderSnapshot(m_private) != privateBefore)
                        report << QStringLiteral("BAD %1: his private folder changed").arg(i);
                    else if (!temporaries(m_base).isEmpty())
                        report << QStringLiteral("BAD %1: left %2").arg(i).arg(temporaries(m_base).join(' '));
                    else if (boxes.size() > 1)
                        report << QStringLiteral("BAD %1: %2").arg(i).arg(boxes.join(" + "));
                    else if (boxes.size() == 1 && (after != recordsBefore || !trashed.isEmpty()))
                        report << QStringLiteral("BAD %1: refused (%2), but something moved").arg(i).arg(boxes[0]);
                    else if (boxes.size() == 1 && !refusal.match(boxes[0]).hasMatch())
                        report << QStringLiteral("BAD %1: refused for another reason: %2").arg(i).arg(boxes[0]);
                    else if (boxes.size() == 1)
                        report << QStringLiteral("refused");
                    else if (action == "copy") {
                        Snapshot expected = recordsBefore;
                        for (const QString &file : record)
                            expected.insert(QString(file).replace("a/r.", "a/r (1)."), recordsBefore.value(file));
                        if (after != expected) {
                            report << QStringLiteral("BAD %1: copied, but not beside the record").arg(i);
                            break;
                        }
                        for (const QString &file : record)
                            QFile::remove(m_records + '/' + QString(file).replace("a/r.", "a/r (1)."));
                        report << QStringLiteral("done");
                    } else {
                        Snapshot expected = recordsBefore;
                        for (const QString &file : record)
                            expected.remove(file);
                        QStringList names = trashed;
                        names.sort();
                        if (after != expected || names != QStringList{"r.edf", "r.edf.settings", "r.log"}) {
                            report << QStringLiteral("BAD %1: trashed, but not the record (%2)")
                                          .arg(i)
                                          .arg(trashed.join(' '));
                            break;
                        }
                        // Back for the next run.
                        for (const QString &file : names) {
                            QFile::rename(trashFiles() + '/' + file, m_folder + '/' + file);
                            QFile::remove(trashInfo() + '/' + file + ".trashinfo");
                        }
                        report << QStringLiteral("done");
                    }
                }
                return report;
            },
            &lines, 600000);
        QCOMPARE(code, 0);
        qInfo() << lines.count("done") << "done," << lines.count("refused") << "refused";
        QVERIFY2(lines.filter(QRegularExpression("^BAD")).isEmpty(), qPrintable(lines.join('\n')));
        QCOMPARE(lines.size(), runs);
        QCOMPARE(krtest::folderSnapshot(m_private), privateBefore);
        QCOMPARE(krtest::folderSnapshot(m_records), recordsBefore);
    }

    // The message of a trash that met the exchange, as the owner sees it
    // (here the superuser is the owner: no other user's link is followed by
    // him either).
    void messageOfATrashThatMetAnExchange()
    {
        const Colleague her(m_records);
        QVERIFY(her.isRunning());
        RecordsTableWidget table(nullptr);
        table.resize(640, 360);
        table.setRootFolder(m_records);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        BaseItem *item = table.findItem(m_folder + "/r.edf");
        QVERIFY(item);
        const Snapshot recordsBefore = krtest::folderSnapshot(m_records);
        ScriptedDialogs dialogs(true);
        bool shot = false;
        dialogs.onBox = [&shot](QMessageBox *box) {
            if (box->text().startsWith("These files could not be moved to the trash:"))
                shot = krtest::saveScreenshots(box, "records-trash-folder-replaced");
        };
        bool exchanged = false;
        krtest::SystemAnswers answers;
        answers.beforeRenameAt = [&](int, const char *from, int, const char *) {
            if (!exchanged && QFileInfo(QFile::decodeName(from)).fileName() == "r.edf.settings")
                exchanged = her.exchange("a", "alt");
        };
        {
            const krtest::AnswersSet paused(answers);
            table.removeItems({item});
        }
        QVERIFY(exchanged);
        QVERIFY(her.exchange("a", "alt"));
        QVERIFY(shot);
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(krtest::folderSnapshot(m_records), recordsBefore);
    }
};

KR_TEST_MAIN(TestRecordFolderSwaps)
#include "tst_recordfolderswaps.moc"
