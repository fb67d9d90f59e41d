/*
 * Hands a list of wavelet cases to tools/ref_wavelet.py through a JSON file in a temporary folder
 * and parses what the script returns as a JSON array.
 */
#include "WaveletRef.h"

#include "KrTest.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace waveletref {

QJsonArray runReference(const QJsonArray &cases)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job.json"));
    QFile f(job);
    // Failing to create the job file gives an empty array.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    // Closed so that the data is written out before the script reads it; the folder lasts until
    // this function returns.
    f.close();
    return QJsonDocument::fromJson(krtest::runPython(QStringLiteral("tools/ref_wavelet.py"), {job})).array();
}

} // namespace waveletref
