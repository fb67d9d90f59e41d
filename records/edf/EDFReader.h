#pragma once
// Reads one EDF, EDF+, BDF or BDF+ file: its header, annotations and channel
// samples by position. Samples are delivered with their sign inverted, matching
// EDFWriter. Only continuous files whose signals share one sampling rate are
// opened; anything else is refused with its reason in errorString(). A
// recording that is not finished (still being recorded, or its process died)
// has a header without the count of its data records, which the library
// refuses: its whole data records are read in the file itself
// (EdfInPlaceReader), with the same header, samples and annotations as for a
// file holding just these records, and errorString() then says so. Nothing
// of it is copied. Any other file whose size does not match its header (bytes
// after its data, a count lower than its records) is read as it lies, the
// header's count where it is lower, and never changed. Opening reads only:
// a reader that may finish (setMayFinish, or opened within a MayFinish
// scope: the record's page) finishes a recording of this program that was
// cut short, once nothing writes it any more (see setRecordingCheck and
// EdfRecordingFinish).
//
// The file is opened without waiting and without following another user's
// link (FileUtilities::openForReading); the library and the in-place reader
// read that descriptor's file, never the name again.
//
// An open reads what it needs: the header and what the library reads with
// it, and the annotations of an EDF+ or BDF+ file, which lie in every data
// record, in one pass over the file (EdfAnnotations). A listing needs the
// header alone (openHeader).

#include "records/edf/EdfLayout.h"
#include "records/edf/EdfLib.h"
#include "records/edf/EdfRecordingFinish.h"
#include "records/edf/PatientInfo.h"
#include "signal/montage/Montage.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class EdfInPlaceReader;

struct EDFFileInfo
{
    bool exists = false;
    QString path;
    QDateTime startTime;
    int channelCount = 0;
    float samplingRate = 0.0f;
    float durationSeconds = 0.0f;
    QString physicalDimension;
};

class EDFReader : public QObject
{
    Q_OBJECT
public:
    EDFReader();
    explicit EDFReader(const QString &path, QObject *parent = nullptr);
    ~EDFReader() override;

    void setPath(const QString &path);
    QString path() const { return m_path; }

    // Opens the file whole: its header and its annotations. On a reader
    // opened with openHeader(), reads what that left.
    bool open();
    // Opens the file reading its header and what the library reads with it
    // (a few kilobytes, whatever the file's size): the rate, the length, the
    // channels, the subject and the samples, but not the annotations of an
    // EDF+ or BDF+ file, which only open() reads; nor does it finish a cut
    // recording. A file whose annotations the library refuses opens here.
    bool openHeader();
    // Open, and the annotations still to be read (opened with openHeader(),
    // an EDF+ or BDF+ file): open() reads them.
    bool isHeaderOnly() const { return m_open && m_restPending; }
    bool close();
    bool isFileOpened() const { return m_open; }
    // 0 after a successful open, otherwise the library's negative code or
    // kRefused for a file the reader itself refuses.
    int openResult() const { return m_openResult; }
    QString errorString() const { return m_error; }
    static constexpr int kRefused = -100;

    // Whether the file at the path is being recorded now, by this program or
    // another (the application asks the recording's lock). A reader that
    // may finish finishes an unfinished recording of this program that the
    // check says is not being recorded as it opens: its header gets the
    // count of its whole data records and a part of one after them is cut
    // off, so that other programs read it too; an EDF file's raw BDF file
    // ("<name>.raw.bdf") of the same recording is made true with it,
    // whatever the EDF file's header says. Without a check, unfinished files
    // are only read. Asked from any thread.
    using RecordingCheck = std::function<bool(const QString &path)>;
    static void setRecordingCheck(RecordingCheck check);
    // Whether this reader's open may finish a cut recording of this program
    // (the record's page); false by default: a listing changes nothing.
    void setMayFinish(bool mayFinish) { m_mayFinish = mayFinish; }
    // While one lives, readers opened on its thread may finish.
    class MayFinish
    {
    public:
        MayFinish();
        ~MayFinish();
        // Whether one lives on the calling thread: an open handed to
        // another thread takes a scope of its own there.
        static bool active();
        MayFinish(const MayFinish &) = delete;
        MayFinish &operator=(const MayFinish &) = delete;

    private:
        bool m_before;
    };
    // An unfinished recording, read in place: how many whole data records it
    // held when it was opened (and so holds for this reader); 0 for any other file.
    qint64 unfinishedRecords() const;
    // For a file read otherwise than its header says, and left unchanged: a
    // note for the user that says what is shown and what is not. A file of
    // another program whose size does not match its header: its bytes after
    // the data, or its data records past the header's count, are not shown.
    // A cut recording of this program that a reader that may finish did not
    // finish: why, and when it will be. Empty for any other file.
    QString readNote() const { return m_readNote; }

    // Header; the montage holds one channel per signal while the file is open.
    QSharedPointer<Montage> getFileMontage() const { return m_montage; }
    QStringList getChannelNames() const;
    QString getChannelName(int index) const;
    QString getPatientName() const { return m_patient; }
    QString getPatientGender() const { return m_sexText; }
    QString getPatientData() const { return m_birthDateText; }
    QString getEquipmentInfo() const { return m_equipment; }
    bool getPatientInfo(PatientInfo &info) const;
    void getAnnotationList(QList<edf_annotation_struct> &list) const { list = m_annotations; }
    QMap<long long, QString> getAnnotations() const;
    QMap<QString, float> getPrefilters() const { return m_prefilters; }
    static QMap<QString, float> parsePrefilter(const QString &text);

    QDateTime startTime() const { return m_startTime; }
    int channelCount() const { return m_channelCount; }
    float samplingRate() const { return m_samplingRate; }
    int samplesPerRecord() const { return m_samplesPerRecord; }
    int samplesInFile() const { return m_samplesInFile; }
    double durationSeconds() const { return m_durationSeconds; }
    QString physicalDimension() const { return m_physicalDimension; }
    // The library's handle; -1 when the library has no file open for the
    // reader, also while an unfinished recording is read in place.
    int handle() const { return m_handle; }
    bool isBDF() const;
    // The library's header record (for an unfinished recording, as the
    // library gives it for a file of the records it holds); null once the
    // file is closed.
    const EdfLib::Header *header() const { return m_header.get(); }

    // Samples (channel, first sample, count); positions past the end read 0.
    // Reads and close() may come from two threads (the window's and a
    // worker's): they take turns.
    QList<float> getChannelDataFloat(unsigned channel, long long start, long long count);
    QList<double> getChannelData(unsigned channel, long long start, long long count);
    int getChannelBuffData(unsigned channel, long long start, long long count, double *out);
    int getBuffData(unsigned start, long long count, double *out);

    // Texts
    QString infoShort() const;
    QString infoFull() const;
    static QString timeToText(double seconds, bool withMilliseconds);
    static QString alignedText(const QMap<QString, QString> &map, const QString &separator);
    static EDFFileInfo fileInfo(const QString &path);

private:
    // How often the library reads a file that grows as it is read.
    static constexpr int kReadsOfAGrowingFile = 5;

    // The header (openHeader), then the annotations and the finish of a
    // cut recording (open).
    bool openFile();
    bool openRest();
    // Reads the file whose size does not match its header in place.
    bool openUnfinished(const EdfLayout &layout);
    bool refuse(const QString &reason);
    void closeDescriptor();
    // Finishes the file read in place, a cut recording of this program;
    // the note says why it was not.
    void finishInPlace();
    // The notes for the user (EDFReaderNote.cpp): of a file of another
    // program read as it lies, and of a cut recording of this program that
    // was not finished (what kept it, and the reason).
    QString foreignNote(const EdfLayout &layout, qint64 shown) const;
    QString unfinishedNote(EdfRecordingFinish::Hold hold, const QString &reason) const;
    // Why a file that bears every mark of a cut recording of this program
    // but its log is not finished; empty when its log is not what failed.
    QString unprovenNote(EdfRecordingFinish::LogProof log, const EdfLayout &layout, qint64 shown) const;
    // A span of `records` data records, as "28 s" or "30 min 5 s".
    QString spanText(qint64 records) const;
    // Makes the raw BDF file of the same recording true.
    void finishRawFile();
    // Reads count samples of a channel from start into the read buffer; returns
    // the number read or -1.
    int readInto(unsigned channel, long long start, long long count);
    // `count` samples of a channel from `start`, sign-inverted; zeros where nothing was read.
    template <typename T> QList<T> channelData(unsigned channel, long long start, long long count);

    QString m_path;
    bool m_open = false;
    bool m_restPending = false; // opened with openHeader(), open() reads more
    bool m_mayFinish = false;
    int m_fd = -1;         // the file's descriptor while it is open
    EdfLayout m_layout;    // of the file read in place
    QString m_readNote;
    bool m_own = false;    // a recording of this program (EdfRecordingFinish::isOwnRecording)
    int m_openResult = 0;
    QString m_error;
    int m_handle = -1;
    EdfLib::HeaderPtr m_header;
    std::unique_ptr<EdfInPlaceReader> m_inPlace; // an unfinished recording's reads
    QSharedPointer<Montage> m_montage;
    QDateTime m_startTime;
    int m_channelCount = 0;
    float m_samplingRate = 0.0f;
    int m_samplesPerRecord = 0;
    int m_samplesInFile = 0;
    double m_durationSeconds = 0.0;
    QString m_physicalDimension;
    QString m_patient;
    QString m_birthDateText;
    QString m_sexText;
    QString m_equipment;
    QMap<QString, float> m_prefilters;
    QList<edf_annotation_struct> m_annotations;
    std::vector<double> m_readBuffer;
    std::mutex m_readLock; // the library's position in the file and the read buffer
    bool m_bdf = false; // the file type once the header is gone
};
