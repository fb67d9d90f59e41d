#pragma once

#include "records/providers/GeneralDataProvider.h"

#include <functional>

class EDFReader;

// Provider over an EDF or BDF record through the shared reader registry. It can
// re-filter the record into a copy beside it, read from the copy while filters
// are on, and make the copy the record.
class EDFDataProvider : public GeneralDataProvider
{
    Q_OBJECT
public:
    explicit EDFDataProvider(const QString &path, QObject *parent = nullptr);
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
    void applyFilters(double hpf, double lpf, double bsf, double scale);
    // Makes the filtered copy the record (an empty target) or a new file (a
    // target that does not exist yet). False without a complete copy or when
    // the file cannot be written; then `error`, when given, says why.
    //
    // `alongside`, when given, runs once the copy has taken the target's
    // place, while the file it replaced is still kept aside (for a file that
    // must change together with the saved one). When it returns false the
    // change is undone: the record is as before (or the new file is gone),
    // the copy is kept, and false is returned; `error` is then empty unless
    // the undoing itself failed.
    bool saveChanges(QString target, QString *error = nullptr, const std::function<bool()> &alongside = {});
    QString path() const { return m_path; }
    // Path of the filtered copy; empty while there is none. Every provider
    // writes a copy of its own beside the record (the record's name, ".temp.",
    // a unique part and the record's suffix) and removes it when it is destroyed.
    QString copyPath() const { return m_copyPath; }
    // The name under which this provider holds its readers in the registry.
    QString owner() const { return m_owner; }

    // Prefix of every provider's owner name.
    static const QString kOwner;

signals:
    // A filtered copy could not be written whole: `copyPath` names the file
    // (removed again), `reason` says why. Reads come from the record.
    void copyFailed(const QString &copyPath, const QString &reason);

private:
    void releaseCopy(bool removeFile);
    bool writeCopy(QString *reason);
    bool readsBackWhole(qint64 records, QString *reason);
    void reopenReaders();

    EDFReader *m_reader = nullptr;
    EDFReader *m_copyReader = nullptr;
    bool m_valid = false;
    QString m_owner;
    QString m_path;
    QString m_copyPath;
    // The copy at m_copyPath was written and read back whole.
    bool m_copyComplete = false;
    double m_lpf = 0.0;
    double m_hpf = 0.0;
    double m_bsf = 0.0;
    double m_scale = 1.0;
};
