#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class EcgAnnotation;
struct AnnotationEntry;

// Turns a list of ECG samples into R-peak times, R-R intervals and a heart
// rate, by the wavelet annotator (wavelet path) or by the threshold detector.
// Both paths end in the same step, which accepts R-R intervals within 0.6 to
// 1.4 times their median. Heart rates are beats per minute, -1 meaning "no
// rate"; intervals and peak times are milliseconds.
class ECGProcessor : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit ECGProcessor(QObject *parent = nullptr);

    // Detects the R peaks of `samples` (rate fs in Hz) and returns the heart
    // rate, or -1. rateDivisor only changes the rate that the pre-filter and
    // the annotator are told (4 for the rodent template). `samples` is not changed.
    float process(bool wavelet, QList<float> &samples, float fs, float rateDivisor, float gain);

    // Puts `count` samples of the ECG from sample `from` on into `out`.
    using SampleReader = std::function<void(qint64 from, int count, float *out)>;
    // The same detection over `length` samples read in consecutive pieces:
    // the wavelet path keeps the pre-filtered ECG once (as floats) and one bit
    // per sample, and works on blocks of blockSamples() samples with the
    // result of the whole signal at once; the threshold path reads the whole
    // signal.
    float process(bool wavelet, qint64 length, const SampleReader &read, float fs, float rateDivisor, float gain);
    // Samples per block of the wavelet steps over a read ECG (about 2^20 by
    // default, on a grid of a few seconds).
    void setBlockSamples(int samples) { m_blockSamples = samples; }
    int blockSamples() const { return m_blockSamples; }

    QList<float> rrIntervals() const { return m_rrIntervals; }
    QList<float> markedRRIntervals() const { return m_markedIntervals; }
    QList<float> rPeakTimes() const { return m_rPeakTimes; }
    // Sample indexes of the R peaks of the last processing, ascending; exact
    // where rPeakTimes() (single-precision milliseconds) loses precision on
    // long records.
    QList<int> rPeakPositions() const { return m_rPeakPositions; }
    QList<float> acceptedRRIntervals() const { return m_acceptedIntervals; }

    void setSmoothingWindow(quint8 window);
    static QList<float> smooth(QList<float> &list, int window);

    // Marks the integer intervals outside 0.6 .. 1.4 times their median by
    // negating them (same length and order as the input).
    static QList<int> filterRRIntervals(QList<int> rr);

    // The common heart-rate step: R-peak times from the sample positions,
    // the intervals between consecutive peaks, the acceptance band and the
    // rate of the accepted intervals (-1 when none is accepted).
    float calculateHeartRate(const std::vector<int> &peaks, float fs);
    // The same, where only the intervals flagged in `pairs` (one flag per
    // pair of consecutive peaks) are intervals: the wavelet path keeps every
    // beat as a peak but no interval across a noise mark or a rejected pair.
    float calculateHeartRate(const std::vector<int> &peaks, const std::vector<bool> &pairs, float fs);

    // Notch frequency that the wavelet path applies at working rate fw, or 0
    // when the notch would lie at or above half the working rate.
    float waveletNotchFrequency(float rateDivisor, float fw) const;

private:
    void clearResults();
    // The steps after the QRS table: ectopic beats, waves, beats and rate.
    float finishWavelet(EcgAnnotation &annotator, AnnotationEntry *qrs, const AnnotationEntry *table, int count,
                        float fs, float fw);

    int m_blockSamples = 1 << 20;
    QList<float> m_rrIntervals;
    QList<float> m_markedIntervals;
    QList<float> m_rPeakTimes;
    QList<int> m_rPeakPositions;
    QList<float> m_acceptedIntervals;
    float heartRate = -1.0f;
    float lpf = 0.0f;
    float hpf = 0.0f;
    float bsf = 100.0f;
    quint8 smoothingWindow = 10;
};

Q_DECLARE_METATYPE(ECGProcessor *)
