// The settings of a running virtual device change during a recording (the
// settings page edits VirtualDevices.xml while the device runs). The record
// never takes data that differ from what its header states: a change of the
// generator's rate, channels, signal or parameters, or of the playback file,
// ends the recording whole before it takes effect and says why; the core
// then runs the device as it now is. A change the running device does not
// read leaves the recording going, without a gap in its data.

#include "CoreTestSupport.h"
#include "KrTest.h"

#include "core/RizevuCore.h"
#include "core/virtual/EDFVirtualDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "records/edf/EDFReader.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <functional>

using namespace coretest;

namespace {

// The fixed part of an EDF header as the file states it, and the size the
// file must have for that many data records.
struct EdfHeader
{
    explicit EdfHeader(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        fileSize = file.size();
        const QByteArray head = file.read(256);
        if (head.size() < 256)
            return;
        auto field = [](const QByteArray &bytes, int from, int length) {
            return QString::fromLatin1(bytes.mid(from, length)).trimmed();
        };
        headerBytes = field(head, 184, 8).toLongLong();
        records = field(head, 236, 8).toLongLong();
        recordSeconds = field(head, 244, 8).toDouble();
        signalCount = field(head, 252, 4).toInt();
        const QByteArray signalHeader = file.read(qint64(signalCount) * 256);
        if (signalHeader.size() < signalCount * 256)
            return;
        for (int i = 0; i < signalCount; ++i) {
            const QString label = field(signalHeader, i * 16, 16);
            const int samples = field(signalHeader, signalCount * 216 + i * 8, 8).toInt();
            recordBytes += qint64(samples) * 2;
            if (label == QLatin1String("EDF Annotations"))
                continue;
            labels << label;
            samplesPerRecord << samples;
        }
        read = true;
    }
    // Whole data records only, as many as the header says.
    bool sizeMatches() const { return read && fileSize == headerBytes + records * recordBytes; }
    double seconds() const { return double(records) * recordSeconds; }
    double rate() const { return samplesPerRecord.isEmpty() ? 0 : samplesPerRecord.first() / recordSeconds; }

    bool read = false;
    qint64 fileSize = 0;
    qint64 headerBytes = 0;
    qint64 records = -1;
    double recordSeconds = 0;
    int signalCount = 0;
    qint64 recordBytes = 0;
    QStringList labels;
    QList<int> samplesPerRecord;
};

// The labels of a record with their onsets in ms.
QMap<QString, qint64> labelsOf(const QString &path)
{
    QMap<QString, qint64> labels;
    EDFReader reader(path);
    if (!reader.open())
        return labels;
    QList<edf_annotation_struct> list;
    reader.getAnnotationList(list);
    for (const edf_annotation_struct &a : std::as_const(list))
        labels.insert(QString::fromUtf8(a.annotation), a.onset / 10000);
    reader.close();
    return labels;
}

void ticks(Rig &rig, int count, int ms)
{
    for (int i = 0; i < count; ++i)
        rig.tick(ms);
}

// Starts the playback of the file, or the generator ("ECG", "V5" at 500 Hz);
// the device's rate (360 Hz, the rate of record 100, or 500 Hz), 0 when it
// did not start.
int startDevice(Rig &rig, bool playback, const QString &file)
{
    if (!playback)
        return rig.startGenerator({"ECG", "V5"}, 500) ? 500 : 0;
    rig.settings->setIsEnabled(true);
    rig.settings->setEDFPath(file);
    QCoreApplication::processEvents();
    rig.core->startDeviceSearch();
    DeviceInfo info;
    for (const DeviceInfo &offer : rig.core->getFoundDevices()) {
        if (offer.name == EDFVirtualDevice::deviceName)
            info = offer;
    }
    return rig.core->startDevice(info, {}, -1) ? 360 : 0;
}

using Change = std::function<void(VirtualDevicesSettings *, const QString &otherFile)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class TestDeviceSettings : public QObject
{
    Q_OBJECT

private slots:
    // The generator records "ECG", "V5" at 500 Hz (a sine) or the playback
    // plays record 100 (2 channels at 360 Hz); 3.5 s in, a setting changes.
    void changeEndsTheRecording_data()
    {
        QTest::addColumn<bool>("playback");
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("newRate");
        QTest::addColumn<QStringList>("newChannels");
        const QStringList two{"ECG", "V5"};
        QTest::newRow("generator rate down 500 -> 250 Hz")
            << false << Change([](VirtualDevicesSettings *s, const QString &) { s->setGeneratorSamplingRate(250); })
            << 250 << two;
        QTest::newRow("generator rate up 500 -> 1000 Hz")
            << false << Change([](VirtualDevicesSettings *s, const QString &) { s->setGeneratorSamplingRate(1000); })
            << 1000 << two;
        QTest::newRow("generator channel list shorter")
            << false
            << Change([](VirtualDevicesSettings *s, const QString &) { s->setGeneratorChannelNames("ECG"); })
            << 500 << QStringList{"ECG"};
        QTest::newRow("generator channel list longer")
            << false
            << Change([](VirtualDevicesSettings *s, const QString &) { s->setGeneratorChannelNames("ECG,V5,V6"); })
            << 500 << QStringList{"ECG", "V5", "V6"};
        QTest::newRow("generator channel renamed")
            << false
            << Change([](VirtualDevicesSettings *s, const QString &) { s->setGeneratorChannelNames("ECG,V6"); })
            << 500 << QStringList{"ECG", "V6"};
        QTest::newRow("generator signal")
            << false << Change([](VirtualDevicesSettings *s, const QString &) {
                   s->setSignalType(GeneratorVirtualDevice::ECG);
               }) << 500 << two;
        QTest::newRow("generator amplitude")
            << false << Change([](VirtualDevicesSettings *s, const QString &) { s->setGeneratorAmplitude(100); })
            << 500 << two;
        QTest::newRow("playback file")
            << true << Change([](VirtualDevicesSettings *s, const QString &other) { s->setEDFPath(other); }) << 360
            << QStringList{"MLII", "V5"};
    }
    void changeEndsTheRecording()
    {
        QFETCH(bool, playback);
        QFETCH(Change, change);
        QFETCH(int, newRate);
        QFETCH(QStringList, newChannels);
        Rig rig;
        const QString record100 = krtest::sharedDataPath("mitdb-100/100.edf");
        const QString otherFile = rig.dir.filePath("other.edf");
        QVERIFY(QFile::copy(record100, otherFile));
        const int rate = startDevice(rig, playback, record100);
        QVERIFY(rate > 0);
        const int channels = 2;
        QCOMPARE(rig.core->getCurrentDeviceFrequency(), float(rate));
        rig.tick(50); // starts the device's clock
        ticks(rig, 4, 50);

        const QString base = QDir(rig.dir.path()).filePath("records/r");
        QVERIFY(rig.core->startRecord(base, true));
        const qint64 start = rig.clock.now();
        ticks(rig, 20, 50);
        rig.core->addAnnotation(QStringLiteral("one"), -1, -1);
        ticks(rig, 40, 50);
        rig.core->addAnnotation(QStringLiteral("two"), -1, -1);
        ticks(rig, 10, 50);
        const double recorded = double(rig.clock.now() - start) / 1000.0;

        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        change(rig.settings.get(), otherFile);
        QCoreApplication::processEvents(); // the change reaches the core queued
        QVERIFY(!rig.core->isRecording());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), base + ".edf");
        const QString message = failed.at(0).at(1).toString();
        QCOMPARE(message, QStringLiteral("The recording was stopped because the settings of its device were changed. "
                                         "The record holds everything recorded up to then: ") +
                              QDir::toNativeSeparators(base + ".edf"));

        // The device runs as it now is; a label pressed now stays out.
        ticks(rig, 20, 50);
        rig.core->addAnnotation(QStringLiteral("after"), -1, -1);
        ticks(rig, 10, 50);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(rig.core->getCurrentDeviceFrequency(), float(newRate));
        QCOMPARE(rig.core->getCurrentMontageChannelNames(), newChannels);
        QVERIFY(rig.core->currentDevice());

        const EdfHeader header(base + ".edf");
        QVERIFY(header.read);
        QVERIFY2(header.sizeMatches(), qPrintable(QStringLiteral("%1 records, %2 bytes")
                                                      .arg(header.records)
                                                      .arg(header.fileSize)));
        QCOMPARE(header.rate(), double(rate));
        QCOMPARE(header.labels.size(), channels);
        QVERIFY2(header.seconds() >= recorded - 1.0 && header.seconds() <= recorded,
                 qPrintable(QStringLiteral("%1 s of %2").arg(header.seconds()).arg(recorded)));
        const QMap<QString, qint64> labels = labelsOf(base + ".edf");
        QVERIFY2(labels.contains("one") && labels.contains("two") && !labels.contains("after"),
                 qPrintable(labels.keys().join(", ")));
        for (auto it = labels.cbegin(); it != labels.cend(); ++it)
            QVERIFY2(it.value() >= 0 && double(it.value()) <= header.seconds() * 1000.0, qPrintable(it.key()));
        QCOMPARE(labels.value("one"), 1000);
        QCOMPARE(labels.value("two"), 3000);
        EDFReader reader(base + ".edf");
        QVERIFY(reader.open());
        QCOMPARE(qint64(reader.samplesInFile()), header.records * rate);

        // A recording made now states what the device delivers now.
        const QString next = QDir(rig.dir.path()).filePath("records/next");
        QVERIFY(rig.core->startRecord(next, true));
        ticks(rig, 60, 50);
        rig.core->stopRecord();
        const EdfHeader nextHeader(next + ".edf");
        QVERIFY(nextHeader.sizeMatches());
        QCOMPARE(nextHeader.rate(), double(newRate));
        QCOMPARE(nextHeader.labels, newChannels);
        QVERIFY2(nextHeader.seconds() >= 2.0 && nextHeader.seconds() <= 3.0,
                 qPrintable(QString::number(nextHeader.seconds())));
    }

    // Changes the running device does not read: the recording goes on, and
    // its data have no gap (the generator's clock is not restarted).
    void otherChangeKeepsTheRecording_data()
    {
        QTest::addColumn<bool>("playback");
        QTest::addColumn<Change>("change");
        QTest::newRow("playback file, the generator records")
            << false << Change([](VirtualDevicesSettings *s, const QString &other) { s->setEDFPath(other); });
        QTest::newRow("channel list spelled with blanks")
            << false
            << Change([](VirtualDevicesSettings *s, const QString &) { s->setGeneratorChannelNames(" ECG , V5 "); });
        QTest::newRow("virtual devices no longer offered")
            << false << Change([](VirtualDevicesSettings *s, const QString &) { s->setIsEnabled(false); });
        QTest::newRow("generator rate, the playback records")
            << true << Change([](VirtualDevicesSettings *s, const QString &) { s->setGeneratorSamplingRate(250); });
    }
    void otherChangeKeepsTheRecording()
    {
        QFETCH(bool, playback);
        QFETCH(Change, change);
        Rig rig;
        const QString record100 = krtest::sharedDataPath("mitdb-100/100.edf");
        const int rate = startDevice(rig, playback, record100);
        QVERIFY(rate > 0);
        rig.tick(50);
        ticks(rig, 4, 50);
        const QString base = QDir(rig.dir.path()).filePath("records/r");
        QVERIFY(rig.core->startRecord(base, true));
        ticks(rig, 40, 50);
        QSignalSpy failed(rig.core.get(), &RizevuCore::recordFailed);
        change(rig.settings.get(), record100);
        QCoreApplication::processEvents();
        ticks(rig, 40, 50);
        QVERIFY(rig.core->isRecording());
        rig.core->stopRecord();
        QCOMPARE(failed.size(), 0);
        // 80 ticks of 50 ms: four whole seconds.
        const EdfHeader header(base + ".edf");
        QVERIFY(header.sizeMatches());
        QCOMPARE(header.rate(), double(rate));
        QCOMPARE(header.records, qint64(4));
    }
};

KR_TEST_MAIN(TestDeviceSettings)
#include "tst_devicesettings.moc"
