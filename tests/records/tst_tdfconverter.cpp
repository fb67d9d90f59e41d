/*
 * Tests TDFConverter in both directions between EDF or BDF files and text data files. The slots
 * cover sample counts, values and scaling, cutting to whole seconds, the names chosen when no
 * destination is given, refusal of records too big for EDF, and failures on bad inputs or a full
 * disk. Text inputs come from makeTdf or raw bytes. EDF outputs are read back with EDFReader or,
 * when python3 is present, with a reference script through mneRead.
 */
#include "AllocationLimit.h"
#include "FileBytes.h"
#include "KrAccounts.h"
#include "KrFolderSnapshot.h"
#include "KrTest.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFReaderDepo.h"
#include "records/tdf/TDFConverter.h"
#include "records/tdf/TextDataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using recordstest::writeBytes;

QJsonObject mneRead(const QString &path)
{
    // Runs the reference script on an EDF file and parses its output. If the output is not a JSON
    // object, the result is an empty object.
    return QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"edf", path})).object();
}

// A text data file of `lines` sample lines, channel c holding c * 10 + line % 7 - 3 (as stored).
QString makeTdf(const QString &path, int channels, double frequency, int lines)
{
    // The zero Samples count makes readers count the sample lines instead.
    QByteArray text = "Frequency;" + QByteArray::number(frequency, 'f', 2) + ";Samples;00000000\r\n";
    QStringList names;
    for (int c = 0; c < channels; ++c)
        names << QStringLiteral("Ch%1").arg(c + 1);
    text += names.join(';').toUtf8() + "\r\n";
    for (int i = 0; i < lines; ++i) {
        QStringList fields;
        for (int c = 0; c < channels; ++c)
            fields << QString::number(c * 10 + i % 7 - 3 + 0.25, 'f', 2);
        text += fields.join(';').toUtf8() + "\r\n";
    }
    writeBytes(path, text);
    return path;
}
} // namespace

class TestTdfConverter : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void edfToTdfWritesExactlyTheSamples()
    {
        // 10.4 s at 250 Hz: the last second is partial and must not be padded.
        const QString tdf = dir.filePath("out.tdf");
        QVERIFY(TDFConverter::convertEDFToTDF(krtest::dataPath("recx_10s4.edf"), tdf));
        // After converting, EDFReaderDepo no longer lists the source path.
        QVERIFY(!EDFReaderDepo::Instance()->hasPath(krtest::dataPath("recx_10s4.edf")));
        QFile f(tdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The header's 2600 samples are 10.4 s times 250.
        QVERIFY(bytes.startsWith("Frequency;250.00;Samples;00002600\r\nA;B\r\n-100.00;0.00\r\n-99.00;3.00\r\n"));
        // 2600 sample lines plus the header and names lines.
        QCOMPARE(bytes.count("\r\n"), 2602);

        TextDataFile in(tdf);
        QVERIFY(in.openForRead());
        QCOMPARE(in.sampleCount(), 2600);
        const auto data = in.readChannelWise(2599, 2600, 1.0);
        // The file holds the EDF's physical values; the reader gives them back negated.
        QCOMPARE(data.at(0).at(0), float(-((2599 % 200) - 100)));
        QCOMPARE(data.at(1).at(0), float(-3 * (2599 % 50)));
    }

    // The disk fills up (here a file-size limit) while the last, partial
    // second waits in the write buffer: the conversion fails.
    void edfToTdfLastLinesNotWritten()
    {
        const QString whole = dir.filePath("whole.tdf");
        QVERIFY(TDFConverter::convertEDFToTDF(krtest::dataPath("recx_10s4.edf"), whole));
        // Ten whole seconds reach the file block by block; the last 100 lines wait.
        const QByteArray bytes = recordstest::readAll(whole);
        // Steps past 2502 CRLFs to find the byte where the header, the names and 2500 sample lines
        // end.
        qsizetype tenSeconds = 0;
        for (int line = 0; line < 2 + 2500; ++line)
            tenSeconds = bytes.indexOf("\r\n", tenSeconds) + 2;
        const QString cut = dir.filePath("cut.tdf");
        {
            // Only 16 bytes beyond ten seconds are allowed, so writing out the 100 pending lines
            // fails at the end.
            krtest::FileSizeLimit limit(tenSeconds + 16);
            QVERIFY(limit.isActive());
            QVERIFY(!TDFConverter::convertEDFToTDF(krtest::dataPath("recx_10s4.edf"), cut));
        }
        // The file keeps exactly the bytes the limit let through.
        QCOMPARE(QFileInfo(cut).size(), tenSeconds + 16);
    }

    void roundTripThroughText()
    {
        if (!krtest::havePython())
            QSKIP("python3 missing");
        const QString source = krtest::dataPath("recx_10s4.edf");
        const QString tdf = dir.filePath("trip.tdf");
        const QString edf = dir.filePath("trip.edf");
        QVERIFY(TDFConverter::convertEDFToTDF(source, tdf));
        QVERIFY(TDFConverter::convertTDFToEDF(tdf, edf, 1.0));
        const QJsonObject a = mneRead(source);
        const QJsonObject b = mneRead(edf);
        QCOMPARE(b.value("channels").toArray(), a.value("channels").toArray());
        QCOMPARE(b.value("sfreq").toDouble(), 250.0);
        // Whole seconds only: 10 of the 10.4 s.
        QCOMPARE(b.value("n_times").toInt(), 2500);
        for (int c = 0; c < 2; ++c) {
            const QJsonArray x = a.value("data").toArray().at(c).toArray();
            const QJsonArray y = b.value("data").toArray().at(c).toArray();
            // The tolerance of 1 allows for rounding to the EDF's 1 uV steps.
            for (int k = 0; k < 2500; ++k)
                QVERIFY2(qAbs(x.at(k).toDouble() - y.at(k).toDouble()) <= 1.0,
                         qPrintable(QStringLiteral("channel %1 sample %2").arg(c).arg(k)));
        }
    }

    void textToEdf_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("samples");
        // 1100 lines at 250 per second keep 4 whole seconds, which is 1000 samples.
        QTest::newRow("1100 lines at 250 Hz") << 1 << 250.0 << 1100 << 1.0 << true << 1000;
        QTest::newRow("3 channels, scale 2") << 3 << 100.0 << 300 << 2.0 << true << 300;
        // Less than one second leaves nothing whole to convert, so the conversion fails.
        QTest::newRow("under one second") << 1 << 250.0 << 249 << 1.0 << false << 0;
        // A fractional frequency is refused for EDF.
        QTest::newRow("fractional frequency") << 1 << 249.75 << 1000 << 1.0 << false << 0;
    }
    void textToEdf()
    {
        QFETCH(int, channels);
        QFETCH(double, frequency);
        QFETCH(int, lines);
        QFETCH(double, scale);
        QFETCH(bool, ok);
        QFETCH(int, samples);
        const QString tdf = makeTdf(dir.filePath("in.tdf"), channels, frequency, lines);
        // Each row writes its own EDF, named after its data tag.
        const QString edf = dir.filePath(QStringLiteral("in_%1.edf").arg(QTest::currentDataTag()));
        QCOMPARE(TDFConverter::convertTDFToEDF(tdf, edf, scale), ok);
        if (!ok)
            return;
        EDFReader reader(edf);
        QVERIFY(reader.open());
        QCOMPARE(reader.channelCount(), channels);
        QCOMPARE(reader.getChannelName(channels - 1), QStringLiteral("Ch%1").arg(channels));
        QCOMPARE(reader.samplesInFile(), samples);
        for (int c = 0; c < channels; ++c) {
            const QList<double> v = reader.getChannelData(unsigned(c), 0, 8);
            for (int i = 0; i < 8; ++i) {
                // The EDF stores text value x scale (1 uV steps); the reader negates.
                const double expected = -(c * 10 + i % 7 - 3 + 0.25) * scale;
                QVERIFY2(qAbs(v.at(i) - expected) <= 1.0, qPrintable(QString::number(v.at(i))));
            }
        }
        reader.close();
    }

    // A small text file can declare what no EDF file holds: the conversion
    // refuses it with its reason before it allocates for a data record.
    void textToEdfRefusesWhatEdfCannotHold_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("reason"); // empty: converts
        const QString tooBig = QStringLiteral("data record of \\d+ bytes");
        // With one second per record at 2 bytes per EDF sample, 600 × 500000 × 2 is 600,000,000
        // bytes.
        QTest::newRow("600 channels at 500 kHz") << 600 << 500000 << "edf" << tooBig;
        // 11 × 500000 × 2 = 11,000,000 bytes, which is over 10 MiB (10,485,760).
        QTest::newRow("EDF record over 10 MiB") << 11 << 500000 << "edf" << tooBig;
        // BDF stores 3 bytes per sample: 11 × 500000 × 3 = 16,500,000 bytes, over 15 MiB
        // (15,728,640).
        QTest::newRow("BDF record over 15 MiB") << 11 << 500000 << "bdf" << tooBig;
        QTest::newRow("more signals than the library takes") << 700 << 1 << "edf" << QStringLiteral("700 channels");
        // 10 × 500000 × 2 = 10,000,000 bytes stays under 10 MiB.
        QTest::newRow("10 channels at 500 kHz fit") << 10 << 500000 << "edf" << QString();
    }
    void textToEdfRefusesWhatEdfCannotHold()
    {
        QFETCH(int, channels);
        QFETCH(int, frequency);
        QFETCH(QString, suffix);
        QFETCH(QString, reason);
        // Header, names and one second of empty sample lines.
        QStringList names;
        for (int c = 0; c < channels; ++c)
            names << QStringLiteral("C%1").arg(c);
        // Samples equals the frequency, so the file declares exactly one second, made of empty
        // lines.
        const QByteArray text = "Frequency;" + QByteArray::number(frequency) + ";Samples;" + QByteArray::number(frequency) +
                                "\r\n" + names.join(';').toUtf8() + "\r\n" + QByteArray("\r\n").repeated(frequency);
        const QString tdf = dir.filePath("big.tdf");
        QVERIFY(writeBytes(tdf, text));
        const QString edf = dir.filePath(QStringLiteral("big_%1.%2").arg(channels).arg(suffix));
        if (!reason.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("TDFConverter: .*" + reason));
        bool converted = false;
        {
            // Allocations are capped at 256 MiB during the conversion. A refused request throws
            // bad_alloc, which is reported with the largest size asked for.
            krtest::AllocationLimit cap(256 << 20);
            try {
                converted = TDFConverter::convertTDFToEDF(tdf, edf, 1.0);
            } catch (const std::bad_alloc &) {
                QFAIL(qPrintable(QStringLiteral("allocated %1 bytes").arg(krtest::AllocationLimit::largest())));
            }
            // No request may have been refused, even one the converter caught itself.
            QCOMPARE(krtest::AllocationLimit::refused(), 0);
        }
        QCOMPARE(converted, reason.isEmpty());
        if (!converted)
            return;
        EDFReader reader(edf);
        QVERIFY(reader.open());
        QCOMPARE(reader.channelCount(), channels);
        QCOMPARE(reader.samplesInFile(), frequency);
    }

    void destinationNames()
    {
        const QString upper = dir.filePath("REC.EDF");
        QVERIFY(QFile::copy(krtest::dataPath("recx_10s4.edf"), upper));
        // With no destination given, the ".EDF" suffix is replaced by ".tdf".
        QVERIFY(TDFConverter::convertEDFToTDF(upper, QString()));
        QVERIFY(QFile::exists(dir.filePath("REC.tdf")));
        const QString plain = dir.filePath("record.dat");
        QVERIFY(QFile::copy(krtest::dataPath("recx_10s4.edf"), plain));
        // A destination equal to a source without an EDF suffix gets ".tdf" appended.
        QVERIFY(TDFConverter::convertEDFToTDF(plain, plain));
        QVERIFY(QFile::exists(plain + ".tdf"));
        // With no destination, ".tdf" becomes lower-case ".edf".
        QVERIFY(TDFConverter::convertTDFToEDF(dir.filePath("REC.tdf"), QString(), 1.0));
        QVERIFY(QFile::exists(dir.filePath("REC.edf")));
    }

    // The converted record is a new file of its own: whatever a colleague put
    // at the name asked for, in a folder their group shares (her link leading
    // nowhere into his private folder, her empty file open to all, her pipe),
    // is left as it is, nothing is made in his private folder, and nothing is
    // converted.
    void convertedRecordIsMadeNew_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("her link leading nowhere into his private folder") << "link";
        QTest::newRow("her empty file open to all") << "file";
        QTest::newRow("her pipe") << "pipe";
    }
    void convertedRecordIsMadeNew()
    {
        QFETCH(QString, planted);
        if (::geteuid() != 0)
            QSKIP("needs the superuser to act as the colleague");
        QTemporaryDir scene;
        const QString priv = scene.filePath("private");
        const QString shared = scene.filePath("shared");
        QVERIFY(QDir().mkpath(priv) && QDir().mkpath(shared));
        // The private folder is the owner's alone. The shared folder is group-writable with setgid
        // (02775), so new entries take the clinic group.
        QVERIFY(krtest::setOwner(priv, krtest::kOwner, krtest::kOwner, 0700));
        QVERIFY(krtest::setOwner(shared, krtest::kOwner, krtest::kClinicGroup, 02775));
        const QString tdf = makeTdf(scene.filePath("source.tdf"), 2, 10.0, 30);
        const QString edf = shared + "/converted.edf";
        const QByteArray name = QFile::encodeName(edf);
        int reader = -1;
        if (planted == "link") {
            QVERIFY(::symlink(QFile::encodeName(priv + "/new.edf").constData(), name.constData()) == 0);
        } else if (planted == "file") {
            QVERIFY(writeBytes(edf, QByteArray()));
            QVERIFY(::chmod(name.constData(), 0666) == 0);
        } else {
            QVERIFY(::mkfifo(name.constData(), 0666) == 0);
            // Holding the read end open without blocking lets a writer open the FIFO, so any byte
            // the converter writes shows up in the read below.
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(reader >= 0);
        }
        // lchown makes the colleague the owner of the planted entry itself.
        QVERIFY(::lchown(name.constData(), krtest::kColleague, krtest::kClinicGroup) == 0);
        // The snapshot of the whole scene must match afterwards, so no entry may be added or
        // changed anywhere.
        const QMap<QString, QByteArray> before = krtest::folderSnapshot(scene.path());
        struct stat was {};
        QVERIFY(::lstat(name.constData(), &was) == 0);

        const bool converted = TDFConverter::convertTDFToEDF(tdf, edf, 1.0);
        char byte = 0;
        const bool piped = reader >= 0 && ::read(reader, &byte, 1) > 0;
        if (reader >= 0)
            ::close(reader);
        QVERIFY(!converted);
        QVERIFY(!piped);
        QCOMPARE(krtest::folderSnapshot(scene.path()), before);
        struct stat now {};
        QVERIFY(::lstat(name.constData(), &now) == 0);
        // The same inode, size and owner show the entry was neither replaced nor written.
        QCOMPARE(now.st_ino, was.st_ino);
        QCOMPARE(now.st_size, was.st_size);
        QCOMPARE(now.st_uid, was.st_uid);
        QVERIFY(!QFileInfo::exists(priv + "/new.edf"));
    }

    void failures()
    {
        // Missing sources fail in both directions.
        QVERIFY(!TDFConverter::convertEDFToTDF(dir.filePath("none.edf"), dir.filePath("x.tdf")));
        QVERIFY(!TDFConverter::convertTDFToEDF(dir.filePath("none.tdf"), dir.filePath("x.edf"), 1.0));
        const QString junk = dir.filePath("junk.edf");
        QVERIFY(writeBytes(junk, "not an edf file at all"));
        // A source that is not EDF fails and leaves no output file behind.
        QVERIFY(!TDFConverter::convertEDFToTDF(junk, dir.filePath("junk.tdf")));
        QVERIFY(!QFile::exists(dir.filePath("junk.tdf")));
        QVERIFY(!TDFConverter::convertEDFToTDF(krtest::dataPath("recx_10s4.edf"), dir.filePath("no/such/dir/x.tdf")));
        const QString tdf = makeTdf(dir.filePath("ok.tdf"), 1, 10.0, 20);
        // A destination under a regular file cannot be created, so the conversion fails.
        QVERIFY(!TDFConverter::convertTDFToEDF(tdf, tdf + "/x.edf", 1.0));
    }
};

KR_TEST_MAIN(TestTdfConverter)
#include "tst_tdfconverter.moc"
