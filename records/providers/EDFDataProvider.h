#pragma once

#include "foundation/FileAccess.h"
#include "foundation/FileStamp.h"
#include "records/providers/RecordSave.h"
#include "records/providers/GeneralDataProvider.h"

#include <QByteArray>

#include <functional>
#include <memory>

class EDFReader;
class StagedFile;

// Provider over an EDF or BDF record through the shared reader registry. It can
// re-filter the record into a copy beside it, read from the copy while filters
// are on, and make the copy the record.
class EDFDataProvider : public GeneralDataProvider
{
    Q_OBJECT
public:
    // How long work runs: `job` gets a function to tell how far it is (done
    // of total); the runner may run the job on another thread and return
    // once it has ended. Without a runner the job runs on the calling thread.
    // Meanwhile the provider may be read (its readers take turns), and the
    // caller keeps it and its filters as they are.
    using WorkProgress = std::function<void(qint64 done, qint64 total)>;
    using LongWork = std::function<void(const QString &text, const std::function<void(const WorkProgress &)> &job)>;

    // What the provider reads of the record as it opens: everything the
    // record page shows, or the header alone (a listing: the rate, the
    // length, the channels; its markers are read when they are asked for).
    enum class Reads
    {
        Whole,
        Header
    };

    // Opens the record. Its header is read on the calling thread; the
    // annotations of an EDF+ or BDF+ file (a pass over the whole file, which
    // a busy or slow disk may take seconds to give) through `run` when one
    // is given. A record that holds nothing more (a plain EDF or BDF file),
    // or a provider that reads the header alone, runs nothing through it.
    explicit EDFDataProvider(const QString &path, QObject *parent = nullptr, LongWork run = LongWork(),
                             Reads reads = Reads::Whole);
    ~EDFDataProvider() override;

    bool isValid() override { return m_valid; }
    float getSamplingRate() override;
    float getDurationSeconds() override;
    int getDurationSamples() override;
    int getChannelCount() override;
    QStringList getChannelNames() override;
    QStringList getChannelTypes() override;
    QList<float> getSingleChannelDataSamples(unsigned channel, unsigned from, int to) override;
    QMap<double, QString> getMarkers() override;

    bool isFiltered() const;
    QMap<QString, float> getPrefilters() const;
    // A copy that cannot be written whole (a full disk) is removed at once:
    // reads come from the record, unfiltered, and copyFailed() says why.
    // The copy is written, and read back, through the long-work runner.
    void applyFilters(double hpf, double lpf, double bsf, double scale);
    void setLongWork(LongWork run) { m_longWork = std::move(run); }
    // A file that changes together with the saved record (its sidecar); see
    // RecordSave::Sidecar.
    using Companion = RecordSave::Sidecar;
    // Makes the filtered copy the record (an empty target) or a new file (a
    // target that does not exist yet), together with the companion when one
    // is given; see RecordSave for the steps, which leave the record and its
    // companion consistent wherever the program is killed. The saved record
    // keeps the record's access (permission bits, access control list, and
    // owner and group where the system allows); through a symbolic link the
    // file it leads to is replaced and the link stays. A record or companion
    // that is write-protected, or that the write guard refuses, is not
    // replaced, nor is a record that another program replaced since this
    // provider opened it, nor a companion that changed since the caller read
    // it. False without a complete copy or when a file cannot be written;
    // then nothing has changed, the copy is kept, `error` says why and
    // `failedFile` which file.
    bool saveChanges(QString target, QString *error, Companion companion, QString *failedFile = nullptr);
    bool saveChanges(const QString &target, QString *error = nullptr)
    {
        return saveChanges(target, error, Companion{});
    }
    // The companion as the last successful save wrote it, stamped through
    // the file it wrote; not taken when companionWrittenElsewhere().
    FileStamp companionStamp() const { return m_companionStamp; }
    // The last save replaced the record, but another program wrote the
    // companion after that: it is that program's, not the save's.
    bool companionWrittenElsewhere() const { return m_companionWrittenElsewhere; }
    // The record's file as this provider opened it or its last save put it
    // in place.
    FileStamp recordStamp() const { return m_recordStamp; }
    QString path() const { return m_path; }
    // What the user is told of how the record's file was read, when it was
    // read otherwise than its header says (EDFReader::readNote).
    QString readNote() const;
    // Path of the filtered copy; empty while there is none. Every provider
    // writes a copy of its own as a draft staged write of the record's file
    // (the file a link leads to): hidden beside it, held locked while it is
    // in use and removed when the provider is destroyed or the filters
    // change.
    QString copyPath() const;
    // The name under which this provider holds its readers in the registry.
    QString owner() const { return m_owner; }

    // Prefix of every provider's owner name.
    static const QString kOwner;

signals:
    // A filtered copy could not be written whole (it is removed again):
    // `folder` names the folder it was written in, `reason` says why. Reads
    // come from the record.
    void copyFailed(const QString &folder, const QString &reason);

private:
    // Reads what a provider that read the header alone left (the
    // annotations) through the runner; false when the record is refused then.
    bool readRest();
    void releaseCopy();
    bool writeCopy(QString *reason, qint64 *records, const WorkProgress &progress);
    // Whether the copy's header and size show every data record and it
    // opens (through `copyReader`) as a record of the same channels and length.
    bool readsBackWhole(EDFReader *copyReader, qint64 records, QString *reason) const;
    // Runs the job through the long-work runner, or here without one.
    void runLong(const QString &text, const std::function<void(const WorkProgress &)> &job);
    void reopenReaders();

    EDFReader *m_reader = nullptr;
    EDFReader *m_copyReader = nullptr;
    bool m_valid = false;
    QString m_owner;
    QString m_path;
    std::unique_ptr<StagedFile> m_copy;
    FileStamp m_companionStamp;
    bool m_companionWrittenElsewhere = false;
    // The record's file as this provider opened (or saved) it.
    FileStamp m_recordStamp;
    // The copy was written and read back whole.
    bool m_copyComplete = false;
    double m_lpf = 0.0;
    double m_hpf = 0.0;
    double m_bsf = 0.0;
    double m_scale = 1.0;
    LongWork m_longWork;
};
