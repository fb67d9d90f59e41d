/*
 * Turns tables of values and table widgets into XLSX workbooks and CSV text. Value tables (rows of
 * QVariant, each table with a name) become either one sheet per name in a QXlsx::Document saved to
 * a path, or CSV text whose fields all pass through csvField. Widget exports read the display text
 * of cells and of the visible headers. tableToXLSX hands back a heap document that the caller owns
 * and may pass to saveXLSXtoCSV. All CSV text reaches disk through writeTextFile.
 */
#include "records/export/XLSXHelper.h"

#include "foundation/FileUtilities.h"
#include "records/xlsx/XlsxDocument.h"

#include <QDebug>
#include <QHeaderView>
#include <QTableWidget>
#include <memory>

namespace {
// A cell that was never filled has no item, so it reads as an empty string.
QString itemText(QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->data(Qt::DisplayRole).toString() : QString();
}

QString verticalHeaderText(QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->verticalHeaderItem(row);
    return item ? item->data(Qt::DisplayRole).toString() : QString();
}

QString horizontalHeaderText(QTableWidget *table, int column)
{
    const QTableWidgetItem *item = table->horizontalHeaderItem(column);
    return item ? item->data(Qt::DisplayRole).toString() : QString();
}
} // namespace

QString XLSXHelper::csvField(const QString &text, const QString &separator)
{
    // An empty separator is not searched for, so it never causes quoting on its own. Example: a"b
    // with ";" becomes "a""b", and a;b becomes "a;b".
    const bool quote = (!separator.isEmpty() && text.contains(separator)) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The whole text at once, UTF-8 with a byte-order mark; the file at the path is
// replaced only when everything was written.
bool XLSXHelper::writeTextFile(const QString &path, const QString &text)
{
    QString error;
    // The byte-order mark goes first so that spreadsheet programs read the text as UTF-8. A failed
    // write leaves any earlier file at the path as it was.
    if (!FileUtilities::writeFileAtomically(path, QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8(), &error)) {
        qDebug() << "XLSXHelper: cannot write" << path << error;
        return false;
    }
    return true;
}

bool XLSXHelper::dataToXLSX(const Table &table, const QString &path, const QString &sheetName)
{
    return dataToXLSX(NamedTables{qMakePair(sheetName, table)}, path);
}

bool XLSXHelper::dataToXLSX(const NamedTables &tables, const QString &path)
{
    // An empty list writes no file and returns false.
    if (tables.isEmpty())
        return false;
    QXlsx::Document document;
    for (const auto &named : tables) {
        document.addSheet(named.first);
        for (int i = 0; i < named.second.size(); ++i) {
            const QList<QVariant> &row = named.second.at(i);
            for (int j = 0; j < row.size(); ++j)
                document.write(i + 1, j + 1, row.at(j), QXlsx::Format());
        }
        document.autosizeColumnWidth();
    }
    // The workbook opens on its first sheet, not on the last one added. value(0) cannot be empty
    // here because tables is not empty.
    document.selectSheet(document.sheetNames().value(0));
    QString error;
    const bool ok = document.saveAs(path, &error);
    if (!ok)
        qDebug() << "XLSXHelper: cannot save" << path << error;
    return ok;
}

bool XLSXHelper::dataToCSV(const NamedTables &tables, const QString &path, const QString &separator,
                           const QString &lineEnd)
{
    QString text;
    for (const auto &named : tables) {
        // Layout: the name on its own line, then each row with a separator after every field, then
        // two extra line ends. Example: table "T" with row [1, 2], ";" and "\n" gives
        // "T\n1;2;\n\n\n".
        text += csvField(named.first, separator) + lineEnd;
        for (const QList<QVariant> &row : named.second) {
            for (const QVariant &value : row)
                text += csvField(value.toString(), separator) + separator;
            text += lineEnd;
        }
        text += lineEnd + lineEnd;
    }
    return writeTextFile(path, text);
}

bool XLSXHelper::dataToCSV(const Table &table, const QString &path, const QString &tableName, const QString &separator,
                           const QString &lineEnd)
{
    return dataToCSV(NamedTables{qMakePair(tableName, table)}, path, separator, lineEnd);
}

bool XLSXHelper::saveTableToXLSX(QTableWidget *table, const QString &path, const QString &sheetName,
                                 bool convertNumbers)
{
    // The unique_ptr frees the document that tableToXLSX allocated, whether or not saving
    // succeeds.
    std::unique_ptr<QXlsx::Document> document(tableToXLSX(table, sheetName, convertNumbers, nullptr));
    QString error;
    const bool ok = document && document->saveAs(path, &error);
    if (!ok)
        qDebug() << "XLSXHelper: cannot save" << path << error;
    return ok;
}

QXlsx::Document *XLSXHelper::tableToXLSX(QTableWidget *table, const QString &sheetName, bool convertNumbers,
                                         int *lastRow)
{
    auto *document = new QXlsx::Document();
    return tableToXLSX(document, table, sheetName, convertNumbers, lastRow);
}

QXlsx::Document *XLSXHelper::tableToXLSX(QXlsx::Document *document, QTableWidget *table, const QString &sheetName,
                                         bool convertNumbers, int *lastRow)
{
    if (!document || !table)
        return document;
    document->addSheet(sheetName);

    const bool vertical = table->verticalHeader()->isVisible();
    const bool horizontal = table->horizontalHeader()->isVisible();
    // Rows and columns of the widget start below and right of the shown headers.
    // Without headers the cells start at (1, 1).
    const int rowShift = horizontal ? 2 : 1;
    const int columnShift = (vertical || horizontal) ? 2 : 1;

    if (horizontal) {
        for (int c = 0; c < table->columnCount(); ++c)
            document->write(1, c + 2, horizontalHeaderText(table, c), QXlsx::Format());
    }
    for (int r = 0; r < table->rowCount(); ++r) {
        if (vertical)
            document->write(r + rowShift, 1, verticalHeaderText(table, r), QXlsx::Format());
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString text = itemText(table, r, c);
            QVariant value = text;
            if (convertNumbers) {
                bool ok = false;
                // A decimal comma is read as a point, so "3,5" is written as the number 3.5. Text
                // that does not parse stays text.
                const double number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
                if (ok)
                    value = number;
            }
            document->write(r + rowShift, c + columnShift, value, QXlsx::Format());
        }
    }
    if (lastRow)
        *lastRow = table->rowCount() + 1;
    return document;
}

XLSXHelper::Table XLSXHelper::transpose(const Table &table)
{
    if (table.isEmpty())
        return {};
    int width = 0;
    for (const auto &row : table)
        width = qMax(width, int(row.size()));
    // Rows of unequal length are padded: the result has as many rows as the longest input row, and
    // missing cells become empty strings. Example: [[1, 2], [3]] becomes [[1, 3], [2, ""]].
    Table result(width, QList<QVariant>(table.size(), QVariant(QString(""))));
    for (int r = 0; r < table.size(); ++r) {
        for (int c = 0; c < table.at(r).size(); ++c)
            result[c][r] = table.at(r).at(c);
    }
    return result;
}

QString XLSXHelper::tableToCSVString(QTableWidget *table, bool convertNumbers, const QString &separator,
                                     const QString &lineEnd)
{
    if (!table)
        return QString();
    const bool vertical = table->verticalHeader()->isVisible();
    const bool horizontal = table->horizontalHeader()->isVisible();
    QString text;
    if (horizontal) {
        QStringList fields;
        // This empty corner field keeps the header row aligned over the data columns when the
        // vertical header takes the first column.
        if (vertical)
            fields << QString();
        for (int c = 0; c < table->columnCount(); ++c)
            fields << csvField(horizontalHeaderText(table, c), separator);
        text += fields.join(separator) + lineEnd;
    }
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList fields;
        // The vertical header becomes a column only when the horizontal header is shown too, which
        // matches the corner field above.
        if (vertical && horizontal)
            fields << csvField(verticalHeaderText(table, r), separator);
        for (int c = 0; c < table->columnCount(); ++c) {
            QString cell = itemText(table, r, c);
            if (convertNumbers) {
                bool ok = false;
                // A parsed number is written back in QVariant's text form, so "1.50" becomes
                // "1.5". A decimal comma is not converted here.
                const double number = QVariant(cell).toDouble(&ok);
                if (ok)
                    cell = QVariant(number).toString();
            }
            fields << csvField(cell, separator);
        }
        text += fields.join(separator) + lineEnd;
    }
    return text;
}

bool XLSXHelper::saveXLSXtoCSV(QXlsx::Document *document, const QString &path)
{
    if (!document)
        return false;
    const QString separator = QStringLiteral(";");
    QString text;
    for (const QString &name : document->sheetNames()) {
        document->selectSheet(name);
        // Only worksheets are exported. Any other kind of sheet adds just the blank lines after
        // it.
        if (auto *sheet = dynamic_cast<QXlsx::Worksheet *>(document->currentSheet())) {
            text += csvField(name, separator) + QStringLiteral("\r\n\r\n");
            const QXlsx::CellRange range = sheet->dimension();
            // The sheet's dimension bounds the used range. Empty cells still get a separator, so
            // every row has the same number of fields.
            for (int row = 1; row <= range.lastRow(); ++row) {
                for (int column = 1; column <= range.lastColumn(); ++column) {
                    if (const QXlsx::Cell *cell = sheet->cellAt(row, column))
                        text += csvField(cell->value().toString(), separator);
                    text += separator;
                }
                text += QStringLiteral("\r\n");
            }
        }
        text += QStringLiteral("\r\n\r\n");
    }
    return writeTextFile(path, text);
}
