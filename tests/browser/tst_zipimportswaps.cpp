// The zip import into a folder of a records tree that a group shares (2775)
// while a colleague (uid 1002, in the same group) exchanges names in it: the
// folder "sub" she made there and her link ".alt" to the owner's private
// folder, or one of the import's own hidden folders and that link. The owner
// (uid 1000) imports an archive of "sub/...". Nothing outside the target is
// ever written, replaced or removed (the owner's private sidecar above all),
// and each import is either whole in the target or refused with a message,
// the target as it was.
//
// The users are this test's children with their user ids (root only).

#include "KrAccounts.h"
#include "KrColleague.h"
#include "KrFileSetups.h"
#include "KrFolderSnapshot.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "browser/ZipImport.h"
#include "records/zip/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

using krtest::bytesOf;
using krtest::Colleague;
using krtest::kColleague;
using krtest::kOwner;
using krtest::putBytes;
using krtest::setOwner;

using Snapshot = QMap<QString, QByteArray>;
using Files = QMap<QString, QByteArray>; // relative name, content

namespace {

constexpr gid_t kClinic = krtest::kClinicGroup;

QByteArray hashOf(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestZipImportSwaps : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_base;
    QString m_private; // the owner's private folder (0700) in his home (0700)
    QString m_secret;  // his private sidecar there
    QString m_target;  // the group folder the owner imports into (2775)
    QByteArray m_secretBytes;

    // An archive of the owner's with these files, in a folder of its own.
    QString archiveOf(const QString &name, const Files &files)
    {
        const QString sources = m_base + "/sources-" + name;
        QList<ZipArchive::Source> packed;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString file = sources + '/' + it.key();
            if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !putBytes(file, it.value()))
                return QString();
            packed.append({file, it.key()});
        }
        const QString archive = m_base + "/archives/" + name + ".zip";
        QString error;
        if (!ZipArchive::compressFiles(archive, packed, &error) || !setOwner(archive, kOwner, kOwner, 0644)) {
            qWarning() << error;
            return QString();
        }
        return archive;
    }

    // Everything but the target, byte for byte.
    Snapshot outside() const
    {
        Snapshot all = krtest::folderSnapshot(m_base);
        all.removeIf([](const auto &item) { return item.key().startsWith(QLatin1String("records/group/")); });
        return all;
    }

    static Snapshot withFiles(Snapshot snapshot, const Files &files)
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            snapshot.insert(it.key(), hashOf(it.value()));
        return snapshot;
    }

    // The target after an import, with the hidden folders of the import's
    // own that were exchanged away while it ran (and so could not be told
    // from hers when it tidied up) left out, when they are empty.
    Snapshot targetAfter(bool hiddenFolderSwapped) const
    {
        Snapshot after = krtest::folderSnapshot(m_target);
        if (!hiddenFolderSwapped)
            return after;
        static const QRegularExpression left(QStringLiteral("^\\.(import|replaced)-[A-Za-z0-9]{6}/$"));
        const QStringList keys = after.keys();
        for (const QString &key : keys) {
            const bool empty = std::none_of(keys.cbegin(), keys.cend(), [&key](const QString &other) {
                return other != key && other.startsWith(key);
            });
            if (empty && left.match(key).hasMatch())
                after.remove(key);
        }
        return after;
    }

    // Runs `work` as the owner, in a child of his, with her there to be
    // asked; its exit code, and what it wrote in `output`.
    int asOwnerBesideHer(const std::function<int(int out, const Colleague &her)> &work, QByteArray *output,
                         int timeoutMs)
    {
        const Colleague her(m_target);
        if (!her.isRunning())
            return -1;
        return krtest::runAs(kOwner, [&](int out) { return work(out, her); }, output, timeoutMs);
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the two accounts need the superuser");
    }

    // <base>/home/private/secret.edf(.settings): the owner's, in his 0700
    // home. <base>/records/group: his group folder (2775), the target; in it
    // sub/ (hers, 2775) with his sidecar sub/secret.edf.settings of an
    // earlier import, and her link .alt to his private folder.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_base = QDir(m_dir->path()).canonicalPath();
        QVERIFY(::chmod(QFile::encodeName(m_base).constData(), 0755) == 0);
        const QString home = m_base + "/home";
        m_private = home + "/private";
        m_secret = m_private + "/secret.edf.settings";
        m_target = m_base + "/records/group";
        QVERIFY(QDir().mkpath(m_private) && QDir().mkpath(m_target + "/sub") && QDir().mkpath(m_base + "/archives"));
        m_secretBytes = "<Experiment><PatientComment>the owner's private comment</PatientComment></Experiment>\n";
        QVERIFY(putBytes(m_private + "/secret.edf", "the owner's private record") && putBytes(m_secret, m_secretBytes));
        QVERIFY(setOwner(home, kOwner, kOwner, 0700) && setOwner(m_private, kOwner, kOwner, 0700));
        QVERIFY(setOwner(m_private + "/secret.edf", kOwner, kOwner, 0644) && setOwner(m_secret, kOwner, kOwner, 0644));
        QVERIFY(setOwner(m_base + "/records", kOwner, kClinic, 02775) && setOwner(m_target, kOwner, kClinic, 02775));
        QVERIFY(setOwner(m_target + "/sub", kColleague, kClinic, 02775));
        QVERIFY(putBytes(m_target + "/sub/secret.edf.settings", "his sidecar of an earlier import"));
        QVERIFY(setOwner(m_target + "/sub/secret.edf.settings", kOwner, kClinic, 0664));
        QVERIFY(QFile::link(m_private, m_target + "/.alt"));
        QVERIFY(::lchown(QFile::encodeName(m_target + "/.alt").constData(), kColleague, kClinic) == 0);
    }

    void cleanup() { m_dir.reset(); }

    // Once the import has checked the archive she exchanges "sub" and her
    // link on and on while it runs, import after import (each with other
    // contents than the one before). Each ends whole or refused with a
    // message, and nothing outside the target changes.
    void importWhileSheExchangesOnAndOn()
    {
        constexpr int kImports = 30;
        Files first;
        Files second;
        for (const QString &name : QStringList{"secret.edf.settings", "secret.edf"} +
                                       QStringList{"r01.edf", "r02.edf", "r03.edf", "r04.edf", "r05.edf", "r06.edf",
                                                   "r07.edf", "r08.edf", "r09.edf", "r10.edf", "r11.edf", "r12.edf"}) {
            first.insert("sub/" + name, "first archive: " + name.toUtf8());
            second.insert("sub/" + name, "second archive: " + name.toUtf8());
        }
        const QStringList archives{archiveOf("first", first), archiveOf("second", second)};
        QVERIFY(!archives.contains(QString()));
        const Snapshot outsideBefore = outside();
        QByteArray output;
        const int code = asOwnerBesideHer(
            [&](int out, const Colleague &her) {
                QStringList lines;
                for (int i = 0; i < kImports; ++i) {
                    const Files &files = i % 2 ? second : first;
                    const Snapshot before = krtest::folderSnapshot(m_target);
                    ZipImport import(archives.at(i % 2), m_target);
                    if (!import.prepare()) {
                        lines << QStringLiteral("BAD %1: not prepared: %2").arg(i).arg(import.error());
                        continue;
                    }
                    if (her.ask("g\tsub\t.alt") != "k") {
                        lines << QStringLiteral("BAD %1: she does not exchange").arg(i);
                        break;
                    }
                    const bool imported = import.run(ZipImport::Existing::Overwrite);
                    const QByteArray done = her.ask("s");
                    const Snapshot after = krtest::folderSnapshot(m_target);
                    if (!done.startsWith("d ") || done.mid(2).toLongLong() < 2)
                        lines << QStringLiteral("BAD %1: she answered %2").arg(i).arg(QString::fromUtf8(done));
                    else if (imported && after != withFiles(before, files))
                        lines << QStringLiteral("BAD %1: imported, but not whole in the target").arg(i);
                    else if (!imported && (import.error().isEmpty() || after != before))
                        lines << QStringLiteral("BAD %1: refused (%2), but the target changed")
                                     .arg(i)
                                     .arg(import.error());
                    else
                        lines << (imported ? QStringLiteral("imported") : QStringLiteral("refused"));
                }
                return krtest::writeText(out, lines.join(QLatin1Char('\n'))) ? 0 : 1;
            },
            &output, 600000);
        QCOMPARE(code, 0);
        const QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
        qInfo() << lines.count("imported") << "imported," << lines.count("refused") << "refused";
        QVERIFY2(lines.filter(QRegularExpression("^BAD")).isEmpty(), qPrintable(lines.join('\n')));
        QCOMPARE(lines.size(), kImports);
        QCOMPARE(bytesOf(m_secret), m_secretBytes);
        QCOMPARE(outside(), outsideBefore);
    }

    // The import paused at one step, where she makes one exchange: "sub"
    // and her link, or the import's staging folder or the folder its
    // replaced files wait in and her link. The owner imports (overwriting
    // his earlier sidecar); then she puts the names back. Whether the import
    // ends whole or refused is given; either way nothing outside the target
    // changed.
    void importWithAnExchangeAtOneStep_data()
    {
        QTest::addColumn<QString>("step");    // created, made, rename, remove
        QTest::addColumn<QString>("name");    // the name the step is at (its last part), a pattern
        QTest::addColumn<int>("occurrence");  // the how-many-th such step
        QTest::addColumn<QString>("swapped"); // sub, staging, aside
        QTest::addColumn<bool>("imported");
        QTest::newRow("sub, after the sidecar is unpacked") << "created" << "secret\\.edf\\.settings" << 1 << "sub"
                                                            << false;
        QTest::newRow("the staging folder, after the sidecar is unpacked")
            << "created" << "secret\\.edf\\.settings" << 1 << "staging" << true;
        QTest::newRow("the staging folder, once made") << "made" << "\\.import-.*" << 1 << "staging" << false;
        QTest::newRow("sub, once the staging folder is made") << "made" << "\\.import-.*" << 1 << "sub" << false;
        QTest::newRow("sub, before his sidecar is moved aside") << "rename" << "secret\\.edf\\.settings" << 1 << "sub"
                                                                << false;
        QTest::newRow("the aside folder, before his sidecar is moved aside")
            << "rename" << "secret\\.edf\\.settings" << 1 << "aside" << true;
        QTest::newRow("sub, before the new sidecar is moved into place")
            << "rename" << "secret\\.edf\\.settings" << 2 << "sub" << false;
        QTest::newRow("the staging folder, before the new sidecar is moved into place")
            << "rename" << "secret\\.edf\\.settings" << 2 << "staging" << true;
        QTest::newRow("sub, before a new record is moved into place") << "rename" << "new\\.edf" << 1 << "sub"
                                                                      << false;
        QTest::newRow("the staging folder, before the first removal") << "remove" << ".*" << 1 << "staging" << true;
        QTest::newRow("the aside folder, before the first removal") << "remove" << ".*" << 1 << "aside" << true;
        QTest::newRow("sub, before the first removal") << "remove" << ".*" << 1 << "sub" << true;
    }
    void importWithAnExchangeAtOneStep()
    {
        QFETCH(QString, step);
        QFETCH(QString, name);
        QFETCH(int, occurrence);
        QFETCH(QString, swapped);
        QFETCH(bool, imported);
        const Files files{{"sub/secret.edf.settings", "the archive's sidecar"}, {"sub/new.edf", "a new record"}};
        const QString archive = archiveOf("archive", files);
        QVERIFY(!archive.isEmpty());
        const Snapshot outsideBefore = outside();
        const Snapshot targetBefore = krtest::folderSnapshot(m_target);
        QByteArray output;
        const int code = asOwnerBesideHer(
            [&](int out, const Colleague &her) {
                const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
                int seen = 0;
                QString a;
                QString report;
                // At the step: her exchange, once.
                const auto atStep = [&](const char *path) {
                    if (!a.isEmpty() || !pattern.match(QFileInfo(QFile::decodeName(path)).fileName()).hasMatch() ||
                        ++seen != occurrence)
                        return;
                    a = swapped == "sub" ? QStringLiteral("sub") : QString();
                    const QString prefix = swapped == "staging" ? ".import-" : ".replaced-";
                    const QStringList names = QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden);
                    for (const QString &entry : names)
                        a = a.isEmpty() && entry.startsWith(prefix) ? entry : a;
                    if (a.isEmpty() || !her.exchange(a, ".alt"))
                        report = QStringLiteral("no exchange of ") + swapped;
                };
                krtest::SystemAnswers answers;
                if (step == "created")
                    answers.afterCreate = atStep;
                else if (step == "made")
                    answers.afterMkdir = atStep;
                else if (step == "rename")
                    answers.beforeRenameAt = [&](int, const char *from, int, const char *) { atStep(from); };
                else
                    answers.beforeRemove = atStep;
                bool done = false;
                ZipImport import(archive, m_target);
                if (!import.prepare())
                    return krtest::writeText(out, "not prepared: " + import.error()) ? 3 : 1;
                {
                    const krtest::AnswersSet paused(answers);
                    done = import.run(ZipImport::Existing::Overwrite);
                }
                // She puts the names back.
                if (!a.isEmpty() && !her.exchange(a, ".alt"))
                    report = QStringLiteral("not put back");
                if (a.isEmpty() && report.isEmpty())
                    report = QStringLiteral("the step was not reached");
                if (report.isEmpty())
                    report = done ? QStringLiteral("imported") : QStringLiteral("refused: ") + import.error();
                return krtest::writeText(out, report) ? 0 : 1;
            },
            &output, 120000);
        const QString report = QString::fromUtf8(output);
        QVERIFY2(code == 0, qPrintable(report));
        QVERIFY2(imported ? report == "imported" : report.startsWith("refused: ") && report.size() > 9,
                 qPrintable(report));
        QCOMPARE(bytesOf(m_secret), m_secretBytes);
        QCOMPARE(outside(), outsideBefore);
        QCOMPARE(targetAfter(swapped != "sub"), imported ? withFiles(targetBefore, files) : targetBefore);
    }

    // Where the file system cannot rename without replacing (EINVAL), and
    // has no hard links either (EPERM), the import still never replaces what
    // it did not move aside itself, and ends whole.
    void importWhereRenamesCannotKeepAName_data()
    {
        QTest::addColumn<int>("link"); // linkat's answer, 0: the system's
        QTest::newRow("no rename that keeps a name") << 0;
        QTest::newRow("no hard links either") << EPERM;
    }
    void importWhereRenamesCannotKeepAName()
    {
        QFETCH(int, link);
        const Files files{{"sub/secret.edf.settings", "the archive's sidecar"}, {"sub/new.edf", "a new record"},
                          {"more/deeper/r.edf", "a record in new folders"}};
        const QString archive = archiveOf("archive", files);
        QVERIFY(!archive.isEmpty());
        const Snapshot outsideBefore = outside();
        const Snapshot targetBefore = krtest::folderSnapshot(m_target);
        QByteArray output;
        const int code = krtest::runAs(kOwner, [&](int out) {
            krtest::SystemAnswers answers;
            answers.noReplaceRename = EINVAL;
            answers.linkAt = link;
            const krtest::AnswersSet set(answers);
            ZipImport import(archive, m_target);
            const bool done = import.prepare() && import.run(ZipImport::Existing::Overwrite);
            return krtest::writeText(out, done ? QStringLiteral("imported") : import.error()) ? 0 : 1;
        }, &output);
        QCOMPARE(code, 0);
        QCOMPARE(QString::fromUtf8(output), QStringLiteral("imported"));
        Snapshot expected = withFiles(targetBefore, files);
        expected.insert("more/", QByteArray());
        expected.insert("more/deeper/", QByteArray());
        QCOMPARE(krtest::folderSnapshot(m_target), expected);
        QCOMPARE(outside(), outsideBefore);
    }
};

KR_TEST_MAIN(TestZipImportSwaps)
#include "tst_zipimportswaps.moc"
