/*
 * Tests how EDFReaderDepo shares readers. Each reader() call for a path counts as one claim on a
 * single EDFReader kept for that path. close(path, owner) releases a claim, and the reader is
 * deleted only when its last claim is released. closeAll() closes the files but keeps the entries.
 * Instance() always returns the same registry.
 */
#include "KrTest.h"
#include "records/edf/EDFReaderDepo.h"

#include <QPointer>

class TestEDFReaderDepo : public QObject
{
    Q_OBJECT
    QString path() const { return krtest::dataPath("subsecond.edf"); }

private slots:
    // Each reader() call is one claim; the file closes with the last claim.
    void claimsAreCounted_data()
    {
        QTest::addColumn<QStringList>("claims");
        QTest::addColumn<QStringList>("releases");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("one owner") << QStringList{"prov"} << QStringList{"prov"} << false;
        // Two claims under the same owner name are counted separately, so one release keeps the
        // reader. Claims are counted per reader() call, not per distinct owner.
        QTest::newRow("two providers, one closes") << QStringList{"prov", "prov"} << QStringList{"prov"} << true;
        QTest::newRow("two providers, both close") << QStringList{"prov", "prov"} << QStringList{"prov", "prov"}
                                                   << false;
        QTest::newRow("tdf closes, prov stays") << QStringList{"prov", "tdf"} << QStringList{"tdf"} << true;
        QTest::newRow("both close") << QStringList{"prov", "tdf"} << QStringList{"tdf", "prov"} << false;
        // Releasing under a name that holds no claim leaves the reader and its path in place.
        QTest::newRow("unknown owner") << QStringList{"prov"} << QStringList{"other"} << true;
    }
    void claimsAreCounted()
    {
        QFETCH(QStringList, claims);
        QFETCH(QStringList, releases);
        QFETCH(bool, stillOpen);
        EDFReaderDepo depo;
        EDFReader *first = nullptr;
        // QPointer becomes null when the reader object is deleted. That is how the test tells
        // whether the last release destroyed it.
        QPointer<EDFReader> held;
        for (const QString &owner : claims) {
            EDFReader *r = depo.reader(path(), owner);
            QVERIFY(r);
            if (!first)
                held = first = r;
            // Every claim on one path must return the very same reader object.
            QCOMPARE(r, first);
            QVERIFY(r->open());
        }
        for (const QString &owner : releases)
            depo.close(path(), owner);
        QCOMPARE(depo.hasPath(path()), stillOpen);
        // The reader lives exactly as long as it has owners.
        QCOMPARE(!held.isNull(), stillOpen);
        if (stillOpen) {
            QVERIFY(first->isFileOpened());
        } else {
            // A later claim gets a new reader, not yet opened.
            EDFReader *again = depo.reader(path(), "prov");
            QVERIFY(again);
            QVERIFY(!again->isFileOpened());
            QVERIFY(again->open());
            depo.close(path(), "prov");
        }
    }

    void unknownPathAndCloseAll()
    {
        EDFReaderDepo depo;
        // Closing a path that was never handed out must simply return.
        depo.close("never-handed-out.edf", "prov");
        EDFReader *r = depo.reader(path(), "prov");
        QVERIFY(r->open());
        // closeAll closes the reader's file but keeps it registered, as the next two checks
        // require.
        depo.closeAll();
        QVERIFY(!r->isFileOpened());
        QVERIFY(depo.hasPath(path()));
        // The overload taking a reader pointer must accept null without failing the test.
        depo.close(static_cast<EDFReader *>(nullptr));
    }

    void singleton()
    {
        // A record held open by the registry is still described by fileInfo.
        EDFReader *held = EDFReaderDepo::Instance()->reader(path(), "prov");
        QVERIFY(held->open());
        // The static fileInfo must still describe the record while the registry's reader holds it
        // open.
        const EDFFileInfo info = EDFReader::fileInfo(path());
        QCOMPARE(info.channelCount, 2);
        QCOMPARE(info.samplingRate, 250.0f);
        EDFReaderDepo::Instance()->close(path(), "prov");

        QCOMPARE(EDFReaderDepo::Instance(), EDFReaderDepo::Instance());
        QVERIFY(EDFReaderDepo::Instance()->reader(path(), "tdf"));
        EDFReaderDepo::Instance()->close(path(), "tdf");
        // After its only claim, under "tdf", is released, the path is no longer in the registry.
        QVERIFY(!EDFReaderDepo::Instance()->hasPath(path()));
    }
};

KR_TEST_MAIN(TestEDFReaderDepo)
#include "tst_edfreaderdepo.moc"
