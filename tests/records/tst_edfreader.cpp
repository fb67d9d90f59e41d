#include "EdfTestUtil.h"
#include "FileBytes.h"
#include "KrTest.h"
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>

namespace {

float ramp(int channel, int k)
{
    return float((k % 700) * (channel == 0 ? 1 : -2));
}

// A recording of 3 s (2 channels, 250 Hz) whose process died before it closed
// the file: the header still says -1 data records, and the file ends after
// `keepRecords` whole records and `tailBytes` bytes of the next one.
QString unfinishedFile(const QTemporaryDir &dir, const QString &suffix, int keepRecords, int tailBytes)
{
    const QString path = dir.filePath("unfinished" + suffix);
    EDFWriter writer(path, {"A", "B"}, 250);
    writer.writeData(edftest::block(2, 0, 750, ramp));
    writer.close();
    QByteArray bytes = recordstest::readAll(path);
    const int header = bytes.mid(184, 8).trimmed().toInt();
    const int record = (int(bytes.size()) - header) / 3;
    bytes.replace(236, 8, "-1      ");
    bytes.truncate(header + keepRecords * record + tailBytes);
    recordstest::writeBytes(path, bytes);
    return path;
}

} // namespace

class TestEDFReader : public QObject
{
    Q_OBJECT
private slots:
    void mitdbRecord()
    {
        const QString path = krtest::sharedDataPath("mitdb-100/100.edf");
        if (!QFile::exists(path))
            QSKIP("shared recording missing");
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.channelCount(), 2);
        QCOMPARE(r.getChannelNames(), (QStringList{"MLII", "V5"}));
        QCOMPARE(r.samplingRate(), 360.0f);
        QCOMPARE(r.samplesInFile(), 1805 * 360);
        QCOMPARE(r.durationSeconds(), 1805.0);
        QCOMPARE(r.physicalDimension(), QStringLiteral("uV"));
        QCOMPARE(r.infoShort(), QStringLiteral("30:05, 2ch, 360.00Hz"));
        // Reads anywhere in the file equal the library's own physical values, negated.
        const QList<double> mid = r.getChannelData(1, 300000, 64);
        QVERIFY(r.close()); // the library opens a file only once
        EdfLib::HeaderPtr h = EdfLib::newHeader();
        QCOMPARE(EdfLib::openRead(path, h.get(), false), 0);
        std::vector<double> direct(64);
        EdfLib::seek(h->handle, 1, 300000);
        QCOMPARE(EdfLib::readPhysical(h->handle, 1, 64, direct.data()), 64);
        EdfLib::closeFile(h->handle);
        for (int k = 0; k < 64; ++k)
            QCOMPARE(mid[k], -direct[size_t(k)]);
    }

    void subSecondStartAndAnnotations()
    {
        EDFReader r(krtest::dataPath("subsecond.edf"));
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        QCOMPARE(r.startTime(), QDateTime(QDate(2024, 2, 1), QTime(10, 0, 0, 500)));
        QCOMPARE(r.getChannelNames(), (QStringList{"ECG", "Omega"}));
        QCOMPARE(r.samplingRate(), 250.0f);
        QCOMPARE(r.durationSeconds(), 4.0);
        QCOMPARE(r.infoShort(), QStringLiteral("00:04, 2ch, 250.00Hz"));
        const QMap<long long, QString> ann = r.getAnnotations();
        QCOMPARE(ann.size(), 2);
        QCOMPARE(ann.value(1250), QStringLiteral("Start"));
        QCOMPARE(ann.value(2000), QStringLiteral("Second"));
        // The second notch keeps its own key.
        const QMap<QString, float> pf = r.getPrefilters();
        QCOMPARE(pf.value("HP"), 0.5f);
        QCOMPARE(pf.value("LP"), 40.0f);
        QCOMPARE(pf.value("BS"), 50.0f);
        QCOMPARE(pf.value("BS2"), 60.0f);
        const QList<float> ecg = r.getChannelDataFloat(0, 290, 20);
        const QList<float> omega = r.getChannelDataFloat(1, 290, 20);
        for (int k = 0; k < 20; ++k) {
            QCOMPARE(ecg[k], -float((290 + k) % 100));
            QCOMPARE(omega[k], float((290 + k) % 100));
        }
    }

    void montageOfTheFile()
    {
        EDFReader r(krtest::dataPath("subsecond.edf"));
        QSharedPointer<Montage> m = r.getFileMontage();
        QVERIFY(m);
        QCOMPARE(m->size(), 0);
        QVERIFY(r.open());
        QCOMPARE(m->size(), 2);
        QCOMPARE(m->getCurrentSampleFreq(), 250.0f);
        QCOMPARE((*m)[1]->getName(), QStringLiteral("Omega"));
        QCOMPARE((*m)[1]->getIndex(), 1);
        QCOMPARE((*m)[0]->getChannelType(), EEG);
        QVERIFY(r.close());
        QCOMPARE(m->size(), 0);
    }

    void readsPastTheEndArePadded()
    {
        EDFReader r(krtest::dataPath("padding.edf"));
        QVERIFY(r.open());
        QCOMPARE(r.samplesInFile(), 10000);
        r.getChannelDataFloat(0, 100, 100); // fills the shared read buffer
        const QList<float> tail = r.getChannelDataFloat(0, 9950, 100);
        QCOMPARE(tail.size(), 100);
        for (int k = 0; k < 50; ++k)
            QCOMPARE(tail[k], -float(9950 + k));
        for (int k = 50; k < 100; ++k)
            QCOMPARE(tail[k], 0.0f);
        const QList<double> beyond = r.getChannelData(0, 20000, 5);
        QCOMPARE(beyond, QList<double>(5, 0.0));

        std::vector<double> out(100, 7.0);
        QCOMPARE(r.getChannelBuffData(0, 9950, 100, out.data()), 0);
        QCOMPARE(out[0], -9950.0);
        QCOMPARE(out[49], -9999.0);
        QCOMPARE(out[50], 7.0); // left as the caller had it
        QCOMPARE(r.getChannelBuffData(1, 0, 10, out.data()), -2);
        std::vector<double> all(20, 0.0);
        QCOMPARE(r.getBuffData(5, 20, all.data()), 0);
        QCOMPARE(all[0], -5.0);
        QCOMPARE(r.getChannelData(3, 0, 2), QList<double>(2, 0.0)); // no such channel
    }

    void plainEdf()
    {
        EDFReader r(krtest::dataPath("plain.edf"));
        QVERIFY(r.open());
        QCOMPARE(r.getPatientName(), QStringLiteral("Patient One"));
        QCOMPARE(r.getChannelName(0), QStringLiteral("Lead I"));
        QCOMPARE(r.getPrefilters(), (QMap<QString, float>{{QString(), 0.0f}}));
        // 2 uV per digital step.
        QCOMPARE(r.getChannelData(0, 12, 3), (QList<double>{-24, -26, -28}));
        PatientInfo info;
        QVERIFY(r.getPatientInfo(info));
        QCOMPARE(info.sex, -1); // no sex in a plain EDF header
        QVERIFY(r.infoFull().contains(QStringLiteral("Subject:       Patient One")));
    }

    void sameMillisecondKeepsTheLater()
    {
        EDFReader r(krtest::dataPath("samems.edf"));
        QVERIFY(r.open());
        QList<edf_annotation_struct> list;
        r.getAnnotationList(list);
        QCOMPARE(list.size(), 2);
        const QMap<long long, QString> ann = r.getAnnotations();
        QCOMPARE(ann.size(), 1);
        QCOMPARE(ann.value(1234), QStringLiteral("second"));
    }

    // Every file the reader cannot read faithfully is refused with a reason.
    void refused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "no-such-file.edf" << "does not exist";
        QTest::newRow("EDF+D") << "discontinuous.edf" << "discontinuous";
        QTest::newRow("mixed rates") << "mixedrates.edf" << "different sampling rates";
        QTest::newRow("record duration 0") << "corrupt/duration0.edf" << "format";
        QTest::newRow("negative record duration") << "corrupt/durationneg.edf" << "format";
        QTest::newRow("huge record count") << "corrupt/hugecount.edf" << "format";
        QTest::newRow("zero signals") << "corrupt/zerosignals.edf" << "format";
        QTest::newRow("huge signal count") << "corrupt/hugesignals.edf" << "format";
        QTest::newRow("count not a number") << "corrupt/textcount.edf" << "format";
        QTest::newRow("short header") << "corrupt/shortheader.edf" << "read error";
        QTest::newRow("short signal header") << "corrupt/shortsignalheader.edf" << "read error";
        QTest::newRow("short data") << "corrupt/shortdata.edf" << "format";
        QTest::newRow("empty") << "corrupt/empty.edf" << "read error";
        QTest::newRow("garbage") << "corrupt/garbage.edf" << "format";
        QTest::newRow("zero samples per record") << "corrupt/zerosamples.edf" << "format";
        QTest::newRow("digital range swapped") << "corrupt/digitalswap.edf" << "format";
        QTest::newRow("annotations only") << "corrupt/annotationsonly.edf" << "no signals";
    }
    void refused()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        EDFReader r(krtest::dataPath(file));
        QVERIFY(!r.open());
        QVERIFY(!r.isFileOpened());
        QVERIFY(r.openResult() < 0);
        QVERIFY2(r.errorString().contains(reason), qPrintable(r.errorString()));
        QCOMPARE(r.handle(), -1);
        QCOMPARE(r.channelCount(), 0);
        QVERIFY(r.getAnnotations().isEmpty());
        QCOMPARE(r.getChannelData(0, 0, 3), QList<double>(3, 0.0));
        double out[3] = {};
        QCOMPARE(r.getBuffData(0, 3, out), -2);
        QVERIFY(!r.close());
        // The library has no file left open for it.
        QCOMPARE(edflib_get_number_of_open_files(), 0);
    }

    // A recording that was never finished (its header says -1 data records) is
    // read through a repaired copy holding its whole data records; the file
    // itself is never changed. Without a whole record it is refused.
    void unfinishedRecordings_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("keepRecords");
        QTest::addColumn<int>("tailBytes");
        QTest::addColumn<int>("records"); // read; 0: refused
        QTest::newRow("EDF, cut inside a record") << ".edf" << 2 << 700 << 2;
        QTest::newRow("EDF, cut after a record") << ".edf" << 3 << 0 << 3;
        QTest::newRow("BDF, cut inside a record") << ".raw.bdf" << 1 << 5 << 1;
        QTest::newRow("header only") << ".edf" << 0 << 0 << 0;
        QTest::newRow("part of the first record") << ".edf" << 0 << 999 << 0;
    }
    void unfinishedRecordings()
    {
        QFETCH(QString, suffix);
        QFETCH(int, keepRecords);
        QFETCH(int, tailBytes);
        QFETCH(int, records);
        QTemporaryDir dir;
        const QString path = unfinishedFile(dir, suffix, keepRecords, tailBytes);
        const QByteArray before = recordstest::readAll(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        QString copy;
        {
            EDFReader r(path);
            if (records == 0) {
                QVERIFY(!r.open());
                QVERIFY2(r.errorString().contains("format"), qPrintable(r.errorString()));
                QVERIFY(r.repairedCopyPath().isEmpty());
            } else {
                QVERIFY2(r.open(), qPrintable(r.errorString()));
                QVERIFY2(r.errorString().contains("not finished"), qPrintable(r.errorString()));
                copy = r.repairedCopyPath();
                QVERIFY(QFileInfo::exists(copy));
                QVERIFY(!copy.startsWith(dir.path()));
                QCOMPARE(r.getChannelNames(), (QStringList{"A", "B"}));
                QCOMPARE(r.samplingRate(), 250.0f);
                QCOMPARE(r.samplesInFile(), records * 250);
                QCOMPARE(r.durationSeconds(), double(records));
                for (int c = 0; c < 2; ++c) {
                    const QList<float> got = r.getChannelDataFloat(unsigned(c), 0, records * 250);
                    for (int k = 0; k < records * 250; ++k) // BDF steps are 0.048 uV, EDF steps 1 uV
                        QVERIFY2(std::abs(got.at(k) - ramp(c, k)) < 0.05f,
                                 qPrintable(QString("%1 %2: %3").arg(c).arg(k).arg(got.at(k))));
                }
            }
        }
        QCOMPARE(recordstest::readAll(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        if (!copy.isEmpty())
            QVERIFY(!QFileInfo::exists(copy)); // gone with the reader
        QCOMPARE(edflib_get_number_of_open_files(), 0);
    }

    // The same for a file of another writer (one signal at 10 Hz, 3 records).
    void unfinishedFileOfAnotherWriter()
    {
        EDFReader r(krtest::dataPath("corrupt/countminus1.edf"));
        QVERIFY2(r.open(), qPrintable(r.errorString()));
        QCOMPARE(r.samplesInFile(), 30);
        QCOMPARE(r.samplingRate(), 10.0f);
    }

    // Mutated headers and cut files never crash the reader: it refuses them or
    // reads what they hold.
    void mutatedFilesDoNotCrash()
    {
        QFile base(krtest::dataPath("subsecond.edf"));
        QVERIFY(base.open(QIODevice::ReadOnly));
        const QByteArray valid = base.readAll();
        QTemporaryDir dir;
        const QString path = dir.path() + "/mutated.edf";
        QRandomGenerator rng(20240305);
        const char digits[] = "0123456789 -.+eE";
        int opened = 0;
        for (int round = 0; round < 400; ++round) {
            QByteArray data = valid;
            const int edits = 1 + int(rng.bounded(4));
            for (int e = 0; e < edits; ++e) {
                const int at = int(rng.bounded(qint64(768))); // main and signal headers
                data[at] = rng.bounded(2) ? digits[rng.bounded(int(sizeof(digits) - 1))] : char(rng.bounded(256));
            }
            if (round % 5 == 0)
                data.truncate(int(rng.bounded(qint64(data.size()))));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(data);
            f.close();
            EDFReader r(path);
            if (r.open()) {
                ++opened;
                QVERIFY(r.channelCount() > 0);
                for (int c = 0; c < r.channelCount(); ++c)
                    r.getChannelDataFloat(unsigned(c), 0, 300);
                r.getAnnotations();
                r.infoFull();
                QVERIFY(r.close());
            } else {
                QVERIFY(!r.errorString().isEmpty());
            }
            QCOMPARE(edflib_get_number_of_open_files(), 0);
        }
        QVERIFY(opened > 0); // some mutations leave a readable file
    }

    void validCorruptBase()
    {
        EDFReader r(krtest::dataPath("corrupt/valid.edf"));
        QVERIFY(r.open());
        QCOMPARE(r.samplesInFile(), 30);
    }

    void afterClose()
    {
        EDFReader r(krtest::dataPath("subsecond.edf"));
        QVERIFY(r.open());
        QVERIFY(r.open()); // already open
        QVERIFY(r.header());
        QCOMPARE(r.getChannelDataFloat(0, 0, 2).size(), 2);
        QVERIFY(r.close());
        // The library's header goes with the file; the values taken from it stay.
        QVERIFY(!r.header());
        QCOMPARE(r.samplingRate(), 250.0f);
        QCOMPARE(r.getChannelNames(), (QStringList{QString(), QString()}));
        QCOMPARE(r.getChannelName(0), QString());
        QCOMPARE(r.channelCount(), 2);
        QCOMPARE(r.getChannelDataFloat(0, 0, 2), QList<float>(2, 0.0f));
        QVERIFY(!r.close());
    }

    void prefilterParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<float>>("values");
        QTest::newRow("recording") << "BS:50.0Hz HP:0.5Hz LP:40.0Hz" << QStringList{"BS", "HP", "LP"}
                                   << QList<float>{50, 0.5f, 40};
        QTest::newRow("raw") << "0" << QStringList{""} << QList<float>{0};
        QTest::newRow("empty") << "" << QStringList{} << QList<float>{};
        QTest::newRow("second notch apart") << "BS:50.0Hz BS2:60.0Hz" << QStringList{"BS", "BS2"}
                                            << QList<float>{50, 60};
        QTest::newRow("later wins") << "LP:40.0Hz LP:35.0Hz" << QStringList{"LP"} << QList<float>{35};
    }
    void prefilterParsing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QList<float>, values);
        const QMap<QString, float> map = EDFReader::parsePrefilter(text);
        QCOMPARE(map.keys(), keys);
        QCOMPARE(map.values(), values);
    }

    void infoTexts()
    {
        QCOMPARE(EDFReader::timeToText(65.5, false), QStringLiteral("01:05"));
        QCOMPARE(EDFReader::timeToText(65.5, true), QStringLiteral("01:05.500"));
        QCOMPARE(EDFReader::timeToText(3725, false), QStringLiteral("01:02:05"));
        QCOMPARE(EDFReader::alignedText({}, ":"), QString());
        QCOMPARE(EDFReader::alignedText({{"a", "1"}, {"bbb", "2"}}, ":"), QStringLiteral("a:   1\r\nbbb: 2"));

        EDFReader r(krtest::dataPath("subsecond.edf"));
        QVERIFY(r.open());
        const QStringList lines = r.infoFull().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("Channels:      2"));
        QCOMPARE(lines[1], QStringLiteral("Duration:      00:04"));
        QCOMPARE(lines[2], QStringLiteral("Sampling rate: 250.00Hz"));
        QCOMPARE(lines[3], QStringLiteral("Start time:    2024/02/01 10:00:00"));
        QCOMPARE(lines[4], QStringLiteral("Subject:"));
    }

    void fileInfo()
    {
        const EDFFileInfo ok = EDFReader::fileInfo(krtest::dataPath("subsecond.edf"));
        QVERIFY(ok.exists);
        QCOMPARE(ok.channelCount, 2);
        QCOMPARE(ok.samplingRate, 250.0f);
        QCOMPARE(ok.durationSeconds, 4.0f);
        QCOMPARE(ok.physicalDimension, QStringLiteral("uV"));
        const EDFFileInfo bad = EDFReader::fileInfo(krtest::dataPath("discontinuous.edf"));
        QVERIFY(bad.exists);
        QCOMPARE(bad.channelCount, 0);
        QVERIFY(!bad.startTime.isValid());
        QVERIFY(!EDFReader::fileInfo(krtest::dataPath("none.edf")).exists);
    }

    void writtenFileReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/rt.edf";
        EDFWriter w(path, QStringList{"A", "B"}, 250);
        QList<QList<float>> data(2);
        for (int k = 0; k < 250 * 65; ++k) {
            data[0].append(100.0f);
            data[1].append(float(k % 1000) - 500.0f);
        }
        w.writeData(data);
        QVERIFY(w.close());
        EDFReader r(path);
        QVERIFY(r.open());
        QCOMPARE(r.infoShort(), QStringLiteral("01:05, 2ch, 250.00Hz"));
        QCOMPARE(r.getChannelDataFloat(0, 1000, 1), QList<float>{100.0f});
        QCOMPARE(r.getChannelDataFloat(1, 1234, 2), (QList<float>{-266.0f, -265.0f}));
        QCOMPARE(r.getPrefilters(), (QMap<QString, float>{{QString(), 0.0f}}));
    }
};

KR_TEST_MAIN(TestEDFReader)
#include "tst_edfreader.moc"
