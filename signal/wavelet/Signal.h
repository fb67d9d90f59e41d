#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <vector>

// Header record of the wavelet library's binary data file ("DATA" files).
// 40 bytes, little-endian, the same layout at the start of a file:
//   0 magic[4]  4 int32 samples  8 float32 rate  12 uint8 bits  13 uint8 lead
//   14 uint16 gain  16 uint16 baseline  18 hour  19 minute  20 second
//   21 reserved[3]  24 uint16 levels  26 reserved[14]
struct DataHeader
{
    static constexpr int Size = 40;

    char magic[4] = {0, 0, 0, 0};
    std::int32_t samples = 0;
    float samplingRate = 0.0f;
    std::uint8_t bits = 0;     // 32 (or 0): float32, 16: int16, 12: two samples in three bytes
    std::uint8_t leadCode = 0; // see Signal::leadCodeFromName
    std::uint16_t gain = 0;    // units per mV
    std::uint16_t baseline = 0; // ADC zero (MIT-BIH records only)
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint16_t levels = 0; // wavelet levels of a saved transform

    bool isDataFile() const;
    void setDataMagic();
    QByteArray toBytes() const;
    // Decodes the first 40 bytes of `bytes`; false when there are fewer.
    static bool fromBytes(const QByteArray &bytes, DataHeader &out);
};

// Root of the wavelet ECG library: one ECG signal as leads of double samples
// with their header records, the readers and writers of its file formats, and
// the statistics, normalisation and thresholding operations the transforms use
// on plain sample arrays.
//
// Paths go through the Qt file layer, so resource paths (":/...") work.
// Failure is reported by a false or null result only.
class Signal
{
public:
    Signal();
    virtual ~Signal();
    Signal(const Signal &) = delete;
    Signal &operator=(const Signal &) = delete;

    // --- Reading -----------------------------------------------------------
    // Reads a binary data file, a text file of numbers or an MIT-BIH record;
    // returns the samples of the first lead or null. A malformed file fails.
    double *loadFile(const QString &path);
    double *loadFile(const wchar_t *path);
    double *loadFile(const char *path); // local 8-bit encoding

    bool probeDataHeader(const QString &path);
    bool loadBinaryData();
    bool loadTextData();
    bool loadMitBihRecord();
    int parseMitBihHeader(const QString &headerPath);

    double *selectLead(int index);
    static void changeExtension(QString &path, const QString &extension);

    // --- Writing -----------------------------------------------------------
    static bool saveFile(const QString &path, const double *samples, const DataHeader &header);
    static bool saveFile(const wchar_t *path, const double *samples, const DataHeader &header);
    static bool saveFile(const char *path, const double *samples, const DataHeader &header);
    static bool saveText(const QString &path, const double *values, int count);

    // Reads the next non-empty line (without its CR/LF) into `line`: 1, or -1
    // at the end of the stream (a last line without a line end is not returned).
    static int readTextLine(QIODevice &stream, QByteArray &line);

    // --- Time --------------------------------------------------------------
    static void splitMilliseconds(int milliseconds, int &hours, int &minutes, int &seconds, int &msec);

    // --- Statistics and normalisation over (samples, count) ------------------
    static void minMax(const double *samples, int count, double &min, double &max);
    static double mean(const double *samples, int count);
    static double standardDeviation(const double *samples, int count);
    static void rescaleToRange(double *samples, int count, double low, double high);
    static void removeMean(double *samples, int count);
    static void standardize(double *samples, int count);
    static void logisticNormalize(double *samples, int count);
    static void normalizeByNorm(double *samples, int count, double p);
    static void autocovariance(double *samples, int count);
    static void mirroredAutocovariance(double *samples, int count);
    static void autocorrelation(double *samples, int count);
    static void mirroredAutocorrelation(double *samples, int count);

    // --- Thresholds and shrinkage ---------------------------------------------
    enum ThresholdRule { Minimax = 0, Universal = 1, NLogN = 2 };
    static double minimaxThreshold(const double *samples, int count);
    static double universalThreshold(const double *samples, int count);
    static double nLogNThreshold(const double *samples, int count);
    static void softShrink(double *samples, int count, double threshold, double factor);
    static void hardShrink(double *samples, int count, double threshold, double factor);
    // Thresholds each block of `blockLength` values with the block's own
    // threshold (sd x the rule's factor); a remainder of more than 5 values is
    // one more block, a shorter one stays. Rules other than 0..2 change nothing.
    static void thresholdBlocks(double *samples, int count, int blockLength, int rule, bool soft);

    static int leadCodeFromName(const QString &name);

    // --- Fields of the current lead ---------------------------------------------
    double *data() const { return m_data; }
    double samplingRate() const { return m_samplingRate; }
    void setSamplingRate(double rate) { m_samplingRate = rate; }
    int length() const { return m_length; }
    int leadCode() const { return m_leadCode; }
    int gain() const { return m_gain; }
    int bits() const { return m_bits; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    bool isBinary() const { return m_isBinary; }
    QString path() const { return m_path; }
    int leadCount() const { return int(m_leads.size()); }
    // Header record of the current lead (a default record when none was read).
    const DataHeader &header() const;
    const DataHeader &header(int index) const { return m_headers.at(std::size_t(index)); }

protected:
    double *m_data = nullptr;
    double m_samplingRate = 0.0;
    int m_leadCode = 0;
    int m_gain = 0;
    int m_bits = 0;
    int m_length = 0;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    bool m_isBinary = true;
    QString m_path;
    int m_current = -1;

private:
    void appendLead(const DataHeader &header, std::vector<double> &&samples);
    static double thresholdFactor(int rule, int count);

    std::vector<DataHeader> m_headers;
    std::vector<std::vector<double>> m_leads;
};
