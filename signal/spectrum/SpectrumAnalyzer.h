#pragma once
// Amplitude spectrum of a sample stream or block with a radix-2 FFT of its
// own, summed into named frequency bands ("rhythms").

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <complex>
#include <vector>

// A named frequency band in Hz; it covers the bins with from <= f < to.
struct SpectrumRhythm
{
    QString name;
    float from = 0;
    float to = 0;
};

class SpectrumAnalyzer : public QObject
{
    Q_OBJECT
public:
    using Complex = std::complex<float>;

    explicit SpectrumAnalyzer(QObject *parent = nullptr);

    // Parameters; every setter (and addRhythm) recomputes the derived values,
    // empties the sample buffer and forces a new taper.
    void setWindowSize(float seconds);       // at least 0.1 s
    void setWindowStep(float seconds);       // at least 0.01 s
    void setDataFrequency(float hz);         // at least 0
    void setSmoothingWindowPercent(float p); // 0 .. 50
    void addRhythm(const QString &name, float from, float to);
    void addRhythm(const SpectrumRhythm &rhythm);

    void setChannelName(const QString &name) { m_channelName = name; }
    QString channelName() const { return m_channelName; }
    void setOutputRhythmsValues(bool on) { m_outputRhythmsValues = on; }

    float getWindowSize() const { return m_windowSize; }
    float getWindowStep() const { return m_windowStep; }
    float getSmoothingWindowPercent() const { return m_smoothingPercent; }
    QList<float> getFrequencies() const { return m_frequencies; }
    QList<float> getLastSpectrum() const { return m_lastSpectrum; }
    QMap<QString, float> getLastRhythms() const { return m_lastRhythms; }
    QMap<QString, QList<float>> getLastRhythmsValues() const { return m_lastRhythmsValues; }
    float getFrequencyStep() const;

    // Appends samples; when a whole window is buffered, computes the spectrum
    // of the oldest window, emits spectrumCalculated, drops one step and
    // returns the last spectrum. Otherwise returns an empty list.
    QList<float> addDataSample(const QList<float> &samples);
    // Spectrum of exactly one window (window-samples values); empty otherwise.
    QList<float> calculateSpectrum(QList<float> window);
    QMap<QString, float> calculateRhythms(const QList<float> &spectrum);
    float calculateCustomRhythm(float from, float to);
    float calcWeightedAverageFrequency(const QString &name) const;
    float calcMaximumDominantFrequency(const QString &name, double width) const;
    float calcMaximumDominantFrequency(float from, float to, double width) const;

    void refreshData();
    void rebuildRhythms();
    // (first bin, end bin) of the band [from, to); widens the lowest and
    // highest band bins.
    QPair<int, int> rhythmArrayIndexes(float from, float to);

    static int CalcSpectrumNFFT(float rate, int samples);
    static QList<float> CalcSpectrumFrequencies(float rate, int samples);
    static float CalcSpectrumFrequenciesStep(float rate, int samples);
    static float CalcSpectrumFrequenciesStepFromNFFT(float rate, int nfft);
    static void ConvertDataForFFt(int length, const QList<float> &samples, QList<Complex> &out);
    static double make_w(int k, int n, Complex &out);
    // Forward radix-2 transform without scaling; n must be a power of two.
    // input and output may be the same array. Returns false (and leaves the
    // output alone) when n is not a power of two.
    static bool fft(int n, const Complex *input, Complex *output);

signals:
    void spectrumCalculated(const QList<float> &values);
    void spectrumRhythmsCalculated(const QMap<QString, float> &rhythms);

private:
    // The named rhythm's values of the last spectrum and the bin its band starts at;
    // empty when the rhythm, its band or its values are unknown.
    QList<float> lastRhythmValues(const QString &name, int *firstBin) const;

    QString m_channelName;
    QList<SpectrumRhythm> m_rhythms;
    QList<QPair<int, int>> m_bandIndexes;
    int m_lowestBandBin = 0;
    int m_highestBandBin = 0;
    QList<float> m_frequencies;
    QList<float> m_buffer;
    QMap<QString, float> m_lastRhythms;
    QMap<QString, QList<float>> m_lastRhythmsValues;
    QList<float> m_lastSpectrum;
    float m_total = 0;

    float m_dataFrequency = 0;
    float m_windowSize = 0;
    int m_windowSamples = 0;
    float m_windowStep = 0;
    float m_smoothingPercent = 0;
    int m_stepSamples = 0;
    double m_taperGain = 0;
    int m_nfft = 0;
    bool m_outputRhythmsValues = false;
    bool m_rebuildTaper = true;
    QList<double> m_taper;

    // Work arrays kept between windows so that a live stream allocates nothing per spectrum.
    std::vector<Complex> m_twiddles; // exp(-2 pi i k / m_twiddleLength), k < m_twiddleLength / 2
    int m_twiddleLength = 0;
    QList<Complex> m_fftIn;
    std::vector<Complex> m_fftOut;
};
