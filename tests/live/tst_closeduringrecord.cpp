// Closing the program while it records: the main window with the real
// device page is closed and destroyed as main() does after the event loop,
// and the record it was writing is complete up to that moment. A termination
// signal (logout, shutdown, `kill`, Ctrl+C, a closed terminal) closes the
// window the same way.

#include "KrEdfBytes.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "PageRig.h"

#include "app/AmbrelStartup.h"
#include "app/PostProcessingSettings.h"
#include "app/window/CorvaneMainWindow.h"
#include "core/RizevuCore.h"
#include "live/PageDevice.h"
#include "records/edf/EDFReader.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <csignal>

using pagetest::PageRig;

class TestCloseDuringRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { krtest::installLook(); }

    void closeAndDestroyWhileRecording()
    {
        PageRig rig;
        QVERIFY(rig.runGenerator());
        rig.page()->patientNameEdit()->setText(QStringLiteral("Sidorov"));
        QVERIFY(rig.clickRecord());
        const QString base = rig.core()->lastRecordFileName();
        const int rate = int(rig.core()->getCurrentDeviceFrequency());
        const int channels = int(rig.core()->getCurrentMontageChannelNames().size());
        QTest::qWait(2500);
        const float written = rig.core()->currentRecordDuration();
        QVERIFY(written >= 1.0f);

        // The loop ends once the window is closed; then main() destroys it.
        rig.window->close();
        QCoreApplication::processEvents();
        CorvaneMainWindow *window = std::exchange(rig.window, nullptr);
        rig.model.release(); // the window owns the model
        delete window;
        QCoreApplication::processEvents();

        EDFReader reader(base + QStringLiteral(".edf"));
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QCOMPARE(reader.channelCount(), channels);
        QCOMPARE(int(reader.samplingRate()), rate);
        QVERIFY2(reader.durationSeconds() >= written, qPrintable(QString::number(reader.durationSeconds())));
        QVERIFY(reader.durationSeconds() < written + 2.0);
        // The data are the generator's ECG, not an empty file of zeros.
        const QList<float> samples = reader.getChannelDataFloat(0, 0, reader.samplesInFile());
        QVERIFY(*std::max_element(samples.cbegin(), samples.cend()) -
                    *std::min_element(samples.cbegin(), samples.cend()) >
                100.0f);
        reader.close();

        PostProcessingSettings sidecar(base + QStringLiteral(".edf.settings"));
        sidecar.reload();
        QCOMPARE(sidecar.getPatientName(), QStringLiteral("Sidorov"));

        if (!krtest::havePython())
            QSKIP("python3 is missing");
        const QJsonObject edf =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_recx.py", {"edf", base + ".edf"})).object();
        QCOMPARE(edf["channels"].toArray().size(), channels);
        QCOMPARE(edf["n_times"].toInt(), reader.samplesInFile());
    }

    // The window is closed by the signal, then destroyed as main() does when
    // the loop has ended: the record is whole (its header counts the data
    // records the file holds), its labels are inside the EDF file, the
    // sidecar holds the subject and the log the stop.
    void terminationSignalWhileRecording_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalWhileRecording()
    {
        QFETCH(int, number);
        PageRig rig;
        QVERIFY(AmbrelStartup::closeOnTerminationSignals(rig.window));
        QVERIFY(rig.runGenerator());
        rig.page()->patientNameEdit()->setText(QStringLiteral("Petrova"));
        QVERIFY(rig.clickRecord());
        const QString base = rig.core()->lastRecordFileName();
        const QString edf = base + QStringLiteral(".edf");
        const int rate = int(rig.core()->getCurrentDeviceFrequency());
        const int channels = int(rig.core()->getCurrentMontageChannelNames().size());
        QTest::qWait(1200);
        rig.core()->addAnnotation(QStringLiteral("first label"), -1, -1);
        QTest::qWait(1000);
        rig.core()->addAnnotation(QStringLiteral("second label"), -1, -1);
        QTest::qWait(1000);
        const float written = rig.core()->currentRecordDuration();
        QVERIFY(written >= 2.0f);

        QCOMPARE(::raise(number), 0);
        QTRY_VERIFY(!rig.window->isVisible());
        // Still caught: a signal that follows does not cut the closing.
        for (int s : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction current = {};
            QCOMPARE(sigaction(s, nullptr, &current), 0);
            QVERIFY(current.sa_handler != SIG_DFL);
        }
        CorvaneMainWindow *window = std::exchange(rig.window, nullptr);
        rig.model.release(); // the window owns the model
        delete window;
        QCoreApplication::processEvents();

        // The header: rate, channels and as many data records as the file holds.
        const krtest::EdfSize size = krtest::edfSize(edf);
        QVERIFY2(size.records >= qint64(written) && size.expectedBytes == QFileInfo(edf).size(),
                 qPrintable(QStringLiteral("%1 records, %2 bytes").arg(size.records).arg(QFileInfo(edf).size())));

        EDFReader reader(edf);
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        QCOMPARE(reader.channelCount(), channels);
        QCOMPARE(int(reader.samplingRate()), rate);
        QCOMPARE(qint64(reader.samplesInFile()), size.records * rate);
        QList<edf_annotation_struct> labels;
        reader.getAnnotationList(labels);
        QStringList texts;
        for (const edf_annotation_struct &a : std::as_const(labels)) {
            texts << QString::fromUtf8(a.annotation);
            QVERIFY(a.onset >= 0 && a.onset / 10000 <= size.records * 1000);
        }
        reader.close();
        QVERIFY2(texts.contains(QStringLiteral("first label")) && texts.contains(QStringLiteral("second label")),
                 qPrintable(texts.join(", ")));

        PostProcessingSettings sidecar(edf + QStringLiteral(".settings"));
        sidecar.reload();
        QCOMPARE(sidecar.getPatientName(), QStringLiteral("Petrova"));

        QFile log(base + QStringLiteral(".log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QVERIFY(lines.size() >= 2);
        QVERIFY2(lines.at(lines.size() - 2).contains("\tStopRecord\t"), lines.at(lines.size() - 2).constData());
    }

    // What the user enters during a recording is on the disk within about a
    // second, while the recording still runs, as another program reads it:
    // a program that ends then without closing the recording (killed, its
    // display gone, a power cut) leaves it. The EDF header counts the
    // records of the last seconds meanwhile.
    void enteredReachesTheDiskWhileRecording_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("subject typed before the start") << "subject before";
        QTest::newRow("subject typed during the recording") << "subject";
        QTest::newRow("comment typed during the recording") << "comment";
        QTest::newRow("label fired") << "label";
    }
    void enteredReachesTheDiskWhileRecording()
    {
        QFETCH(QString, entry);
        PageRig rig;
        QVERIFY(rig.runGenerator());
        if (entry == "subject before")
            rig.page()->patientNameEdit()->setText(QStringLiteral("Ivanova"));
        QVERIFY(rig.clickRecord());
        const QString edf = rig.core()->lastRecordFileName() + QStringLiteral(".edf");
        QTest::qWait(1500);
        if (entry == "subject")
            QTest::keyClicks(rig.page()->patientNameEdit(), QStringLiteral("Ivanova"));
        else if (entry == "comment")
            QTest::keyClicks(rig.page()->patientCommentEdit(), QStringLiteral("after the stairs"));
        else if (entry == "label")
            rig.core()->addAnnotation(QStringLiteral("a label"), -1, -1);
        QElapsedTimer clock;
        clock.start();
        auto onDisk = [&] {
            if (entry == "label") {
                EDFReader reader(edf);
                if (!reader.open())
                    return false;
                QList<edf_annotation_struct> labels;
                reader.getAnnotationList(labels);
                return labels.size() == 1 && QByteArray(labels.first().annotation) == "a label";
            }
            PostProcessingSettings sidecar(edf + QStringLiteral(".settings"));
            sidecar.reload();
            return entry == "comment" ? sidecar.getPatientComment() == QStringLiteral("after the stairs")
                                      : sidecar.getPatientName() == QStringLiteral("Ivanova");
        };
        while (!onDisk() && clock.elapsed() < 2000)
            QTest::qWait(50);
        QVERIFY2(onDisk(), qPrintable(QStringLiteral("not on the disk after %1 ms").arg(clock.elapsed())));
        QVERIFY(rig.core()->isRecording());
        QVERIFY2(krtest::edfSize(edf).records >= 1, qPrintable(QString::number(krtest::edfSize(edf).records)));
        if (entry == "subject")
            QVERIFY(krtest::saveScreenshots(rig.window, QStringLiteral("device-page-recording-subject")));
    }
};

KR_TEST_MAIN(TestCloseDuringRecord)
#include "tst_closeduringrecord.moc"
