// The record page's RR-interval export: every checked segment's analysis in
// one workbook (one sheet per segment) or one CSV text, with the summary of
// several segments, the HRV band ranges and the statistic definitions.

#include "analysis/RRIntervalExport.h"

#include "analysis/AnalysisSheet.h"
#include "analysis/BackgroundWork.h"
#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/RecordPageActions.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordInProgress.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "kit/UserDialogs.h"
#include "records/export/XLSXHelper.h"
#include "records/providers/EDFDataProvider.h"
#include "records/xlsx/XlsxDocument.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

const QString kSeparator = QStringLiteral(";");
const QString kLineEnd = QStringLiteral("\r\n");
const QString kOverallSheet = QStringLiteral("Overall");
const QString kDefinitionsSheet = QStringLiteral("Definitions");
// The record export leaves its statistics in rows 2 ... of columns D to F;
// the band rows follow from row 29 in the same columns.
constexpr int kRecordBandsRow = 27;
constexpr int kRecordBandsColumn = 4;
constexpr double kDefinitionsNameWidth = 22.0;

QString unitText()
{
    return QCoreApplication::translate("Generic", "Hz");
}

QString bandDescription(const QString &name)
{
    const QByteArray key = (QStringLiteral("Human") + name + QStringLiteral("Description")).toUtf8();
    return QCoreApplication::translate("Generic", key.constData());
}

// The band limits are single-precision: written with the digits a float
// holds, 0.04 stays 0.04 and does not become 0.0399999991.
double bandLimit(float value)
{
    return QString::number(double(value), 'g', std::numeric_limits<float>::digits10).toDouble();
}

QString bandLimitText(float value)
{
    return QString::number(double(value), 'g', std::numeric_limits<float>::digits10);
}

void warn(const QString &text)
{
    AppHelper::warningMessage(text, QString(), QMessageBox::Warning);
}

QString quoted(const QString &path)
{
    return QStringLiteral(":\n\"") + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

void warnMissing(const QString &path)
{
    warn(QCoreApplication::translate("RRIntervalExport", "File does not exist") + quoted(path));
}

void warnUnreadable(const QString &path)
{
    warn(QCoreApplication::translate("RRIntervalExport", "Something wrong with") + quoted(path));
}

// Names the file and says why it could not be written.
void warnNotSaved(const QString &path, const QString &reason)
{
    warn(QCoreApplication::translate("RRIntervalExport", "Cannot save file") + QStringLiteral(" '") +
         QDir::toNativeSeparators(path) + QLatin1Char('\'') + QStringLiteral(":\n") + reason);
}

CorvaneSettings *settingsOf(const RRIntervalExport::Context &context)
{
    CorvaneModel *model = context.model ? context.model : CorvaneModel::Instance();
    return model ? model->settings() : nullptr;
}

// The bands of a record's template, from the application settings when the
// program runs.
QList<SpectrumBand> bandsOf(CorvaneSettings *settings, AmbrelCommon::ECGProcessingTemplate ecgTemplate)
{
    return settings ? settings->spectrumBands(ecgTemplate) : Experiment::defaultSpectrumBands(ecgTemplate);
}

QString recordPathOf(const BaseItem *item)
{
    return item && item->parent() ? RecordsTableWidget::itemPath(item->parent()) : QString();
}

// A segment item knows its index in the record's segment list, which the
// tree's sort order does not change; for any other item its position below
// the record counts.
int segmentIndexOf(const BaseItem *item)
{
    if (const auto *segment = dynamic_cast<const SegmentItem *>(item))
        return segment->segmentIndex();
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    return parent ? parent->indexOfChild(const_cast<BaseItem *>(item)) : -1;
}

// The record's folder and complete base name followed by "-RR", whatever the
// record's suffix: never the record itself.
QString proposedName(const QString &recordPath)
{
    if (recordPath.isEmpty())
        return QString();
    const QFileInfo info(recordPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-RR");
}

// The refusal of a file of a recording among the records, naming the file
// and the first such record; empty when the file belongs to none.
RecordInProgress::WriteScope::Check recordOwning(const QStringList &records)
{
    return [records](const QString &path) {
        for (const QString &record : records) {
            if (!record.isEmpty() && ECGGraphic::isRecordDataFile(record, path))
                return QCoreApplication::translate("RRIntervalExport",
                                                   "%1 is a file of the record %2. Choose another name for the export.")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(record));
        }
        return QString();
    };
}

// Adds a sheet of that name, or "name (2)", ... when a record's sheet took it.
void addOwnSheet(QXlsx::Document &document, const QString &name)
{
    bool added = document.addSheet(name);
    for (int k = 2; !added && k <= 1000; ++k)
        added = document.addSheet(name + QStringLiteral(" (") + QString::number(k) + QLatin1Char(')'));
}

// The whole text, UTF-8 after a byte-order mark; the file is replaced only
// when everything was written.
bool writeCsv(const QString &path, const QString &text, QString *error)
{
    if (!FileUtilities::writeFileAtomically(path, QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8(), error)) {
        qDebug() << "RRIntervalExport: cannot write" << path << *error;
        return false;
    }
    return true;
}

} // namespace

void RRIntervalExport::exportRRIntervals(const Context &context, QList<BaseItem *> items)
{
    CorvaneSettings *settings = settingsOf(context);
    // The dialogs and boxes below run event loops, in which the records tree
    // may be rebuilt (its items destroyed) and the page may let its record
    // go: the export keeps what it needs of them now, in their order.
    std::stable_sort(items.begin(), items.end(), compareItems);
    struct Piece
    {
        QString record;
        int segment = -1;
    };
    QList<Piece> pieces;
    for (const BaseItem *item : std::as_const(items))
        pieces.append({recordPathOf(item), segmentIndexOf(item)});
    items.clear();
    const QPointer<Experiment> openExperiment(context.openExperiment);

    // 1. The file and its format.
    const QStringList filters = {QCoreApplication::translate("RRIntervalExport", "Spreadsheet") +
                                     QStringLiteral(" (*.xlsx)"),
                                 QCoreApplication::translate("RRIntervalExport", "CSV") + QStringLiteral(" (*.csv)")};
    QString selectedFilter = filters.first();
    const QString format = settings ? settings->getExportRRFormat() : QString();
    if (!format.isEmpty()) {
        for (const QString &filter : filters) {
            if (filter.contains(format, Qt::CaseSensitive)) {
                selectedFilter = filter;
                break;
            }
        }
    }
    const QString target = UserDialogs::saveFileName(
        context.parent, QCoreApplication::translate("RRIntervalExport", "Save RR-intervals"),
        proposedName(context.recordPath), filters.join(QStringLiteral(";;")), &selectedFilter);
    if (target.isEmpty())
        return;

    // 2. Never over a file of a recording the export reads, or of the open
    // one, or of the record being recorded. The records' own sidecars are
    // written meanwhile: the scope is open only for the check and the write.
    QStringList records = {context.recordPath};
    for (const Piece &piece : std::as_const(pieces))
        records << piece.record;
    {
        const RecordInProgress::WriteScope recordFiles({target}, recordOwning(records));
        if (RecordInProgress::refuseWrite(target, QString()))
            return;
    }

    const bool csv = target.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    if (settings)
        settings->setExportRRFormat(csv ? QStringLiteral("CSV") : QStringLiteral("XLSX"));
    qDebug() << "EXPORT" << openExperiment.isNull();

    // 3. The export reads every record from its sidecar: the open record's
    // new segments and offsets go there first.
    if (openExperiment)
        openExperiment->saveRRDataAndSegments();

    // 4. The bands of the summary and of the definitions: those of the first
    // exported record's template, as its sidecar sets it.
    QList<SpectrumBand> firstBands;
    bool anyRecord = false;
    for (const Piece &piece : std::as_const(pieces)) {
        const QString &path = piece.record;
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        Experiment first(path, Experiment::Access::ReadOnly);
        first.reload();
        firstBands = bandsOf(settings, first.getECGTemplate());
        anyRecord = true;
        break;
    }
    qDebug() << "FREQS" << firstBands.size();
    if (!anyRecord || firstBands.isEmpty()) {
        warn(QCoreApplication::translate("RRIntervalExport", "Export error") + QStringLiteral(":\n ") +
             QCoreApplication::translate("RRIntervalExport", "No valid experiment"));
        return;
    }

    // 5. The summary of several segments.
    QXlsx::Document document;
    QString text;
    if (pieces.size() >= 2) {
        // The helpers only read the table.
        auto *summary = const_cast<QTableWidget *>(context.summary);
        if (csv) {
            text = kOverallSheet + kLineEnd + XLSXHelper::tableToCSVString(summary, false, kSeparator, kLineEnd) +
                   kLineEnd;
            appendBandDefinitionsCsv(firstBands, text, openExperiment);
        } else {
            document.addSheet(kOverallSheet);
            int lastRow = 0;
            XLSXHelper::tableToXLSX(&document, summary, kOverallSheet, true, &lastRow);
            writeBandRangesXlsx(firstBands, document, lastRow, 1);
        }
    }

    // 6. Every segment, each with the bands of its own record's template.
    // The records are analysed one after another under one dialog that
    // names the record, with a Cancel that ends the export without a file
    // once the current record is done; the sheets are filled on a worker.
    const AmbrelCommon::DimensionRR unit = settings ? settings->getDimensionRR() : AmbrelCommon::currentDimensionRR;
    const QString exporting = QCoreApplication::translate("RRIntervalExport", "Exporting the statistics...");
    BackgroundWork::Series series(int(pieces.size()));
    int exported = 0;
    for (const Piece &piece : std::as_const(pieces)) {
        if (!series.next(QFileInfo(piece.record).fileName()))
            return;
        const QString &path = piece.record;
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            warnMissing(path);
            continue;
        }
        // Released at the end of the step: a record that could be read keeps
        // its peaks (also those detected now) and segments in its sidecar.
        Experiment experiment(path);
        experiment.setCurrentSegment(piece.segment);
        experiment.reload();
        if (!experiment.dataProvider() || !experiment.dataProvider()->isValid()) {
            warnUnreadable(path);
            continue;
        }
        experiment.recalculate(unit);
        const QList<SpectrumBand> bands = bandsOf(settings, experiment.getECGTemplate());
        // The job touches only the sheet's copy of the analysis, the text and the workbook.
        const AnalysisSheet sheet = experiment.analysisSheet();
        bool written = true;
        BackgroundWork::run(exporting, [&sheet, &text, &document, &written, csv] {
            if (csv)
                text += sheet.toCsv(kSeparator, kLineEnd) + kLineEnd;
            else
                written = sheet.writeTo(&document);
        });
        if (csv) {
            if (pieces.size() == 1)
                appendBandDefinitionsCsv(bands, text, openExperiment);
        } else {
            if (!written) {
                warnUnreadable(path);
                continue;
            }
            writeBandRangesXlsx(bands, document, kRecordBandsRow, kRecordBandsColumn);
        }
        ++exported;
    }
    if (series.cancelled())
        return;
    // Every record was reported as missing or unreadable: no file.
    if (exported == 0)
        return;

    // 7. The file.
    // Written on a worker too (a day's sheets take seconds); the scope's
    // check is asked on this thread meanwhile.
    const RecordInProgress::WriteScope recordFiles({target}, recordOwning(records));
    QString error;
    if (csv) {
        bool saved = false;
        BackgroundWork::run(exporting, [&target, &text, &error, &saved] { saved = writeCsv(target, text, &error); });
        if (!saved) {
            warnNotSaved(target, error);
            return;
        }
        RecordPageActions::openExportedFile(target, context.model);
        return;
    }

    if (openExperiment) {
        addOwnSheet(document, kDefinitionsSheet);
        int row = 1;
        for (const StatValue &value : openExperiment->statValues()) {
            document.write(row, 1, value.name);
            document.write(row, 2, value.description);
            ++row;
        }
        for (const SpectrumBand &band : std::as_const(firstBands)) {
            document.write(
                row, 1,
                QString(QLatin1Char('[') + band.name + QStringLiteral("min], [") + band.name + QStringLiteral("max]")));
            document.write(row, 2, bandDescription(band.name));
            ++row;
        }
        document.setColumnWidth(1, kDefinitionsNameWidth);
    }
    document.selectSheet(document.sheetNames().value(0));
    bool saved = false;
    BackgroundWork::run(exporting, [&document, &target, &error, &saved] { saved = document.saveAs(target, &error); });
    if (!saved) {
        warnNotSaved(target, error);
        return;
    }
    RecordPageActions::openExportedFile(target, context.model);
}

void RRIntervalExport::appendBandDefinitionsCsv(const QList<SpectrumBand> &bands, QString &text,
                                                const Experiment *openExperiment)
{
    const QString unit = unitText();
    text += kLineEnd;
    for (const SpectrumBand &band : bands) {
        text += QLatin1Char('[') + band.name + QStringLiteral("min]") + kSeparator + bandLimitText(band.from) +
                kSeparator + unit + kSeparator + QLatin1Char('[') + band.name + QStringLiteral("max]") + kSeparator +
                bandLimitText(band.to) + kSeparator + unit + kSeparator + bandDescription(band.name) + kLineEnd;
    }
    text += kLineEnd + kLineEnd;
    if (openExperiment) {
        for (const StatValue &value : openExperiment->statValues())
            text += value.name + kSeparator + value.description + kLineEnd;
    }
    text += kLineEnd;
}

void RRIntervalExport::writeBandRangesXlsx(const QList<SpectrumBand> &bands, QXlsx::Document &document, int row,
                                           int column)
{
    const QString unit = unitText();
    for (int k = 0; k < bands.size(); ++k) {
        const SpectrumBand &band = bands.at(k);
        const int minRow = row + 2 + 2 * k;
        document.write(minRow, column, QString(QLatin1Char('[') + band.name + QStringLiteral("min]")));
        document.write(minRow, column + 1, bandLimit(band.from));
        document.write(minRow, column + 2, unit);
        document.write(minRow + 1, column, QString(QLatin1Char('[') + band.name + QStringLiteral("max]")));
        document.write(minRow + 1, column + 1, bandLimit(band.to));
        document.write(minRow + 1, column + 2, unit);
    }
}

bool RRIntervalExport::compareItems(const BaseItem *a, const BaseItem *b)
{
    // Text order of the record path followed by the segment index, so that
    // index 10 sorts before 2 within one record.
    const auto key = [](const BaseItem *item) { return recordPathOf(item) + QString::number(segmentIndexOf(item)); };
    return key(a).compare(key(b), Qt::CaseSensitive) < 0;
}
