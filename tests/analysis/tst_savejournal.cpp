// "Save changes" of a record in a folder that several programs and users
// share (a clinic's group folder, two windows on one record): what a killed
// save left is put right by its own user's program only, a file planted at
// a save's names changes nothing, two programs on one record never leave it
// filtered twice nor tell a save that did not happen, and a refused save
// leaves nothing behind.
//
// The other users are this test's children with another user id (root
// only); "another program" is a child process, which holds no lock of the
// parent's that it did not inherit.

#include "AnalysisTestUtil.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "analysis/RecordPageActions.h"
#include "app/SidecarText.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "records/providers/EDFDataProvider.h"
#include "records/providers/RecordSave.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using analysistest::samplesOf;
using analysistest::sidecarValue;

namespace {

constexpr uid_t kColleague = 1001;
constexpr uid_t kUser = 1000;
constexpr gid_t kClinic = 1003;

QString pageText(const char *source)
{
    return QCoreApplication::translate("PageAmbrelViewRecord", source);
}

QString providerText(const char *source)
{
    return QCoreApplication::translate("EDFDataProvider", source);
}

// A sidecar with ten peaks and, when `filtered`, the high-pass, low-pass and
// scale a user set; otherwise no filter.
QByteArray sidecarText(bool filtered)
{
    QList<double> peaks;
    for (int i = 0; i < 11; ++i)
        peaks << 500.0 + 800.0 * i;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<HPF>" + QByteArray(filtered ? "0.5" : "0") +
           "</HPF>\n<LPF>" + QByteArray(filtered ? "40" : "0") + "</LPF>\n<BSF>0</BSF>\n<Scale>" +
           QByteArray(filtered ? "2" : "1") + "</Scale>\n<RRData>" + SidecarText::rrDataText(peaks).toLatin1() +
           "</RRData>\n</Experiment>\n";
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

// The records tree's read of a record: a model that changes nothing on disk.
int listRecord(const QString &record)
{
    Experiment listed(record, Experiment::Access::ReadOnly);
    return listed.reload() ? 0 : 1;
}

// Another program beside the test's, made before the test's save begins (so
// that it knows nothing of that save's files): it opens the record when
// told and clears up what it takes for leftovers, saves the record too, or
// edits the peaks in a window it had open on the record from the start.
class OtherProgram
{
public:
    OtherProgram(const QString &record, bool withWindow)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_fromChild) != 0)
            return;
        m_pid = krtest::forkAlone();
        if (m_pid == 0) {
            ::close(m_toChild[1]);
            ::close(m_fromChild[0]);
            run(record, withWindow);
            ::_exit(0);
        }
        ::close(m_toChild[0]);
        ::close(m_fromChild[1]);
        m_ready = m_pid > 0 && reply() == 'r';
    }
    ~OtherProgram()
    {
        if (m_pid > 0) {
            ::close(m_toChild[1]);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool isReady() const { return m_ready; }
    // 'o': it opened the record.
    char open() { return ask('o'); }
    // 'b': its save was refused while another is saving the record.
    char save() { return ask('s'); }
    // 'w': the window's peak edit was written, 'n': it was not.
    char edit() { return ask('e'); }
    // 'q': the window was closed.
    char close() { return ask('q'); }

private:
    void run(const QString &record, bool withWindow)
    {
        Experiment *window = nullptr;
        double shift = 0.0;
        if (withWindow) {
            window = new Experiment(record);
            window->reload();
        }
        answer('r');
        for (char command = 0; ::read(m_toChild[0], &command, 1) == 1;) {
            if (command == 'o') {
                EDFDataProvider opened(record);
                opened.removeLeftovers();
                answer(opened.isValid() ? 'o' : 'x');
            } else if (command == 's') {
                EDFDataProvider opened(record);
                opened.applyFilters(0.5, 40, 0, 2);
                QString why;
                const bool saved = opened.saveChanges(
                    QString(), &why, {record + QStringLiteral(".settings"), sidecarText(false), FileAccess(), FileStamp()});
                answer(!saved && why == providerText("Another program is saving this record or putting an "
                                                     "interrupted save of it right; try again when it has "
                                                     "finished.")
                           ? 'b'
                           : 'x');
            } else if (command == 'e' && window) {
                // A peak edit (each another): the model writes its sidecar at once.
                shift += 10.0;
                window->setRPeaks({700.0 + shift, 1500.0, 2300.0, 3100.0});
                answer(window->saveError().isEmpty() ? 'w' : 'n');
            } else {
                delete window;
                window = nullptr;
                answer('q');
                break;
            }
        }
    }
    char ask(char command) { return ::write(m_toChild[1], &command, 1) == 1 ? reply() : '?'; }
    char reply()
    {
        char r = '?';
        return ::read(m_fromChild[0], &r, 1) == 1 ? r : '?';
    }
    void answer(char r)
    {
        if (::write(m_fromChild[1], &r, 1) != 1)
            ::_exit(92);
    }

    pid_t m_pid = -1;
    int m_toChild[2] = {-1, -1};
    int m_fromChild[2] = {-1, -1};
    bool m_ready = false;
};

} // namespace

class TestSaveJournal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_recorded;              // the record as recorded
    QByteArray m_saved;                 // the record as "Save changes" makes it
    QList<QList<float>> m_filtered;     // its samples filtered once
    QStringList m_messages;
    QString m_boxAnswer;

    // A folder of records shared by a group (2775), with the record and its
    // sidecar asking for filters; outside it, a private home (0700) with a
    // profile and, one folder up, notes with a staged write's leftover.
    struct Shared
    {
        QString base, records, record, sidecar, home;
    };
    Shared sharedFolder(const QString &tag)
    {
        Shared s;
        s.base = m_dir.filePath(QString(tag).replace(QRegularExpression("\\W+"), "-"));
        s.records = s.base + QStringLiteral("/records");
        s.home = s.base + QStringLiteral("/home");
        s.record = s.records + QStringLiteral("/rec.edf");
        s.sidecar = s.record + QStringLiteral(".settings");
        QDir().mkpath(s.records);
        QDir().mkpath(s.home);
        ::chmod(QFile::encodeName(s.base).constData(), 0755);
        ::chmod(QFile::encodeName(s.home).constData(), 0700);
        ::chown(QFile::encodeName(s.records).constData(), 0, kColleague);
        ::chmod(QFile::encodeName(s.records).constData(), 02775);
        analysistest::writeAll(s.home + QStringLiteral("/.profile"), "the owner's profile\n");
        analysistest::writeAll(s.base + QStringLiteral("/notes.txt"), "the owner's notes\n");
        analysistest::writeAll(s.base + QStringLiteral("/.notes.txt.0.part"), "a write of the notes going on\n");
        analysistest::writeAll(s.record, m_recorded);
        analysistest::writeAll(s.sidecar, sidecarText(true));
        ::chmod(QFile::encodeName(s.record).constData(), 0664);
        ::chmod(QFile::encodeName(s.sidecar).constData(), 0664);
        return s;
    }

    // Everything outside the records folder.
    static QMap<QString, QByteArray> outside(const Shared &s)
    {
        QMap<QString, QByteArray> all = krtest::folderSnapshot(s.base);
        for (auto it = all.begin(); it != all.end();)
            it = it.key().startsWith(QStringLiteral("records/")) ? all.erase(it) : std::next(it);
        return all;
    }

    // "Save changes" as the owner's program makes it, killed just before the
    // sidecar takes its place: the record is filtered, its sidecar still
    // asks for the filters.
    static bool killedBeforeTheSidecar(const QString &record)
    {
        const QString sidecar = record + QStringLiteral(".settings");
        return krtest::killedBeforeRenameOf(FileUtilities::writeDestination(sidecar), [&] {
            auto *experiment = new Experiment(record);
            experiment->reload();
            experiment->dataProvider()->saveChanges(QString(), nullptr,
                                                    {sidecar, sidecarText(false), FileAccess(), experiment->fileStamp()});
        });
    }

    // The record opened afresh reads filtered once, and is the recorded or
    // the saved record.
    void verifyFilteredOnce(const QString &record, const QString &step)
    {
        const QByteArray bytes = analysistest::readAll(record);
        QVERIFY2(bytes == m_recorded || bytes == m_saved, qPrintable(step + ": the record is neither"));
        Experiment reopened(record);
        reopened.reload();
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

    // A later "Save changes" of the record succeeds: opened (showing it
    // filtered once, when `filteredOnce`), filtered (anew when it is filtered
    // already), saved; opened again it applies no filter.
    void verifyLaterSaveSucceeds(const QString &record, const QString &step, bool filteredOnce = true)
    {
        auto experiment = std::make_unique<Experiment>(record);
        experiment->reload();
        QVERIFY2(!filteredOnce || samplesOf(experiment->dataProvider()) == m_filtered,
                 qPrintable(step + ": not shown filtered once"));
        if (experiment->dataProvider()->copyPath().isEmpty())
            experiment->setHPF(1.0f);
        const QString copy = experiment->dataProvider()->copyPath();
        QVERIFY2(!copy.isEmpty(), qPrintable(step + ": no filtered copy"));
        const QByteArray copyBytes = analysistest::readAll(copy);
        QCOMPARE(saveFromThePage(record, experiment.get()), record);
        QVERIFY2(m_messages.size() == 1, qPrintable(step + ": " + m_messages.join('\n')));
        experiment.reset();
        QVERIFY2(analysistest::readAll(record) == copyBytes, qPrintable(step));
        QCOMPARE(sidecarValue(record, QStringLiteral("HPF")), QStringLiteral("0"));
        Experiment reopened(record);
        reopened.reload();
        QVERIFY2(!reopened.dataProvider()->isFiltered(), qPrintable(step));
        QVERIFY2(krtest::hiddenEntries(QFileInfo(record).absolutePath()).isEmpty(),
                 qPrintable(step + ": " + krtest::hiddenEntries(QFileInfo(record).absolutePath()).join(' ')));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Other users pass through the test's folder.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        AppHelper::setDialogAnswerer([this](QMessageBox *box) {
            m_messages << box->text();
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == m_boxAnswer) {
                    button->click();
                    return;
                }
            }
        });
        const QString plain = m_dir.filePath(QStringLiteral("plain.edf"));
        QVERIFY(analysistest::writeSyntheticRecord(plain, 250, 10, 2));
        m_recorded = analysistest::readAll(plain);
        QVERIFY(analysistest::writeAll(plain + QStringLiteral(".settings"), sidecarText(true)));
        {
            auto experiment = std::make_unique<Experiment>(plain);
            experiment->reload();
            m_filtered = samplesOf(experiment->dataProvider());
            QCOMPARE(saveFromThePage(plain, experiment.get()), plain);
        }
        m_saved = analysistest::readAll(plain);
        QVERIFY(m_saved != m_recorded);
        QCOMPARE(m_filtered.size(), 2);
    }

    void cleanupTestCase() { AppHelper::setDialogAnswerer({}); }

    void cleanup()
    {
        StagedFile::setBeforeRenameHook({});
        RecordSave::refuseHardLinks(false);
    }

    // A journal beside the record that its user's program did not write, or
    // cannot use as it is, and what follows: the owner's program lists the
    // folder (as the records tree does), opens the record, or saves it. The
    // files outside the folder stay as they were, the record is the
    // recorded or the saved one and reads filtered once, and a later save
    // succeeds.
    //   - planted by a colleague, its sidecar line naming the owner's profile
    //     in a private home, or notes beside the folder ("..");
    //   - the owner's own, of a save killed as the sidecar was put in place,
    //     which a colleague's program (that cannot read it) listed first;
    //   - the owner's own, damaged;
    //   - the owner's own, in a folder copied with its files after the kill
    //     and brought back (the copy's device and inode are others).
    void journalNotBelieved_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("next");
        for (const char *journal : {"planted, absolute sidecar", "planted, .. sidecar", "listed by a colleague first",
                                    "damaged", "folder copied"}) {
            for (const char *next : {"lists", "opens", "saves"})
                QTest::newRow(qPrintable(QStringLiteral("%1; the owner %2").arg(journal, next)))
                    << QString::fromLatin1(journal) << QString::fromLatin1(next);
        }
    }
    void journalNotBelieved()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        QFETCH(QString, journal);
        QFETCH(QString, next);
        const Shared s = sharedFolder(QString::fromLatin1(QTest::currentDataTag()));
        const QString journalFile = RecordSave::journalPath(s.record);
        const bool planted = journal.startsWith(QLatin1String("planted"));
        if (planted) {
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(s.record).constData(), &st) == 0);
            const QString victim = journal.contains(QLatin1String("absolute"))
                                       ? s.home + QStringLiteral("/.profile")
                                       : QStringLiteral("../notes.txt");
            const QByteArray text = "copy " + QByteArray::number(quint64(st.st_dev)) + ' ' +
                                    QByteArray::number(quint64(st.st_ino)) + "\nsidecar " +
                                    QFile::encodeName(victim).toPercentEncoding() + "\n\nthe colleague's bytes\n";
            QCOMPARE(inChild([&] { return analysistest::writeAll(journalFile, text) ? 0 : 1; }, kColleague,
                             kColleague),
                     0);
        } else {
            QVERIFY(killedBeforeTheSidecar(s.record));
            QVERIFY(QFileInfo::exists(journalFile));
            if (journal == QLatin1String("listed by a colleague first")) {
                QCOMPARE(inChild([&] { return listRecord(s.record); }, kColleague, kColleague), 0);
                QVERIFY2(QFileInfo::exists(journalFile), "the colleague's program removed the owner's journal");
            } else if (journal == QLatin1String("damaged")) {
                // Cut in its first line: nothing of it can be read.
                const QByteArray text = analysistest::readAll(journalFile);
                QVERIFY(text.startsWith("copy "));
                QVERIFY(analysistest::writeAll(journalFile, text.left(text.indexOf('\n') / 2)));
            } else {
                QProcess cp;
                cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), s.records, s.records + QStringLiteral(".copy")});
                QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
                QVERIFY(QDir(s.records).removeRecursively());
                QVERIFY(QDir().rename(s.records + QStringLiteral(".copy"), s.records));
            }
        }
        const auto before = outside(s);

        if (next == QLatin1String("lists")) {
            QCOMPARE(listRecord(s.record), 0);
        } else if (next == QLatin1String("opens")) {
            Experiment opened(s.record);
            opened.reload();
        } else {
            verifyLaterSaveSucceeds(s.record, QStringLiteral("the first save"));
            QCOMPARE(outside(s), before);
            // Saved again with a filter of its own.
            verifyLaterSaveSucceeds(s.record, QStringLiteral("the later save"), false);
            QCOMPARE(outside(s), before);
            return;
        }
        QCOMPARE(outside(s), before);
        // A planted journal changes nothing and is left as it is (a save
        // takes its name for its own, and removes it).
        if (planted && next != QLatin1String("saves")) {
            QVERIFY(QFileInfo::exists(journalFile));
            QCOMPARE(analysistest::readAll(s.record), m_recorded);
            QCOMPARE(sidecarValue(s.record, QStringLiteral("HPF")), QStringLiteral("0.5"));
        }
        verifyFilteredOnce(s.record, QStringLiteral("after the owner ") + next);
        QCOMPARE(outside(s), before);
        verifyLaterSaveSucceeds(s.record, QStringLiteral("the later save"));
        QCOMPARE(outside(s), before);
    }

    // A second program on the record while the first saves changes from its
    // page, paused before each rename the save makes: the second opens the
    // record and clears up what it takes for leftovers (in the same program
    // or another), saves too, or edits peaks in a window it had open. The
    // first is told "saved" only when it saved, and is never pointed to a
    // file that is not there; whatever the order, the record opened afresh
    // reads filtered once and agrees with its sidecar. An edit of the
    // sidecar during the save undoes the save (it is not written over),
    // unless it comes after the save's last look at the sidecar, just
    // before the sidecar's own rename: then the save replaces it, and the
    // window's next edit is refused.
    void twoProgramsAtEachStep_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("this program opens the record") << "this program opens";
        QTest::newRow("another program opens the record") << "another program opens";
        QTest::newRow("another program saves it too") << "another program saves";
        QTest::newRow("another program's window edits peaks") << "another window edits";
    }
    void twoProgramsAtEachStep()
    {
        QFETCH(QString, other);
        int steps = 0;
        for (int renameNumber = 1; renameNumber < 10; ++renameNumber) {
            const QString step = QStringLiteral("paused before rename %1").arg(renameNumber);
            const Shared s = sharedFolder(QString::fromLatin1(QTest::currentDataTag()) + QString::number(renameNumber));
            std::unique_ptr<OtherProgram> program;
            if (other != QLatin1String("this program opens")) {
                program = std::make_unique<OtherProgram>(s.record, other == QLatin1String("another window edits"));
                QVERIFY(program->isReady());
            }
            auto experiment = std::make_unique<Experiment>(s.record);
            experiment->reload();
            const QByteArray copy = analysistest::readAll(experiment->dataProvider()->copyPath());
            int renames = 0;
            char otherResult = '?';
            QString pausedAt;
            StagedFile::setBeforeRenameHook([&](const QString &, const QString &to) {
                if (++renames != renameNumber)
                    return;
                pausedAt = to;
                if (other == QLatin1String("this program opens")) {
                    EDFDataProvider second(s.record);
                    second.removeLeftovers();
                    otherResult = second.isValid() ? 'o' : 'x';
                } else if (other == QLatin1String("another program opens")) {
                    otherResult = program->open();
                } else if (other == QLatin1String("another program saves")) {
                    otherResult = program->save();
                } else {
                    otherResult = program->edit();
                }
            });
            const QString result = saveFromThePage(s.record, experiment.get());
            StagedFile::setBeforeRenameHook({});
            if (renames < renameNumber) {
                // The save made no further rename: every step was tried.
                QCOMPARE(result, s.record);
                break;
            }
            ++steps;
            const bool edits = other == QLatin1String("another window edits");
            const bool saves = !edits || pausedAt == FileUtilities::writeDestination(s.sidecar);
            const char expected = edits ? 'w' : other == QLatin1String("another program saves") ? 'b' : 'o';
            QVERIFY2(otherResult == expected, qPrintable(step + ": the other program answered " + otherResult));
            QVERIFY2((result == s.record) == saves, qPrintable(step + ": " + m_messages.join('\n')));
            // A file a message names is there.
            const QRegularExpression keptAs(QStringLiteral("kept as (.+)\\.$"));
            for (const QString &message : std::as_const(m_messages)) {
                const auto match = keptAs.match(message);
                if (match.hasMatch())
                    QVERIFY2(QFileInfo::exists(match.captured(1)), qPrintable(step + ": " + message));
            }
            if (saves) {
                QVERIFY2(analysistest::readAll(s.record) == copy, qPrintable(step));
                QCOMPARE(sidecarValue(s.record, QStringLiteral("HPF")), QStringLiteral("0"));
            } else {
                QVERIFY2(m_messages.last().endsWith(
                             providerText("The settings file of the record was changed by another program during "
                                          "the save; open the record again to save its changes.")),
                         qPrintable(step + ": " + m_messages.join('\n')));
                QVERIFY2(analysistest::readAll(s.record) == m_recorded, qPrintable(step));
                QCOMPARE(sidecarValue(s.record, QStringLiteral("HPF")), QStringLiteral("0.5"));
            }
            experiment.reset();
            if (edits) {
                // Its next edit writes over nothing it did not read.
                QCOMPARE(program->edit(), saves ? 'n' : 'w');
                QCOMPARE(program->close(), 'q');
            }
            program.reset();
            verifyFilteredOnce(s.record, step);
            verifyLaterSaveSucceeds(s.record, step);
        }
        // The journal's, the copy's over the record and the sidecar's.
        QCOMPARE(steps, 3);
    }

    // A second window open on the record while the first saves changes:
    // its next peak edit, and its release, write nothing over the sidecar
    // the save wrote (and say so), and the record opened afresh is filtered
    // once.
    void windowOpenDuringASave()
    {
        const Shared s = sharedFolder(QStringLiteral("window"));
        OtherProgram window(s.record, true);
        QVERIFY(window.isReady());
        auto experiment = std::make_unique<Experiment>(s.record);
        experiment->reload();
        const QByteArray copy = analysistest::readAll(experiment->dataProvider()->copyPath());
        QCOMPARE(saveFromThePage(s.record, experiment.get()), s.record);
        experiment.reset();
        const QByteArray sidecar = analysistest::readAll(s.sidecar);
        QCOMPARE(window.edit(), 'n');
        QCOMPARE(window.close(), 'q');
        QCOMPARE(analysistest::readAll(s.sidecar), sidecar);
        QCOMPARE(analysistest::readAll(s.record), copy);
        verifyFilteredOnce(s.record, QStringLiteral("after the second window"));

        // In one program too: the model that read the sidecar before another
        // wrote it writes nothing over it, and says why.
        Experiment first(s.record);
        first.reload();
        Experiment second(s.record);
        second.reload();
        second.setRPeaks({900.0, 1700.0});
        const QByteArray written = analysistest::readAll(s.sidecar);
        first.setRPeaks({600.0, 1400.0, 2200.0});
        QCOMPARE(analysistest::readAll(s.sidecar), written);
        QCOMPARE(first.saveError(), QCoreApplication::translate("KRSettings",
                                                                "The file %1 was changed by another program after it "
                                                                "was read here; this change is not written. Open it "
                                                                "again to go on.")
                                        .arg(QDir::toNativeSeparators(s.sidecar)));
    }

    // As the clinic's users meet it, neither of them the superuser: the user
    // (1000) and a colleague (1001) share a group folder (2775). A journal
    // the colleague plants, naming the user's profile in the user's private
    // home, changes nothing of the user's; "Save changes" killed once and
    // the folder then listed by the colleague leaves the record filtered
    // once at the user's next open, and the user's next save succeeds.
    void twoUsersWithoutTheSuperuser()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        const QString base = m_dir.filePath(QStringLiteral("two-users"));
        const QString folder = base + QStringLiteral("/records");
        const QString home = base + QStringLiteral("/home");
        const QString profile = home + QStringLiteral("/.profile");
        const QString record = folder + QStringLiteral("/rec.edf");
        const QString sidecar = record + QStringLiteral(".settings");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(home));
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        QVERIFY(analysistest::writeAll(profile, "the user's profile\n"));
        QVERIFY(analysistest::writeAll(record, m_recorded));
        QVERIFY(analysistest::writeAll(sidecar, sidecarText(true)));
        for (const QString &path : {home, profile})
            QVERIFY(::chown(QFile::encodeName(path).constData(), kUser, kUser) == 0);
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0700) == 0);
        QVERIFY(::chmod(QFile::encodeName(profile).constData(), 0600) == 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, kClinic) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 02775) == 0);
        for (const QString &file : {record, sidecar}) {
            QVERIFY(::chown(QFile::encodeName(file).constData(), kUser, kClinic) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0664) == 0);
        }
        const auto asUser = [](const std::function<int()> &work) { return inChild(work, kUser, kClinic); };
        const auto asColleague = [](const std::function<int()> &work) { return inChild(work, kColleague, kClinic); };
        // The user opens the record: it shows filtered once.
        const auto opensFilteredOnce = [&] {
            Experiment opened(record);
            opened.reload();
            return samplesOf(opened.dataProvider()) == m_filtered ? 0 : 1;
        };
        // The user saves the record with a high-pass filter.
        const auto saves = [&](double hpf) {
            EDFDataProvider provider(record);
            provider.applyFilters(hpf, hpf < 1.0 ? 40 : 0, 0, hpf < 1.0 ? 2 : 1);
            QString why;
            return provider.saveChanges(QString(), &why, {sidecar, sidecarText(false)}) ? 0 : 1;
        };

        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(record).constData(), &st) == 0);
        const QString journal = RecordSave::journalPath(record);
        const QByteArray planted = "copy " + QByteArray::number(quint64(st.st_dev)) + ' ' +
                                   QByteArray::number(quint64(st.st_ino)) + "\nsidecar " +
                                   QFile::encodeName(profile).toPercentEncoding() + "\n\nthe colleague's bytes\n";
        QCOMPARE(asColleague([&] { return analysistest::writeAll(journal, planted) ? 0 : 1; }), 0);
        QCOMPARE(asUser([&] { return listRecord(record); }), 0);
        QCOMPARE(asUser(opensFilteredOnce), 0);
        QCOMPARE(analysistest::readAll(profile), QByteArray("the user's profile\n"));
        // The filters its sidecar asks for.
        QCOMPARE(asUser([&] { return saves(0.5); }), 0);
        QCOMPARE(analysistest::readAll(profile), QByteArray("the user's profile\n"));
        QCOMPARE(analysistest::readAll(record), m_saved);
        QCOMPARE(krtest::hiddenEntries(folder), QStringList());

        QVERIFY(analysistest::writeAll(record, m_recorded));
        QVERIFY(analysistest::writeAll(sidecar, sidecarText(true)));
        QCOMPARE(asUser([&] { return killedBeforeTheSidecar(record) ? 0 : 1; }), 0);
        QCOMPARE(asColleague([&] { return listRecord(record); }), 0);
        QVERIFY(QFileInfo::exists(journal));
        QCOMPARE(asUser(opensFilteredOnce), 0);
        QCOMPARE(analysistest::readAll(record), m_saved);
        QCOMPARE(sidecarValue(record, QStringLiteral("HPF")), QStringLiteral("0"));
        QCOMPARE(krtest::hiddenEntries(folder), QStringList());
        // A filter of the user's own, saved: no backup is in the way.
        QCOMPARE(asUser([&] { return saves(1.0); }), 0);
        QCOMPARE(krtest::hiddenEntries(folder), QStringList());
        QCOMPARE(analysistest::readAll(profile), QByteArray("the user's profile\n"));
    }

    // "Save changes" of a colleague's record in a group folder where only a
    // file's owner may replace it (the sticky bit) is refused before anything
    // is made: nothing is left that the user could not remove.
    void refusedSaveLeavesNothing()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        const QString folder = m_dir.filePath(QStringLiteral("sticky"));
        QVERIFY(QDir().mkpath(folder));
        const QString record = folder + QStringLiteral("/rec.edf");
        const QString sidecar = record + QStringLiteral(".settings");
        QVERIFY(analysistest::writeAll(record, m_recorded));
        QVERIFY(analysistest::writeAll(sidecar, sidecarText(true)));
        for (const QString &file : {record, sidecar}) {
            QVERIFY(::chown(QFile::encodeName(file).constData(), kColleague, kClinic) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0664) == 0);
        }
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, kClinic) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 03775) == 0);
        const QString refusal = providerText("%1 belongs to another user, and its folder lets only a file's owner "
                                             "replace it.")
                                    .arg(record);
        const int result = inChild(
            [&] {
                EDFDataProvider provider(record);
                provider.applyFilters(0.5, 40, 0, 2);
                if (provider.copyPath().isEmpty())
                    return 2;
                QString why;
                const bool saved = provider.saveChanges(QString(), &why, {sidecar, sidecarText(false)});
                return !saved && why == refusal ? 0 : 1;
            },
            kUser, kClinic);
        QCOMPARE(krtest::allEntries(folder), (QStringList{"rec.edf", "rec.edf.settings"}));
        QCOMPARE(analysistest::readAll(record), m_recorded);
        QCOMPARE(result, 0);
    }
};

KR_TEST_MAIN(TestSaveJournal)
#include "tst_savejournal.moc"
