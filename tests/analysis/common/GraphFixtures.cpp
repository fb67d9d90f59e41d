/*
 * Fixture helpers for the graph and ECG view tests: records written through EDFWriter from a value
 * function, and read-back of exported PDFs through the pdfinfo, pdftotext and pdftoppm
 * command-line tools. Every PDF helper runs its tool through run, which yields the tool's standard
 * output or an empty array. Callers check havePdfTools first, since a missing tool only shows up
 * as empty text, -1 pages or a null image.
 */
#include "GraphFixtures.h"

#include "records/edf/EDFWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace graphtest {

namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Empty output when the program cannot start, takes more than two minutes, crashes or exits
    // non-zero.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

} // namespace

bool writeRecord(const QString &path, const QStringList &labels, int rate, int seconds,
                 const std::function<float(int channel, qint64 sample)> &value)
{
    // The writer makes a new file only: a fixture written again replaces
    // its own earlier one.
    QFile::remove(path);
    EDFWriter writer(path, labels, rate);
    if (!writer.isFileOpen())
        return false;
    for (int s = 0; s < seconds; ++s) {
        // One block per second holds `rate` samples of each channel, numbered over the whole
        // record: at rate 250, second 2 starts at sample 500.
        QList<QList<float>> block(labels.size());
        for (int c = 0; c < labels.size(); ++c) {
            block[c].reserve(rate);
            for (int k = 0; k < rate; ++k)
                block[c].append(value(c, qint64(s) * rate + k));
        }
        writer.writeData(block);
    }
    return writer.close();
}

bool havePdfTools()
{
    for (const char *tool : {"pdfinfo", "pdftotext", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

QString pdfInfo(const QString &pdf, const QString &key)
{
    const QString text = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // A line with no colon, or one starting with it, is skipped. The key is matched trimmed
        // against the text before the first colon, so "Page size" works, and the first matching
        // line wins.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

int pdfPages(const QString &pdf)
{
    bool ok = false;
    const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt(&ok);
    // -1 when pdfinfo gives no page count or it is not a number.
    return ok ? pages : -1;
}

QString pdfText(const QString &pdf)
{
    // The output file "-" sends the text to standard output, which run returns.
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                                QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

QImage pdfPage(const QString &pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QString number = QString::number(page);
    // -singlefile names the output prefix.png with no page number. The tool's result is not
    // checked: a failed render just leaves no file, and the image comes out null.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                     QStringLiteral("-singlefile"), pdf, prefix});
    // The image is loaded before the temporary folder, and the PNG in it, are removed on return.
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace graphtest
