// The record sidecar: key ranges, change reporting, the file form and the
// HRV band record.

#include "KrTest.h"

#include "app/PostProcessingSettings.h"
#include "app/SpectrumBand.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestRecordSidecar : public QObject
{
    Q_OBJECT

private slots:
    void bounds_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        // ChannelIndex is bounded to 1..100: 0 is stored as 1, 150 as 100.
        QTest::newRow("channel 0") << "ChannelIndex" << 0.0 << 1.0;
        QTest::newRow("channel 150") << "ChannelIndex" << 150.0 << 100.0;
        QTest::newRow("channel 7") << "ChannelIndex" << 7.0 << 7.0;
        // HPF below 0 is stored as 0, LPF above 200 as 200; BSF 50 lies inside its range.
        QTest::newRow("HPF -5") << "HPF" << -5.0 << 0.0;
        QTest::newRow("LPF 250") << "LPF" << 250.0 << 200.0;
        QTest::newRow("BSF 50") << "BSF" << 50.0 << 50.0;
        // Scale is bounded to -100..200 and keeps fractions such as -2.5.
        QTest::newRow("scale 300") << "Scale" << 300.0 << 200.0;
        QTest::newRow("scale -150") << "Scale" << -150.0 << -100.0;
        QTest::newRow("scale -2.5") << "Scale" << -2.5 << -2.5;
    }
    void bounds()
    {
        QFETCH(QString, key);
        QFETCH(double, value);
        QFETCH(double, stored);
        QTemporaryDir dir;
        // The sidecar is named after the record file; each row gets its own temporary folder.
        PostProcessingSettings s(dir.filePath("r.edf.settings"));
        // setValue returns true for a value that is bounded: it is stored bounded, not refused.
        QVERIFY(s.setValue(key, value));
        QCOMPARE(s.getValue(key).toDouble(), stored);
    }

    // Only an effective change emits and saves.
    void changeReporting()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.edf.settings");
        PostProcessingSettings s(path);
        QSignalSpy name(&s, &PostProcessingSettings::changedPatientName);
        QSignalSpy channel(&s, &PostProcessingSettings::changedChannelIndex);
        QSignalSpy saved(&s, &KRSettings::saved);
        s.setPatientName("Ivanov");
        // The repeated name is equal and emits nothing.
        s.setPatientName("Ivanov");
        // Equal to the default, so no signal and no save.
        s.setChannelIndex(1); // the default
        // Bounded to 100, a change: it emits with 100 and saves.
        s.setChannelIndex(500);
        s.setChannelIndex(100); // equal after bounding
        QCOMPARE(name.size(), 1);
        QCOMPARE(channel.size(), 1);
        QCOMPARE(channel.at(0).at(0).toInt(), 100);
        // Two saves, one for the name and one for the channel index, and the file is there
        // afterwards.
        QCOMPARE(saved.size(), 2);
        QVERIFY(QFile::exists(path));
        // Reset returns the channel to its default 1.
        s.resetChannelIndex();
        QCOMPARE(s.getChannelIndex(), 1);
    }

    // The file an outside reader sees, and a second object reading it back.
    void fileForm()
    {
        // The file is read by an outside Python script, so without python3 the test is skipped.
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        QTemporaryDir dir;
        const QString path = dir.filePath("2024.05.06-10.11.12.345.edf.settings");
        {
            // The inner scope ends the writer before anything reads the file.
            PostProcessingSettings s(path);
            // A semicolon and XML's special characters in the name, a newline in the comment, to
            // check escaping both ways.
            s.setPatientName(QString::fromUtf8("Петров; <A&B>"));
            s.setPatientComment("after run\nline 2");
            s.setECGTemplate(AmbrelCommon::Rodent);
            s.setHPF(0.5f);
            s.setScale(-1.5f);
        }
        const QJsonObject out = QJsonDocument::fromJson(
                                    krtest::runPython("tools/ref_settings.py",
                                                      {"xml", path, "PatientName:str", "PatientComment:str",
                                                       "ECGTemplate:str", "ChannelIndex:int", "HPF:float",
                                                       "LPF:float", "BSF:float", "Scale:float"}))
                                    .object();
        QCOMPARE(out["root"].toString(), QStringLiteral("PostProcessingSettings"));
        // The root is named after the class and the elements follow property order, LPF and BSF
        // included though never set.
        QCOMPARE(out["order"].toVariant().toStringList(),
                 (QStringList{"PatientName", "PatientComment", "ECGTemplate", "ChannelIndex", "HPF", "LPF", "BSF",
                              "Scale"}));
        const QJsonObject v = out["values"].toObject();
        QCOMPARE(v["PatientName"].toString(), QString::fromUtf8("Петров; <A&B>"));
        QCOMPARE(v["PatientComment"].toString(), QStringLiteral("after run\nline 2"));
        QCOMPARE(v["ECGTemplate"].toString(), QStringLiteral("Rodent"));
        // ChannelIndex was never set and is written as its default 1.
        QCOMPARE(v["ChannelIndex"].toInt(), 1);
        QCOMPARE(v["HPF"].toDouble(), 0.5);
        QCOMPARE(v["Scale"].toDouble(), -1.5);

        PostProcessingSettings back(path);
        QSignalSpy saved(&back, &KRSettings::saved);
        // The second object reads the file the first one wrote.
        QVERIFY(back.reload());
        QCOMPARE(saved.size(), 0); // loading does not write
        QCOMPARE(back.getPatientName(), QString::fromUtf8("Петров; <A&B>"));
        QCOMPARE(back.getPatientComment(), QStringLiteral("after run\nline 2"));
        QCOMPARE(back.getECGTemplate(), AmbrelCommon::Rodent);
        QCOMPARE(back.getHPF(), 0.5f);
        QCOMPARE(back.getScale(), -1.5f);
    }

    void bandContainsBothEnds_data()
    {
        QTest::addColumn<float>("frequency");
        QTest::addColumn<bool>("inside");
        // Both ends of the band count as inside: 0.04 and 0.15 are in, 0.0399 and 0.1501 are out.
        QTest::newRow("below") << 0.0399f << false;
        QTest::newRow("from") << 0.04f << true;
        QTest::newRow("inside") << 0.1f << true;
        QTest::newRow("to") << 0.15f << true;
        QTest::newRow("above") << 0.1501f << false;
    }
    void bandContainsBothEnds()
    {
        QFETCH(float, frequency);
        QFETCH(bool, inside);
        const SpectrumBand lf{"LF", 0.04f, 0.15f};
        // Three band fields: name, lower end, upper end.
        QCOMPARE(lf.contains(frequency), inside);
    }
};

KR_TEST_MAIN(TestRecordSidecar)
#include "tst_recordsidecar.moc"
