// Opening records in the analysis model: a 1-hour and a 24-hour record at
// 250 Hz (a synthetic P-QRS-T train at about 71 beats per minute, written
// through EDFWriter). For each: the first open (the peaks are detected and
// written to the sidecar) and the reopen (the peaks are read from the
// sidecar), each as construction + reload + recalculation, then the release
// (which saves the sidecar); wall time, peak memory above the start of the
// step, and the sidecar's size. Baseline in the same run: reading the
// record's channel through the data provider, the least a detection must do.
// Target: the 24-hour reopen (about 100 000 peaks) under 1 s.
//
// usage: bench_analysis [--hours 1,24]

#include "BenchRecords.h"

#include "analysis/Experiment.h"
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"
#include "tests/signal/tst_ecgsynth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kRate = 250;

void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1.0;
}

struct Step
{
    double seconds = 0.0;
    double peakMb = 0.0;           // the process's peak resident size during the step
    double peakAboveStartMb = 0.0; // and how far it rose above the size at the step's start
};

Step measure(const std::function<void()> &body)
{
    resetPeakMemory();
    const double start = statusMb("VmRSS:");
    QElapsedTimer t;
    t.start();
    body();
    Step s;
    s.seconds = t.nsecsElapsed() / 1e9;
    s.peakMb = statusMb("VmHWM:");
    s.peakAboveStartMb = s.peakMb - start;
    return s;
}

void run(const QString &folder, int hours)
{
    const QString record = folder + QStringLiteral("/record%1h.edf").arg(hours);
    QElapsedTimer w;
    w.start();
    if (!benchsupport::writeEcgRecord(record, kRate, hours)) {
        std::printf("%2d h: cannot write the record\n", hours);
        return;
    }
    std::printf("%2d h record at %d Hz written in %.1f s (%.1f MB)\n", hours, kRate, w.nsecsElapsed() / 1e9,
                QFileInfo(record).size() / 1e6);

    const Step read = measure([&] {
        EDFDataProvider provider(record);
        volatile qsizetype n = provider.getSingleChannelDataSamples(0, 0, -1).size();
        Q_UNUSED(n)
    });

    qsizetype peaks = 0;
    std::unique_ptr<Experiment> model;
    auto open = [&] {
        model = std::make_unique<Experiment>(record);
        model->reload();
        model->recalculate(AmbrelCommon::BPM);
        peaks = model->rPeaks().size();
    };
    const Step first = measure(open);
    const Step firstRelease = measure([&] { model.reset(); });
    const double sidecarMb = QFileInfo(record + QStringLiteral(".settings")).size() / 1e6;
    const Step reopen = measure(open);
    const Step release = measure([&] { model.reset(); });

    std::printf("   baseline, channel read     %8.3f s  peak %7.1f MB (+%7.1f)\n", read.seconds, read.peakMb,
                read.peakAboveStartMb);
    std::printf("   first open (detection)     %8.3f s  peak %7.1f MB (+%7.1f)  %6.1f x baseline  %zd peaks\n",
                first.seconds, first.peakMb, first.peakAboveStartMb, first.seconds / read.seconds, size_t(peaks));
    std::printf("   release after first open   %8.3f s  sidecar %.2f MB\n", firstRelease.seconds, sidecarMb);
    std::printf("   reopen (sidecar)           %8.3f s  peak %7.1f MB (+%7.1f)  %6.3f x first open  %6.2f x baseline\n",
                reopen.seconds, reopen.peakMb, reopen.peakAboveStartMb, reopen.seconds / first.seconds,
                reopen.seconds / read.seconds);
    std::printf("   release after reopen       %8.3f s  sidecar %.2f MB\n", release.seconds,
                QFileInfo(record + QStringLiteral(".settings")).size() / 1e6);
    if (hours == 24)
        std::printf("   target: 24 h reopen under 1 s: %s (%.3f s)\n", reopen.seconds < 1.0 ? "met" : "MISSED",
                    reopen.seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> hours{1, 24};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--hours")) {
            hours.clear();
            for (const QString &h : args[i + 1].split(QLatin1Char(','), Qt::SkipEmptyParts))
                hours.append(h.toInt());
        }
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    for (int h : std::as_const(hours))
        run(dir.path(), h);
    return 0;
}
