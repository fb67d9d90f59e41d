#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QTableWidget;
namespace QXlsx {
class Document;
}

// Tables to workbooks and CSV text. CSV files are UTF-8 with a byte-order mark;
// a field holding the separator, a quote or a line break is quoted (RFC 4180).
class XLSXHelper
{
public:
    using Table = QList<QList<QVariant>>;
    using NamedTables = QList<QPair<QString, Table>>;

    static bool dataToXLSX(const Table &table, const QString &path, const QString &sheetName);
    static bool dataToXLSX(const NamedTables &tables, const QString &path);
    static bool dataToCSV(const NamedTables &tables, const QString &path, const QString &separator,
                          const QString &lineEnd);
    static bool dataToCSV(const Table &table, const QString &path, const QString &tableName, const QString &separator,
                          const QString &lineEnd);

    static bool saveTableToXLSX(QTableWidget *table, const QString &path, const QString &sheetName,
                                bool convertNumbers);
    static QXlsx::Document *tableToXLSX(QTableWidget *table, const QString &sheetName, bool convertNumbers,
                                        int *lastRow = nullptr);
    static QXlsx::Document *tableToXLSX(QXlsx::Document *document, QTableWidget *table, const QString &sheetName,
                                        bool convertNumbers, int *lastRow = nullptr);

    static Table transpose(const Table &table);
    static QString tableToCSVString(QTableWidget *table, bool convertNumbers, const QString &separator,
                                    const QString &lineEnd);
    static bool saveXLSXtoCSV(QXlsx::Document *document, const QString &path);

    // One CSV field: quoted, with quotes doubled, when it holds the separator, a quote or a line break.
    static QString csvField(const QString &text, const QString &separator);

private:
    static bool writeTextFile(const QString &path, const QString &text);
};
