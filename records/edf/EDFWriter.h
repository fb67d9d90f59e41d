#pragma once
// Writes one record file: EDF+ (16-bit samples) or, for a path ending ".bdf",
// BDF+ (24-bit samples), both continuous, with one-second data records and
// EDF+ annotations. Channel-wise blocks of microvolts are gathered into data
// records; every sample is stored with its sign inverted (the readers invert it
// back).
//
// The file stays readable while it grows, also when the program ends without
// closing it (see EdfLiveFile): every kHeaderUpdateMs of the time source the
// header's record count is brought up to date (after the data it counts were
// synced), and an annotation goes into the file once the data record of its
// onset lies in it, synced at once. The close writes the final header and the
// annotations as before.

#include "records/edf/EdfLabelRewrite.h"
#include "records/edf/EdfLiveFile.h"
#include "records/edf/PatientInfo.h"
#include "signal/montage/Montage.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class EDFWriter : public QObject
{
    Q_OBJECT
public:
    using Range = QPair<double, double>;

    // Physical range of a channel without one of its own.
    static constexpr double kDefaultPhysicalMin = -32768.0;
    static constexpr double kDefaultPhysicalMax = 32767.0;
    // BDF (raw data) default: +-400 mV, so one 24-bit step is about 0.048 uV,
    // the resolution of the devices' converters.
    static constexpr double kDefaultBdfPhysicalLimit = 400000.0;
    // Annotation signals reserved at open; a file that gets more annotations
    // than its data records can hold is rewritten with more at close.
    static constexpr int kAnnotationSignals = 2;
    static constexpr int kLabelLength = 15;
    // The library's limits on one data record: 10 MiB in EDF, 15 MiB in BDF,
    // every annotation signal taking 114 bytes of it.
    static constexpr qint64 kMaxRecordBytesEdf = 10 * 1024 * 1024;
    static constexpr qint64 kMaxRecordBytesBdf = 15 * 1024 * 1024;
    static constexpr qint64 kAnnotationSignalBytes = 114;
    // How often the header's record count is brought up to date while the file grows.
    static constexpr qint64 kHeaderUpdateMs = 2000;

    explicit EDFWriter(QObject *parent = nullptr);
    EDFWriter(const QString &path, const QStringList &labels, int rate,
              const QMap<QString, float> &filters = {}, const QList<double> &ranges = {},
              QObject *parent = nullptr);
    EDFWriter(const QString &path, int count, int rate, const QMap<QString, float> &filters = {},
              const QList<double> &ranges = {}, QObject *parent = nullptr);
    ~EDFWriter() override; // does not close the file: the owner calls close()

    static bool isFilenameBDF(const QString &path);
    // Why a file of `channels` signals with `samplesPerRecord` samples in each
    // data record cannot be written; empty when it can.
    static QString capacityProblem(int channels, int samplesPerRecord, bool bdf);

    // Sets the path, takes channel count and labels from the montage's channel
    // names, sizes the buffer for rate samples per data record and opens.
    bool prepareWriter(const QString &path, QSharedPointer<Montage> montage, int rate);

    bool open();

    // Data
    void writeData(const QList<QList<float>> &block);
    void writeData(const QList<float> &flat);
    void writeData(int count, const float *samples);

    // Annotations. Onsets count running time in milliseconds; the close
    // places an onset past the end of the data at that end.
    int addAnnotation(const QString &text, int onsetMs, int durationMs);
    bool addAnnotationR(const QString &text);
    qint64 lastAnnotationOnset() const { return m_lastOnsetR; }
    // The time of the data written so far in ms: the whole data records and
    // the samples of the one being filled.
    qint64 writtenDataMs() const;
    // The onset for a label placed now in a recording whose data stream in:
    // the running time, but never past the data written so far. While data
    // fail to arrive (a link gone silent before its loss is noticed, or the
    // pause the loss made) a label sits at the data's end, not after it.
    qint64 currentLabelOnsetMs() const;
    void pauseRecord();
    void continueRecord();
    void takeStartTime(long long ms);
    void resetStartTime();

    // Closes the file. After a failed write the header counts the data records
    // that reached the file whole, the file ends after them, and false is returned.
    // Annotations that need more room than the data records give are written
    // by a rewrite of the file through its descriptor (see EdfLabelRewrite),
    // wherever its name went meanwhile. False too, with labelsNote(), when
    // the file could not be rewritten so: it keeps its data and the labels
    // that fit, and the others reach it at the next start of the program
    // (where a journal folder is set).
    bool close();
    // Gives up the file made by open() before anything was recorded into it
    // (a start that goes to another name): it is removed while its name
    // still names it, and nothing more is written; close() is not called.
    void discardMade();
    // Describes the labels that the close will rewrite the file for, when
    // there are more than it holds (see EdfLabelRewrite), ahead of the close,
    // which does it otherwise: a recording closes its files one after the
    // other, and a kill during the first one's close must lose none of the
    // others' labels, so the files of a recording are described together,
    // in one step. Nothing may be written into the files after it.
    void describeLabels();
    static void describeLabels(const QList<EDFWriter *> &writers);
    // What the user is told of the labels that the close could not write,
    // naming the file; empty when it wrote them all.
    QString labelsNote() const { return m_labelsNote; }
    // A data record did not reach the file (a full disk, a file-size limit);
    // nothing more is written from then on.
    bool hasWriteFailed() const { return m_writeFailed; }
    // Brings the file up to date as the next data record would (the record
    // count when its update is due, the annotations placed since the last
    // one synced) and waits until that is done.
    void waitForFileUpdate();

    // Queries and setters (setters take effect for a file opened afterwards)
    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    bool isFileOpen() const { return m_open; }
    // Why the last open() failed, in words for the user, and the system's
    // error number (EEXIST when anything stood at the name: it is left as
    // it is); empty and 0 when unknown.
    QString openError() const { return m_openError; }
    int openErrorCode() const { return m_openCode; }
    // The file made by open(), open until close(): a name of it for a lock
    // ("/proc/self/fd/<n>"), empty when none; whether its name, looked up in
    // its folder and never followed, still names it.
    QString madeFilePath() const { return m_live.descriptorPath(); }
    bool isAtItsName() const { return m_live.isAtItsName(); }
    float getDurationSeconds() const { return float(m_records); }
    int channelCount() const { return m_channelCount; }
    int samplesPerRecord() const { return m_samplesPerRecord; }
    bool isBDF() const { return m_bdf; }
    QString getPatientName() const { return m_patientName; }
    void setInternalBuffSize(int samplesPerRecord, unsigned channels);
    void setChannelLabels(const QStringList &labels);
    void setChannelLabels(QSharedPointer<Montage> montage);
    void setChannelPhysicalDimensions(const QList<double> &limits);
    void setChannelPhysicalDimensions(const QList<Range> &ranges);
    void setFilters(const QMap<QString, float> &filters) { m_filters = filters; }
    QString prefilterText() const;

    // Patient fields; the library takes them until the first data record.
    bool setPatientName(const QString &name);
    bool setPatientCode(const QString &code);
    bool setPatientAdditional(const QString &text);
    bool setEquipmentInfo(const QString &text);
    bool setPatientGender(int sex);
    bool setPatientData(int year, int month, int day);
    bool setPatientInfo(PatientInfo &info);

    // Buffer operations
    void clearShift();
    void writeRemainderToFile();
    void fillOutPutBuffer(int step, const float *samples, int count, int index);

    // Time source in milliseconds since the epoch (tests replace it).
    void setTimeSource(std::function<qint64()> now) { m_now = std::move(now); }

signals:
    void recordStarted(QString path);
    void recordDurationChanged(int seconds);
    void recordStopped(QString path);

private:
    // Onset and duration in units of 100 us (duration -1 for none), the text
    // as the file holds it.
    using Annotation = EdfLabelRewrite::Label;

    void init(const QString &path, const QStringList &labels, int rate, const QMap<QString, float> &filters,
              const QList<double> &ranges);
    void initCurrentFile();
    bool applyStartTime(qint64 ms);
    Range rangeOf(int channel) const;
    void storeSamples(int channel, int slot, const float *from, int count);
    bool flushRecord();
    bool recordReachedDisk();
    void finishFailedFile();
    void storeAnnotation(long long onset, long long duration, const QByteArray &text);
    // Puts the annotations whose data records lie in the file into it, in the
    // order and places the close gives them.
    void placeAnnotations();
    // Starts an update of the header's count when one is due.
    void updateFileWhenDue();
    // The writer's descriptor cannot write the file: it is given up.
    void refuseLiveFile();
    bool needsRewrite() const;
    EdfLabelRewrite::Record rewriteRecord() const;
    // Places every annotation at the data's end at the latest.
    void clampAnnotations();
    void handAnnotationsToLibrary();
    qint64 now() const { return m_now(); }
    qint64 runTimeMs() const;

    QString m_path;
    QString m_closedPath; // a file this writer finished; never truncated again
    QString m_openError;
    int m_openCode = 0;
    QString m_labelsNote;
    bool m_described = false;
    EdfLabelRewrite::Journal m_journal; // of describeLabels(), until the close
    bool m_open = false;
    QString m_patientName;
    QString m_patientCode;
    QString m_patientAdditional;
    QStringList m_labels;
    int m_channelCount = 0;
    int m_handle = -1;
    int m_samplesPerRecord = 0;
    std::vector<double> m_buffer;
    std::vector<Range> m_effectiveRanges;
    int m_fill = 0;
    int m_records = 0;
    bool m_headerWritten = false;
    bool m_writeFailed = false;
    qint64 m_recordsOnDisk = 0; // data records the file holds whole
    qint64 m_headerBytes = 0;   // of the file as the library wrote it
    qint64 m_recordBytes = 0;
    qint64 m_accumulatedMs = 0;
    qint64 m_runStartMs = 0;
    qint64 m_lastOnsetR = 0;
    bool m_paused = false;
    QMap<QString, float> m_filters;
    bool m_bdf = false;
    QList<Range> m_ranges;
    QList<Annotation> m_annotations;
    int m_annotationSignals = kAnnotationSignals;
    std::function<qint64()> m_now;
    EdfLiveFile m_live;         // the writer's own descriptor of the file
    qsizetype m_placed = 0;     // annotations placed in the file while it grows
    bool m_syncWanted = false;  // an annotation was placed since the last update
    qint64 m_countOnDisk = -1;  // the record count of the last update
    qint64 m_lastUpdateMs = 0;
};
