/*
 * Helpers for the HRV tests: peak lists built from RR intervals, records opened with given peaks
 * and a segment offset, the shared record 100 with its reference beats, and reference statistics
 * from a script. openWithPeaks and record100WithBeats both feed beat times to an Experiment as RR
 * data text together with one segment line. referenceStatistics instead writes the same kind of
 * input as JSON and reads back the statistics that tools/ref_hrv.py prints.
 */
#include "HrvTestUtil.h"

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "app/SidecarText.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace hrvtest {

QList<double> peaksOf(const QList<int> &intervalsMs, double firstPeakMs)
{
    // Peaks are running sums of the intervals: intervals {800, 820} from 500 give {500, 1300,
    // 2120}, and no intervals give the first peak alone.
    QList<double> peaks{firstPeakMs};
    for (int v : intervalsMs)
        peaks.append(peaks.last() + v);
    return peaks;
}

std::unique_ptr<Experiment> openWithPeaks(const QString &record, const QList<double> &peaksMs,
                                          AmbrelCommon::ECGProcessingTemplate tmpl, int offset,
                                          AmbrelCommon::DimensionRR unit)
{
    // The old sidecar is removed so that only the settings given here apply; template, peaks and
    // segment go in before reload, and a failed reload gives null.
    QFile::remove(record + QStringLiteral(".settings"));
    auto e = std::make_unique<Experiment>(record);
    e->setECGTemplate(tmpl);
    e->setRRData(SidecarText::rrDataText(peaksMs));
    e->setSegmentsData(QStringLiteral("Segment 1:%1\n").arg(offset));
    if (!e->reload())
        return nullptr;
    e->recalculate(unit);
    return e;
}

QString beats100Csv()
{
    return krtest::sharedDataPath(QStringLiteral("mitdb-100/100-beats.csv"));
}

QList<double> beats100Ms()
{
    QList<double> times;
    QFile f(beats100Csv());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return times;
    QTextStream in(&f);
    in.readLine(); // header
    while (!in.atEnd()) {
        bool ok = false;
        // The first column is a sample number, turned into ms by dividing by 360: sample 720 gives
        // 2000 ms. Lines whose first field is not a number are skipped.
        const double sample = in.readLine().section(QLatin1Char(','), 0, 0).toDouble(&ok);
        if (ok)
            times.append(sample / 360.0 * 1000.0);
    }
    return times;
}

QString record100WithBeats(const QString &folder, const QString &name, int offset)
{
    const QString path = analysistest::copyFile(krtest::sharedDataPath(QStringLiteral("mitdb-100/100.edf")),
                                                QDir(folder).filePath(name));
    // An empty path means the copy could not be made.
    if (path.isEmpty())
        return path;
    // A fresh sidecar is saved beside the copy before the Experiment sets the reference beats and
    // the segment offset on it.
    PostProcessingSettings sidecar(path + QStringLiteral(".settings"));
    sidecar.save();
    Experiment e(path);
    e.setRRData(SidecarText::rrDataText(beats100Ms()));
    e.setSegmentsData(QStringLiteral("Segment 1:%1\n").arg(offset));
    return path;
}

QJsonObject referenceStatistics(const QString &folder, const QList<int> &validMs, int offset,
                                AmbrelCommon::ECGProcessingTemplate tmpl, bool smoothing,
                                const QList<SpectrumBand> &bands)
{
    QJsonArray valid;
    for (int v : validMs)
        valid.append(v);
    QJsonArray bandList;
    for (const SpectrumBand &b : bands)
        bandList.append(QJsonArray{b.name, double(b.from), double(b.to)});
    const QJsonObject input{{"valid", valid},
                            {"offset", offset},
                            {"template", tmpl == AmbrelCommon::Rodent ? "Rodent" : "Human"},
                            {"smoothing", smoothing},
                            {"bands", bandList}};
    const QString file = QDir(folder).filePath(QStringLiteral("hrv-input.json"));
    if (!analysistest::writeAll(file, QJsonDocument(input).toJson(QJsonDocument::Compact)))
        return {};
    // An empty object when the input file cannot be written; script output that is not a JSON
    // object also gives an empty object.
    return QJsonDocument::fromJson(krtest::runPython(QStringLiteral("tools/ref_hrv.py"), {"stats", file})).object();
}

} // namespace hrvtest
