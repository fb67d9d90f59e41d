// Lifetime of the analysis model: what it writes to the sidecar and when,
// filtered copies of its record, reading only, repeated reloads, segments
// and offsets, and the HRV bands of its template.

#include "AnalysisTestUtil.h"
#include "KrFileFaults.h"
#include "KrTest.h"
#include "ScriptedDialogs.h"

#include "analysis/Experiment.h"
#include "app/CorvaneModel.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "FakeBle.h"
#include "foundation/LanguageContext.h"
#include "foundation/settings/AbstractMetaDescriptor.h"
#include "records/providers/EDFDataProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using analysistest::sha256;

class TestExperimentLife : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString source; // two minutes, two channels, 250 Hz, with its peaks in its sidecar

    QString freshRecord(const QString &name)
    {
        const QString path = analysistest::copyFile(source, dir.filePath(name));
        if (path.isEmpty())
            qFatal("cannot copy the record");
        return path;
    }

    // A sidecar as the program writes it when a recording stops.
    static void writeRecordingSidecar(const QString &record, float hpf = 0.0f, float scale = 1.0f)
    {
        PostProcessingSettings s(record + ".settings");
        s.setPatientName("Subject");
        s.setHPF(hpf);
        s.setScale(scale);
        s.save();
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(LanguageContext::setLanguage("en_US"), QStringLiteral("en_US"));
        source = dir.filePath("source.edf");
        QVERIFY(analysistest::writeSyntheticRecord(source, 250, 120, 2));
    }

    // A model that is never reloaded writes nothing, whatever it is used for.
    void neverReloadedWritesNothing()
    {
        const QString record = freshRecord("plain.edf");
        writeRecordingSidecar(record);
        const QByteArray before = sha256(record + ".settings");
        {
            Experiment e(record);
            QCOMPARE(e.bands().size(), 5);
            e.recalculate(AmbrelCommon::BPM);
        }
        QCOMPARE(sha256(record + ".settings"), before);

        const QString missing = dir.filePath("missing.edf");
        analysistest::writeAll(missing + ".settings", analysistest::readAll(record + ".settings"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("INVALID FILE"));
        {
            Experiment e(missing); // a record that cannot be read: reloaded, but no reaction
            QVERIFY(e.reload());
            QCOMPARE(e.getPatientName(), QStringLiteral("Subject"));
            QVERIFY(e.segments().isEmpty());
            QVERIFY(e.rPeaks().isEmpty());
        }
        QCOMPARE(sha256(missing + ".settings"), before);
    }

    // A reloaded model detects once and, when released, writes the default
    // segment and the analysis keys under its own root element.
    void reloadedWritesDefaultSegment()
    {
        const QString record = freshRecord("fresh.edf");
        writeRecordingSidecar(record);
        QVERIFY(analysistest::readAll(record + ".settings").contains("<PostProcessingSettings>"));
        {
            Experiment e(record);
            QVERIFY(e.reload());
            QCOMPARE(e.segments(), (QList<Segment>{{"Segment 1", 0}}));
            QCOMPARE(e.getRRDetector(), Experiment::ECG);
            QVERIFY(e.getSegmentsData().isEmpty()); // written on release
        }
        const QByteArray file = analysistest::readAll(record + ".settings");
        QVERIFY(file.contains("<Experiment>"));
        QVERIFY(file.contains("<SegmentsData>Segment 1:0\n</SegmentsData>"));
        QVERIFY(file.contains("<RRDetector>ECG</RRDetector>"));
        QVERIFY(file.contains("<PatientName>Subject</PatientName>"));
        Experiment back(record, Experiment::Access::ReadOnly);
        QVERIFY(back.reload());
        QVERIFY(back.rPeaks().size() > 100);
        QCOMPARE(back.getSegmentsData(), QStringLiteral("Segment 1:0\n"));
    }

    // Two models on one filtered record each read their own filtered copy
    // and leave no temporary file behind.
    void twoModelsOnOneFilteredRecord()
    {
        const QString record = freshRecord("shared.edf");
        writeRecordingSidecar(record, 0.0f, 2.0f);
        EDFDataProvider plain(record);
        const QList<float> raw = plain.getSingleChannelDataSamples(0, 0, 500);
        {
            auto a = std::make_unique<Experiment>(record);
            auto b = std::make_unique<Experiment>(record);
            QVERIFY(a->reload());
            QVERIFY(b->reload());
            QVERIFY(!a->dataProvider()->copyPath().isEmpty());
            QVERIFY(a->dataProvider()->copyPath() != b->dataProvider()->copyPath());
            QCOMPARE(analysistest::temporaryCopies(dir.path()).size(), 2);
            b->setScale(-3.0f);
            const QList<float> va = a->dataProvider()->getSingleChannelDataSamples(0, 0, 500);
            const QList<float> vb = b->dataProvider()->getSingleChannelDataSamples(0, 0, 500);
            for (int k = 0; k < 500; k += 7) {
                QVERIFY(qAbs(va.at(k) - 2 * raw.at(k)) <= 1.0f);
                QVERIFY(qAbs(vb.at(k) + 3 * raw.at(k)) <= 1.5f);
            }
            a.reset();
            QCOMPARE(analysistest::temporaryCopies(dir.path()).size(), 1);
            QCOMPARE(b->dataProvider()->getSingleChannelDataSamples(0, 10, 11).value(0), vb.at(10));
        }
        QCOMPARE(analysistest::temporaryCopies(dir.path()), QStringList());
    }

    // Reading only: no filtered copy, no detection, no write, no message.
    void readOnlyChangesNothing()
    {
        const QString record = freshRecord("readonly.edf");
        writeRecordingSidecar(record, 0.5f, 2.0f);
        const QByteArray before = sha256(record + ".settings");
        {
            Experiment e(record, Experiment::Access::ReadOnly);
            QVERIFY(e.isReadOnly());
            QVERIFY(e.reload());
            QCOMPARE(e.getHPF(), 0.5f);
            QVERIFY(e.dataProvider()->copyPath().isEmpty());
            QVERIFY(e.rPeaks().isEmpty());
            QCOMPARE(e.segments(), (QList<Segment>{{"Segment 1", 0}}));
            e.setPatientComment("not saved");
            e.setChannelIndex(2);
            e.setRRDetector(Experiment::PeakDetector);
            QVERIFY(e.rPeaks().isEmpty());
            e.saveRRDataAndSegments();
        }
        QCOMPARE(sha256(record + ".settings"), before);
        QCOMPARE(analysistest::temporaryCopies(dir.path()), QStringList());
    }

    // The stored segments of a record no model has open: the edit is written
    // at once with nothing else of the sidecar changed and no filtered copy
    // or detection; a record or a sidecar that cannot be read is left alone.
    void editStoredSegments_data()
    {
        QTest::addColumn<QString>("damage"); // "", "record" or "sidecar"
        QTest::newRow("readable") << "";
        QTest::newRow("record cannot be read") << "record";
        QTest::newRow("sidecar cannot be read") << "sidecar";
        QTest::newRow("sidecar with an unescaped ampersand") << "ampersand";
        QTest::newRow("sidecar cut inside the peak list") << "cut";
    }
    void editStoredSegments()
    {
        QFETCH(QString, damage);
        const QString record = freshRecord("stored-" + damage + ".edf");
        const QString sidecar = record + ".settings";
        QVERIFY(analysistest::writeAll(sidecar, "<?xml version=\"1.0\"?>\n<Experiment>\n"
                                                "<PatientName>Ivanova A. A.</PatientName>\n<HPF>0.5</HPF>\n"
                                                "<RRData>1000.000\n1800.250\n</RRData>\n</Experiment>\n"));
        // Every key as a read-only model reads it, the segments left out.
        auto withoutSegments = [&record] {
            Experiment e(record, Experiment::Access::ReadOnly);
            e.reload();
            QVariantMap keys;
            for (int i = 0; i < e.metaObject()->propertyCount(); ++i) {
                const QMetaProperty p = e.metaObject()->property(i);
                if (QLatin1String(p.name()) != QLatin1String("SegmentsData"))
                    keys.insert(p.name(), p.read(&e));
            }
            return keys;
        };
        if (damage == "record")
            QVERIFY(analysistest::writeAll(record, "no EDF header"));
        if (damage == "sidecar") {
            QVERIFY(QFile::remove(sidecar));
            QVERIFY(QDir().mkdir(sidecar)); // there, but no file to read
        }
        // Read only in part: written back, the rest would be lost.
        if (damage == "ampersand")
            QVERIFY(analysistest::writeAll(sidecar, analysistest::readAll(sidecar).replace("A. A.", "& Petrova")));
        if (damage == "cut")
            QVERIFY(analysistest::writeAll(sidecar, analysistest::readAll(sidecar).replace("1800.250\n</RRData>\n</Experiment>\n", "18")));
        const QVariantMap before = withoutSegments();
        const QByteArray beforeHash = damage == "sidecar" ? QByteArray() : sha256(sidecar);
        int calls = 0;
        const bool stored = Experiment::editStoredSegments(record, [&calls](QList<Segment> &segments) {
            ++calls;
            segments.append(Segment{"Load", 0});
        });
        QCOMPARE(stored, damage.isEmpty());
        QCOMPARE(calls, damage.isEmpty() ? 1 : 0);
        QCOMPARE(analysistest::temporaryCopies(dir.path()), QStringList());
        if (!damage.isEmpty()) {
            if (damage != "sidecar")
                QCOMPARE(sha256(sidecar), beforeHash);
            else
                QVERIFY(QFileInfo(sidecar).isDir());
            QVERIFY(!QFile::exists(sidecar + ".damaged"));
            return;
        }
        QCOMPARE(withoutSegments(), before);
        QCOMPARE(before.value("RRData").toString(), QStringLiteral("1000.000\n1800.250\n"));
        QCOMPARE(before.value("PatientName").toString(), QStringLiteral("Ivanova A. A."));
        Experiment e(record, Experiment::Access::ReadOnly);
        QVERIFY(e.reload());
        QCOMPARE(e.segments(), (QList<Segment>{{"Segment 1", 0}, {"Load", 0}}));
    }

    // A sidecar damaged by a hand edit or cut short: the model uses what it
    // read before the damaged place, and before its first write (the peaks
    // it detects again) the sidecar's bytes are kept beside it; the user is
    // told once which file it was and where the copy is.
    void damagedSidecarIsKeptBeforeItIsWritten_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to"); // null: the file ends inside `from`
        QTest::addColumn<QString>("name");  // the subject as read
        QTest::newRow("ampersand in the subject")
            << QByteArray("<PatientName>Subject</PatientName>") << QByteArray("<PatientName>Smith & Sons</PatientName>")
            << QString();
        QTest::newRow("ampersand in the comment")
            << QByteArray("<PatientComment>Rest</PatientComment>") << QByteArray("<PatientComment>Rest & load</PatientComment>")
            << QStringLiteral("Subject");
        QTest::newRow("cut inside the peak list") << QByteArray("<RRData>") << QByteArray() << QStringLiteral("Subject");
    }
    void damagedSidecarIsKeptBeforeItIsWritten()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, name);
        const QString record = freshRecord(QStringLiteral("damaged-%1.edf").arg(QTest::currentDataTag()));
        const QString sidecar = record + ".settings";
        writeRecordingSidecar(record);
        int peaks = 0;
        {
            Experiment e(record);
            QVERIFY(e.reload());
            e.setPatientComment("Rest");
            peaks = int(e.rPeaks().size());
            QVERIFY(peaks > 100);
        }
        QByteArray bytes = analysistest::readAll(sidecar);
        const qsizetype at = bytes.indexOf(from);
        QVERIFY(at > 0);
        if (to.isNull())
            bytes.truncate(at + from.size() + (bytes.indexOf("</RRData>") - at - from.size()) / 2);
        else
            bytes.replace(from, to);
        QVERIFY(analysistest::writeAll(sidecar, bytes));

        ScriptedDialogs dialogs;
        {
            Experiment e(record);
            QVERIFY(e.reload());
            QCOMPARE(e.getPatientName(), name);
            QCOMPARE(int(e.rPeaks().size()), peaks); // detected again, as the stored ones were not read
            e.setPatientName("Changed");             // a later write: no second copy, no second message
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QCOMPARE(analysistest::readAll(sidecar + ".damaged"), bytes);
        QVERIFY(!QFile::exists(sidecar + ".damaged.2"));
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes.first().text.contains(QDir::toNativeSeparators(sidecar) + "\n"),
                 qPrintable(dialogs.boxes.first().text));
        QVERIFY(dialogs.boxes.first().text.contains(QDir::toNativeSeparators(sidecar + ".damaged")));
        // The sidecar is whole again.
        Experiment back(record, Experiment::Access::ReadOnly);
        QVERIFY(back.reload());
        QCOMPARE(back.getPatientName(), QStringLiteral("Changed"));
        QCOMPARE(int(back.rPeaks().size()), peaks);
    }

    // A sidecar that cannot be written: peak edits, segment edits and a
    // subject change stay in the model, the user is told once (not once per
    // edit) which file and why, and the next change writes all of them.
    void failedSidecarWritesAreToldOnce_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("unwritable folder") << false;
    }
    void failedSidecarWritesAreToldOnce()
    {
        QFETCH(bool, fullDisk);
        const QString folder = dir.filePath(QStringLiteral("unwritable-%1").arg(fullDisk));
        QVERIFY(QDir().mkpath(folder));
        const QString record = analysistest::copyFile(source, folder + "/record.edf");
        QVERIFY(!record.isEmpty());
        const QString sidecar = record + ".settings";
        writeRecordingSidecar(record);
        ScriptedDialogs dialogs;
        Experiment e(record);
        QVERIFY(e.reload());
        e.saveRRDataAndSegments();
        const QByteArray stored = analysistest::readAll(sidecar);
        QList<double> peaks = e.rPeaks();
        {
            krtest::WriteFault fault(fullDisk ? krtest::WriteFault::FullDisk : krtest::WriteFault::UnwritableFolder,
                                     folder);
            QVERIFY(fault.isActive());
            peaks.removeAt(10);
            e.setRPeaks(peaks);
            peaks.removeAt(20);
            e.setRPeaks(peaks);
            e.setPatientName("Edited");
            e.segments().append(Segment{"Load", 3});
            e.saveRRDataAndSegments();
            QCoreApplication::processEvents();
        }
        QCOMPARE(analysistest::readAll(sidecar), stored);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes.first().text.contains(QDir::toNativeSeparators(sidecar) + "\n"),
                 qPrintable(dialogs.boxes.first().text));
        QCOMPARE(e.rPeaks(), peaks); // still on screen

        e.setPatientComment("next change");
        Experiment back(record, Experiment::Access::ReadOnly);
        QVERIFY(back.reload());
        QCOMPARE(back.rPeaks(), peaks);
        QCOMPARE(back.getPatientName(), QStringLiteral("Edited"));
        QCOMPARE(back.segments(), (QList<Segment>{{"Segment 1", 0}, {"Load", 3}}));
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.boxes.size(), 1);
    }

    // A second reload replaces the segments and keeps one channel reaction.
    void secondReload()
    {
        const QString record = freshRecord("twice.edf");
        Experiment e(record);
        e.setSegmentsData("Rest:0\nLoad:3\n");
        QVERIFY(e.reload());
        QVERIFY(e.reload());
        QCOMPARE(e.segments(), (QList<Segment>{{"Rest", 0}, {"Load", 3}}));
        QSignalSpy channel(&e, &Experiment::channelChanged);
        e.setChannelIndex(2);
        QCOMPARE(channel.size(), 1);
    }

    // Keys read while the sidecar loads take effect after the load: the
    // filters are applied, and the file's peaks are kept (a PeakDetector
    // key read from the file detects nothing).
    void loadKeepsFileValues()
    {
        const QString record = freshRecord("load.edf");
        const QList<double> peaks{1000, 1800, 2600};
        {
            Experiment e(record);
            e.setRRDetector(Experiment::PeakDetector);
            e.setHPF(0.5f);
            e.setLPF(40.0f);
            e.setRPeaks(peaks);
        }
        QCOMPARE(analysistest::temporaryCopies(dir.path()), QStringList());
        Experiment e(record);
        QSignalSpy rrData(&e, &Experiment::changedRRData);
        QVERIFY(e.reload());
        QCOMPARE(e.getRRDetector(), Experiment::PeakDetector);
        QCOMPARE(e.rPeaks(), peaks);
        QCOMPARE(rrData.size(), 1); // the file's text only
        QVERIFY(!e.dataProvider()->copyPath().isEmpty());
        QCOMPARE(analysistest::temporaryCopies(dir.path()).size(), 1);
    }

    void spectrumOffset()
    {
        const QString record = freshRecord("offset.edf");
        Experiment e(record);
        QVERIFY(e.reload());
        e.recalculate(AmbrelCommon::MS);
        const int n = int(e.validRR().size());
        QVERIFY(n > 100);
        QSignalSpy offset(&e, &Experiment::changedSpectrumOffset);
        e.setSpectrumOffset(40);
        QCOMPARE(offset.size(), 1);
        QCOMPARE(e.spectrumOffset(), 40);
        e.setSpectrumOffset(40); // emitted also when unchanged
        QCOMPARE(offset.size(), 2);
        e.setSpectrumOffset(1000000000);
        QCOMPARE(e.spectrumOffset(), n - 1);
        e.setSpectrumOffset(-7);
        QCOMPARE(e.spectrumOffset(), 0);
        e.setCurrentSegment(3); // no such segment
        e.setSpectrumOffset(10);
        QCOMPARE(offset.size(), 4);
        QCOMPARE(e.spectrumOffset(), 0);
        QCOMPARE(e.segments().first().offset, 0);
    }

    // The file holds the eight record keys and the three analysis keys in
    // this order; the property editor shows all but the two lists.
    void sidecarKeys()
    {
        const QString record = freshRecord("keys.edf");
        Experiment e(record);
        QCOMPARE(e.getPropertiesNames(),
                 (QStringList{"PatientName", "PatientComment", "ECGTemplate", "ChannelIndex", "HPF", "LPF", "BSF",
                              "Scale", "RRDetector", "RRData", "SegmentsData"}));
        QStringList shown;
        for (AbstractMetaDescription *d : e.metaDescriptor()->getProperties()) {
            QVERIFY(d->editable);
            if (d->visible)
                shown << d->name;
        }
        QCOMPARE(shown.size(), 9);
        QVERIFY(!shown.contains("RRData") && !shown.contains("SegmentsData"));
        QVERIFY(e.setTextValue("RRDetector", "PeakDetector"));
        QCOMPARE(e.getRRDetector(), Experiment::PeakDetector);
        e.metaDescriptor()->propertyByName("RRDetector")->setDefault();
        QCOMPARE(e.getRRDetector(), Experiment::ECG);
    }

    // In the program the bands come from the application settings and follow
    // their changes; their defaults are the ones a model-less record uses.
    void bandsOfApplicationSettings()
    {
        auto same = [](const QList<SpectrumBand> &a, const QList<SpectrumBand> &b) {
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (a[i].name != b[i].name || a[i].from != b[i].from || a[i].to != b[i].to)
                    return false;
            }
            return true;
        };
        const QString record = freshRecord("model.edf");
        const QString data = dir.filePath("Data/");
        QVERIFY(QDir().mkpath(data));
        BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
        {
            CorvaneSettings settings;
            settings.setStartDeviceSearchOnStartup(false);
        }
        krtest::FakeBleScope ble;
        auto model = std::make_unique<CorvaneModel>(data);
        CorvaneSettings *settings = model->settings();
        for (auto tmpl : {AmbrelCommon::Human, AmbrelCommon::Rodent})
            QVERIFY(same(Experiment::defaultSpectrumBands(tmpl), settings->spectrumBands(tmpl)));

        Experiment e(record);
        QVERIFY(same(e.bands(), settings->spectrumBands(AmbrelCommon::Human)));
        settings->setHumanLF(QPointF(0.05, 0.2));
        QCOMPARE(e.bands().at(1).from, 0.05f);
        QCOMPARE(e.bands().at(1).to, 0.2f);
        e.setECGTemplate(AmbrelCommon::Rodent);
        settings->setRodentHF(QPointF(1.0, 3.0));
        QVERIFY(same(e.bands(), settings->spectrumBands(AmbrelCommon::Rodent)));
        QCOMPARE(e.bands().at(2).from, 1.0f);
        model.reset(); // no model any more: the record keeps the bands it has
        QCOMPARE(e.bands().at(2).to, 3.0f);
    }

    void bandsOfTemplate()
    {
        const QString record = freshRecord("bands.edf");
        Experiment e(record);
        auto names = [&] {
            QStringList out;
            for (const SpectrumBand &b : e.bands())
                out << b.name;
            return out;
        };
        QCOMPARE(names(), (QStringList{"VLF", "LF", "HF", "UHF", "TP"}));
        QCOMPARE(e.bands().at(1).from, 0.04f);
        QCOMPARE(e.bands().at(4).to, 0.4f);
        e.setECGTemplate(AmbrelCommon::Rodent);
        QCOMPARE(names(), (QStringList{"VLF", "LF", "HF", "UHF", "TP"}));
        QCOMPARE(e.bands().at(1).from, 0.32f);
        QCOMPARE(e.bands().at(2).to, 3.5f);
    }
};

KR_TEST_MAIN(TestExperimentLife)
#include "tst_experimentlife.moc"
