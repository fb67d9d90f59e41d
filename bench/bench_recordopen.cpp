// The window's stall while the record page opens a 24-hour record at 250 Hz
// (one ECG channel, a synthetic P-QRS-T train, written through EDFWriter)
// whose R peaks are not stored, so that the page detects them. A 10 ms timer
// on the GUI thread measures the longest gap between its ticks. Baseline in
// the same run: the same detection (the open record's channel, the same
// processor) run on the GUI thread, as a blocking caller would run it. The
// ratio is the page's longest stall against the baseline's.
//
// usage: bench_recordopen [--hours 24]

#include "BenchRecords.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"
#include "signal/ecg/ECGProcessor.h"
#include "tests/signal/tst_ecgsynth.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kRate = 250;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct Stall
{
    double longestMs = 0.0; // the longest gap between two ticks of the 10 ms timer
    double wallSeconds = 0.0;
};

// Runs the step from the GUI thread's event loop while the timer ticks.
Stall measure(const std::function<void()> &step)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    QEventLoop loop;
    QElapsedTimer wall;
    QTimer::singleShot(50, &loop, [&] {
        wall.start();
        step();
        const double seconds = wall.nsecsElapsed() / 1e9;
        QTimer::singleShot(50, &loop, [&loop, seconds] { loop.exit(int(seconds * 1000.0)); });
    });
    clock.start();
    tick.start(10);
    const int ms = loop.exec();
    tick.stop();
    Stall s;
    s.longestMs = longest / 1e6;
    s.wallSeconds = ms / 1000.0;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    int hours = 24;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--hours"))
            hours = qMax(1, args[i + 1].toInt());
    }

    // The program's model over a fresh data folder, without a device search.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString data = dir.path() + QStringLiteral("/Data/");
    QDir().mkpath(data);
    BaseCorvaneSettings::settingsFilePath = data + QStringLiteral("Settings.xml");
    {
        CorvaneSettings settings;
        settings.setStartDeviceSearchOnStartup(false);
    }
    auto model = std::make_unique<CorvaneModel>(data);
    auto *page = new PageAmbrelViewRecord(model.get(), nullptr);
    page->resize(1600, 900);
    page->show();
    QCoreApplication::processEvents();

    const QString record = QDir(model->recordsFolder()).filePath(QStringLiteral("record.edf"));
    QElapsedTimer w;
    w.start();
    if (!benchsupport::writeEcgRecord(record, kRate, hours)) {
        std::printf("cannot write the record\n");
        return 1;
    }
    std::printf("%d h record at %d Hz written in %.1f s\n", hours, kRate, w.nsecsElapsed() / 1e9);

    const Stall open = measure([&] { page->openFile(record); });
    Experiment *experiment = page->openExperiment();
    if (!experiment) {
        std::printf("the page did not open the record\n");
        return 1;
    }
    const qsizetype pagePeaks = experiment->rPeaks().size();

    qsizetype directPeaks = 0;
    const Stall direct = measure([&] {
        EDFDataProvider *provider = experiment->dataProvider();
        QList<float> samples = provider->getSingleChannelDataSamples(0, 0, -1);
        ECGProcessor processor;
        processor.process(true, samples, provider->getSamplingRate(), 1.0f, 1.0f);
        directPeaks = processor.rPeakPositions().size();
    });

    std::printf("   baseline, detection on the GUI thread  longest stall %8.1f ms  wall %6.2f s  %zd peaks\n",
                direct.longestMs, direct.wallSeconds, size_t(directPeaks));
    std::printf("   record page opens the record           longest stall %8.1f ms  wall %6.2f s  %zd peaks\n",
                open.longestMs, open.wallSeconds, size_t(pagePeaks));
    std::printf("   stall ratio page / baseline %.3f\n", open.longestMs / direct.longestMs);

    delete page;
    model.reset();
    return 0;
}
