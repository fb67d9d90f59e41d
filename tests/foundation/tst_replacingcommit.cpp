// Writes that replace only the file their writer read or made, in a folder
// that a group shares: a colleague who renames her file, her link to the
// owner's private file, her pipe or her folder over the name in the instant
// before the program's rename keeps what she put there, and the write is
// refused; the size probe of a write cut short writes only its own file,
// whatever she renames over its name.

#include "FixtureSettings.h"
#include "KrAccounts.h"
#include "KrFileBytes.h"
#include "KrReplacedName.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using krtest::Replacement;

namespace {

const QList<QPair<const char *, Replacement>> &hersAtTheRename()
{
    static const QList<QPair<const char *, Replacement>> all = {
        {"her file", Replacement::ColleagueFile},
        {"her link to his private file", Replacement::ColleagueLink},
        {"her pipe", Replacement::Pipe},
        {"her folder", Replacement::Folder}};
    return all;
}

// A folder the group shares, with the file written there, and the scene of
// what the colleague does to its name.
struct SharedFolder
{
    SharedFolder()
    {
        ready = scene.isReady() && QDir().mkpath(folder) &&
                krtest::setOwner(folder, krtest::kOwner, krtest::kClinicGroup, 02775);
    }
    // Her act at the next rename of a staged write of `target`, once.
    void actAtTheRename(Replacement how)
    {
        StagedFile::setBeforeRenameHook([this, how](const QString &, const QString &to) {
            if (!acted && to == target) {
                acted = true;
                put = scene.apply(how, target);
            }
        });
    }
    // The temporary files of the program's writes left in the folder.
    QStringList temporaries() const
    {
        return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::AllEntries | QDir::System | QDir::Hidden);
    }

    QTemporaryDir dir;
    krtest::ReplacedName scene{dir.path()};
    const QString folder = QDir(dir.path()).canonicalPath() + QStringLiteral("/shared");
    const QString target = folder + QStringLiteral("/rec.edf.settings");
    bool acted = false;
    bool put = false;
    bool ready = false;
};

} // namespace

class TestReplacingCommit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
    }
    void cleanup() { StagedFile::setBeforeRenameHook({}); }

    // The staged file replaces the file expected (one that the writer made
    // before), or takes a free name; the expected file gone meanwhile is
    // written anew. Whatever else stands at the name by the rename stays,
    // and the write is refused as changed meanwhile, its temporary file gone.
    void replacesOnlyTheFileExpected_data()
    {
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("how"); // -1: nothing done
        QTest::addColumn<bool>("written");
        QTest::newRow("the file expected") << true << -1 << true;
        QTest::newRow("a free name") << false << -1 << true;
        QTest::newRow("the file expected, removed") << true << int(Replacement::Removed) << true;
        for (const bool expected : {true, false}) {
            for (const auto &[name, how] : hersAtTheRename())
                QTest::addRow("%s, %s", expected ? "the file expected" : "a free name", name)
                    << expected << int(how) << false;
        }
    }
    void replacesOnlyTheFileExpected()
    {
        QFETCH(bool, expected);
        QFETCH(int, how);
        QFETCH(bool, written);
        SharedFolder shared;
        QVERIFY(shared.ready);
        FileStamp made = FileStamp::of(shared.target);
        if (expected) {
            QVERIFY(krtest::putBytes(shared.target, "the file made before\n"));
            made = FileStamp::of(shared.target);
        }
        StagedFile staged(shared.target, 0644, StagedFile::Writer::Holder);
        QVERIFY(FileUtilities::writeTemporary(staged, "his new file\n"));
        if (how >= 0)
            shared.actAtTheRename(Replacement(how));
        QString error;
        QCOMPARE(staged.commitReplacing(made, &error), written);
        QVERIFY(how < 0 || (shared.acted && shared.put));
        QCOMPARE(shared.temporaries(), QStringList());
        if (written) {
            QCOMPARE(krtest::bytesOf(shared.target), QByteArray("his new file\n"));
            return;
        }
        QVERIFY(staged.changedMeanwhile());
        QVERIFY2(error.contains(QDir::toNativeSeparators(shared.target)), qPrintable(error));
        const QString what = shared.scene.whatWasWritten();
        QVERIFY2(what.isEmpty(), qPrintable(what));
    }

    // The writes that replace a file only while it is the one their writer
    // read (a stamped write, a sidecar's save) replace that very file: her
    // file, link, pipe or folder renamed over the name after their check
    // stays, and the write is refused.
    void stampedWritesReplaceOnlyTheFileRead_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<int>("how");
        for (const bool settings : {false, true}) {
            for (const auto &[name, how] : hersAtTheRename())
                QTest::addRow("%s, %s", settings ? "a settings file's save" : "a stamped write", name)
                    << settings << int(how);
        }
    }
    void stampedWritesReplaceOnlyTheFileRead()
    {
        QFETCH(bool, settings);
        QFETCH(int, how);
        SharedFolder shared;
        QVERIFY(shared.ready);
        FixtureSettings earlier(shared.target);
        earlier.setCount(3);
        QVERIFY(QFileInfo(shared.target).isFile());
        bool written = true;
        if (settings) {
            FixtureSettings sidecar(shared.target);
            sidecar.setAutoSave(false);
            sidecar.setRefusesChangedFile(true);
            QVERIFY(sidecar.reload());
            sidecar.setCount(9);
            shared.actAtTheRename(Replacement(how));
            written = sidecar.save();
        } else {
            FileUtilities::WriteOptions options;
            options.unchangedSince = FileStamp::of(shared.target, true);
            shared.actAtTheRename(Replacement(how));
            written = FileUtilities::writeFileAtomically(shared.target, "his new bytes\n", nullptr, options);
        }
        QVERIFY(shared.acted && shared.put);
        QVERIFY(!written);
        const QString what = shared.scene.whatWasWritten();
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QCOMPARE(shared.temporaries(), QStringList());
    }

    // The size probe of a write that the disk cut short, made again and
    // again in the group's folder as the owner, while the colleague renames
    // her link to his private file, or her pipe, over each probe the instant
    // it has its name (the probe's own process pauses there for her): his
    // private file stays as it was, every probe ends (no open waits on her
    // pipe), what she put there stays hers, and no probe of his is left.
    void sizeProbeWritesOnlyItsOwnFile_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("her link to his private file") << false;
        QTest::newRow("her pipe") << true;
    }
    void sizeProbeWritesOnlyItsOwnFile()
    {
        QFETCH(bool, pipe);
        constexpr int kProbes = 5;
        SharedFolder shared;
        QVERIFY(shared.ready);
        QVERIFY(::chmod(QFile::encodeName(shared.dir.path()).constData(), 0711) == 0);
        const QString notes = shared.dir.path() + QStringLiteral("/private/notes.txt");
        const QByteArray notesBytes = krtest::bytesOf(notes);
        QVERIFY(!notesBytes.isEmpty());
        // Hers, ready beside the probes' names, one for each probe.
        const QByteArray folder = QFile::encodeName(shared.folder);
        for (int i = 0; i < kProbes; ++i) {
            const QByteArray hers = folder + "/.hers-" + QByteArray::number(i);
            QVERIFY(pipe ? ::mkfifo(hers.constData(), 0666) == 0
                         : ::symlink(QFile::encodeName(notes).constData(), hers.constData()) == 0);
            QVERIFY(::lchown(hers.constData(), krtest::kColleague, krtest::kClinicGroup) == 0);
        }
        int taken = 0;
        const krtest::CreationWatch her([&folder, &taken](const char *path) {
            const QByteArray name = QByteArray(path).mid(QByteArray(path).lastIndexOf('/') + 1);
            if (!name.startsWith(".size-probe") || taken >= kProbes)
                return;
            const QByteArray hers = folder + "/.hers-" + QByteArray::number(taken++);
            ::rename(hers.constData(), (folder + '/' + name).constData());
        });
        QByteArray out;
        const QString target = shared.folder;
        const int ended = krtest::runAs(
            krtest::kOwner,
            [&target, &taken](int report) {
                for (int i = 0; i < kProbes; ++i) {
                    if (!FileUtilities::refusalOfSize(target, 4096).isEmpty())
                        krtest::writeText(report, QStringLiteral("refused\n"));
                }
                krtest::writeText(report, QStringLiteral("taken %1\n").arg(taken));
                return 0;
            },
            &out, 60000);
        QCOMPARE(ended, 0);
        QVERIFY2(out.contains("taken " + QByteArray::number(kProbes)), out.constData());
        QCOMPARE(krtest::bytesOf(notes), notesBytes);
        QStringList names =
            QDir(shared.folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(names.size(), kProbes);
        for (const QString &name : std::as_const(names)) {
            struct stat st
            {
            };
            QCOMPARE(::lstat(QFile::encodeName(shared.folder + QLatin1Char('/') + name).constData(), &st), 0);
            QVERIFY2(name.startsWith(QStringLiteral(".size-probe")), qPrintable(name));
            QVERIFY2(st.st_uid == krtest::kColleague, qPrintable(name + QStringLiteral(" is left by the probe")));
            QVERIFY2(pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode), qPrintable(name));
        }
        QCOMPARE(out.count("refused"), 0);
    }
};

KR_TEST_MAIN(TestReplacingCommit)
#include "tst_replacingcommit.moc"
