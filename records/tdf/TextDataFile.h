#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QFile;

// Text data file (".tdf"): a UTF-8 table of samples with CR LF line ends and ";"
// between fields. Line 1 is a key/value header ("Frequency", "Samples" and extra
// keys), line 2 the channel names, then one line per sample instant. Every sample
// is stored with its sign inverted, like the EDF files recorded beside it.
class TextDataFile
{
public:
    explicit TextDataFile(const QString &path);
    ~TextDataFile();

    TextDataFile(const TextDataFile &) = delete;
    TextDataFile &operator=(const TextDataFile &) = delete;

    bool openForWrite(const QStringList &channels, double frequency, const QMap<QString, QVariant> &extraKeys = {});
    bool writeMultiSamples(const QList<QList<float>> &block);
    bool writeSamples(const QList<float> &values);
    bool writeLn(const QString &line);
    // Puts the sample count into the header and closes the file; false when
    // the last lines or the header could not be written (the file keeps what
    // reached it). True when no file is open for writing.
    bool close();

    bool openForRead();
    QList<QList<float>> readChannelWise(int from, int to, double scale = 1.0) const;
    QList<float> readChannel(int channel, int from, int to) const;
    QList<float> readChannel(const QString &channel, int from, int to) const;

    QStringList channels() const { return fileChannels; }
    double frequency() const { return fileFrequency; }
    int sampleCount() const { return fileSampleCount; }
    // Number of sample lines actually present after openForRead.
    int lineCount() const { return int(sampleLines.size()); }
    int precision() const { return valuePrecision; }
    void setPrecision(int precision);
    QString path() const { return dataFilePath; }

    static constexpr int kCountDigits = 8;

private:
    QString valueText(float value) const;
    static QString cleanField(QString text);

    double fileFrequency = 0.0;
    int valuePrecision = 2;
    int fileSampleCount = 0;
    int flushedSampleCount = 0; // sample lines handed to the file system
    QStringList fileChannels;
    QString dataFilePath;
    QFile *outputFile = nullptr;
    QStringList sampleLines;
};
