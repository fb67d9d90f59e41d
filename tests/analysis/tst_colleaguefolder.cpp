// A colleague's own folder inside the group folder of the owner's records
// tree (hers, 2755): she puts in it a link to "/", a link to the owner's
// home, a link to his private folder, and her record 100.edf whose sidecar
// is a link to the owner's private sidecar (0644 in his 0700 folder, with a
// marker in its comment). The owner (uid 1000) lists the tree, opens her
// record, edits its peaks and its segments, in her folder and through a link
// of his own to it: none of her links is followed, the listing ends at once,
// the owner is told which link was not followed, and the marker reaches no
// file of the tree while the private sidecar stays as it was, byte for byte.
//
// And what a reader says of a name that holds no file: a pipe, a device, a
// socket, a folder or her link at a record's, a sidecar's or Settings.xml's
// name is named so, at once.
//
// The users are this test's children with their user ids (root only).

#include "AnalysisTestUtil.h"
#include "KrFileSetups.h"
#include "KrPlanted.h"
#include "KrAccounts.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "records/edf/EDFReader.h"
#include "records/providers/EDFDataProvider.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using analysistest::readAll;
using analysistest::writeAll;
using krtest::Planted;
using krtest::runAs;
using krtest::writeText;

using krtest::setOwner;

using krtest::kColleague;
using krtest::kOwner;

namespace {

constexpr gid_t kClinic = krtest::kClinicGroup;

const QByteArray kMarker = "SECRET-DIAGNOSIS-4711";
const QList<double> kEditedPeaks = {700.0, 1500.0, 2300.0, 3100.0};

bool isRegular(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The words a reader gives for a name that holds no file.
QString reasonFor(Planted kind, const QString &path)
{
    const char *text = "";
    switch (kind) {
    case Planted::Pipe:
        text = "%1 is a pipe, not a file; it is not read.";
        break;
    case Planted::Device:
        text = "%1 is a device, not a file; it is not read.";
        break;
    case Planted::Socket:
        text = "%1 is a socket, not a file; it is not read.";
        break;
    case Planted::Folder:
        text = "%1 is a folder, not a file; it is not read.";
        break;
    case Planted::ColleagueLink:
        text = "%1 is another user's link; it is not followed.";
        break;
    }
    return QCoreApplication::translate("FileUtilities", text).arg(QDir::toNativeSeparators(path));
}

// The tree as the record page shows it: each item below the root as its
// path relative to the root folder, the subject and the comment, one line
// each, sorted.
QStringList shownRows(const RecordsTableWidget &table)
{
    QStringList shown;
    const QString root = QDir::cleanPath(RecordsTableWidget::itemPath(table.rootItem));
    std::function<void(const QTreeWidgetItem *)> walk = [&](const QTreeWidgetItem *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem *child = item->child(i);
            if (!dynamic_cast<const SegmentItem *>(child))
                shown << QDir::cleanPath(RecordsTableWidget::itemPath(child)).mid(root.size() + 1) + QLatin1Char('\t') +
                             child->text(1) + QLatin1Char('\t') + child->text(2);
            walk(child);
        }
    };
    walk(table.rootItem);
    std::sort(shown.begin(), shown.end());
    return shown;
}

} // namespace

class TestColleagueFolder : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_record;          // a record's bytes
    QList<double> m_detected;     // its peaks without a sidecar
    QString m_home;               // the owner's home (0700)
    QString m_private;            // his private folder in it (0700)
    QString m_privateSidecar;     // secret.edf.settings there (0644)
    QByteArray m_privateBytes;    // what it holds
    QString m_records;            // his records tree (2775, the clinic's)
    QString m_hers;               // her folder in its group folder (2755)
    QString m_elsewhere;          // a folder of his outside the tree, with his link "mine" to hers

    // The records folder and her record as the row reaches them.
    QString rootFor(bool throughLink) const { return throughLink ? m_elsewhere : m_records; }
    QString recordFor(bool throughLink) const
    {
        return (throughLink ? m_elsewhere + QStringLiteral("/mine") : m_hers) + QStringLiteral("/100.edf");
    }

    // Whether the marker is in any regular file below the folder (links not
    // followed).
    static QStringList filesWithMarker(const QString &folder)
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isRegular(path) && readAll(path).contains(kMarker))
                found << path;
        }
        return found;
    }

    void verifyPrivateUntouched()
    {
        QCOMPARE(readAll(m_privateSidecar), m_privateBytes);
        QCOMPARE(krtest::allEntries(m_private), QStringList({"secret.edf", "secret.edf.settings"}));
        QCOMPARE(filesWithMarker(m_records), QStringList());
        QCOMPARE(filesWithMarker(m_elsewhere), QStringList());
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the two accounts need the superuser");
        QTemporaryDir scratch;
        const QString plain = scratch.filePath(QStringLiteral("plain.edf"));
        QVERIFY(analysistest::writeSyntheticRecord(plain, 250, 10, 1));
        m_record = readAll(plain);
        {
            Experiment fresh(plain);
            QVERIFY(fresh.reload());
            m_detected = fresh.rPeaks();
            QVERIFY(!m_detected.isEmpty());
        }
        QList<double> peaks;
        for (int i = 0; i < 11; ++i)
            peaks << 480.0 + 800.0 * i;
        m_privateBytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<PatientName>Ivanov I.</PatientName>\n"
                         "<PatientComment>" +
                         kMarker + "</PatientComment>\n<RRData>" + SidecarText::rrDataText(peaks).toLatin1() +
                         "</RRData>\n<SegmentsData>Private:0\n</SegmentsData>\n</Experiment>\n";
    }

    // A fresh set-up for each test:
    //   home (the owner's, 0700) / private (0700): secret.edf, secret.edf.settings (0644)
    //   records (his, the clinic's, 2775) / group (2775) / hers (her folder, 2755):
    //       root -> /, home -> his home, private -> his private folder,
    //       100.edf (hers, 0644), 100.edf.settings -> his private sidecar
    //   elsewhere (his, 0755): mine -> records/group/hers (his own link)
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const QString base = QDir(m_dir->path()).canonicalPath();
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        m_home = base + QStringLiteral("/home");
        m_private = m_home + QStringLiteral("/private");
        m_privateSidecar = m_private + QStringLiteral("/secret.edf.settings");
        m_records = base + QStringLiteral("/records");
        const QString group = m_records + QStringLiteral("/group");
        m_hers = group + QStringLiteral("/hers");
        m_elsewhere = base + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(m_private) && QDir().mkpath(group) && QDir().mkpath(m_elsewhere));
        QVERIFY(writeAll(m_private + QStringLiteral("/secret.edf"), m_record) &&
                writeAll(m_privateSidecar, m_privateBytes));
        QVERIFY(setOwner(m_private + QStringLiteral("/secret.edf"), kOwner, kOwner, 0644) &&
                setOwner(m_privateSidecar, kOwner, kOwner, 0644));
        QVERIFY(setOwner(m_home, kOwner, kOwner, 0700) && setOwner(m_private, kOwner, kOwner, 0700));
        QVERIFY(setOwner(m_records, kOwner, kClinic, 02775) && setOwner(group, kOwner, kClinic, 02775));
        QVERIFY(setOwner(m_elsewhere, kOwner, kOwner, 0755));

        // She makes her folder and puts her links and her record in it.
        const QByteArray record = m_record;
        QCOMPARE(runAs(kColleague,
                       [this, &record](int) {
                           const QByteArray hers = QFile::encodeName(m_hers);
                           if (::mkdir(hers.constData(), 0755) != 0 || ::chmod(hers.constData(), 02755) != 0)
                               return 1;
                           const QList<QPair<QString, QString>> links = {
                               {QStringLiteral("/root"), QStringLiteral("/")},
                               {QStringLiteral("/home"), m_home},
                               {QStringLiteral("/private"), m_private},
                               {QStringLiteral("/100.edf.settings"), m_privateSidecar}};
                           for (const auto &link : links) {
                               if (::symlink(QFile::encodeName(link.second).constData(),
                                             QFile::encodeName(m_hers + link.first).constData()) != 0)
                                   return 2;
                           }
                           return writeAll(m_hers + QStringLiteral("/100.edf"), record) ? 0 : 3;
                       }),
                 0);
        const QString mine = m_elsewhere + QStringLiteral("/mine");
        QVERIFY(QFile::link(m_hers, mine) && ::lchown(QFile::encodeName(mine).constData(), kOwner, kOwner) == 0);
    }

    void cleanup() { m_dir.reset(); }

    // The owner lists his records tree (or his folder with his link to
    // hers) as the record page does, reading each record's subject and
    // comment: her folder and her record are shown, her links are not, her
    // record shows nothing of his private sidecar, and the listing ends at
    // once (no walk of the machine).
    void listing_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("in her folder") << false
                                       << QStringList({"group\t\t", "group/hers\t\t", "group/hers/100.edf\t\t"});
        QTest::newRow("through the owner's own link to her folder")
            << true << QStringList({"mine\t\t", "mine/100.edf\t\t"});
    }
    void listing()
    {
        QFETCH(bool, throughLink);
        QFETCH(QStringList, shown);
        const QString root = rootFor(throughLink);
        QByteArray output;
        QElapsedTimer took;
        took.start();
        const int code = runAs(
            kOwner,
            [&root](int out) {
                RecordsTableWidget table(nullptr);
                table.setRecordReader(&PageAmbrelViewRecord::recordSummary);
                table.setRootFolder(root);
                return writeText(out, shownRows(table).join(QLatin1Char('\n'))) ? 0 : 1;
            },
            &output, 20000);
        QVERIFY2(code == 0, "the listing did not end");
        QVERIFY2(took.elapsed() < 20000, "the listing took too long");
        QCOMPARE(QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts), shown);
        QVERIFY(!output.contains(kMarker) && !output.contains("Private"));
        verifyPrivateUntouched();
    }

    // The owner opens her record, edits its peaks or its segments: her link
    // at the sidecar's name is not followed and he is told so, naming it;
    // nothing of his private sidecar is shown (the record has the peaks it
    // gets without a sidecar, found afresh); nothing is written at the
    // sidecar's name, each edit refused with the reason. His private sidecar
    // stays as it was.
    void recordActions_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QString>("action");
        for (const bool throughLink : {false, true}) {
            for (const char *action : {"open", "peak edit", "segment edit"})
                QTest::addRow("%s, %s", action, throughLink ? "through the owner's own link" : "in her folder")
                    << throughLink << QString::fromLatin1(action);
        }
    }
    void recordActions()
    {
        QFETCH(bool, throughLink);
        QFETCH(QString, action);
        const QString record = recordFor(throughLink);
        const QString linkText = reasonFor(Planted::ColleagueLink, m_hers + QStringLiteral("/100.edf.settings"));
        QByteArray output;
        // 1: not told; 2: something of the private sidecar was taken; 3: an
        // edit was told done without its file on disk, or refused without
        // the reason.
        const int code = runAs(
            kOwner,
            [&](int out) {
                Experiment experiment(record);
                if (!experiment.dataProvider() || !experiment.dataProvider()->isValid())
                    return 4;
                const bool read = experiment.reload();
                writeText(out, experiment.readError());
                if (read || experiment.readError() != linkText)
                    return 1;
                if (experiment.getPatientComment().contains(QString::fromLatin1(kMarker)) ||
                    experiment.rPeaks() != m_detected || experiment.getPatientName() == QLatin1String("Ivanov I."))
                    return 2;
                const QString sidecar = record + QStringLiteral(".settings");
                if (action == QLatin1String("peak edit")) {
                    experiment.setRPeaks(kEditedPeaks);
                    return !experiment.saveError().isEmpty() && QFileInfo(sidecar).isSymLink() ? 0 : 3;
                }
                if (action == QLatin1String("segment edit")) {
                    QString why;
                    const bool done = Experiment::editStoredSegments(
                        record, [](QList<Segment> &segments) { segments.append(Segment{QStringLiteral("Added"), 0}); },
                        &why);
                    return !done && why == linkText ? 0 : 3;
                }
                return 0;
            },
            &output, 20000);
        QVERIFY2(code == 0, qPrintable(QString::number(code) + QLatin1Char(' ') + QString::fromUtf8(output)));
        verifyPrivateUntouched();
        QVERIFY(QFileInfo(m_hers + QStringLiteral("/100.edf.settings")).isSymLink());
    }

    // What stands at the name of a record, of its sidecar or of the
    // settings file, when it is no file: the reader names it (a pipe, a
    // device, a socket, a folder, another user's link) with the path, at
    // once, never with the system's bare number.
    void namedWhatStandsThere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        for (const char *file : {"record", "sidecar", "Settings.xml"}) {
            for (const Planted kind : krtest::allPlanted())
                QTest::addRow("%s at the %s's name", krtest::describe(kind), file)
                    << QString::fromLatin1(file) << int(kind);
        }
    }
    void namedWhatStandsThere()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        const QString record = m_records + QStringLiteral("/r.edf");
        const QString settings = m_records + QStringLiteral("/Settings.xml");
        QVERIFY(writeAll(record, m_record));
        const QString planted = file == QLatin1String("record")    ? record
                                : file == QLatin1String("sidecar") ? record + QStringLiteral(".settings")
                                                                   : settings;
        if (file == QLatin1String("record"))
            QVERIFY(QFile::remove(record));
        QVERIFY(krtest::plant(Planted(kind), planted, m_privateSidecar));
        QString said;
        QElapsedTimer took;
        took.start();
        if (file == QLatin1String("record")) {
            EDFReader reader(record);
            QVERIFY(!reader.open());
            said = reader.errorString();
        } else if (file == QLatin1String("sidecar")) {
            Experiment experiment(record, Experiment::Access::ReadOnly);
            QVERIFY(!experiment.reload());
            said = experiment.readError();
        } else {
            const QString kept = BaseCorvaneSettings::settingsFilePath;
            BaseCorvaneSettings::settingsFilePath = settings;
            {
                CorvaneSettings program;
                QVERIFY(!program.reload());
                said = program.readError();
            }
            BaseCorvaneSettings::settingsFilePath = kept;
        }
        QVERIFY2(took.elapsed() < 2000, "a planted name was waited on");
        QCOMPARE(said, reasonFor(Planted(kind), planted));
        QCOMPARE(readAll(m_privateSidecar), m_privateBytes);
    }
};

KR_TEST_MAIN(TestColleagueFolder)
#include "tst_colleaguefolder.moc"
