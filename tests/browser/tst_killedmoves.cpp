// A move or a rename of a record killed at any step (before its first file,
// between two files, as a file was linked to its new name or its new name
// taken by a placeholder, as a failed move put its files back, after the
// last file) leaves the record whole in one folder once the next move of
// the record, the next listing of its folders or the program's next start
// has come: where the record file had moved the move is finished, else it
// is undone. On the file systems records are kept on: the local disk, a
// tmpfs, and the FUSE ones (bindfs, ntfs-3g, exFAT), where the sandbox
// mounts them.
//
// Only what the move's description proves the program's is taken: a
// colleague's file planted at a name meanwhile stays where it is, and so
// does the record where both ways are closed (the user is told); a
// description of another user or not of the program's shape is never
// followed, and neither is one whose move still runs.
//
// A copy cut short leaves no record that is not whole.

#include "KrAccounts.h"
#include "KrFileBytes.h"
#include "KrFuseMount.h"
#include "KrSmallFileSystem.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ScriptedDialogs.h"

#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "foundation/FileReport.h"
#include "foundation/HeldFolder.h"
#include "foundation/LanguageContext.h"
#include "foundation/NameLock.h"
#include "foundation/StartReport.h"
#include "kit/StyleHelper.h"
#include "records/MoveJournal.h"
#include "records/RecordFileGroup.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <map>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QByteArray kRecord = "the record 100";
const QByteArray kSidecar = "<Experiment><PatientComment>the record's own</PatientComment></Experiment>\n";
const QByteArray kLog = "its log";
const QByteArray kPulseRanges = "its pulse ranges";
const QByteArray kHers = "<Experiment><PatientComment>EVE-PLANT-77</PatientComment></Experiment>\n";

// Every file below the folder (hidden ones too), relative to it, with its content.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(folder.size() + 1), krtest::bytesOf(path));
    }
    return files;
}

// The record 100 with its sidecar and log and its pulse ranges (no member:
// they stay) in From, and the empty folders To and Other.
bool makeRecord(const QString &base)
{
    return QDir().mkpath(base + "/From") && QDir().mkpath(base + "/To") && QDir().mkpath(base + "/Other") &&
           krtest::putBytes(base + "/From/100.edf", kRecord) &&
           krtest::putBytes(base + "/From/100.edf.settings", kSidecar) &&
           krtest::putBytes(base + "/From/100.log", kLog) && krtest::putBytes(base + "/From/100-bp.csv", kPulseRanges);
}

// The record whole in `folder` under the base name `name`, its pulse ranges
// where they were.
QMap<QString, QByteArray> wholeIn(const QString &folder, const QString &name)
{
    return {{folder + '/' + name + ".edf", kRecord},
            {folder + '/' + name + ".edf.settings", kSidecar},
            {folder + '/' + name + ".log", kLog},
            {"From/100-bp.csv", kPulseRanges}};
}

// Where a step of the move is: the kill lands just before the rename that
// moves the file named there (its first move after the planting, if any),
// at a step of HeldFolder::renameToNew, or before the move's description
// goes. A file may wait at another file's new name, put there just as
// that one is about to move.
struct KillPoint
{
    QString beforeRenameOf;    // a file's name in the folder it leaves
    QString plantBeforeMoveOf; // a file's name: its new name is taken as it is about to move
    int heldFolderStep = -1;   // HeldFolder::Step
    int heldFolderTime = 0;    // at its n-th time
    bool beforeDescriptionGoes = false;
};

// The steps of a move of a record of three files (the record file, its
// sidecar, its log); `newBase`: its base name after the move.
KillPoint killPointOf(const QString &step, const QString &newBase)
{
    const int time = step.section(' ', -1).toInt();
    KillPoint point;
    if (step == "described")
        point.beforeRenameOf = "100.edf";
    else if (step == "moved 1")
        point.beforeRenameOf = "100.edf.settings";
    else if (step == "moved 2")
        point.beforeRenameOf = "100.log";
    else if (step == "done")
        point.beforeDescriptionGoes = true;
    else if (step.startsWith("linked"))
        point = {{}, {}, int(HeldFolder::Step::Linked), time, false};
    else if (step.startsWith("name taken"))
        point = {{}, {}, int(HeldFolder::Step::NameTaken), time, false};
    else if (step == "moved back 1")
        // The log's new name is taken as it is about to move: the move fails
        // and puts its files back, the sidecar first; killed as the record
        // file is about to go back.
        point = {newBase + ".edf", "100.log", -1, 0, false};
    return point;
}

// Whether the record file is at its new name after a kill at the step.
bool recordMoved(const QString &step)
{
    return step != "described" && step != "name taken 1";
}

} // namespace

class TestKilledMoves : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_data; // the data folder: the descriptions of moves
    std::unique_ptr<krtest::SmallFileSystem> m_tmpfs;
    std::map<QString, std::unique_ptr<krtest::FuseMount>> m_fuse;
    int m_rows = 0;

    // A fresh folder on the file system; empty with the reason where it is not here.
    QString rowFolder(const QString &fs, QString *why)
    {
        QString root;
        if (fs == "ext4") {
            root = m_work.path() + "/local";
        } else if (fs == "tmpfs") {
            if (!m_tmpfs) {
                m_tmpfs = std::make_unique<krtest::SmallFileSystem>(m_work.path() + "/tmpfs", 64 << 20);
                if (!m_tmpfs->isMounted())
                    *why = "no tmpfs can be mounted here (the superuser mounts it)";
            }
            root = m_tmpfs->isMounted() ? m_tmpfs->folder() : QString();
        } else {
            std::unique_ptr<krtest::FuseMount> &mount = m_fuse[fs];
            if (!mount) {
                const auto kind = fs == "bindfs"    ? krtest::FuseMount::OneOwner
                                  : fs == "ntfs-3g" ? krtest::FuseMount::Ntfs
                                                    : krtest::FuseMount::ExFat;
                mount = std::make_unique<krtest::FuseMount>(kind, m_work.path() + "/" + fs, ::geteuid(), ::getegid());
            }
            if (!mount->isMounted())
                *why = fs + " is not mounted here: " + mount->why();
            root = mount->isMounted() ? mount->path() : QString();
        }
        if (root.isEmpty())
            return QString();
        const QString folder = root + "/row" + QString::number(++m_rows);
        if (!makeRecord(folder)) {
            *why = "the record cannot be written on " + fs;
            return QString();
        }
        return folder;
    }

    static QStringList descriptions() { return krtest::allEntries(MoveJournal::folder()); }

    // Moves (or renames to 200) the record of `base` in a child killed at the
    // kill point; whether it was killed there.
    static bool killedAt(const QString &base, const QString &action, const KillPoint &point)
    {
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            bool planted = point.plantBeforeMoveOf.isEmpty();
            krtest::SystemAnswers answers;
            answers.beforeRenameAt = [&](int, const char *from, int toFolder, const char *to) {
                const QString name = QFile::decodeName(from);
                if (planted && name == point.beforeRenameOf)
                    ::kill(::getpid(), SIGKILL);
                if (!planted && name == point.plantBeforeMoveOf) {
                    const int fd = ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    planted = fd >= 0;
                    if (fd >= 0)
                        ::close(fd);
                }
            };
            answers.beforeRemove = [&](const char *name) {
                if (point.beforeDescriptionGoes && QByteArray(name).endsWith(".move"))
                    ::kill(::getpid(), SIGKILL);
            };
            int steps = 0;
            HeldFolder::setStepHook([&](HeldFolder::Step step, const QString &) {
                if (int(step) == point.heldFolderStep && ++steps == point.heldFolderTime)
                    ::kill(::getpid(), SIGKILL);
            });
            const krtest::AnswersSet set(answers);
            RecordFileGroup group(base + "/From/100.edf");
            if (action == "rename")
                group.renameTo("200");
            else
                group.moveTo(base + "/To");
            ::_exit(3);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The record 101 in `folder` (below `base`), pasted into To after the
    // record 100 of From in one paste, killed as its sidecar is about to
    // follow its record file; whether it was killed there. `ahead`: the
    // paste describes its moves ahead (RecordFileGroup::describeMoveTo),
    // also that of a record 102 of From, after 101, which it never reaches.
    static bool pasteKilledInItsSecondRecord(const QString &base, const QString &folder, bool ahead = false)
    {
        QDir().mkpath(base + '/' + folder);
        for (const char *name : {"101.edf", "101.edf.settings", "101.log"}) {
            if (!krtest::putBytes(base + '/' + folder + '/' + name, QByteArray("of 101: ") + name))
                return false;
        }
        for (const char *name : {"102.edf", "102.log"}) {
            if (ahead && !krtest::putBytes(base + "/From/" + name, QByteArray("of 102: ") + name))
                return false;
        }
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            krtest::SystemAnswers answers;
            answers.beforeRenameAt = [](int, const char *from, int, const char *) {
                if (QByteArray(from) == "101.edf.settings")
                    ::kill(::getpid(), SIGKILL);
            };
            const krtest::AnswersSet set(answers);
            RecordFileGroup::Batch batch;
            if (ahead) {
                std::vector<std::unique_ptr<RecordFileGroup>> groups;
                for (const QString &record :
                     {QStringLiteral("From/100.edf"), folder + "/101.edf", QStringLiteral("From/102.edf")}) {
                    groups.push_back(std::make_unique<RecordFileGroup>(base + '/' + record, &batch));
                    if (!groups.back()->describeMoveTo(base + "/To"))
                        ::_exit(4);
                }
                for (const auto &group : groups)
                    group->moveTo(base + "/To");
            } else {
                for (const QString &record : {QStringLiteral("From/100.edf"), folder + "/101.edf"})
                    RecordFileGroup(base + '/' + record, &batch).moveTo(base + "/To");
            }
            ::_exit(3);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Both records whole in To.
    static QMap<QString, QByteArray> bothWholeInTo()
    {
        QMap<QString, QByteArray> expected = wholeIn("To", "100");
        for (const char *name : {"101.edf", "101.edf.settings", "101.log"})
            expected.insert(QString("To/") + name, QByteArray("of 101: ") + name);
        return expected;
    }

    void stepTable(const QString &action)
    {
        QTest::addColumn<QString>("fs");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("finder");
        const QStringList common = {"described", "moved 1", "moved 2", "done", "moved back 1"};
        const std::map<QString, QStringList> steps = {{"ext4", common},
                                                      {"tmpfs", common},
                                                      {"bindfs", common + QStringList{"linked 1", "linked 2"}},
                                                      {"ntfs-3g", common + QStringList{"linked 1", "linked 2"}},
                                                      {"exfat", common + QStringList{"name taken 1", "name taken 2"}}};
        for (const auto &[fs, its] : steps) {
            for (const QString &step : its) {
                for (const char *finder : {"move", "listing", "start"})
                    QTest::addRow("%s, %s %s, next %s", qPrintable(fs), qPrintable(action), qPrintable(step), finder)
                        << fs << step << QString(finder);
            }
        }
    }

    void cutActionIsPutRight(const QString &action)
    {
        QFETCH(QString, fs);
        QFETCH(QString, step);
        QFETCH(QString, finder);
        QString why;
        const QString base = rowFolder(fs, &why);
        if (base.isEmpty())
            QSKIP(qPrintable(why));
        const QString newBase = action == "rename" ? "200" : "100";
        const QString movedTo = action == "rename" ? "From" : "To";
        QVERIFY2(killedAt(base, action, killPointOf(step, newBase)), "the move did not reach the step");

        // Where the user sees the record now; where it is whole once put
        // right: where the record file moved, unless that way is closed (a
        // file of another waits there).
        const QString seen = recordMoved(step) ? movedTo + '/' + newBase + ".edf" : QStringLiteral("From/100.edf");
        QVERIFY(QFile::exists(base + '/' + seen));
        const bool finished = recordMoved(step) && step != "moved back 1";
        const QString folder = finished ? movedTo : QStringLiteral("From");
        const QString name = finished ? newBase : QStringLiteral("100");
        ScriptedDialogs dialogs;
        bool found = true;
        if (finder == "move") {
            // The record the user picked went back where the move came from:
            // it is not there to move any more.
            found =
                RecordFileGroup(base + '/' + seen).moveTo(base + "/Other") == (seen == folder + '/' + name + ".edf");
        } else if (finder == "listing") {
            RecordsTableWidget table(nullptr);
            table.setRootFolder(base);
            const QString other = finished ? QStringLiteral("From/100.edf") : movedTo + '/' + newBase + ".edf";
            found = table.findItem(base + '/' + folder + '/' + name + ".edf") && !table.findItem(base + '/' + other);
        } else {
            MoveJournal::start(m_data);
        }
        QVERIFY(found);
        const bool movedOn = finder == "move" && seen == folder + '/' + name + ".edf";
        QMap<QString, QByteArray> expected = wholeIn(movedOn ? QStringLiteral("Other") : folder, name);
        if (step == "moved back 1")
            expected.insert(movedTo + '/' + newBase + ".log", QByteArray());
        QCOMPARE(filesBelow(base), expected);
        QCOMPARE(descriptions(), QStringList());
        FileReport::showPending();
        QCOMPARE(dialogs.boxes.size(), 0);
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
        LanguageContext::setLanguage("en_US");
        QVERIFY(m_work.isValid());
        m_data = m_work.path() + "/data";
        QVERIFY(QDir().mkpath(m_data));
        // As the program's start sets it: the finders of the rows come after.
        MoveJournal::setDataFolder(m_data);
    }

    void cleanupTestCase()
    {
        m_fuse.clear();
        m_tmpfs.reset();
    }

    void cutMoveIsPutRight_data() { stepTable("move"); }
    void cutMoveIsPutRight() { cutActionIsPutRight("move"); }

    void cutRenameIsPutRight_data() { stepTable("rename"); }
    void cutRenameIsPutRight() { cutActionIsPutRight("rename"); }

    // A colleague's file put at a name of the record after the kill (in a
    // folder that the group shares) is never moved or taken for one of the
    // record's: a way where it stands is not taken, and where both are
    // closed nothing moves and the user is told where each file is.
    void aFileOfAnotherIsNeverTaken_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("planted"); // her files
        QTest::addColumn<QString>("whole");       // where the record ends whole; "told": nowhere
        QTest::newRow("at the sidecar's new name: undone") << "moved 1" << QStringList{"To/100.edf.settings"} << "From";
        QTest::newRow("at the record file's old name: finished") << "moved 2" << QStringList{"From/100.edf"} << "To";
        QTest::newRow("at the record file's new name, nothing moved")
            << "described" << QStringList{"To/100.edf"} << "From";
        QTest::newRow("a twin record at the new place: undone") << "moved 2" << QStringList{"To/100.bdf"} << "From";
        QTest::newRow("both ways closed") << "moved 1" << QStringList{"To/100.log", "From/100.edf"} << "told";
        QTest::newRow("both ways closed, in Russian")
            << "moved 1" << QStringList{"To/100.log", "From/100.edf"} << "told";
        QTest::newRow("in place of the moved sidecar") << "moved 2" << QStringList{"To/100.edf.settings"} << "told";
    }
    void aFileOfAnotherIsNeverTaken()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, planted);
        QFETCH(QString, whole);
        const bool russian = QByteArray(QTest::currentDataTag()).endsWith("in Russian");
        LanguageContext::setLanguage(russian ? "ru_RU" : "en_US");
        const auto english = qScopeGuard([] { LanguageContext::setLanguage("en_US"); });
        if (::geteuid() != 0)
            QSKIP("another user's files need the superuser");
        QString why;
        const QString base = rowFolder("ext4", &why);
        QVERIFY2(!base.isEmpty(), qPrintable(why));
        QVERIFY(killedAt(base, "move", killPointOf(step, "100")));
        for (const QString &name : planted) {
            // Her file where ours stood: ours went elsewhere (she moved it away).
            if (QFile::exists(base + '/' + name))
                QVERIFY(QFile::rename(base + '/' + name, base + "/Other/moved away"));
            QVERIFY(krtest::putBytes(base + '/' + name, kHers));
            QVERIFY(krtest::setOwner(base + '/' + name, krtest::kColleague, krtest::kClinicGroup, 0644));
        }
        QMap<QString, QByteArray> before = filesBelow(base);

        ScriptedDialogs dialogs;
        bool shot = false;
        const bool shoot = QByteArray(QTest::currentDataTag()).startsWith("both ways closed");
        dialogs.onBox = [&shot, shoot, russian](QMessageBox *box) {
            if (shoot)
                shot = krtest::saveScreenshots(box,
                                               russian ? "record-move-cut-short-ru_RU" : "record-move-cut-short-en_US");
        };
        MoveJournal::start(m_data);
        QMap<QString, QByteArray> expected = whole == "told" ? before : wholeIn(whole, "100");
        for (const QString &name : planted)
            expected.insert(name, kHers);
        if (whole != "told")
            expected.remove("Other/moved away");
        QCOMPARE(filesBelow(base), expected);
        for (const QString &name : planted) {
            QFileInfo hers(base + '/' + name);
            QCOMPARE(hers.ownerId(), uint(krtest::kColleague));
        }
        // Told once, naming her files and where the record's are.
        QCOMPARE(descriptions(), QStringList());
        FileReport::showPending();
        QCOMPARE(dialogs.boxes.size(), whole == "told" ? 1 : 0);
        if (whole == "told") {
            QCOMPARE(shot, shoot);
            QCOMPARE(dialogs.boxes.first().title,
                     russian ? QStringLiteral("Перемещение прервано") : QStringLiteral("Move cut short"));
            for (const QString &name : planted)
                QVERIFY2(dialogs.boxes.first().text.contains(base + '/' + name + " ("),
                         qPrintable(dialogs.boxes.first().text));
            QVERIFY2(dialogs.boxes.first().text.contains(base + "/To/100.edf"), qPrintable(dialogs.boxes.first().text));
            MoveJournal::start(m_data);
            FileReport::showPending();
            QCOMPARE(dialogs.boxes.size(), 1);
        }
    }

    // Only a description of the program's own is followed: one of another
    // user, a link to one, one whose name or first line is not its own, one
    // without the program's mark, one with a line not of its shape, is left
    // as it is, and so is the record.
    void aDescriptionNotOfTheProgramIsIgnored_data()
    {
        QTest::addColumn<QString>("variant");
        for (const char *variant : {"the program's own", "another user's", "a link to it", "another name",
                                    "without the mark", "a line not of its shape"})
            QTest::newRow(variant) << QString(variant);
    }
    void aDescriptionNotOfTheProgramIsIgnored()
    {
        QFETCH(QString, variant);
        QString why;
        const QString base = rowFolder("ext4", &why);
        QVERIFY2(!base.isEmpty(), qPrintable(why));
        QVERIFY(killedAt(base, "move", killPointOf("moved 1", "100")));
        QCOMPARE(descriptions().size(), 1);
        const QString description = MoveJournal::folder() + '/' + descriptions().first();
        if (variant == "another user's") {
            if (::geteuid() != 0)
                QSKIP("another user's files need the superuser");
            QVERIFY(krtest::setOwner(description, krtest::kColleague, krtest::kClinicGroup, 0600));
        } else if (variant == "a link to it") {
            QVERIFY(QFile::rename(description, m_work.path() + "/elsewhere.move"));
            QVERIFY(QFile::link(m_work.path() + "/elsewhere.move", description));
        } else if (variant == "another name") {
            QVERIFY(QFile::rename(description, MoveJournal::folder() + '/' + QString(32, 'a') + ".move"));
        } else if (variant == "without the mark") {
            QCOMPARE(::removexattr(QFile::encodeName(description).constData(), "user.ambrel.staged"), 0);
        } else if (variant == "a line not of its shape") {
            QVERIFY(krtest::putBytes(description, krtest::bytesOf(description) + "moved 100.edf anywhere\n"));
        }
        const QMap<QString, QByteArray> files = filesBelow(base);
        const QMap<QString, QByteArray> kept = filesBelow(MoveJournal::folder());

        MoveJournal::start(m_data);
        if (variant == "the program's own") {
            QCOMPARE(filesBelow(base), wholeIn("To", "100"));
            QCOMPARE(descriptions(), QStringList());
            return;
        }
        QCOMPARE(filesBelow(base), files);
        QCOMPARE(filesBelow(MoveJournal::folder()), kept);
        // Out of the way for the rows after.
        for (const QString &name : descriptions())
            QVERIFY(QFile::remove(MoveJournal::folder() + '/' + name));
    }

    // The description of a move that still runs (its lock held: another
    // copy of the program, or a paste of this one that goes on) is left
    // alone by every finder; once its move has ended it goes.
    void aRunningMoveIsLeftAlone()
    {
        QString why;
        const QString base = rowFolder("ext4", &why);
        QVERIFY2(!base.isEmpty(), qPrintable(why));
        QVERIFY(killedAt(base, "move", killPointOf("moved 1", "100")));
        const QMap<QString, QByteArray> split = filesBelow(base);
        QCOMPARE(descriptions().size(), 1);
        {
            // Another copy of the program holds it, as its move runs.
            const QString description = MoveJournal::folder() + '/' + descriptions().first();
            const int fd = ::open(QFile::encodeName(description).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            QCOMPARE(NameLock::lockOpenFile(fd, description), NameLock::State::Held);
            MoveJournal::start(m_data);
            RecordsTableWidget table(nullptr);
            table.setRootFolder(base);
            QCOMPARE(filesBelow(base), split);
            QCOMPARE(descriptions().size(), 1);
            ::close(fd);
        }
        MoveJournal::start(m_data);
        QCOMPARE(filesBelow(base), wholeIn("To", "100"));

        // A paste of this program: its description stays while it goes on,
        // whatever lists the folders meanwhile, and goes once its folders
        // are synced.
        QVERIFY(krtest::putBytes(base + "/To/101.edf", "the record 101"));
        {
            RecordFileGroup::Batch batch;
            QVERIFY(RecordFileGroup(base + "/To/100.edf", &batch).moveTo(base + "/Other"));
            QCOMPARE(descriptions().size(), 1);
            RecordsTableWidget table(nullptr);
            table.setRootFolder(base);
            MoveJournal::start(m_data);
            QVERIFY(RecordFileGroup(base + "/To/101.edf", &batch).moveTo(base + "/Other"));
            QCOMPARE(descriptions().size(), 1);
            batch.sync();
            QCOMPARE(descriptions(), QStringList());
        }
        QMap<QString, QByteArray> expected = wholeIn("Other", "100");
        expected.insert("Other/101.edf", "the record 101");
        QCOMPARE(filesBelow(base), expected);
    }

    void aPasteKilledInItsSecondRecordPutsEachRight_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("each move described as it comes") << false;
        QTest::newRow("the moves described ahead") << true;
    }
    // A paste of several records killed in one of them: each is put right
    // from the one description of the paste; a record whose move was
    // described ahead but never begun stays where it is, and nothing is told.
    void aPasteKilledInItsSecondRecordPutsEachRight()
    {
        QFETCH(bool, ahead);
        QString why;
        const QString base = rowFolder("ext4", &why);
        QVERIFY2(!base.isEmpty(), qPrintable(why));
        QVERIFY(pasteKilledInItsSecondRecord(base, "From", ahead));
        QVERIFY(QFile::exists(base + "/To/101.edf") && QFile::exists(base + "/From/101.log"));
        ScriptedDialogs dialogs;
        MoveJournal::start(m_data);
        QMap<QString, QByteArray> expected = bothWholeInTo();
        for (const char *name : {"102.edf", "102.log"}) {
            if (ahead)
                expected.insert(QString("From/") + name, QByteArray("of 102: ") + name);
        }
        QCOMPARE(filesBelow(base), expected);
        QCOMPARE(descriptions(), QStringList());
        FileReport::showPending();
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    // A move whose folder is away (a stick not plugged in, a folder renamed
    // back later) waits for it: nothing is done or told meanwhile, the
    // other moves of the same paste are put right, and once the folder is
    // back the record is whole.
    void aMoveWhoseFolderIsAwayWaitsForIt()
    {
        QString why;
        const QString base = rowFolder("ext4", &why);
        QVERIFY2(!base.isEmpty(), qPrintable(why));
        QVERIFY(pasteKilledInItsSecondRecord(base, "Stick"));
        QVERIFY(QFile::rename(base + "/Stick", base + "/Away"));
        const QMap<QString, QByteArray> away = filesBelow(base);
        const QStringList before = descriptions();
        QCOMPARE(before.size(), 1);

        ScriptedDialogs dialogs;
        MoveJournal::start(m_data);
        QCOMPARE(filesBelow(base), away);
        // Described anew with the move that waits alone.
        QCOMPARE(descriptions().size(), 1);
        QVERIFY(descriptions() != before);

        QVERIFY(QFile::rename(base + "/Away", base + "/Stick"));
        RecordsTableWidget table(nullptr);
        table.setRootFolder(base);
        QCOMPARE(filesBelow(base), bothWholeInTo());
        QCOMPARE(descriptions(), QStringList());
        FileReport::showPending();
        QCOMPARE(dialogs.boxes.size(), 0);
    }

    void aCutPasteIsToldOnceAndTruly_data()
    {
        QTest::addColumn<int>("killBeforeMove"); // the kill lands before the n-th file moves
        QTest::addColumn<bool>("replaced");      // then the user renames To and makes a new To
        QTest::addColumn<int>("arrived");        // records whole in the folder pasted into afterwards
        for (const bool replaced : {false, true}) {
            const char *then = replaced ? ", To replaced" : "";
            QTest::addRow("before any file moved%s", then) << 1 << replaced << 0;
            QTest::addRow("between the first record's files%s", then) << 2 << replaced << 1;
            QTest::addRow("midway%s", then) << 105 << replaced << 52;
        }
        QTest::newRow("midway, To replaced, in Russian") << 105 << true << 52;
    }
    // A Paste of 101 records killed midway, the folder pasted into renamed
    // and a new one made at its name before the next start: that start puts
    // each record right where it is (the renamed folder is found by what
    // the description says of it), and tells it in one box at most, truly:
    // how many records went into which folder (where it is now) and how
    // many stayed where. A paste killed before any file moved is no news.
    void aCutPasteIsToldOnceAndTruly()
    {
        QFETCH(int, killBeforeMove);
        QFETCH(bool, replaced);
        QFETCH(int, arrived);
        QString why;
        const QString base = rowFolder("ext4", &why);
        QVERIFY2(!base.isEmpty(), qPrintable(why));
        QStringList records{"100"};
        for (int n = 0; n < 100; ++n) {
            records << QString("r%1").arg(n, 3, 10, QLatin1Char('0'));
            QVERIFY(krtest::putBytes(base + "/From/" + records.last() + ".edf", records.last().toUtf8()));
            QVERIFY(krtest::putBytes(base + "/From/" + records.last() + ".log", records.last().toUtf8() + " log"));
        }
        const QMap<QString, QByteArray> before = filesBelow(base + "/From");
        {
            RecordsTableWidget table(nullptr);
            table.setRootFolder(base);
            for (const QString &record : std::as_const(records))
                table.cutItems.insert(table.findItem(base + "/From/" + record + ".edf"));
            QVERIFY(!table.cutItems.contains(nullptr) && table.findItem(base + "/To"));
            const pid_t child = krtest::forkAlone();
            if (child == 0) {
                krtest::SystemAnswers answers;
                answers.beforeRenameAt = [killBeforeMove, moves = 0](int, const char *from, int, const char *) mutable {
                    if (from[0] != '.' && ++moves == killBeforeMove)
                        ::kill(::getpid(), SIGKILL);
                };
                const krtest::AnswersSet set(answers);
                ScriptedDialogs dialogs;
                PasteAction(table.findItem(base + "/To"), &table).run();
                ::_exit(3);
            }
            int status = 0;
            QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
                    WTERMSIG(status) == SIGKILL);
        }
        const QString pastedInto = base + (replaced ? "/To old" : "/To");
        if (replaced)
            QVERIFY(QFile::rename(base + "/To", pastedInto) && QDir().mkpath(base + "/To"));

        const bool russian = QByteArray(QTest::currentDataTag()).endsWith("in Russian");
        LanguageContext::setLanguage(russian ? "ru_RU" : "en_US");
        const auto english = qScopeGuard([] { LanguageContext::setLanguage("en_US"); });
        ScriptedDialogs dialogs;
        bool shot = false;
        dialogs.onBox = [&shot, russian](QMessageBox *box) {
            shot = krtest::saveScreenshots(box, russian ? "paste-cut-short-ru_RU" : "paste-cut-short-en_US");
        };
        StartReport::begin();
        MoveJournal::start(m_data);
        StartReport::end();
        FileReport::showPending();

        // Each record whole, where it was or where it was pasted.
        const QMap<QString, QByteArray> stayed = filesBelow(base + "/From");
        const QMap<QString, QByteArray> moved = filesBelow(pastedInto);
        int whole = 0;
        for (const QString &record : std::as_const(records)) {
            const bool there = moved.contains(record + ".edf");
            whole += there;
            for (const auto &[file, bytes] : before.asKeyValueRange()) {
                if (file.startsWith(record + '.'))
                    QCOMPARE((there ? moved : stayed).value(file), bytes);
            }
        }
        QCOMPARE(whole, arrived);
        QCOMPARE(stayed.size() + moved.size(), before.size());
        QCOMPARE(descriptions(), QStringList());
        if (replaced)
            QCOMPARE(krtest::allEntries(base + "/To"), QStringList());
        QCOMPARE(dialogs.boxes.size(), arrived > 0 ? 1 : 0);
        if (arrived > 0) {
            QVERIFY(shot);
            const QString text = dialogs.boxes.first().text;
            const QString counts = russian ? QString("Перемещено туда: %1; остались на своих местах, в папках ниже: %2")
                                           : QString("%1 of them were moved there, and %2 stayed where they were");
            QVERIFY2(text.contains(counts.arg(arrived).arg(records.size() - arrived)), qPrintable(text));
            QVERIFY2(text.contains(pastedInto + '\n') && text.contains(base + "/From"), qPrintable(text));
            QVERIFY2(!text.contains(russian ? "собрать" : "brought together"), qPrintable(text));
        }
    }

    // Records that cannot be brought together again, found by one listing
    // after the start: told in one box for all, naming each record's files
    // where they are.
    void cutMovesFoundByAListingAreToldInOneBox()
    {
        QStringList bases;
        for (int i = 0; i < 2; ++i) {
            QString why;
            bases << rowFolder("ext4", &why);
            QVERIFY2(!bases.last().isEmpty(), qPrintable(why));
            QVERIFY(killedAt(bases.last(), "move", killPointOf("moved 1", "100")));
            // The log was replaced since (another file, made while it was
            // there): what stands at its name is not the record's.
            QVERIFY(krtest::putBytes(bases.last() + "/From/another.log", "another log"));
            QCOMPARE(::rename(QFile::encodeName(bases.last() + "/From/another.log").constData(),
                              QFile::encodeName(bases.last() + "/From/100.log").constData()),
                     0);
        }
        QCOMPARE(descriptions().size(), 2);
        ScriptedDialogs dialogs;
        {
            RecordsTableWidget table(nullptr);
            table.setRootFolder(m_work.path() + "/local");
        }
        FileReport::showPending();
        QCOMPARE(dialogs.boxes.size(), 1);
        for (const QString &base : std::as_const(bases)) {
            for (const char *file : {"/To/100.edf", "/From/100.edf.settings", "/From/100.log ("})
                QVERIFY2(dialogs.boxes.first().text.contains(base + file), qPrintable(dialogs.boxes.first().text));
        }
        QCOMPARE(descriptions(), QStringList());
    }

    void aDescriptionNamingOutsideItsFoldersIsNotFollowed_data()
    {
        QTest::addColumn<QString>("line"); // "member": a file of the record; "new": its name after the move
        QTest::addColumn<QString>("name");
        QTest::newRow("../out/victim.log") << "member" << "../out/victim.log";
        QTest::newRow("sub/r.log") << "member" << "sub/r.log";
        QTest::newRow(".") << "member" << ".";
        QTest::newRow("..") << "member" << "..";
        QTest::newRow("empty") << "member" << "";
        QTest::newRow("its new name ../out/100.log") << "new" << "../out/100.log";
    }
    // A move killed between its files whose description names, for the log,
    // a file outside the record's folders (as the file it was, or as its
    // new name): the description is not acted on, nothing moves, and the
    // user is told once, naming the description.
    void aDescriptionNamingOutsideItsFoldersIsNotFollowed()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QString why;
        const QString base = rowFolder("ext4", &why);
        QVERIFY2(!base.isEmpty(), qPrintable(why));
        QVERIFY(QDir().mkpath(base + "/out") && krtest::putBytes(base + "/out/victim.log", "the victim"));
        QVERIFY(QDir().mkpath(base + "/From/sub") && krtest::putBytes(base + "/From/sub/r.log", "another log"));
        QVERIFY(killedAt(base, "move", killPointOf("moved 1", "100")));
        QCOMPARE(descriptions().size(), 1);
        const QString description = MoveJournal::folder() + '/' + descriptions().first();
        // The log's line, as the file the name leads to would be described.
        struct stat st
        {
        };
        QVERIFY(line != "member" || ::lstat(QFile::encodeName(base + "/From/" + name).constData(), &st) == 0);
        QList<QByteArray> lines = krtest::bytesOf(description).split('\n');
        bool changed = false;
        for (QByteArray &text : lines) {
            QList<QByteArray> parts = text.split(' ');
            if (parts.first() != "member" || parts.at(1) != "100.log")
                continue;
            if (line == "member") {
                parts[1] = QFile::encodeName(name).toPercentEncoding();
                parts[3] = QByteArray::number(quint32(st.st_mode));
                parts[4] = QByteArray::number(quint64(st.st_dev));
                parts[5] = QByteArray::number(quint64(st.st_ino));
                parts[7] = QByteArray::number(qint64(st.st_size));
                parts[8] = QByteArray::number(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
            } else {
                parts[2] = QFile::encodeName(name).toPercentEncoding();
            }
            text = parts.join(' ');
            changed = true;
        }
        QVERIFY(changed);
        QVERIFY(krtest::putBytes(description, lines.join('\n')));
        const QMap<QString, QByteArray> files = filesBelow(base);

        ScriptedDialogs dialogs;
        MoveJournal::start(m_data);
        FileReport::showPending();
        QCOMPARE(filesBelow(base), files);
        QCOMPARE(descriptions().size(), 1);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes.first().text.contains(description), qPrintable(dialogs.boxes.first().text));
        // Told once; left as it is.
        MoveJournal::start(m_data);
        RecordsTableWidget table(nullptr);
        table.setRootFolder(base);
        FileReport::showPending();
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(filesBelow(base), files);
        QVERIFY(QFile::remove(description));
    }

    // A copy killed between two files of the record leaves no record that
    // is not whole: the record file is copied last, so no copy of it is
    // listed without the files copied before it; the next copy is whole.
    void aCopyCutShortLeavesNoPartialRecord()
    {
        QString why;
        const QString base = rowFolder("ext4", &why);
        QVERIFY2(!base.isEmpty(), qPrintable(why));
        auto table = std::make_unique<RecordsTableWidget>(nullptr);
        table->setRootFolder(base);
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            int copies = 0;
            krtest::SystemAnswers answers;
            answers.beforeRenameAt = [&copies](int, const char *, int, const char *to) {
                if (QByteArray(to).startsWith("100 (1)") && ++copies == 2)
                    ::kill(::getpid(), SIGKILL);
            };
            const krtest::AnswersSet set(answers);
            CopyAction(table->findItem(base + "/From/100.edf"), table.get()).trigger();
            ::_exit(3);
        }
        int status = 0;
        QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status));
        table->refresh();
        QVERIFY(!table->findItem(base + "/From/100 (1).edf"));
        QVERIFY(!QFile::exists(base + "/From/100 (1).edf"));

        ScriptedDialogs dialogs;
        CopyAction(table->findItem(base + "/From/100.edf"), table.get()).trigger();
        QCOMPARE(dialogs.boxes.size(), 0);
        const QString copy = QFile::exists(base + "/From/100 (1).edf") ? "100 (1)" : "100 (2)";
        QVERIFY(table->findItem(base + "/From/" + copy + ".edf"));
        QCOMPARE(krtest::bytesOf(base + "/From/" + copy + ".edf"), kRecord);
        QCOMPARE(krtest::bytesOf(base + "/From/" + copy + ".edf.settings"), kSidecar);
        QCOMPARE(krtest::bytesOf(base + "/From/" + copy + ".log"), kLog);
    }
};

KR_TEST_MAIN(TestKilledMoves)
#include "tst_killedmoves.moc"
