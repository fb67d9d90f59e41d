// The record graph and the ECG view on long records written by EDFWriter.
//
// 1. Paint: one repaint of the graph (1920 x 600, two channels) showing 10, 50
//    and 200 s, at 360 and 1000 Hz. Baseline in the same run: reading the same
//    samples and drawing every one of them with one antialiased drawPolyline
//    per channel into the same image ("plain"). "x plain" is the graph over
//    that baseline; "reading" is the part of both spent reading the samples
//    from the record.
// 2. Edit: a Control-click that deletes one of 100 000 R peaks, up to the
//    markers shown again (sidecar write, marker rebuild, repaint), as the
//    record page answers changed(). Baseline: one repaint of the graph.
// 3. Signal PDF of a 24-hour record at 50 mm/s: time, file size and resident
//    memory per printed hour (memory sampled before every page). Baseline:
//    reading the same samples from the record.
//
// Options: --quick (paint only, and the PDF of the first 2 hours).
#include "analysis/ECGGraphic.h"
#include "analysis/Experiment.h"
#include "analysis/GeneralDataGraphic.h"
#include "analysis/SignalCurve.h"
#include "records/edf/EDFWriter.h"
#include "records/providers/EDFDataProvider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// Each read's sample count is added here, and since the variable is volatile the stores cannot be
// dropped, so the read-only loop in benchPaint cannot be discarded as having no effect.
volatile qint64 benchsink = 0;

// 96 pixels per inch over 25.4 mm per inch, about 3.78 px per mm.
constexpr double kPxPerMm = 96.0 / 25.4;
constexpr int kWidth = 1920;
constexpr int kHeight = 600;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The second field of statm is the resident set in pages, turned into MB with 4096-byte pages, so
// 25 600 pages read as 100 MB; it returns 0 when the file cannot be opened or has only one field.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0.0;
}

// An ECG-like signal: a beat every 0.8 s (P, QRS, T as Gaussians) over noise, in µV.
float ecgValue(qint64 i, int rate, int channel)
{
    const double t = double(i) / rate;
    // The phase within the 0.8 s beat places the three waves at 0.2, 0.4 and 0.7 s; the second and
    // later channels are scaled by 0.6. The noise is a sine of the sample index, so every run
    // writes the same samples.
    const double phase = std::fmod(t, 0.8);
    const auto wave = [&](double at, double width, double height) {
        return height * std::exp(-0.5 * std::pow((phase - at) / width, 2.0));
    };
    const double noise = 8.0 * std::sin(double(i) * 12.9898 + channel * 78.233);
    return float((channel ? 0.6 : 1.0) * (wave(0.2, 0.025, 120) + wave(0.4, 0.012, 1100) + wave(0.7, 0.05, 300)) +
                 noise);
}

// Writes one second per writeData call, `rate` samples per channel, so 3600 s at 250 Hz gives 900
// 000 samples per channel; it returns false when the file cannot be opened or closing fails.
bool writeRecord(const QString &path, int rate, int seconds, int channels)
{
    QStringList labels;
    for (int c = 0; c < channels; ++c)
        labels << QStringLiteral("ECG%1").arg(c + 1);
    EDFWriter writer(path, labels, rate);
    if (!writer.isFileOpen())
        return false;
    for (int s = 0; s < seconds; ++s) {
        QList<QList<float>> block(channels);
        for (int c = 0; c < channels; ++c) {
            block[c].reserve(rate);
            for (int k = 0; k < rate; ++k)
                block[c].append(ecgValue(qint64(s) * rate + k, rate, c));
        }
        writer.writeData(block);
    }
    return writer.close();
}

// Times `runs` calls of body, sorts them and returns the one at index size/2: the 5th of 9, or the
// upper middle of an even count. `runs` must be at least 1, and medianMs(1, …) is a single timing.
template <typename Body>
double medianMs(int runs, Body &&body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        body();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void benchPaint(const QString &folder)
{
    std::printf("\n== Paint of one view: %d x %d px, two channels (median of 9) ==\n", kWidth, kHeight);
    std::printf("%6s %8s %10s %10s %10s %10s %9s\n", "Hz", "span s", "graph ms", "reading ms", "plain ms", "x plain",
                "points");
    for (int rate : {360, 1000}) {
        const QString path = folder + QStringLiteral("/paint-%1.edf").arg(rate);
        if (!writeRecord(path, rate, 400, 2)) {
            std::printf("cannot write %s\n", qPrintable(path));
            return;
        }
        EDFDataProvider provider(path);
        for (int span : {10, 50, 200}) {
            GeneralDataGraphic graph;
            graph.setPxPerMm(kPxPerMm);
            graph.setGridVisible(true);
            // One unit is 1/100 mm, so the 1100 µV QRS stands about 11 mm (≈42 px) tall.
            graph.setMmPerUnit(1.0f / 100.0f);
            // Chosen so the 1920 px hold exactly `span` seconds: for 10 s, 1920 / (10 × 3.78) ≈
            // 50.8 mm/s.
            graph.setMmPerSecond(float(kWidth / (span * kPxPerMm)));
            graph.resize(kWidth, kHeight);
            graph.setDataProvider(&provider);
            // Starting at 100 s, the widest span of 200 s ends at 300 s, inside the 400 s record.
            graph.setViewStart(100.0f);
            QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
            const double graphMs = medianMs(9, [&] { graph.render(&image); });

            // The same samples, every one a point of one antialiased polyline.
            const double pxPerSample = graph.pxPerSecond() / rate;
            // The same window as the graph: at 360 Hz and 10 s, first is 36 000 and end 39 601,
            // one sample past the view.
            const unsigned first = unsigned(rate * 100);
            const int end = int(first + rate * graph.visibleSeconds()) + 1;
            // Each channel gets (600 − 16) / 2 = 292 px, with baselines at 146 and 438 px.
            const int band = (kHeight - 16) / 2;
            qsizetype points = 0;
            const double plainMs = medianMs(9, [&] {
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(QColor(0x11, 0x55, 0x99), 1));
                for (int c = 0; c < 2; ++c) {
                    const QList<float> values = provider.getSingleChannelDataSamples(unsigned(c), first, end);
                    const QPolygonF line = SignalCurve::buildFull(values.constData(), values.size(), pxPerSample,
                                                                  kPxPerMm / 100.0, band / 2 + c * band);
                    // Summed over all 9 runs, which is why the printout divides by 9.
                    points += line.size();
                    painter.drawPolyline(line);
                }
            });
            const double readMs = medianMs(9, [&] {
                for (int c = 0; c < 2; ++c)
                    benchsink += provider.getSingleChannelDataSamples(unsigned(c), first, end).size();
            });
            // "x plain" is the graph's median over the plain polyline's median; both include
            // reading, which readMs shows alone.
            std::printf("%6d %8d %10.2f %10.2f %10.2f %10.2f %9lld\n", rate, span, graphMs, readMs, plainMs,
                        graphMs / plainMs, (long long)(points / 9));
        }
    }
}

void benchEdit(const QString &folder)
{
    std::printf("\n== Control-click deleting one of 100 000 R peaks, to the markers shown again ==\n");
    const int rate = 250;
    const int seconds = 24 * 3600;
    const QString path = folder + QStringLiteral("/edit.edf");
    if (!writeRecord(path, rate, seconds, 1)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return;
    }
    QList<double> peaks;
    // Peaks are in milliseconds, one every 800 ms from 400 ms, so the 100 000 peaks end near 80
    // 000 s of the 86 400 s record.
    for (int i = 0; i < 100000; ++i)
        peaks.append(400.0 + i * 800.0);
    Experiment experiment(path);
    experiment.reload();
    experiment.setRPeaks(peaks);

    ECGGraphic view;
    view.resize(kWidth, kHeight);
    view.graph()->setPxPerMm(kPxPerMm);
    view.setData(experiment.dataProvider(), &experiment);
    // As the record page answers an edit: the markers again from the stored peaks.
    QObject::connect(&view, &ECGGraphic::changed, &view, [&] {
        view.clearMarkers();
        view.showRPeaks();
    });
    view.showRPeaks();
    QImage image(view.graph()->size(), QImage::Format_ARGB32_Premultiplied);

    double storeMs = 0.0, markersMs = 0.0, paintMs = 0.0;
    const int runs = 7;
    std::vector<double> totals;
    for (int run = 0; run < runs; ++run) {
        // Converts the peak's milliseconds to a sample: peak 50 000 lies at 40 000 400 ms, sample
        // 10 000 100 at 250 Hz.
        const qint64 peakSample = qint64(std::llround(experiment.rPeaks().at(50000 + run) * rate / 1000.0));
        // Centring first puts the peak inside the view, so sampleToX gives an x within the widget
        // for the click.
        view.graph()->centerOn(float(peakSample) / rate);
        const int x = view.graph()->sampleToX(peakSample);
        QElapsedTimer t;
        t.start();
        // The press carries the Control modifier and is delivered synchronously by sendEvent; the
        // timed span ends after one render of the graph.
        const QPointF at(x, 100);
        QMouseEvent press(QEvent::MouseButtonPress, at, view.graph()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(view.graph(), &press);
        view.graph()->render(&image);
        totals.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(totals.begin(), totals.end());
    const int left = int(experiment.rPeaks().size());
    // The parts: storing the list, rebuilding the markers, one repaint.
    const QList<double> now = experiment.rPeaks();
    storeMs = medianMs(5, [&] { experiment.setRPeaks(now); });
    markersMs = medianMs(5, [&] {
        view.clearMarkers();
        view.showRPeaks();
    });
    paintMs = medianMs(9, [&] { view.graph()->render(&image); });
    std::printf("peaks left %d (of 100000, %d deleted)\n", left, runs);
    std::printf("edit to shown: %.2f ms (median of %d)  = store %.2f + markers %.2f + repaint %.2f; x repaint %.1f\n",
                totals[totals.size() / 2], runs, storeMs, markersMs, paintMs, totals[totals.size() / 2] / paintMs);
}

void benchPdf(const QString &folder, int hours)
{
    std::printf("\n== Signal PDF, 50 mm/s, 1 channel at 250 Hz, A4 landscape 300 dpi ==\n");
    const int rate = 250;
    const QString path = folder + QStringLiteral("/pdf-%1h.edf").arg(hours);
    if (!writeRecord(path, rate, hours * 3600, 1)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return;
    }
    EDFDataProvider provider(path);
    GeneralDataGraphic graph;
    graph.setMmPerSecond(50.0f);
    // 50 units per mm, half the paint test's height per µV.
    graph.setMmPerUnit(1.0f / 50.0f);
    graph.setGridVisible(true);
    graph.setDataProvider(&provider);

    // A single pass reading the whole record in 60 s pieces: 1440 pieces of 15 000 samples for 24
    // h.
    const double readMs = medianMs(1, [&] {
        for (qint64 s = 0; s < qint64(hours) * 3600; s += 60)
            provider.getSingleChannelDataSamples(0, unsigned(s * rate), int((s + 60) * rate));
    });

    const QString pdf = folder + QStringLiteral("/signal.pdf");
    QPdfWriter printer(pdf);
    ECGGraphic::setUpPdfWriter(printer);
    const GeneralDataGraphic::PrintPlan plan = graph.printPlan(&printer);
    // Rounded up: 1000 pages over 24 h gives 42 pages a row.
    const qint64 pagesPerHour = (plan.pages + hours - 1) / hours;

    std::printf("%d h: %lld pages, %lld samples a page\n", hours, (long long)plan.pages,
                (long long)plan.samplesPerPage);
    std::printf("%6s %10s %10s %10s %12s\n", "hour", "s", "MB file", "RSS MB", "RSS max MB");
    const double startRss = residentMb();
    double hourMax = 0.0;
    QElapsedTimer total;
    total.start();
    qint64 lastReport = 0;
    // RSS is sampled on every page; a row is printed when the page index is a multiple of
    // pagesPerHour, with the time since the previous row, and hourMax is reset so each row's
    // maximum covers that hour only.
    graph.print(&printer, [&](qint64 page, qint64) {
        const double rss = residentMb();
        hourMax = std::max(hourMax, rss);
        if (page > 0 && page % pagesPerHour == 0) {
            const double elapsed = double(total.nsecsElapsed() - lastReport) / 1e9;
            lastReport = total.nsecsElapsed();
            std::printf("%6lld %10.2f %10.1f %10.1f %12.1f\n", (long long)(page / pagesPerHour), elapsed,
                        double(QFileInfo(pdf).size()) / 1e6, rss, hourMax);
            std::fflush(stdout);
            hourMax = 0.0;
        }
        return true;
    });
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    const double mb = double(QFileInfo(pdf).size()) / 1e6;
    std::printf("whole record: %.1f s, %.1f MB, %.2f s and %.1f MB per hour; RSS %.1f MB before, %.1f after\n",
                seconds, mb, seconds / hours, mb / hours, startRss, residentMb());
    // readMs is in milliseconds, so the print seconds are scaled by 1000 before the ratio.
    std::printf("reading the samples alone: %.2f s (print x read %.1f)\n", readMs / 1000.0, seconds * 1000.0 / readMs);
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is set unconditionally, so the widgets render into images without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // --quick skips the edit test and prints only 2 hours of PDF instead of 24.
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    QTemporaryDir folder;
    benchPaint(folder.path());
    if (!quick)
        benchEdit(folder.path());
    benchPdf(folder.path(), quick ? 2 : 24);
    return 0;
}
