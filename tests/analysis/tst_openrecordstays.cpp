// A record open on the record page stays open while other programs change
// the records folder one after another: a record copied in, one renamed in
// from another folder, a folder with a record moved in, a record renamed,
// one removed. The records tree shows each change a moment later, without
// Refresh; the page keeps the record it opened, on the same segment.

#include "KrTest.h"
#include "RecordPageRig.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeWidget.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <functional>

using analysistest::RecordPageRig;

class TestOpenRecordStays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { analysistest::installEnglishLook(); }

    void openRecordStaysWhileOthersChangeTheFolder()
    {
        RecordPageRig rig;
        const QString record = rig.record100();
        QVERIFY(!record.isEmpty());
        const QString folder = rig.recordsFolder();
        rig.page->resize(1600, 900);
        rig.page->show();
        RecordsTableWidget *table = rig.page->recordsTable();
        table->refresh();
        emit table->tree->itemClicked(table->findItem(record)->child(0), 0);
        const QPointer<Experiment> open = rig.page->openExperiment();
        QVERIFY(open);
        QCOMPARE(open->recordPath(), record);

        // Waits until the tree shows the change, each time it followed the
        // disk; the safety net far beyond the moment it takes.
        const auto shows = [table](const std::function<bool()> &shown) {
            QSignalSpy follows(table, &RecordsTableWidget::diskFollowed);
            while (!shown()) {
                if (!follows.wait(30000))
                    return shown();
            }
            return true;
        };
        const auto at = [&folder](const QString &relative) { return QDir(folder).filePath(relative); };
        const QString elsewhere = rig.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/Ward")));

        QVERIFY(QFile::copy(record, at(QStringLiteral("copied.edf"))));
        QVERIFY(shows([&] { return table->findItem(at(QStringLiteral("copied.edf"))); }));
        QCOMPARE(rig.page->openExperiment(), open.data());

        QVERIFY(QFile::copy(record, elsewhere + QStringLiteral("/in.edf")));
        QVERIFY(QFile::rename(elsewhere + QStringLiteral("/in.edf"), at(QStringLiteral("in.edf"))));
        QVERIFY(shows([&] { return table->findItem(at(QStringLiteral("in.edf"))); }));
        QCOMPARE(rig.page->openExperiment(), open.data());

        QVERIFY(QFile::copy(record, elsewhere + QStringLiteral("/Ward/w.edf")));
        QVERIFY(QDir().rename(elsewhere + QStringLiteral("/Ward"), at(QStringLiteral("Ward"))));
        QVERIFY(shows([&] { return table->findItem(at(QStringLiteral("Ward/w.edf"))); }));
        QCOMPARE(rig.page->openExperiment(), open.data());

        QVERIFY(QFile::rename(at(QStringLiteral("copied.edf")), at(QStringLiteral("renamed.edf"))));
        QVERIFY(shows([&] {
            return table->findItem(at(QStringLiteral("renamed.edf"))) && !table->findItem(at(QStringLiteral("copied.edf")));
        }));
        QCOMPARE(rig.page->openExperiment(), open.data());

        QVERIFY(QFile::remove(at(QStringLiteral("in.edf"))));
        QVERIFY(shows([&] { return !table->findItem(at(QStringLiteral("in.edf"))); }));
        QCOMPARE(rig.page->openExperiment(), open.data());
        QCOMPARE(open->recordPath(), record);
        QVERIFY(table->findItem(record)->child(0)->checkState(3) == Qt::Checked);
    }
};

KR_TEST_MAIN(TestOpenRecordStays)
#include "tst_openrecordstays.moc"
