/*
 * Computes a heart rate from an ECG, given as a sample list or read in pieces through a callback,
 * by one of two paths: an R-peak detector, or a wavelet annotator run at the working rate fs /
 * rateDivisor after optional inversion and filtering. Both paths end in calculateHeartRate(),
 * which turns beat sample positions into milliseconds and keeps the RR intervals between paired
 * beats. It marks intervals outside 0.6 to 1.4 times their median as negative and converts the
 * mean of the rest to beats per minute. The interval and peak lists persist until the next
 * process() clears them, and heartRate is -1 whenever no rate was found.
 */
#include "signal/ecg/ECGProcessor.h"

#include "foundation/NumericHelpers.h"
#include "signal/ecg/RPeakDetector.h"
#include "signal/filters/DataFilterTool.h"
#include "signal/wavelet/EcgAnnotation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const QString filterFolder = QStringLiteral(":/ECG/filters");
const int registered = qRegisterMetaType<ECGProcessor *>();
} // namespace

ECGProcessor::ECGProcessor(QObject *parent) : QObject(parent) {}

float ECGProcessor::waveletNotchFrequency(float rateDivisor, float fw) const
{
    // Written as !(x > 0) so that NaN, zero or negative values all yield 0, meaning no notch.
    if (!(bsf > 0.0f) || !(rateDivisor > 0.0f))
        return 0.0f;
    // Example: bsf 50, divisor 2 and fw 250 give 25 Hz, below 125, so the notch is kept.
    const float f = bsf / rateDivisor;
    // at or above half the working rate the notch would fold into the QRS band
    return f >= fw / 2.0f ? 0.0f : f;
}

// Runs first in each process() call, so a call that fails early leaves no results from the one
// before.
void ECGProcessor::clearResults()
{
    m_rrIntervals.clear();
    m_markedIntervals.clear();
    m_acceptedIntervals.clear();
    m_rPeakTimes.clear();
    m_rPeakPositions.clear();
    heartRate = -1.0f;
}

float ECGProcessor::process(bool wavelet, QList<float> &samples, float fs, float rateDivisor, float gain)
{
    clearResults();

    // Also refuses NaN rates and any signal shorter than one second of samples.
    if (!(fs >= 1.0f) || fs > float(samples.size()))
        return -1.0f;

    if (!wavelet) {
        RPeakDetector detector;
        const QList<int> peaks = detector.detect(samples, 30, fs, gain);
        return calculateHeartRate(std::vector<int>(peaks.begin(), peaks.end()), fs);
    }

    if (!(rateDivisor > 0.0f))
        return -1.0f;
    QList<float> work = samples;
    // A gain of -1 means leave the samples as they are; any other gain scales by its negation, so
    // a gain of 1 inverts the ECG.
    if (gain != -1.0f)
        work = multiplyVector(work, -gain);
    // Example: fs 500 with divisor 2 gives fw 250, and lpf and hpf are divided by the same 2.
    const float fw = fs / rateDivisor;
    const float notch = waveletNotchFrequency(rateDivisor, fw);
    const float low = lpf / rateDivisor, high = hpf / rateDivisor;
    // Filtering runs only when at least one of the three cutoffs is positive.
    if (low + high + notch > 0.0f)
        work = DataFilterTool::process(work, fw, low, high, notch);
    const QList<double> signal = convertVectorFloatToDouble(work);
    const int n = int(signal.size());

    EcgAnnotation annotator(nullptr);
    AnnotationEntry *qrs = annotator.detectQrs(signal.constData(), n, filterFolder, fw);
    // A null result from the QRS detector means no beats were found, and the rate is -1.
    if (!qrs)
        return -1.0f;
    annotator.markEctopicBeats(qrs, annotator.qrsCount(), fw);
    const AnnotationEntry *table =
        annotator.annotateWaves(signal.constData(), n, filterFolder, qrs, annotator.qrsCount(), fw);
    return finishWavelet(annotator, qrs, table, annotator.annotationCount(), fs, fw);
}

float ECGProcessor::process(bool wavelet, qint64 length, const SampleReader &read, float fs, float rateDivisor,
                            float gain)
{
    clearResults();
    // The annotator takes int sample counts, so longer signals are refused, as is an empty reader.
    if (!(fs >= 1.0f) || fs > float(length) || length > qint64(std::numeric_limits<int>::max()) || !read)
        return -1.0f;
    const int n = int(length);
    constexpr int piece = 1 << 16;

    if (!wavelet) {
        QList<float> samples(n);
        // Reads the whole signal into one list and reuses the list overload, which never checks
        // rateDivisor on this path.
        for (int from = 0; from < n; from += piece)
            read(from, std::min(piece, n - from), samples.data() + from);
        return process(false, samples, fs, rateDivisor, gain);
    }

    if (!(rateDivisor > 0.0f))
        return -1.0f;
    const float fw = fs / rateDivisor;
    const float notch = waveletNotchFrequency(rateDivisor, fw);
    const float low = lpf / rateDivisor, high = hpf / rateDivisor;
    // The ECG as the annotator reads it, kept once: inverted and filtered as
    // the whole list would be.
    std::vector<float> work(std::size_t(n), 0.0f);
    {
        const bool filtered = low + high + notch > 0.0f;
        // Uses the same cutoff test as the list path; when it fails, all three cutoffs reach the
        // chain as zero.
        DataFilterTool::Chain chain(fw, filtered ? low : 0.0f, filtered ? high : 0.0f, filtered ? notch : 0.0f);
        for (int from = 0; from < n; from += piece) {
            const int count = std::min(piece, n - from);
            float *p = work.data() + from;
            read(from, count, p);
            if (gain != -1.0f) {
                for (int i = 0; i < count; ++i)
                    p[i] *= -gain;
            }
            chain.process(p, count);
        }
    }
    const ArraySignalSource<float> signal(work.data(), n);

    EcgAnnotation annotator(nullptr);
    AnnotationEntry *qrs = annotator.detectQrs(signal, filterFolder, fw, m_blockSamples);
    if (!qrs)
        return -1.0f;
    annotator.markEctopicBeats(qrs, annotator.qrsCount(), fw);
    const AnnotationEntry *table =
        annotator.annotateWaves(signal, filterFolder, qrs, annotator.qrsCount(), fw, m_blockSamples);
    return finishWavelet(annotator, qrs, table, annotator.annotationCount(), fs, fw);
}

float ECGProcessor::finishWavelet(EcgAnnotation &annotator, AnnotationEntry *qrs, const AnnotationEntry *table,
                                  int count, float fs, float fw)
{
    // With no wave table, beats come from the QRS table, counted as twice the QRS count.
    if (!table) {
        table = qrs;
        count = 2 * annotator.qrsCount();
    }
    std::vector<int> beats;
    std::vector<bool> pairs;
    annotator.beatSequence(table, count, beats, pairs, fw);
    const float rate = calculateHeartRate(beats, pairs, fs);
    // A rate above 1000 per minute is refused, and heartRate is reset along with the returned
    // value.
    if (rate > 1000.0f) {
        heartRate = -1.0f;
        return -1.0f;
    }
    return rate;
}

float ECGProcessor::calculateHeartRate(const std::vector<int> &peaks, float fs)
{
    // Every neighbouring pair of peaks counts as a beat pair; no peaks gives no pairs.
    const std::vector<bool> pairs(peaks.empty() ? 0 : peaks.size() - 1, true);
    return calculateHeartRate(peaks, pairs, fs);
}

float ECGProcessor::calculateHeartRate(const std::vector<int> &peaks, const std::vector<bool> &pairs, float fs)
{
    m_rrIntervals.clear();
    m_markedIntervals.clear();
    m_acceptedIntervals.clear();
    m_rPeakTimes.clear();
    m_rPeakPositions.clear();
    heartRate = -1.0f;

    // Milliseconds per sample: at fs 250 each sample is 4 ms.
    const float k = 1000.0f / fs;
    for (int p : peaks) {
        m_rPeakTimes.append(float(p) * k);
        m_rPeakPositions.append(p);
    }
    for (int j = 1; j < m_rPeakTimes.size(); ++j) {
        // An interval is kept only when its pair flag exists and is set, so a pairs list shorter
        // than the peaks drops the later intervals.
        if (std::size_t(j - 1) < pairs.size() && pairs[std::size_t(j - 1)])
            m_rrIntervals.append(m_rPeakTimes[j] - m_rPeakTimes[j - 1]);
    }
    if (m_rrIntervals.isEmpty())
        return heartRate;

    // Example: intervals 800, 810 and 1600 ms have median 810, so lo is 486 and hi is 1134; 1600
    // is stored as -1600, and the mean of 800 and 810 gives 60000 / 805, about 74.5 per minute.
    const int m = int(median(m_rrIntervals));
    const float lo = float(0.6 * double(m));
    const float hi = float(1.4 * double(m));
    for (float v : std::as_const(m_rrIntervals)) {
        if (lo <= v && v <= hi) {
            m_markedIntervals.append(v);
            m_acceptedIntervals.append(v);
        } else {
            m_markedIntervals.append(-v);
        }
    }
    if (m_acceptedIntervals.isEmpty())
        return heartRate; // no accepted interval: no rate
    const float mean = average(m_acceptedIntervals);
    // The floor of 0.001 ms keeps a mean of zero from dividing by zero.
    heartRate = 60000.0f / std::max(mean, 0.001f);
    return heartRate;
}

QList<int> ECGProcessor::filterRRIntervals(QList<int> rr)
{
    const int m = median(rr);
    // In 64 bits: 1.4 times a median past 1 533 916 891 ms is beyond an int.
    const qint64 lo = qint64(0.6 * double(m));
    const qint64 hi = qint64(1.4 * double(m));
    QList<int> result;
    result.reserve(rr.size());
    // Intervals outside the band are negated rather than dropped, so positions line up with the
    // input.
    for (int v : std::as_const(rr))
        result.append(lo <= v && v <= hi ? v : -v);
    return result;
}

void ECGProcessor::setSmoothingWindow(quint8 window)
{
    smoothingWindow = window;
    if (!m_rrIntervals.isEmpty())
        m_acceptedIntervals = smoothenVector(m_rrIntervals, int(window));
}

QList<float> ECGProcessor::smooth(QList<float> &list, int window)
{
    return smoothenVector(list, window);
}
