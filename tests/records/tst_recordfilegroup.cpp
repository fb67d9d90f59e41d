// The files of one recording and moving them as one.
#include "KrTest.h"
#include "records/RecordFileGroup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestRecordFileGroup : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString make(const QString &relative)
    {
        const QString path = dir.path() + '/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(relative.toUtf8());
        return path;
    }
    QStringList filesIn(const QString &relative) const
    {
        return QDir(dir.path() + '/' + relative).entryList(QDir::Files | QDir::System, QDir::Name);
    }

private slots:
    void init()
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        for (const char *name : {"src/r.edf", "src/r.edf.settings", "src/r.log", "src/r-bp.csv", "dst/keep.txt"})
            make(name);
    }

    void moveToAnotherFolder()
    {
        RecordFileGroup group(dir.path() + "/src/r.edf");
        QStringList failed;
        QVERIFY(group.moveTo(dir.path() + "/dst", &failed));
        QVERIFY(failed.isEmpty());
        QCOMPARE(filesIn("dst"), (QStringList{"keep.txt", "r.edf", "r.edf.settings", "r.log"}));
        QCOMPARE(filesIn("src"), QStringList{"r-bp.csv"});
        QCOMPARE(group.folder(), dir.path() + "/dst");
        QCOMPARE(group.paths().first(), dir.path() + "/dst/r.edf");
    }

    void refusedMoves_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QStringList>("failedNames");
        QTest::newRow("target missing") << "missing" << "" << QStringList{"r.edf", "r.edf.settings", "r.log"};
        QTest::newRow("a name taken") << "dst" << "dst/r.log" << QStringList{"r.log"};
        QTest::newRow("a link that leads nowhere") << "dst" << "link" << QStringList{"r.edf.settings"};
        QTest::newRow("record file gone") << "dst" << "gone" << QStringList{"r.edf"};
    }
    void refusedMoves()
    {
        QFETCH(QString, target);
        QFETCH(QString, prepare);
        QFETCH(QStringList, failedNames);
        if (prepare == "link")
            QVERIFY(QFile::link(dir.path() + "/nowhere", dir.path() + "/dst/r.edf.settings"));
        else if (prepare == "gone")
            QVERIFY(QFile::remove(dir.path() + "/src/r.edf"));
        else if (!prepare.isEmpty())
            make(prepare);
        const QStringList srcBefore = filesIn("src");
        const QStringList dstBefore = filesIn("dst");
        RecordFileGroup group(dir.path() + "/src/r.edf");
        QStringList failed;
        QVERIFY(!group.moveTo(dir.path() + '/' + target, &failed));
        QStringList names;
        for (const QString &path : failed)
            names << QFileInfo(path).fileName();
        QCOMPARE(names, failedNames);
        QCOMPARE(filesIn("src"), srcBefore);
        QCOMPARE(filesIn("dst"), dstBefore);
        QCOMPARE(group.folder(), dir.path() + "/src");
    }

    void moveIntoItsOwnFolderDoesNothing()
    {
        RecordFileGroup group(dir.path() + "/src/r.edf");
        QVERIFY(group.moveTo(dir.path() + "/src/", nullptr));
        QCOMPARE(filesIn("src"), (QStringList{"r-bp.csv", "r.edf", "r.edf.settings", "r.log"}));
    }
};

KR_TEST_MAIN(TestRecordFileGroup)
#include "tst_recordfilegroup.moc"
