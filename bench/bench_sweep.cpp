// Live sweep display under a running device: synthetic ECG blocks arrive every
// 4 ms in real time (a block holds what the wall clock says is due) while the
// event loop runs, for every case of channels x rate x width x antialiasing x
// raw mode. Printed per case: redraws per second, mean, 99th percentile and
// worst time per redraw (drawing the pending samples plus repainting the
// touched strip), main-thread CPU per second of signal (raw, and net of an idle
// loop with the same timers), the worst lateness of a 1 ms heartbeat timer,
// dropped samples and the peak resident memory.
//
// Baseline, measured in the same run: the per-redraw cost of converting the
// whole frame to a pixmap (RGBA8888 image to QPixmap), which a display that
// shows its sweep through a pixmap pays on every redraw on top of drawing.
// "/base" is a redraw here over that conversion alone; "gain" compares a redraw
// here with drawing plus that conversion plus a repaint of the whole display
// (all layers, measured on the same display after the case).
//
// Options: --seconds N (signal per case, default 10), --quick (the 16-channel
// 1920 px cases only).
#include "foundation/UpdateTimer.h"
#include "live/SignalGraphic.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kHeight = 800;
constexpr int kBlockMs = 4;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// One ECG-like beat per second-ish: P, QRS and T waves as Gaussians, in microvolts.
std::vector<float> syntheticEcg(int rate, int seconds, int channel)
{
    const auto g = [](double t, double mu, double sigma, double amp) {
        const double z = (t - mu) / sigma;
        return amp * std::exp(-0.5 * z * z);
    };
    const double period = 0.83 + 0.01 * channel;
    std::vector<float> out(size_t(rate) * size_t(seconds));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = std::fmod(double(i) / rate, period);
        const double v = g(t, 0.20, 0.025, 120) - g(t, 0.33, 0.008, 150) + g(t, 0.35, 0.010, 1100) -
                         g(t, 0.37, 0.008, 250) + g(t, 0.60, 0.045, 300);
        out[i] = float(v * (1.0 - 0.05 * channel));
    }
    return out;
}

// Times the events that make up a redraw: the sweep timer's drawing and the
// window's repaint that follows it.
class TimingApp : public QApplication
{
public:
    using QApplication::QApplication;
    QObject *redrawTimer = nullptr;
    QObject *window = nullptr;
    QObject *windowHandle = nullptr;
    std::vector<double> redrawMs;
    double drawTotalMs = 0, paintTotalMs = 0;
    bool paintPending = false;
    double otherPaintMs = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool draw = receiver == redrawTimer && receiver && event->type() == QEvent::MetaCall;
        const bool paint = (receiver == window || receiver == windowHandle) && receiver &&
                           event->type() == QEvent::UpdateRequest;
        if (!draw && !paint)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool result = QApplication::notify(receiver, event);
        const double ms = double(t.nsecsElapsed()) * 1e-6;
        if (draw) {
            redrawMs.push_back(ms);
            drawTotalMs += ms;
            paintPending = true;
        } else if (paintPending) {
            redrawMs.back() += ms;
            paintTotalMs += ms;
            paintPending = false;
        } else {
            otherPaintMs += ms;
        }
        return result;
    }
};

struct Case
{
    int channels, rate, width;
    bool antialiased, raw;
};

struct Result
{
    double redrawsPerSecond = 0, meanMs = 0, drawMs = 0, paintMs = 0, wholeRepaintMs = 0, p99Ms = 0, maxMs = 0, cpuPerSecond = 0, heartbeatLateMs = 0, peakMb = 0;
    quint64 dropped = 0, fed = 0;
};

// Runs the event loop for `seconds` with the 4 ms feeder and the 1 ms heartbeat;
// feed(n) hands over n newly due samples. Returns CPU seconds and the worst lateness.
template <typename Feed>
std::pair<double, double> runLoop(int seconds, int rate, Feed feed)
{
    QElapsedTimer clock;
    qint64 fedSamples = 0;
    const qint64 total = qint64(rate) * seconds;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const qint64 due = std::min(total, clock.nsecsElapsed() * rate / 1000000000);
        if (due > fedSamples) {
            feed(fedSamples, due - fedSamples);
            fedSamples = due;
        }
    });
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    qint64 lastBeat = 0;
    double worstLate = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worstLate = std::max(worstLate, double(now - lastBeat) * 1e-6 - 1.0);
        lastBeat = now;
    });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000 + 100, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    const double cpu0 = threadCpuSeconds();
    clock.start();
    feeder.start(kBlockMs);
    heartbeat.start(1);
    loop.exec();
    return {threadCpuSeconds() - cpu0, worstLate};
}

Result runCase(TimingApp &app, const Case &c, int seconds)
{
    std::vector<std::vector<float>> signal;
    QStringList names;
    for (int ch = 0; ch < c.channels; ++ch) {
        signal.push_back(syntheticEcg(c.rate, seconds, ch));
        names << (ch == 0 ? QStringLiteral("ECG") : QStringLiteral("C%1").arg(ch));
    }
    SignalGraphic g;
    g.resize(c.width, kHeight);
    g.show();
    QCoreApplication::processEvents();
    g.setMmPerSecond(25);
    g.setUnitsPerMm(50);
    g.setSamplingRate(c.rate);
    g.setAntialiasing(c.antialiased);
    g.setRawGraphicMode(c.raw);
    g.setChannels(names);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    app.redrawTimer = g.findChild<UpdateTimer *>(QStringLiteral("redrawTimer"));
    app.window = &g;
    app.windowHandle = g.windowHandle();
    app.redrawMs.clear();
    app.drawTotalMs = app.paintTotalMs = 0;
    app.paintPending = false;
    Result r;
    const auto [cpu, late] = runLoop(seconds, c.rate, [&](qint64 first, qint64 count) {
        QList<QList<float>> block;
        for (const auto &ch : signal)
            block.append(QList<float>(ch.begin() + first, ch.begin() + first + count));
        g.addData(block);
        r.fed += quint64(count);
    });
    app.redrawTimer = app.window = app.windowHandle = nullptr;

    std::vector<double> times = app.redrawMs;
    r.redrawsPerSecond = double(times.size()) / seconds;
    if (!times.empty()) {
        double sum = 0;
        for (double t : times)
            sum += t;
        r.meanMs = sum / double(times.size());
        r.drawMs = app.drawTotalMs / double(times.size());
        r.paintMs = app.paintTotalMs / double(times.size());
        std::sort(times.begin(), times.end());
        r.p99Ms = times[std::min(times.size() - 1, size_t(std::ceil(0.99 * double(times.size()))) - 1)];
        r.maxMs = times.back();
    }
    r.cpuPerSecond = cpu / seconds;
    r.heartbeatLateMs = late;
    // Samples still pending at the end were neither drawn nor dropped.
    r.dropped = g.droppedSamples();
    r.peakMb = peakRssMb();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i)
        g.repaint();
    r.wholeRepaintMs = double(t.nsecsElapsed()) * 1e-6 / 20;
    return r;
}

// The cost of converting a whole frame to a pixmap, per redraw.
double frameToPixmapMs(int width)
{
    QImage frame(width, kHeight, QImage::Format_RGBA8888);
    frame.fill(Qt::transparent);
    const int n = 60;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        frame.setPixel(i, i, 0xff000000u + uint(i)); // a changed frame each time
        const QPixmap pixmap = QPixmap::fromImage(frame);
        if (pixmap.isNull())
            std::printf("conversion failed\n");
    }
    return double(t.nsecsElapsed()) * 1e-6 / n;
}

// Drawing 10 s of 16 channels at 1000 Hz as sweep segments (1920 px) into an
// image of the given format: what the sweep's painter does, without the widget.
double drawIntoFormatMs(QImage::Format format, bool antialiased)
{
    QImage image(1920, kHeight, format);
    image.fill(Qt::transparent);
    const int rate = 1000, channels = 16, redraws = 350;
    const double pps = 25 * 0.1 * (100 / 2.54) / rate;
    std::vector<std::vector<float>> signal;
    for (int ch = 0; ch < channels; ++ch)
        signal.push_back(syntheticEcg(rate, 10, ch));
    const int perRedraw = rate * 10 / redraws;
    QElapsedTimer t;
    t.start();
    double x0 = 0;
    std::vector<double> last(channels, 0);
    for (int r = 0; r < redraws; ++r) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, antialiased);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRect(int(x0 + 1), 0, int(std::ceil(perRedraw * pps)), kHeight), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        double x = x0;
        for (int ch = 0; ch < channels; ++ch) {
            const double base = (ch + 0.75) * kHeight / (channels + 0.5);
            QVarLengthArray<QLine, 1024> lines;
            x = x0;
            double y0 = last[size_t(ch)] ? last[size_t(ch)] : base;
            for (int i = 0; i < perRedraw; ++i) {
                double x1 = x + pps;
                const double y = std::clamp(base - signal[size_t(ch)][size_t(r * perRedraw + i)] * 0.1, 0.0,
                                            double(kHeight));
                lines.append(QLine(int(x), int(y0), int(x1), int(y)));
                if (x1 > 1920)
                    x1 = 0;
                x = x1;
                y0 = y;
            }
            p.setPen(QPen(Qt::red, 1));
            p.drawLines(lines.constData(), int(lines.size()));
            last[size_t(ch)] = y0;
        }
        x0 = x;
    }
    return double(t.nsecsElapsed()) * 1e-6 / redraws;
}

const char *yesNo(bool v)
{
    return v ? "on " : "off";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApp app(argc, argv);
    qInstallMessageHandler(quiet);
    int seconds = 10;
    bool quick = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--quick"))
            quick = true;
    }

    std::printf("Sweep display benchmark: %d s of signal per case, blocks every %d ms, display height %d px\n", seconds,
                kBlockMs, kHeight);
    const double baseline1280 = frameToPixmapMs(1280);
    const double baseline1920 = frameToPixmapMs(1920);
    std::printf("baseline, whole frame to pixmap per redraw: 1280 px %.3f ms, 1920 px %.3f ms\n", baseline1280,
                baseline1920);
    for (bool aa : {false, true}) {
        const double rgba = drawIntoFormatMs(QImage::Format_RGBA8888, aa);
        const double argb = drawIntoFormatMs(QImage::Format_ARGB32_Premultiplied, aa);
        std::printf("drawing 16 ch x 1000 Hz segments per redraw, antialiasing %s: RGBA8888 %.3f ms, "
                    "ARGB32 premultiplied %.3f ms (ratio %.2f)\n",
                    yesNo(aa), rgba, argb, rgba / argb);
    }

    // The same loop with no display: what the feeder and heartbeat cost by themselves.
    const auto [idleCpu, idleLate] = runLoop(std::min(seconds, 5), 1000, [](qint64, qint64) {});
    const double idlePerSecond = idleCpu / std::min(seconds, 5);
    std::printf("idle loop (feeder and heartbeat only): CPU %.2f %% of a core, heartbeat worst lateness %.2f ms\n\n",
                idlePerSecond * 100, idleLate);

    std::printf("%3s %5s %5s %3s %3s | %6s %7s %7s %7s %7s %7s %6s %6s | %6s %6s | %6s | %7s %6s | %s\n", "ch", "Hz", "px",
                "aa", "raw", "redr/s", "mean ms", "draw", "paint", "p99 ms", "max ms", "/base", "gain", "CPU %", "net %",
                "hb ms", "dropped", "MB", "targets");
    bool allDropsZero = true;
    int targetCases = 0, targetsMet = 0;
    for (int channels : {1, 2, 8, 16}) {
        for (int rate : {250, 500, 1000, 2000}) {
            for (int width : {1280, 1920}) {
                if (quick && (channels != 16 || width != 1920))
                    continue;
                for (bool aa : {false, true}) {
                    for (bool raw : {false, true}) {
                        const Case c{channels, rate, width, aa, raw};
                        const Result r = runCase(app, c, seconds);
                        const double baseline = width == 1280 ? baseline1280 : baseline1920;
                        const double net = std::max(0.0, r.cpuPerSecond - idlePerSecond);
                        allDropsZero &= r.dropped == 0;
                        QString verdict;
                        if (channels == 16 && rate == 1000 && width == 1920) {
                            ++targetCases;
                            const bool cpuOk = net < 0.10;
                            const bool rateOk = r.redrawsPerSecond >= 30;
                            const bool worstOk = r.maxMs <= 50;
                            const bool dropOk = r.dropped == 0;
                            targetsMet += cpuOk && rateOk && worstOk && dropOk;
                            verdict = QStringLiteral("CPU<10%% %1, >=30/s %2, max<=50ms %3, 0 dropped %4")
                                          .arg(cpuOk ? "met" : "NOT met", rateOk ? "met" : "NOT met",
                                               worstOk ? "met" : "NOT met", dropOk ? "met" : "NOT met");
                        } else if (r.dropped != 0) {
                            verdict = QStringLiteral("dropped samples");
                        }
                        const double gain = (r.drawMs + baseline + r.wholeRepaintMs) / r.meanMs;
                        std::printf("%3d %5d %5d %3s %3s | %6.1f %7.3f %7.3f %7.3f %7.3f %7.3f %6.2f %6.2f | %6.2f %6.2f | "
                                    "%6.2f | %7llu %6.1f | %s\n",
                                    channels, rate, width, yesNo(aa), yesNo(raw), r.redrawsPerSecond, r.meanMs,
                                    r.drawMs, r.paintMs, r.p99Ms, r.maxMs, r.meanMs / baseline, gain, r.cpuPerSecond * 100, net * 100,
                                    r.heartbeatLateMs, static_cast<unsigned long long>(r.dropped), r.peakMb,
                                    qPrintable(verdict.replace(QStringLiteral("%%"), QStringLiteral("%"))));
                        std::fflush(stdout);
                    }
                }
            }
        }
    }
    std::printf("\n16 ch x 1000 Hz x 1920 px: all targets met in %d of %d cases; dropped samples %s in every case\n",
                targetsMet, targetCases, allDropsZero ? "0" : "NOT 0");
    return 0;
}
