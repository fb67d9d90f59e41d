/*
 * Holds the workbook in memory and writes it out through libxlsxwriter. Each Worksheet keeps its
 * cells in a map of row to column to Cell, with both addressed from 1, plus column widths and
 * charts it owns. Document owns the sheets, tracks the current one and maps every requested or
 * final name, case-folded, to a sheet index, so a sheet can be found again by the name the caller
 * asked for. saveAs turns all of this into library calls on a staged file beside the target. It
 * then reads the written archive back with minizip and only then puts it in the target's place.
 */
#include "records/xlsx/XlsxDocument.h"

#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cerrno>
#include <cmath>
#include <minizip/unzip.h>
#include <xlsxwriter.h>

namespace QXlsx {

namespace {
// Limits of the xlsx format: rows and columns per sheet, characters in a sheet name and characters
// in one cell.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxSheetName = 31;
constexpr int kMaxString = 32767;
// libxlsxwriter's default chart size in pixels; saveAs divides a chart's requested size by these
// to get its scale factors.
constexpr double kDefaultChartWidth = 480.0;
constexpr double kDefaultChartHeight = 288.0;

// Only integral and floating QVariant types count as numbers. Bool is not among them, so saveAs
// can write it as a boolean, and a string holding digits stays text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Doubles are written with 15 significant digits in 'g' form, so 0.1 gives "0.1" rather than a
// longer binary expansion. The same text serves both autosizing and text cells.
QString cellText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// 3D and "of pie" variants fall back to their flat kind, bubble to scatter and bar to the
// library's vertical column chart. Line, stock, surface and any other type become a line chart,
// and "no statement" gives LXW_CHART_NONE, which saveAs skips.
uint8_t chartType(Chart::ChartType type)
{
    switch (type) {
    case Chart::CT_AreaChart:
    case Chart::CT_Area3DChart:
        return LXW_CHART_AREA;
    case Chart::CT_RadarChart:
        return LXW_CHART_RADAR;
    case Chart::CT_ScatterChart:
    case Chart::CT_BubbleChart:
        return LXW_CHART_SCATTER;
    case Chart::CT_PieChart:
    case Chart::CT_Pie3DChart:
    case Chart::CT_OfPieChart:
        return LXW_CHART_PIE;
    case Chart::CT_DoughnutChart:
        return LXW_CHART_DOUGHNUT;
    case Chart::CT_BarChart:
    case Chart::CT_Bar3DChart:
        return LXW_CHART_COLUMN;
    case Chart::CT_NoStatementChart:
        return LXW_CHART_NONE;
    default:
        return LXW_CHART_LINE;
    }
}

// Reads the written archive back whole: every entry must inflate to its
// declared size with a correct CRC, and every XML part must be well-formed
// to its last end tag (a part cut short on its way through the library's
// temporary file is packed with a correct CRC of what was left of it). The
// archive must hold a worksheet part per sheet. Empty when all holds;
// otherwise what is wrong, and `cutAt` gets the length of an XML part that
// ends before its last end tag.
QString incompleteArchive(const QString &path, int sheets, qint64 *cutAt)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return QCoreApplication::translate("XlsxDocument", "The written file is no complete workbook.");
    QString problem;
    int worksheets = 0;
    // The loop ends at the first entry found wrong, so `problem` names only that one part.
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK && problem.isEmpty()) {
        unz_file_info64 info = {};
        QByteArray name(1024, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK) {
            problem = QCoreApplication::translate("XlsxDocument", "The written file is no complete workbook.");
            break;
        }
        const QString entry = QString::fromUtf8(name.constData());
        QByteArray bytes;
        // An entry is whole only if it opens, reads to its end without error (a negative `n` is an
        // error) and yields exactly its declared uncompressed size.
        bool whole = unzOpenCurrentFile(zip) == UNZ_OK;
        if (whole) {
            char buffer[65536];
            int n = 0;
            while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, n);
            // Closing an entry read to its end checks its CRC.
            whole = unzCloseCurrentFile(zip) == UNZ_OK && n == 0 && quint64(bytes.size()) == info.uncompressed_size;
        }
        // Only .xml and .rels entries are parsed; a parse error there sets `cutAt` to the length
        // that was read.
        if (whole && (entry.endsWith(QLatin1String(".xml")) || entry.endsWith(QLatin1String(".rels")))) {
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd())
                xml.readNext();
            whole = !xml.hasError();
            if (!whole)
                *cutAt = bytes.size();
        }
        if (!whole)
            problem = QCoreApplication::translate("XlsxDocument", "The part %1 of the written workbook is incomplete.").arg(entry);
        // Worksheet parts are counted by their path, and the count is compared with `sheets` once
        // the listing is done.
        if (entry.startsWith(QLatin1String("xl/worksheets/sheet")) && entry.endsWith(QLatin1String(".xml")))
            ++worksheets;
        status = unzGoToNextFile(zip);
    }
    unzClose(zip);
    // A status other than the end of the listing means stepping through the entries failed
    // partway.
    if (problem.isEmpty() && (status != UNZ_END_OF_LIST_OF_FILE || worksheets != sheets))
        problem = QCoreApplication::translate("XlsxDocument", "The written file is no complete workbook.");
    return problem;
}
} // namespace

// An invalid range is dropped without notice. The sheet is kept by name, and a null sheet leaves
// the name empty, which saveAs reads as the chart's own sheet.
void Chart::addSeries(const CellRange &range, AbstractSheet *sheet, bool headerAsTitle)
{
    if (!range.isValid())
        return;
    m_series.append(Series{range, sheet ? sheet->sheetName() : QString(), headerAsTitle});
}

// Rows and columns run from 1 to the format's limits, and the format argument is ignored. An
// invalid QVariant erases the cell.
bool Worksheet::write(int row, int column, const QVariant &value, const Format &)
{
    if (row < 1 || column < 1 || row > kMaxRows || column > kMaxColumns)
        return false;
    if (value.isNull() && !value.isValid()) {
        // A row left without cells is removed so that no row map is ever empty; dimension() relies
        // on this when it calls firstKey and lastKey.
        m_rows[row].remove(column);
        if (m_rows[row].isEmpty())
            m_rows.remove(row);
        return true;
    }
    m_rows[row][column] = Cell(value);
    return true;
}

Cell *Worksheet::cellAt(int row, int column) const
{
    auto r = m_rows.constFind(row);
    if (r == m_rows.constEnd())
        return nullptr;
    auto c = r->constFind(column);
    if (c == r->constEnd())
        return nullptr;
    return const_cast<Cell *>(&c.value());
}

// Rows come from the outer map's sorted keys and columns from a scan of every row. For example,
// cells at (2,3) and (5,1) give rows 2 to 5 and columns 1 to 3. With no cells the range is the
// default, which is invalid.
CellRange Worksheet::dimension() const
{
    if (m_rows.isEmpty())
        return CellRange();
    int firstColumn = kMaxColumns + 1;
    int lastColumn = 0;
    for (const auto &row : m_rows) {
        firstColumn = qMin(firstColumn, row.firstKey());
        lastColumn = qMax(lastColumn, row.lastKey());
    }
    return CellRange(m_rows.firstKey(), firstColumn, m_rows.lastKey(), lastColumn);
}

bool Worksheet::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    // `!(width >= 0)` also refuses NaN. Widths above 255, the largest a column may have, are cut
    // to 255.
    if (firstColumn < 1 || lastColumn < firstColumn || lastColumn > kMaxColumns || !(width >= 0))
        return false;
    for (int c = firstColumn; c <= lastColumn; ++c)
        m_widths[c] = qMin(width, 255.0);
    return true;
}

// The width of each column with cells comes from its longest line in characters: length × 1.1 + 1,
// kept between 8.43 and 255. A 20-character line gives 23.0, and a 5-character line gives 6.5,
// raised to 8.43. Columns without cells keep their widths, and the result is false when the sheet
// holds no cells.
bool Worksheet::autosizeColumnWidth()
{
    QMap<int, int> longest;
    for (const auto &row : m_rows) {
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            int length = 0;
            for (const QString &line : cellText(it.value().value()).split(QLatin1Char('\n')))
                length = qMax(length, int(line.size()));
            longest[it.key()] = qMax(longest.value(it.key()), length);
        }
    }
    for (auto it = longest.constBegin(); it != longest.constEnd(); ++it)
        m_widths[it.key()] = qBound(8.43, it.value() * 1.1 + 1.0, 255.0);
    return !longest.isEmpty();
}

Chart *Worksheet::insertChart(int row, int column, const QSize &size)
{
    // Unlike cells, the chart corner is 0-based, so row and column 0 are allowed. The Chart lives
    // on the heap, so the returned pointer stays valid as more charts are added.
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
        return nullptr;
    auto chart = std::make_unique<Chart>();
    chart->m_row = row;
    chart->m_column = column;
    chart->m_size = size;
    m_charts.push_back(std::move(chart));
    return m_charts.back().get();
}

Document::Document(QObject *parent) : QObject(parent) {}

Document::~Document() = default;

// Each forbidden or control character becomes '_', so "a:b" becomes "a_b". A leading apostrophe is
// replaced before truncation and a trailing one after it, since cutting to 31 characters can leave
// a new apostrophe at the end. A name that is blank after all this becomes "Sheet".
QString Document::validSheetName(const QString &name)
{
    QString valid = name;
    for (QChar &c : valid) {
        if (QStringLiteral("[]:*?/\\").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // Excel refuses an apostrophe at either end of a sheet name.
    if (valid.startsWith(QLatin1Char('\'')))
        valid[0] = QLatin1Char('_');
    valid = valid.left(kMaxSheetName);
    if (valid.endsWith(QLatin1Char('\'')))
        valid[valid.size() - 1] = QLatin1Char('_');
    if (valid.trimmed().isEmpty())
        valid = QStringLiteral("Sheet");
    return valid;
}

// Aliases come first, so a name that was altered on adding still finds its sheet. Otherwise the
// final names are compared ignoring case, and -1 means no match.
int Document::indexOf(const QString &name) const
{
    auto alias = m_aliases.constFind(name.toCaseFolded());
    if (alias != m_aliases.constEnd())
        return alias.value();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i]->sheetName().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool Document::addSheet(const QString &name, AbstractSheet::SheetType type)
{
    if (type != AbstractSheet::ST_WorkSheet)
        return false;
    QString requested = name;
    // Without a name, the first free "SheetN" is taken, counting from the number of sheets plus
    // one.
    if (requested.isEmpty()) {
        int n = int(m_sheets.size()) + 1;
        while (indexOf(QStringLiteral("Sheet%1").arg(n)) >= 0)
            ++n;
        requested = QStringLiteral("Sheet%1").arg(n);
    }
    if (indexOf(requested) >= 0)
        return false;

    // A valid name already in use gets " (2)", " (3)" and so on, with the base shortened so the
    // whole stays within 31 characters. For example, "Data?" added while "Data_" exists becomes
    // "Data_ (2)".
    const QString base = validSheetName(requested);
    QString unique = base;
    for (int k = 2; indexOf(unique) >= 0 || m_aliases.contains(unique.toCaseFolded()); ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        unique = base.left(kMaxSheetName - int(suffix.size())) + suffix;
    }
    m_sheets.push_back(std::make_unique<Worksheet>(unique));
    m_current = int(m_sheets.size()) - 1;
    // Both the requested name and the final one map to the new sheet, so either can be used later
    // with selectSheet or sheet().
    m_aliases.insert(requested.toCaseFolded(), m_current);
    m_aliases.insert(unique.toCaseFolded(), m_current);
    return true;
}

bool Document::selectSheet(const QString &name)
{
    const int index = indexOf(name);
    if (index < 0)
        return false;
    m_current = index;
    return true;
}

QStringList Document::sheetNames() const
{
    QStringList names;
    for (const auto &sheet : m_sheets)
        names << sheet->sheetName();
    return names;
}

AbstractSheet *Document::currentSheet() const
{
    // m_current stays -1 only while there are no sheets.
    return m_current >= 0 ? m_sheets[size_t(m_current)].get() : nullptr;
}

Worksheet *Document::currentWorksheet() const
{
    return m_current >= 0 ? m_sheets[size_t(m_current)].get() : nullptr;
}

AbstractSheet *Document::sheet(const QString &name) const
{
    const int index = indexOf(name);
    return index >= 0 ? m_sheets[size_t(index)].get() : nullptr;
}

// Writing calls create "Sheet1" when there is no sheet. addSheet with an empty name always
// succeeds, so the result is never null.
Worksheet *Document::ensureSheet()
{
    if (m_current < 0)
        addSheet();
    return currentWorksheet();
}

bool Document::write(int row, int column, const QVariant &value, const Format &format)
{
    return ensureSheet()->write(row, column, value, format);
}

Cell *Document::cellAt(int row, int column) const
{
    // Reading calls never create a sheet; with none they give null or an invalid range.
    Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->cellAt(row, column) : nullptr;
}

CellRange Document::dimension() const
{
    Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->dimension() : CellRange();
}

bool Document::setColumnWidth(int column, double width)
{
    return ensureSheet()->setColumnWidth(column, width);
}

bool Document::setColumnWidth(int firstColumn, int lastColumn, double width)
{
    return ensureSheet()->setColumnWidth(firstColumn, lastColumn, width);
}

bool Document::autosizeColumnWidth()
{
    return ensureSheet()->autosizeColumnWidth();
}

Chart *Document::insertChart(int row, int column, const QSize &size)
{
    return ensureSheet()->insertChart(row, column, size);
}

bool Document::saveAs(const QString &path, QString *error) const
{
    // Every failure is logged and, when `error` is given, its reason is stored there.
    const auto fail = [&](const QString &reason) {
        qDebug() << "QXlsx: cannot save" << path << reason;
        if (error)
            *error = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(QCoreApplication::translate("XlsxDocument", "No file name was given."));
    const QFileInfo target(path);
    if (!target.dir().exists())
        return fail(QCoreApplication::translate("XlsxDocument", "The folder %1 does not exist.").arg(QDir::toNativeSeparators(target.path())));

    // The workbook is written beside the target and takes its place only when
    // it reads back whole, so a failed save never leaves a half-written
    // workbook at the path. The library's own temporary files (one per part
    // of the workbook) lie in the same folder, on the same disk.
    StagedFile staged(target.absoluteFilePath());
    if (!staged.isReady())
        return fail(staged.error());
    // The library writes the file made for the workbook, whatever lies at its
    // name by now.
    const QByteArray stagingName = QFile::encodeName(staged.descriptorPath());
    // The library's temporary files go to the target's folder. The buffer must outlive the
    // workbook, which keeps the pointer until it is closed.
    QByteArray tmpdir = QFile::encodeName(target.absolutePath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = tmpdir.data();
    lxw_workbook *workbook = workbook_new_opt(stagingName.constData(), &options);
    if (!workbook)
        return fail(QCoreApplication::translate("XlsxDocument", "The workbook could not be begun."));
    bool ok = true;
    QList<lxw_worksheet *> sheets;
    // A workbook needs at least one worksheet, so an empty document gets a default one; the
    // read-back check expects one sheet in that case.
    if (m_sheets.empty())
        sheets << workbook_add_worksheet(workbook, nullptr);
    for (const auto &sheet : m_sheets) {
        // A name the library refuses gives a null worksheet, and `ok` then stops all further
        // writing.
        lxw_worksheet *ws = workbook_add_worksheet(workbook, sheet->sheetName().toUtf8().constData());
        ok = ok && ws;
        sheets << ws;
    }
    for (size_t i = 0; ok && i < m_sheets.size(); ++i) {
        const Worksheet &sheet = *m_sheets[i];
        lxw_worksheet *ws = sheets.at(int(i));
        const QByteArray sheetName = sheet.sheetName().toUtf8();
        for (auto r = sheet.rows().constBegin(); r != sheet.rows().constEnd(); ++r) {
            for (auto c = r->constBegin(); c != r->constEnd(); ++c) {
                const QVariant v = c.value().value();
                // Cells are stored from 1, and the library counts rows and columns from 0.
                const lxw_row_t row = lxw_row_t(r.key() - 1);
                const lxw_col_t col = lxw_col_t(c.key() - 1);
                lxw_error error = LXW_NO_ERROR;
                // Bool is checked first, since QVariant can turn a bool into a number.
                if (v.typeId() == QMetaType::Bool) {
                    error = worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
                } else if (isNumber(v) && std::isfinite(v.toDouble())) {
                    error = worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                } else {
                    // Text, and numbers a workbook cannot hold (NaN, infinity), as text.
                    const QString text = cellText(v).left(kMaxString);
                    // Empty text writes nothing, so the cell stays blank in the file.
                    if (!text.isEmpty())
                        error = worksheet_write_string(ws, row, col, text.toUtf8().constData(), nullptr);
                }
                ok = ok && error == LXW_NO_ERROR;
            }
        }
        for (auto w = sheet.widths().constBegin(); w != sheet.widths().constEnd(); ++w)
            ok = ok && worksheet_set_column(ws, lxw_col_t(w.key() - 1), lxw_col_t(w.key() - 1), w.value(), nullptr) ==
                           LXW_NO_ERROR;
        for (const auto &chart : sheet.charts()) {
            uint8_t type = chartType(chart->chartType());
            if (type == LXW_CHART_NONE || chart->series().isEmpty())
                continue;
            // A scatter series needs x values; one of a single column is drawn
            // against 1..n, which is what a line chart shows.
            if (type == LXW_CHART_SCATTER) {
                // A single-column series in any position turns the whole chart into a line chart.
                for (const Chart::Series &s : chart->series()) {
                    if (s.range.columnCount() < 2)
                        type = LXW_CHART_LINE;
                }
            }
            // A series whose range is only its header row has no data. The chart is inserted only
            // when at least one series has some.
            bool hasData = false; // a chart without a series cannot be inserted
            for (const Chart::Series &s : chart->series())
                hasData = hasData || s.range.firstRow() + (s.headerAsTitle ? 1 : 0) <= s.range.lastRow();
            if (!hasData)
                continue;
            lxw_chart *ch = workbook_add_chart(workbook, type);
            if (!ch) {
                ok = false;
                break;
            }
            QList<QByteArray> names; // kept alive until the workbook is closed
            for (const Chart::Series &s : chart->series()) {
                names << (s.sheet.isEmpty() ? sheetName : s.sheet.toUtf8());
                const char *source = names.last().constData();
                const CellRange &range = s.range;
                const int firstDataRow = range.firstRow() + (s.headerAsTitle ? 1 : 0);
                if (firstDataRow > range.lastRow())
                    continue;
                // For example, range B2:D10 with headerAsTitle gives categories B3:B10, series
                // C3:C10 and D3:D10, named by C2 and D2. A one-column range B2:B10 gives a single
                // series B3:B10 without categories.
                const int firstValueColumn = range.columnCount() > 1 ? range.firstColumn() + 1 : range.firstColumn();
                for (int col = firstValueColumn; col <= range.lastColumn(); ++col) {
                    lxw_chart_series *series = chart_add_series(ch, nullptr, nullptr);
                    if (!series) {
                        ok = false;
                        break;
                    }
                    if (range.columnCount() > 1)
                        chart_series_set_categories(series, source, lxw_row_t(firstDataRow - 1),
                                                    lxw_col_t(range.firstColumn() - 1), lxw_row_t(range.lastRow() - 1),
                                                    lxw_col_t(range.firstColumn() - 1));
                    chart_series_set_values(series, source, lxw_row_t(firstDataRow - 1), lxw_col_t(col - 1),
                                            lxw_row_t(range.lastRow() - 1), lxw_col_t(col - 1));
                    if (s.headerAsTitle)
                        chart_series_set_name_range(series, source, lxw_row_t(range.firstRow() - 1),
                                                    lxw_col_t(col - 1));
                }
            }
            const QByteArray title = chart->chartTitle().toUtf8();
            if (!title.isEmpty())
                chart_title_set_name(ch, title.constData());
            lxw_chart_options options = {};
            // A requested 960×576 pixels gives scales of 2.0 and 2.0; a size that is zero or
            // negative keeps the default of 1.0.
            options.x_scale = chart->size().width() > 0 ? chart->size().width() / kDefaultChartWidth : 1.0;
            options.y_scale = chart->size().height() > 0 ? chart->size().height() / kDefaultChartHeight : 1.0;
            ok = ok && worksheet_insert_chart_opt(ws, lxw_row_t(chart->row()), lxw_col_t(chart->column()), ch,
                                                  &options) == LXW_NO_ERROR;
        }
    }
    // The current sheet opens first in the file; the bound check guards against an index past the
    // sheets written.
    if (ok && m_current >= 0 && m_current < sheets.size()) {
        worksheet_activate(sheets.at(m_current));
        worksheet_select(sheets.at(m_current));
    }
    // The library reports a failed write of the archive by its own number;
    // the one the system left in errno says why.
    errno = 0;
    // The workbook is closed even after a failure, which releases it before `ok` is checked.
    const lxw_error closed = workbook_close(workbook);
    const QString writeFailure = FileUtilities::writeFailureText(errno);
    if (!ok)
        return fail(QCoreApplication::translate("XlsxDocument", "The workbook could not be written."));
    if (closed != LXW_NO_ERROR)
        return fail(writeFailure.isEmpty() ? QString::fromUtf8(lxw_strerror(closed)) : writeFailure);
    // The writes to the library's temporary files are not checked: a part
    // that a full disk cut short is packed as it is.
    qint64 cutAt = -1;
    // The expected sheet count is at least 1, matching the default worksheet of an empty document.
    const QString incomplete = incompleteArchive(staged.descriptorPath(), qMax(1, int(m_sheets.size())), &cutAt);
    if (!incomplete.isEmpty()) {
        qDebug() << "QXlsx: the written workbook is incomplete:" << incomplete;
        // The part ends where a write to its temporary file failed: a file
        // one byte longer in the same folder shows why.
        QString why = writeFailure;
        if (why.isEmpty() && cutAt >= 0)
            why = FileUtilities::refusalOfSize(target.absolutePath(), cutAt + 1);
        return fail(why.isEmpty() ? incomplete : why);
    }
    QString reason;
    // Only a workbook that read back whole replaces the target, and a failure to replace it is
    // reported as the save failing.
    if (!staged.commit(&reason))
        return fail(reason);
    return true;
}

} // namespace QXlsx
