// Folders opened by the rule for links and held: which paths open, and
// renames between held folders that never replace what stands at the new
// name, also on file systems without such a rename: there a move killed at
// any step leaves nothing of the program's own that outlives the next move
// or listing, and what another program renames onto the name as the move
// takes it stays.

#include "KrAccounts.h"
#include "KrFileBytes.h"
#include "KrFuseMount.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using krtest::bytesOf;
using krtest::putBytes;

namespace {

// The device and inode at the path (not through a link at its end).
QPair<quint64, quint64> identity(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// Every name in the folder, hidden ones too, sorted.
QStringList namesIn(const QString &folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// What stands at a path: a file's bytes, "folder: <names>", or "nothing".
QString standing(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return "folder: " + namesIn(path).join(',');
    if (info.exists())
        return "file: " + QString::fromLatin1(bytesOf(path));
    return "nothing";
}

// The places the tests move between: a folder of the local disk with the
// system's answers of a file system without a rename that keeps names
// (and without hard links), or such a FUSE file system itself.
struct Place
{
    std::unique_ptr<krtest::FuseMount> mount;
    krtest::SystemAnswers answers;
    QString base;
    QString why; // why it cannot be had here
};

void makePlace(Place &place, const QString &where, const QString &folder)
{
    place.base = folder;
    if (where == "exFAT" || where == "bindfs") {
        place.mount = std::make_unique<krtest::FuseMount>(
            where == "exFAT" ? krtest::FuseMount::ExFat : krtest::FuseMount::OneOwner, folder, ::geteuid(),
            ::getegid());
        if (!place.mount->isMounted())
            place.why = place.mount->why();
        return;
    }
    QDir().mkpath(folder);
    place.answers.noReplaceRename = EINVAL;
    if (where == "local, no hard links")
        place.answers.linkAt = EPERM;
}

// Where a rename without the system's own check stops on each file system:
// a file is linked where hard links exist, else the name is taken first.
int stepOf(const QString &where, const QString &moved)
{
    const bool links = where == "local, renames refused" || where == "bindfs";
    return int(moved == "file" && links ? HeldFolder::Step::Linked : HeldFolder::Step::NameTaken);
}

const QStringList kPlaces = {"local, renames refused", "local, no hard links", "bindfs", "exFAT"};

} // namespace

class TestHeldFolder : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_base;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_base = QDir(m_dir->path()).canonicalPath();
        QVERIFY(QDir().mkpath(m_base + "/a/inner") && QDir().mkpath(m_base + "/b"));
    }

    void cleanup() { m_dir.reset(); }

    // The user's own links (and the superuser's) are followed anywhere on
    // the path; another user's is not, and the reason names it.
    void opensByTheRuleForLinks_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("code");
        QTest::newRow("a folder") << "folder" << true << 0;
        QTest::newRow("through the user's own link") << "own link" << true << 0;
        QTest::newRow("through another user's link") << "her link" << false << int(FileUtilities::kUntrustedLink);
        QTest::newRow("nothing there") << "missing" << false << int(ENOENT);
    }
    void opensByTheRuleForLinks()
    {
        QFETCH(QString, setup);
        QFETCH(bool, opens);
        QFETCH(int, code);
        const QString link = m_base + "/link";
        QString path = m_base + "/a/inner";
        if (setup == "own link" || setup == "her link") {
            QVERIFY(QFile::link(m_base + "/a", link));
            if (setup == "her link") {
                if (::geteuid() != 0)
                    QSKIP("another user's link needs the superuser");
                QCOMPARE(::lchown(QFile::encodeName(link).constData(), 1002, 1002), 0);
            }
            path = link + "/inner";
        } else if (setup == "missing") {
            path = m_base + "/none";
        }
        const HeldFolder folder(path);
        QCOMPARE(folder.isOpen(), opens);
        QCOMPARE(folder.code(), code);
        QCOMPARE(folder.isMissing(), setup == "missing");
        QCOMPARE(folder.path(), path);
        if (setup == "her link")
            QVERIFY2(folder.error().contains(link + " is another user's link"), qPrintable(folder.error()));
        if (opens)
            QVERIFY(folder.entryNames().isEmpty());
    }

    // Once another folder stands at the path, the folder held is no longer
    // there; the work by its descriptor still reaches it.
    void aFolderPutInPlaceIsNotTheOneHeld()
    {
        const HeldFolder held(m_base + "/a");
        QVERIFY(held.isOpen() && held.isStillAtItsPath());
        QVERIFY(QFile::rename(m_base + "/a", m_base + "/moved") && QFile::rename(m_base + "/b", m_base + "/a"));
        QVERIFY(!held.isStillAtItsPath());
        QCOMPARE(held.entryNames(), QStringList{"inner"});
        QVERIFY(held.makeFolder("made"));
        QVERIFY(QFileInfo(m_base + "/moved/made").isDir());
        QVERIFY(!QFileInfo::exists(m_base + "/a/made"));
    }

    // A file or a folder is renamed into another held folder only while
    // nothing is at its new name; what stands there stays as it is. Where
    // the file system answers EINVAL to such a rename, the same holds and
    // no placeholder is left behind.
    void renameToNewNeverReplaces_data()
    {
        QTest::addColumn<QString>("moved");     // "file" or "folder"
        QTest::addColumn<QString>("atNewName"); // what stands at the new name before
        QTest::addColumn<bool>("keepsNames");   // false: EINVAL for RENAME_NOREPLACE
        for (const bool keeps : {true, false}) {
            const char *how = keeps ? "" : ", a file system without a rename that keeps names";
            for (const char *moved : {"file", "folder"}) {
                for (const char *there : {"nothing", "a file", "an empty folder", "a link that leads nowhere"})
                    QTest::addRow("a %s onto %s%s", moved, there, how) << QString(moved) << QString(there) << keeps;
            }
        }
    }
    void renameToNewNeverReplaces()
    {
        QFETCH(QString, moved);
        QFETCH(QString, atNewName);
        QFETCH(bool, keepsNames);
        const QString source = m_base + "/a/x";
        const QString target = m_base + "/b/y";
        if (moved == "file")
            QVERIFY(putBytes(source, "moved"));
        else
            QVERIFY(QDir().mkpath(source + "/content"));
        if (atNewName == "a file")
            QVERIFY(putBytes(target, "standing"));
        else if (atNewName == "an empty folder")
            QVERIFY(QDir().mkpath(target));
        else if (atNewName != "nothing")
            QVERIFY(QFile::link(m_base + "/nowhere", target));
        const auto sourceBefore = identity(source);
        const auto targetBefore = identity(target);

        const HeldFolder from(m_base + "/a");
        const HeldFolder to(m_base + "/b");
        krtest::SystemAnswers answers;
        answers.noReplaceRename = keepsNames ? 0 : EINVAL;
        int code = 0;
        bool renamed = false;
        {
            const krtest::AnswersSet set(answers);
            renamed = HeldFolder::renameToNew(from, "x", to, "y", &code);
        }
        QCOMPARE(renamed, atNewName == "nothing");
        if (renamed) {
            QCOMPARE(identity(target), sourceBefore);
            QCOMPARE(identity(source), (QPair<quint64, quint64>{0, 0}));
        } else {
            QCOMPARE(code, int(EEXIST));
            QCOMPARE(identity(source), sourceBefore);
            QCOMPARE(identity(target), targetBefore);
            if (atNewName == "a file")
                QCOMPARE(bytesOf(target), QByteArray("standing"));
        }
        QCOMPARE(QDir(m_base + "/b").entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"y"});
    }

    // A move killed at the step where it has taken the new name (a file
    // linked there, or a placeholder made) leaves the moved file or
    // folder whole; the next move of it finishes the move, and the next
    // look at the folder's entries removes a placeholder, never the moved
    // file: nothing of the program's own outlives it.
    void aMoveKilledAtEachStepLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("then"); // "moved again" or "listed"
        for (const QString &where : kPlaces) {
            for (const char *moved : {"file", "folder"}) {
                for (const char *then : {"moved again", "listed"})
                    QTest::addRow("%s, a %s, %s", qPrintable(where), moved, then) << where << QString(moved) << QString(then);
            }
        }
    }
    void aMoveKilledAtEachStepLeavesNothingBehind()
    {
        QFETCH(QString, where);
        QFETCH(QString, moved);
        QFETCH(QString, then);
        Place place;
        makePlace(place, where, m_base + "/place");
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const QString from = place.base + "/a";
        const QString to = place.base + "/b";
        QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
        if (moved == "file")
            QVERIFY(putBytes(from + "/x", "the record's bytes"));
        else
            QVERIFY(QDir().mkpath(from + "/x") && putBytes(from + "/x/inside", "kept"));
        const QString before = standing(from + "/x");
        const int step = stepOf(where, moved);
        const krtest::AnswersSet set(place.answers);

        const pid_t mover = krtest::forkAlone();
        if (mover == 0) {
            HeldFolder::setStepHook([step](HeldFolder::Step at, const QString &) {
                if (int(at) == step)
                    ::kill(::getpid(), SIGKILL);
            });
            const HeldFolder a(from);
            const HeldFolder b(to);
            HeldFolder::renameToNew(a, "x", b, "x");
            ::_exit(3);
        }
        int status = 0;
        QVERIFY(mover > 0 && ::waitpid(mover, &status, 0) == mover);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the move did not reach the step");
        // Killed there: the moved one is whole where it was.
        QCOMPARE(standing(from + "/x"), before);

        const HeldFolder a(from);
        const HeldFolder b(to);
        if (then == "listed") {
            const bool placeholder = step == int(HeldFolder::Step::NameTaken);
            QCOMPARE(HeldFolder::isLeftPlaceholder(b.descriptor(), "x"), placeholder);
            QCOMPARE(HeldFolder::removeLeftPlaceholder(b.descriptor(), "x"), placeholder);
            QCOMPARE(standing(from + "/x"), before);
            QCOMPARE(namesIn(to), placeholder ? QStringList() : QStringList{"x"});
            if (!placeholder)
                QCOMPARE(standing(to + "/x"), before);
            return;
        }
        int code = 0;
        QVERIFY2(HeldFolder::renameToNew(a, "x", b, "x", &code), qPrintable(FileUtilities::systemText(code)));
        QCOMPARE(standing(to + "/x"), before);
        QCOMPARE(namesIn(from), QStringList());
        QCOMPARE(namesIn(to), QStringList{"x"});
    }

    // Another program renames its file (or empty folder) onto the new name
    // as the move takes it with a placeholder: what it put there stays,
    // the moved one stays where it was, and the move fails as for a name
    // that is taken.
    void whatIsRenamedOntoThePlaceholderStays_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("moved");
        for (const QString &where : kPlaces) {
            for (const char *moved : {"file", "folder"}) {
                if (stepOf(where, moved) == int(HeldFolder::Step::NameTaken))
                    QTest::addRow("%s, a %s", qPrintable(where), moved) << where << QString(moved);
            }
        }
    }
    void whatIsRenamedOntoThePlaceholderStays()
    {
        QFETCH(QString, where);
        QFETCH(QString, moved);
        Place place;
        makePlace(place, where, m_base + "/place");
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const QString from = place.base + "/a";
        const QString to = place.base + "/b";
        QVERIFY(QDir().mkpath(from) && QDir().mkpath(to) && QDir().mkpath(place.base + "/hers"));
        const QString hers = place.base + "/hers/x";
        if (moved == "file") {
            QVERIFY(putBytes(from + "/x", "the record's bytes"));
            QVERIFY(putBytes(hers, "her own bytes"));
        } else {
            QVERIFY(QDir().mkpath(from + "/x") && putBytes(from + "/x/inside", "kept"));
            QVERIFY(QDir().mkpath(hers));
        }
        // Hers where the file system keeps owners.
        if (where.startsWith("local") && ::geteuid() == 0)
            QVERIFY(krtest::setOwner(hers, krtest::kColleague, krtest::kClinicGroup, moved == "file" ? 0644 : 0755));
        const QString ours = standing(from + "/x");
        const QString herStanding = standing(hers);
        const krtest::AnswersSet set(place.answers);
        bool renamedOnto = false;
        HeldFolder::setStepHook([&](HeldFolder::Step at, const QString &) {
            if (at == HeldFolder::Step::NameTaken)
                renamedOnto = ::rename(QFile::encodeName(hers).constData(), QFile::encodeName(to + "/x").constData()) == 0;
        });
        const HeldFolder a(from);
        const HeldFolder b(to);
        int code = 0;
        const bool renamed = HeldFolder::renameToNew(a, "x", b, "x", &code);
        HeldFolder::setStepHook({});
        QVERIFY(renamedOnto);
        QVERIFY(!renamed);
        QCOMPARE(code, int(EEXIST));
        QCOMPARE(standing(to + "/x"), herStanding);
        QCOMPARE(standing(from + "/x"), ours);
        QCOMPARE(namesIn(to), QStringList{"x"});
        QCOMPARE(namesIn(from), QStringList{"x"});
    }

    // Only what the program provably made is taken for a placeholder a
    // move left: an empty file or folder of the user's own with the
    // placeholders' time, or an empty file without permission bits. A
    // colleague's or the user's own empty file or folder stays.
    void onlyThePlaceholdersOfMovesAreRemoved_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("an empty file with the placeholders' time") << "marked file" << true;
        QTest::newRow("an empty folder with the placeholders' time") << "marked folder" << true;
        QTest::newRow("an empty file without permission bits") << "no bits" << true;
        QTest::newRow("the user's own empty file") << "own empty file" << false;
        QTest::newRow("the user's own empty folder") << "own empty folder" << false;
        QTest::newRow("a colleague's empty file with the placeholders' time") << "her marked file" << false;
        QTest::newRow("a file with the placeholders' time that holds bytes") << "marked, not empty" << false;
        QTest::newRow("a folder with the placeholders' time that holds a file") << "marked folder, not empty" << false;
        QTest::newRow("a link with the placeholders' time") << "marked link" << false;
    }
    void onlyThePlaceholdersOfMovesAreRemoved()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const QString path = m_base + "/b/100.edf";
        if (kind.contains("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == "marked link")
            QVERIFY(QFile::link(m_base + "/nowhere", path));
        else
            QVERIFY(putBytes(path, kind == "marked, not empty" ? "bytes" : ""));
        if (kind == "marked folder, not empty")
            QVERIFY(putBytes(path + "/inside", ""));
        if (kind == "no bits")
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        if (kind.startsWith("her")) {
            if (::geteuid() != 0)
                QSKIP("another user's file needs the superuser");
            QVERIFY(krtest::setOwner(path, krtest::kColleague, krtest::kClinicGroup, 0644));
        }
        if (kind.contains("marked")) {
            // 2 January 1980, 12:34:56 UTC, as shown one hour east of it.
            const struct timespec mark[2] = {{315664496 + 3600, 0}, {315664496 + 3600, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), mark, AT_SYMLINK_NOFOLLOW) == 0);
        }
        const QString before = standing(path) + QString::number(identity(path).second);
        const HeldFolder folder(m_base + "/b");
        QCOMPARE(HeldFolder::isLeftPlaceholder(folder.descriptor(), "100.edf"), removed);
        QCOMPARE(HeldFolder::removeLeftPlaceholder(folder.descriptor(), "100.edf"), removed);
        if (removed)
            QVERIFY(!QFileInfo::exists(path));
        else
            QCOMPARE(standing(path) + QString::number(identity(path).second), before);
    }

    // A look at the folder while a move holds its placeholder there leaves
    // it: the move then replaces it as it would have.
    void aPlaceholderInUseStays()
    {
        QVERIFY(putBytes(m_base + "/a/x", "moved"));
        krtest::SystemAnswers answers;
        answers.noReplaceRename = EINVAL;
        answers.linkAt = EPERM;
        const krtest::AnswersSet set(answers);
        const HeldFolder from(m_base + "/a");
        const HeldFolder to(m_base + "/b");
        int looked = 0;
        HeldFolder::setStepHook([&](HeldFolder::Step, const QString &name) {
            const HeldFolder again(m_base + "/b");
            looked += HeldFolder::isLeftPlaceholder(again.descriptor(), name) &&
                      !HeldFolder::removeLeftPlaceholder(again.descriptor(), name);
        });
        const bool renamed = HeldFolder::renameToNew(from, "x", to, "x");
        HeldFolder::setStepHook({});
        QCOMPARE(looked, 1);
        QVERIFY(renamed);
        QCOMPARE(bytesOf(m_base + "/b/x"), QByteArray("moved"));
        QCOMPARE(namesIn(m_base + "/a"), QStringList{"inner"});
    }
};

KR_TEST_MAIN(TestHeldFolder)
#include "tst_heldfolder.moc"
