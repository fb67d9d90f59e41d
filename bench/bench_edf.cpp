// Writes and reads one hour of 21 channels at 1000 Hz through EDFWriter and
// EDFReader (EDF+ and raw BDF+) and compares with copying the same file with cp.
// The file is read once more as an unfinished recording (its header's record
// count -1), which the reader reads in place.
#include "records/edf/EDFReader.h"
#include "records/edf/EDFWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kChannels = 21;
constexpr int kRate = 1000;
constexpr int kSeconds = 3600;
constexpr int kBlock = 40; // samples per channel in one device block (25 blocks per second)

// Times one external cp from start to exit, so process start-up counts too, then deletes the copy;
// returns -1 if cp exits non-zero.
double copyMs(const QString &from, const QString &to)
{
    QElapsedTimer t;
    t.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {from, to});
    cp.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QFile::remove(to);
    return cp.exitCode() == 0 ? ms : -1.0;
}

// Writes the file, reads it back, marks it unfinished, reads it again, and prints two lines. The
// file is removed only when every step succeeds.
void run(const QString &path)
{
    QStringList labels;
    for (int c = 0; c < kChannels; ++c)
        labels << QStringLiteral("Ch%1").arg(c + 1);
    // One second of each channel, computed once: channel c is a sine at c+1 cycles per second with
    // amplitude 500. For example, channel 1 at k = 250 gives 500·sin(π/2) = 500.
    QList<QList<float>> block(kChannels);
    for (int c = 0; c < kChannels; ++c)
        for (int k = 0; k < kRate; ++k)
            block[c].append(float(500.0 * std::sin(2.0 * M_PI * (c + 1) * k / kRate)));

    QElapsedTimer t;
    t.start();
    {
        EDFWriter w(path, labels, kRate, {{"HP", 0.5f}, {"LP", 40.0f}});
        if (!w.isFileOpen()) {
            std::printf("cannot write %s\n", qPrintable(path));
            return;
        }
        QList<QList<float>> chunk(kChannels);
        for (int s = 0; s < kSeconds; ++s) {
            // Each second is fed as 25 chunks of 40 samples (first = 0, 40, …, 960), the way a
            // device delivers blocks.
            for (int first = 0; first < kRate; first += kBlock) {
                for (int c = 0; c < kChannels; ++c)
                    chunk[c] = block[c].mid(first, kBlock);
                w.writeData(chunk);
            }
            // With s stepping in seconds, this fires at s = 0, 600, …, 3000, so there are six
            // annotations, labelled minute 0 to minute 50.
            if (s % 600 == 0)
                w.addAnnotation(QStringLiteral("minute %1").arg(s / 60), s * 1000, -1);
        }
        // Closed inside the timed scope, so the write time includes closing, and the file size is
        // read only after the writer is gone.
        w.close();
    }
    const double writeMs = double(t.nsecsElapsed()) / 1e6;
    const qint64 bytes = QFileInfo(path).size();

    t.restart();
    double checksum = 0;
    {
        EDFReader r(path);
        if (!r.open()) {
            std::printf("cannot read %s\n", qPrintable(path));
            return;
        }
        // The last sample of each channel is summed so the read cannot be skipped, and the two
        // reads can be compared through the printed value.
        for (int c = 0; c < kChannels; ++c) {
            const QList<float> all = r.getChannelDataFloat(unsigned(c), 0, r.samplesInFile());
            checksum += all.isEmpty() ? 0.0 : double(all.last());
        }
        r.close();
    }
    const double readMs = double(t.nsecsElapsed()) / 1e6;
    const double cpMs = copyMs(path, path + QStringLiteral(".copy"));

    {
        QFile file(path);
        // Offset 236 starts the EDF header's 8-character number-of-records field. "-1" padded with
        // spaces marks the recording as unfinished, and the file closes at the end of the scope,
        // before the reader opens it.
        if (!file.open(QIODevice::ReadWrite) || !file.seek(236) || file.write("-1      ", 8) != 8) {
            std::printf("cannot mark %s unfinished\n", qPrintable(path));
            return;
        }
    }
    // The timer restarts after the header is marked, so it covers only the open and the read.
    t.restart();
    double unfinishedChecksum = 0;
    {
        EDFReader r(path);
        if (!r.open()) {
            std::printf("cannot read %s unfinished: %s\n", qPrintable(path), qPrintable(r.errorString()));
            return;
        }
        const double openMs = double(t.nsecsElapsed()) / 1e6;
        for (int c = 0; c < kChannels; ++c) {
            const QList<float> all = r.getChannelDataFloat(unsigned(c), 0, r.samplesInFile());
            unfinishedChecksum += all.isEmpty() ? 0.0 : double(all.last());
        }
        r.close();
        // Only the start of the line is printed here; the next printf finishes it after the total
        // time is known.
        std::printf("%-8s unfinished: open %7.1f ms, ", qPrintable(QFileInfo(path).suffix()), openMs);
    }
    const double unfinishedMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("open and read all channels in place %8.1f ms (%5.2fx the finished file's read) [%g]\n",
                unfinishedMs, unfinishedMs / readMs, unfinishedChecksum);

    std::printf("%-8s %7.1f MB  write %8.1f ms (%5.2fx cp)  read all channels %8.1f ms (%5.2fx cp)  cp %7.1f ms  [%g]\n",
                qPrintable(QFileInfo(path).suffix()), double(bytes) / 1e6, writeMs, writeMs / cpMs, readMs,
                readMs / cpMs, cpMs, checksum);
    QFile::remove(path);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("one hour, %d channels x %d Hz, blocks of %d samples\n", kChannels, kRate, kBlock);
    // The two runs differ only by path; QFileInfo::suffix takes the last suffix, so the second
    // line is labelled bdf.
    run(dir.path() + QStringLiteral("/bench.edf"));
    run(dir.path() + QStringLiteral("/bench.raw.bdf"));
    return 0;
}
