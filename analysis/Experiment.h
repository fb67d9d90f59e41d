#pragma once

#include "analysis/RRSeries.h"
#include "analysis/StatValue.h"
#include "app/AmbrelCommon.h"
#include "app/PostProcessingSettings.h"
#include "app/Segment.h"
#include "app/SpectrumBand.h"
#include "foundation/ConnectionHelper.h"
#include "signal/ecg/PulseRangeCalculator.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class EDFDataProvider;
class QIODevice;
namespace RecordInProgress {
class WriteScope;
}
class SpectrumAnalyzer;
struct AnalysisSheet;
namespace QXlsx {
class Document;
}

// The analysis model of one record file (EDF or BDF): its sidecar settings
// (the record path followed by ".settings"), its data provider, its R peaks
// and the RR series built from them.
//
// Use:
//   Experiment e(path);           // reads nothing yet
//   e.reload();                   // reads the sidecar; reads or detects the R peaks
//   e.recalculate(unit);          // builds the RR series, histogram, rhythmogram and statistics
//   ...                           // edits: setRPeaks, setSpectrumOffset, key setters
//   delete / destroy              // saves the peaks and segments into the sidecar
//
// A model whose record cannot be read, or that was never reloaded, writes
// nothing to its sidecar. A model opened with Access::ReadOnly never writes
// the sidecar, applies no filters (so writes no filtered copy), never detects
// peaks (it reads them from the sidecar only) and shows no message. The model
// of the record being recorded is always read-only: its sidecar is the
// recording's to write when it stops.
//
// A sidecar that stands at its name but is not read (another user's link, a
// pipe, a folder, a file this user may not read: reload() gives false and
// readError() says why) leaves the model as a record without a sidecar
// leaves it: one segment, no filters, and (but for a read-only model) its R
// peaks detected afresh and kept in the model. Nothing is written at that
// name while anything stands there: every staged write of it (a save of the
// model, the save of a filtered record) is refused with the reason through
// the write guard (RecordInProgress::writeRefusal), so that the user is told
// that the changes are not saved; once the name is free, the model's next
// save writes a sidecar of the user's own. Destroyed, such a model writes
// nothing: a record only looked at changes nothing.
//
// Times are milliseconds from the record start (doubles, kept to 0.001 ms);
// intervals are whole milliseconds, converted to the user's unit only in the
// lists and values named "InDimension". The detection of R peaks (reading the
// record's samples included) and the writing of a filtered copy run on a
// worker through BackgroundWork; the calls return once they are done.
class Experiment : public PostProcessingSettings
{
    Q_OBJECT

    Q_CLASSINFO("RRDetectorEditable", "true")
    Q_CLASSINFO("RRDetectorDefault", "Experiment::RRAlgorithm::ECG")
    Q_PROPERTY(Experiment::RRAlgorithm RRDetector READ getRRDetector WRITE setRRDetector RESET resetRRDetector NOTIFY
                   changedRRDetector)

    Q_CLASSINFO("RRDataEditable", "true")
    Q_CLASSINFO("RRDataDefault", "\"\"")
    Q_CLASSINFO("RRDataNotVisible", "true")
    Q_PROPERTY(QString RRData READ getRRData WRITE setRRData RESET resetRRData NOTIFY changedRRData)

    Q_CLASSINFO("SegmentsDataEditable", "true")
    Q_CLASSINFO("SegmentsDataDefault", "\"\"")
    Q_CLASSINFO("SegmentsDataNotVisible", "true")
    Q_PROPERTY(QString SegmentsData READ getSegmentsData WRITE setSegmentsData RESET resetSegmentsData NOTIFY
                   changedSegmentsData)

public:
    enum RhythmogrammMode
    {
        Original = 0,
        Filtered = 1,
        Smoothened = 2
    };
    Q_ENUM(RhythmogrammMode)

    // ECG: the wavelet QRS detector; PeakDetector: the threshold detector.
    enum RRAlgorithm
    {
        ECG = 0,
        PeakDetector = 1
    };
    Q_ENUM(RRAlgorithm)

    // The heart-rate-variability statistics, in the order of their rows. The
    // keys name the rows (translated in the context "CalcType"), the keys
    // followed by "Description" describe them. BreathsPerMinute has no row.
    enum CalcType
    {
        HeartRate = 0,
        RRNN = 1,
        SDNN = 2,
        RMSSD = 3,
        pNN3 = 4,
        pNN5 = 5,
        pNN10 = 6,
        CV = 7,
        BreathsPerMinute = 8,
        Mo = 100,
        AMo = 101,
        Min = 102,
        Max = 103,
        VariableRange = 104,
        TensionIndex = 105,
        TensionIndexRodent = 106,
        VegBalanceIndex = 107,
        VegRhythmIndex = 108,
        AdaptProcRegIndex = 109,
        TP = 200,
        HF = 201,
        LF = 202,
        VLF = 203,
        HF_percent = 204,
        LF_percent = 205,
        VLF_percent = 206,
        LFtoHF = 207,
        IC = 208
    };
    Q_ENUM(CalcType)

    enum class Access
    {
        Analysis, // the full model, as the record page uses it
        ReadOnly  // reads the sidecar and the record's header, changes nothing on disk
    };

    using DimensionRR = AmbrelCommon::DimensionRR;

    explicit Experiment(QString recordPath, Access access = Access::Analysis);
    ~Experiment() override;

    bool isReadOnly() const { return m_readOnly; }
    EDFDataProvider *dataProvider() const { return m_provider; }
    QString recordPath() const { return m_recordPath; }

    // Keys of the sidecar that belong to the analysis.
    Q_INVOKABLE RRAlgorithm getRRDetector() const { return m_rrDetector.value; }
    Q_INVOKABLE QString getRRData() const { return m_rrData.value; }
    Q_INVOKABLE QString getSegmentsData() const { return m_segmentsData.value; }

    // Calculation, synchronous. recalculate runs calculateRR, calculateHistogram,
    // calculateRhythmogram and calculateStatistics with the unit d.
    void recalculate(DimensionRR d);
    // Fills the peaks from RRData, or, when RRData is empty, detects them on
    // the record's channel and stores them in RRData.
    void calculateRPeaks();
    // Raw, filtered and accepted intervals, their minimum and maximum, and
    // their conversions to d. A series without accepted intervals leaves the
    // converted lists, minimum and maximum empty.
    void calculateRR(DimensionRR d);
    // The histogram of the current segment's window of accepted intervals.
    void calculateHistogram(DimensionRR d);
    // The rhythmogram from the filtered series in the unit of the last calculateRR.
    void calculateRhythmogram();
    // The statistics rows, the statistic map and the RR spectrum of the current
    // segment: the time-domain values and the histogram indices over its up to
    // 300 accepted intervals from its offset, the spectrum over up to 258.
    // Values are in ms, beats per minute, percent or ms^2 whatever d is.
    // Emits statsUpdated; a series without accepted intervals empties the
    // rows, the map and the spectrum.
    void calculateStatistics(DimensionRR d);
    static RRSeries::Histogram buildHistogram(const QList<int> &intervalsMs, int offset, DimensionRR d)
    {
        return RRSeries::buildHistogram(intervalsMs, offset, d);
    }

    // R peaks. setRPeaks stores the times (sorted, without repeats, within the
    // record) in RRData, which saves the sidecar, and reads them back; the
    // caller recalculates. redetectRPeaks clears RRData and detects again
    // (manual corrections are lost); the caller recalculates.
    void setRPeaks(const QList<double> &times);

    // Segments. The offset of a segment indexes the accepted series.
    QList<Segment> &segments() { return m_segments; }
    const QList<Segment> &segments() const { return m_segments; }
    int currentSegment() const { return m_currentSegment; }
    void setCurrentSegment(int index) { m_currentSegment = index; }
    // Stores the offset (limited to the accepted series) in the current
    // segment and emits changedSpectrumOffset, which recalculates; does
    // nothing when there is no current segment.
    void setSpectrumOffset(int offset);
    // The current segment's offset limited to 0 .. N - 1 of the accepted
    // series (0 without a current segment or without accepted intervals).
    int spectrumOffset() const;

    // Writes RRData and SegmentsData from the peaks and segments and saves the
    // sidecar (even when nothing changed). Does nothing in read-only access.
    // False when the sidecar could not be written (the user is told, see
    // KRSettings::save; the model keeps its values and writes them again at
    // the next change).
    bool saveRRDataAndSegments();

    // Changes the segment list through `edit` and saves the sidecar. When it
    // cannot be written (a sidecar read only in part is not written either),
    // the model keeps the segments it had, and nothing of the edit is
    // written by a later save; false then, with `error` saying why.
    bool changeSegments(const std::function<void(QList<Segment> &)> &edit, QString *error);

    // Why what stands at the sidecar's name was not read, while the model
    // keeps every write off that name (see above); empty once a sidecar was
    // read, or a save of the model's own wrote one at the freed name.
    QString sidecarNotRead() const { return m_sidecarNotRead; }
    // What the user can do about what stands at the sidecar's name, and what
    // follows (asking the owner of a link to remove it: the next change then
    // saves the changes); empty when nothing is known to help.
    QString sidecarRemedy() const;
    // What becomes of the changes after a failed save, and what the user
    // can do (the record gone from its folder, what stands unread at the
    // sidecar's name); empty where the next change writes them as usual.
    QString failedSaveOutcome() const override;
    // What the model holds that its sidecar does not (the sidecar as last
    // read or written; for one not read, the record as the model found it):
    // the user's words for each, as "the subject" or "the R peaks", in the
    // order of the sidecar's keys. The filters count only while the record
    // is shown through a filtered copy.
    QStringList unsavedChanges() const;

    // Changes the stored segments of a record that no model has open: reads
    // its sidecar as it is (no filter applied, no detection), lets `edit`
    // change the segment list and writes the sidecar back at once with only
    // SegmentsData changed. False, with nothing written and `error` (when
    // given) saying why, when the record or its sidecar cannot be read, the
    // sidecar can be read only in part, or it cannot be written.
    static bool editStoredSegments(const QString &recordPath, const std::function<void(QList<Segment> &)> &edit,
                                   QString *error = nullptr);

    // Read access to the series.
    const QList<double> &rPeaks() const { return m_rPeaks; }
    const QList<int> &rawRR() const { return m_rawRR; }
    const QList<int> &filteredRR() const { return m_filteredRR; }
    const QList<int> &filteredRRInDimension() const { return m_filteredRRInDimension; }
    const QList<int> &validRR() const { return m_validRR; }
    const QList<int> &validRRInDimension() const { return m_validRRInDimension; }
    float minRR() const { return m_minRR; }
    float maxRR() const { return m_maxRR; }
    float minRRInDimension() const { return m_minRRInDimension; }
    float maxRRInDimension() const { return m_maxRRInDimension; }
    const QMap<int, int> &histogram() const { return m_histogram.bins; }
    float histogramMinCount() const { return m_histogram.minCount; }
    float histogramMaxCount() const { return m_histogram.maxCount; }
    const QList<float> &rhythmogram() const { return m_rhythmogram; }
    RhythmogrammMode rhythmogrammMode() const { return m_rhythmogrammMode; }
    const QList<SpectrumBand> &bands() const { return m_bands; }

    // Statistics of the last calculateStatistics.
    const QList<StatValue> &statValues() const { return m_statValues; }
    // HeartRate, RRNN, SDNN, RMSSD, pNN3, pNN5, pNN10 or CV; -1 for any other
    // type or before the statistics are calculated.
    double statValue(CalcType type) const { return m_statMap.value(type, -1.0); }
    // Amplitudes of the RR spectrum and the frequency of each, in Hz.
    const QList<float> &spectrum() const { return m_spectrum; }
    const QList<float> &frequencies() const { return m_frequencies; }
    // Whether the RR values are smoothed (moving average of 5) before the spectrum.
    bool useSmoothing() const { return m_useSmoothing; }
    // Stores the flag and recalculates the statistics in the program's current unit.
    void setUseSmoothing(bool on);

    // The row name (description false) or the description of a statistic,
    // translated in the context "CalcType". The descriptions of TP, HF, LF and
    // VLF end with the experiment's band range, as " 0.15-0.4 Hz".
    static QString calcTypeText(const QMetaEnum &types, const Experiment *experiment, CalcType type, bool description);

    // Pulse ranges: beside the record, its folder, its complete base name and
    // "-bp.csv" ("a.b.edf", "a.b.EDF" and "a.b.bdf" have "a.b-bp.csv"). Lines
    // "time;max;min" + CR LF: per stretch of accepted intervals that passes
    // 60000 ms (and one for the rest), the highest and the lowest pulse, and
    // the seconds from the first R peak to the stretch's end (rejected
    // intervals count in that time).
    QString pulseRangesPath() const;
    // Writes the file anew from the millisecond series (an existing file is
    // replaced only by a complete new one) and emits pulseRangeCalculated,
    // also when the file could not be written; false then, with a debug line.
    // A read-only model writes nothing.
    bool calculatePulseRanges();
    // The file's samples in order (maximum and minimum; no time); the file is
    // written first when it does not exist. Where it cannot be written (a
    // read-only model, a folder that cannot be written) the ranges are
    // computed once per change of the RR series, not at every call: the
    // signal of that computation must not start another. Lines with fewer than 3 fields
    // are skipped, and so are lines whose maximum or minimum is not a whole
    // number from 0 to 60050 (the pulse of a 1 ms interval, plus 50 in the
    // blood-pressure mode).
    // What stands at the file's name but is not read (another user's link, a
    // pipe, a folder) is never written over either: the model (unless it is
    // read-only, which shows none) computes the ranges from its series and
    // gives those, and pulseRangesNotRead() says why the file was not read.
    QList<PulseRangeSample> pulseRanges();
    // Why what stands at the pulse-range file's name was not read when the
    // ranges were last asked for or computed; empty when it was read, or
    // nothing stands there.
    QString pulseRangesNotRead() const { return m_pulseRangesNotRead; }
    // One line: timeMs / 1000 (integer division), ";", max, ";", min, CR LF.
    static bool writePulseRangeLine(QIODevice &file, qint64 timeMs, const PulseRangeSample &sample);

    // Exports of the current segment's analysis (see AnalysisSheet): a new
    // sheet of the workbook (not saved) with the grid and its charts, or the
    // grid as text. The RR intervals and their time stamps are in ms whatever
    // the unit; the histogram is in the current unit.
    bool exportToXlsx(QXlsx::Document *document) const;
    QString exportToCsv(const QString &separator, const QString &lineEnd) const;
    // What both exports write, as a copy that a worker may turn into a sheet or text.
    AnalysisSheet analysisSheet() const;
    // The sheet's name: the sidecar's file name without ".edf.settings",
    // followed by a blank, tr("О") ("S" in English) and currentSegment + 1
    // when the record has not exactly one segment. A sidecar name without
    // ".edf.settings" stays as it is.
    QString recordName() const;

    // The HRV bands of a template with the ranges the application settings have by default.
    static QList<SpectrumBand> defaultSpectrumBands(AmbrelCommon::ECGProcessingTemplate tmpl);

public slots:
    void setRRDetector(Experiment::RRAlgorithm value);
    void setRRData(QString value);
    void setSegmentsData(QString value);
    void resetRRDetector();
    void resetRRData();
    void resetSegmentsData();

    void redetectRPeaks();
    // Reads the bands of the record's template (from the application settings
    // when the program runs, else the defaults) and recalculates with the
    // program's current RR unit.
    void updateSpectrumBands();

signals:
    void changedRRDetector(Experiment::RRAlgorithm value);
    void changedRRData(QString value);
    void changedSegmentsData(QString value);
    void changedSpectrumOffset(int offset);
    // ChannelIndex changed after the sidecar was read: the 0-based channel,
    // emitted before the peaks are detected again.
    void channelChanged(int index);
    // The statistics rows and the spectrum were calculated anew.
    void statsUpdated();
    // The pulse-range file was written anew (or could not be written).
    void pulseRangeCalculated();

private:
    void connectApplicationSettings();
    QList<SpectrumBand> templateBands() const;
    void onReloaded();
    // reload() found a sidecar that it did not read.
    void onSidecarRefused();
    // Segments, filters and peaks from the keys as they are now.
    void reactToSidecar();
    // The pulse-range lines of the filtered series, as the file holds them.
    QByteArray pulseRangeLines() const;
    // The values the sidecar holds now, as unsavedChanges() compares them.
    void rememberStored();
    // Whether something stands at the name that a read may have refused:
    // anything at all but the user's own link that leads to no file yet
    // (a write makes the file it names).
    static bool standsAt(const QString &path);
    void onChannelIndexChanged();
    void applyRecordFilters();
    void recalculateInCurrentDimension();
    double recordEndMs() const;
    QList<double> readPeaks(const QString &text) const;
    QList<double> detectRPeaks();

    QString m_recordPath;
    bool m_readOnly = false;
    bool m_reacted = false;          // the reload reaction ran: the sidecar is saved on release
    bool m_channelReaction = false;  // the ChannelIndex reaction is connected

    PlainSetting<RRAlgorithm> m_rrDetector{ECG};
    PlainSetting<QString> m_rrData{QString()};
    PlainSetting<QString> m_segmentsData{QString()};

    int m_currentSegment = 0;
    QList<int> m_filteredRR;
    QList<int> m_filteredRRInDimension;
    QList<int> m_validRR;
    QList<int> m_validRRInDimension;
    QList<SpectrumBand> m_bands;
    RRSeries::Histogram m_histogram;
    QList<Segment> m_segments;
    QList<double> m_rPeaks;
    QList<int> m_rawRR;
    RhythmogrammMode m_rhythmogrammMode = Original;
    QList<float> m_rhythmogram;
    float m_minRR = 0.0f;
    float m_maxRR = 0.0f;
    float m_minRRInDimension = 0.0f;
    float m_maxRRInDimension = 0.0f;
    QList<float> m_spectrum;
    QList<float> m_frequencies;
    QList<StatValue> m_statValues;
    QMap<CalcType, double> m_statMap;
    bool m_useSmoothing = true;
    // The filtered series of the last pulse-range computation whose file
    // could not be written; valid while m_pulseRangesUnwritten is set.
    QList<int> m_pulseRangesSource;
    bool m_pulseRangesUnwritten = false;
    // The lines of that computation, given in place of a file that is not read.
    QByteArray m_pulseRangesKept;
    QString m_pulseRangesNotRead;
    // Keeps every staged write off the name of a sidecar that was not read,
    // while anything stands there.
    std::unique_ptr<RecordInProgress::WriteScope> m_unreadSidecarKept;
    QString m_sidecarNotRead;
    // The keys as the sidecar holds them (see unsavedChanges): its values,
    // its peaks and the names of its segments.
    QMap<QString, QVariant> m_storedValues;
    QList<double> m_storedPeaks;
    QStringList m_storedSegments;
    SpectrumAnalyzer *m_spectrumAnalyzer = nullptr;
    EDFDataProvider *m_provider = nullptr;
    ConnectionHelper m_connections;
};
