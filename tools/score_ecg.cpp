// Scores the R peaks of ECGProcessor against the reference beats of an
// annotated recording (an EDF file and a CSV "sample,time_s,type"), the way the
// record analysis calls the processor: one whole channel, rate divisor 1,
// gain 1.0, wavelet path and threshold path.
//
// A detected peak matches a reference beat within 150 ms (each reference
// beat at most once). Prints sensitivity, positive predictivity, mean
// absolute timing error, seconds per hour of ECG and peak memory; with
// --rates the record is also resampled (scipy resample_poly) to those rates;
// with --hour one hour of ECG at 250 Hz is timed; --gain replaces the
// callers' gain 1.0 (for comparison only).
//
// usage: score_ecg [--edf FILE] [--beats FILE] [--channel MLII] [--rates 250,500]
//                  [--hour] [--gain 1.0] [--min-percent 99] [--python /usr/bin/python3] [--tools DIR]
// Exit code 1 when the sensitivity or positive predictivity of either path at
// any of the rates falls below --min-percent; 2 on a read or resampling error.

#include "signal/ecg/ECGProcessor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#ifndef KR_SHARED_DATA_DIR
#define KR_SHARED_DATA_DIR "../shared/data"
#endif
#ifndef KR_PYTHON3
#define KR_PYTHON3 "/usr/bin/python3"
#endif
#ifndef KR_SOURCE_DIR
#define KR_SOURCE_DIR "."
#endif

namespace {

// Beat-matching counts. A true positive is a detected peak matched to a reference beat, a false
// positive is a detection with no match, and a false negative is a reference beat that nothing
// matched.
struct Score
{
    int tp = 0, fp = 0, fn = 0;
    double meanErrorMs = 0.0;
    // Both rates are percentages and give 0 rather than dividing by zero. For example, 2270 true
    // positives with 3 false negatives give a sensitivity of 99.868 %.
    double se() const { return tp + fn ? 100.0 * tp / (tp + fn) : 0.0; }
    double ppv() const { return tp + fp ? 100.0 * tp / (tp + fp) : 0.0; }
};

bool readChannel(const QString &path, const QString &label, std::vector<double> &out, double &fs)
{
    edf_hdr_struct hdr{};
    if (edfopen_file_readonly(QFile::encodeName(path).constData(), &hdr, EDFLIB_DO_NOT_READ_ANNOTATIONS) < 0) {
        std::fprintf(stderr, "cannot open %s (error %d)\n", qPrintable(path), hdr.filetype);
        return false;
    }
    int channel = -1;
    // The loop does not stop at the first match, so when several signals carry the label, the last
    // one is read.
    for (int i = 0; i < hdr.edfsignals; ++i)
        if (QString::fromLatin1(hdr.signalparam[i].label).trimmed() == label)
            channel = i;
    bool ok = channel >= 0 && hdr.datarecord_duration > 0;
    if (ok) {
        const long long n = hdr.signalparam[channel].smp_in_file;
        // edflib gives the record duration in units of 100 ns, so 360 samples per data record over
        // a duration of 10000000 gives 360 Hz.
        fs = double(hdr.signalparam[channel].smp_in_datarecord) * 1e7 / double(hdr.datarecord_duration);
        out.resize(std::size_t(n));
        // The read counts as successful only when every sample of the channel came back.
        ok = edfread_physical_samples(hdr.handle, channel, int(n), out.data()) == int(n);
    } else {
        std::fprintf(stderr, "channel %s not found\n", qPrintable(label));
    }
    edfclose_file(hdr.handle);
    return ok;
}

bool readBeats(const QString &path, std::vector<double> &times)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    // The first line is taken as the header and discarded. Lines with fewer than two fields, or
    // with a time that does not parse, are skipped.
    in.readLine(); // header
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(','));
        bool ok = false;
        if (parts.size() >= 2) {
            const double t = parts[1].toDouble(&ok);
            if (ok)
                times.push_back(t);
        }
    }
    return !times.empty();
}

// Greedy matching in the order of the detections. Each detected peak takes the nearest reference
// beat that is unused and within the window, and earlier detections claim first. lower_bound needs
// the reference times in ascending order. For example, with a window of 0.150 s, a detection at
// 1.00 s, and references at 0.90 s and 1.05 s, the peak takes 1.05 s at a distance of 0.05 s.
Score score(const std::vector<double> &reference, std::vector<double> detected, double window)
{
    std::sort(detected.begin(), detected.end());
    std::vector<bool> used(reference.size(), false);
    Score s;
    double errorSum = 0.0;
    for (double d : detected) {
        auto it = std::lower_bound(reference.begin(), reference.end(), d - window);
        int best = -1;
        // Starting above the window means that any unused beat within the window replaces it.
        double bestDist = window + 1.0;
        for (; it != reference.end() && *it <= d + window; ++it) {
            const int idx = int(it - reference.begin());
            const double dist = std::fabs(*it - d);
            if (!used[std::size_t(idx)] && dist <= window && dist < bestDist) {
                best = idx;
                bestDist = dist;
            }
        }
        if (best >= 0) {
            used[std::size_t(best)] = true;
            ++s.tp;
            errorSum += bestDist;
        } else {
            ++s.fp;
        }
    }
    // Every reference beat that no detection claimed counts as missed.
    s.fn = int(reference.size()) - s.tp;
    // errorSum is in seconds, so the mean error is scaled to milliseconds, and it is 0 when
    // nothing matched.
    s.meanErrorMs = s.tp ? 1000.0 * errorSum / s.tp : 0.0;
    return s;
}

void resetPeakMemory()
{
    // Best effort: when the file cannot be opened, nothing is written and no error is reported.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peakMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1.0;
}

double currentMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1.0;
}

struct Run
{
    std::vector<double> peaks; // seconds
    // The rate that ECGProcessor::process returns, printed as HR.
    float rate = -1.0f;
    double seconds = 0.0;
    double peakMb = 0.0;
    // The resident size just before the processor is built, so peakMb - baseMb is roughly what the
    // run added.
    double baseMb = 0.0;
};

// Passed as the gain of every run, and set by --gain.
float g_gain = 1.0f;

Run runProcessor(bool wavelet, const std::vector<double> &x, double fs)
{
    // The samples are converted to float before the timer starts, so the conversion is not counted
    // in the run's time.
    QList<float> samples;
    samples.reserve(qsizetype(x.size()));
    for (double v : x)
        samples.append(float(v));
    Run run;
    resetPeakMemory();
    run.baseMb = currentMemoryMb();
    ECGProcessor processor;
    QElapsedTimer timer;
    timer.start();
    // The arguments are the path choice, the samples, the rate, the rate divisor 1 and the gain.
    run.rate = processor.process(wavelet, samples, float(fs), 1.0f, g_gain);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakMb = peakMemoryMb();
    // The processor gives peak times in milliseconds, and score compares them in seconds.
    for (float t : processor.rPeakTimes())
        run.peaks.push_back(double(t) / 1000.0);
    return run;
}

bool resample(const std::vector<double> &x, int up, int down, std::vector<double> &out, const QString &python,
              const QString &tools)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString in = dir.filePath(QStringLiteral("in.f64")), res = dir.filePath(QStringLiteral("out.f64"));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The doubles are written raw, in the machine's byte order, and the output is read back
        // the same way.
        f.write(reinterpret_cast<const char *>(x.data()), qint64(x.size() * sizeof(double)));
    }
    QProcess p;
    p.start(python, {tools + QStringLiteral("/score_ecg_resample.py"), in, res, QString::number(up),
                     QString::number(down)});
    // The script gets 300000 ms, five minutes, to finish. A timeout, a crash or a non-zero exit
    // code makes the resampling fail.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "resampling failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    QFile f(res);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // Any trailing bytes that do not fill a whole double are dropped.
    out.resize(std::size_t(bytes.size()) / sizeof(double));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(double));
    return true;
}

void report(const char *path, double fs, const Run &run, const std::vector<double> &reference, double duration,
            Score &s)
{
    // The matching window is 0.150 s. The score is returned through s so the caller can compare it
    // with --min-percent.
    s = score(reference, run.peaks, 0.150);
    if (qEnvironmentVariableIsSet("SCORE_ECG_DUMP")) {
        for (std::size_t i = 0; i < 8 && i < run.peaks.size(); ++i)
            std::printf("  peak %.3f s\n", run.peaks[i]);
    }
    std::printf("%-9s %6.0f Hz  Se %7.3f %%  +P %7.3f %%  TP %5d FN %4d FP %4d  err %6.2f ms  HR %7.2f  "
                "%6.3f s/h  peak %7.1f MB (+%.1f)\n",
                path, fs, s.se(), s.ppv(), s.tp, s.fn, s.fp, s.meanErrorMs, double(run.rate),
                run.seconds * 3600.0 / duration, run.peakMb, run.peakMb - run.baseMb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString edf = QStringLiteral(KR_SHARED_DATA_DIR "/mitdb-100/100.edf");
    QString beats = QStringLiteral(KR_SHARED_DATA_DIR "/mitdb-100/100-beats.csv");
    QString channel = QStringLiteral("MLII");
    QString python = QStringLiteral(KR_PYTHON3);
    QString tools = QStringLiteral(KR_SOURCE_DIR "/tools");
    QList<int> rates;
    bool hour = false;
    double minPercent = 0.0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // An option given without a value reads an empty string, and the loop then steps past the
        // end, which ends the parsing.
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--edf")) {
            edf = next;
            ++i;
        } else if (a == QLatin1String("--beats")) {
            beats = next;
            ++i;
        } else if (a == QLatin1String("--channel")) {
            channel = next;
            ++i;
        } else if (a == QLatin1String("--python")) {
            python = next;
            ++i;
        } else if (a == QLatin1String("--tools")) {
            tools = next;
            ++i;
        } else if (a == QLatin1String("--rates")) {
            // Each comma-separated entry is read with toInt.
            for (const QString &r : next.split(QLatin1Char(','), Qt::SkipEmptyParts))
                rates.append(r.toInt());
            ++i;
        } else if (a == QLatin1String("--min-percent")) {
            minPercent = next.toDouble();
            ++i;
        } else if (a == QLatin1String("--gain")) {
            g_gain = next.toFloat();
            ++i;
        } else if (a == QLatin1String("--hour")) {
            hour = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }

    std::vector<double> x, reference;
    double fs = 0.0;
    if (!readChannel(edf, channel, x, fs) || !readBeats(beats, reference)) {
        std::fprintf(stderr, "cannot read %s or %s\n", qPrintable(edf), qPrintable(beats));
        return 2;
    }
    // The duration in seconds of the native-rate record, which is used both for the seconds per
    // hour and for the summary line.
    const double duration = double(x.size()) / fs;
    std::printf("%s, channel %s: %zu samples at %.0f Hz (%.1f min), %zu reference beats\n", qPrintable(edf),
                qPrintable(channel), x.size(), fs, duration / 60.0, reference.size());

    // Stays 0 unless a check falls below --min-percent. With the default of 0, no check can fail.
    int rc = 0;
    // scores one path at one rate and fails the run below --min-percent
    const auto check = [&](bool wavelet, double rate, const std::vector<double> &y) {
        const char *name = wavelet ? "wavelet" : "threshold";
        Score s;
        report(name, rate, runProcessor(wavelet, y, rate), reference, duration, s);
        if (s.se() < minPercent || s.ppv() < minPercent) {
            std::printf("FAIL: %s path at %.0f Hz below %.1f %%\n", name, rate, minPercent);
            rc = 1;
        }
    };
    check(true, fs, x);
    check(false, fs, x);

    std::vector<double> quarter; // the record at 250 Hz, kept for the one-hour run
    for (int rate : std::as_const(rates)) {
        // The rates are reduced to the smallest up and down factors. For example, 250 Hz from 360
        // Hz gives a divisor of 10, so up is 25 and down is 36.
        const int g = std::gcd(rate, int(std::lround(fs)));
        std::vector<double> y;
        // The same reference times are used at every rate, because they are in seconds.
        if (!resample(x, rate / g, int(std::lround(fs)) / g, y, python, tools))
            return 2;
        check(true, rate, y);
        check(false, rate, y);
        // A 250 Hz copy produced through --rates is reused for the one-hour run, so it is not
        // resampled twice.
        if (rate == 250)
            quarter = std::move(y);
    }

    if (hour) {
        if (quarter.empty()) {
            const int g = std::gcd(250, int(std::lround(fs)));
            if (!resample(x, 250 / g, int(std::lround(fs)) / g, quarter, python, tools))
                return 2;
        }
        std::vector<double> h;
        // The 250 Hz record is repeated until it reaches 3600 × 250 = 900000 samples, then cut to
        // exactly that. A 30-minute record takes two copies.
        while (h.size() < std::size_t(3600 * 250))
            h.insert(h.end(), quarter.begin(), quarter.end());
        h.resize(std::size_t(3600 * 250));
        for (bool wavelet : {true, false}) {
            // The hour is only timed and measured, not scored, since no reference beats are
            // repeated along with it.
            const Run run = runProcessor(wavelet, h, 250.0);
            std::printf("one hour at 250 Hz, %s path: %.2f s, peak %.1f MB (+%.1f over the input), %d peaks\n",
                        wavelet ? "wavelet" : "threshold", run.seconds, run.peakMb, run.peakMb - run.baseMb,
                        int(run.peaks.size()));
        }
    }
    // Returns 1 if any scored check failed. The read and resampling errors have already returned
    // 2.
    return rc;
}
