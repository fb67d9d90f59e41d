// Peak resident memory and time of the first open of long records (two ECG
// leads at 360 Hz, a synthetic P-QRS-T train written through EDFWriter, no
// stored R peaks): the record's model reads its sidecar, reads the samples
// and finds the R peaks as the record page does, for 1 h, 8 h and 24 h.
// Baseline in the same run: the detection over the whole signal at once
// (every sample read into one list, then the processor over it) of the 1 h
// record; `--whole-hours N` runs it on longer records too. Peaks are
// counted per run (the peak is reset before each, /proc/self/clear_refs);
// the program's own libraries and Qt are part of every figure.
//
// usage: bench_detectionmemory [--hours 1,8,24] [--whole-hours 1]

#include "BenchRecords.h"

#include "analysis/Experiment.h"
#include "records/providers/EDFDataProvider.h"
#include "signal/ecg/ECGProcessor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRate = 360;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The process's resident peak since the last reset, in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1.0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Run
{
    double peak = 0.0;
    double seconds = 0.0;
    qsizetype peaks = 0;
};

Run measure(const std::function<qsizetype()> &step)
{
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    Run run;
    run.peaks = step();
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peak = peakMiB();
    return run;
}

QList<int> numbers(const QString &text)
{
    QList<int> out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.toInt();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QList<int> hours{1, 8, 24};
    QList<int> wholeHours{1};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--hours"))
            hours = numbers(args[i + 1]);
        if (args[i] == QLatin1String("--whole-hours"))
            wholeHours = numbers(args[i + 1]);
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("idle process: resident peak %.0f MiB\n", peakMiB());

    double baselinePeak = 0.0, baselineSeconds = 0.0;
    for (int h : wholeHours) {
        const QString record = dir.filePath(QStringLiteral("whole-%1h.edf").arg(h));
        if (!benchsupport::writeEcgRecord(record, kRate, h, 2))
            return 1;
        EDFDataProvider provider(record);
        const Run whole = measure([&provider] {
            QList<float> samples = provider.getSingleChannelDataSamples(0, 0, -1);
            ECGProcessor processor;
            processor.process(true, samples, provider.getSamplingRate(), 1.0f, 1.0f);
            return processor.rPeakPositions().size();
        });
        std::printf("   baseline, whole signal at once, %2d h: resident peak %7.0f MiB  %7.2f s  %zd peaks\n", h,
                    whole.peak, whole.seconds, size_t(whole.peaks));
        if (baselinePeak == 0.0) {
            baselinePeak = whole.peak;
            baselineSeconds = whole.seconds;
        }
        QFile::remove(record);
    }

    for (int h : hours) {
        const QString record = dir.filePath(QStringLiteral("record-%1h.edf").arg(h));
        QElapsedTimer written;
        written.start();
        if (!benchsupport::writeEcgRecord(record, kRate, h, 2)) {
            std::printf("cannot write the %d h record\n", h);
            return 1;
        }
        const double writeSeconds = written.nsecsElapsed() / 1e9;
        const Run open = measure([&record] {
            Experiment experiment(record);
            experiment.reload();
            return experiment.rPeaks().size();
        });
        std::printf("   first open, %2d h (written in %.0f s): resident peak %7.0f MiB  %7.2f s  %zd peaks"
                    "  peak ratio to baseline %.2f  time ratio %.2f\n",
                    h, writeSeconds, open.peak, open.seconds, size_t(open.peaks),
                    baselinePeak > 0 ? open.peak / baselinePeak : 0.0,
                    baselineSeconds > 0 ? open.seconds / baselineSeconds : 0.0);
        QFile::remove(record);
        QFile::remove(record + QStringLiteral(".settings"));
    }
    return 0;
}
