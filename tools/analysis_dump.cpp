// Opens a record the way the record page does and prints its analysis as JSON:
// an analysis model on the record, its sidecar read, the R peaks read from the
// sidecar or detected and stored there (the sidecar is written as the record
// page writes it), then the RR series, the statistics and the RR spectrum
// built in one unit.
//
// usage: analysis_dump RECORD [--unit BPM|MS]
//   --unit  the RR unit of the converted series (default BPM, the program's default)
//
// Output: one JSON object with "record", "rate", "channel", "unit", "offset"
// (the current segment's histogram offset), "peaks" (ms), "rawRR",
// "filteredRR", "validRR" (ms), "filteredRRInDimension", "validRRInDimension",
// "minRR", "maxRR", "minRRInDimension", "maxRRInDimension", "histogram"
// (pairs [value, count]), "histogramMinCount", "histogramMaxCount" and
// "rhythmogram", "statistics" (one object per row in row order: "name",
// "unit", "integer" and "value", null when not finite; no translation is
// loaded, so the names are the statistics' keys), "spectrum" and
// "frequencies" (Hz). Exit code 2 when the record cannot be read.

#include "analysis/Experiment.h"
#include "records/providers/EDFDataProvider.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>

#include <cmath>
#include <cstdio>

namespace {

template <typename List>
QJsonArray toArray(const List &values)
{
    QJsonArray array;
    for (const auto &v : values)
        array.append(double(v));
    return array;
}

int usage()
{
    std::fprintf(stderr, "usage: analysis_dump RECORD [--unit BPM|MS]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // a message box needs a platform, not a screen
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString record;
    AmbrelCommon::DimensionRR unit = AmbrelCommon::BPM;
    const QMetaEnum units = QMetaEnum::fromType<AmbrelCommon::DimensionRR>();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--unit") && i + 1 < args.size()) {
            bool ok = false;
            const int value = units.keyToValue(args[++i].toUpper().toLatin1().constData(), &ok);
            if (!ok)
                return usage();
            unit = AmbrelCommon::DimensionRR(value);
        } else if (record.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            record = args[i];
        } else {
            return usage();
        }
    }
    if (record.isEmpty())
        return usage();

    AmbrelCommon::currentDimensionRR = unit;
    Experiment experiment(record);
    if (!experiment.dataProvider()->isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(record));
        return 2;
    }
    experiment.reload();
    experiment.recalculate(unit);

    QJsonObject out;
    out[QStringLiteral("record")] = record;
    out[QStringLiteral("rate")] = double(experiment.dataProvider()->getSamplingRate());
    out[QStringLiteral("channel")] = experiment.getChannelIndex();
    out[QStringLiteral("unit")] = QString::fromLatin1(units.valueToKey(unit));
    out[QStringLiteral("offset")] = experiment.spectrumOffset();
    out[QStringLiteral("peaks")] = toArray(experiment.rPeaks());
    out[QStringLiteral("rawRR")] = toArray(experiment.rawRR());
    out[QStringLiteral("filteredRR")] = toArray(experiment.filteredRR());
    out[QStringLiteral("validRR")] = toArray(experiment.validRR());
    out[QStringLiteral("filteredRRInDimension")] = toArray(experiment.filteredRRInDimension());
    out[QStringLiteral("validRRInDimension")] = toArray(experiment.validRRInDimension());
    out[QStringLiteral("minRR")] = double(experiment.minRR());
    out[QStringLiteral("maxRR")] = double(experiment.maxRR());
    out[QStringLiteral("minRRInDimension")] = double(experiment.minRRInDimension());
    out[QStringLiteral("maxRRInDimension")] = double(experiment.maxRRInDimension());
    QJsonArray histogram;
    const QMap<int, int> &bins = experiment.histogram();
    for (auto it = bins.cbegin(); it != bins.cend(); ++it)
        histogram.append(QJsonArray{it.key(), it.value()});
    out[QStringLiteral("histogram")] = histogram;
    out[QStringLiteral("histogramMinCount")] = double(experiment.histogramMinCount());
    out[QStringLiteral("histogramMaxCount")] = double(experiment.histogramMaxCount());
    out[QStringLiteral("rhythmogram")] = toArray(experiment.rhythmogram());
    QJsonArray statistics;
    for (const StatValue &row : experiment.statValues()) {
        const double value = double(row.value);
        statistics.append(
            QJsonObject{{QStringLiteral("name"), row.name},
                        {QStringLiteral("unit"), row.unit},
                        {QStringLiteral("integer"), row.isInteger},
                        {QStringLiteral("value"), std::isfinite(value) ? QJsonValue(value) : QJsonValue()}});
    }
    out[QStringLiteral("statistics")] = statistics;
    out[QStringLiteral("spectrum")] = toArray(experiment.spectrum());
    out[QStringLiteral("frequencies")] = toArray(experiment.frequencies());
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
