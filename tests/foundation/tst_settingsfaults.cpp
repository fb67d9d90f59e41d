// Settings files that cannot be read in full or cannot be written: the copy
// of a damaged file kept before the first write over it, the one message
// per file for failed writes, and files far larger than any settings file
// or made up by the system, which are neither read nor written over.

#include "FileBytes.h"
#include "FixtureSettings.h"
#include "KrFileFaults.h"
#include "KrFileSetups.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

using foundationtest::readAll;
using foundationtest::writeAll;

// Answers every message box by closing it and keeps its title and text.
struct Boxes
{
    Boxes()
    {
        AppHelper::setDialogAnswerer([this](QMessageBox *box) { shown << box->windowTitle() + "\n" + box->text(); });
    }
    ~Boxes() { AppHelper::setDialogAnswerer({}); }
    // The boxes that named the file, once the event loop has shown what
    // waits for it: its name as a whole, not the start of a longer one.
    QStringList about(const QString &file)
    {
        QCoreApplication::processEvents();
        const QString name = QDir::toNativeSeparators(file);
        QStringList found;
        for (const QString &text : std::as_const(shown)) {
            for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
                const QString next = text.mid(at + name.size(), 2);
                if (next.isEmpty() || QStringLiteral("\n :;,)").contains(next.at(0)) ||
                    (next.at(0) == QLatin1Char('.') && (next.size() == 1 || next.at(1).isSpace()))) {
                    found << text;
                    break;
                }
            }
        }
        return found;
    }
    QStringList shown;
};

const QByteArray kHead = "<?xml version=\"1.0\"?>\n<FixtureSettings>\n    <Count>5</Count>\n";

} // namespace

class TestSettingsFaults : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // A file that can be read only in part is written over only after its
    // bytes were kept beside it, and the user is told once where they are.
    // The values before the damaged place are used.
    void damagedFileIsKeptBeforeItIsWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("olderCopy"); // a ".damaged" file there before, if any
        QTest::addColumn<bool>("countRead");
        QTest::addColumn<QString>("name");
        const QByteArray tail = "    <Range>1;2</Range>\n</FixtureSettings>\n";
        QTest::newRow("unescaped ampersand") << kHead + "    <Name>Smith & Sons</Name>\n" + tail << QByteArray()
                                             << true << FixtureSettings().getName();
        QTest::newRow("cut inside a value") << kHead + "    <Name>cut sho" << QByteArray() << true
                                            << FixtureSettings().getName();
        QTest::newRow("cut between elements") << kHead + "    <Name>whole</Name>\n    <Ran" << QByteArray() << true
                                              << "whole";
        QTest::newRow("not xml") << QByteArray("\x01\x02 binary \xff") << QByteArray() << false
                                 << FixtureSettings().getName();
        QTest::newRow("a copy is there already") << kHead + "    <Name>A & B</Name>\n" << QByteArray("older copy")
                                                 << true << FixtureSettings().getName();
    }
    void damagedFileIsKeptBeforeItIsWritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, olderCopy);
        QFETCH(bool, countRead);
        QFETCH(QString, name);
        const QString folder = path(QStringLiteral("damaged/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/Settings.xml";
        writeAll(file, bytes);
        if (!olderCopy.isEmpty())
            writeAll(file + ".damaged", olderCopy);
        const QString copy = file + (olderCopy.isEmpty() ? ".damaged" : ".damaged.2");
        Boxes boxes;

        FixtureSettings s(file);
        QVERIFY(s.reload());
        QCOMPARE(s.getCount(), countRead ? 5 : FixtureSettings().getCount());
        QCOMPARE(s.getName(), name);
        QCOMPARE(readAll(file), bytes); // reading writes nothing
        QVERIFY(!QFile::exists(copy));
        QVERIFY(boxes.about(file).isEmpty());

        s.setCutoff(2.5f);
        s.setCutoff(3.5f);
        QCOMPARE(readAll(copy), bytes);
        if (!olderCopy.isEmpty())
            QCOMPARE(readAll(file + ".damaged"), olderCopy);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), olderCopy.isEmpty() ? 2 : 3);
        FixtureSettings back(file);
        QVERIFY(back.reload());
        QCOMPARE(back.getCount(), s.getCount());
        QCOMPARE(back.getName(), name);
        QCOMPARE(back.getCutoff(), 3.5f);
        const QStringList told = boxes.about(file);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QDir::toNativeSeparators(copy)), qPrintable(told.first()));
    }

    // Missing, empty or blank files hold nothing to lose: no copy, no message.
    void unreadFilesAreNoDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("blanks") << QByteArray("\n  \n") << true;
    }
    void unreadFilesAreNoDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        const QString folder = path(QStringLiteral("unread/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/Settings.xml";
        if (exists)
            writeAll(file, bytes);
        Boxes boxes;
        FixtureSettings s(file);
        QVERIFY(s.reload());
        s.setCount(8);
        QVERIFY(readAll(file).contains("<Count>8</Count>"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"Settings.xml"});
        QVERIFY(boxes.about(file).isEmpty());
    }

    // When the copy cannot be written (here: it needs more room than the
    // disk has, the new file would not), the damaged file stays as it is.
    void damagedFileIsNotWrittenOverWithoutItsCopy()
    {
        const QString folder = path("nocopy");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/Settings.xml";
        const QByteArray bytes = kHead + "    <Name>" + QByteArray(6000, 'x');
        writeAll(file, bytes);
        Boxes boxes;
        FixtureSettings s(file);
        QVERIFY(s.reload());
        {
            krtest::FileSizeLimit limit(3000);
            QVERIFY(limit.isActive());
            s.setCount(9);
        }
        QCOMPARE(readAll(file), bytes);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"Settings.xml"});
        const QStringList told = boxes.about(file);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith("File not saved\n"), qPrintable(told.first()));

        // With room again, the next change keeps the copy first, then writes.
        s.setCount(10);
        QCOMPARE(readAll(file + ".damaged"), bytes);
        QVERIFY(readAll(file).contains("<Count>10</Count>"));
        QCOMPARE(boxes.about(file).size(), 2);
    }

    // A failed write is told once per file (not once per change), names the
    // file and the reason, and the next change writes all the object holds.
    // A write that succeeds makes the next failure told again.
    void failedWriteIsToldOncePerFile_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("unwritable folder") << false;
    }
    void failedWriteIsToldOncePerFile()
    {
        QFETCH(bool, fullDisk);
        const QString folder = path(QStringLiteral("failing/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/Settings.xml";
        const QString other = folder + "/Other.xml";
        Boxes boxes;
        FixtureSettings s(file);
        FixtureSettings o(other);
        s.setCount(1);
        o.setCount(1);
        const QByteArray stored = readAll(file);
        QVERIFY(stored.contains("<Count>1</Count>"));

        auto failing = [&](const std::function<void()> &changes) {
            krtest::WriteFault fault(fullDisk ? krtest::WriteFault::FullDisk : krtest::WriteFault::UnwritableFolder,
                                     folder);
            QVERIFY(fault.isActive());
            changes();
        };
        failing([&] {
            for (int count : {2, 3, 4})
                s.setCount(count); // as a spin box sends its steps
            s.setName("typed");
            o.setCount(2);
        });
        QCOMPARE(readAll(file), stored);
        QStringList told = boxes.about(file);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith("File not saved\n"), qPrintable(told.first()));
        // The reason ("File too large", "Permission denied") in the program's
        // language, whatever the system's.
        QVERIFY2(told.first().contains(FileUtilities::systemText(fullDisk ? EFBIG : EACCES)), qPrintable(told.first()));
        QCOMPARE(boxes.about(other).size(), 1); // another file: its own message
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left

        // The next change writes every value the object holds.
        s.setEnabled(!s.getEnabled());
        FixtureSettings back(file);
        QVERIFY(back.reload());
        QCOMPARE(back.getCount(), 4);
        QCOMPARE(back.getName(), QString("typed"));
        QCOMPARE(boxes.about(file).size(), 1);

        // After that success the next failure is told again; the other file,
        // never written since, stays quiet.
        failing([&] {
            s.setCount(5);
            o.setCount(3);
        });
        told = boxes.about(file);
        QCOMPARE(told.size(), 2);
        QCOMPARE(boxes.about(other).size(), 1);
    }

    // A settings file (a record's sidecar) that is a link to a file the
    // system makes up as it is read and that never ends (/proc/self/pagemap,
    // which anyone may link to from a shared folder), one of 64 MiB, or one
    // that /proc makes up (a process's status): refused at once with the
    // reason, without reading it (no read beyond what real settings files
    // hold ever happens), and never written over, nor kept as a damaged
    // copy, while it is there. A large real one (10 MB, as a week-long
    // record's sidecar) is read.
    void fileBeyondSettingsIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a link to /proc/self/pagemap") << QStringLiteral("pagemap") << true;
        QTest::newRow("64 MiB") << QStringLiteral("64 MiB") << true;
        QTest::newRow("a link to /proc/self/status") << QStringLiteral("status") << true;
        QTest::newRow("10 MB of settings") << QStringLiteral("10 MB") << false;
    }
    void fileBeyondSettingsIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        const QString folder = path(QStringLiteral("beyond/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/rec.edf.settings";
        const QByteArray name = QFile::encodeName(file);
        QByteArray bytes;
        if (kind == QLatin1String("pagemap") || kind == QLatin1String("status")) {
            QVERIFY(::symlink(kind == QLatin1String("pagemap") ? "/proc/self/pagemap" : "/proc/self/status",
                              name.constData()) == 0);
        } else if (kind == QLatin1String("64 MiB")) {
            QFile big(file);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(64) << 20));
        } else {
            bytes = kHead + "    <Name>" + QByteArray(10 << 20, 'x') + "</Name>\n</FixtureSettings>\n";
            writeAll(file, bytes);
        }
        struct stat before {};
        QVERIFY(::lstat(name.constData(), &before) == 0);
        Boxes boxes;
        FixtureSettings s(file);
        {
            // Past what the largest settings file holds, every read fails.
            krtest::SystemAnswers answers;
            answers.readBudget = FileStamp::kMostSettingsBytes + (1 << 20);
            const krtest::AnswersSet limited(answers);
            QCOMPARE(s.reload(), !refused);
            QVERIFY2(!krtest::budgetPassed(), qPrintable(QStringLiteral("%1 bytes read").arg(krtest::bytesRead())));
            if (refused)
                QVERIFY2(krtest::bytesRead() < 4096, qPrintable(QStringLiteral("%1 bytes read").arg(krtest::bytesRead())));
        }
        if (!refused) {
            QCOMPARE(s.getCount(), 5);
            QCOMPARE(s.getName().size(), 10 << 20);
            return;
        }
        s.setCount(9);
        struct stat after {};
        QVERIFY(::lstat(name.constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"rec.edf.settings"});
        const QStringList told = boxes.about(file);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(kind == QLatin1String("64 MiB") ? "larger than 32 MiB" : "makes it up"),
                 qPrintable(told.first()));
    }

    // What is planted at a settings file's name in a folder the group shares
    // (2775): a colleague's link to a private settings file of the user's
    // (0600 in a 0700 folder) is not followed, and the reason names it; a
    // pipe is refused at once, never waited on. Nothing of the private file
    // is read, the next change writes a file of the user's own in its
    // place, and the private file stays as it was. The user's own link is
    // followed as ever. A settings object that leaves what it could not read
    // (setLeavesUnreadFile) writes nothing over the link or the pipe while
    // it is there, each save failing with the reason; once it is gone, the
    // next change writes the file.
    void plantedNameInASharedFolder_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("leave");
        QTest::newRow("a colleague's link") << QStringLiteral("colleague link") << false;
        QTest::newRow("a pipe") << QStringLiteral("pipe") << false;
        QTest::newRow("the user's own link") << QStringLiteral("own link") << false;
        QTest::newRow("a colleague's link, left") << QStringLiteral("colleague link") << true;
        QTest::newRow("a colleague's link to nothing, left") << QStringLiteral("dangling link") << true;
        QTest::newRow("a pipe, left") << QStringLiteral("pipe") << true;
    }
    void plantedNameInASharedFolder()
    {
        if (::geteuid() != 0)
            QSKIP("a colleague's link needs root");
        QFETCH(QString, planted);
        QFETCH(bool, leave);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString shared = path(QStringLiteral("planted/%1/shared").arg(tag));
        const QString hidden = path(QStringLiteral("planted/%1/private").arg(tag));
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(hidden));
        const QString secret = hidden + "/Settings.xml";
        const QByteArray secretBytes = kHead + "    <Name>SECRET-DIAGNOSIS-4711</Name>\n</FixtureSettings>\n";
        writeAll(secret, secretBytes);
        QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0 &&
                ::chmod(QFile::encodeName(hidden).constData(), 0700) == 0);
        QVERIFY(::chown(QFile::encodeName(shared).constData(), 0, krtest::kClinicGroup) == 0 &&
                ::chmod(QFile::encodeName(shared).constData(), 02775) == 0);
        const QString file = shared + "/Settings.xml";
        const QByteArray name = QFile::encodeName(file);
        if (planted == QLatin1String("pipe")) {
            QVERIFY(::mkfifo(name.constData(), 0666) == 0);
        } else {
            QVERIFY(QFile::link(planted == QLatin1String("dangling link") ? hidden + "/gone.xml" : secret, file));
            const uid_t owner = planted == QLatin1String("own link") ? ::geteuid() : krtest::kOtherColleague;
            QVERIFY(::lchown(name.constData(), owner, owner) == 0);
        }
        struct stat planted0 {};
        QVERIFY(::lstat(name.constData(), &planted0) == 0);
        Boxes boxes;
        FixtureSettings s(file);
        s.setLeavesUnreadFile(leave);
        QElapsedTimer took;
        took.start();
        const bool read = s.reload();
        QVERIFY2(took.elapsed() < 2000, "a planted name was waited on");
        if (planted == QLatin1String("own link")) {
            QVERIFY(read);
            QCOMPARE(s.getName(), QStringLiteral("SECRET-DIAGNOSIS-4711"));
            return;
        }
        QVERIFY(!read);
        QCOMPARE(s.getName(), FixtureSettings().getName());
        QCOMPARE(s.readError(), QCoreApplication::translate("FileUtilities",
                                                            planted == QLatin1String("pipe")
                                                                ? "%1 is a pipe, not a file; it is not read."
                                                                : "%1 is another user's link; it is not followed.")
                                    .arg(QDir::toNativeSeparators(file)));
        if (leave) {
            s.setCount(9);
            struct stat now {};
            QVERIFY(::lstat(name.constData(), &now) == 0);
            QCOMPARE(now.st_ino, planted0.st_ino);
            QCOMPARE(now.st_mode, planted0.st_mode);
            QCOMPARE(s.saveError(),
                     QCoreApplication::translate("KRSettings", "The file was not read, so it is not written over: %1")
                         .arg(s.readError()));
            QCOMPARE(readAll(secret), secretBytes);
            QCOMPARE(boxes.about(file).size(), 1); // "File not saved", once
            QVERIFY(::unlink(name.constData()) == 0);
        }
        s.setCount(leave ? 10 : 9);
        struct stat st {};
        QVERIFY(::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode));
        QVERIFY(readAll(file).contains(leave ? "<Count>10</Count>" : "<Count>9</Count>"));
        QVERIFY(!readAll(file).contains("SECRET"));
        QCOMPARE(readAll(secret), secretBytes);
        QCOMPARE(boxes.about(file).size(), leave ? 1 : 0);
    }
};

KR_TEST_MAIN(TestSettingsFaults)
#include "tst_settingsfaults.moc"
