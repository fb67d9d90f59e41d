// Every place that takes back a file the program made (a copy undone, a
// failed copy's temporary file, a file an unpacking extracted, a lock file,
// a staged write's temporary file discarded, abandoned or left at a sudden
// end, the file a write replaced, the probe of a folder's room, the old
// name of a move cut short, now or at the next start, a record's copy for
// its labels, a sidecar that a "Save as" takes back) removes
// that file and nothing else. In a shared folder another user may rename a
// file of hers onto its name at any moment: hers stays, whole, at its name.

#include "KrFileBytes.h"
#include "KrFileSetups.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "core/FileLock.h"
#include "foundation/FileCopy.h"
#include "foundation/FileStamp.h"
#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"
#include "foundation/StagedFile.h"
#include "records/MoveJournal.h"
#include "records/edf/EdfLabelRewriteShared.h"
#include "records/providers/RecordSave.h"
#include "records/zip/HeldFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QByteArray kHers = "her own file\n";
const QByteArray kMine = "made by the program\n";

// The debug output while it lives.
class DebugLines
{
public:
    DebugLines()
    {
        lines().clear();
        m_previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { lines() << text; });
    }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    DebugLines(const DebugLines &) = delete;
    DebugLines &operator=(const DebugLines &) = delete;

    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

// One place that takes back a file it made, set up in `folder` by its
// MakePlace; run() lets it make its file and take it back. `target` is the
// name of the file to be removed (known once it is made: a temporary
// file's digits are drawn at random); beforeRename() is called before each
// rename, so that a place can make its own step fail there.
struct Place
{
    QString folder;
    QString target;
    std::function<void(const char *from, const char *to)> beforeRename;
    std::function<bool()> run;
    // Where the file system cannot rename without replacing, the file goes
    // by its name after a look all the same (no step could take it there).
    bool byNameWithoutSuchRename = false;
};

QString nameOf(const char *path)
{
    return QFileInfo(QFile::decodeName(path)).fileName();
}

// Puts a file at the name in the folder (the place's own step then finds
// the name taken).
void block(const QString &folder, const QString &name)
{
    krtest::putBytes(folder + QLatin1Char('/') + name, "in the way\n");
}

using MakePlace = std::function<void(Place &)>;

// The places, each made in a folder of its own.
QList<QPair<const char *, MakePlace>> places()
{
    return {
        {"a record's copy undone",
         [](Place &p) {
             krtest::putBytes(p.folder + "/rec.edf", kMine);
             p.target = QStringLiteral("copy.edf");
             p.run = [&p] {
                 const HeldFolder folder(p.folder);
                 FileCopy::Made made;
                 QString why;
                 if (!FileCopy::toNewFileIn(folder, QStringLiteral("rec.edf"), folder, p.target, &why, &made))
                     return false;
                 FileCopy::removeMade(folder, p.target, made);
                 return true;
             };
         }},
        {"a failed copy's temporary file",
         [](Place &p) {
             krtest::putBytes(p.folder + "/rec.edf", kMine);
             // The copy finds its name taken as it renames: its temporary
             // file goes.
             p.beforeRename = [&p](const char *from, const char *to) {
                 if (nameOf(to) == QLatin1String("copy.edf") && p.target.isEmpty()) {
                     p.target = nameOf(from);
                     block(p.folder, QStringLiteral("copy.edf"));
                 }
             };
             p.run = [&p] {
                 const HeldFolder folder(p.folder);
                 return !FileCopy::toNewFileIn(folder, QStringLiteral("rec.edf"), folder, QStringLiteral("copy.edf"));
             };
         }},
        {"a file an unpacking extracted",
         [](Place &p) {
             p.target = QStringLiteral("extracted.edf");
             p.run = [&p] {
                 const int folderFd = FileUtilities::openFolder(p.folder);
                 const QByteArray name = QFile::encodeName(p.target);
                 const int fd = ::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                 const bool made = fd >= 0 && ::write(fd, kMine.constData(), size_t(kMine.size())) == kMine.size();
                 const HeldFolders::Identity identity = HeldFolders::identityOf(fd);
                 ::close(fd);
                 if (made)
                     HeldFolders::removeIf(folderFd, name, identity);
                 ::close(folderFd);
                 return made;
             };
         }},
        {"a lock file its take made",
         [](Place &p) {
             p.target = QStringLiteral("rec.lock");
             p.run = [&p] {
                 FileLock lock;
                 if (lock.take(p.folder + QLatin1Char('/') + p.target) != FileLock::Result::Taken)
                     return false;
                 lock.releaseAndRemoveCreated();
                 return true;
             };
         }},
        {"an abandoned temporary file",
         [](Place &p) {
             const int folderFd = FileUtilities::openFolder(p.folder);
             const int fd = StagedFile::makeTemporaryIn(folderFd, QStringLiteral("rec.edf"), &p.target);
             ::close(fd); // no writer holds it any more
             ::close(folderFd);
             p.run = [&p] {
                 StagedFile::removeAbandonedIn(p.folder);
                 return true;
             };
         }},
        {"a staged write discarded",
         [](Place &p) {
             p.run = [&p] {
                 StagedFile staged(p.folder + QStringLiteral("/out.txt"));
                 p.target = QFileInfo(staged.path()).fileName();
                 if (!staged.isReady())
                     return false;
                 staged.discard();
                 return true;
             };
         }},
        {"a staged write at a sudden end",
         [](Place &p) {
             p.run = [&p] {
                 StagedFile staged(p.folder + QStringLiteral("/out.txt"));
                 p.target = QFileInfo(staged.path()).fileName();
                 if (!staged.isReady())
                     return false;
                 StagedFile::discardLive();
                 return true;
             };
         }},
        {"the file a write replaced",
         [](Place &p) {
             krtest::putBytes(p.folder + "/out.txt", kMine);
             p.run = [&p] {
                 const QString out = p.folder + QStringLiteral("/out.txt");
                 const FileStamp expected = FileStamp::of(out);
                 StagedFile staged(out);
                 p.target = QFileInfo(staged.path()).fileName();
                 return staged.isReady() && ::write(staged.descriptor(), "new\n", 4) == 4 &&
                        staged.commitReplacing(expected) && krtest::bytesOf(out) == "new\n";
             };
         }},
        {"a folder's room probed",
         [](Place &p) {
             StagedFile::setMadeHook([&p](const QString &made) { p.target = QFileInfo(made).fileName(); });
             p.run = [&p] {
                 const QString refusal = FileUtilities::refusalOfSize(p.folder, 4096);
                 StagedFile::setMadeHook({});
                 return refusal.isEmpty();
             };
         }},
        {"the old name of a move cut short",
         [](Place &p) {
             // Killed between the link of its new name and the unlink of
             // the old one: the move is finished.
             krtest::putBytes(p.folder + "/rec.edf", kMine);
             ::link(QFile::encodeName(p.folder + "/rec.edf").constData(),
                    QFile::encodeName(p.folder + "/moved.edf").constData());
             p.target = QStringLiteral("rec.edf");
             p.byNameWithoutSuchRename = true;
             p.run = [&p] {
                 const HeldFolder folder(p.folder);
                 HeldFolder::renameToNew(folder, p.target, folder, QStringLiteral("moved.edf"));
                 return krtest::bytesOf(p.folder + "/moved.edf") == kMine;
             };
         }},
        {"the second name of a move cut short, at the next start",
         [](Place &p) {
             // A rename described in the move journal, killed between the
             // link of the new name and the unlink of the old one: the next
             // finder keeps the new name.
             krtest::putBytes(p.folder + "/rec.edf", kMine);
             p.target = QStringLiteral("rec.edf");
             p.byNameWithoutSuchRename = true;
             p.run = [&p] {
                 QTemporaryDir data;
                 MoveJournal::setDataFolder(data.path());
                 bool described = false;
                 {
                     const HeldFolder folder(p.folder);
                     MoveJournal journal;
                     MoveJournal::Entry entry;
                     described = journal.describe(QLatin1String(MoveJournal::kMove), folder, folder,
                                                  {{p.target, QStringLiteral("moved.edf")}}, {}, &entry) &&
                                 journal.add(entry) &&
                                 ::link(QFile::encodeName(p.folder + "/rec.edf").constData(),
                                        QFile::encodeName(p.folder + "/moved.edf").constData()) == 0;
                     journal.keep();
                     if (described)
                         MoveJournal::finishCutMovesOf(folder, folder);
                 }
                 MoveJournal::setDataFolder(QString());
                 // The record file kept carries no mark of a temporary file.
                 return described && krtest::bytesOf(p.folder + "/moved.edf") == kMine &&
                        ::getxattr(QFile::encodeName(p.folder + "/moved.edf").constData(), "user.ambrel.staged",
                                   nullptr, 0) < 0;
             };
         }},
        {"a record's copy for its labels",
         [](Place &p) {
             p.run = [&p] {
                 const int folderFd = FileUtilities::openFolder(p.folder);
                 const int fd = StagedFile::makeTemporaryIn(folderFd, QStringLiteral("rec.edf"), &p.target);
                 const bool made = fd >= 0 && ::write(fd, kMine.constData(), size_t(kMine.size())) == kMine.size();
                 if (made)
                     EdfLabelRewrite::removeNamed(folderFd, QFile::encodeName(p.target), fd);
                 ::close(fd);
                 ::close(folderFd);
                 return made;
             };
         }},
        {"a sidecar a save as a new file takes back",
         [](Place &p) {
             krtest::putBytes(p.folder + "/rec.edf", kMine);
             p.target = QStringLiteral("saved.edf.settings");
             // The new record's name is taken as the copy renames to it.
             p.beforeRename = [&p](const char *, const char *to) {
                 if (nameOf(to) == QLatin1String("saved.edf"))
                     block(p.folder, QStringLiteral("saved.edf"));
             };
             p.run = [&p] {
                 StagedFile copy(p.folder + QStringLiteral("/rec.edf"), FileAccess(), StagedFile::Writer::Draft);
                 if (!copy.isReady() || ::write(copy.descriptor(), "copy\n", 5) != 5)
                     return false;
                 RecordSave::Sidecar sidecar;
                 sidecar.path = p.folder + QLatin1Char('/') + p.target;
                 sidecar.saved = "<settings/>\n";
                 QString failed;
                 QString reason;
                 return !RecordSave::saveAsNewFile(p.folder + QStringLiteral("/saved.edf"), copy, sidecar, &failed,
                                                   &reason);
             };
         }},
    };
}

// When her file is renamed onto the name of the file taken back.
enum class Instant
{
    Nothing,   // no one interferes
    AtTheTake, // at the first step that takes the file from its name
    AtRemoval  // just before the file is removed, at its name or at a temporary one
};

// A folder of its own, one that others may write in too (a folder a group
// shares) unless `private`.
struct Folder
{
    explicit Folder(bool shared = true)
    {
        ok = dir.isValid() && (!shared || ::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    }
    QTemporaryDir dir;
    bool ok = false;
};

// Whether a name is a temporary name made for `name` (".<name>.<digits>.part").
bool isTemporaryFor(const QString &candidate, const QString &name)
{
    return !name.isEmpty() && candidate.startsWith(QLatin1Char('.') + name + QLatin1Char('.')) &&
           StagedFile::isTemporaryName(candidate);
}

} // namespace

class TestMadeFileRemoval : public QObject
{
    Q_OBJECT

private slots:
    // Her file renamed onto the name at the worst instant: hers stays at
    // the name, whole, and nothing of the program's is left there or under
    // a temporary name. No one interferes: the program's file is removed.
    void onlyTheFileMadeGoes_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<Instant>("instant");
        const auto all = places();
        for (int i = 0; i < all.size(); ++i) {
            QTest::addRow("%s, no one else", all.at(i).first) << i << Instant::Nothing;
            QTest::addRow("%s, hers put there as it is taken", all.at(i).first) << i << Instant::AtTheTake;
            QTest::addRow("%s, hers put there just before the removal", all.at(i).first) << i << Instant::AtRemoval;
        }
    }
    void onlyTheFileMadeGoes()
    {
        QFETCH(int, place);
        QFETCH(Instant, instant);
        const Folder folder;
        QVERIFY(folder.ok);
        Place p;
        p.folder = folder.dir.path();
        // Her file beside it, renamed onto the name when the instant comes.
        const QString hers = p.folder + QStringLiteral("/hers.txt");
        QVERIFY(krtest::putBytes(hers, kHers));
        struct stat herFile
        {
        };
        QVERIFY(::stat(QFile::encodeName(hers).constData(), &herFile) == 0);
        places().at(place).second(p);
        bool renamed = false;
        const auto renameHers = [&] {
            if (renamed || p.target.isEmpty())
                return;
            renamed = ::rename(QFile::encodeName(hers).constData(),
                               QFile::encodeName(p.folder + QLatin1Char('/') + p.target).constData()) == 0;
        };
        krtest::SystemAnswers answers;
        answers.beforeRenameAt = [&](int, const char *from, int, const char *to) {
            if (p.beforeRename)
                p.beforeRename(from, to);
            // The file taken from its name to a temporary one for its removal.
            if (instant == Instant::AtTheTake && nameOf(from) == p.target && isTemporaryFor(nameOf(to), p.target))
                renameHers();
        };
        answers.beforeRemove = [&](const char *name) {
            const QString removed = nameOf(name);
            if ((instant == Instant::AtTheTake && removed == p.target) ||
                (instant == Instant::AtRemoval && (removed == p.target || isTemporaryFor(removed, p.target))))
                renameHers();
        };
        {
            const krtest::AnswersSet set(answers);
            QVERIFY(p.run());
        }
        QVERIFY(!p.target.isEmpty());
        const QString target = p.folder + QLatin1Char('/') + p.target;
        const QStringList temporaries = QDir(p.folder).entryList({QLatin1Char('.') + p.target + QStringLiteral(".*")},
                                                                 QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(temporaries, QStringList());
        if (instant == Instant::Nothing) {
            QVERIFY2(!QFileInfo::exists(target) && !QFileInfo(target).isSymLink(), qPrintable(target));
            QCOMPARE(krtest::bytesOf(hers), kHers);
            return;
        }
        QVERIFY(renamed);
        struct stat there
        {
        };
        QVERIFY2(::lstat(QFile::encodeName(target).constData(), &there) == 0, "her file was removed");
        QCOMPARE(there.st_ino, herFile.st_ino);
        QCOMPARE(krtest::bytesOf(target), kHers);
    }

    // A file system that cannot rename without replacing (some FUSE ones
    // and network shares answer EINVAL): in a folder others may write in, a
    // file made at a name of its own stays there, and the debug output says
    // so; one that lies at a hidden temporary name of the program's goes
    // from there all the same, or nothing could ever remove it. In the
    // user's own folder, where no one else puts a file, every one goes.
    void noRenameWithoutReplacing_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("shared");
        const auto all = places();
        for (int i = 0; i < all.size(); ++i) {
            QTest::addRow("%s, a shared folder", all.at(i).first) << i << true;
            QTest::addRow("%s, the user's own folder", all.at(i).first) << i << false;
        }
    }
    void noRenameWithoutReplacing()
    {
        QFETCH(int, place);
        QFETCH(bool, shared);
        const Folder folder(shared);
        QVERIFY(folder.ok);
        Place p;
        p.folder = folder.dir.path();
        places().at(place).second(p);
        // The file at the name as it is taken from there.
        struct stat made
        {
        };
        bool seen = false;
        krtest::SystemAnswers answers;
        answers.noReplaceRename = EINVAL;
        const auto look = [&](const QString &name) {
            if (!p.target.isEmpty() && name == p.target)
                seen = ::lstat(QFile::encodeName(p.folder + QLatin1Char('/') + p.target).constData(), &made) == 0;
        };
        answers.beforeRenameAt = [&](int, const char *from, int, const char *to) {
            if (p.beforeRename)
                p.beforeRename(from, to);
            look(nameOf(from));
        };
        answers.beforeRemove = [&](const char *name) { look(nameOf(name)); };
        DebugLines debug;
        {
            const krtest::AnswersSet set(answers);
            QVERIFY(p.run());
        }
        QVERIFY(seen);
        const QString target = p.folder + QLatin1Char('/') + p.target;
        const QString said = DebugLines::lines().join(QLatin1Char('\n'));
        if (!shared || StagedFile::isTemporaryName(p.target) || p.byNameWithoutSuchRename) {
            QVERIFY2(!QFileInfo::exists(target), qPrintable(said));
            QCOMPARE(krtest::hiddenEntries(p.folder), QStringList());
            return;
        }
        struct stat there
        {
        };
        QVERIFY2(::lstat(QFile::encodeName(target).constData(), &there) == 0, qPrintable(said));
        QCOMPARE(there.st_ino, made.st_ino);
        const QRegularExpression left(QStringLiteral("^Left as it is: .*/") + QRegularExpression::escape(p.target) +
                                      QStringLiteral(" \\("));
        QVERIFY2(!DebugLines::lines().filter(left).isEmpty(), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestMadeFileRemoval)
#include "tst_madefileremoval.moc"
