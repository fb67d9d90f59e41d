// The HRV statistics against independent computations: numpy on the series
// the dump tool prints (MIT-BIH record 100 with its reference beats as the
// peaks, 2270 accepted intervals), the exact intervals of the beats' sample
// numbers with the standard definitions, numpy re-implementations of the
// program's own formulas (tools/ref_hrv.py), and Welch spectra of modulated
// series.

#include "AnalysisTestUtil.h"
#include "HrvTestUtil.h"
#include "KrTest.h"

#include "analysis/Experiment.h"
#include "analysis/HrvStatistics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <random>

namespace {

// Row index -> the key of ref_hrv.py's "recipe" (or "standard").
const QStringList kRecipeKeys{"hr",  "mean", "sdnn", "rmssd",      "pnn3",       "pnn5",        "pnn10", "cv",   "mo",
                              "amo", "min",  "max",  "vr",         "ti",         "vbi",         "vri",   "arpi", "tp",
                              "hf",  "lf",   "vlf",  "hf_percent", "lf_percent", "vlf_percent", "lf_hf", "ic"};

enum class Kind
{
    Standard, // numpy's mean, std and the like: 1e-5 relative
    Exact,    // whole numbers
    Index,    // the histogram indices: 1e-4 relative
    Spectral  // the spectrum recipe: 1e-3 relative
};

Kind kindOfRow(int row)
{
    if (row <= 3 || row == 7)
        return Kind::Standard;
    if (row <= 12)
        return Kind::Exact;
    if (row <= 16)
        return Kind::Index;
    return Kind::Spectral;
}

// The reference's value of a row: the template's tension index for row 13.
QJsonValue referenceValue(const QJsonObject &ref, int row, bool rodent)
{
    const QJsonObject standard = ref["standard"].toObject();
    const QJsonObject recipe = ref["recipe"].toObject();
    const QString key = row == 13 && rodent ? QStringLiteral("tirod") : kRecipeKeys.at(row);
    return standard.contains(key) ? standard[key] : recipe[key];
}

// Whether the program's value agrees with the reference's: values that are
// not finite stand against null; a value that is near zero in a spectrum
// has no meaningful relative error, so its tolerance has the floor `floor`.
bool agrees(double value, const QJsonValue &ref, Kind kind, double floor, QString *why)
{
    if (ref.isNull() || ref.isUndefined()) {
        *why = QString("%1 against null").arg(value);
        return !std::isfinite(value);
    }
    const double r = ref.toDouble();
    *why = QString("%1 against %2").arg(value, 0, 'g', 10).arg(r, 0, 'g', 10);
    if (!std::isfinite(value))
        return false;
    switch (kind) {
    case Kind::Exact:
        return value == r;
    case Kind::Standard:
        return std::fabs(value - r) <= 1e-5 * std::fabs(r);
    case Kind::Index:
        return std::fabs(value - r) <= 1e-4 * std::fabs(r);
    case Kind::Spectral:
        return std::fabs(value - r) <= 1e-3 * std::max(std::fabs(r), floor);
    }
    return false;
}

void compareRows(const QList<StatValue> &rows, const QJsonObject &ref, bool rodent)
{
    QCOMPARE(rows.size(), 26);
    const double tp = ref["recipe"].toObject()["tp"].toDouble();
    for (int i = 0; i < rows.size(); ++i) {
        // Band powers relative to TP, shares relative to 100 %, ratios as they are.
        const double floor = i <= 20 ? 1e-3 * tp : i <= 23 ? 1e-3 * 100.0 : 0.0;
        QString why;
        if (!agrees(double(rows.at(i).value), referenceValue(ref, i, rodent), kindOfRow(i), floor, &why))
            QFAIL(qPrintable(QString("row %1 (%2): %3").arg(i).arg(rows.at(i).name, why)));
    }
}

QList<int> ints(const QJsonValue &value)
{
    QList<int> out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toInt());
    return out;
}

} // namespace

class TestHrvReference : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString record; // a synthetic record that hosts the series given as peaks

    // The dump tool's output for record 100 at the offset.
    QJsonObject dump100(int offset, const QString &unit)
    {
#ifdef KR_ANALYSIS_DUMP
        const QString path = hrvtest::record100WithBeats(dir.path(), QString("100-%1.edf").arg(offset), offset);
        if (path.isEmpty())
            return {};
        QProcess tool;
        tool.start(QStringLiteral(KR_ANALYSIS_DUMP), {path, "--unit", unit});
        if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
#else
        Q_UNUSED(offset)
        Q_UNUSED(unit)
        return {};
#endif
    }

private slots:
    void initTestCase()
    {
        if (!krtest::havePython())
            QSKIP("python3 is missing");
#ifndef KR_ANALYSIS_DUMP
        QSKIP("the dump tool is not built");
#endif
        record = dir.filePath("host.edf");
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 900));
    }

    void record100_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("unit");
        QTest::newRow("offset 0") << 0 << "MS";
        QTest::newRow("offset 1000") << 1000 << "BPM";
        QTest::newRow("offset 1970, the last full window") << 1970 << "MS";
    }
    void record100()
    {
        QFETCH(int, offset);
        QFETCH(QString, unit);
        const QJsonObject out = dump100(offset, unit);
        QVERIFY(!out.isEmpty());
        QCOMPARE(out["offset"].toInt(), offset);
        const QList<int> valid = ints(out["validRR"]);
        QCOMPARE(valid.size(), 2270);

        QList<StatValue> rows;
        for (const QJsonValue &v : out["statistics"].toArray()) {
            const QJsonObject o = v.toObject();
            rows << StatValue(o["name"].toString(), QString(), o["unit"].toString(), o["integer"].toBool(),
                              o["value"].isNull() ? NAN : float(o["value"].toDouble()));
        }
        const QJsonObject ref = hrvtest::referenceStatistics(dir.path(), valid, offset, AmbrelCommon::Human, true,
                                                             Experiment::defaultSpectrumBands(AmbrelCommon::Human));
        QVERIFY(!ref.isEmpty());
        compareRows(rows, ref, false);

        // pNN50 through the program's routine: 100 * NN50 // n.
        const QList<int> window = valid.mid(offset, 300);
        QCOMPARE(window.size(), 300);
        QCOMPARE(HrvStatistics::pNNx(window, 50), ref["standard"].toObject()["pnn50"].toInt());

        // The spectrum itself, bin by bin.
        const QJsonArray spectrum = out["spectrum"].toArray();
        const QJsonArray refSpectrum = ref["recipe"].toObject()["spectrum"].toArray();
        const QJsonArray refFrequencies = ref["recipe"].toObject()["frequencies"].toArray();
        QCOMPARE(spectrum.size(), refSpectrum.size());
        QCOMPARE(out["frequencies"].toArray().size(), refFrequencies.size());
        double peak = 0;
        for (const QJsonValue &v : refSpectrum)
            peak = std::max(peak, v.toDouble());
        for (qsizetype i = 0; i < spectrum.size(); ++i) {
            QVERIFY(std::fabs(spectrum.at(i).toDouble() - refSpectrum.at(i).toDouble()) <= 1e-4 * peak);
            QCOMPARE(out["frequencies"].toArray().at(i).toDouble(), refFrequencies.at(i).toDouble());
        }

        // Independently: the exact intervals of the sample numbers with the
        // standard definitions.
        const QJsonObject exact =
            QJsonDocument::fromJson(
                krtest::runPython("tools/ref_hrv.py", {"exact", hrvtest::beats100Csv(), QString::number(offset)}))
                .object();
        QCOMPARE(exact["kept"].toInt(), 2270);
        QVERIFY2(std::fabs(rows[1].value - exact["mean"].toDouble()) <= 1.0, "mean RR within 1 ms");
        QVERIFY2(std::fabs(rows[2].value - exact["sdnn"].toDouble()) <= 0.5, "SDNN within 0.5 ms");
        QVERIFY2(std::fabs(rows[3].value - exact["rmssd"].toDouble()) <= 0.5, "RMSSD within 0.5 ms");
        QVERIFY2(std::fabs(rows[0].value - exact["hr"].toDouble()) <= 0.1, "HR within 0.1 bpm");
        QVERIFY2(std::fabs(HrvStatistics::pNNx(window, 50) - exact["pnn50"].toDouble()) <= 1.5,
                 "pNN50 within 1.5 points");

        if (offset == 0) {
            // numpy: 807.78 (807.7767), 74.28, 37.29, 52.18 and 6.
            QVERIFY(std::fabs(rows[1].value - 807.75) < 0.03);
            QVERIFY(std::fabs(rows[0].value - 74.28) < 0.01);
            QVERIFY(std::fabs(rows[2].value - 37.28) < 0.01);
            QVERIFY(std::fabs(rows[3].value - 52.17) < 0.01);
            QCOMPARE(HrvStatistics::pNNx(window, 50), 6);
        }
        qInfo("offset %d: RRNN %.4f HR %.4f SDNN %.4f RMSSD %.4f pNN50 %d | exact %.4f %.4f %.4f %.4f %.3f | "
              "TP %.1f LF/HF %.4f",
              offset, rows[1].value, rows[0].value, rows[2].value, rows[3].value, HrvStatistics::pNNx(window, 50),
              exact["mean"].toDouble(), exact["hr"].toDouble(), exact["sdnn"].toDouble(), exact["rmssd"].toDouble(),
              exact["pnn50"].toDouble(), rows[17].value, rows[24].value);
    }

    // Series built for the edges: every length around the windows, ectopic
    // beats, both templates and both units, with and without smoothing.
    void series_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("ectopic");
        QTest::addColumn<int>("offset");
        QTest::addColumn<AmbrelCommon::ECGProcessingTemplate>("tmpl");
        QTest::addColumn<AmbrelCommon::DimensionRR>("unit");
        QTest::addColumn<bool>("smoothing");
        for (int length : {1, 2, 3, 15, 16, 299, 300, 301}) {
            QTest::addRow("%d intervals", length)
                << length << false << 0 << AmbrelCommon::Human << AmbrelCommon::MS << true;
        }
        QTest::newRow("ectopic beats") << 400 << true << 0 << AmbrelCommon::Human << AmbrelCommon::BPM << true;
        QTest::newRow("ectopic beats, offset 57")
            << 400 << true << 57 << AmbrelCommon::Human << AmbrelCommon::MS << true;
        QTest::newRow("rodent") << 500 << false << 120 << AmbrelCommon::Rodent << AmbrelCommon::BPM << true;
        QTest::newRow("rodent, ectopic") << 300 << true << 0 << AmbrelCommon::Rodent << AmbrelCommon::MS << true;
        QTest::newRow("no smoothing") << 260 << false << 0 << AmbrelCommon::Human << AmbrelCommon::BPM << false;
        QTest::newRow("no smoothing, 4 intervals")
            << 4 << false << 0 << AmbrelCommon::Human << AmbrelCommon::MS << false;
    }
    void series()
    {
        QFETCH(int, length);
        QFETCH(bool, ectopic);
        QFETCH(int, offset);
        QFETCH(AmbrelCommon::ECGProcessingTemplate, tmpl);
        QFETCH(AmbrelCommon::DimensionRR, unit);
        QFETCH(bool, smoothing);
        // Rodent hearts beat about six times as fast.
        const double base = tmpl == AmbrelCommon::Rodent ? 150.0 : 800.0;
        std::mt19937 random(length * 7 + offset);
        std::normal_distribution<double> noise(0.0, base * 0.03);
        QList<int> intervals;
        for (int i = 0; i < length; ++i) {
            double v = base * (1.0 + 0.05 * std::sin(i * 0.6) + 0.04 * std::sin(i * 0.08)) + noise(random);
            if (ectopic && i % 37 == 20)
                v = base * 0.5; // a premature beat ...
            else if (ectopic && i % 37 == 21)
                v = base * 1.5; // ... and its pause
            intervals << int(v);
        }
        auto e = hrvtest::openWithPeaks(record, hrvtest::peaksOf(intervals), tmpl, offset, unit);
        QVERIFY(e);
        if (!smoothing)
            e->setUseSmoothing(false);
        const QList<int> valid = e->validRR();
        QVERIFY(!valid.isEmpty());
        if (ectopic)
            QVERIFY(valid.size() < intervals.size());
        QCOMPARE(e->spectrumOffset(), offset);
        const QJsonObject ref = hrvtest::referenceStatistics(dir.path(), valid, offset, tmpl, smoothing, e->bands());
        QVERIFY(!ref.isEmpty());
        compareRows(e->statValues(), ref, tmpl == AmbrelCommon::Rodent);
        QCOMPARE(e->spectrum().size(), ref["recipe"].toObject()["spectrum"].toArray().size());
    }

    // Independent of the recipe: a series modulated at 0.1 Hz is LF-dominant
    // and one at 0.25 Hz HF-dominant, in the program and in a Welch spectrum
    // of the tachogram resampled at 4 Hz.
    void modulatedSeries_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<bool>("lfDominant");
        QTest::newRow("0.1 Hz") << 0.1 << true;
        QTest::newRow("0.25 Hz") << 0.25 << false;
    }
    void modulatedSeries()
    {
        QFETCH(double, hz);
        QFETCH(bool, lfDominant);
        QList<int> intervals;
        double t = 0;
        for (int i = 0; i < 300; ++i) {
            const int v = int(std::lround(850.0 + 60.0 * std::sin(2.0 * M_PI * hz * t)));
            intervals << v;
            t += v / 1000.0;
        }
        auto e = hrvtest::openWithPeaks(record, hrvtest::peaksOf(intervals));
        QVERIFY(e);
        const float lf = e->statValues().at(19).value;
        const float hf = e->statValues().at(18).value;
        QCOMPARE(lf > hf, lfDominant);
        QVERIFY(lfDominant ? lf > 5 * hf : hf > 5 * lf);

        const QString file = dir.filePath("welch.json");
        QJsonArray list;
        for (int v : intervals)
            list.append(v);
        QVERIFY(analysistest::writeAll(file, QJsonDocument(list).toJson()));
        const QJsonObject welch =
            QJsonDocument::fromJson(krtest::runPython("tools/ref_hrv.py", {"welch", file})).object();
        QCOMPARE(welch["lf"].toDouble() > welch["hf"].toDouble(), lfDominant);
        qInfo("%.2f Hz: program LF %.0f HF %.0f, Welch LF %.1f HF %.1f", hz, lf, hf, welch["lf"].toDouble(),
              welch["hf"].toDouble());
    }
};

KR_TEST_MAIN(TestHrvReference)
#include "tst_hrvreference.moc"
