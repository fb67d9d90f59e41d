// "Save changes" of a record as users of shared folders, USB sticks and
// network shares meet it: the sidecar alone tells which record data it
// describes, so that a save killed at any step, then copied, zipped or
// carried to a file system without hard links, opens filtered once; files a
// colleague plants at the names a save uses change nothing; two programs on
// one record are never both told "saved", and what a second program was told
// written between the save's steps is never lost nor filtered twice; a zip
// import over the record during a save loses neither's files; a record that
// another tool changed after a cut-short save is opened with the filters of
// both states named; a "Save as" killed after taking the new name blocks no
// other; and a save works where the file system keeps no modes or shows
// every file as one user's.
//
// The other users are this test's children with another user id (root
// only); "another program" is a child process.

#include "AnalysisTestUtil.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrFuseMount.h"
#include "KrLockHolder.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordPageRig.h"
#include "SaveFixtures.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/RecordPageActions.h"
#include "app/PostProcessingSettings.h"
#include "app/SidecarText.h"
#include "browser/ZipImport.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/NameLock.h"
#include "foundation/StagedFile.h"
#include "records/providers/EDFDataProvider.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <grp.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using analysistest::readAll;
using analysistest::samplesOf;
using analysistest::sidecarText;
using analysistest::sidecarValue;
using analysistest::writeAll;

namespace {

constexpr uid_t kColleague = 1001;
constexpr uid_t kUser = 1000;
constexpr gid_t kClinic = krtest::kClinicGroup;

QString pageText(const char *source)
{
    return QCoreApplication::translate("PageAmbrelViewRecord", source);
}

QString providerText(const char *source)
{
    return QCoreApplication::translate("EDFDataProvider", source);
}

// Runs `work` in a child process, as the user and group given (the group as
// its only one); its result is the child's exit code, -1 when it did not end
// by itself.
int inChild(const std::function<int()> &work, uid_t uid = ::geteuid(), gid_t gid = ::getegid())
{
    const pid_t child = krtest::forkAlone();
    if (child == 0) {
        if (gid != ::getegid() && (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0))
            ::_exit(90);
        if (uid != ::geteuid() && ::setresuid(uid, uid, uid) != 0)
            ::_exit(91);
        ::_exit(work());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// "Save changes" as the page makes it, without the page: the model reads
// the sidecar and filters, the provider saves the copy with the sidecar the
// page writes. The model is not released (the page opens the saved record
// afresh).
bool saveAsThePage(const QString &record, QString *why = nullptr)
{
    auto *experiment = new Experiment(record);
    experiment->reload();
    return experiment->dataProvider()->saveChanges(
        QString(), why, RecordPageActions::saveCompanion(experiment, record, false, record));
}

// Another program beside the test's, made before the test's save begins (so
// that it knows nothing of that save): it opens the record when told, or
// saves the record too or edits its peaks in a window it had open on the
// record from the start. It runs as the user and group given.
class OtherProgram
{
public:
    OtherProgram(const QString &record, bool withWindow, uid_t uid, gid_t gid)
        : m_process(uid, gid, gid, [&record, withWindow](analysistest::TalkingProcess &process) {
              run(process, record, withWindow);
              return 0;
          })
    {
    }
    bool isReady() const { return m_process.isReady(); }
    // 'o': it opened the record (and changed nothing on disk).
    char open() { return ask('o'); }
    // 's': its save was told done; 'b': refused while another saves the
    // record; 'c': refused since the record or its sidecar changed.
    char save() { return ask('s'); }
    // 'w': the window's peak edit was written, 'n': it was not.
    char edit() { return ask('e'); }
    // 'o': it opened a window on the record now (closing one it had).
    char openWindow() { return ask('O'); }
    // 'w': the window's filter (a high-pass at 1 Hz) was written, 'n': not.
    char filter() { return ask('f'); }
    // 'w': a segment added in its records tree was written, 'n': not.
    char addSegment() { return ask('g'); }
    // What the actions of secondProgramBetweenSteps ask of it.
    char act(const QString &action)
    {
        return action == QLatin1String("edits peaks")     ? edit()
               : action == QLatin1String("sets a filter") ? filter()
                                                          : addSegment();
    }
    // 'q': the window was closed.
    char close() { return ask('q'); }

private:
    static void run(analysistest::TalkingProcess &process, const QString &record, bool withWindow)
    {
        Experiment *window = nullptr;
        double shift = 0.0;
        if (withWindow) {
            window = new Experiment(record);
            window->reload();
        }
        process.answer('r');
        for (char command = 0; ::read(process.commands(), &command, 1) == 1;) {
            if (command == 'o') {
                Experiment opened(record, Experiment::Access::ReadOnly);
                process.answer(opened.reload() && opened.dataProvider()->isValid() ? 'o' : 'x');
            } else if (command == 's' && window) {
                QString why;
                const bool saved = window->dataProvider()->saveChanges(
                    QString(), &why, RecordPageActions::saveCompanion(window, record, false, record));
                const bool busy =
                    why == providerText("Another program is saving this record; try again when it has finished.");
                const bool changed =
                    why == providerText("The record was replaced by another program after it was opened here; "
                                        "open it again to save its changes.") ||
                    why == providerText("The settings file of the record was changed by another program after it "
                                        "was read here; open the record again to save its changes.");
                process.answer(saved ? 's' : busy ? 'b' : changed ? 'c' : 'x');
            } else if (command == 'e' && window) {
                // A peak edit (each another): the model writes its sidecar at once.
                shift += 10.0;
                window->setRPeaks({700.0 + shift, 1500.0, 2300.0, 3100.0});
                process.answer(window->saveError().isEmpty() ? 'w' : 'n');
            } else if (command == 'O') {
                delete window;
                window = new Experiment(record);
                process.answer(window->reload() && window->dataProvider()->isValid() ? 'o' : 'x');
            } else if (command == 'f' && window) {
                window->setHPF(1.0f);
                process.answer(window->saveError().isEmpty() ? 'w' : 'n');
            } else if (command == 'g') {
                const bool added = Experiment::editStoredSegments(record, [](QList<Segment> &segments) {
                    segments.append(Segment{QStringLiteral("Hers"), 0});
                });
                process.answer(added ? 'w' : 'n');
            } else {
                delete window;
                window = nullptr;
                process.answer('q');
                break;
            }
        }
    }
    char ask(char command) { return m_process.ask(command); }

    analysistest::TalkingProcess m_process;
};

// The steps of a save made in this process, in the record's folder: each
// file made new there and each rename into it, numbered from 1 in order;
// `atStep` is called with the number at each, just after the file is made
// or just before the rename.
class SaveSteps
{
public:
    SaveSteps(const QString &folder, std::function<void(int)> atStep)
        : m_folder(QDir::cleanPath(folder)), m_atStep(std::move(atStep)), m_owner(::getpid()),
          m_watch([this](const char *path) { step(QFile::decodeName(path)); })
    {
        StagedFile::setBeforeRenameHook([this](const QString &, const QString &to) { step(to); });
    }
    ~SaveSteps() { StagedFile::setBeforeRenameHook({}); }
    SaveSteps(const SaveSteps &) = delete;
    SaveSteps &operator=(const SaveSteps &) = delete;
    int count() const { return m_count; }

private:
    void step(const QString &path)
    {
        if (::getpid() == m_owner && QFileInfo(path).absolutePath() == m_folder)
            m_atStep(++m_count);
    }

    QString m_folder;
    std::function<void(int)> m_atStep;
    pid_t m_owner;
    krtest::CreationWatch m_watch;
    int m_count = 0;
};

// The steps of "Save changes" in place: the sidecar naming both states made
// (1) and renamed (2), the record renamed (3), the sidecar of the saved state
// made (4) and renamed (5).
constexpr int kSaveSteps = 5;
constexpr int kAfterTheRecordsRename = 4;

} // namespace

class TestRecordSave : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_recorded;          // the record as recorded
    QByteArray m_saved;             // the record as "Save changes" makes it
    QList<QList<float>> m_filtered; // its samples filtered once
    QStringList m_messages;
    QString m_boxAnswer;
    QString m_screenshot; // the name the next box is pictured under, or empty
    bool m_pictured = false;

    QString folder(const QString &name)
    {
        const QString path = m_dir.filePath(QString(name).replace(QRegularExpression("\\W+"), "-"));
        QDir().mkpath(path);
        return path;
    }

    // The record, opened afresh, is the recorded or the saved one and reads
    // filtered once: the recorded one with the filters pending, the saved
    // one with none. A model that only reads the sidecar (the records tree,
    // a colleague's window) sees the same filters.
    void verifyFilteredOnce(const QString &record, const QString &step)
    {
        const QByteArray bytes = readAll(record);
        QVERIFY2(bytes == m_recorded || bytes == m_saved, qPrintable(step + ": the record is neither"));
        const bool original = bytes == m_recorded;
        {
            Experiment listed(record, Experiment::Access::ReadOnly);
            QVERIFY(listed.reload());
            QVERIFY2(listed.getHPF() == (original ? 0.5f : 0.0f), qPrintable(step + ": listed with other filters"));
        }
        Experiment reopened(record);
        reopened.reload();
        QVERIFY2(reopened.dataProvider()->isFiltered() == original, qPrintable(step + ": filters pending or not"));
        QVERIFY2(samplesOf(reopened.dataProvider()) == m_filtered, qPrintable(step + ": not filtered once"));
    }

    // The page's "Save" of the record, answered by the test; the saved
    // path, or empty.
    QString saveFromThePage(const QString &record, Experiment *experiment)
    {
        m_messages.clear();
        m_boxAnswer = pageText("Save");
        return RecordPageActions::saveRecordChanges(nullptr, record, experiment);
    }

    // A record with its sidecar asking for the filters, in a folder of its
    // own (made when missing); the record's path.
    QString freshRecord(const QString &in)
    {
        QDir().mkpath(in);
        const QString record = in + QStringLiteral("/rec.edf");
        writeAll(record, m_recorded);
        writeAll(record + QStringLiteral(".settings"), sidecarText(true));
        return record;
    }

    // The same in a folder the group shares (2775), its files the group's
    // to write.
    QString sharedRecord(const QString &in)
    {
        const QString record = freshRecord(in);
        for (const QString &file : {record, record + QStringLiteral(".settings")}) {
            if (::chown(QFile::encodeName(file).constData(), ::geteuid(), kClinic) != 0 ||
                ::chmod(QFile::encodeName(file).constData(), 0664) != 0)
                return QString();
        }
        if (::chown(QFile::encodeName(in).constData(), 0, kClinic) != 0 ||
            ::chmod(QFile::encodeName(in).constData(), 02775) != 0)
            return QString();
        return record;
    }

    // After a second program's write: an edit it was told was written is on
    // disk, and the record opens filtered once (the recorded one with the
    // filters pending, the saved one with none), with the second program's
    // filter in place of the high-pass where it wrote one.
    void verifyNothingLost(const QString &record, const QString &action, bool written, const QString &step)
    {
        const QByteArray bytes = readAll(record);
        QVERIFY2(bytes == m_recorded || bytes == m_saved, qPrintable(step + ": the record is neither"));
        const bool original = bytes == m_recorded;
        const bool herFilter = written && action == QLatin1String("sets a filter");
        Experiment listed(record, Experiment::Access::ReadOnly);
        QVERIFY(listed.reload());
        if (written && action == QLatin1String("edits peaks"))
            QVERIFY2(listed.getRRData().startsWith(QStringLiteral("710.000\n")), qPrintable(step + ": her peaks lost"));
        if (written && action == QLatin1String("adds a segment"))
            QVERIFY2(listed.getSegmentsData().contains(QStringLiteral("Hers:0")),
                     qPrintable(step + ": her segment lost"));
        const float highPass = herFilter ? 1.0f : original ? 0.5f : 0.0f;
        const QList<float> expected = {highPass, original ? 40.0f : 0.0f, 0.0f, original ? 2.0f : 1.0f};
        const QList<float> read = {listed.getHPF(), listed.getLPF(), listed.getBSF(), listed.getScale()};
        QVERIFY2(read == expected, qPrintable(step + ": other filters pending"));
        if (!herFilter) {
            Experiment reopened(record);
            reopened.reload();
            QVERIFY2(samplesOf(reopened.dataProvider()) == m_filtered, qPrintable(step + ": not filtered once"));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Other users pass through the test's folder.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        analysistest::installEnglishLook();
        AppHelper::setDialogAnswerer([this](QMessageBox *box) {
            m_messages << box->text();
            if (!m_screenshot.isEmpty()) {
                m_pictured = krtest::saveScreenshots(box, m_screenshot);
                m_screenshot.clear();
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == m_boxAnswer) {
                    button->click();
                    return;
                }
            }
        });
        const QString plain = m_dir.filePath(QStringLiteral("plain.edf"));
        QVERIFY(analysistest::writeSyntheticRecord(plain, 250, 10, 2));
        m_recorded = readAll(plain);
        QVERIFY(writeAll(plain + QStringLiteral(".settings"), sidecarText(true)));
        {
            auto experiment = std::make_unique<Experiment>(plain);
            experiment->reload();
            m_filtered = samplesOf(experiment->dataProvider());
            QCOMPARE(saveFromThePage(plain, experiment.get()), plain);
        }
        m_saved = readAll(plain);
        QVERIFY(m_saved != m_recorded);
        QCOMPARE(m_filtered.size(), 2);
        // Saved, the sidecar holds the saved state alone.
        QVERIFY(!readAll(plain + QStringLiteral(".settings")).contains("RecordStates"));
        QCOMPARE(sidecarValue(plain, QStringLiteral("HPF")), QStringLiteral("0"));
    }

    void cleanupTestCase() { AppHelper::setDialogAnswerer({}); }

    void cleanup() { StagedFile::setBeforeRenameHook({}); }

    // "Save changes" killed before each rename it makes, then the folder
    // used where it is, copied with its files, or zipped by another tool
    // and imported with the program; on the local disk and on exFAT (no
    // hard links, no modes). Each time the record opens filtered once, with
    // its filters pending when it is the original, and a later save works.
    void killedAtEachStep_data()
    {
        QTest::addColumn<QString>("carried");
        QTest::addColumn<bool>("exfat");
        for (const char *carried : {"in place", "copied", "zipped and imported"}) {
            QTest::addRow("%s, local disk", carried) << QString::fromLatin1(carried) << false;
            QTest::addRow("%s, exFAT", carried) << QString::fromLatin1(carried) << true;
        }
    }
    void killedAtEachStep()
    {
        QFETCH(QString, carried);
        QFETCH(bool, exfat);
        const QString base = folder(QString::fromLatin1(QTest::currentDataTag()));
        std::unique_ptr<krtest::FuseMount> disk;
        QString where = base + QStringLiteral("/disk");
        if (exfat) {
            disk = std::make_unique<krtest::FuseMount>(krtest::FuseMount::ExFat, where, ::geteuid(), ::getegid());
            if (!disk->isMounted())
                QSKIP(qPrintable(disk->why()));
        }
        int kills = 0;
        for (int renameNumber = 1; renameNumber < 10; ++renameNumber) {
            const QString step = QStringLiteral("killed before rename %1").arg(renameNumber);
            const QString run = where + QStringLiteral("/run-%1").arg(renameNumber);
            const QString record = freshRecord(run);
            const bool killed = krtest::killedBeforeRename([&] { saveAsThePage(record); }, renameNumber);
            kills += killed ? 1 : 0;
            QString opened = record;
            if (carried == QLatin1String("copied")) {
                QProcess cp;
                cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), run, run + QStringLiteral("-copy")});
                QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
                opened = run + QStringLiteral("-copy/rec.edf");
            } else if (carried == QLatin1String("zipped and imported")) {
                const QString archive = base + QStringLiteral("/run-%1.zip").arg(renameNumber);
                QProcess zip;
                zip.setWorkingDirectory(run);
                zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive,
                                                  QStringLiteral(".")});
                QVERIFY(zip.waitForFinished() && zip.exitCode() == 0);
                const QString into = run + QStringLiteral("-imported");
                QVERIFY(QDir().mkpath(into));
                ZipImport import(archive, into);
                QVERIFY2(import.prepare(), qPrintable(import.error()));
                QVERIFY(import.run(ZipImport::Existing::Skip));
                opened = into + QStringLiteral("/rec.edf");
            }
            verifyFilteredOnce(opened, step);
            // Saved anew, with a filter of the user's own, it opens with none.
            {
                auto experiment = std::make_unique<Experiment>(opened);
                experiment->reload();
                experiment->setHPF(1.0f);
                QCOMPARE(saveFromThePage(opened, experiment.get()), opened);
            }
            Experiment again(opened);
            again.reload();
            QVERIFY2(!again.dataProvider()->isFiltered(), qPrintable(step));
            if (!killed)
                break;
        }
        // The sidecar with both states, the record's replacement, the sidecar
        // with the saved state.
        QCOMPARE(kills, 3);
    }

    // A colleague plants something at a name a save uses or used to use, in
    // a folder the group shares (2775) or one where only a file's owner may
    // replace a file (3775): a hard link of another of the owner's records,
    // a folder, a pipe, a link to her own file, or a lock she holds (a
    // flock, which is no lock of the program's). The owner's program lists
    // the folder, and the owner saves: nothing is written through or into
    // her things, the other record stays whole, and the save succeeds, or is
    // refused with the reason where the sidecar's own name is taken by
    // something the owner may not replace (a folder; her file in the sticky
    // folder).
    void plantedFiles_data()
    {
        QTest::addColumn<QString>("thing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sticky");
        for (const bool sticky : {false, true}) {
            for (const char *thing : {"hard link of another record", "folder", "pipe", "link to her file", "lock"}) {
                for (const char *name : {"rec.edf.settings", ".rec.edf.save-journal", ".rec.edf.before-save",
                                         ".rec.edf.0.part", ".rec.edf.settings.0.part"}) {
                    QTest::addRow("%s at %s, %s folder", thing, name, sticky ? "sticky" : "shared")
                        << QString::fromLatin1(thing) << QString::fromLatin1(name) << sticky;
                }
            }
        }
    }
    void plantedFiles()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        QFETCH(QString, thing);
        QFETCH(QString, name);
        QFETCH(bool, sticky);
        const QString records = folder(QString::fromLatin1(QTest::currentDataTag()));
        const QString record = records + QStringLiteral("/rec.edf");
        const QString other = records + QStringLiteral("/other.edf");
        const QString hers = folder(QStringLiteral("hers-") + QString::fromLatin1(QTest::currentDataTag())) +
                             QStringLiteral("/notes.txt");
        const QString planted = records + QLatin1Char('/') + name;
        const bool atSidecar = name == QLatin1String("rec.edf.settings");
        QVERIFY(writeAll(record, m_recorded));
        QVERIFY(writeAll(other, m_saved));
        QVERIFY(writeAll(hers, "her notes\n"));
        for (const QString &file : {record, other})
            QVERIFY(::chown(QFile::encodeName(file).constData(), kUser, kClinic) == 0 &&
                    ::chmod(QFile::encodeName(file).constData(), 0664) == 0);
        QVERIFY(::chown(QFile::encodeName(hers).constData(), kColleague, kColleague) == 0 &&
                ::chmod(QFile::encodeName(hers).constData(), 0666) == 0);
        QVERIFY(::chown(QFile::encodeName(records).constData(), 0, kClinic) == 0 &&
                ::chmod(QFile::encodeName(records).constData(), sticky ? 03775 : 02775) == 0);
        // In the sticky folder she can plant at the sidecar's name only
        // before the first sidecar is there; elsewhere the owner's sidecar
        // is there first.
        if (!(sticky && atSidecar) || thing == QLatin1String("lock")) {
            QVERIFY(writeAll(record + QStringLiteral(".settings"), sidecarText(true)));
            QVERIFY(::chown(QFile::encodeName(record + QStringLiteral(".settings")).constData(), kUser, kClinic) ==
                        0 &&
                    ::chmod(QFile::encodeName(record + QStringLiteral(".settings")).constData(), 0664) == 0);
        }
        std::unique_ptr<krtest::LockHolder> lock;
        const auto plant = [&]() -> int {
            const QByteArray path = QFile::encodeName(planted);
            if (thing == QLatin1String("lock"))
                return 0;
            if (QFileInfo::exists(planted) && ::unlink(path.constData()) != 0)
                return 10;
            if (thing == QLatin1String("hard link of another record"))
                return ::link(QFile::encodeName(other).constData(), path.constData()) == 0 ? 0 : 11;
            if (thing == QLatin1String("folder"))
                return ::mkdir(path.constData(), 0775) == 0 && writeAll(planted + QStringLiteral("/readme.txt"), "x")
                           ? 0
                           : 12;
            if (thing == QLatin1String("pipe"))
                return ::mkfifo(path.constData(), 0666) == 0 ? 0 : 13;
            return ::symlink(QFile::encodeName(hers).constData(), path.constData()) == 0 ? 0 : 14;
        };
        QCOMPARE(inChild(plant, kColleague, kClinic), 0);
        if (thing == QLatin1String("lock")) {
            if (!QFileInfo::exists(planted))
                QCOMPARE(inChild([&] { return writeAll(planted, "hers") ? 0 : 1; }, kColleague, kClinic), 0);
            // Another program's flock, held on the file it opened.
            lock = std::make_unique<krtest::LockHolder>(krtest::LockHolder::TakeLock([planted] {
                const int fd = ::open(QFile::encodeName(planted).constData(), O_RDONLY | O_NONBLOCK);
                return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            }));
            QVERIFY(lock->isHeld());
        }
        const QByteArray otherBefore = readAll(other);

        // The owner lists the folder and saves the record with the filters
        // the page shows (her sidecar, where she took its place, asks for
        // none: the owner sets them).
        const auto beforeListing = krtest::folderSnapshot(records);
        int listed = inChild([&] {
            Experiment listing(record, Experiment::Access::ReadOnly);
            listing.reload();
            return 0;
        }, kUser, kClinic);
        QCOMPARE(listed, 0);
        // A listing changes nothing on disk.
        QCOMPARE(krtest::folderSnapshot(records), beforeListing);
        // What the box says, or empty for a save that succeeds. Her folder,
        // pipe or link at the sidecar's name, which the owner cannot replace
        // (a folder; anything in the sticky folder), stands there unread:
        // "Save changes" says what stands there and offers no "Save".
        QString expected;
        if (atSidecar && (sticky || thing == QLatin1String("folder")) &&
            thing != QLatin1String("hard link of another record") && thing != QLatin1String("lock"))
            expected =
                QCoreApplication::translate("FileUtilities", thing == QLatin1String("folder")
                                                                 ? "%1 is a folder, not a file; it is not read."
                                                             : thing == QLatin1String("pipe")
                                                                 ? "%1 is a pipe, not a file; it is not read."
                                                                 : "%1 is another user's link; it is not followed.")
                    .arg(planted);
        const int saved = inChild([&] {
            auto experiment = std::make_unique<Experiment>(record);
            experiment->reload();
            experiment->setHPF(0.5f);
            experiment->setLPF(40.0f);
            experiment->setScale(2.0f);
            const bool done = saveFromThePage(record, experiment.get()) == record;
            if (expected.isEmpty())
                return done ? 0 : 1;
            return !done && !m_messages.isEmpty() && m_messages.last().contains(expected) ? 0 : 2;
        }, kUser, kClinic);
        if (lock)
            lock->release();
        QCOMPARE(saved, 0);
        QCOMPARE(readAll(other), otherBefore);
        QCOMPARE(readAll(hers), QByteArray("her notes\n"));
        if (expected.isEmpty()) {
            QCOMPARE(readAll(record), m_saved);
            verifyFilteredOnce(record, QStringLiteral("after the save"));
        } else {
            QCOMPARE(readAll(record), m_recorded);
        }
        // Nothing of the save is left beside the record.
        for (const QString &entry : krtest::hiddenEntries(records))
            QVERIFY2(!StagedFile::isTemporaryName(entry) || entry == name, qPrintable(entry));
    }

    // A second program on the record while the first saves it from its
    // page, paused before each rename the save makes; of the same user, or
    // of a colleague in the group: it opens the record, saves it too, or
    // edits peaks in a window it had open. The first is told "saved" and
    // its version is on disk, record and sidecar agreeing; the second is
    // never told "saved" too, and is told why.
    void twoProgramsAtEachStep_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("colleague");
        for (const bool colleague : {false, true}) {
            for (const char *other : {"opens", "saves", "edits peaks"})
                QTest::addRow("%s program %s", colleague ? "a colleague's" : "another", other)
                    << QString::fromLatin1(other) << colleague;
        }
    }
    void twoProgramsAtEachStep()
    {
        QFETCH(QString, other);
        QFETCH(bool, colleague);
        if (colleague && ::geteuid() != 0)
            QSKIP("acting as other users needs root");
        int steps = 0;
        for (int renameNumber = 1; renameNumber < 10; ++renameNumber) {
            const QString step = QStringLiteral("paused before rename %1").arg(renameNumber);
            const QString records =
                folder(QString::fromLatin1(QTest::currentDataTag()) + QString::number(renameNumber));
            const QString record = sharedRecord(records);
            QVERIFY(!record.isEmpty());
            OtherProgram program(record, other != QLatin1String("opens"), colleague ? kColleague : ::geteuid(),
                                 colleague ? kClinic : ::getegid());
            QVERIFY(program.isReady());
            auto experiment = std::make_unique<Experiment>(record);
            experiment->reload();
            const QByteArray copy = readAll(experiment->dataProvider()->copyPath());
            int renames = 0;
            char otherResult = '?';
            StagedFile::setBeforeRenameHook([&](const QString &, const QString &) {
                if (++renames != renameNumber)
                    return;
                otherResult = other == QLatin1String("opens")   ? program.open()
                              : other == QLatin1String("saves") ? program.save()
                                                                : program.edit();
            });
            const QString result = saveFromThePage(record, experiment.get());
            StagedFile::setBeforeRenameHook({});
            if (renames < renameNumber) {
                // The save made no further rename: every step was tried.
                QCOMPARE(result, record);
                break;
            }
            ++steps;
            // A save is refused while the first one holds the record, or once
            // the record is replaced (then the record it read is gone).
            const QByteArray expected = other == QLatin1String("opens")   ? "o"
                                        : other == QLatin1String("saves") ? "bc"
                                                                          : "n";
            QVERIFY2(expected.contains(otherResult), qPrintable(step + ": the other program answered " + otherResult));
            QVERIFY2(result == record, qPrintable(step + ": " + m_messages.join('\n')));
            QVERIFY2(readAll(record) == copy, qPrintable(step));
            QCOMPARE(sidecarValue(record, QStringLiteral("HPF")), QStringLiteral("0"));
            experiment.reset();
            if (other != QLatin1String("opens")) {
                // Its next edit or save writes over nothing it did not read.
                QCOMPARE(other == QLatin1String("saves") ? program.save() : program.edit(),
                         other == QLatin1String("saves") ? 'c' : 'n');
                QCOMPARE(program.close(), 'q');
            }
            verifyFilteredOnceAfterSave(record, step);
        }
        // The sidecar with both states, the record's replacement, the sidecar
        // with the saved state.
        QCOMPARE(steps, 3);
    }

    // A second program (of the same user, or a colleague's) opens the record
    // at one step of the first program's "Save changes" (every file made and
    // every rename in the record's folder), and edits its peaks, sets a
    // filter or adds a segment in its records tree at that step, the next
    // one or after the save; the first program ends, or is killed just after
    // its record's rename. Whatever it was told written is on disk, and the
    // record opens filtered once: a program that read the record before it
    // was replaced writes nothing over it, and a sidecar another program
    // wrote is never taken for the saver's own.
    void secondProgramBetweenSteps_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("colleague");
        QTest::addColumn<bool>("killed");
        for (const bool killed : {false, true}) {
            for (const bool colleague : {false, true}) {
                for (const char *action : {"edits peaks", "sets a filter", "adds a segment"})
                    QTest::addRow("%s program %s, the saver %s", colleague ? "a colleague's" : "another", action,
                                  killed ? "killed after its record's rename" : "ends")
                        << QString::fromLatin1(action) << colleague << killed;
            }
        }
    }
    void secondProgramBetweenSteps()
    {
        QFETCH(QString, action);
        QFETCH(bool, colleague);
        QFETCH(bool, killed);
        if (colleague && ::geteuid() != 0)
            QSKIP("acting as other users needs root");
        const bool inTree = action == QLatin1String("adds a segment");
        const int after = kSaveSteps + 1; // after the save
        const int lastStep = killed ? kAfterTheRecordsRename : kSaveSteps;
        for (int openAt = 1; openAt <= lastStep; ++openAt) {
            // Her records tree reads and writes at once; a window is open
            // from one step to the edit.
            QList<int> editsAt = {after};
            if (killed && inTree && openAt > 1)
                break;
            if (!killed && inTree)
                editsAt = openAt < lastStep ? QList<int>{openAt} : QList<int>{openAt, after};
            if (!killed && !inTree)
                editsAt = openAt < lastStep ? QList<int>{openAt, openAt + 1, after} : QList<int>{openAt, after};
            for (const int editAt : std::as_const(editsAt)) {
                const QString step = QStringLiteral("opened at step %1, written at step %2").arg(openAt).arg(editAt);
                const QString records = folder(QString::fromLatin1(QTest::currentDataTag()) +
                                               QStringLiteral("-%1-%2").arg(openAt).arg(editAt));
                const QString record = sharedRecord(records);
                QVERIFY(!record.isEmpty());
                OtherProgram program(record, false, colleague ? kColleague : ::geteuid(),
                                     colleague ? kClinic : ::getegid());
                QVERIFY(program.isReady());
                char written = '?';
                bool saved = false;
                const auto atStep = [&](int n) {
                    if (n == openAt && !inTree && program.openWindow() != 'o')
                        qWarning() << step << "her window did not open";
                    if (n == editAt)
                        written = program.act(action);
                };
                if (killed) {
                    const pid_t saver = krtest::forkAlone();
                    if (saver == 0) {
                        auto *experiment = new Experiment(record);
                        experiment->reload();
                        SaveSteps steps(records, [&](int n) {
                            atStep(n);
                            if (n == kAfterTheRecordsRename)
                                ::kill(::getpid(), SIGKILL);
                        });
                        experiment->dataProvider()->saveChanges(
                            QString(), nullptr, RecordPageActions::saveCompanion(experiment, record, false, record));
                        ::_exit(0);
                    }
                    int status = 0;
                    QVERIFY(saver > 0 && ::waitpid(saver, &status, 0) == saver);
                    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(step));
                    QVERIFY2(readAll(record) == m_saved, qPrintable(step + ": killed before the record's rename"));
                } else {
                    auto experiment = std::make_unique<Experiment>(record);
                    experiment->reload();
                    {
                        SaveSteps steps(records, atStep);
                        saved = saveFromThePage(record, experiment.get()) == record;
                    }
                    // The page opens the saved record anew: the model goes.
                    experiment.reset();
                    QCOMPARE(saved, readAll(record) == m_saved);
                }
                if (editAt == after)
                    written = program.act(action);
                QVERIFY2(written == 'w' || written == 'n', qPrintable(step + ": she answered " + written));
                if (!inTree)
                    QCOMPARE(program.close(), 'q');
                verifyNothingLost(record, action, written == 'w', step);
                // Her sidecar, written after the record's rename, stays hers,
                // and the saver says so.
                if (saved && written == 'w' && editAt < after)
                    QVERIFY2(m_messages.join('\n').contains(pageText("The record was saved. Its settings file was "
                                                                     "changed by another program meanwhile and is "
                                                                     "kept as that program wrote it:\n%1")
                                                                .arg(record + QStringLiteral(".settings"))),
                             qPrintable(step + ": " + m_messages.join('\n')));
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    // A zip import (Overwrite) of another recording of the record's name,
    // with its own sidecar, into the record's folder at each step of "Save
    // changes", by the same user or a colleague: one of the two may be
    // refused with the reason, and neither loses the other's file. An
    // import told done leaves the imported recording and sidecar; one
    // refused, the saver's record and sidecar.
    void zipImportAtEachStep_data()
    {
        QTest::addColumn<bool>("colleague");
        QTest::newRow("the same user imports") << false;
        QTest::newRow("a colleague imports") << true;
    }
    void zipImportAtEachStep()
    {
        QFETCH(bool, colleague);
        if (colleague && ::geteuid() != 0)
            QSKIP("acting as other users needs root");
        // Another recording named as the record, its sidecar asking for a
        // high-pass of its own.
        const QString packed = folder(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(" packed"));
        const QString theirs = packed + QStringLiteral("/rec.edf");
        QVERIFY(analysistest::writeSyntheticRecord(theirs, 250, 12, 2));
        const QByteArray theirRecord = readAll(theirs);
        const QByteArray theirSidecar = QByteArray(sidecarText(true)).replace("<HPF>0.5</HPF>", "<HPF>0.7</HPF>");
        QVERIFY(writeAll(theirs + QStringLiteral(".settings"), theirSidecar));
        const QString archive = packed + QStringLiteral("/theirs.zip");
        QProcess zip;
        zip.setWorkingDirectory(packed);
        zip.start(QStringLiteral("zip"),
                  {QStringLiteral("-q"), archive, QStringLiteral("rec.edf"), QStringLiteral("rec.edf.settings")});
        QVERIFY(zip.waitForFinished() && zip.exitCode() == 0);
        QVERIFY(::chmod(QFile::encodeName(archive).constData(), 0644) == 0);
        QList<int> answers;
        for (int importAt = 1; importAt <= kSaveSteps; ++importAt) {
            const QString step = QStringLiteral("imported at step %1").arg(importAt);
            const QString records =
                folder(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-%1").arg(importAt));
            const QString record = sharedRecord(records);
            QVERIFY(!record.isEmpty());
            auto experiment = std::make_unique<Experiment>(record);
            experiment->reload();
            const QByteArray copy = readAll(experiment->dataProvider()->copyPath());
            int imported = -1;
            bool saved = false;
            {
                SaveSteps steps(records, [&](int n) {
                    if (n != importAt)
                        return;
                    imported = inChild(
                        [&] {
                            ZipImport import(archive, records);
                            if (!import.prepare())
                                return 2;
                            if (import.run(ZipImport::Existing::Overwrite))
                                return 0;
                            const QString refusal = QCoreApplication::translate(
                                "ZipImport",
                                "Another program is saving or writing %1; try again when it has finished.");
                            return import.error().startsWith(refusal.left(refusal.indexOf(QLatin1String("%1")))) ? 1
                                                                                                                 : 3;
                        },
                        colleague ? kColleague : ::geteuid(), colleague ? kClinic : ::getegid());
                });
                saved = saveFromThePage(record, experiment.get()) == record;
            }
            experiment.reset();
            answers << imported;
            QVERIFY2(imported == 0 || imported == 1,
                     qPrintable(step + QStringLiteral(": the import answered %1").arg(imported)));
            QVERIFY2(imported == 0 || saved, qPrintable(step + ": both refused: " + m_messages.join('\n')));
            if (!saved)
                QVERIFY2(m_messages.join('\n').contains(pageText("Ошибка сохранения")),
                         qPrintable(step + ": refused without a word"));
            if (imported == 0) {
                QVERIFY2(readAll(record) == theirRecord, qPrintable(step + ": the imported record is gone"));
                QVERIFY2(readAll(record + QStringLiteral(".settings")) == theirSidecar,
                         qPrintable(step + ": the imported sidecar is gone"));
            } else {
                QVERIFY2(readAll(record) == copy, qPrintable(step + ": the saved record is gone"));
                QCOMPARE(sidecarValue(record, QStringLiteral("HPF")), QStringLiteral("0"));
                verifyFilteredOnceAfterSave(record, step);
            }
        }
        // Refused while the save holds the record or its sidecar, done
        // between the record's rename and the last sidecar's.
        QVERIFY2(answers.contains(0) && answers.contains(1), qPrintable(QStringLiteral("%1").arg(answers.size())));
    }

    // The same two saves with nothing held between them: the model that
    // comes second read the record before the first saved it, and is told
    // so; its save changes nothing.
    void secondSaveOfAnOldReadIsRefused()
    {
        const QString record = freshRecord(folder(QStringLiteral("second save")));
        auto first = std::make_unique<Experiment>(record);
        first->reload();
        auto second = std::make_unique<Experiment>(record);
        second->reload();
        QCOMPARE(saveFromThePage(record, first.get()), record);
        const QByteArray saved = readAll(record);
        const QByteArray sidecar = readAll(record + QStringLiteral(".settings"));
        QCOMPARE(saveFromThePage(record, second.get()), QString());
        QVERIFY2(m_messages.last().contains(QStringLiteral("changed by another program")),
                 qPrintable(m_messages.join('\n')));
        QCOMPARE(readAll(record), saved);
        QCOMPARE(readAll(record + QStringLiteral(".settings")), sidecar);
    }

    // "Save changes" twice in a row where the file system keeps no modes or
    // shows every file as one user's: exFAT and NTFS shown as the user's
    // (every file 0777), exFAT shown as another user's, a share that shows
    // the user as owner and 0664 for every file, a FAT driver that refuses
    // every mode (ENOSYS) and shows every file as the superuser's. The user
    // is not the superuser.
    void saveOnMountsThatShowOneOwner_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<uint>("shownAs");
        QTest::newRow("exFAT, the user's") << int(krtest::FuseMount::ExFat) << uint(kUser);
        QTest::newRow("NTFS, the user's") << int(krtest::FuseMount::Ntfs) << uint(kUser);
        QTest::newRow("exFAT, another user's") << int(krtest::FuseMount::ExFat) << uint(kColleague);
        QTest::newRow("share, the user's, 0664") << int(krtest::FuseMount::OneOwner) << uint(kUser);
        QTest::newRow("FAT, no modes") << int(krtest::FuseMount::Fat) << uint(0);
    }
    void saveOnMountsThatShowOneOwner()
    {
        QFETCH(int, kind);
        QFETCH(uint, shownAs);
        const QString where = folder(QString::fromLatin1(QTest::currentDataTag()));
        krtest::FuseMount disk(krtest::FuseMount::Kind(kind), where, uid_t(shownAs), gid_t(shownAs));
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        const QString record = where + QStringLiteral("/rec.edf");
        QVERIFY(writeAll(record, m_recorded));
        QVERIFY(writeAll(record + QStringLiteral(".settings"), sidecarText(true)));
        const int result = inChild(
            [&] {
                for (int round = 0; round < 2; ++round) {
                    auto experiment = std::make_unique<Experiment>(record);
                    experiment->reload();
                    if (round == 1)
                        experiment->setHPF(1.0f);
                    if (experiment->dataProvider()->copyPath().isEmpty())
                        return 10 + round;
                    m_boxAnswer = pageText("Save");
                    if (RecordPageActions::saveRecordChanges(nullptr, record, experiment.get()) != record)
                        return 20 + round;
                }
                return 0;
            },
            kUser, kUser);
        QVERIFY2(result == 0, qPrintable(QStringLiteral("the child answered %1").arg(result)));
        Experiment reopened(record);
        reopened.reload();
        QVERIFY(!reopened.dataProvider()->isFiltered());
        QVERIFY(readAll(record) != m_saved && readAll(record) != m_recorded);
        QCOMPARE(krtest::hiddenEntries(where), QStringList());
    }

    // "Save changes" of record 100 killed just after the sidecar naming both
    // states took its place, then another tool rewrote the record's patient
    // field (an anonymiser): the record's data match neither state. The
    // record page opens it with a message that names the filters of both,
    // so that the user can set them again.
    void recordMatchingNeitherStateIsTold()
    {
        analysistest::RecordPageRig rig;
        const QString record = rig.record100();
        QVERIFY(!record.isEmpty());
        {
            Experiment settings(record, Experiment::Access::ReadOnly);
            QVERIFY(settings.reload());
            settings.setHPF(0.5f);
            settings.setLPF(40.0f);
            settings.setBSF(50.0f);
            settings.setScale(2.0f);
            QVERIFY(settings.save());
        }
        QVERIFY(krtest::killedBeforeRename([&] { saveAsThePage(record); }, 2));
        QVERIFY(readAll(record + QStringLiteral(".settings")).contains("<RecordStates>"));
        QByteArray bytes = readAll(record);
        bytes.replace(8, 80, QByteArray("X X X Anonymous").leftJustified(80, ' '));
        QVERIFY(writeAll(record, bytes));

        m_messages.clear();
        m_pictured = false;
        m_screenshot = QStringLiteral("record-matching-neither-state");
        rig.page->resize(1600, 900);
        rig.page->show();
        rig.page->openFile(record);
        QTRY_VERIFY(!m_messages.isEmpty());
        QCOMPARE(m_messages.size(), 1);
        const QString message = m_messages.first();
        for (const char *part : {"Before the save (filters still to apply): HPF 0.5 Hz, LPF 40 Hz, BSF 50 Hz, scale 2",
                                 "Saved (filters in the data): HPF 0 Hz, LPF 0 Hz, BSF 0 Hz, scale 1"})
            QVERIFY2(message.contains(QLatin1String(part)), qPrintable(message));
        QVERIFY(message.contains(QDir::toNativeSeparators(record)));
        QVERIFY(m_pictured);
        // It opens with the filters of the saved record.
        QVERIFY(rig.page->openExperiment());
        QVERIFY(!rig.page->openExperiment()->dataProvider()->isFiltered());
    }

    // A colleague's link at the sidecar's name of record 100, in a folder
    // the group shares, to a private sidecar of the user's (0600 in a 0700
    // folder, with a comment no one else may read): the record page opens
    // the record with its samples only (its R peaks found afresh) and a
    // message that names the link and says it is not followed. Nothing of the private sidecar is shown,
    // and looking at the record writes nothing: the link and the private
    // file stay as they were once the page lets the record go.
    void colleaguesLinkAtTheSidecarIsTold()
    {
        if (::geteuid() != 0)
            QSKIP("a colleague's link needs root");
        const QByteArray secretText = "SECRET-DIAGNOSIS-4711";
        const QString privateFolder = folder(QStringLiteral("private-page"));
        const QString privateSidecar = privateFolder + QStringLiteral("/secret.edf.settings");
        QByteArray privateBytes = sidecarText(false);
        privateBytes.replace("<HPF>", "<PatientComment>" + secretText + "</PatientComment>\n<HPF>");
        QVERIFY(writeAll(privateSidecar, privateBytes));
        QVERIFY(::chmod(QFile::encodeName(privateSidecar).constData(), 0600) == 0 &&
                ::chmod(QFile::encodeName(privateFolder).constData(), 0700) == 0);
        analysistest::RecordPageRig rig;
        const QString shared = rig.recordsFolder() + QStringLiteral("/shared");
        const QString record = rig.record100(QStringLiteral("100.edf"), shared);
        QVERIFY(!record.isEmpty());
        const QString sidecar = record + QStringLiteral(".settings");
        QVERIFY(::chown(QFile::encodeName(shared).constData(), 0, kClinic) == 0 &&
                ::chmod(QFile::encodeName(shared).constData(), 02775) == 0);
        QVERIFY(QFile::remove(sidecar) && QFile::link(privateSidecar, sidecar));
        QVERIFY(::lchown(QFile::encodeName(sidecar).constData(), kColleague, kColleague) == 0);

        m_messages.clear();
        m_pictured = false;
        m_screenshot = QStringLiteral("colleagues-link-at-the-sidecar");
        rig.page->resize(1600, 900);
        rig.page->show();
        rig.page->openFile(record);
        QTRY_VERIFY(!m_messages.isEmpty());
        QCOMPARE(m_messages.size(), 1);
        const QString message = m_messages.first();
        QVERIFY2(message.contains(QCoreApplication::translate("FileUtilities",
                                                              "%1 is another user's link; it is not followed.")
                                      .arg(QDir::toNativeSeparators(QDir::cleanPath(sidecar)))),
                 qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("samples only")), qPrintable(message));
        QVERIFY(m_pictured);
        Experiment *opened = rig.page->openExperiment();
        QVERIFY(opened && opened->dataProvider()->isValid());
        QVERIFY(!opened->getPatientComment().contains(QString::fromLatin1(secretText)));
        // Its peaks found afresh on the record (about 2270 beats), not the
        // private file's eleven.
        QVERIFY2(opened->rPeaks().size() > 2000, qPrintable(QString::number(opened->rPeaks().size())));
        // The page lets the record go as it closes.
        delete rig.page;
        rig.page = nullptr;
        QVERIFY(QFileInfo(sidecar).isSymLink());
        QCOMPARE(readAll(privateSidecar), privateBytes);
        for (const QString &name : krtest::allEntries(shared))
            if (!QFileInfo(shared + QLatin1Char('/') + name).isSymLink())
                QVERIFY2(!readAll(shared + QLatin1Char('/') + name).contains(secretText), qPrintable(name));
    }

    // A record whose sidecar names the states of a cut-short save is read
    // for its digest. A link at the record's name to a file the system makes
    // up as it is read and never ends (/proc/self/pagemap), the user's own
    // or a colleague's, is not read: the sidecar's reload returns at once,
    // with the keys as they stand.
    void recordDigestOfAFileMadeUpBySystem_data()
    {
        QTest::addColumn<uid_t>("linkOwner");
        QTest::newRow("own link") << uid_t(::geteuid());
        QTest::newRow("colleague's link") << kColleague;
    }
    void recordDigestOfAFileMadeUpBySystem()
    {
        QFETCH(uid_t, linkOwner);
        if (linkOwner != ::geteuid() && ::geteuid() != 0)
            QSKIP("a colleague's link needs root");
        const QString where = folder(QStringLiteral("pagemap ") + QString::fromLatin1(QTest::currentDataTag()));
        const QString record = where + QStringLiteral("/rec.edf");
        QVERIFY(QFile::link(QStringLiteral("/proc/self/pagemap"), record));
        QVERIFY(::lchown(QFile::encodeName(record).constData(), linkOwner, linkOwner) == 0);
        QVERIFY(::chmod(QFile::encodeName(where).constData(), 02777) == 0);
        SidecarText::RecordState before{QByteArray(64, 'a'), 0.5f, 40.0f, 0.0f, 2.0f};
        SidecarText::RecordState after{QByteArray(64, 'b'), 0.0f, 0.0f, 0.0f, 1.0f};
        QVERIFY(writeAll(record + QStringLiteral(".settings"),
                         SidecarText::withRecordStates(sidecarText(false), {before, after})));
        PostProcessingSettings settings(record + QStringLiteral(".settings"));
        QElapsedTimer took;
        took.start();
        {
            krtest::SystemAnswers answers;
            answers.readBudget = qint64(64) << 20;
            const krtest::AnswersSet limited(answers);
            QVERIFY(settings.reload());
            QVERIFY2(!krtest::budgetPassed(), qPrintable(QStringLiteral("%1 bytes read").arg(krtest::bytesRead())));
            QVERIFY2(krtest::bytesRead() < (1 << 20), qPrintable(QStringLiteral("%1 bytes read").arg(krtest::bytesRead())));
        }
        QVERIFY2(took.elapsed() < 2000, "the record's digest was read on and on");
        QCOMPARE(settings.getHPF(), 0.0f);
        QVERIFY(!settings.unmatchedStatesText().isEmpty());
    }

    // "Save as" to a new name killed just after it took the name with an
    // empty file, as it must where renames cannot refuse to replace and no
    // hard links are made (exFAT; the local disk with such renames and
    // hard links refused): the next "Save as" to that
    // name saves there, also where the system gives no locks once nothing
    // changed the file for a day. An empty file that a "Save as" going on
    // holds is left alone, and so is one just left where no lock tells: the
    // save is refused.
    void saveAsAfterOneKilledTakingTheName_data()
    {
        QTest::addColumn<bool>("exfat");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("saves");
        for (const bool exfat : {false, true}) {
            const char *where = exfat ? "exFAT" : "renames refused";
            QTest::addRow("%s, left by a killed save", where) << exfat << QStringLiteral("killed") << true;
            QTest::addRow("%s, held by a save going on", where) << exfat << QStringLiteral("held") << false;
        }
        QTest::newRow("renames refused, no locks, left a day ago") << false << QStringLiteral("no locks, old") << true;
        QTest::newRow("renames refused, no locks, left just now") << false << QStringLiteral("no locks, new") << false;
        // Empty files that no save made: a colleague's in the folder their
        // group shares, and one the user made, both a day old and held by
        // no one. They are files like any other.
        QTest::newRow("renames refused, a colleague's empty file") << false << QStringLiteral("colleague's") << false;
        QTest::newRow("renames refused, the user's own empty file") << false << QStringLiteral("user's own") << false;
    }
    void saveAsAfterOneKilledTakingTheName()
    {
        QFETCH(bool, exfat);
        QFETCH(QString, left);
        QFETCH(bool, saves);
        const QString where = folder(QString::fromLatin1(QTest::currentDataTag()));
        std::unique_ptr<krtest::FuseMount> disk;
        if (exfat) {
            disk = std::make_unique<krtest::FuseMount>(krtest::FuseMount::ExFat, where, ::geteuid(), ::getegid());
            if (!disk->isMounted())
                QSKIP(qPrintable(disk->why()));
        }
        krtest::SystemAnswers answers;
        answers.noReplaceRename = EINVAL;
        answers.linkAt = EPERM;
        answers.locks = left.startsWith(QLatin1String("no locks")) ? ENOLCK : 0;
        const krtest::AnswersSet noLocks(answers);
        const QString record = freshRecord(where);
        const QString target = where + QStringLiteral("/new.edf");
        const auto saveAs = [&] {
            Experiment experiment(record);
            experiment.reload();
            QString why;
            return experiment.dataProvider()->saveChanges(
                       target, &why, RecordPageActions::saveCompanion(&experiment, target, true, record))
                       ? QString()
                       : why;
        };
        std::unique_ptr<krtest::LockHolder> going;
        if (left == QLatin1String("colleague's") || left == QLatin1String("user's own")) {
            QVERIFY(::close(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0);
            if (left == QLatin1String("colleague's"))
                QVERIFY(::chown(QFile::encodeName(target).constData(), krtest::kOtherColleague, kClinic) == 0);
            const struct timespec dayAgo[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), dayAgo, 0) == 0);
        } else if (left == QLatin1String("held")) {
            going = std::make_unique<krtest::LockHolder>(krtest::LockHolder::TakeLock([target] {
                const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
                return fd >= 0 && NameLock::lockOpenFile(fd, target) == NameLock::State::Held;
            }));
            QVERIFY(going->isHeld());
        } else {
            const pid_t saver = krtest::forkAlone();
            if (saver == 0) {
                const krtest::CreationWatch watch([&](const char *path) {
                    if (QFile::decodeName(path) == target)
                        ::kill(::getpid(), SIGKILL);
                });
                saveAs();
                ::_exit(0);
            }
            int status = 0;
            QVERIFY(saver > 0 && ::waitpid(saver, &status, 0) == saver);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(QFileInfo(target).size(), qint64(0));
        if (left == QLatin1String("no locks, old")) {
            const struct timespec twoDaysAgo[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), twoDaysAgo, 0) == 0);
        }
        const QString why = saveAs();
        if (!saves) {
            QCOMPARE(why, providerText("The file exists already."));
            QVERIFY(QFileInfo::exists(target));
            QCOMPARE(QFileInfo(target).size(), qint64(0));
            return;
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(readAll(target), m_saved);
        Experiment reopened(target);
        QVERIFY(reopened.reload());
        QVERIFY(!reopened.dataProvider()->isFiltered());
        QCOMPARE(samplesOf(reopened.dataProvider()), m_filtered);
    }

private:
    // After a save that was told done: the record is the saved one (the
    // copy), opens with no filter pending and filtered once.
    void verifyFilteredOnceAfterSave(const QString &record, const QString &step)
    {
        Experiment reopened(record);
        reopened.reload();
        QVERIFY2(!reopened.dataProvider()->isFiltered(), qPrintable(step));
        QVERIFY2(samplesOf(reopened.dataProvider()) == m_filtered, qPrintable(step + ": not filtered once"));
    }
};

KR_TEST_MAIN(TestRecordSave)
#include "tst_recordsave.moc"
