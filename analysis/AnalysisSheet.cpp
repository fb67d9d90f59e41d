/*
 * Lays out one record's analysis as a grid of spreadsheet cells, then writes that grid either into
 * a new workbook sheet with bar charts beside it or into delimited text. layOut is the only place
 * that decides rows and columns, so the workbook and the CSV always agree on where each value
 * sits. Each GridCell carries two forms of its value: the typed one a workbook cell receives and
 * the formatted text the CSV prints. The last data row of each block is kept so that writeTo can
 * give each chart a range that covers exactly the rows that were written.
 */
#include "analysis/AnalysisSheet.h"

#include "records/xlsx/XlsxDocument.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kColumns = 13;
constexpr int kTimeColumn = 1;
constexpr int kIntervalColumn = 2;
constexpr int kStatisticsColumn = 4;
constexpr int kHistogramColumn = 8;
constexpr int kSpectrumColumn = 11;
const QSize kChartSize(700, 300);

struct ExperimentText
{
    // Gives tr() the translation context "Experiment", so these header strings share their
    // translations with that context.
    Q_DECLARE_TR_FUNCTIONS(Experiment)
};

// One cell of the grid: the value a workbook gets and the text of the CSV.
struct GridCell
{
    int row;
    int column;
    QVariant value;
    QString text;
};

struct Grid
{
    QList<GridCell> cells;
    // Row 1 is the header, so 1 means no interval row was written; the histogram and spectrum have
    // two header rows, hence 2.
    int lastIntervalRow = 1;
    int lastHistogramRow = 2;
    int lastSpectrumRow = 2;

    void text(int row, int column, const QString &s) { cells.append({row, column, s, s}); }
    void integer(int row, int column, qint64 v) { cells.append({row, column, v, QString::number(v)}); }
    // v only makes the text; cellValue goes to the workbook, so the two may differ, as they do for
    // intervals.
    void number(int row, int column, double v, QVariant cellValue, int decimals)
    {
        cells.append({row, column, std::move(cellValue), QString::number(v, 'f', decimals)});
    }
};

Grid layOut(const AnalysisSheet &sheet)
{
    Grid g;
    g.text(1, kTimeColumn, ExperimentText::tr("RR_TS"));
    g.text(1, kIntervalColumn, ExperimentText::tr("RR_raw"));
    qint64 t = 0;
    int row = 2;
    for (double v : sheet.intervals) {
        if (!std::isfinite(v))
            continue;
        // Non-finite intervals are dropped entirely, without advancing t; a non-positive one gets
        // no row but still advances the clock.
        if (v > 0.0) {
            g.integer(row, kTimeColumn, t);
            // The workbook holds whole milliseconds (truncated), the text rounds.
            g.number(row, kIntervalColumn, v, qint64(v), 0);
            g.lastIntervalRow = row++;
        }
        // Example: for intervals 800, -300 and 900, row 2 gets t=0 and 800, then t grows to 800
        // and then to 1100, so row 3 gets t=1100 and 900.
        t = qint64(double(t) + std::fabs(v));
    }

    g.text(1, kStatisticsColumn, ExperimentText::tr("params"));
    row = 2;
    for (const StatValue &s : sheet.statistics) {
        if (!std::isfinite(s.value))
            continue;
        g.text(row, kStatisticsColumn, s.name);
        g.number(row, kStatisticsColumn + 1, double(s.value), s.value, 2);
        g.text(row, kStatisticsColumn + 2, s.unit);
        ++row;
    }

    g.text(1, kHistogramColumn, ExperimentText::tr("Deviation"));
    g.text(2, kHistogramColumn, sheet.unitText);
    g.text(2, kHistogramColumn + 1, ExperimentText::tr("values"));
    row = 3;
    for (auto it = sheet.histogram.cbegin(); it != sheet.histogram.cend(); ++it) {
        g.integer(row, kHistogramColumn, it.key());
        g.integer(row, kHistogramColumn + 1, it.value());
        g.lastHistogramRow = row++;
    }

    g.text(1, kSpectrumColumn, ExperimentText::tr("Spectrum"));
    g.text(2, kSpectrumColumn, ExperimentText::tr("Frequency"));
    g.text(2, kSpectrumColumn + 1, ExperimentText::tr("Values"));
    row = 3;
    // Pairs are taken by index up to the shorter of the two lists.
    for (qsizetype i = 0; i < sheet.frequencies.size() && i < sheet.spectrum.size(); ++i) {
        const float f = sheet.frequencies.at(i);
        const float a = sheet.spectrum.at(i);
        if (!std::isfinite(f) || !std::isfinite(a))
            continue;
        g.number(row, kSpectrumColumn, double(f), f, 4);
        g.number(row, kSpectrumColumn + 1, double(a), a, 2);
        g.lastSpectrumRow = row++;
    }
    return g;
}

void addBarChart(QXlsx::Worksheet *sheet, int row, int column, const QXlsx::CellRange &range, const QString &title)
{
    QXlsx::Chart *chart = sheet->insertChart(row, column, kChartSize);
    if (!chart)
        return;
    chart->setChartType(QXlsx::Chart::CT_BarChart);
    // No sheet named: the ranges are those of the sheet that holds the chart.
    chart->addSeries(range);
    chart->setChartTitle(title);
}

} // namespace

bool AnalysisSheet::writeTo(QXlsx::Document *document) const
{
    if (!document)
        return false;
    // A name the workbook holds already gets a sheet of its own, never the earlier one.
    bool added = document->addSheet(name);
    for (int k = 2; !added && k <= 100000; ++k)
        added = document->addSheet(name + QStringLiteral(" (") + QString::number(k) + QLatin1Char(')'));
    // The sheet that addSheet just added is the current one, so currentWorksheet returns it.
    QXlsx::Worksheet *sheet = added ? document->currentWorksheet() : nullptr;
    if (!sheet) {
        qDebug() << "Experiment: no sheet for" << name << "in the workbook";
        return false;
    }
    const Grid g = layOut(*this);
    for (const GridCell &cell : g.cells)
        sheet->write(cell.row, cell.column, cell.value);

    // Needs more than two interval rows: lastIntervalRow of 4 or more, that is, at least three
    // accepted intervals.
    if (g.lastIntervalRow - 1 > 2)
        addBarChart(sheet, 0, kColumns, QXlsx::CellRange(2, kIntervalColumn, g.lastIntervalRow, kIntervalColumn),
                    ExperimentText::tr("Intervallogramm") + QStringLiteral(", ") +
                        QCoreApplication::translate("DimensionRR", "MS"));
    if (!histogram.isEmpty())
        addBarChart(sheet, 17, kColumns,
                    QXlsx::CellRange(3, kHistogramColumn, g.lastHistogramRow, kHistogramColumn + 1),
                    ExperimentText::tr("Deviation") + QStringLiteral(", ") + unitText);
    if (frequencies.size() > 2)
        addBarChart(sheet, 34, kColumns, QXlsx::CellRange(3, kSpectrumColumn, g.lastSpectrumRow, kSpectrumColumn + 1),
                    ExperimentText::tr("Spectrum"));
    return true;
}

QString AnalysisSheet::toCsv(const QString &separator, const QString &lineEnd) const
{
    const Grid g = layOut(*this);
    // intervals.size() counts rejected intervals too. For example, 10 intervals give at least 14
    // lines even when fewer rows are filled, which leaves empty lines at the end.
    int lines = int(std::max({intervals.size(), frequencies.size(), statistics.size()})) + 4;
    for (const GridCell &cell : g.cells)
        lines = std::max(lines, cell.row);
    // Each line has 13 empty fields, so every joined line carries 12 separators; cell rows and
    // columns start at 1 and are shifted to 0-based indexes.
    QList<QStringList> fields(lines, QStringList(kColumns));
    for (const GridCell &cell : g.cells)
        fields[cell.row - 1][cell.column - 1] = cell.text;
    QString out = name + lineEnd;
    for (const QStringList &line : std::as_const(fields))
        out += line.join(separator) + lineEnd;
    return out;
}
