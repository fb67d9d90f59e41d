// The HRV statistics of the analysis model: the worked examples, the windows
// of a segment, the rows of each template and language, the value texts, and
// the reactions that recalculate them.

#include "AnalysisTestUtil.h"
#include "HrvTestUtil.h"
#include "KrTest.h"

#include "FakeBle.h"
#include "analysis/Experiment.h"
#include "analysis/HrvStatistics.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "foundation/LanguageContext.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using hrvtest::openWithPeaks;
using hrvtest::peaksOf;

namespace {

// The value of the row named `name` (rows are looked up by their English names).
float row(const Experiment &e, const QString &name)
{
    for (const StatValue &s : e.statValues()) {
        if (s.name == name)
            return s.value;
    }
    return std::numeric_limits<float>::quiet_NaN();
}

bool near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString record; // ten minutes, 250 Hz: long enough for every series here

private slots:
    void initTestCase()
    {
        QCOMPARE(LanguageContext::setLanguage("en_US"), QStringLiteral("en_US"));
        record = dir.filePath("record.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 600));
    }

    // 800, 810, 790, 800 ms.
    void timeDomainExample()
    {
        auto e = openWithPeaks(record, peaksOf({800, 810, 790, 800}));
        QVERIFY(e);
        QCOMPARE(e->statValues().size(), 26);
        QCOMPARE(row(*e, "HR"), 75.0f);
        QCOMPARE(row(*e, "RRNN"), 800.0f);
        QVERIFY(near(row(*e, "SDNN"), 8.165, 0.0005));
        QVERIFY(near(row(*e, "RMSSD"), 14.142, 0.0005));
        QCOMPARE(row(*e, "pNN3"), 75.0f);
        QCOMPARE(row(*e, "pNN5"), 75.0f);
        QCOMPARE(row(*e, "pNN10"), 25.0f);
        QVERIFY(near(row(*e, "CV"), 1.0206, 0.00005));
        // The map holds the eight time-domain values and nothing else.
        QCOMPARE(e->statValue(Experiment::HeartRate), 75.0);
        QVERIFY(near(e->statValue(Experiment::SDNN), 8.16497, 0.00001));
        QCOMPARE(e->statValue(Experiment::pNN10), 25.0);
        QCOMPARE(e->statValue(Experiment::Mo), -1.0);
        QCOMPARE(e->statValue(Experiment::BreathsPerMinute), -1.0);
    }

    // pNNx is one routine: the count of differences above x, times 100,
    // divided by the number of intervals (not of differences), cut.
    void pNNx_data()
    {
        QTest::addColumn<QList<int>>("window");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("percent");
        QTest::newRow("example, 3 ms") << QList<int>{800, 810, 790, 800} << 3 << 75;
        QTest::newRow("example, 10 ms: 20 only") << QList<int>{800, 810, 790, 800} << 10 << 25;
        QTest::newRow("difference equal to x is not counted") << QList<int>{800, 850, 800} << 50 << 0;
        QTest::newRow("50 ms, 1 of 3 intervals") << QList<int>{800, 851, 851} << 50 << 33;
        QTest::newRow("one interval") << QList<int>{800} << 50 << 0;
        QTest::newRow("empty") << QList<int>{} << 50 << 0;
    }
    void pNNx()
    {
        QFETCH(QList<int>, window);
        QFETCH(int, x);
        QFETCH(int, percent);
        QCOMPARE(HrvStatistics::pNNx(window, x), percent);
    }

    // The histogram indices of a trimmed histogram in ms.
    void histogramIndices_data()
    {
        QTest::addColumn<QList<int>>("intervals");
        QTest::addColumn<QList<double>>("expected"); // Mo, AMo, Min, Max, VR, TI, VBI, VRI, ARPI
        // 790 x 2, 800 x 5, 810 x 5: Mo is the first of the two largest bins.
        QTest::newRow("example") << QList<int>{810, 800, 790, 810, 800, 810, 800, 790, 810, 800, 810, 800}
                                 << QList<double>{800, 5, 790, 810, 20, 156.25, 0.25, 1.0 / 16000, 5.0 / 800};
        QTest::newRow("one bin: all 0") << QList<int>{800, 800, 800, 800} << QList<double>{0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    void histogramIndices()
    {
        QFETCH(QList<int>, intervals);
        QFETCH(QList<double>, expected);
        auto e = openWithPeaks(record, peaksOf(intervals));
        QVERIFY(e);
        const QStringList names{"Mo", "AMo", "Min", "Max", "VR", "TI", "VBI", "VRI", "ARPI"};
        for (int i = 0; i < names.size(); ++i) {
            if (!near(row(*e, names[i]), expected[i], std::fabs(expected[i]) * 1e-6))
                QFAIL(qPrintable(QString("%1: %2, expected %3").arg(names[i]).arg(row(*e, names[i])).arg(expected[i])));
        }
    }

    // With 400 accepted intervals and a segment at 200, the time domain, the
    // histogram indices and the spectrum all use intervals 200 .. 399.
    void windowsOfSegment()
    {
        QList<int> intervals;
        for (int i = 0; i < 400; ++i)
            intervals << (i < 200 ? 700 + i % 7 : 900 + (i * 13) % 31);
        intervals[399] = 1000; // the window's last interval counts in the mean
        auto e = openWithPeaks(record, peaksOf(intervals), AmbrelCommon::Human, 200);
        QVERIFY(e);
        QCOMPARE(e->spectrumOffset(), 200);
        const QList<int> window = intervals.mid(200);
        double sum = 0;
        for (int v : window)
            sum += v;
        QVERIFY(near(row(*e, "RRNN"), sum / 200.0, 1e-3));
        QVERIFY(row(*e, "Min") >= 900.0f); // not the first intervals of the record
        // 200 values: a transform of 256, 129 bins, at 200 / T Hz.
        QCOMPARE(e->frequencies().size(), 129);
        QCOMPARE(e->spectrum().size(), 129);
        QVERIFY(near(e->frequencies().at(1), 200.0 / (sum / 1000.0) / 256.0, 1e-5)); // about: T of the smoothed values
        // The rows of this window equal those of a record that holds just it.
        auto alone = openWithPeaks(record, peaksOf(window));
        QVERIFY(alone);
        for (qsizetype i = 0; i < alone->statValues().size(); ++i)
            QCOMPARE(e->statValues().at(i).value, alone->statValues().at(i).value);
    }

    // A segment at the last accepted interval: its window holds that one
    // interval (no heart rate of 600000000).
    void windowOfLastInterval()
    {
        auto e = openWithPeaks(record, peaksOf({800, 810, 790, 750}), AmbrelCommon::Human, 3);
        QVERIFY(e);
        QCOMPARE(e->spectrumOffset(), 3);
        QCOMPARE(row(*e, "HR"), 80.0f);
        QCOMPARE(row(*e, "RRNN"), 750.0f);
        QVERIFY(std::isnan(row(*e, "SDNN")));
        QVERIFY(std::isnan(row(*e, "RMSSD")));
        QCOMPARE(e->statValues().at(2).valueText(2), QStringLiteral("-"));
        QCOMPARE(row(*e, "pNN3"), 0.0f);
        // One interval has no spectrum; none of an earlier window stays.
        QVERIFY(e->spectrum().isEmpty());
        QVERIFY(e->frequencies().isEmpty());
        QCOMPARE(row(*e, "TP"), 0.0f);
        QVERIFY(std::isnan(row(*e, "HF%")));
    }

    void valueText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("above 1000: floor") << 1234.9f << false << 2 << "1234";
        QTest::newRow("1000 itself: fixed") << 1000.0f << false << 2 << "1000.00";
        QTest::newRow("2 decimals") << 75.456f << false << 2 << "75.46";
        QTest::newRow("0 decimals") << 75.5f << false << 0 << "76";
        QTest::newRow("integer: half away from zero") << 6.5f << true << 2 << "7";
        QTest::newRow("integer below the half") << 6.49f << true << 2 << "6";
        QTest::newRow("integer above 1000") << 1234.5f << true << 2 << "1235";
        QTest::newRow("zero") << 0.0f << false << 2 << "0.00";
        QTest::newRow("negative") << -3.0f << false << 2 << "-";
        QTest::newRow("negative integer") << -3.0f << true << 2 << "-";
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << false << 2 << "-";
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << false << 2 << "-";
        QTest::newRow("2^31") << 2147483648.0f << false << 2 << "-";
        QTest::newRow("2^31 integer") << 2147483648.0f << true << 2 << "-";
        QTest::newRow("below 2^31") << 2147483520.0f << false << 2 << "2147483520";
    }
    void valueText()
    {
        QFETCH(float, value);
        QFETCH(bool, isInteger);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(StatValue("x", "y", "z", isInteger, value).valueText(decimals), text);
    }

    // The rows of each template in each language: names, units, integer
    // flags; 26 rows with the template's tension index.
    void rows_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<AmbrelCommon::ECGProcessingTemplate>("tmpl");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("hfDescription");
        const QStringList en{"HR",  "RRNN", "SDNN", "RMSSD", "pNN3", "pNN5", "pNN10", "CV",   "Mo",
                             "AMo", "Min",  "Max",  "VR",    "TI",   "VBI",  "VRI",   "ARPI", "TP",
                             "HF",  "LF",   "VLF",  "HF%",   "LF%",  "VLF%", "LF/HF", "IC"};
        QStringList rodent = en;
        rodent[13] = "TIrod";
        const QStringList enUnits{"BPM", "MS", "MS", "MS", "%",   "%",   "%",   "%",   "MS", "",  "MS", "MS", "MS",
                                  "",    "",   "",   "",   "ms²", "ms²", "ms²", "ms²", "%",  "%", "%",  "",   ""};
        QStringList ruUnits = enUnits;
        ruUnits.replaceInStrings("BPM", "уд/мин").replaceInStrings("MS", "мс").replaceInStrings("ms²", "мс²");
        QStringList ru = en;
        ru[0] = "ЧСС";
        ru[8] = "Мо";
        ru[9] = "АМо";
        ru[10] = "Мин";
        ru[11] = "Макс";
        ru[12] = "ВР";
        ru[13] = "ИН";
        ru[14] = "ИВР";
        ru[15] = "ВПР";
        ru[16] = "ПАПР";
        QTest::newRow("English, human") << "en_US" << AmbrelCommon::Human << en << enUnits
                                        << "High frequency spectrum power (ms²) in range of 0.15-0.4 Hz";
        QTest::newRow("English, rodent") << "en_US" << AmbrelCommon::Rodent << rodent << enUnits
                                         << "High frequency spectrum power (ms²) in range of 0.9-3.5 Hz";
        QTest::newRow("Russian, human") << "ru_RU" << AmbrelCommon::Human << ru << ruUnits
                                        << "Мощность высокочастотной части спектра (мс²) в диапазоне 0.15-0.4 Гц";
    }
    void rows()
    {
        QFETCH(QString, language);
        QFETCH(AmbrelCommon::ECGProcessingTemplate, tmpl);
        QFETCH(QStringList, names);
        QFETCH(QStringList, units);
        QFETCH(QString, hfDescription);
        QCOMPARE(LanguageContext::setLanguage(language), language);
        auto e = openWithPeaks(record, peaksOf({800, 810, 790, 800, 805, 795}), tmpl);
        QCOMPARE(LanguageContext::setLanguage("en_US"), QStringLiteral("en_US"));
        QVERIFY(e);
        QStringList gotNames, gotUnits;
        QList<bool> integers;
        for (const StatValue &s : e->statValues()) {
            gotNames << s.name;
            gotUnits << s.unit;
            integers << s.isInteger;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotUnits, units);
        QCOMPARE(integers, (QList<bool>{false, false, false, false, false, false, false, false, true,
                                        true,  true,  true,  true,  false, false, false, false, false,
                                        false, false, false, false, false, false, false, false}));
        QCOMPARE(e->statValues().at(18).description, hfDescription);
        QCOMPARE(e->statValues().at(0).description,
                 language == "en_US" ? QString("Heart rate (bpm)") : QString("Частота сердечных сокращений (уд/мин)"));
    }

    // The tension index of each template from the same histogram.
    void tensionIndexOfTemplate()
    {
        const QList<int> intervals{810, 800, 790, 810, 800, 810, 800, 790, 810, 800, 810, 800};
        auto rodent = openWithPeaks(record, peaksOf(intervals), AmbrelCommon::Rodent);
        QVERIFY(rodent);
        QVERIFY(near(row(*rodent, "TIrod"), 5.0 / (2 * 20 * 800) * 6.4102564 * 1000, 1e-5));
        QVERIFY(std::isnan(row(*rodent, "TI")));
        // The rodent description has no English text: its key stands.
        QCOMPARE(rodent->statValues().at(13).description, QStringLiteral("TensionIndexRodentDescription"));
    }

    // A peak edit that leaves no accepted interval empties the rows and the
    // spectrum and says so.
    void emptySeries()
    {
        auto e = openWithPeaks(record, peaksOf({800, 810, 790, 800}));
        QVERIFY(e);
        QVERIFY(!e->spectrum().isEmpty());
        QSignalSpy updated(e.get(), &Experiment::statsUpdated);
        e->setRPeaks({1000});
        e->recalculate(AmbrelCommon::MS);
        QCOMPARE(updated.size(), 1);
        QVERIFY(e->statValues().isEmpty());
        QVERIFY(e->spectrum().isEmpty());
        QVERIFY(e->frequencies().isEmpty());
        QCOMPARE(e->statValue(Experiment::HeartRate), -1.0);
    }

    // The statistics do not depend on the unit of the series.
    void sameInBothUnits()
    {
        const QList<double> peaks = peaksOf({800, 810, 790, 800, 1300, 805, 795, 640, 820, 790, 815});
        auto ms = openWithPeaks(record, peaks, AmbrelCommon::Human, 0, AmbrelCommon::MS);
        QVERIFY(ms);
        QList<float> a;
        for (const StatValue &s : ms->statValues())
            a << s.value;
        ms.reset();
        auto bpm = openWithPeaks(record, peaks, AmbrelCommon::Human, 0, AmbrelCommon::BPM);
        QVERIFY(bpm);
        QCOMPARE(bpm->statValues().size(), a.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            const float b = bpm->statValues().at(i).value;
            QVERIFY(b == a.at(i) || (std::isnan(b) && std::isnan(a.at(i))));
        }
    }

    // Switching the smoothing recalculates the spectrum and announces it.
    void smoothingSwitch()
    {
        QList<int> intervals;
        for (int i = 0; i < 100; ++i)
            intervals << 800 + int(40 * std::sin(i * 1.6)); // a swing at about 0.3 Hz that smoothing damps
        auto e = openWithPeaks(record, peaksOf(intervals));
        QVERIFY(e);
        QVERIFY(e->useSmoothing());
        const float smoothedHf = row(*e, "HF");
        QSignalSpy updated(e.get(), &Experiment::statsUpdated);
        e->setUseSmoothing(false);
        QCOMPARE(updated.size(), 1);
        QVERIFY(!e->useSmoothing());
        QVERIFY(row(*e, "HF") > 10 * smoothedHf);
    }

    // Changing the application's LF range recalculates an open human record.
    void bandRangeChange()
    {
        const QString data = dir.filePath("Data/");
        QVERIFY(QDir().mkpath(data));
        BaseCorvaneSettings::settingsFilePath = data + "Settings.xml";
        {
            CorvaneSettings settings;
            settings.setStartDeviceSearchOnStartup(false);
        }
        krtest::FakeBleScope ble;
        auto model = std::make_unique<CorvaneModel>(data);
        QList<int> intervals;
        for (int i = 0; i < 250; ++i)
            intervals << 800 + int(30 * std::sin(i * 0.5)) + int(20 * std::sin(i * 0.09));
        auto e = openWithPeaks(record, peaksOf(intervals));
        QVERIFY(e);
        const QList<StatValue> before = e->statValues();
        QSignalSpy updated(e.get(), &Experiment::statsUpdated);
        model->settings()->setHumanLF(QPointF(0.02, 0.2));
        QVERIFY(updated.size() >= 1);
        const QList<StatValue> after = e->statValues();
        QCOMPARE(after.at(19).description,
                 QStringLiteral("Low frequency spectrum power (ms²) in range of 0.02-0.2 Hz"));
        QVERIFY(after.at(19).value > before.at(19).value);  // LF widened
        QCOMPARE(after.at(18).value, before.at(18).value);  // HF as it was
        QVERIFY(after.at(22).value != before.at(22).value); // LF%
        QCOMPARE(after.at(0).value, before.at(0).value);    // the time domain as it was
        e.reset();
        model.reset();
    }
};

KR_TEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
