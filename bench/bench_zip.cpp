// Zip export and import of records against Debian's Info-ZIP on the same
// files: about 1 GB of records (set KR_BENCH_ZIP_MB for another size) in
// folders, each an EDF-like file of 16-bit ECG samples with a sidecar of R
// peaks. Prints MB/s (of record data) for
//   export: ZipArchive::compressFiles (what the export action runs) against `zip -q -r`
//   import: ZipArchive::extractAll and the whole import (ZipImport, staging
//           and moves into place) against `unzip -q` of the same archive.
// Our archive is synced to the disk and read back from it before it is
// renamed into place; zip and unzip do not sync. Everything else is equal:
// deflate at the default level, files read from and written to the same file
// system, caches warm.
#include "browser/ZipImport.h"
#include "records/zip/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kRate = 250;

// One record: int16 samples of an ECG-like trace (a beat every 800 ms,
// baseline wander, a little noise) and a sidecar listing its R peaks.
bool writeRecord(const QString &path, qint64 bytes, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator noise(seed);
    const qint64 samples = bytes / 2;
    QByteArray block(1 << 20, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(block.data());
    const qint64 perBlock = block.size() / 2;
    for (qint64 first = 0; first < samples; first += perBlock) {
        const qint64 n = qMin(perBlock, samples - first);
        for (qint64 i = 0; i < n; ++i) {
            const double t = double(first + i) / kRate;
            const double phase = std::fmod(t, 0.8) - 0.4;
            const double beat = 1200.0 * std::exp(-phase * phase / 0.0002);
            const double wander = 150.0 * std::sin(2 * M_PI * 0.25 * t);
            out[i] = qint16(beat + wander + double(noise.bounded(17)) - 8.0);
        }
        if (file.write(block.constData(), n * 2) != n * 2)
            return false;
    }
    QFile sidecar(path + QStringLiteral(".settings"));
    if (!sidecar.open(QIODevice::WriteOnly))
        return false;
    QByteArray peaks = "<PostProcessingSettings>\n<RRData>";
    for (qint64 beat = 0; beat < samples / kRate * 10 / 8; ++beat)
        peaks += QByteArray::number(400.0 + beat * 800.0, 'f', 3) + '\n';
    peaks += "</RRData>\n</PostProcessingSettings>\n";
    return sidecar.write(peaks) == peaks.size();
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

double runTool(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::printf("  %s failed\n", qPrintable(program));
        return -1;
    }
    return timer.nsecsElapsed() * 1e-9;
}

void line(const char *what, double mb, double seconds, double baseline)
{
    if (seconds <= 0) {
        std::printf("  %-34s failed\n", what);
        return;
    }
    std::printf("  %-34s %7.2f s  %7.1f MB/s", what, seconds, mb / seconds);
    if (baseline > 0)
        std::printf("  (%.2f x the Info-ZIP speed)", baseline / seconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 totalMb =
        qEnvironmentVariableIsSet("KR_BENCH_ZIP_MB") ? qEnvironmentVariableIntValue("KR_BENCH_ZIP_MB") : 1024;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString records = dir.path() + QStringLiteral("/Records");
    const int recordCount = 8;
    const qint64 recordBytes = totalMb * 1024 * 1024 / recordCount;
    QList<ZipArchive::Source> sources;
    for (int i = 0; i < recordCount; ++i) {
        const QString folder = QStringLiteral("Ward %1/Patient %2").arg(i % 2 + 1).arg(i);
        QDir().mkpath(records + QLatin1Char('/') + folder);
        const QString name = QStringLiteral("2024.03.0%1-10.15.30.123.edf").arg(i + 1);
        const QString path = records + QLatin1Char('/') + folder + QLatin1Char('/') + name;
        if (!writeRecord(path, recordBytes, quint32(i + 1))) {
            std::printf("cannot write the records\n");
            return 1;
        }
        sources.append({path, folder + QLatin1Char('/') + name});
        sources.append(
            {path + QStringLiteral(".settings"), folder + QLatin1Char('/') + name + QStringLiteral(".settings")});
    }
    const double mb = double(folderBytes(records)) / 1e6;
    std::printf("bench_zip: %d records, %.1f MB of record data\n", recordCount, mb);

    // Export.
    const QString ours = dir.path() + QStringLiteral("/ours.zip");
    const QString theirs = dir.path() + QStringLiteral("/infozip.zip");
    QElapsedTimer timer;
    timer.start();
    QString error;
    const bool packed = ZipArchive::compressFiles(ours, sources, &error);
    const double ourExport = packed ? timer.nsecsElapsed() * 1e-9 : -1;
    if (!packed)
        std::printf("  export failed: %s\n", qPrintable(error));
    const double zipExport = runTool(
        QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), theirs, QStringLiteral(".")}, records);
    std::printf("export (archive sizes: ours %.1f MB, zip %.1f MB)\n", QFileInfo(ours).size() / 1e6,
                QFileInfo(theirs).size() / 1e6);
    line("zip -q -r", mb, zipExport, 0);
    line("ZipArchive::compressFiles", mb, ourExport, zipExport);

    // Import of our archive.
    std::printf("import (the same archive)\n");
    const QString unzipped = dir.path() + QStringLiteral("/unzip");
    QDir().mkpath(unzipped);
    const double unzipImport =
        runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), ours, QStringLiteral("-d"), unzipped}, dir.path());
    QDir(unzipped).removeRecursively();
    line("unzip -q", mb, unzipImport, 0);

    const QString extracted = dir.path() + QStringLiteral("/extracted");
    QDir().mkpath(extracted);
    timer.restart();
    const bool unpacked = ZipArchive::extractAll(ours, extracted, &error);
    const double ourExtract = unpacked ? timer.nsecsElapsed() * 1e-9 : -1;
    if (!unpacked)
        std::printf("  extraction failed: %s\n", qPrintable(error));
    const bool same = folderBytes(extracted) == folderBytes(records);
    QDir(extracted).removeRecursively();
    line("ZipArchive::extractAll", mb, ourExtract, unzipImport);

    const QString imported = dir.path() + QStringLiteral("/imported");
    QDir().mkpath(imported);
    timer.restart();
    ZipImport import(ours, imported);
    const bool done = import.prepare() && import.run(ZipImport::Existing::Skip);
    const double ourImport = done ? timer.nsecsElapsed() * 1e-9 : -1;
    if (!done)
        std::printf("  import failed: %s\n", qPrintable(import.error()));
    line("ZipImport (staging, moves)", mb, ourImport, unzipImport);
    std::printf("extracted sizes equal the records: %s\n",
                same && folderBytes(imported) == folderBytes(records) ? "yes" : "no");
    return 0;
}
