// The FUSE mounts the tests make (tests/support/KrFuseMount.h) are taken
// down by their mount points however they went: also one whose helper was
// still starting when the wait for it ran out, as on a loaded machine, and
// that came up afterwards. Nothing stays mounted, and the folders go.

#include "KrFuseMount.h"
#include "KrTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Whether a file system is mounted on the folder.
bool isMountPoint(const QString &folder)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = QFile::encodeName(QDir(folder).absolutePath());
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields.at(4) == wanted)
            return true;
    }
    return false;
}

} // namespace

class TestFuseMount : public QObject
{
    Q_OBJECT

private slots:
    void mountsAreTakenDown_data()
    {
        QTest::addColumn<int>("helperWaitMs");
        QTest::newRow("mounted in time") << 60000;
        QTest::newRow("helper still starting when the wait ran out") << 0;
    }
    void mountsAreTakenDown()
    {
        QFETCH(int, helperWaitMs);
        QTemporaryDir dir;
        const QString point = dir.filePath(QStringLiteral("stick"));
        {
            krtest::FuseMount stick(krtest::FuseMount::Fat, point, 0, 0, 0664, helperWaitMs);
            const QString why = stick.why();
            if (!stick.isMounted() && (helperWaitMs > 0 || why.contains(QStringLiteral("not installed")) ||
                                       why.contains(QStringLiteral("superuser"))))
                QSKIP(qPrintable(why));
            if (helperWaitMs == 0) {
                QVERIFY(!stick.isMounted());
                // It comes up meanwhile.
                QTRY_VERIFY_WITH_TIMEOUT(isMountPoint(point), 60000);
            }
            QVERIFY(isMountPoint(point));
        }
        QVERIFY(!isMountPoint(point));
        QVERIFY(QDir().rmdir(point));
    }
};

KR_TEST_MAIN(TestFuseMount)
#include "tst_fusemount.moc"
