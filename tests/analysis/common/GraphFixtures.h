#pragma once
// Records and PDF read-back for the record graph and ECG view tests.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace graphtest {

// Writes a record through EDFWriter (as the program writes its recordings):
// the labelled channels at `rate` for `seconds` whole seconds, sample i of
// channel c holding value(c, i) in microvolts (EDF stores whole microvolts).
bool writeRecord(const QString &path, const QStringList &labels, int rate, int seconds,
                 const std::function<float(int channel, qint64 sample)> &value);

// Whether pdfinfo, pdftotext and pdftoppm (poppler-utils) can be run.
bool havePdfTools();
// The "Key: value" lines of pdfinfo, value of one key ("Pages", "Page size", ...).
QString pdfInfo(const QString &pdf, const QString &key);
int pdfPages(const QString &pdf);
// The text of the PDF (pdftotext, UTF-8, layout kept).
QString pdfText(const QString &pdf);
// One page (1-based) rendered at the resolution; a null image on failure.
QImage pdfPage(const QString &pdf, int page, int dpi);

} // namespace graphtest
