/*
 * Checks the writer of the numeric table files: the columns it builds from the channels, the extra
 * names and the quality flag, the rows it writes, and the cases without a path or without
 * channels. Each test starts the writer, sets cells by row number and column name, and writes the
 * last row with writeLastLine. When there is a path, stopWriting closes the file.
 */
#include "FileBytes.h"
#include "KrTest.h"
#include "foundation/TextHelper.h"
#include "records/csv/CNDWriter.h"
#include "records/csv/NumericTableCSV.h"

#include <QFile>
#include <QTemporaryDir>

using recordstest::readAll;

class TestCnd : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void headerAndRow()
    {
        const QString path = dir.filePath("rec/x.cnd");
        CNDWriter writer;
        // The path lies in rec/, which the temporary folder does not hold yet; the file read below
        // shows the writer made that folder.
        writer.start(path, {"Cz"}, {}, true);
        QCOMPARE(writer.path(), path);
        const int row = writer.count();
        QCOMPARE(row, 0);
        writer.setValue(row, "timestamp", Q_INT64_C(1700000000123));
        QVERIFY(writer.writeLastLine());
        writer.setValue(1, "alpha_Cz", 1.005);
        writer.setValue(1, "Q_Cz", 3);
        QVERIFY(writer.writeLastLine());
        QVERIFY(writer.stopWriting());
        // Cells never set are written as 0 with two decimals and the locale's separator: the six
        // band columns of Cz and the seven common columns make 13 of them.
        const QByteArray zero = "0" + TextHelper::numDecimalSeparator().toUtf8() + "00;";
        QByteArray zeros;
        for (int i = 0; i < 13; ++i)
            zeros += zero;
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.at(0), QByteArray("timestamp;alpha_Cz;beta_Cz;gamma_Cz;delta_Cz;theta_Cz;spectrum_power_Cz;"
                                         "meditation;meditation_thr_min;meditation_thr_max;concentration;"
                                         "concentration_thr_min;concentration_thr_max;spectrum_power;Q_Cz;"));
        // The Q_Cz column, the 15th and last, is written as a bare integer, so row 0 ends in "0;".
        QCOMPARE(lines.at(1), "1700000000123;" + zeros + "0;");
        QCOMPARE(lines.at(2).split(';').at(14), QByteArray("3"));
        QCOMPARE(lines.size(), 4);
    }

    void columns_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("quality");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("last");
        // Column counts: 22 = timestamp + 6 per channel × 2 + 7 common + one Q per channel; 14 for
        // one channel without quality; the two extra names add 2 and come last.
        QTest::newRow("two channels with quality")
            << QStringList{"Fp1", "Fp2"} << QStringList{} << true << 22 << "Q_Fp2";
        QTest::newRow("no quality") << QStringList{"Fp1"} << QStringList{} << false << 14 << "spectrum_power";
        QTest::newRow("extra columns") << QStringList{"Fp1"} << QStringList{"algoA", "algoB"} << false << 16 << "algoB";
    }
    void columns()
    {
        QFETCH(QStringList, channels);
        QFETCH(QStringList, extra);
        QFETCH(bool, quality);
        QFETCH(int, count);
        QFETCH(QString, last);
        CNDWriter writer;
        writer.start(QString(), channels, extra, quality);
        QVERIFY(writer.csvTable());
        QCOMPARE(writer.csvTable()->headerCount(), count);
        QCOMPARE(writer.csvTable()->headerNames().last(), last);
        // No path: the table exists, nothing is written.
        writer.setValue(0, "timestamp", 1);
        QVERIFY(!writer.writeLastLine());
    }

    void withoutTable()
    {
        CNDWriter writer;
        // Without channels no table is made, so the path stays empty, no row or stop succeeds, and
        // no file appears.
        QTest::ignoreMessage(QtDebugMsg, "No channels provided");
        writer.start(dir.filePath("n.cnd"), {}, {}, true);
        QCOMPARE(writer.count(), 0);
        QVERIFY(writer.path().isEmpty());
        writer.setValue(0, "timestamp", 1);
        QVERIFY(!writer.writeLastLine());
        QVERIFY(!writer.stopWriting());
        QVERIFY(!QFile::exists(dir.filePath("n.cnd")));
    }
};

KR_TEST_MAIN(TestCnd)
#include "tst_cnd.moc"
