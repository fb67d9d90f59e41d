// A recording's start that finds a name of its record taken after it made
// its first files (here: another's file appears at "<base>.cnd") removes
// what it made at that base and takes "<base>(2)". In a folder that a group
// shares, a colleague may rename a file of hers onto one of those names at
// any moment: what goes is only ever the file the start made, never hers.

#include "CoreTestSupport.h"
#include "KrAccounts.h"
#include "KrColleague.h"
#include "KrFileBytes.h"
#include "KrHeldRecordStart.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "core/RizevuCore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using coretest::Rig;

namespace {

const QByteArray kHers = "her own file\n";

// A folder of the clinic's group (02775) below a place others may pass
// through, and a private folder of the colleague's beside it.
struct SharedPlace
{
    SharedPlace()
    {
        ready = QDir().mkpath(shared) && QDir().mkpath(hers) &&
                ::chmod(QFile::encodeName(place.path()).constData(), 0711) == 0 &&
                krtest::setOwner(shared, krtest::kOwner, krtest::kClinicGroup, 02775) &&
                krtest::setOwner(hers, krtest::kColleague, krtest::kColleague, 0700);
    }
    QTemporaryDir place;
    QString shared = place.filePath(QStringLiteral("shared"));
    QString hers = place.filePath(QStringLiteral("hers"));
    bool ready = false;
};

// A recording of two channels at 250 Hz that makes a text data file and a
// computed-values table beside its EDF file and log.
struct Recorder
{
    Recorder()
    {
        ready = rig.startGenerator({"A", "B"}, 250) && rig.core->startSpectrumCalculation(1, 1, 0);
        rig.core->enableRecordTDF(true);
        rig.core->enableRecordCND(true);
        rig.tick(50);
    }
    // Starts at `base`; its name "<base>.cnd" is taken by a file of the
    // colleague's once the EDF file and the text data file are made, so
    // that the start leaves the base. The path it recorded to.
    QString startAtTakenBase(const QString &base)
    {
        const QString blocker = base + QStringLiteral(".cnd");
        QSignalSpy started(rig.core.get(), &RizevuCore::recordStarted);
        {
            const krtest::HeldRecordStart held([&blocker] {
                if (krtest::putBytes(blocker, kHers))
                    krtest::setOwner(blocker, krtest::kColleague, krtest::kClinicGroup, 0664);
            });
            if (!rig.core->startRecord(base, true) || started.size() != 1)
                return QString();
        }
        rig.core->stopRecord();
        return started.at(0).at(0).toString();
    }

    Rig rig;
    bool ready = false;
};

// The colleague's loop: for each name the test hands her (one a line), she
// makes a few files of hers in the shared folder, each with a second link
// in her private folder, answers "ready", and then swaps them with
// whatever stands at that name, one after the other, each swapped back at
// once (renameat2 with RENAME_EXCHANGE both times), as fast as she can,
// until the next name comes. She never removes anything, hers or not: a
// file of hers whose private link is its only one left was removed by
// someone else. At the end of the names she answers "done <swaps>".
class RenameLoop
{
public:
    static constexpr int kFiles = 4;

    RenameLoop(const QString &shared, const QString &hers)
    {
        int control[2] = {-1, -1};
        int answers[2] = {-1, -1};
        if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
            return;
        m_pid = krtest::forkAlone();
        if (m_pid == 0) {
            ::close(control[1]);
            ::close(answers[0]);
            const gid_t clinic = krtest::kClinicGroup;
            if (::setgroups(1, &clinic) != 0 ||
                ::setresgid(krtest::kColleague, krtest::kColleague, krtest::kColleague) != 0 ||
                ::setresuid(krtest::kColleague, krtest::kColleague, krtest::kColleague) != 0)
                ::_exit(250);
            ::_exit(loop(QFile::encodeName(shared), QFile::encodeName(hers), control[0], answers[1]));
        }
        ::close(control[0]);
        ::close(answers[1]);
        m_control = control[1];
        m_answers = answers[0];
    }
    ~RenameLoop() { finish(); }
    RenameLoop(const RenameLoop &) = delete;
    RenameLoop &operator=(const RenameLoop &) = delete;

    // She goes on at `name` once her files for it are made.
    bool target(const QByteArray &name)
    {
        QByteArray answer;
        return krtest::writeLine(m_control, name) && krtest::readLine(m_answers, &answer) && answer == "ready";
    }
    // She stops; the number of swaps she made, -1 when she did not say.
    long long finish()
    {
        if (m_pid <= 0)
            return m_swaps;
        ::close(m_control);
        QByteArray answer;
        if (krtest::readLine(m_answers, &answer) && answer.startsWith("done "))
            m_swaps = answer.mid(5).toLongLong();
        ::close(m_answers);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return m_swaps;
    }

private:
    static int loop(const QByteArray &shared, const QByteArray &hers, int control, int answers)
    {
        const int folder = ::open(shared.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int mine = ::open(hers.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || mine < 0)
            return 2;
        QByteArray name;
        QByteArray files[kFiles];
        long long swaps = 0;
        int named = 0;
        for (unsigned long turn = 0;; ++turn) {
            pollfd next{control, POLLIN, 0};
            if ((name.isEmpty() || turn % 16 == 0) && ::poll(&next, 1, name.isEmpty() ? -1 : 0) > 0) {
                if (!krtest::readLine(control, &name))
                    break;
                ++named;
                for (int k = 0; k < kFiles; ++k) {
                    files[k] = "her-" + QByteArray::number(named) + '-' + QByteArray::number(k);
                    const int fd =
                        ::openat(folder, files[k].constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
                    if (fd < 0 || ::write(fd, kHers.constData(), size_t(kHers.size())) != kHers.size() ||
                        ::close(fd) != 0 || ::linkat(folder, files[k].constData(), mine, files[k].constData(), 0) != 0)
                        return 3;
                }
                if (!krtest::writeLine(answers, "ready"))
                    return 4;
            }
            const QByteArray &file = files[turn % kFiles];
            if (::syscall(SYS_renameat2, folder, file.constData(), folder, name.constData(), RENAME_EXCHANGE) == 0) {
                ++swaps;
                ::syscall(SYS_renameat2, folder, file.constData(), folder, name.constData(), RENAME_EXCHANGE);
            }
        }
        krtest::writeLine(answers, "done " + QByteArray::number(swaps));
        return 0;
    }

    pid_t m_pid = -1;
    int m_control = -1;
    int m_answers = -1;
    long long m_swaps = -1;
};

// Her files (by their private links) that are no longer in the shared folder.
QStringList removedOfHers(const QString &hers)
{
    QStringList removed;
    for (const QString &name : QDir(hers).entryList(QDir::Files)) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(hers + QLatin1Char('/') + name).constData(), &st) != 0 || st.st_nlink < 2)
            removed << name;
    }
    return removed;
}

} // namespace

class TestTakenBaseFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
    }

    // She swaps files of hers with the name of the EDF file the start
    // made, in a tight loop, while start after start leaves that base: not
    // one file of hers is removed.
    void herRenameLoopLosesNothing()
    {
        SharedPlace place;
        QVERIFY(place.ready);
        // Started before the recorder's threads: a child is forked alone.
        RenameLoop her(place.shared, place.hers);
        Recorder recorder;
        QVERIFY(recorder.ready);
        constexpr int kStarts = 300;
        for (int i = 0; i < kStarts; ++i) {
            const QString base = place.shared + QStringLiteral("/rec-%1").arg(i);
            QVERIFY(her.target(QFileInfo(base).fileName().toUtf8() + ".edf"));
            const QString recorded = recorder.startAtTakenBase(base);
            QVERIFY2(recorded.startsWith(base + QLatin1Char('(')), qPrintable(recorded));
        }
        const long long swaps = her.finish();
        // She did meet the start's files at the name.
        QVERIFY2(swaps > 0, qPrintable(QString::number(swaps)));
        QCOMPARE(QDir(place.hers).entryList(QDir::Files).size(), kStarts * RenameLoop::kFiles);
        const QStringList removed = removedOfHers(place.hers);
        QVERIFY2(removed.isEmpty(), qPrintable(QStringLiteral("%1 of her files removed: ").arg(removed.size()) +
                                               removed.join(QLatin1Char(' '))));
    }

    // Her file is renamed onto the name of a file the start made at the
    // moment the start takes that file away, or just before it removes
    // it: hers stays at the name, whole, and nothing the start made stays
    // there or under a temporary name.
    void herFileRenamedOntoTheNameStays_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("atTheTake");
        for (const char *suffix : {"edf", "log"}) {
            QTest::addRow("%s, as it is taken away", suffix) << QString::fromLatin1(suffix) << true;
            QTest::addRow("%s, just before the removal", suffix) << QString::fromLatin1(suffix) << false;
        }
    }
    void herFileRenamedOntoTheNameStays()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, atTheTake);
        SharedPlace place;
        QVERIFY(place.ready);
        Recorder recorder;
        QVERIFY(recorder.ready);
        const QString base = place.shared + QStringLiteral("/rec");
        const QByteArray name = "rec." + suffix.toLatin1();
        const QString mine = place.shared + QStringLiteral("/hers");
        QVERIFY(krtest::putBytes(mine, kHers) &&
                krtest::setOwner(mine, krtest::kColleague, krtest::kClinicGroup, 0664));
        const QByteArray from = QFile::encodeName(mine);
        const QByteArray onto = QFile::encodeName(base + QLatin1Char('.') + suffix);
        bool renamed = false;
        const auto renameHers = [&] {
            if (!renamed)
                renamed = ::rename(from.constData(), onto.constData()) == 0;
        };
        krtest::SystemAnswers answers;
        if (atTheTake) {
            answers.beforeRenameAt = [&](int, const char *source, int, const char *) {
                if (name == source)
                    renameHers();
            };
        } else {
            // The removal of the file made, under its name or a temporary one.
            answers.beforeRemove = [&](const char *removed) {
                const QByteArray what = QFileInfo(QFile::decodeName(removed)).fileName().toUtf8();
                if (what == name || what.startsWith('.' + name + '.'))
                    renameHers();
            };
        }
        QString recorded;
        {
            const krtest::AnswersSet set(answers);
            recorded = recorder.startAtTakenBase(base);
        }
        QCOMPARE(recorded, base + QStringLiteral("(2).edf"));
        QVERIFY(renamed);
        QCOMPARE(krtest::bytesOf(QFile::decodeName(onto)), kHers);
        struct stat st
        {
        };
        QVERIFY(::lstat(onto.constData(), &st) == 0 && st.st_uid == krtest::kColleague);
        const QStringList left = QDir(place.shared)
                                     .entryList({QStringLiteral("rec.*"), QStringLiteral(".rec.*")},
                                                QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(left, (QStringList{QStringLiteral("rec.cnd"), QString::fromLatin1(name)}));
    }

    // A file system that cannot rename without replacing (some FUSE ones
    // answer EINVAL): the file the start made at the base it leaves stays
    // as it is, and the debug output says so; the recording goes on at the
    // next base.
    void noRenameWithoutReplacingLeavesTheFile()
    {
        SharedPlace place;
        QVERIFY(place.ready);
        Recorder recorder;
        QVERIFY(recorder.ready);
        const QString base = place.shared + QStringLiteral("/rec");
        krtest::SystemAnswers answers;
        answers.noReplaceRename = EINVAL;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Left as it is: .*/rec\\.edf \\(")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Left as it is: .*/rec\\.log \\(")));
        QString recorded;
        {
            const krtest::AnswersSet set(answers);
            recorded = recorder.startAtTakenBase(base);
        }
        QCOMPARE(recorded, base + QStringLiteral("(2).edf"));
        for (const char *suffix : {".edf", ".log"}) {
            struct stat st
            {
            };
            QVERIFY2(::lstat(QFile::encodeName(base + QLatin1String(suffix)).constData(), &st) == 0 &&
                         st.st_uid == ::geteuid(),
                     suffix);
        }
    }
};

QTEST_GUILESS_MAIN(TestTakenBaseFiles)
#include "tst_takenbasefiles.moc"
