/*
 * Data-driven Qt Test cases pin the behaviour of the TextHelper string utilities: time and
 * file-stamp formatting, transliteration, splitting and trimming, number formatting under the
 * system locale, rect and point (de)serialisation, key-value maps, edit distance and a few small
 * helpers. Each `_data` slot fills a table of named rows, and QTest runs them one by one through
 * the slot of the same name without the suffix. That slot reads each row with QFETCH, in the
 * column order set by addColumn. The slots share no state, so their order does not matter.
 */
#include "KrTest.h"
#include "foundation/TextHelper.h"

#include <QLocale>

class TestTextHelper : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the expected text without and with milliseconds. The layout switches from
    // mm:ss to hh:mm:ss at 3600 s, so 3599.5 s still prints as 59:59.500.
    void timeToText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("withMs");
        QTest::newRow("zero") << 0.0 << "00:00"
                              << "00:00.000";
        QTest::newRow("5m7.25s") << 307.25 << "05:07"
                                 << "05:07.250";
        // 59.999 shows the fraction is cut, not rounded: rounding to whole seconds would give
        // 01:00 in the plain column.
        QTest::newRow("ms cut, not carried") << 59.999 << "00:59"
                                             << "00:59.999";
        QTest::newRow("just under an hour") << 3599.5 << "59:59"
                                            << "59:59.500";
        QTest::newRow("one hour") << 3600.0 << "01:00:00"
                                  << "01:00:00.000";
        QTest::newRow("1h2m3s") << 3723.0 << "01:02:03"
                                << "01:02:03.000";
        // 360000 s is 100 hours, and the hour field widens to three digits instead of wrapping.
        QTest::newRow("hours never wrap") << 360000.0 << "100:00:00"
                                          << "100:00:00.000";
        // 1.004 has no exact binary form, yet its milliseconds must still read as 004.
        QTest::newRow("small fraction") << 1.004 << "00:01"
                                        << "00:01.004";
        // NaN and negative inputs both format as zero in either mode.
        QTest::newRow("NaN reads as 0") << qQNaN() << "00:00" << "00:00.000";
        QTest::newRow("negative reads as 0") << -5.0 << "00:00" << "00:00.000";
    }
    void timeToText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, plain);
        QFETCH(QString, withMs);
        // Both modes are checked for every row, so the two columns stay consistent for the same
        // input.
        QCOMPARE(TextHelper::TimeToText(seconds, false), plain);
        QCOMPARE(TextHelper::TimeToText(seconds, true), withMs);
    }

    void dateTimeFileString_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("ms");
        QTest::addColumn<QString>("expected");
        // One moment with 123 ms serves the first two rows, so they differ only in the ms flag
        // that appends .zzz.
        const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
        QTest::newRow("seconds") << dt << false << "2024.03.05-14.07.09";
        QTest::newRow("milliseconds") << dt << true << "2024.03.05-14.07.09.123";
        // Both hour 0 and 7 ms must be zero-filled, to 00 and 007.
        QTest::newRow("midnight, ms zero-filled")
            << QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0, 7)) << true << "1999.12.31-00.00.00.007";
        QTest::newRow("afternoon is 24-hour")
            << QDateTime(QDate(2026, 1, 2), QTime(23, 59, 58)) << false << "2026.01.02-23.59.58";
    }
    void dateTimeFileString()
    {
        QFETCH(QDateTime, moment);
        QFETCH(bool, ms);
        QFETCH(QString, expected);
        QCOMPARE(TextHelper::DateTimeFileString(moment, ms), expected);
    }

    // An invalid QDateTime makes DateTimeFileString stamp the current time. The test brackets the
    // call between two clock reads and parses the text back with the same yyyy.MM.dd-hh.mm.ss.zzz
    // layout.
    void dateTimeFileStringInvalidStampsNow()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const QString text = TextHelper::DateTimeFileString(QDateTime(), true);
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime parsed = QLocale::c().toDateTime(text, "yyyy.MM.dd-hh.mm.ss.zzz");
        QVERIFY2(parsed.isValid(), qPrintable(text));
        // The bracket is widened by 1 ms on each side, so a stamp taken in the same millisecond as
        // either clock read still passes.
        QVERIFY(parsed >= before.addMSecs(-1) && parsed <= after.addMSecs(1));
    }

    // Rows cover the whole lower- and upper-case alphabet. Hard and soft signs are dropped, and a
    // capital that maps to several Latin letters keeps only its first letter upper-case (Zh, Sch).
    // Latin letters, digits, punctuation and other scripts pass through unchanged.
    void translit_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower alphabet") << QString::fromUtf8("абвгдеёжзийклмнопрстуфхцчшщъыьэюя")
                                        << "abvgdeezhziyklmnoprstufhtschshschyeyuya";
        QTest::newRow("upper alphabet") << QString::fromUtf8("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
                                        << "ABVGDEEZhZIYKLMNOPRSTUFHTsChShSchYEYuYa";
        QTest::newRow("signs removed") << QString::fromUtf8("объём") << "obem";
        QTest::newRow("capital digraph") << QString::fromUtf8("Щука") << "Schuka";
        QTest::newRow("latin digits punctuation kept")
            << QString::fromUtf8("ECG-1: Пульс 72, ok!") << "ECG-1: Puls 72, ok!";
        QTest::newRow("other scripts kept") << QString::fromUtf8("Ñ ü ї є") << QString::fromUtf8("Ñ ü ї є");
        QTest::newRow("empty") << QString() << QString();
    }
    void translit()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(TextHelper::translit(input), expected);
    }

    // Each piece is trimmed and empty pieces are dropped, so blank-only input gives an empty list.
    // A separator may be several characters and is matched case-sensitively, so 'X' does not split
    // on 'x'.
    void splitAndTrim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("blanks and empties") << " a , ,b "
                                            << "," << QStringList{"a", "b"};
        QTest::newRow("empty") << ""
                               << "," << QStringList{};
        QTest::newRow("all blank") << "   \t "
                                   << "," << QStringList{};
        // 'x::y :: z' splits on '::' into 'x', 'y ' and ' z', which trimming turns into x, y and
        // z.
        QTest::newRow("multi-char separator") << "x::y :: z"
                                              << "::" << QStringList{"x", "y", "z"};
        QTest::newRow("case-sensitive") << "aXbxc"
                                        << "x" << QStringList{"aXb", "c"};
        QTest::newRow("no separator in text") << " one "
                                              << ";" << QStringList{"one"};
    }
    void splitAndTrim()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, expected);
        QCOMPARE(TextHelper::splitAndTrim(text, separator), expected);
    }

    // cForm is the expected text with '.' as decimal point; the slot swaps in the locale's
    // separator before comparing. Precision -1 selects the general format, which turns 1234567
    // into 1.23457e+06 (six significant digits). The 'no group separator' row shows digits are not
    // grouped.
    void numToStr_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("cForm");
        QTest::newRow("int, precision 0") << 2.0 << 0 << "2";
        QTest::newRow("half, general") << 0.5 << -1 << "0.5";
        QTest::newRow("pi, 2 decimals") << 3.14159 << 2 << "3.14";
        QTest::newRow("large, general") << 1234567.0 << -1 << "1.23457e+06";
        QTest::newRow("no group separator") << 1234567.891 << 1 << "1234567.9";
        QTest::newRow("negative") << -0.25 << 3 << "-0.250";
    }
    void numToStr()
    {
        QFETCH(double, value);
        QFETCH(int, precision);
        QFETCH(QString, cForm);
        // The separator is the system locale's; the locale reruns of this test pin both forms.
        const QString sep = QLocale::system().decimalPoint();
        const QByteArray lcAll = qgetenv("LC_ALL");
        if (lcAll.startsWith("ru_RU"))
            QCOMPARE(sep, QString(","));
        else if (lcAll.startsWith("C"))
            QCOMPARE(sep, QString("."));
        // numDecimalSeparator must agree with QLocale::system(), which is where sep came from.
        QCOMPARE(TextHelper::numDecimalSeparator(), sep);
        QString expected = cForm;
        // Only the decimal point is swapped: 1234567.9 becomes 1234567,9 under a comma locale,
        // with no grouping added.
        expected.replace(".", sep);
        QCOMPARE(TextHelper::numToStr(value, precision), expected);
    }

    // trim strips repeated occurrences of the pattern from both ends: '""word""' loses two quotes
    // on each side, and 'ababXab' loses 'abab' in front and 'ab' behind. An empty pattern leaves
    // the text alone, and matching is case-sensitive, so 'ABxab' keeps 'AB'.
    void trim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted word") << "\"word\""
                                     << "\""
                                     << "word";
        QTest::newRow("doubled quotes") << "\"\"word\"\""
                                        << "\""
                                        << "word";
        QTest::newRow("pattern") << "ababXab"
                                 << "ab"
                                 << "X";
        QTest::newRow("empty pattern") << "abc"
                                       << ""
                                       << "abc";
        QTest::newRow("case-sensitive") << "ABxab"
                                        << "ab"
                                        << "ABx";
    }
    void trim()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(TextHelper::trim(text, pattern), expected);
        // A one-character pattern is also run through the QChar overload, which must give the same
        // result as the string one.
        if (pattern.size() == 1)
            QCOMPARE(TextHelper::trim(text, pattern.at(0)), expected);
    }

    // FileName keeps everything after the last slash, every dot included. FileExtension takes only
    // the part after a dot in the name itself, so the dot in the folder of '/r.d/readme' yields no
    // extension.
    void fileNameAndExtension()
    {
        QCOMPARE(TextHelper::FileName("/r/a.raw.bdf"), QString("a.raw.bdf"));
        QCOMPARE(TextHelper::FileName("plain"), QString("plain"));
        QCOMPARE(TextHelper::FileExtension("/r/a.raw.bdf"), QString("bdf"));
        QCOMPARE(TextHelper::FileExtension("/r.d/readme"), QString());
    }

    void joinAndReverse()
    {
        // join wraps each item in the prefix and suffix and puts the separator between items. An
        // empty list yields an empty string, not a bare '<>'.
        QCOMPARE(TextHelper::join({}, ",", "<", ">"), QString());
        QCOMPARE(TextHelper::join({"a"}, ",", "<", ">"), QString("<a>"));
        QCOMPARE(TextHelper::join({"a", "b", "c"}, ", ", "'", "'"), QString("'a', 'b', 'c'"));
        QCOMPARE(TextHelper::reverse({"a", "b", "c"}), QStringList({"c", "b", "a"}));
        // boolify maps true and false to "1" and "0".
        QCOMPARE(boolify(true), QString("1"));
        QCOMPARE(boolify(false), QString("0"));
    }

    void printLikeTable()
    {
        QCOMPARE(TextHelper::printLikeTable({}, ":"), QString());
        // Key plus separator is padded with spaces to the longest key's length plus 2 (here 5), so
        // 'a:' gains three spaces and 'bbb:' one. Rows are joined by CRLF, with none after the
        // last row.
        QCOMPARE(TextHelper::printLikeTable({{"a", "1"}, {"bbb", "2"}}, ":"), QString("a:   1\r\nbbb: 2"));
        // Key and separator already longer than L + 2: no padding.
        QCOMPARE(TextHelper::printLikeTable({{"ab", "1"}}, " => "), QString("ab => 1"));
    }

    // Rects round-trip as x;y;width;height. Parsing needs exactly four fields and otherwise
    // returns QRect(), but a non-numeric field reads as 0: '1;x;3;4' gives x 0.
    void rectAndPoints()
    {
        QCOMPARE(TextHelper::QRectToString(QRect(10, 20, 30, 40)), QString("10;20;30;40"));
        QCOMPARE(TextHelper::QRectFromString("10;20;30;40"), QRect(10, 20, 30, 40));
        QCOMPARE(TextHelper::QRectFromString("0;0;0;0"), QRect(0, 0, 0, 0));
        QCOMPARE(TextHelper::QRectFromString("1;2;3"), QRect());
        QCOMPARE(TextHelper::QRectFromString(""), QRect());
        QCOMPARE(TextHelper::QRectFromString("1;2;3;4;5"), QRect());
        QCOMPARE(TextHelper::QRectFromString("1;x;3;4"), QRect(1, 0, 3, 4));

        // Each point is written as 'x,y;', the trailing ';' included. Parsing skips empty entries
        // and entries without exactly two fields ('5,6,7', '89'), yields nothing for '1,', and
        // accepts negative numbers.
        QCOMPARE(TextHelper::QListPointsToString({QPoint(1, 2), QPoint(3, 4)}), QString("1,2;3,4;"));
        QCOMPARE(TextHelper::QListPointsToString({}), QString());
        QCOMPARE(TextHelper::QListPointsFromString("1,2;;3,4;5,6,7;89"), QList<QPoint>({QPoint(1, 2), QPoint(3, 4)}));
        QCOMPARE(TextHelper::QListPointsFromString("1,"), QList<QPoint>());
        QCOMPARE(TextHelper::QListPointsFromString("-1,-2;"), QList<QPoint>({QPoint(-1, -2)}));
    }

    void textValueMaps()
    {
        // In the expected results the leading blank before 'a' is gone, while ' b ' keeps its
        // blanks as a key and its value is trimmed to '2'. The entries 'c', 'k=' and 'k=a=b' are
        // all dropped.
        const QMap<QString, QVariant> m = TextHelper::ParseTextValueMap(" a=1; b = 2 ;c;k=;k=a=b", ";", "=");
        QCOMPARE(m.keys(), QStringList({" b ", "a"}));
        QCOMPARE(m.value("a").toString(), QString("1"));
        QCOMPARE(m.value(" b ").toString(), QString("2"));
        // Values are stored as QString, not converted to numbers.
        QCOMPARE(m.value("a").typeId(), QMetaType::QString);
        // When a key repeats, the later value wins.
        QCOMPARE(TextHelper::ParseTextValueMap("a=1;a=2", ";", "=").value("a").toString(), QString("2"));

        QMap<QString, QVariant> out;
        out.insert("b", 2);
        out.insert("a", "1");
        // Pairs come out in QMap key order ('a' before 'b', though inserted second), with the
        // separator after every pair, the last one included.
        QCOMPARE(TextHelper::StringifyTextValueMap(out, ";", "="), QString("a=1;b=2;"));
        QCOMPARE(TextHelper::StringifyTextValueMap({}, ";", "="), QString());
    }

    void multisplit()
    {
        // multisplit splits on any of the given separators and honours the empty-parts flag. With
        // no separators, the string, or each string of a list, comes back unchanged.
        QCOMPARE(TextHelper::multisplit("a,b;c", {",", ";"}, Qt::SkipEmptyParts), QStringList({"a", "b", "c"}));
        QCOMPARE(TextHelper::multisplit("a,,b", {","}, Qt::KeepEmptyParts), QStringList({"a", "", "b"}));
        QCOMPARE(TextHelper::multisplit("a,b", {}, Qt::SkipEmptyParts), QStringList({"a,b"}));
        QCOMPARE(TextHelper::multisplit(QStringList{"x;y", "z"}, {}, Qt::SkipEmptyParts), QStringList({"x;y", "z"}));
        // These wrappers return the matching Qt::SplitBehavior flags.
        QCOMPARE(TextHelper::KeepEmptyParts(), Qt::KeepEmptyParts);
        QCOMPARE(TextHelper::SkipEmptyParts(), Qt::SkipEmptyParts);
    }

    void stringContainsListItem()
    {
        // An empty item counts as contained in a non-empty string but not in an empty one, and an
        // empty list gives false. The last argument selects case sensitivity.
        QVERIFY(TextHelper::stringContainsListItem("abc", {""}));
        QVERIFY(!TextHelper::stringContainsListItem("", {""}));
        QVERIFY(!TextHelper::stringContainsListItem("abc", {}));
        QVERIFY(!TextHelper::stringContainsListItem("abc", {"B"}, Qt::CaseSensitive));
        QVERIFY(TextHelper::stringContainsListItem("abc", {"x", "B"}, Qt::CaseInsensitive));
    }

    // Rows are grouped by the expected word form. 1, 21, 31, 101 and -1 take the first, so the
    // sign is ignored. 2–4, 22 and 104 take the second. 0, 5–20, 111–114 and 1000 take the third,
    // so 11–14 follow the teens rule rather than their last digit. addRow names each row by its
    // number.
    void russianAgeSuffix_data()
    {
        QTest::addColumn<int>("years");
        QTest::addColumn<QString>("expected");
        const QString god = QString::fromUtf8("год"), goda = QString::fromUtf8("года"), let = QString::fromUtf8("лет");
        for (int n : {1, 21, 101, -1, 31})
            QTest::addRow("%d", n) << n << god;
        for (int n : {2, 3, 4, 22, 104})
            QTest::addRow("%d", n) << n << goda;
        for (int n : {0, 5, 11, 12, 14, 19, 20, 111, 112, 114, 1000})
            QTest::addRow("%d", n) << n << let;
    }
    void russianAgeSuffix()
    {
        QFETCH(int, years);
        QFETCH(QString, expected);
        QCOMPARE(TextHelper::russianAgeSuffix(years), expected);
    }

    void levenshtein()
    {
        QCOMPARE(TextHelper::LevenshteinDistance("flaw", "lawn"), 2);
        QCOMPARE(TextHelper::LevenshteinDistance("", "abc"), 3);
        QCOMPARE(TextHelper::LevenshteinDistance("kitten", "sitting"), 3);
        // 'Abc' against 'abc' gives 1, so the plain distance is case-sensitive.
        QCOMPARE(TextHelper::LevenshteinDistance("Abc", "abc"), 1);
        const QString base(99, 'a');
        // Two 150-character strings that differ only in their last 51 characters give 0, so the
        // distance looks no further than their shared first 99 characters.
        QCOMPARE(TextHelper::LevenshteinDistance(base + QString(51, 'x'), base + QString(51, 'y')), 0);
        // The NoMarksAndCases variant ignores case and punctuation: the comma and '!' drop out.
        QCOMPARE(TextHelper::LevenshteinDistanceNoMarksAndCases("Hello, World!", "hello world"), 0);
        QCOMPARE(TextHelper::LevenshteinDistanceNoMarksAndCases("a    b", "a   b"), 0); // 4 and 3 blanks both become 2
    }

    void randomString()
    {
        // An empty list yields an empty string, and one item is always returned as is. The 50
        // draws check only membership, not distribution.
        QCOMPARE(TextHelper::randomString({}), QString());
        QCOMPARE(TextHelper::randomString({"only"}), QString("only"));
        const QStringList items{"a", "b", "c"};
        for (int i = 0; i < 50; ++i)
            QVERIFY(items.contains(TextHelper::randomString(items)));
    }

    void jsonString()
    {
        QJsonObject o;
        o.insert("k", QString::fromUtf8("ж"));
        QCOMPARE(TextHelper::toJsonString(o, QJsonDocument::Compact), QString::fromUtf8("{\"k\":\"ж\"}"));
    }
};

KR_TEST_MAIN(TestTextHelper)
#include "tst_texthelper.moc"
