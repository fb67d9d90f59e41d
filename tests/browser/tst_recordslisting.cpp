// The records table's listing in a records tree that a group shares (2775):
// the owner (uid 1000) lists it while a colleague (uid 1002, in the same
// group) has put links in a group sub-folder. The listing follows no link of
// hers out of the tree, enters no folder twice and ends on any tree; it
// removes only the temporary files that the program made, that are the
// owner's own and that no copy of the program writes any more, and never a
// live one of a copy that writes through another mount of the folder.
//
// The users are this test's children with their user ids (root only).

#include "KrAccounts.h"
#include "KrFileSetups.h"
#include "KrFuseMount.h"
#include "KrLockHolder.h"
#include "KrTest.h"

#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "foundation/FileUtilities.h"
#include "foundation/StagedFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using krtest::allEntries;
using krtest::putBytes;
using krtest::runAs;
using krtest::writeText;

using krtest::setOwner;

using krtest::kColleague;
using krtest::kOwner;

namespace {

constexpr gid_t kClinic = krtest::kClinicGroup;

// Every item of the table below its root, as paths relative to the root
// folder, sorted.
QStringList shownItems(const RecordsTableWidget &table)
{
    QStringList shown;
    const QString root = RecordsTableWidget::itemPath(table.rootItem);
    std::function<void(const QTreeWidgetItem *)> walk = [&](const QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem *child = item->child(i);
            if (!dynamic_cast<const SegmentItem *>(child))
                shown << QDir::cleanPath(RecordsTableWidget::itemPath(child)).mid(QDir::cleanPath(root).size() + 1);
            walk(child);
        }
    };
    walk(table.rootItem);
    std::sort(shown.begin(), shown.end());
    return shown;
}

// The owner lists the folder in the records table of a process of hers: the
// items shown, or a null list when the listing did not end within
// `timeoutMs`.
QStringList listedByOwner(const QString &root, int timeoutMs = 60000)
{
    QByteArray output;
    const int code = runAs(
        kOwner,
        [&root](int out) {
            RecordsTableWidget table(nullptr);
            table.setRootFolder(root);
            return writeText(out, shownItems(table).join(QLatin1Char('\n'))) ? 0 : 1;
        },
        &output, timeoutMs);
    if (code != 0)
        return {QStringLiteral("<the listing did not end: %1>").arg(code)};
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A staged write of `target` by a process of the user's, killed once its
// temporary file is written: the temporary file's path.
QString abandonedBy(uid_t uid, const QString &target)
{
    QByteArray output;
    runAs(
        uid,
        [&target](int out) {
            auto *staged = new StagedFile(target);
            if (!FileUtilities::writeTemporary(*staged, "a draft") || !writeText(out, staged->path()))
                return 1;
            ::kill(::getpid(), SIGKILL);
            return 2;
        },
        &output);
    return QString::fromUtf8(output);
}

// Another copy of the program, of the user's, writing `target`: its
// temporary file stays live while the holder lives. Its path is in `path`.
std::unique_ptr<krtest::LockHolder> liveWriteOf(uid_t uid, const QString &target, QString *path)
{
    int pipe[2] = {-1, -1};
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return nullptr;
    auto holder = std::make_unique<krtest::LockHolder>(krtest::LockHolder::TakeLock([uid, target, pipe] {
        if (uid != ::geteuid() && (::setgroups(1, &kClinic) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                                   ::setresuid(uid, uid, uid) != 0))
            return false;
        auto *staged = new StagedFile(target);
        return FileUtilities::writeTemporary(*staged, "being written") && writeText(pipe[1], staged->path() + "\n");
    }));
    ::close(pipe[1]);
    QByteArray line;
    char c = 0;
    while (holder->isHeld() && ::read(pipe[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipe[0]);
    *path = QString::fromUtf8(line);
    return holder;
}

bool setBack(const QString &path, time_t seconds)
{
    const struct timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

class TestRecordsListing : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_records; // the owner's records root (2775, her group's)
    QString m_group;   // a group sub-folder of it (2775)
    QString m_private; // a folder in the owner's home (0700)

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the two accounts need the superuser");
    }

    // A fresh tree for each test: <dir>/home/private (the owner's, 0700 in
    // her 0700 home) and <dir>/records/group (hers, the group's, 2775).
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const QString base = QDir(m_dir->path()).canonicalPath();
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        const QString home = base + QStringLiteral("/home");
        m_private = home + QStringLiteral("/private");
        m_records = base + QStringLiteral("/records");
        m_group = m_records + QStringLiteral("/group");
        QVERIFY(QDir().mkpath(m_private) && QDir().mkpath(m_group));
        QVERIFY(setOwner(home, kOwner, kOwner, 0700) && setOwner(m_private, kOwner, kOwner, 0700));
        QVERIFY(setOwner(m_records, kOwner, kClinic, 02775) && setOwner(m_group, kOwner, kClinic, 02775));
    }

    void cleanup() { m_dir.reset(); }

    // A link in the group folder to the owner's private folder: the
    // colleague's is not followed (the folder is not shown); the owner's
    // own is. Nothing in the private folder is removed either way, not even
    // a temporary file the program left there: nothing goes through a link.
    void linkOutOfTheTree_data()
    {
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the colleague's link") << uint(kColleague) << false;
        QTest::newRow("the owner's own link") << uint(kOwner) << true;
    }
    void linkOutOfTheTree()
    {
        QFETCH(uint, linkOwner);
        QFETCH(bool, shown);
        for (const char *name : {"/.report.docx.1.part", "/.x.deadbeef.part", "/notes.edf"}) {
            QVERIFY(putBytes(m_private + QLatin1String(name), "private"));
            QVERIFY(setOwner(m_private + QLatin1String(name), kOwner, kOwner, 0600));
        }
        QVERIFY(!abandonedBy(kOwner, m_private + QStringLiteral("/notes.edf")).isEmpty());
        const QStringList before = allEntries(m_private);
        QCOMPARE(before.size(), 4);
        const QString link = m_group + QStringLiteral("/look");
        QCOMPARE(runAs(uid_t(linkOwner),
                       [this, &link](int) {
                           return ::symlink(QFile::encodeName(m_private).constData(),
                                            QFile::encodeName(link).constData());
                       }),
                 0);

        const QStringList listed = listedByOwner(m_records);
        QStringList expected = {QStringLiteral("group")};
        if (shown)
            expected << QStringLiteral("group/look") << QStringLiteral("group/look/notes.edf");
        QCOMPARE(listed, expected);
        QCOMPARE(allEntries(m_private), before);
    }

    // Two links to "." in the group folder, each to the folder itself: the
    // listing ends at once and enters the folder once; the colleague's
    // links are not shown, the owner's own are, without their contents.
    void linksBackToTheFolder_data()
    {
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the colleague's links") << uint(kColleague) << QStringList({"group", "group/r.edf"});
        QTest::newRow("the owner's own links")
            << uint(kOwner) << QStringList({"group", "group/a", "group/b", "group/r.edf"});
    }
    void linksBackToTheFolder()
    {
        QFETCH(uint, linkOwner);
        QFETCH(QStringList, shown);
        QVERIFY(putBytes(m_group + QStringLiteral("/r.edf"), "record"));
        QCOMPARE(runAs(uid_t(linkOwner),
                       [this](int) {
                           for (const char *name : {"/a", "/b"}) {
                               if (::symlink(".", QFile::encodeName(m_group + QLatin1String(name)).constData()) != 0)
                                   return 1;
                           }
                           return 0;
                       }),
                 0);
        QElapsedTimer timer;
        timer.start();
        const QStringList listed = listedByOwner(m_records, 20000);
        QCOMPARE(listed, shown);
        QVERIFY2(timer.elapsed() < 20000, "the listing took too long");
    }

    // What a listing removes: of files named like the program's temporary
    // files, only one that the program made (its mark, for that name), the
    // owner's own, and that no copy of the program writes any more; never a
    // file of the user's named alike, a temporary file renamed, the
    // colleague's, or one that another copy writes.
    void onlyAbandonedTemporariesOfTheProgramGo_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("kind"); // a name for the owner's file, or what the program made
        QTest::addColumn<bool>("goes");
        QTest::newRow("the owner's .thesis.1.part") << "" << ".thesis.1.part" << false;
        QTest::newRow("the owner's .a.0badf00d.part") << "" << ".a.0badf00d.part" << false;
        QTest::newRow("the owner's x/.100.edf.12345.part") << "x" << ".100.edf.12345.part" << false;
        QTest::newRow("a temporary file renamed to another") << "" << "renamed" << false;
        QTest::newRow("the colleague's abandoned temporary") << "group" << "colleague's" << false;
        QTest::newRow("a live temporary of another copy") << "group" << "live" << false;
        QTest::newRow("the owner's abandoned temporary") << "" << "owner's" << true;
        QTest::newRow("the owner's abandoned temporary, in a sub-folder") << "group" << "owner's" << true;
    }
    void onlyAbandonedTemporariesOfTheProgramGo()
    {
        QFETCH(QString, folder);
        QFETCH(QString, kind);
        QFETCH(bool, goes);
        const QString where = folder.isEmpty() ? m_records : m_records + QLatin1Char('/') + folder;
        QVERIFY(QDir().mkpath(where) && setOwner(where, kOwner, kClinic, 02775));
        const QString target = where + QStringLiteral("/rec.edf");
        QString file;
        std::unique_ptr<krtest::LockHolder> otherCopy;
        if (kind.startsWith(QLatin1Char('.'))) {
            file = where + QLatin1Char('/') + kind;
            QVERIFY(putBytes(file, "the owner's") && setOwner(file, kOwner, kOwner, 0644));
        } else if (kind == QLatin1String("live")) {
            otherCopy = liveWriteOf(kOwner, target, &file);
            QVERIFY(otherCopy && otherCopy->isHeld());
        } else {
            file = abandonedBy(kind == QLatin1String("colleague's") ? kColleague : kOwner, target);
            if (kind == QLatin1String("renamed")) {
                const QString renamed = where + QStringLiteral("/.rec.edf.0badf00d.part");
                QVERIFY(::rename(QFile::encodeName(file).constData(), QFile::encodeName(renamed).constData()) == 0);
                file = renamed;
            }
        }
        QVERIFY(!file.isEmpty() && QFileInfo::exists(file));

        const QStringList listed = listedByOwner(m_records);
        QVERIFY(listed.contains(QStringLiteral("group")));
        QCOMPARE(QFileInfo::exists(file), !goes);
        if (otherCopy)
            QVERIFY(otherCopy->isHeld());
    }

    // One folder mounted twice (bindfs), as two machines share it: a lock
    // taken through one mount is not seen through the other. A copy of the
    // program that writes through one keeps its live temporary file at a
    // listing through the other; a temporary file a killed write left there
    // too goes only once nothing has changed it for a day.
    void secondMountOfASharedFolder()
    {
        const QString base = QDir(m_dir->path()).canonicalPath();
        const QString source = base + QStringLiteral("/share");
        QVERIFY(QDir().mkpath(source));
        krtest::FuseMount first(source, base + QStringLiteral("/first"));
        if (!first.isMounted())
            QSKIP(qPrintable(first.why()));
        krtest::FuseMount second(source, base + QStringLiteral("/second"));
        if (!second.isMounted())
            QSKIP(qPrintable(second.why()));
        QVERIFY(putBytes(first.path() + QStringLiteral("/rec.edf"), "record"));

        QString live;
        const auto otherCopy = liveWriteOf(::geteuid(), first.path() + QStringLiteral("/rec.edf.settings"), &live);
        QVERIFY(otherCopy && otherCopy->isHeld() && !live.isEmpty());
        const QString left = abandonedBy(::geteuid(), first.path() + QStringLiteral("/rec.edf"));
        QVERIFY(!left.isEmpty());
        const QString liveName = QFileInfo(live).fileName();
        const QString leftName = QFileInfo(left).fileName();

        RecordsTableWidget table(nullptr);
        table.setRootFolder(second.path());
        QCOMPARE(shownItems(table), QStringList{"rec.edf"});
        QVERIFY2(QFileInfo::exists(source + QLatin1Char('/') + liveName), "the live temporary file was removed");
        QVERIFY(QFileInfo::exists(source + QLatin1Char('/') + leftName));

        // Set back where the listing looks (a mount keeps what it was told
        // of a file for a moment).
        QVERIFY(setBack(second.path() + QLatin1Char('/') + leftName, 25 * 3600));
        table.refresh();
        QVERIFY(!QFileInfo::exists(source + QLatin1Char('/') + leftName));
        QVERIFY(QFileInfo::exists(source + QLatin1Char('/') + liveName));
        QVERIFY(otherCopy->isHeld());
    }
};

KR_TEST_MAIN(TestRecordsListing)
#include "tst_recordslisting.moc"
