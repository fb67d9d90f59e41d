/*
 * Tests a settings object that holds named, typed properties and writes them to an XML or JSON
 * file. Each test builds a FixtureSettings on a path inside one temporary folder, sets, saves,
 * reloads or parses values, then compares file bytes, getters and the signals recorded by
 * SignalLog. A stored golden file and an outside Python parser pin down the written form. The
 * failure tests shrink the process file size limit, put a regular file where a folder should be,
 * or put a folder where the file should be. SignalLog::watch must be called before the acts whose
 * signals it is to record.
 */
#include "FileBytes.h"
#include "FixtureSettings.h"
#include "KrTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace {

using foundationtest::readAll;
using foundationtest::writeAll;

// The values the golden file holds.
void fillGoldenValues(FixtureSettings &s)
{
    // Each value set here except Internal is checked again in compareGoldenValues, so a property
    // added to one function needs adding to the other.
    s.setCount(42);
    s.setGain(0.001);
    s.setCutoff(0.1f);
    s.setEnabled(false);
    s.setSignalMode(FixtureSettings::Square);
    // Cyrillic text together with &, <, > and a double quote makes the golden bytes show both the
    // UTF-8 encoding and the XML escaping.
    s.setName(QString::fromUtf8("Иванов & <Петров> \"И\""));
    // The third entry holds a comma and a space, so a list form that split its text on commas
    // would turn it into two entries.
    s.setChannels({QStringLiteral("O1"), QStringLiteral("T3"), QStringLiteral("Fp1, Fp2")});
    // "#C44" is the short form of #cc4444, which is the colour compareGoldenValues expects back.
    s.setColour(QColor(QStringLiteral("#C44")));
    s.setRange(QPointF(0.15, 0.32));
    // 1234567 needs seven significant digits, so it comes back as 1234570; 0.003 needs only one
    // and comes back unchanged.
    s.setWindow(QPointF(1234567, 0.003));
    s.setPosition(QPoint(3, -4));
    s.setArea(QSize(640, 480));
    // The length 9 is given explicitly because the bytes begin with a zero byte, which would
    // otherwise end the literal at once; \xff shows bytes above 0x7f survive.
    s.setBlob(QByteArray("\x00\x01 bytes\xff", 9));
    // The keys are given as b before a, so the golden bytes fix the order in which map entries are
    // written, whatever order they were set in.
    s.setLabels({{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("x<y")}});
    // Internal is set but not editable: goldenXmlBytes shows it is never written, and
    // goldenXmlReloads shows a reload leaves it at 0.
    s.setInternal(9);
}

void compareGoldenValues(FixtureSettings &s)
{
    // Only exact comparisons are used, including for the double 0.001 and the float 0.1f, so the
    // text form has to read back bit for bit.
    QCOMPARE(s.getCount(), 42);
    QCOMPARE(s.getGain(), 0.001);
    QCOMPARE(s.getCutoff(), 0.1f);
    QCOMPARE(s.getEnabled(), false);
    QCOMPARE(s.getSignalMode(), FixtureSettings::Square);
    QCOMPARE(s.getName(), QString::fromUtf8("Иванов & <Петров> \"И\""));
    QCOMPARE(s.getChannels(), QStringList({"O1", "T3", "Fp1, Fp2"}));
    QCOMPARE(s.getColour(), QColor(QStringLiteral("#cc4444")));
    QCOMPARE(s.getRange(), QPointF(0.15, 0.32));
    QCOMPARE(s.getWindow(), QPointF(1234570, 0.003)); // six significant digits
    QCOMPARE(s.getPosition(), QPoint(3, -4));
    QCOMPARE(s.getArea(), QSize(640, 480));
    QCOMPARE(s.getBlob(), QByteArray("\x00\x01 bytes\xff", 9));
    QCOMPARE(s.getLabels(), (FixtureSettings::StringMap{{"a", "x<y"}, {"b", "2"}}));
}

} // namespace

// Records the order in which a settings object's signals arrive.
struct SignalLog
{
    // The names of the signals in arrival order; tests clear it between steps so that each step is
    // checked on its own.
    QStringList events;
    // The lambdas are connected without a context object, so they stay connected as long as the
    // watched object lives; the log must outlive every emission it can receive. One log may watch
    // several objects at once.
    void watch(FixtureSettings &s)
    {
        QObject::connect(&s, &FixtureSettings::changedCount, [this](int) { events << "changedCount"; });
        QObject::connect(&s, &FixtureSettings::changedName, [this](const QString &) { events << "changedName"; });
        QObject::connect(&s, &FixtureSettings::changedRange, [this](QPointF) { events << "changedRange"; });
        // The generic signal carries the property name, logged as "propertyChanged:Count", so the
        // order checks show each change arrives twice: the property's own signal first, then the
        // generic one.
        QObject::connect(&s, &KRSettings::propertyChanged, [this](const QString &n) { events << "propertyChanged:" + n; });
        QObject::connect(&s, &KRSettings::saved, [this] { events << "saved"; });
        QObject::connect(&s, &KRSettings::reloaded, [this] { events << "reloaded"; });
    }
};

class TestSettings : public QObject
{
    Q_OBJECT
private:
    // One folder serves the whole test object; each test uses its own subfolder name so that no
    // test reads or overwrites another's file.
    QTemporaryDir m_dir;
    // Only joins the name to the folder; the subfolders are created by the settings object itself,
    // as pathFolderIsCreated shows.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Any change to element order, indentation, number formatting or escaping fails here until the
    // stored golden file is updated to match.
    void goldenXmlBytes()
    {
        FixtureSettings s(path("golden/Settings.xml"));
        fillGoldenValues(s);
        QVERIFY(s.save());
        const QByteArray golden = readAll(krtest::dataPath("settings_golden.xml"));
        QVERIFY(!golden.isEmpty());
        // The file and the string form must both equal the golden bytes, so save and saveToString
        // cannot drift apart.
        QCOMPARE(readAll(s.getFilepath()), golden);
        QCOMPARE(s.saveToString().toUtf8(), golden);
        // The non-editable property ("Editable" is "True", not "true") is never written.
        QVERIFY(!golden.contains("Internal"));
    }

    // Reads the stored golden file and expects back exactly the values compareGoldenValues checks.
    void goldenXmlReloads()
    {
        const QString file = path("reload/Settings.xml");
        QDir().mkpath(path("reload"));
        QFile::copy(krtest::dataPath("settings_golden.xml"), file);
        FixtureSettings s(file);
        QVERIFY(s.reload());
        compareGoldenValues(s);
        // The golden file holds no Internal element, so Internal keeps its initial 0.
        QCOMPARE(s.getInternal(), 0);
        QCOMPARE(readAll(file), readAll(krtest::dataPath("settings_golden.xml"))); // reading writes nothing
    }

    // The Python script parses the saved XML independently and prints JSON with the root name, the
    // element order and the values; each "Name:kind" argument tells it how to read one element.
    void outsideParserReadsTheSameValues()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        FixtureSettings s(path("python/Settings.xml"));
        fillGoldenValues(s);
        QVERIFY(s.save());
        const QByteArray out = krtest::runPython(
            "tools/ref_settings.py",
            {"xml", s.getFilepath(), "Count:int", "Gain:float", "Cutoff:float", "Enabled:bool", "SignalMode:str",
             "Name:str", "Channels:list", "Colour:str", "Range:point", "Window:point", "Position:point",
             "Area:point", "Blob:bytes", "Labels:map"});
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        QCOMPARE(o.value("root").toString(), QString("FixtureSettings"));
        QStringList order;
        for (const QJsonValue &v : o.value("order").toArray())
            order << v.toString();
        // The saved order is Count through Labels; Internal, which getPropertiesNames lists last,
        // is missing because it is never written.
        QCOMPARE(order, QStringList({"Count", "Gain", "Cutoff", "Enabled", "SignalMode", "Name", "Channels", "Colour",
                                     "Range", "Window", "Position", "Area", "Blob", "Labels"}));
        const QJsonObject v = o.value("values").toObject();
        QCOMPARE(v.value("Count").toInt(), s.getCount());
        QCOMPARE(v.value("Gain").toDouble(), s.getGain());
        QCOMPARE(float(v.value("Cutoff").toDouble()), s.getCutoff());
        QCOMPARE(v.value("Enabled").toBool(), s.getEnabled());
        QCOMPARE(v.value("SignalMode").toString(), QString("Square"));
        QCOMPARE(v.value("Name").toString(), s.getName());
        QCOMPARE(v.value("Channels").toVariant().toStringList(), s.getChannels());
        QCOMPARE(QColor(v.value("Colour").toString()), s.getColour());
        QCOMPARE(v.value("Range").toArray(), QJsonArray({0.15, 0.32}));
        // The outside parser also sees 1234570, so the rounding to six significant digits happens
        // when writing, not only when reading.
        QCOMPARE(v.value("Window").toArray(), QJsonArray({1234570.0, 0.003}));
        QCOMPARE(v.value("Position").toArray(), QJsonArray({3.0, -4.0}));
        QCOMPARE(v.value("Area").toArray(), QJsonArray({640.0, 480.0}));
        // The blob is written as hex text, so its zero byte and \xff bytes survive XML.
        QCOMPARE(QByteArray::fromHex(v.value("Blob").toString().toLatin1()), s.getBlob());
        QCOMPARE(v.value("Labels").toObject(), QJsonObject({{"a", "x<y"}, {"b", "2"}}));
    }

    // With auto-save on, each setter writes the file, so it exists without an explicit save.
    void jsonFormRoundTripsAndSortsKeys()
    {
        const QString file = path("json/Settings.json");
        FixtureSettings s(file, true, nullptr, KRSettings::JSON);
        s.setCount(3);
        s.setGain(2.5e-4);
        s.setName("Ёж \"q\"");
        s.setEnabled(true);
        s.setChannels({"a", "b"});
        s.setSignalMode(FixtureSettings::Sine);
        // The JSON is written in compact form: not a single newline in the file.
        QVERIFY(!readAll(file).contains('\n')); // compact form
        FixtureSettings back(file, true, nullptr, KRSettings::JSON);
        QVERIFY(back.reload());
        QCOMPARE(back.getCount(), 3);
        QCOMPARE(back.getGain(), 2.5e-4);
        QCOMPARE(back.getName(), QString("Ёж \"q\""));
        QCOMPARE(back.getEnabled(), true);
        QCOMPARE(back.getChannels(), QStringList({"a", "b"}));
        QCOMPARE(back.getSignalMode(), FixtureSettings::Sine);

        // The round-trip checks above have already run; only the outside parser's checks are
        // skipped.
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        const QJsonObject o = QJsonDocument::fromJson(krtest::runPython("tools/ref_settings.py", {"json", file})).object();
        QStringList order;
        for (const QJsonValue &v : o.value("order").toArray())
            order << v.toString();
        QStringList sorted = order;
        sorted.sort();
        // JSON members come out sorted by key, unlike the XML, which follows declaration order.
        QCOMPARE(order, sorted);
        QVERIFY(!order.contains("Internal"));
        const QJsonObject v = o.value("values").toObject();
        QCOMPARE(v.value("Count").toInt(), 3);
        QCOMPARE(v.value("Gain").toDouble(), 2.5e-4);
        QCOMPARE(v.value("Name").toString(), QString("Ёж \"q\""));
        QCOMPARE(v.value("Channels").toArray(), QJsonArray({"a", "b"}));
    }

    // The message column is the exact debug text expected; an empty one means no message is
    // expected.
    void jsonErrors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty text") << "" << false << "";
        QTest::newRow("not json") << "{nope" << false << "";
        QTest::newRow("array") << "[1,2]" << false << "JSON is not an object. bool AbstractMetaDescriptor::loadFromJson(QJsonDocument)";
        QTest::newRow("empty object") << "{}" << false << "JSON object is empty bool AbstractMetaDescriptor::loadFromJson(QJsonObject)";
        // Keys match exactly: "count" with 99 is ignored, and Internal with 4 is ignored since it
        // is not saved, yet the load still succeeds.
        QTest::newRow("object") << "{\"Count\":12,\"Internal\":4,\"count\":99}" << true << "";
    }
    void jsonErrors()
    {
        QFETCH(QString, json);
        QFETCH(bool, result);
        QFETCH(QString, message);
        FixtureSettings s;
        if (!message.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
        QCOMPARE(s.loadFromJson(json), result);
        if (result) {
            QCOMPARE(s.getCount(), 12);   // exact key only
            QCOMPARE(s.getInternal(), 0); // not a saved property
        }
    }

    // With auto-save on, one change gives the property's signal, then propertyChanged, then saved
    // once the file is written.
    void oneChangeOneWriteInOrder()
    {
        const QString file = path("order/Settings.xml");
        FixtureSettings s(file);
        SignalLog log;
        log.watch(s);
        s.setCount(11);
        QCOMPARE(log.events, QStringList({"changedCount", "propertyChanged:Count", "saved"}));
        QVERIFY(readAll(file).contains("<Count>11</Count>"));

        // The same value again: no signal, no write.
        log.events.clear();
        // The file is removed first, so any write would bring it back; its absence below proves
        // that no write happened.
        QVERIFY(QFile::remove(file));
        s.setCount(11);
        QVERIFY(log.events.isEmpty());
        QVERIFY(!QFile::exists(file));

        // Auto-save off: signals, but no write.
        s.setAutoSave(false);
        // With auto-save off, the change is still announced; only the write is left out.
        s.setName("n");
        QCOMPARE(log.events, QStringList({"changedName", "propertyChanged:Name"}));
        QVERIFY(!QFile::exists(file));
    }

    // The writer is scoped so that it is destroyed before the reading object opens the same file.
    void reloadReadsWithoutWriting()
    {
        const QString file = path("reload2/Settings.xml");
        {
            FixtureSettings writer(file);
            writer.setCount(5);
            writer.setName("from file");
        }
        const QByteArray before = readAll(file);
        FixtureSettings s(file);
        SignalLog log;
        log.watch(s);
        QVERIFY(s.reload());
        // Each property that differs from its initial value is announced, then reloaded once;
        // saved never appears, and the file bytes stay identical.
        QCOMPARE(log.events, QStringList({"changedCount", "propertyChanged:Count", "changedName",
                                          "propertyChanged:Name", "reloaded"}));
        QCOMPARE(readAll(file), before);
        QVERIFY(!s.isLoading());

        // A missing file: nothing changes, only reloaded().
        log.events.clear();
        // Neither the file nor its folder exists; reload still succeeds, changes nothing and
        // creates no file.
        FixtureSettings missing(path("reload2/none/Missing.xml"));
        log.watch(missing);
        QVERIFY(missing.reload());
        QCOMPARE(log.events, QStringList({"reloaded"}));
        QVERIFY(!QFile::exists(missing.getFilepath()));
    }

    // QDir::mkpath makes a folder at the file's own path.
    void reloadOfUnreadableFileFails()
    {
        // A folder in place of the file exists but cannot be read as one.
        const QString file = path("unreadable/Settings.xml");
        QVERIFY(QDir().mkpath(file));
        FixtureSettings s(file);
        SignalLog log;
        log.watch(s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot read settings file"));
        QVERIFY(!s.reload());
        // A failed reload emits nothing at all, not even reloaded, unlike the missing-file case.
        QVERIFY(log.events.isEmpty());
    }

    // The root element Other does not have to match the class name. With auto-save on, each
    // changed property is written separately, and the second Count of 4 equals the value already
    // held, so it emits nothing.
    void loadFromXmlStringWritesOncePerChange()
    {
        const QString file = path("xmlstring/Settings.xml");
        FixtureSettings s(file);
        SignalLog log;
        log.watch(s);
        QVERIFY(s.loadFromXMLString("<Other><Count>4</Count><Name>x</Name><Range>1;2</Range><Count>4</Count></Other>"));
        QCOMPARE(log.events,
                 QStringList({"changedCount", "propertyChanged:Count", "saved", "changedName", "propertyChanged:Name",
                              "saved", "changedRange", "propertyChanged:Range", "saved", "reloaded"}));
        QVERIFY(readAll(file).contains("<Range>1;2</Range>"));
    }

    void xmlReading_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPointF>("range");
        QTest::addColumn<QPoint>("position");

        const QPointF r0(0, 0);
        const QPoint p0(0, 0);
        // An element is found at any depth, even nested inside an unknown element B.
        QTest::newRow("nested in a foreign element") << "<A><B><Count>3</Count></B><Name>n</Name></A>" << 3 << "n" << r0 << p0;
        QTest::newRow("another root") << "<Other><Count>8</Count></Other>" << 8 << "" << r0 << p0;
        QTest::newRow("case matters") << "<R><count>8</count><NAME>x</NAME></R>" << 0 << "" << r0 << p0;
        QTest::newRow("later wins") << "<R><Count>1</Count><Count>2</Count></R>" << 2 << "" << r0 << p0;
        // An unconvertible Count is skipped, but the reading continues, so Name is still read.
        QTest::newRow("refused conversion") << "<R><Count>abc</Count><Name>still</Name></R>" << 0 << "still" << r0 << p0;
        // The text stops inside a tag: the three complete elements before the break are kept, and
        // Position, never reached, stays 0,0.
        QTest::newRow("cut after the third element")
            << "<?xml version=\"1.0\"?>\n<R>\n    <Count>5</Count>\n    <Name>m</Name>\n    <Range>1;2</Range>\n    <Pos"
            << 5 << "m" << QPointF(1, 2) << p0;
        QTest::newRow("element cut inside its text") << "<R><Count>5</Count><Name>cut sho" << 5 << "" << r0 << p0;
        // A child element inside Count ends the whole reading, so the Name that follows is never
        // read either.
        QTest::newRow("children stop the reading") << "<R><Count><x/></Count><Name>no</Name></R>" << 0 << "" << r0 << p0;
        // Integer points truncate toward zero: 2.7 becomes 2 and -1.5 becomes -1.
        QTest::newRow("point of integers truncates") << "<R><Position>2.7;-1.5</Position></R>" << 0 << "" << r0 << QPoint(2, -1);
        // A lone number sets Range to 0,0, replacing the 9,9 set in xmlReading, rather than
        // leaving it unchanged.
        QTest::newRow("one number gives the origin") << "<R><Range>5</Range></R>" << 0 << "" << r0 << p0;
        QTest::newRow("not xml") << "just text" << 0 << "" << r0 << p0;
    }
    void xmlReading()
    {
        QFETCH(QString, xml);
        FixtureSettings s;
        // Range starts at 9,9, so a row can tell "left untouched" (no Range element) from "set to
        // the origin".
        s.setRange(QPointF(9, 9));
        QVERIFY(s.loadFromXMLString(xml));
        QTEST(s.getCount(), "count");
        QTEST(s.getName(), "name");
        QFETCH(QPointF, range);
        if (xml.contains("<Range>"))
            QCOMPARE(s.getRange(), range);
        else
            QCOMPARE(s.getRange(), QPointF(9, 9));
        QTEST(s.getPosition(), "position");
    }

    void fullDiskKeepsThePreviousFile()
    {
        const QString file = path("full/Settings.xml");
        FixtureSettings s(file);
        s.setCount(1);
        const QByteArray before = readAll(file);
        QVERIFY(before.contains("<Count>1</Count>"));

        // Allow files of at most 64 bytes: the next write fails like a full disk.
        struct rlimit old;
        // RLIMIT_FSIZE caps the size of any file this process writes; the old limit is saved so it
        // can be restored.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Going past the limit raises SIGXFSZ, which ends the process by default; ignoring it
        // turns the overrun into a failed write.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        SignalLog log;
        log.watch(s);
        // Two failed writes are expected: the auto-save of setCount(2) and the explicit save().
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write"));
        s.setCount(2);
        const bool saveResult = s.save();
        // The limit and handler are restored before any comparison, because a failing QCOMPARE
        // returns at once and would leave the 64-byte cap on every later test.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(log.events, QStringList({"changedCount", "propertyChanged:Count"})); // no saved()
        QVERIFY(!saveResult);
        QCOMPARE(readAll(file), before);
        // The failed write leaves no temporary file beside the kept one.
        QCOMPARE(QDir(path("full")).entryList(QDir::Files), QStringList({"Settings.xml"})); // no temporary left
    }

    // blocker is written as a regular file, so "blocker/Settings.xml" can have no folder to live
    // in.
    void unwritableFolderIsReported()
    {
        // The folder of the file is a regular file: nothing can be written there.
        writeAll(path("blocker"), "x");
        FixtureSettings s(path("blocker/Settings.xml"));
        SignalLog log;
        log.watch(s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write"));
        s.setCount(3);
        QCOMPARE(log.events, QStringList({"changedCount", "propertyChanged:Count"}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write"));
        QVERIFY(!s.saveAs(path("blocker/Other.xml")));
        // The failed writes leave the blocking file's one byte untouched.
        QCOMPARE(readAll(path("blocker")), QByteArray("x"));
    }

    // A settings object built without a path: save, reload and saveAs with an empty path all fail
    // and emit nothing.
    void emptyPath()
    {
        FixtureSettings s;
        SignalLog log;
        log.watch(s);
        QVERIFY(!s.save());
        QVERIFY(!s.reload());
        QVERIFY(!s.saveAs(QString()));
        QVERIFY(log.events.isEmpty());
        s.setCount(2); // auto-save without a file: the change is still announced
        QCOMPARE(log.events, QStringList({"changedCount", "propertyChanged:Count"}));
    }

    void pathFolderIsCreated()
    {
        const QString file = path("a/b/c/Settings.xml");
        FixtureSettings s(file);
        QVERIFY(QDir(path("a/b/c")).exists());
        QSignalSpy spy(&s, &KRSettings::filePathChanged);
        // Setting the same path again still emits filePathChanged once.
        s.setFilepath(file);
        QCOMPARE(spy.count(), 1);
    }

    void loadDefaultsAppliesEveryDefault()
    {
        const QString file = path("defaults/Settings.xml");
        FixtureSettings s(file);
        QSignalSpy saved(&s, &KRSettings::saved);
        QSignalSpy reloaded(&s, &KRSettings::reloaded);
        s.loadDefaults();
        // Count's default is 7, the same default the capabilities test reads.
        QCOMPARE(s.getCount(), 7);
        QCOMPARE(s.getGain(), 0.001); // "1e-3" is a number, not "1-3"
        QCOMPARE(s.getCutoff(), 60.0f);
        QCOMPARE(s.getEnabled(), true);
        QCOMPARE(s.getSignalMode(), FixtureSettings::Sine);
        QCOMPARE(s.getName(), QString("XLSX"));
        QCOMPARE(s.getColour(), QColor("#cc4444"));
        QCOMPARE(s.getRange(), QPointF(0.15, 0.32));  // through its reset function
        QCOMPARE(s.getWindow(), QPointF(1.5, 2.5));   // without one
        QCOMPARE(s.getInternal(), 0);                 // not editable: no default given
        QCOMPARE(saved.count(), 9);                   // one write per changed property
        QCOMPARE(reloaded.count(), 1);
        auto *range = s.metaDescriptor()->propertyByName("Range");
        // The default of Range is kept as the text of its reset expression rather than as numbers.
        QCOMPARE(range->defaultValue, QString("QPointF(0.15,0.32)"));

        // Everything at its default already: nothing is written.
        s.loadDefaults();
        QCOMPARE(saved.count(), 9);
    }

    void propertyAccessByName()
    {
        FixtureSettings s;
        s.setAutoSave(false);
        // containsProperty matches case exactly, yet setValue and setTextValue below accept
        // "count" and "RANGE", while getValue("count") returns an invalid variant.
        QVERIFY(s.containsProperty("Count"));
        QVERIFY(!s.containsProperty("count"));
        QVERIFY(s.setValue("count", 12));
        QCOMPARE(s.getCount(), 12);
        // setTextValue separates point coordinates with a comma, where the XML form uses a
        // semicolon.
        QVERIFY(s.setTextValue("RANGE", "1.9,2.9"));
        QCOMPARE(s.getRange(), QPointF(1.9, 2.9));
        QVERIFY(s.setTextValue("Position", "1.9,2.9"));
        QCOMPARE(s.getPosition(), QPoint(1, 2));
        // A single number is refused here, although XML reading turns one number into the origin.
        QVERIFY(!s.setTextValue("Position", "5"));
        QVERIFY(s.setTextValue("SignalMode", "Square"));
        QCOMPARE(s.getSignalMode(), FixtureSettings::Square);
        QVERIFY(!s.setTextValue("SignalMode", "Triangle"));
        QVERIFY(!s.setValue("Missing", 1));
        QVERIFY(!s.getValue("count").isValid());
        QVERIFY(s.getTextValue("Missing").isNull());
        QCOMPARE(s.getTextValue("Count"), QString("12"));
        QCOMPARE(s.getClassName(), QString("FixtureSettings"));
        QCOMPARE(s.getPropertiesNames().first(), QString("Count"));
        QCOMPARE(s.getPropertiesNames().last(), QString("Internal"));
    }

    // Values that do not fit their property's type are refused like any other
    // unreadable value: the property keeps its value, the reading goes on.
    void valuesOutsideTheirType_data()
    {
        QTest::addColumn<QString>("form"); // xml element, json member or setTextValue text
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QVariant>("expected"); // invalid: the value before stays

        // An invalid expected value means the property must keep the value it had before.
        const QVariant kept;
        QTest::newRow("xml point x 1e300") << "xml" << "Position" << "<Position>1e300;2</Position>" << kept;
        QTest::newRow("xml point y -1e10") << "xml" << "Position" << "<Position>2;-1e10</Position>" << kept;
        // 2147483648 is one more than the largest int, so it cannot fit a QPoint coordinate.
        QTest::newRow("xml point x 2^31") << "xml" << "Position" << "<Position>2147483648;1</Position>" << kept;
        QTest::newRow("xml point x inf") << "xml" << "Position" << "<Position>inf;1</Position>" << kept;
        QTest::newRow("xml size nan") << "xml" << "Area" << "<Area>nan;2</Area>" << kept;
        QTest::newRow("xml size 1e300") << "xml" << "Area" << "<Area>3;1e300</Area>" << kept;
        QTest::newRow("xml enum value 7") << "xml" << "SignalMode" << "<SignalMode>7</SignalMode>" << kept;
        QTest::newRow("xml enum value -1") << "xml" << "SignalMode" << "<SignalMode>-1</SignalMode>" << kept;
        QTest::newRow("xml enum unknown key") << "xml" << "SignalMode" << "<SignalMode>Triangle</SignalMode>" << kept;
        QTest::newRow("json enum 7") << "json" << "SignalMode" << "\"SignalMode\":7" << kept;
        QTest::newRow("json enum 1e300") << "json" << "SignalMode" << "\"SignalMode\":1e300" << kept;
        QTest::newRow("json enum 2.5") << "json" << "SignalMode" << "\"SignalMode\":2.5" << kept;
        QTest::newRow("json int 1e300") << "json" << "Count" << "\"Count\":1e300" << kept;
        QTest::newRow("json int -3e9") << "json" << "Count" << "\"Count\":-3e9" << kept;
        QTest::newRow("text point 1e300") << "text" << "Position" << "1e300,2" << kept;
        QTest::newRow("text size nan") << "text" << "Area" << "nan,2" << kept;
        QTest::newRow("text enum 7") << "text" << "SignalMode" << "7" << kept;
        // Values of the type still arrive.
        QTest::newRow("xml point truncates") << "xml" << "Position" << "<Position>-2.9;2147483647</Position>"
                                             << QVariant(QPoint(-2, 2147483647));
        QTest::newRow("xml size") << "xml" << "Area" << "<Area>640;480</Area>" << QVariant(QSize(640, 480));
        QTest::newRow("xml enum key") << "xml" << "SignalMode" << "<SignalMode>Square</SignalMode>"
                                      << QVariant::fromValue(FixtureSettings::Square);
        QTest::newRow("json enum 2") << "json" << "SignalMode" << "\"SignalMode\":2"
                                     << QVariant::fromValue(FixtureSettings::Square);
        QTest::newRow("json enum key") << "json" << "SignalMode" << "\"SignalMode\":\"Random\""
                                       << QVariant::fromValue(FixtureSettings::Random);
        // The smallest int is accepted exactly, so only values beyond the int range are refused.
        QTest::newRow("json int") << "json" << "Count" << "\"Count\":-2147483648" << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("text point") << "text" << "Position" << "1.9,-2.9" << QVariant(QPoint(1, -2));
    }
    // The values set first differ from the defaults, so "kept" cannot pass by chance at a default.
    void valuesOutsideTheirType()
    {
        QFETCH(QString, form);
        QFETCH(QString, property);
        QFETCH(QString, input);
        QFETCH(QVariant, expected);
        FixtureSettings s;
        s.setAutoSave(false);
        s.setPosition(QPoint(4, 4));
        s.setArea(QSize(5, 5));
        s.setSignalMode(FixtureSettings::Sine);
        s.setCount(3);
        s.setName("before");
        const QVariant before = s.getValue(property);
        if (form == "xml") {
            // The Name element after the bad value shows that the reading goes on past the
            // refusal.
            QVERIFY(s.loadFromXMLString("<R>" + input + "<Name>after</Name></R>"));
            QCOMPARE(s.getName(), QString("after"));
        } else if (form == "json") {
            QVERIFY(s.loadFromJson("{" + input + ",\"Name\":\"after\"}"));
            QCOMPARE(s.getName(), QString("after"));
        } else {
            QCOMPARE(s.setTextValue(property, input), expected.isValid());
        }
        const QVariant after = s.getValue(property);
        if (!expected.isValid()) {
            QCOMPARE(after, before);
        } else {
            // The expected variant is converted to the property's own type first, since for
            // example the enum value and the stored value may not share a variant type.
            QVERIFY(expected.convert(after.metaType()));
            QCOMPARE(after, expected);
        }
    }

    // The name follows the library function's spelling. Adding trims the item and refuses blanks
    // and duplicates; removing takes out only the first exact match and is case-sensitive.
    void toogleItem_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("add trimmed") << QStringList() << " a " << true << true << QStringList({"a"});
        QTest::newRow("add present") << QStringList({"a"}) << " a " << true << false << QStringList({"a"});
        QTest::newRow("blank") << QStringList({"a"}) << "   " << true << false << QStringList({"a"});
        QTest::newRow("remove first only") << QStringList({"a", "b", "a"}) << "a" << false << true << QStringList({"b", "a"});
        QTest::newRow("remove absent") << QStringList({"a"}) << "A" << false << false << QStringList({"a"});
    }
    void toogleItem()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, item);
        QFETCH(bool, add);
        QTEST(KRSettings::toogleItemInStringList(list, item, add), "result");
        QTEST(list, "after");
    }

    // String lists read back from both forms a settings file may hold: the
    // <Item> children written now, and the element text of older files, which
    // holds one entry.
    void stringListForms_data()
    {
        QTest::addColumn<QString>("content"); // of the Channels element
        QTest::addColumn<QStringList>("channels");
        QTest::newRow("items") << "<Item>beta</Item><Item>gamma</Item>" << QStringList{"beta", "gamma"};
        // Whitespace between items is ignored, while an empty Item still gives an empty string.
        QTest::newRow("items, formatted") << "\n        <Item>beta</Item>\n        <Item></Item>\n    "
                                          << QStringList{"beta", ""};
        QTest::newRow("one item") << "<Item>beta gamma</Item>" << QStringList{"beta gamma"};
        QTest::newRow("text form") << "beta gamma" << QStringList{"beta gamma"};
        QTest::newRow("text form, escaped") << "a &amp; &lt;b&gt;" << QStringList{"a & <b>"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blank") << "\n    " << QStringList{};
        QTest::newRow("items win over text") << "stray<Item>beta</Item>" << QStringList{"beta"};
        QTest::newRow("foreign children skipped") << "<Other>x</Other><Item>beta</Item>" << QStringList{"beta"};
    }
    void stringListForms()
    {
        QFETCH(QString, content);
        FixtureSettings s;
        s.setChannels({"before"});
        // Channels starts as "before", so the empty rows show the list is replaced by an empty
        // one, not left as it was.
        QVERIFY(s.loadFromXMLString("<R><Channels>" + content + "</Channels><Name>after</Name></R>"));
        QTEST(s.getChannels(), "channels");
        QCOMPARE(s.getName(), QStringLiteral("after")); // the reading goes on
    }

    // An empty list gives a self-closed Component root; otherwise each object's element sits
    // inside Component, indented by four spaces per level.
    void componentsDocument()
    {
        QList<KRSettings *> none;
        QCOMPARE(KRSettings::writeComponentsToString(none), QString("<?xml version=\"1.0\"?>\n<Component/>\n"));
        FixtureSettings a;
        a.setAutoSave(false);
        a.setCount(4);
        QList<KRSettings *> list{&a};
        const QString doc = KRSettings::writeComponentsToString(list);
        QVERIFY(doc.contains("<Component>\n    <FixtureSettings>\n        <Count>4</Count>"));
        QVERIFY(KRSettings::saveListFromString(list, path("components.xml")));
        QCOMPARE(readAll(path("components.xml")), doc.toUtf8());

        // loadXmlContent expects the reader already positioned on the object's start element,
        // hence the two readNextStartElement calls before it.
        QXmlStreamReader reader(doc);
        FixtureSettings b;
        b.setAutoSave(false);
        QVERIFY(reader.readNextStartElement()); // Component
        QVERIFY(reader.readNextStartElement()); // FixtureSettings
        b.metaDescriptor()->loadXmlContent("FixtureSettings", reader);
        QCOMPARE(b.getCount(), 4);
        QCOMPARE(b.getEnabled(), false);
    }

    void capabilities()
    {
        FixtureSettings s;
        s.setAutoSave(false);
        s.setCutoff(0.5f);
        auto *cutoff = s.metaDescriptor()->propertyByName("Cutoff");
        // The string form lists name, type, default, value, minimum, maximum and step, in that
        // order.
        QCOMPARE(s.getPropertyCapabilitiesString(s.metaDescriptor()->propertyByName("Count")),
                 QString("[\"name\"=\"Count\", \"type\"=\"int\", \"default\"=\"7\", \"value\"=\"0\", "
                         "\"minimum\"=\"0\", \"maximum\"=\"100\", \"step\"=\"1\"]"));
        // Bounds that were never declared read 0.
        QVERIFY(s.getPropertyCapabilitiesString(cutoff).endsWith("\"minimum\"=\"0\", \"maximum\"=\"0\", \"step\"=\"0\"]"));
        const QJsonObject o = s.getPropertyCapabilities(cutoff);
        QCOMPARE(o.value("suffix").toString(), QString("Hz"));
        QCOMPARE(o.value("default").toString(), QString("60.0"));
        // The JSON form leaves out bounds that were never declared, where the string form shows
        // them as 0.
        QVERIFY(!o.contains("min"));
        const QJsonObject mode = s.getPropertyCapabilities(s.metaDescriptor()->propertyByName("SignalMode"));
        QCOMPARE(mode.value("enum").toArray(), QJsonArray({"Random", "Sine", "Square"}));
        QCOMPARE(mode.value("type").toString(), QString("Enum"));
        // Passing false leaves out the non-editable Internal: 14 of 15 properties.
        QCOMPARE(s.getAllCapabilitiesJson(false).size(), 14); // Internal is not editable
        QCOMPARE(s.getAllCapabilitiesJson(true).size(), 15);
        QVERIFY(s.getPropertyCapabilities(QString("cutoff")).isEmpty());
        QCOMPARE(s.getAllCapabilities().size(), 15);
    }
};

KR_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
