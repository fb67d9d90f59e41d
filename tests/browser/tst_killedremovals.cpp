// A removal of 200 records and a folder to the trash killed at any step
// (as a description in the trash is made or takes its name, also where the
// file system gives no links, before the first file moves, between two
// files of a record, between two records, before the folder moves, after
// the last move) is put right at the next
// start: every record whole, in its folder or in the trash; the trash holds
// a description for each of its entries and none for what is not there, so
// that the desktop's trash-list lists only what is there and trash-restore
// puts each entry back whole; and what the start did is told in one box,
// only where the removal was cut midway.
//
// Only what the removal's description proves the program's is acted on: a
// description whose names lead out of their folders is not followed, and
// the user is told once.

#include "KrDesktopTrash.h"
#include "KrFileBytes.h"
#include "KrFileSetups.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "ScriptedDialogs.h"

#include "browser/RecordsTableWidget.h"
#include "foundation/FileReport.h"
#include "foundation/LanguageContext.h"
#include "foundation/StartReport.h"
#include "kit/StyleHelper.h"
#include "records/MoveJournal.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kMany = 199; // and one record in "Few": 200 records
const QStringList kSuffixes = {".edf", ".edf.settings", ".log"};

QString recordName(int n)
{
    return QStringLiteral("2024.05.10-09.%1.%2.000").arg(n / 60, 2, 10, QLatin1Char('0')).arg(n % 60, 2, 10, QLatin1Char('0'));
}

QString trash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
}

// Where the kill lands: just after the n-th description in the trash is
// made, just before the n-th takes its name, before the n-th file or
// folder moves into the trash, or as the removal's description goes.
struct KillPoint
{
    QString step; // "made", "named", "moved", "journal gone"
    int n = 0;
    bool links = true; // false: the file system gives no hard links (and no link to a file without a name)
};

// The description in the trash of an entry, as the desktop's tools read it:
// its original path.
QString describedPath(const QString &info)
{
    for (const QByteArray &line : krtest::bytesOf(info).split('\n')) {
        if (line.startsWith("Path="))
            return QUrl::fromPercentEncoding(line.mid(5));
    }
    return QString();
}

} // namespace

class TestKilledRemovals : public QObject
{
    Q_OBJECT

    QString m_root; // the records folder, with "/"
    QString m_data; // the data folder: the descriptions of moves
    QMap<QString, QByteArray> m_before;

    // Every file below the folder, relative to it, with its content.
    static QMap<QString, QByteArray> filesBelow(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path.mid(folder.size()), krtest::bytesOf(path));
        }
        return files;
    }

    static QStringList records()
    {
        QStringList paths{"Few/f"};
        for (int n = 0; n < kMany; ++n)
            paths << "Many/" + recordName(n);
        return paths;
    }

    // The records in Few and Many, each its record file, sidecar and log,
    // and the folder Old with a file; the trash and the descriptions of
    // moves empty.
    void makeRecords()
    {
        QDir(m_root).removeRecursively();
        QDir(trash()).removeRecursively();
        QDir(MoveJournal::folder()).removeRecursively();
        for (const QString &record : records()) {
            for (const QString &suffix : kSuffixes)
                QVERIFY(QDir().mkpath(QFileInfo(m_root + record).path()) &&
                        krtest::putBytes(m_root + record + suffix, (record + suffix).toUtf8() + " of the record"));
        }
        QVERIFY(QDir().mkpath(m_root + "Old") && krtest::putBytes(m_root + "Old/notes.txt", "old notes"));
        m_before = filesBelow(m_root);
    }

    // Removes every record and the folder Old (the records of Few first,
    // Old last) as the user does, in a child killed at the point; whether it
    // was killed there.
    bool removalKilledAt(const KillPoint &point)
    {
        RecordsTableWidget table(nullptr);
        table.setRootFolder(m_root.chopped(1));
        QList<QTreeWidgetItem *> items;
        for (const QString &record : records())
            items << table.findItem(m_root + record + ".edf");
        items << table.findItem(m_root + "Old");
        if (items.contains(nullptr))
            return false;
        const pid_t child = krtest::forkAlone();
        if (child == 0) {
            int made = 0;
            int named = 0;
            int moved = 0;
            krtest::SystemAnswers answers;
            answers.afterCreate = [&](const char *path) {
                const QByteArray name = QFileInfo(QFile::decodeName(path)).fileName().toUtf8();
                if (point.step == "made" && (name.endsWith(".trashinfo") || name.startsWith(".ambrel-")) &&
                    ++made == point.n)
                    ::kill(::getpid(), SIGKILL);
            };
            answers.beforeRenameAt = [&](int, const char *from, int, const char *to) {
                const QByteArray target(to);
                if (target.endsWith(".trashinfo")) {
                    if (point.step == "named" && ++named == point.n)
                        ::kill(::getpid(), SIGKILL);
                } else if (from[0] != '.' && point.step == "moved" && ++moved == point.n) {
                    ::kill(::getpid(), SIGKILL);
                }
            };
            answers.beforeRemove = [&](const char *name) {
                if (point.step == "journal gone" && QByteArray(name).endsWith(".move"))
                    ::kill(::getpid(), SIGKILL);
            };
            if (!point.links)
                answers.linkAt = EPERM;
            const krtest::AnswersSet set(answers);
            ScriptedDialogs dialogs;
            table.removeItems(items);
            ::_exit(3);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The start after the kill, as the program's: what it did, told in one box.
    static void start(const QString &data)
    {
        StartReport::begin();
        MoveJournal::start(data);
        StartReport::end();
        FileReport::showPending();
    }

    // What the trash holds of the records folder: the original path
    // (relative) of each entry, with its content; an entry without a
    // description, a description without its entry and what else lies in
    // "info" are listed in `strays`.
    QMap<QString, QByteArray> trashed(QStringList *strays) const
    {
        QMap<QString, QByteArray> entries;
        for (const QString &name : krtest::allEntries(trash() + "/files")) {
            const QString info = trash() + "/info/" + name + ".trashinfo";
            const QString path = describedPath(info);
            if (!path.startsWith(m_root)) {
                *strays << "no description: " + name;
                continue;
            }
            const QString relative = path.mid(m_root.size());
            if (QFileInfo(trash() + "/files/" + name).isDir()) {
                for (const auto &[file, bytes] : filesBelow(trash() + "/files/" + name + "/").asKeyValueRange())
                    entries.insert(relative + '/' + file, bytes);
            } else {
                entries.insert(relative, krtest::bytesOf(trash() + "/files/" + name));
            }
        }
        for (const QString &info : krtest::allEntries(trash() + "/info")) {
            if (!info.endsWith(".trashinfo") || !QFileInfo::exists(trash() + "/files/" + info.chopped(10)))
                *strays << "in info: " + info;
        }
        return entries;
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme("light");
        LanguageContext::setLanguage("en_US");
        m_root = QDir::homePath() + "/Records/";
        m_data = QDir::homePath() + "/data";
        QVERIFY(QDir().mkpath(m_data));
        MoveJournal::setDataFolder(m_data);
    }

    void killedRemovalIsPutRight_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("links");
        QTest::addColumn<int>("arrived"); // records and folders whole in the trash afterwards
        QTest::newRow("the first description made") << "made" << 1 << true << 0;
        QTest::newRow("a description made midway") << "made" << 301 << true << 0;
        QTest::newRow("a description made midway, no links") << "made" << 301 << false << 0;
        QTest::newRow("a description taking its name, no links") << "named" << 150 << false << 0;
        QTest::newRow("before the first move") << "moved" << 1 << true << 0;
        QTest::newRow("between the first record's files") << "moved" << 2 << true << 1;
        QTest::newRow("between two records") << "moved" << 301 << true << 100;
        QTest::newRow("between a record's files, midway") << "moved" << 302 << true << 101;
        QTest::newRow("between a record's files, midway, no links") << "moved" << 302 << false << 101;
        QTest::newRow("before the folder moves") << "moved" << 601 << true << 200;
        QTest::newRow("after the last move") << "journal gone" << 1 << true << 201;
    }
    void killedRemovalIsPutRight()
    {
        QFETCH(QString, step);
        QFETCH(int, n);
        QFETCH(bool, links);
        QFETCH(int, arrived);
        makeRecords();
        QVERIFY2(removalKilledAt({step, n, links}), "the removal did not reach the step");

        ScriptedDialogs dialogs;
        bool shot = false;
        dialogs.onBox = [&shot](QMessageBox *box) { shot = krtest::saveScreenshots(box, "removal-cut-short-en_US"); };
        start(m_data);

        // Each record whole, in its folder or in the trash, and the trash
        // holds exactly what its descriptions say.
        QStringList strays;
        const QMap<QString, QByteArray> inTrash = trashed(&strays);
        QCOMPARE(strays, QStringList());
        const QMap<QString, QByteArray> here = filesBelow(m_root);
        int whole = 0;
        QStringList apart;
        const QStringList removed = records() << QStringLiteral("Old");
        for (const QString &record : removed) {
            const QStringList files = record == "Old" ? QStringList{"Old/notes.txt"}
                                                      : QStringList{record + ".edf", record + ".edf.settings",
                                                                    record + ".log"};
            int gone = 0;
            for (const QString &file : files) {
                gone += inTrash.value(file) == m_before.value(file) && !here.contains(file);
                QVERIFY2(here.value(file, inTrash.value(file)) == m_before.value(file), qPrintable(file));
            }
            if (gone != 0 && gone != files.size())
                apart << record;
            whole += gone == files.size();
        }
        QCOMPARE(apart, QStringList());
        QCOMPARE(whole, arrived);
        QCOMPARE(inTrash.size() + here.size(), m_before.size());
        QCOMPARE(krtest::allEntries(MoveJournal::folder()), QStringList());

        // The desktop's tools list what is there, and put back what they list.
        if (!krtest::hasDesktopTrashTools())
            QSKIP("the desktop's trash tools (trash-cli) are not installed");
        QStringList listed;
        for (const QString &file : inTrash.keys())
            listed << m_root + (file.startsWith("Old/") ? QStringLiteral("Old") : file);
        listed.removeDuplicates();
        listed.sort();
        QCOMPARE(krtest::desktopTrashList(m_root.chopped(1)), listed);
        if (arrived > 0) {
            QVERIFY(krtest::desktopTrashRestore(m_root + "Few", 3));
            for (const QString &suffix : kSuffixes)
                QCOMPARE(krtest::bytesOf(m_root + "Few/f" + suffix), m_before.value("Few/f" + suffix));
        }

        // Told only where it was cut midway: how many went, how many stayed, where.
        const int count = kMany + 2;
        QCOMPARE(dialogs.boxes.size(), arrived > 0 && arrived < count ? 1 : 0);
        if (!dialogs.boxes.isEmpty()) {
            QVERIFY(shot);
            const QString text = dialogs.boxes.first().text;
            QVERIFY2(text.contains(QString("%1 of them are in the trash, and %2 stayed where they were")
                                       .arg(arrived)
                                       .arg(count - arrived)),
                     qPrintable(text));
            QVERIFY2(text.contains(m_root + "Many"), qPrintable(text));
        }
    }

    void aDescriptionNamingOutsideItsFoldersIsNotFollowed_data()
    {
        QTest::addColumn<QString>("name"); // the name the log gets
        QTest::newRow("../out/victim.log") << "../out/victim.log";
        QTest::newRow("sub/r.log") << "sub/r.log";
    }
    // A removal of one record killed between its files, whose description
    // names, for its log, a file outside the record's folder: the
    // description is not acted on, nothing moves, and the user is told once.
    void aDescriptionNamingOutsideItsFoldersIsNotFollowed()
    {
        QFETCH(QString, name);
        makeRecords();
        QVERIFY(QDir().mkpath(m_root + "out") && krtest::putBytes(m_root + "out/victim.log", "the victim"));
        QVERIFY(QDir().mkpath(m_root + "Few/sub") && krtest::putBytes(m_root + "Few/sub/r.log", "another log"));
        {
            RecordsTableWidget table(nullptr);
            table.setRootFolder(m_root.chopped(1));
            BaseItem *item = table.findItem(m_root + "Few/f.edf");
            QVERIFY(item);
            const pid_t child = krtest::forkAlone();
            if (child == 0) {
                krtest::SystemAnswers answers;
                answers.beforeRenameAt = [](int, const char *from, int, const char *) {
                    if (QByteArray(from) == "f.edf.settings")
                        ::kill(::getpid(), SIGKILL);
                };
                const krtest::AnswersSet set(answers);
                ScriptedDialogs dialogs;
                table.removeItems({item});
                ::_exit(3);
            }
            int status = 0;
            QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status));
        }
        const QStringList descriptions = krtest::allEntries(MoveJournal::folder());
        QCOMPARE(descriptions.size(), 1);
        const QString description = MoveJournal::folder() + '/' + descriptions.first();
        // The log's line names the victim, as the file it describes.
        struct stat victim
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(m_root + "Few/" + name).constData(), &victim), 0);
        QList<QByteArray> lines = krtest::bytesOf(description).split('\n');
        bool changed = false;
        for (QByteArray &text : lines) {
            QList<QByteArray> parts = text.split(' ');
            if (parts.first() != "member" || parts.at(1) != "f.log")
                continue;
            parts[1] = parts[2] = QFile::encodeName(name).toPercentEncoding();
            parts[5] = QByteArray::number(quint64(victim.st_ino));
            parts[7] = QByteArray::number(qint64(victim.st_size));
            parts[8] = QByteArray::number(qint64(victim.st_mtim.tv_sec) * 1000000000 + victim.st_mtim.tv_nsec);
            text = parts.join(' ');
            changed = true;
        }
        QVERIFY(changed);
        QVERIFY(krtest::putBytes(description, lines.join('\n')));
        const QMap<QString, QByteArray> records = filesBelow(m_root);
        const QMap<QString, QByteArray> inTrash = filesBelow(trash() + "/");

        ScriptedDialogs dialogs;
        start(m_data);
        QCOMPARE(filesBelow(m_root), records);
        QCOMPARE(filesBelow(trash() + "/"), inTrash);
        QCOMPARE(krtest::allEntries(MoveJournal::folder()), descriptions);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes.first().text.contains(description), qPrintable(dialogs.boxes.first().text));
        // Told once.
        start(m_data);
        QCOMPARE(dialogs.boxes.size(), 1);
    }
};

KR_TEST_MAIN(TestKilledRemovals)
#include "tst_killedremovals.moc"
