// Folders opened by the rule for links and held: which paths open, and
// renames between held folders that never replace what stands at the new
// name, also on file systems without such a rename.

#include "KrFileBytes.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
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
};

KR_TEST_MAIN(TestHeldFolder)
#include "tst_heldfolder.moc"
