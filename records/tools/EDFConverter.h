#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <edflib.h>
#include <memory>

class DiskVector;
class QTemporaryDir;

// One requested output channel of EDFConverter::ReformatChannels.
struct ChannelReformat
{
    QString sourceLabel;
    QString newLabel;
    int sourceIndex = -1;
    int outputIndex = -1;
    edf_param_struct params{};
};

// Offline operations that make new EDF+ files from records or text files:
// channel selection under new labels, cutting time spans, copying with added
// annotations, and building a record from one-channel text files. Bulk samples
// are staged in files of a private temporary folder named by index.
class EDFConverter : public QObject
{
    Q_OBJECT
public:
    using TimeSpan = QPair<double, double>;

    explicit EDFConverter(QObject *parent = nullptr);
    ~EDFConverter() override;

    bool ReformatChannels(QString source, QString destination, QList<ChannelReformat> &channels);
    bool Crop(QString source, QString destination, QList<TimeSpan> spans);
    bool Crop(QString source, QString destination, QList<edf_annotation_struct> annotations);
    bool FromText(QString folder, QString destination, int samplingRate, QString removeFromNames);

    QString lastError() const { return m_lastError; }
    // Folder under which the private temporary folders are made; empty: the system's.
    void setTempFolder(const QString &folder) { m_tempFolder = folder; }
    QString tempFolder() const { return m_tempFolder; }

    static QString openErrorText(int code);

signals:
    void started(QString operationCode, QString operationDescription);
    void progressMessage(QString message);
    void progress(double percent);
    void finishedFile(QString filename);
    void finished();

private:
    bool sourceExists(const QString &source);
    bool fail(const QString &error, bool emitFinished = true);
    int openSource(const QString &path, edf_hdr_struct *header);
    // openSource that also refuses a file without any signal.
    int openSignalSource(const QString &path, edf_hdr_struct *header);
    // A destination with the source's header and signals (parameters and labels); `ok` turns
    // false when a signal is refused. Negative when the file cannot be created.
    int openCopyDestination(const QString &path, const edf_hdr_struct &source, bool *ok);
    int openDestination(const QString &path, int signalCount, const edf_hdr_struct *source);
    bool setupSignal(int handle, int index, const edf_param_struct &params, const QByteArray &label);
    std::unique_ptr<QTemporaryDir> makeStagingFolder(bool create);
    bool writeRecords(int handle, QList<DiskVector *> &vectors, int samplesPerRecord, int first, int count,
                      bool remove);

    QString m_tempFolder;
    QString m_lastError;
};
