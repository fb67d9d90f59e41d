// Closing the program while it records: the main window with the real
// device page is closed and destroyed as main() does after the event loop,
// and the record it was writing is complete up to that moment.

#include "KrTest.h"
#include "KrUiTest.h"
#include "PageRig.h"

#include "app/PostProcessingSettings.h"
#include "app/window/CorvaneMainWindow.h"
#include "core/RizevuCore.h"
#include "live/PageDevice.h"
#include "records/edf/EDFReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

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
};

KR_TEST_MAIN(TestCloseDuringRecord)
#include "tst_closeduringrecord.moc"
