/*
 * Builds a recording's computed-values table and streams it to a text file row by row. start()
 * lays out the columns and opens the file. Callers then fill a row's cells by column name with
 * setValue(), and writeLastLine() appends that newest row. stopWriting() flushes and closes. Every
 * other call only forwards to the NumericTableCSV, and returns zero or false before start() has
 * made one.
 */
#include "records/csv/CNDWriter.h"

#include "records/csv/NumericTableCSV.h"

#include <QDebug>

CNDWriter::CNDWriter(QObject *parent) : QObject(parent) {}

CNDWriter::~CNDWriter() = default;

void CNDWriter::start(const QString &path, const QStringList &channels, const QStringList &extraColumns, bool quality)
{
    // Without channels nothing is built, so any earlier table and path stay as they were.
    if (channels.isEmpty()) {
        qDebug() << "No channels provided";
        return;
    }
    tableFilePath = path;

    // Example: channels O1 and O2 with no extra columns give timestamp, 12 band columns and 7 meta
    // columns, 20 in all at indices 0 to 19.
    QStringList columns{QStringLiteral("timestamp")};
    for (const QString &channel : channels) {
        for (const char *band : {"alpha", "beta", "gamma", "delta", "theta", "spectrum_power"})
            columns << QString::fromLatin1(band) + QLatin1Char('_') + channel;
    }
    columns << QStringLiteral("meditation") << QStringLiteral("meditation_thr_min")
            << QStringLiteral("meditation_thr_max") << QStringLiteral("concentration")
            << QStringLiteral("concentration_thr_min") << QStringLiteral("concentration_thr_max")
            << QStringLiteral("spectrum_power");
    columns << extraColumns;

    table = std::make_unique<NumericTableCSV>();
    table->setCellFormat(0, NumericTableCSV::CellNumberFormat_Int64);
    for (int i = 1; i < columns.size(); ++i)
        table->setCellFormat(i, NumericTableCSV::CellNumberFormat_Double_2precision);
    if (quality) {
        for (const QString &channel : channels) {
            // Each quality column's format is set at columns.size() before its name is appended,
            // so it lands on the column's own index: 20 and 21 in the example above.
            table->setCellFormat(int(columns.size()), NumericTableCSV::CellNumberFormat_Int8);
            columns << QStringLiteral("Q_") + channel;
        }
    }
    table->setHeaders(columns);
    // An empty path keeps the table in memory only; isWriting() then stays false and
    // writeLastLine() fails.
    if (!path.isEmpty() && !table->startContinuousRecord(path, true))
        qDebug() << "CNDWriter: cannot create" << path;
}

int CNDWriter::count() const
{
    return table ? table->count() : 0;
}

void CNDWriter::setValue(int row, const QString &column, const QVariant &value)
{
    if (table)
        table->setValue(row, column, value);
}

bool CNDWriter::writeLastLine()
{
    return table ? table->writeLastLine() : false;
}

bool CNDWriter::stopWriting()
{
    return table ? table->stopWriting() : false;
}

bool CNDWriter::isWriting() const
{
    return table && table->isWritingContinuously();
}
