/*
 * Exercises DiskVector's file-backed list of doubles and EDFConverter's four operations: channel
 * reformat, cropping by time spans, cropping with annotations, and building an EDF from a folder
 * of text files. Each converter call is checked for its result, its lastError text and its
 * started, progressMessage, finished and finishedFile signals. Where python3 is present, the
 * output is then read by the reference script and compared sample by sample with the fixture's
 * known channel values. All outputs go into one temporary folder shared by the tests, so each test
 * uses its own file names.
 */
#include "FileBytes.h"
#include "KrTest.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"
#include "records/tools/DiskVector.h"
#include "records/tools/EDFConverter.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

#include <unistd.h>

namespace {
QJsonObject mneRead(const QString &path)
{
    // Runs the reference reader script on the file and parses its standard output as one JSON
    // object. The object is empty when the output is not valid JSON.
    return QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"edf", path})).object();
}
QJsonArray channel(const QJsonObject &edf, int c)
{
    // Returns the JSON array of values of channel c. The array is empty when c is out of range.
    return edf.value("data").toArray().at(c).toArray();
}
// Physical value of the fixture's channel A, B at sample k.
double fixtureA(int k)
{
    // Sawtooth from -100 to 99 with period 200; for example, k = 250 gives 50 - 100 = -50.
    return k % 200 - 100;
}
double fixtureB(int k)
{
    // Steps of 3 from 0 to 147 with period 50; for example, k = 2499 gives 3 * 49 = 147.
    return 3 * (k % 50);
}
using recordstest::writeBytes;
QStringList allFiles(const QString &folder)
{
    QStringList files;
    // Hidden files and subfolders are included, so any staging file left behind anywhere below the
    // folder shows up.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
} // namespace

class TestEdfTools : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void diskVector()
    {
        DiskVector v(dir.filePath("v.temp"));
        QVERIFY(v.isOpen());
        for (double x : {1.5, -2.25, 1e300})
            QVERIFY(v.append(x));
        // The three appended values, including the very large 1e300, must all be stored.
        QCOMPARE(v.size(), 3);
        QCOMPARE(v.at(1), -2.25);
        // Reading past the end or before the start gives 0.0 instead of failing.
        QCOMPARE(v.at(3), 0.0);
        QCOMPARE(v.at(-1), 0.0);
        QFile f(dir.filePath("v.temp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Pins the on-disk layout: the first eight bytes must equal this fixed sequence for the
        // first appended value.
        QCOMPARE(f.readAll().left(8), QByteArray("\x3F\xF8\x00\x00\x00\x00\x00\x00", 8));
        f.close();
        v.remove();
        QVERIFY(!QFile::exists(dir.filePath("v.temp")));
    }

    void reformat()
    {
        EDFConverter converter;
        QList<ChannelReformat> channels;
        // "X" names no source channel, and "A" appears twice, so one source channel feeds two
        // outputs.
        for (const auto &pair :
             QList<QPair<QString, QString>>{{"B", "Beta"}, {"X", "none"}, {"A", "Alpha"}, {"A", "Alpha2"}})
            channels << ChannelReformat{pair.first, pair.second};
        QSignalSpy file(&converter, &EDFConverter::finishedFile);
        const QString out = dir.filePath("reformat/out.edf");
        QVERIFY(converter.ReformatChannels(krtest::dataPath("recx_10s4.edf"), out, channels));
        // A missing channel is reported in lastError, yet the reformat still succeeds with the
        // channels that exist.
        QCOMPARE(converter.lastError(), QStringLiteral("Channel [X] not found"));
        // The entry for X is dropped from the caller's list, and the remaining entries get their
        // indices filled in: "Alpha" reads source 0 into output 1.
        QCOMPARE(channels.size(), 3);
        QCOMPARE(channels.at(1).sourceIndex, 0);
        QCOMPARE(channels.at(1).outputIndex, 1);
        QCOMPARE(file.count(), 1);
        if (!krtest::havePython())
            QSKIP("python3 missing");
        const QJsonObject edf = mneRead(out);
        // Output channels follow the order of the list, not the source's order.
        QCOMPARE(edf.value("channels").toArray(), QJsonArray({"Beta", "Alpha", "Alpha2"}));
        QCOMPARE(edf.value("sfreq").toDouble(), 250.0);
        QCOMPARE(edf.value("n_times").toInt(), 2600);
        // Every 41st of the 2600 samples (10.4 s at 250 Hz) is checked: output 0 against source B,
        // output 2 against source A.
        for (int k = 0; k < 2600; k += 41) {
            QCOMPARE(channel(edf, 0).at(k).toDouble(), fixtureB(k));
            QCOMPARE(channel(edf, 2).at(k).toDouble(), fixtureA(k));
        }
    }

    void cropSpans()
    {
        EDFConverter converter;
        QSignalSpy started(&converter, &EDFConverter::started);
        QSignalSpy file(&converter, &EDFConverter::finishedFile);
        QSignalSpy done(&converter, &EDFConverter::finished);
        QStringList events;
        connect(&converter, &EDFConverter::finishedFile, this, [&] { events << "file"; });
        connect(&converter, &EDFConverter::finished, this, [&] { events << "finished"; });
        const QString out = dir.filePath("crop.edf");
        // Cut [0, 1) (from before the start), [2, 3) (two overlapping spans) and 10 s to the end.
        QVERIFY(converter.Crop(krtest::dataPath("recx_10s4.edf"), out,
                               QList<EDFConverter::TimeSpan>{{-1.0, 1.0}, {2.0, 2.5}, {2.2, 3.0}, {10.0, 100.0}}));
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("Crop"));
        // finished is emitted before finishedFile.
        QCOMPARE(events, QStringList({"finished", "file"}));
        if (!krtest::havePython())
            QSKIP("python3 missing");
        const QJsonObject edf = mneRead(out);
        QCOMPARE(edf.value("channels").toArray(), QJsonArray({"A", "B"}));
        QCOMPARE(edf.value("sfreq").toDouble(), 250.0);
        // 2600 - 600 = 2000 samples remain.
        QCOMPARE(edf.value("n_times").toInt(), 2000);
        // The first kept sample is source sample 250 (1 s), because [0, 1) is removed.
        QCOMPARE(channel(edf, 0).at(0).toDouble(), fixtureA(250));
        // Output 0..249 come from source 250..499. After the cut [2, 3), output 250 is source
        // sample 750.
        QCOMPARE(channel(edf, 0).at(250).toDouble(), fixtureA(750));
        // The last kept sample is source 2499, just before the cut that starts at 10 s (sample
        // 2500).
        QCOMPARE(channel(edf, 1).at(1999).toDouble(), fixtureB(2499));
    }

    void cropRefusals()
    {
        EDFConverter converter;
        QSignalSpy file(&converter, &EDFConverter::finishedFile);
        QSignalSpy done(&converter, &EDFConverter::finished);
        const QString taken = dir.filePath("taken.edf");
        QVERIFY(writeBytes(taken, "keep"));
        QVERIFY(!converter.Crop(krtest::dataPath("recx_10s4.edf"), taken, QList<EDFConverter::TimeSpan>{{0, 1}}));
        QVERIFY(converter.lastError().contains("Destination file exists"));
        // The existing destination keeps its four bytes, and no output file is reported, though
        // finished still fires.
        QCOMPARE(QFile(taken).size(), 4);
        QCOMPARE(file.count(), 0);
        QCOMPARE(done.count(), 1);

        // With a staging folder that does not exist, both Crop overloads fail and leave no
        // destination file.
        converter.setTempFolder(dir.filePath("no-such-folder"));
        QVERIFY(!converter.Crop(krtest::dataPath("recx_10s4.edf"), dir.filePath("c2.edf"),
                                QList<EDFConverter::TimeSpan>{}));
        QVERIFY(
            !converter.Crop(krtest::dataPath("recx_10s4.edf"), dir.filePath("c3.edf"), QList<edf_annotation_struct>{}));
        QVERIFY(!QFile::exists(dir.filePath("c2.edf")));
        QVERIFY(!QFile::exists(dir.filePath("c3.edf")));
        QCOMPARE(file.count(), 0);

        EDFConverter other;
        QSignalSpy otherDone(&other, &EDFConverter::finished);
        QVERIFY(!other.Crop(dir.filePath("missing.edf"), dir.filePath("c4.edf"), QList<EDFConverter::TimeSpan>{}));
        // A missing source is refused with its own message and still ends with finished.
        QCOMPARE(other.lastError(), QStringLiteral("Source file not exists"));
        QCOMPARE(otherDone.count(), 1);
        const QString junk = dir.filePath("junk.edf");
        QVERIFY(writeBytes(junk, QByteArray(300, 'x')));
        QVERIFY(!other.Crop(junk, dir.filePath("c5.edf"), QList<EDFConverter::TimeSpan>{}));
        QVERIFY(other.lastError().startsWith("the file is not EDF(+) or BDF(+) compliant"));
        // A 300-byte file of 'x' is refused as non-EDF, and this time no further finished is
        // emitted.
        QCOMPARE(otherDone.count(), 1); // a refused source ends without finished()
    }

    // The converter's sources are opened as files that others may have put
    // there: another user's link to a good record or text file is not
    // followed. A crop of it is refused with the reason; a text file of it
    // is passed over, and the result holds the other channels.
    void sourcesFollowNoOtherUsersLink()
    {
        // Giving a link to another owner needs the superuser.
        if (::geteuid() != 0)
            QSKIP("another user's link needs the superuser");
        const auto hers = [](const QString &target, const QString &link) {
            // Makes a symbolic link and changes the link itself, not its target, to a user and
            // group id other than the running superuser's.
            return QFile::link(target, link) && ::lchown(QFile::encodeName(link).constData(), 1002, 1002) == 0;
        };
        EDFConverter converter;
        const QString record = dir.filePath("hers.edf");
        QVERIFY(hers(krtest::dataPath("recx_10s4.edf"), record));
        // Cropping a source that is another user's link must fail, give that reason, and create no
        // output.
        QVERIFY(!converter.Crop(record, dir.filePath("crop-hers.edf"), QList<EDFConverter::TimeSpan>{{0, 1}}));
        QVERIFY2(converter.lastError().contains("another user's link"), qPrintable(converter.lastError()));
        QVERIFY(!QFileInfo::exists(dir.filePath("crop-hers.edf")));

        const QString folder = dir.filePath("text-hers");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeBytes(folder + "/ECG.txt", "1\t2\t3\t4\n"));
        QVERIFY(writeBytes(dir.filePath("private.txt"), "5\t6\t7\t8\n"));
        QVERIFY(hers(dir.filePath("private.txt"), folder + "/Private.txt"));
        const QString out = dir.filePath("fromtext-hers.edf");
        // The text source that is another user's link is skipped rather than failing the whole
        // conversion.
        QVERIFY(converter.FromText(folder, out, 2, QString()));
        EDFReader reader(out);
        QVERIFY(reader.open());
        QCOMPARE(reader.getChannelNames(), QStringList{"ECG"});
    }

    void cropAnnotations()
    {
        EDFConverter converter;
        edf_annotation_struct a{};
        a.onset = 25000000; // 2.5 s in 100 ns units
        qstrncpy(a.annotation, "first", sizeof a.annotation);
        edf_annotation_struct b{};
        b.onset = 50000000;
        qstrncpy(b.annotation, "second", sizeof b.annotation);
        const QString out = dir.filePath("annotated.edf");
        // With these two annotations the output keeps all 2600 samples and carries both
        // annotations.
        QVERIFY(converter.Crop(krtest::dataPath("recx_10s4.edf"), out, QList<edf_annotation_struct>{a, b}));
        if (!krtest::havePython())
            QSKIP("python3 missing");
        const QJsonObject edf = mneRead(out);
        QCOMPARE(edf.value("n_times").toInt(), 2600);
        QCOMPARE(edf.value("sfreq").toDouble(), 250.0);
        const QJsonArray notes = edf.value("annotations").toArray();
        QCOMPARE(notes.size(), 2);
        // Onsets come back in seconds: the first annotation's 25000000 units read as 2.5. The
        // third field of each entry is its text.
        QCOMPARE(notes.at(0).toArray().at(0).toDouble(), 2.5);
        QCOMPARE(notes.at(1).toArray().at(2).toString(), QStringLiteral("second"));
        QCOMPARE(channel(edf, 1).at(2599).toDouble(), fixtureB(2599));
    }

    void fromText()
    {
        const QString folder = dir.filePath("text");
        QVERIFY(QDir().mkpath(folder));
        // "value" and "x" are not numbers, and the empty line adds nothing. The file yields five
        // values, read below as 0, 0, 1000, 12 and -3.
        QVERIFY(writeBytes(folder + "/ECG_1.txt", "value\tx\n1500\t12.7\n\n-3\n"));
        // An upper-case .TXT extension is accepted, while .csv files are skipped.
        QVERIFY(writeBytes(folder + "/Resp_1.TXT", "1\t2\t3\t4\t5\t6\t7\t8\n"));
        QVERIFY(writeBytes(folder + "/notes.csv", "ignored"));
        EDFConverter converter;
        converter.setTempFolder(dir.filePath("staging/new"));
        QSignalSpy file(&converter, &EDFConverter::finishedFile);
        const QString out = dir.filePath("fromtext.edf");
        // The "_1" suffix is taken off the file names, which gives the channel names ECG and Resp.
        QVERIFY(converter.FromText(folder, out, 2, "_1"));
        QCOMPARE(file.count(), 1);
        // The staging folder must hold no files after the conversion.
        QCOMPARE(allFiles(dir.filePath("staging")), QStringList());
        QVERIFY(!converter.FromText(folder, out, 2, "_1")); // the destination exists now
        QVERIFY(converter.lastError().contains("Destination file exists"));
        QCOMPARE(file.count(), 1);
        // A folder that does not exist gives no output and a false result.
        QVERIFY(!converter.FromText(dir.filePath("empty-none"), dir.filePath("none.edf"), 2, QString()));
        if (!krtest::havePython())
            QSKIP("python3 missing");
        const QJsonObject edf = mneRead(out);
        QCOMPARE(edf.value("channels").toArray(), QJsonArray({"ECG", "Resp"}));
        QCOMPARE(edf.value("sfreq").toDouble(), 2.0);
        // Five values of the first file make three records of two samples.
        QCOMPARE(edf.value("n_times").toInt(), 6);
        // 1500 comes back as 1000 and 12.7 as 12. The last sample of the third record is filled
        // with 0.
        QCOMPARE(channel(edf, 0), QJsonArray({0.0, 0.0, 1000.0, 12.0, -3.0, 0.0}));
        // Resp's eight values are cut to the six samples of three records.
        QCOMPARE(channel(edf, 1), QJsonArray({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}));
    }

    void hostileLabels()
    {
        // Labels come from the file: "../x" twice must neither leave the staging
        // folder nor make two signals share one staging file.
        const QString source = dir.filePath("hostile.edf");
        {
            // Two signals labelled "../x" at 10 Hz; three blocks of ten samples make 3 s.
            EDFWriter writer(source, {"../x", "../x"}, 10);
            QVERIFY(writer.isFileOpen());
            for (int s = 0; s < 3; ++s) {
                QList<QList<float>> block(2);
                for (int k = 0; k < 10; ++k) {
                    block[0] << float(s * 10 + k);
                    block[1] << float(-100 - k);
                }
                writer.writeData(block);
            }
            QVERIFY(writer.close());
        }
        const QString temp = dir.filePath("tmp/inner");
        QVERIFY(QDir().mkpath(temp));
        EDFConverter converter;
        converter.setTempFolder(temp);
        const QString out = dir.filePath("hostile-out.edf");
        // Both Crop overloads must keep their staging files inside tmp/inner and remove them
        // afterwards.
        QVERIFY(converter.Crop(source, out, QList<EDFConverter::TimeSpan>{{0.0, 1.0}}));
        QVERIFY(converter.Crop(source, dir.filePath("hostile-ann.edf"), QList<edf_annotation_struct>{}));
        QCOMPARE(allFiles(dir.filePath("tmp")), QStringList());
        // A label joined to the staging folder could resolve to tmp/x.temp or to x.temp in the
        // folder above. Neither may exist.
        QVERIFY(!QFile::exists(dir.filePath("tmp/x.temp")));
        QVERIFY(!QFile::exists(dir.filePath("x.temp")));
        if (!krtest::havePython())
            QSKIP("python3 missing");
        const QJsonObject edf = mneRead(out);
        // Cutting [0, 1) from 30 samples leaves 20.
        QCOMPARE(edf.value("n_times").toInt(), 20);
        // Stored negated by the writer: the file holds minus the written values.
        QCOMPARE(channel(edf, 0).at(0).toDouble(), -10.0);
        QCOMPARE(channel(edf, 1).at(0).toDouble(), 100.0);
    }

    void russianTexts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("phases");
        const QStringList both{QStringLiteral("Чтение данных"), QStringLiteral("Запись данных")};
        QTest::newRow("reformat") << "reformat" << QStringLiteral("Реформатирование каналов") << both;
        QTest::newRow("crop spans") << "spans" << QStringLiteral("Операция обрезки") << both;
        QTest::newRow("crop annotations") << "annotations" << QStringLiteral("Операция обрезки") << both;
        QTest::newRow("from text") << "text" << QStringLiteral("EDF из текста") << both;
    }
    void russianTexts()
    {
        QFETCH(QString, operation);
        QFETCH(QString, description);
        QFETCH(QStringList, phases);
        QTranslator translator;
        // The Russian translation comes from the resource file, and it is installed only while the
        // converter runs.
        QVERIFY(translator.load(QStringLiteral(":/translations/krbase_ru_RU.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        EDFConverter converter;
        QSignalSpy started(&converter, &EDFConverter::started);
        QSignalSpy messages(&converter, &EDFConverter::progressMessage);
        const QString source = krtest::dataPath("recx_10s4.edf");
        const QString out = dir.filePath("ru-" + operation + ".edf");
        bool ok = false;
        if (operation == "reformat") {
            QList<ChannelReformat> channels{ChannelReformat{"A", "A"}};
            ok = converter.ReformatChannels(source, out, channels);
        } else if (operation == "spans") {
            ok = converter.Crop(source, out, QList<EDFConverter::TimeSpan>{{0.0, 1.0}});
        } else if (operation == "annotations") {
            ok = converter.Crop(source, out, QList<edf_annotation_struct>{});
        } else {
            const QString folder = dir.filePath("ru-text");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeBytes(folder + "/C.txt", "1\t2\n"));
            ok = converter.FromText(folder, out, 2, QString());
        }
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(ok);
        QCOMPARE(started.count(), 1);
        // The second argument of started is the translated description of the operation.
        QCOMPARE(started.at(0).at(1).toString(), description);
        QStringList seen;
        for (const QList<QVariant> &m : qAsConst(messages))
            seen << m.at(0).toString();
        // Every operation reports exactly two progress texts, reading then writing, each
        // translated.
        QCOMPARE(seen, phases);
    }
};

KR_TEST_MAIN(TestEdfTools)
#include "tst_edftools.moc"
