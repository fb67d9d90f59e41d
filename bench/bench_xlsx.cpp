// Writes a table of 20000 rows by 12 columns (numbers and texts) as a workbook
// through the in-memory layer and XLSXHelper, and compares with writing the
// same table as CSV text and with openpyxl writing it in the same run.
#include "records/export/XLSXHelper.h"
#include "records/xlsx/XlsxDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// The C++ table and the Python script both use these constants, so all three writers produce the
// same 240000 cells.
constexpr int kRows = 20000;
constexpr int kColumns = 12;

double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The script starts its timer after its imports, so interpreter start-up and loading openpyxl are
// not counted. The result is -1 if python3 does not finish within 600 s or exits with a non-zero
// code. Output that does not parse reads as 0, and main reports both cases as not available.
double openpyxlMs(const QString &path)
{
    const QString script =
        QStringLiteral("import sys, time, openpyxl\n"
                       "t = time.perf_counter()\n"
                       "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Data'\n"
                       "for r in range(%1):\n"
                       "    ws.append([r * 0.5 + c if c % 3 else 'row %d col %d' % (r, c) for c in range(%2)])\n"
                       "wb.save(sys.argv[1])\n"
                       "print((time.perf_counter() - t) * 1000.0)\n")
            .arg(kRows)
            .arg(kColumns);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1.0;
    return p.readAllStandardOutput().trimmed().toDouble();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    XLSXHelper::Table table;
    table.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        QList<QVariant> row;
        for (int c = 0; c < kColumns; ++c)
            row << (c % 3 ? QVariant(r * 0.5 + c) : QVariant(QStringLiteral("row %1 col %2").arg(r).arg(c)));
        table << row;
    }

    // Only the write calls are timed; building the table above is not counted.
    QElapsedTimer t;
    t.start();
    const bool xlsxOk = XLSXHelper::dataToXLSX(table, dir.filePath("t.xlsx"), QStringLiteral("Data"));
    const double xlsx = elapsedMs(t);

    t.restart();
    const bool csvOk = XLSXHelper::dataToCSV(table, dir.filePath("t.csv"), QStringLiteral("Data"), QStringLiteral(";"),
                                             QStringLiteral("\r\n"));
    const double csv = elapsedMs(t);

    const double py = openpyxlMs(dir.filePath("py.xlsx"));

    std::printf("table %d x %d\n", kRows, kColumns);
    std::printf("xlsx layer   %9.1f ms  %s  %lld bytes\n", xlsx, xlsxOk ? "ok" : "FAILED",
                QFileInfo(dir.filePath("t.xlsx")).size());
    std::printf("csv text     %9.1f ms  %s  ratio xlsx/csv %.2f\n", csv, csvOk ? "ok" : "FAILED", xlsx / csv);
    if (py > 0)
        std::printf("openpyxl     %9.1f ms  ratio xlsx/openpyxl %.2f\n", py, xlsx / py);
    else
        std::printf("openpyxl     not available\n");
    // The exit code reflects only the two writers under test; a missing openpyxl does not fail the
    // run.
    return xlsxOk && csvOk ? 0 : 1;
}
