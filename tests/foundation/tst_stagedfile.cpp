// Staged writes while another program acts on their files between two
// steps: a temporary file whose name another program takes over (a link to
// the user's private file, another file, nothing) is never renamed or
// written through; the ownership of a colleague's file is told only once it
// was replaced; a killed write's temporary file goes with the next write
// into its folder, whatever file that writes, and nothing of another user's
// or of a write going on does; and the clean-up of a program that ends at
// once removes its own temporary files only, while another thread writes.

#include "KrFileBytes.h"
#include "KrFileSetups.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "foundation/AppHelper.h"
#include "foundation/FileReport.h"
#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using krtest::bytesOf;
using krtest::isLink;
using krtest::putBytes;

namespace {

QString stagedText(const char *source)
{
    return QCoreApplication::translate("FileUtilities", source);
}

// A folder with the target of a write, a private file of the user's
// (0600, in a folder of its own) and another file of the user's.
struct Folder
{
    Folder()
    {
        ok = QDir().mkpath(QFileInfo(secret).absolutePath()) && putBytes(target, "earlier") &&
             putBytes(secret, "private notes") && putBytes(other, "another record") &&
             ::chmod(QFile::encodeName(secret).constData(), 0600) == 0;
    }
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).canonicalPath();
    const QString target = path + QStringLiteral("/rec.edf.settings");
    const QString secret = path + QStringLiteral("/private/notes.txt");
    const QString other = path + QStringLiteral("/other.edf");
    bool ok = false;
};

} // namespace

class TestStagedFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        StagedFile::setBeforeRenameHook({});
        StagedFile::setMadeHook({});
    }

    // A write killed the moment its temporary file has a name, before
    // anything else is done with it, leaves nothing that the next clean-up
    // of its folder does not remove: the file carries the program's mark
    // from then on. So do the files made in a held folder (a copy, the room
    // a record's labels are rewritten with). The target stays as it was.
    void killedAsItsTemporaryIsMadeLeavesNothing_data()
    {
        QTest::addColumn<bool>("inHeldFolder");
        QTest::newRow("a staged write") << false;
        QTest::newRow("a temporary file made in a held folder") << true;
    }
    void killedAsItsTemporaryIsMadeLeavesNothing()
    {
        QFETCH(bool, inHeldFolder);
        Folder folder;
        QVERIFY(folder.ok);
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            StagedFile::setMadeHook([](const QString &) { ::kill(::getpid(), SIGKILL); });
            if (inHeldFolder) {
                const int fd = ::open(QFile::encodeName(folder.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                QString made;
                StagedFile::makeTemporaryIn(fd, QStringLiteral("rec.edf"), &made);
            } else {
                const StagedFile staged(folder.target);
            }
            ::_exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "no temporary file was made");
        QCOMPARE(krtest::hiddenEntries(folder.path).size(), 1);
        StagedFile::removeAbandonedIn(folder.path);
        QCOMPARE(krtest::hiddenEntries(folder.path), QStringList());
        QCOMPARE(bytesOf(folder.target), QByteArray("earlier"));
    }

    // A new file ("Save as") where the file system cannot rename without
    // replacing: where it has hard links the file takes its name by a link,
    // which the system refuses where the name is taken, and no empty file
    // ever stands at the name; only without hard links is the name taken
    // first by one. Either way the file is there whole and the temporary
    // name is gone.
    void aNewFileTakesItsNameByALinkWhereThereAreLinks_data()
    {
        QTest::addColumn<int>("link"); // linkat's answer, 0: the system's
        QTest::newRow("renames refused, hard links") << 0;
        QTest::newRow("renames refused, no hard links") << int(EPERM);
    }
    void aNewFileTakesItsNameByALinkWhereThereAreLinks()
    {
        QFETCH(int, link);
        const Folder folder;
        QVERIFY(folder.ok);
        const QString record = folder.path + QStringLiteral("/rec.edf");
        const QString fresh = folder.path + QStringLiteral("/new.edf");
        QVERIFY(putBytes(record, "recorded"));
        StagedFile staged(record, -1, StagedFile::Writer::Draft);
        QVERIFY(staged.isReady());
        const QString name = staged.path();
        QVERIFY(FileUtilities::writeTemporary(staged, "the new bytes"));
        int madeAtTheName = 0;
        krtest::SystemAnswers answers;
        answers.noReplaceRename = EINVAL;
        answers.linkAt = link;
        answers.afterCreate = [&](const char *path) { madeAtTheName += QFile::decodeName(path) == fresh; };
        QString error;
        bool written = false;
        {
            const krtest::AnswersSet set(answers);
            written = staged.commitAsNew(fresh, &error);
        }
        QVERIFY2(written, qPrintable(error));
        QCOMPARE(madeAtTheName, link == 0 ? 0 : 1);
        QCOMPARE(bytesOf(fresh), QByteArray("the new bytes"));
        QVERIFY(!QFileInfo::exists(name));
        QCOMPARE(bytesOf(record), QByteArray("recorded"));
    }

    // Another program puts a link to the user's private file, another file
    // of the user's, or nothing at the temporary file's name, right after it
    // was made or just before its rename: the write is refused with the
    // reason, nothing is written through the link or over the file the name
    // now holds, the target stays as it was, and the name is left as the
    // other program left it, also once the write is dropped.
    void nameTakenOverIsLeftAlone_data()
    {
        QTest::addColumn<QString>("taker");
        QTest::addColumn<bool>("beforeRename");
        QTest::addColumn<QString>("write");
        for (const char *taker : {"a link to a private file", "another file", "nothing"}) {
            for (const bool beforeRename : {false, true}) {
                for (const char *write : {"replace", "replace unchanged since read", "new file"})
                    QTest::addRow("%s %s, %s", taker, beforeRename ? "before the rename" : "after the creation",
                                  write)
                        << QString::fromLatin1(taker) << beforeRename << QString::fromLatin1(write);
            }
        }
    }
    void nameTakenOverIsLeftAlone()
    {
        QFETCH(QString, taker);
        QFETCH(bool, beforeRename);
        QFETCH(QString, write);
        const Folder folder;
        QVERIFY(folder.ok);
        const QString &target = folder.target;
        const QString &secret = folder.secret;
        const QString &other = folder.other;
        const QString record = folder.path + QStringLiteral("/rec.edf");
        const QString fresh = folder.path + QStringLiteral("/new.edf");
        QVERIFY(putBytes(record, "recorded"));
        const bool asNew = write == QLatin1String("new file");

        StagedFile staged(asNew ? record : target, -1, asNew ? StagedFile::Writer::Draft : StagedFile::Writer::Guarded);
        QVERIFY(staged.isReady());
        const QString name = staged.path();
        const auto takeOver = [&] {
            const QByteArray at = QFile::encodeName(name);
            if (::unlink(at.constData()) != 0)
                return false;
            if (taker == QLatin1String("a link to a private file"))
                return ::symlink(QFile::encodeName(secret).constData(), at.constData()) == 0;
            if (taker == QLatin1String("another file"))
                return ::rename(QFile::encodeName(other).constData(), at.constData()) == 0;
            return true;
        };
        bool taken = false;
        if (!beforeRename)
            taken = takeOver();
        QVERIFY(FileUtilities::writeTemporary(staged, "the new bytes"));
        StagedFile::setBeforeRenameHook([&](const QString &from, const QString &) {
            if (beforeRename && from == name)
                taken = takeOver();
        });
        QString error;
        const bool written = asNew ? staged.commitAsNew(fresh, &error)
                                   : staged.commit(&error, write == QLatin1String("replace") ? FileStamp()
                                                                                            : FileStamp::of(target, true));
        StagedFile::setBeforeRenameHook({});
        QVERIFY(taken);
        QVERIFY(!written);
        QCOMPARE(error, stagedText("The temporary file %1 was replaced by another program while it was written; %2 "
                                   "is left as it was.")
                            .arg(name, asNew ? fresh : target));

        QCOMPARE(bytesOf(secret), QByteArray("private notes"));
        QCOMPARE(bytesOf(target), QByteArray("earlier"));
        QVERIFY(!isLink(target));
        QCOMPARE(bytesOf(record), QByteArray("recorded"));
        QVERIFY(!QFileInfo::exists(fresh) && !isLink(fresh));
        staged.discard();
        if (taker == QLatin1String("a link to a private file"))
            QVERIFY(isLink(name));
        else if (taker == QLatin1String("another file"))
            QCOMPARE(bytesOf(name), QByteArray("another record"));
        else
            QVERIFY(!QFileInfo::exists(name) && !isLink(name));
    }

    // The same between the last check of the name and the rename itself:
    // the write is refused with the reason, nothing is written through the
    // link, and the target is what the other program put at the name.
    void nameTakenOverAtTheRenameIsTold_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to a private file") << true;
        QTest::newRow("another file") << false;
    }
    void nameTakenOverAtTheRenameIsTold()
    {
        QFETCH(bool, link);
        const Folder folder;
        QVERIFY(folder.ok);
        const QString &target = folder.target;
        const QString &secret = folder.secret;
        StagedFile staged(target);
        QVERIFY(FileUtilities::writeTemporary(staged, "the new bytes"));
        const QByteArray name = QFile::encodeName(staged.path());
        krtest::SystemAnswers answers;
        answers.beforeRename = [&](const char *from, const char *) {
            if (name == from && ::unlink(from) == 0)
                link ? ::symlink(QFile::encodeName(secret).constData(), from)
                     : ::rename(QFile::encodeName(folder.other).constData(), from);
        };
        QString error;
        {
            const krtest::AnswersSet pausing(answers);
            QVERIFY(!staged.commit(&error));
        }
        QCOMPARE(error, stagedText("%1 does not hold what was written: another program replaced the temporary file "
                                   "as it took the file's place.")
                            .arg(target));
        QCOMPARE(bytesOf(secret), QByteArray("private notes"));
        QCOMPARE(isLink(target), link);
        QCOMPARE(bytesOf(target), link ? QByteArray("private notes") : QByteArray("another record"));
    }

    // A colleague's file in a shared folder that the user's write replaces
    // becomes the user's: that is told once it was replaced, never for a
    // write refused at its last step (the file was changed meanwhile, or
    // another program took the temporary file's name), whose file keeps its
    // owner. The user is not the superuser.
    void ownerChangeToldOnlyOnceReplaced_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("the file changed") << QStringLiteral("the file changed") << false;
        QTest::newRow("the temporary name taken over") << QStringLiteral("the temporary name taken over") << false;
    }
    void ownerChangeToldOnlyOnceReplaced()
    {
        if (::geteuid() != 0)
            QSKIP("acting as other users needs root");
        QFETCH(QString, meanwhile);
        QFETCH(bool, replaced);
        constexpr uid_t user = 1000;
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString shared = dir.filePath(QStringLiteral("shared"));
        const QString file = shared + QStringLiteral("/rec.edf.settings");
        QVERIFY(QDir().mkpath(shared) && putBytes(file, "hers"));
        QVERIFY(::chown(QFile::encodeName(shared).constData(), 0, krtest::kClinicGroup) == 0 &&
                ::chmod(QFile::encodeName(shared).constData(), 02775) == 0);
        QVERIFY(::chown(QFile::encodeName(file).constData(), krtest::kNamedColleague, krtest::kClinicGroup) == 0 &&
                ::chmod(QFile::encodeName(file).constData(), 0664) == 0);
        if (!krtest::setAcl(file, "u::rw-,g::rw-,o::r--"))
            QSKIP("the file system here keeps no access control lists");

        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            const gid_t group = krtest::kClinicGroup;
            if (::setgroups(1, &group) != 0 || ::setresgid(user, user, user) != 0 ||
                ::setresuid(user, user, user) != 0)
                ::_exit(90);
            QStringList boxes;
            AppHelper::setDialogAnswerer([&boxes](QMessageBox *box) { boxes << box->text(); });
            FileUtilities::WriteOptions options;
            options.unchangedSince = FileStamp::of(file, true);
            if (meanwhile == QLatin1String("the file changed") && !putBytes(file, "hers, changed"))
                ::_exit(91);
            StagedFile::setBeforeRenameHook([&](const QString &from, const QString &) {
                if (meanwhile == QLatin1String("the temporary name taken over"))
                    ::unlink(QFile::encodeName(from).constData());
            });
            const bool written = FileUtilities::writeFileAtomically(file, "the user's", nullptr, options);
            FileReport::showPending();
            const bool told = boxes.join(QLatin1Char('\n')).contains(QStringLiteral("It belongs to"));
            ::_exit((written ? 1 : 0) | (told ? 2 : 0));
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // Written and told, or neither.
        QCOMPARE(WEXITSTATUS(status), replaced ? 3 : 0);
        QCOMPARE(QFileInfo(file).ownerId(), replaced ? user : krtest::kNamedColleague);
    }

    // An export killed in a folder outside the records tree (a signal PDF
    // into the home folder), which no listing ever looks at, leaves its
    // temporary file: the next staged write into that folder removes it,
    // whatever file it writes. Only that: a look-alike without the mark,
    // another user's killed write and another program's write going on stay.
    void killedExportIsClearedByAWriteOfAnotherName_data()
    {
        QTest::addColumn<QString>("beside");
        QTest::newRow("nothing beside it") << QString();
        QTest::newRow("an unmarked look-alike beside it") << QStringLiteral("unmarked");
        QTest::newRow("another user's killed write beside it") << QStringLiteral("colleague");
        QTest::newRow("another program's write going on beside it") << QStringLiteral("live");
    }
    void killedExportIsClearedByAWriteOfAnotherName()
    {
        QFETCH(QString, beside);
        constexpr uid_t colleague = 1000;
        if (beside == QLatin1String("colleague") && ::geteuid() != 0)
            QSKIP("needs the superuser to write as another user");
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        // Others may pass and write there (the colleague's row).
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0777), 0);
        const QString exported = home + QStringLiteral("/out-signal.pdf");
        const QByteArray pdf(1 << 20, 'p');

        // What lies beside it, which must stay; made first, so that no write
        // made for it meets the killed export.
        QString stays;
        int go[2] = {-1, -1};
        pid_t writer = -1;
        // The other program's write is let go however the test ends.
        const auto letGo = qScopeGuard([&] {
            if (go[1] >= 0)
                ::close(go[1]);
            if (writer > 0)
                ::waitpid(writer, nullptr, 0);
        });
        if (beside == QLatin1String("unmarked")) {
            stays = QStringLiteral(".notes.txt.0a1b2c3d.part");
            QVERIFY(krtest::putBytes(home + QLatin1Char('/') + stays, "the user's own"));
        } else if (beside == QLatin1String("colleague")) {
            QVERIFY(krtest::killedBeforeRename([&] {
                if (::setgroups(0, nullptr) != 0 || ::setresgid(colleague, colleague, colleague) != 0 ||
                    ::setresuid(colleague, colleague, colleague) != 0)
                    ::_exit(2);
                FileUtilities::writeFileAtomically(home + QStringLiteral("/her-report.pdf"), pdf);
            }));
        } else if (beside == QLatin1String("live")) {
            QVERIFY(::pipe(go) == 0);
            writer = krtest::forkAlone();
            if (writer == 0) {
                ::close(go[1]);
                StagedFile going(home + QStringLiteral("/other-export.pdf"));
                char c = 0;
                const bool told = ::read(go[0], &c, 1) == 1;
                ::_exit(told && going.isReady() && going.commit() ? 0 : 1);
            }
            ::close(go[0]);
            QVERIFY(writer > 0);
            // Once its temporary file is there.
            for (int waited = 0; krtest::hiddenEntries(home).size() < 2 && waited < 5000; waited += 10)
                QThread::msleep(10);
        }
        const QStringList before = krtest::hiddenEntries(home);
        QCOMPARE(before.size(), beside.isEmpty() ? 0 : 1);
        if (stays.isEmpty() && !before.isEmpty())
            stays = before.first();

        QVERIFY(krtest::killedBeforeRename([&] { FileUtilities::writeFileAtomically(exported, pdf); }));
        QStringList killed = krtest::hiddenEntries(home);
        killed.removeAll(stays);
        QCOMPARE(killed.size(), 1);
        QVERIFY2(killed.first().startsWith(QStringLiteral(".out-signal.pdf.")), qPrintable(killed.first()));

        QVERIFY(FileUtilities::writeFileAtomically(home + QStringLiteral("/out-table.csv"), "written"));
        QCOMPARE(krtest::hiddenEntries(home), stays.isEmpty() ? QStringList() : QStringList{stays});
        QVERIFY(!QFileInfo::exists(exported));
        if (writer > 0) {
            QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
            ::close(go[1]);
            go[1] = -1;
            int status = -1;
            QCOMPARE(::waitpid(writer, &status, 0), writer);
            writer = -1;
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            QVERIFY(QFileInfo::exists(home + QStringLiteral("/other-export.pdf")));
        }
    }

    // A program that ends at once removes the temporary files of its writes
    // that are still going on, a draft's too, while another thread writes;
    // a file another program put at one of their names stays, and so does
    // every target. The objects of those writes are dropped afterwards
    // without harm.
    void discardLiveRemovesOnlyItsOwn()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.settings"));
        const QString second = dir.filePath(QStringLiteral("b.settings"));
        const QString record = dir.filePath(QStringLiteral("c.edf"));
        const QString busy = dir.filePath(QStringLiteral("d.settings"));
        for (const QString &target : {first, second, record, busy})
            QVERIFY(putBytes(target, "earlier"));
        auto a = std::make_unique<StagedFile>(first);
        auto b = std::make_unique<StagedFile>(second);
        auto c = std::make_unique<StagedFile>(record, -1, StagedFile::Writer::Draft);
        for (StagedFile *staged : {a.get(), b.get(), c.get()})
            QVERIFY(FileUtilities::writeTemporary(*staged, "being written"));
        const QString theirs = b->path();
        QVERIFY(::unlink(QFile::encodeName(theirs).constData()) == 0 && putBytes(theirs, "another program's"));

        std::atomic<bool> stop{false};
        std::unique_ptr<QThread> writer(QThread::create([&] {
            for (int i = 0; !stop; ++i)
                FileUtilities::writeFileAtomically(busy, QByteArray::number(i));
        }));
        writer->start();
        for (int i = 0; i < 50; ++i) {
            StagedFile::discardLive();
            QThread::msleep(1);
        }
        stop = true;
        QVERIFY(writer->wait(30000));

        QVERIFY(!QFileInfo::exists(a->path()));
        QVERIFY(!QFileInfo::exists(c->path()));
        QCOMPARE(bytesOf(theirs), QByteArray("another program's"));
        for (const QString &target : {first, second, record})
            QCOMPARE(bytesOf(target), QByteArray("earlier"));
        bool number = false;
        bytesOf(busy).toInt(&number);
        QVERIFY2(number || bytesOf(busy) == "earlier", bytesOf(busy).constData());
        a.reset();
        b.reset();
        c.reset();
        QCOMPARE(krtest::hiddenEntries(dir.path()), QStringList{QFileInfo(theirs).fileName()});
        QCOMPARE(bytesOf(theirs), QByteArray("another program's"));
    }

    // The user's own link at the file's name that leads to no file (a
    // device, a pipe, a socket: a settings file linked to /dev/zero): the
    // write replaces the link, the user's own entry, with a file of its
    // data, and never what the link leads to, also where the user may
    // replace it (the superuser, who could rename a file over /dev/zero).
    void linkToNoFileIsReplacedItself_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a link to a device") << int(S_IFCHR);
        QTest::newRow("a link to a pipe") << int(S_IFIFO);
        QTest::newRow("a link to a socket") << int(S_IFSOCK);
        QTest::newRow("a link to a link to a device") << int(S_IFLNK);
    }
    void linkToNoFileIsReplacedItself()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString base = QDir(dir.path()).canonicalPath();
        const QString node = base + QStringLiteral("/dev/node");
        const QString settings = base + QStringLiteral("/data/Settings.xml");
        QVERIFY(QDir().mkpath(base + QStringLiteral("/dev")) && QDir().mkpath(base + QStringLiteral("/data")));
        const QByteArray nodeName = QFile::encodeName(node);
        const mode_t type = kind == int(S_IFLNK) ? S_IFCHR : mode_t(kind);
        if (type == S_IFCHR && ::geteuid() != 0)
            QSKIP("a device node needs the superuser");
        QVERIFY2(::mknod(nodeName.constData(), type | 0666, type == S_IFCHR ? makedev(1, 5) : 0) == 0,
                 strerror(errno));
        QString linkTarget = node;
        if (kind == int(S_IFLNK)) {
            linkTarget = base + QStringLiteral("/data/zero");
            QVERIFY(QFile::link(node, linkTarget));
        }
        QVERIFY(QFile::link(linkTarget, settings));
        struct stat before {};
        QVERIFY(::lstat(nodeName.constData(), &before) == 0);

        QString error;
        QVERIFY2(FileUtilities::writeFileAtomically(settings, "<Settings/>", &error), qPrintable(error));

        struct stat after {};
        QVERIFY(::lstat(nodeName.constData(), &after) == 0);
        QCOMPARE(after.st_mode & S_IFMT, type);
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY(!isLink(settings));
        QCOMPARE(bytesOf(settings), QByteArray("<Settings/>"));
        if (kind == int(S_IFLNK))
            QVERIFY(isLink(linkTarget));
        QCOMPARE(krtest::hiddenEntries(base + QStringLiteral("/dev")), QStringList());
        QCOMPARE(krtest::hiddenEntries(base + QStringLiteral("/data")), QStringList());
    }
};

KR_TEST_MAIN(TestStagedFile)
#include "tst_stagedfile.moc"
