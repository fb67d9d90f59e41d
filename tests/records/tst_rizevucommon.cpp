/*
 * Checks the shared RizevuCommon helpers with Qt Test: the file-name timestamp and its
 * independence from the locale, the clock text for spans up to non-finite values, folder creation,
 * the rhythm constants and the standard rhythm list. Each slot stands alone; timeText takes its
 * rows from timeText_data.
 */
#include "KrTest.h"
#include "records/RizevuCommon.h"

#include <QTemporaryDir>

#include <limits>

class TestRizevuCommon : public QObject
{
    Q_OBJECT
private slots:
    void baseName()
    {
        // The 42 ms lets the true/false pair show that only the ".042" part depends on the flag.
        const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
        QCOMPARE(RizevuCommon::dateTimeFileString(t, true), QStringLiteral("2024.03.05-14.07.09.042"));
        QCOMPARE(RizevuCommon::dateTimeFileString(t, false), QStringLiteral("2024.03.05-14.07.09"));
        // An invalid moment names the current one.
        const QString now = RizevuCommon::dateTimeFileString(QDateTime(), true);
        // Parsing the result back with the same pattern proves its shape, and the 5 s window
        // allows for a slow machine without pinning an exact time.
        const QDateTime parsed = QDateTime::fromString(now, QStringLiteral("yyyy.MM.dd-hh.mm.ss.zzz"));
        QVERIFY(parsed.isValid());
        QVERIFY(qAbs(parsed.secsTo(QDateTime::currentDateTime())) < 5);
    }

    void baseNameIgnoresLocale()
    {
        // A default-constructed QLocale captures the current default so it can be put back.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
        const QString name = RizevuCommon::dateTimeFileString(t, true);
        // The default is restored before the comparison, because a failing QCOMPARE returns at
        // once and would otherwise leave the Arabic locale set for later slots.
        QLocale::setDefault(saved);
        QCOMPARE(name, QStringLiteral("2024.03.05-14.07.09.042"));
    }

    void timeText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("withMs");
        // Below an hour the text is mm:ss. From 3600 s hours are added, and they are capped
        // neither at 24 nor at two digits.
        QTest::newRow("0") << 0.0 << "00:00" << "00:00.000";
        QTest::newRow("0.25") << 0.25 << "00:00" << "00:00.250";
        QTest::newRow("61.5") << 61.5 << "01:01" << "01:01.500";
        QTest::newRow("3599") << 3599.0 << "59:59" << "59:59.000";
        QTest::newRow("3600") << 3600.0 << "01:00:00" << "01:00:00.000";
        QTest::newRow("86400") << 86400.0 << "24:00:00" << "24:00:00.000";
        QTest::newRow("360000") << 360000.0 << "100:00:00" << "100:00:00.000";
        // Milliseconds are truncated, not rounded: 59.9996 s gives .999, where rounding would
        // carry over to 01:00.000.
        QTest::newRow("truncated ms") << 59.9996 << "00:59" << "00:59.999";
        QTest::newRow("3725") << 3725.0 << "01:02:05" << "01:02:05.000";
        // Spans a record's header can claim: 1300 data records of 99999999 s
        // (2.2e9 minutes), and the longest a file can hold (2^63 - 1 units
        // of 100 ns).
        QTest::newRow("1300 records of 99999999 s") << 129999998700.0 << "36111110:45:00" << "36111110:45:00.000";
        // 922337203685 s is 256204778 h, and the 2885 s left over are 48 min 5 s; the fraction
        // truncates to .477.
        QTest::newRow("2^63 - 1 units of 100 ns") << 922337203685.4775807 << "256204778:48:05" << "256204778:48:05.477";
        // Values past the longest span, infinity and NaN all give dashes in the same shape, with
        // "---" in place of the milliseconds.
        QTest::newRow("past every file") << 1e300 << "--:--" << "--:--.---";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "--:--" << "--:--.---";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "--:--" << "--:--.---";
    }
    void timeText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, plain);
        QFETCH(QString, withMs);
        QCOMPARE(RizevuCommon::timeToText(seconds, false), plain);
        QCOMPARE(RizevuCommon::timeToText(seconds, true), withMs);
    }

    void createDir()
    {
        QTemporaryDir tmp;
        // An existing folder counts as success.
        QVERIFY(RizevuCommon::CreateDirIfNotExists(tmp.path()));
        const QString nested = tmp.path() + "/a/b/c";
        QVERIFY(RizevuCommon::CreateDirIfNotExists(nested));
        QVERIFY(QDir(nested).exists());
        // A regular file in the middle of a path makes every folder below it impossible to create,
        // so the call must report false.
        QFile blocker(tmp.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!RizevuCommon::CreateDirIfNotExists(tmp.path() + "/file/sub"));
    }

    void rhythmTable()
    {
        struct Row { const RhythmConstant *c; const char *name; int r, g, b; };
        const Row rows[] = {{&Rhythms::Alpha, "alpha", 119, 204, 34}, {&Rhythms::Beta, "beta", 204, 34, 17},
                            {&Rhythms::Delta, "delta", 102, 85, 119}, {&Rhythms::Gamma, "gamma", 238, 187, 0},
                            {&Rhythms::Theta, "theta", 34, 136, 221}, {&Rhythms::Mu, "mu", 119, 187, 255}};
        for (const Row &row : rows) {
            QCOMPARE(row.c->name, QString::fromLatin1(row.name));
            QCOMPARE(row.c->color, QColor(row.r, row.g, row.b));
        }
        // The table has no letter column, so Theta's Greek letter is checked on its own.
        QCOMPARE(Rhythms::Theta.letter, QStringLiteral("θ"));
    }

    void standardRhythms()
    {
        // The list is fetched twice to check that each call gives the same contents, compared
        // below by colorText.
        const QList<RhythmRef> a = RizevuCommon::StandardRhythms();
        const QList<RhythmRef> b = RizevuCommon::StandardRhythms();
        QCOMPARE(a.size(), 5);
        QCOMPARE(b.size(), 5);
        // The expected order is alpha, beta, gamma, delta, theta, which is not the order of
        // rhythmTable's rows. Adjacent bands share edges; for example, alpha ends at 14 where beta
        // starts.
        const char *names[] = {"alpha", "beta", "gamma", "delta", "theta"};
        const float from[] = {8, 14, 35, 0.5f, 4};
        const float to[] = {14, 35, 50, 4, 8};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(a[i].name, QString::fromLatin1(names[i]));
            QCOMPARE(a[i].from, from[i]);
            QCOMPARE(a[i].to, to[i]);
            QCOMPARE(b[i].colorText, a[i].colorText);
            QVERIFY(a[i].color.isValid());
        }
        // Index 2 is gamma, and its colour matches Rhythms::Gamma's.
        QCOMPARE(a[2].color, QColor(238, 187, 0));
    }

    void rhythmRef()
    {
        const RhythmRef none;
        QVERIFY(none.name.isEmpty() && none.letter.isEmpty() && none.colorText.isEmpty());
        QVERIFY(!none.color.isValid());
        QCOMPARE(none.from, 0.0f);
        // Colour text that names no colour leaves color invalid but keeps colorText as given.
        const RhythmRef bad("x", "y", 1, 2, "no colour");
        QVERIFY(!bad.color.isValid());
        QCOMPARE(bad.colorText, QStringLiteral("no colour"));
    }
};

KR_TEST_MAIN(TestRizevuCommon)
#include "tst_rizevucommon.moc"
