// Memory of repeated filter changes on one record: every change writes a new
// filtered copy and reads it back whole through the shared reader registry,
// as the record analysis does. The resident memory after 50 changes is
// compared with that after the first; the baseline is one channel read as
// doubles (the reader's buffer), measured in the same run.
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kRate = 1000;
constexpr int kSeconds = 3600;
constexpr int kChanges = 50;

// Resident set size of this process in bytes (0 when unknown).
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

bool writeRecord(const QString &path)
{
    EDFWriter w(path, {QStringLiteral("ECG")}, kRate);
    if (!w.isFileOpen())
        return false;
    QList<float> second(kRate);
    for (int s = 0; s < kSeconds; ++s) {
        for (int k = 0; k < kRate; ++k)
            second[k] = float(800.0 * std::sin(2.0 * M_PI * 1.2 * (s + double(k) / kRate)));
        w.writeData(QList<QList<float>>{second});
    }
    return w.close();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.edf"));
    if (!writeRecord(path)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return 1;
    }
    EDFDataProvider provider(path);
    if (!provider.isValid()) {
        std::printf("cannot read %s\n", qPrintable(path));
        return 1;
    }
    const double channelBytes = double(provider.getDurationSamples()) * sizeof(double);
    std::printf("one hour, 1 channel x %d Hz; %d filter changes, each reading the filtered copy whole\n", kRate,
                kChanges);

    double sink = 0;
    qint64 afterFirst = 0;
    QElapsedTimer t;
    t.start();
    for (int change = 1; change <= kChanges; ++change) {
        provider.applyFilters(0.5 + 0.01 * change, 40.0, 50.0, 1.0);
        const QList<float> all = provider.getSingleChannelDataSamples(0, 0, -1);
        sink += all.isEmpty() ? 0.0 : double(all.last());
        if (change == 1)
            afterFirst = residentBytes();
        if (change == 1 || change == 10 || change == 25 || change == kChanges)
            std::printf("after change %2d: resident %7.1f MB\n", change, double(residentBytes()) / 1e6);
    }
    const double perChangeMs = double(t.nsecsElapsed()) / 1e6 / kChanges;
    const double growth = double(residentBytes() - afterFirst) / (kChanges - 1);
    std::printf("growth per change %7.2f MB; one channel as doubles %7.2f MB; ratio %.3f (1 = one read buffer kept per change)\n",
                growth / 1e6, channelBytes / 1e6, growth / channelBytes);
    std::printf("%.1f ms per change  [%g]\n", perChangeMs, sink);
    return 0;
}
