// The program's writes as the file systems users keep records on answer
// them: a network share without its lock service (no locks), a FUSE FAT
// driver (no modes), the kernel's FAT and exFAT drivers and shares mounted
// for one user (modes and owners refused), file systems that keep no access
// control lists, and an exFAT stick whose files all show another user as
// their owner. Each write goes on, its file reads back whole, and nothing
// else is left in the folder. The user is not the superuser.
//
// Also: a save that replaces a colleague's file keeps the colleague's access
// to it, or is refused before anything changes where that cannot be kept.

#include "AnalysisTestUtil.h"
#include "KrFileSetups.h"
#include "KrFuseMount.h"
#include "KrSystemAnswers.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "analysis/RecordPageActions.h"
#include "app/PostProcessingSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/FileReport.h"
#include "foundation/FileUtilities.h"
#include "records/export/XLSXHelper.h"
#include "records/providers/EDFDataProvider.h"
#include "records/zip/ZipArchive.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using analysistest::readAll;
using analysistest::writeAll;

namespace {

constexpr uid_t kUser = 1000;
constexpr uid_t kColleague = 1001;

// Runs `work` in a child process as the user given, in the clinic's group;
// its result is the child's exit code, -1 when it did not end by itself.
int asUser(uid_t uid, const std::function<int()> &work)
{
    const pid_t child = krtest::forkAlone();
    if (child == 0) {
        const gid_t group = krtest::kClinicGroup;
        if (::setgroups(1, &group) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(90);
        ::_exit(work());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Every entry of the folder, hidden ones too.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestSystemAnswers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_record; // a record with R peaks to find
    QStringList m_messages;

    QString folder(const QString &name)
    {
        const QString path = m_dir.filePath(QString(name).replace(QRegularExpression("\\W+"), "-"));
        QDir().mkpath(path);
        ::chown(QFile::encodeName(path).constData(), kUser, krtest::kClinicGroup);
        return path;
    }

    // The write, in `where`; 0 when it was made and reads back, otherwise
    // where it went wrong. The entries it leaves are in `expected`.
    static int writeOne(const QString &which, const QString &where, QStringList *expected)
    {
        const QString record = where + QStringLiteral("/rec.edf");
        const QString sidecar = record + QStringLiteral(".settings");
        if (which == QLatin1String("first sidecar") || which == QLatin1String("peak edit") ||
            which == QLatin1String("save changes")) {
            *expected = {QStringLiteral("rec.edf"), QStringLiteral("rec.edf.settings")};
            auto experiment = std::make_unique<Experiment>(record);
            if (!experiment->reload() || experiment->rPeaks().size() < 3)
                return 10;
            if (!readAll(sidecar).contains("<RRData>"))
                return 11;
            if (which == QLatin1String("peak edit")) {
                experiment->setRPeaks({1000.0, 1800.5, 2600.0});
                if (!experiment->saveError().isEmpty() || !readAll(sidecar).contains("1800.500"))
                    return 12;
            } else if (which == QLatin1String("save changes")) {
                experiment->setHPF(0.5f);
                const QByteArray copy = readAll(experiment->dataProvider()->copyPath());
                if (copy.isEmpty())
                    return 13;
                QString why;
                if (!experiment->dataProvider()->saveChanges(
                        QString(), &why, RecordPageActions::saveCompanion(experiment.get(), record, false, record)))
                    return 14;
                if (readAll(record) != copy || !readAll(sidecar).contains("<HPF>0</HPF>"))
                    return 15;
                experiment->adoptFileOnDisk();
            }
            return 0;
        }
        const XLSXHelper::Table table = {{QStringLiteral("RR"), QStringLiteral("ms")},
                                         {QStringLiteral("1"), QStringLiteral("812")}};
        if (which == QLatin1String("CSV")) {
            *expected = {QStringLiteral("out.csv")};
            return XLSXHelper::dataToCSV(table, where + QStringLiteral("/out.csv"), QStringLiteral("RR"),
                                         QStringLiteral(";"), QStringLiteral("\n")) &&
                           readAll(where + QStringLiteral("/out.csv")).contains("812")
                       ? 0
                       : 20;
        }
        if (which == QLatin1String("XLSX")) {
            *expected = {QStringLiteral("out.xlsx")};
            return XLSXHelper::dataToXLSX(table, where + QStringLiteral("/out.xlsx"), QStringLiteral("RR")) &&
                           readAll(where + QStringLiteral("/out.xlsx")).startsWith("PK")
                       ? 0
                       : 30;
        }
        if (which == QLatin1String("zip export")) {
            *expected = {QStringLiteral("data"), QStringLiteral("out.zip")};
            if (!QDir().mkpath(where + QStringLiteral("/data")) ||
                !writeAll(where + QStringLiteral("/data/a.txt"), "the data"))
                return 40;
            QString why;
            QList<ZipArchive::Entry> entries;
            return ZipArchive::compressFolder(where + QStringLiteral("/out.zip"), where + QStringLiteral("/data"),
                                              &why) &&
                           ZipArchive::entries(where + QStringLiteral("/out.zip"), &entries) && !entries.isEmpty()
                       ? 0
                       : 41;
        }
        *expected = {QStringLiteral("Settings.settings")};
        PostProcessingSettings settings(where + QStringLiteral("/Settings.settings"));
        settings.setPatientName(QStringLiteral("Ivanov"));
        if (!settings.save())
            return 50;
        PostProcessingSettings read(where + QStringLiteral("/Settings.settings"));
        return read.reload() && read.getPatientName() == QStringLiteral("Ivanov") ? 0 : 51;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (::geteuid() != 0)
            QSKIP("acting as another user needs root");
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        const QString plain = m_dir.filePath(QStringLiteral("plain.edf"));
        QVERIFY(analysistest::writeSyntheticRecord(plain, 250, 20, 1));
        m_record = readAll(plain);
        AppHelper::setDialogAnswerer([this](QMessageBox *box) {
            m_messages << box->text();
            box->buttons().value(0)->click();
        });
    }

    void cleanupTestCase() { AppHelper::setDialogAnswerer({}); }

    void writesGoOn_data()
    {
        QTest::addColumn<int>("flockError");
        QTest::addColumn<int>("fchmodError");
        QTest::addColumn<int>("fchownError");
        QTest::addColumn<int>("aclError");
        QTest::addColumn<bool>("exfatOfAnotherUser");
        QTest::addColumn<QString>("write");
        struct Answers
        {
            const char *name;
            int flock, fchmod, fchown, acl;
            bool exfat;
        };
        const Answers answers[] = {
            {"no locks (ENOLCK)", ENOLCK, 0, 0, 0, false},
            {"no locks (EINVAL)", EINVAL, 0, 0, 0, false},
            {"no modes (ENOSYS)", 0, ENOSYS, 0, 0, false},
            {"modes and owners refused (EPERM)", 0, EPERM, EPERM, 0, false},
            {"no access control lists (ENOTSUP)", 0, 0, 0, ENOTSUP, false},
            {"none of them", ENOLCK, ENOSYS, EPERM, ENOTSUP, false},
            {"exFAT shown as another user's", 0, 0, 0, 0, true},
        };
        for (const Answers &a : answers) {
            for (const char *write :
                 {"first sidecar", "peak edit", "save changes", "CSV", "XLSX", "zip export", "settings"})
                QTest::addRow("%s, %s", a.name, write)
                    << a.flock << a.fchmod << a.fchown << a.acl << a.exfat << QString::fromLatin1(write);
        }
    }
    void writesGoOn()
    {
        QFETCH(int, flockError);
        QFETCH(int, fchmodError);
        QFETCH(int, fchownError);
        QFETCH(int, aclError);
        QFETCH(bool, exfatOfAnotherUser);
        QFETCH(QString, write);
        QString where = folder(QString::fromLatin1(QTest::currentDataTag()));
        std::unique_ptr<krtest::FuseMount> stick;
        if (exfatOfAnotherUser) {
            stick = std::make_unique<krtest::FuseMount>(krtest::FuseMount::ExFat, where + QStringLiteral("/stick"),
                                                        kColleague, kColleague);
            if (!stick->isMounted())
                QSKIP(qPrintable(stick->why()));
            where = stick->path();
        }
        const bool ofARecord = write == QLatin1String("first sidecar") || write == QLatin1String("peak edit") ||
                               write == QLatin1String("save changes");
        if (ofARecord) {
            QVERIFY(writeAll(where + QStringLiteral("/rec.edf"), m_record));
            ::chown(QFile::encodeName(where + QStringLiteral("/rec.edf")).constData(), kUser, krtest::kClinicGroup);
        }
        QStringList expected;
        const int result = asUser(kUser, [&] {
            const krtest::AnswersSet answers({flockError, fchmodError, fchownError, aclError});
            return writeOne(write, where, &expected) + (entriesOf(where) == expected ? 0 : 100);
        });
        QVERIFY2(result == 0, qPrintable(QStringLiteral("the write answered %1; the folder holds %2")
                                             .arg(result)
                                             .arg(entriesOf(where).join(QLatin1Char(' ')))));
    }

    // A colleague's private record (0600) that she shares with the user by
    // an entry of its access control list: the user's "Save changes" makes
    // the record the user's, the colleague keeps reading and writing it, and
    // the user is told who owns it now. Where the file system keeps no such
    // lists, the save is refused with the reason, and nothing changes.
    void colleaguesRecordKeepsHerAccess_data()
    {
        QTest::addColumn<int>("aclError");
        QTest::newRow("lists kept") << 0;
        QTest::newRow("no access control lists") << ENOTSUP;
    }
    void colleaguesRecordKeepsHerAccess()
    {
        QFETCH(int, aclError);
        const QString where = folder(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(::chmod(QFile::encodeName(where).constData(), 02775) == 0);
        const QString record = where + QStringLiteral("/rec.edf");
        const QString sidecar = record + QStringLiteral(".settings");
        QVERIFY(writeAll(record, m_record));
        for (const QString &file : {record}) {
            QVERIFY(::chown(QFile::encodeName(file).constData(), kColleague, krtest::kClinicGroup) == 0);
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0600) == 0);
            if (!krtest::setAcl(file, "u::rw-,u:1000:rw-,g::---,m::rw-,o::---"))
                QSKIP("the file system here keeps no access control lists");
        }
        const QByteArray before = readAll(record);
        const int result = asUser(kUser, [&] {
            const krtest::AnswersSet answers({0, 0, 0, aclError});
            m_messages.clear();
            auto experiment = std::make_unique<Experiment>(record);
            experiment->reload();
            experiment->setHPF(0.5f);
            QString why;
            const bool saved = experiment->dataProvider()->saveChanges(
                QString(), &why, RecordPageActions::saveCompanion(experiment.get(), record, false, record));
            FileReport::showPending();
            if (aclError == 0)
                return saved && m_messages.join(QLatin1Char('\n')).contains(QStringLiteral("It belongs to")) ? 0 : 1;
            return !saved && why.contains(QStringLiteral("who could no longer use it")) ? 0 : 2;
        });
        QCOMPARE(result, 0);
        QCOMPARE(krtest::readableAs(record, kColleague, kColleague), 1);
        if (aclError == 0) {
            QVERIFY(readAll(record) != before);
            QCOMPARE(QFileInfo(record).ownerId(), kUser);
            QVERIFY2(krtest::aclOf(record).contains(QStringLiteral("user:1001:rw-")), qPrintable(krtest::aclOf(record)));
        } else {
            QCOMPARE(readAll(record), before);
            QCOMPARE(QFileInfo(record).ownerId(), kColleague);
        }
        Q_UNUSED(sidecar)
    }
};

KR_TEST_MAIN(TestSystemAnswers)
#include "tst_systemanswers.moc"
