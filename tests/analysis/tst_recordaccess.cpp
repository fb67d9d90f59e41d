// The files the program makes for a record (its first sidecar, its
// pulse-range file, the filtered copy, and the journal and backup copy of a
// "Save") are no more readable than the record: its permission bits at most
// (and, but for the copies that may take the record's place, at most what
// the system gives a new file), its group, no access control entry wider
// than the record's. The saved record keeps its own access.

#include "AnalysisTestUtil.h"
#include "KrFileSetups.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "foundation/FileUtilities.h"
#include "foundation/LanguageContext.h"
#include "records/providers/EDFDataProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Processes that may try to read a file: the colleague named in the ACL
// set-up, a member of the record's group, a member of the group of whoever
// makes the new files (the user's own), anyone else.
struct Reader
{
    const char *who;
    uid_t uid;
    gid_t gid; // gid_t(-1): the record's group
};

const Reader kReaders[] = {{"the named colleague", krtest::kNamedColleague, krtest::kNamedColleague},
                           {"a member of the record's group", krtest::kOtherColleague, gid_t(-1)},
                           {"a member of the user's own group", krtest::kOtherColleague, ::getegid()},
                           {"anyone else", 1004, 1004}};

// The file is no more readable than the record: no permission bit outside
// `limit`, the record's group, and no reader who cannot read the record.
void verifyNoWider(const QString &file, const QString &record, int limit, const char *what)
{
    QVERIFY2(QFileInfo::exists(file), what);
    const int mode = krtest::modeOf(file);
    QVERIFY2((mode & ~limit) == 0, qPrintable(QStringLiteral("%1: mode %2, wider than %3")
                                                  .arg(QLatin1String(what))
                                                  .arg(mode, 0, 8)
                                                  .arg(limit, 0, 8)));
    QVERIFY2(krtest::groupOf(file) == krtest::groupOf(record),
             qPrintable(QStringLiteral("%1: group %2, the record's %3")
                            .arg(QLatin1String(what))
                            .arg(krtest::groupOf(file))
                            .arg(krtest::groupOf(record))));
    if (::geteuid() != 0)
        return;
    for (const Reader &reader : kReaders) {
        const gid_t gid = reader.gid == gid_t(-1) ? krtest::groupOf(record) : reader.gid;
        const int mayRead = krtest::readableAs(record, reader.uid, gid);
        const int reads = krtest::readableAs(file, reader.uid, gid);
        QVERIFY2(reads >= 0 && mayRead >= 0 && reads <= mayRead,
                 qPrintable(QStringLiteral("%1 is read by %2, who cannot read the record")
                                .arg(QLatin1String(what), QLatin1String(reader.who))));
    }
}

} // namespace

class TestRecordAccess : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(LanguageContext::setLanguage("en_US"), QStringLiteral("en_US"));
    }

    // Record modes (private, group-shared with the shared folder's group,
    // an access control list naming a colleague while the group has no
    // access, open to all) under the user's usual masks.
    void newFilesNoWiderThanTheRecord_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("clinicGroup"); // the record in the shared folder's group
        QTest::addColumn<QString>("acl");
        QTest::addColumn<int>("mask");
        for (const int mask : {022, 002}) {
            const QString tail = QStringLiteral(", umask %1").arg(mask, 3, 8, QLatin1Char('0'));
            QTest::newRow(qPrintable(QStringLiteral("0600") + tail)) << 0600 << false << QString() << mask;
            QTest::newRow(qPrintable(QStringLiteral("0640, group") + tail)) << 0640 << true << QString() << mask;
            QTest::newRow(qPrintable(QStringLiteral("ACL u:1001:r, group none") + tail))
                << 0600 << true << QStringLiteral("u::rw-,u:1001:r--,g::---,m::r--,o::---") << mask;
        }
        QTest::newRow("0666, umask 022") << 0666 << false << QString() << 022;
    }
    void newFilesNoWiderThanTheRecord()
    {
        QFETCH(int, mode);
        QFETCH(bool, clinicGroup);
        QFETCH(QString, acl);
        QFETCH(int, mask);
        const mode_t userMask = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([userMask] { ::umask(userMask); });
        const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())
                                               .replace(QLatin1Char(' '), QLatin1Char('-'))
                                               .remove(QLatin1Char(','))
                                               .remove(QLatin1Char(':')));
        QVERIFY(QDir().mkpath(dir));
        const QString record = dir + QStringLiteral("/rec.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 20, 2));
        const QByteArray encoded = QFile::encodeName(record);
        QCOMPARE(::chmod(encoded.constData(), mode_t(mode)), 0);
        if (clinicGroup) {
            if (::geteuid() != 0)
                QSKIP("giving the record another group needs the superuser");
            QCOMPARE(::chown(encoded.constData(), uid_t(-1), krtest::kClinicGroup), 0);
        }
        if (!acl.isEmpty() && !krtest::setAcl(record, acl.toLatin1().constData())) {
            if (errno == EOPNOTSUPP)
                QSKIP("the file system here keeps no access control lists");
            QFAIL("the access control list cannot be set");
        }
        const int recordMode = krtest::modeOf(record);
        const QString recordAcl = krtest::aclOf(record);
        const gid_t recordGroup = krtest::groupOf(record);
        // What a new file made for the record may allow.
        const int limit = (recordMode & 0666 & ~mask) | 0600;

        {
            // The first sidecar: the peaks found at the first opening; then
            // the pulse-range file of the analysis.
            Experiment experiment(record);
            QVERIFY(experiment.reload());
            experiment.recalculate(AmbrelCommon::MS);
            QVERIFY(experiment.calculatePulseRanges());
            QVERIFY(experiment.saveError().isEmpty());
            verifyNoWider(record + QStringLiteral(".settings"), record, limit, "the first sidecar");
            verifyNoWider(experiment.pulseRangesPath(), record, limit, "the pulse-range file");
        }

        // The filtered copy, and the sidecar "Save" writes with both states of
        // the record.
        EDFDataProvider provider(record);
        provider.applyFilters(0, 0, 0, 2.0);
        const QString copy = provider.copyPath();
        QVERIFY(!copy.isEmpty());
        // A draft of the record: its owner's alone until it is saved.
        QCOMPARE(krtest::modeOf(copy) & 077, 0);
        QCOMPARE(krtest::aclOf(copy), QString());
        const QString sidecar = record + QStringLiteral(".settings");
        EDFDataProvider::Companion companion;
        companion.path = sidecar;
        companion.saved = "filters off";
        companion.bothStates = [](const QByteArray &, const QByteArray &) { return QByteArray("both states"); };
        QString why;
        QVERIFY2(provider.saveChanges(QString(), &why, companion), qPrintable(why));
        verifyNoWider(sidecar, record, limit, "the sidecar of the save");

        // The saved record is read by those who read it before, and no one else.
        QCOMPARE(QString::number(krtest::modeOf(record), 8), QString::number(recordMode, 8));
        QCOMPARE(krtest::aclOf(record), recordAcl);
        QCOMPARE(krtest::groupOf(record), recordGroup);
    }
};

KR_TEST_MAIN(TestRecordAccess)
#include "tst_recordaccess.moc"
