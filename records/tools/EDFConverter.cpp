/*
 * Edits and builds EDF files with the EDF library: it selects and relabels channels, cuts time
 * spans out, rewrites a record with a given annotation list, and assembles a record from a folder
 * of text files. Each operation checks its source and emits started. It then opens the source
 * through a checked descriptor and a destination whose header copies the source's, reporting
 * progress per signal or data record. The crop and text operations stage every signal in
 * DiskVector files inside a temporary folder and pad them to whole data records; writeRecords then
 * interleaves them record by record. Errors are kept in m_lastError, and a successful run emits
 * finishedFile and finished.
 */
#include "records/tools/EDFConverter.h"

#include "foundation/FileCopy.h"
#include "foundation/FileUtilities.h"
#include "foundation/TextHelper.h"
#include "records/edf/EdfLib.h"
#include "records/edf/EdfText.h"
#include "records/tools/DiskVector.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <unistd.h>
#include <vector>

namespace {
// Length passed to headerAscii for every new signal label.
constexpr int kLabelCharacters = 15;

// Owns the staged vectors of one operation; whatever is left is removed.
struct VectorList
{
    QList<DiskVector *> list;
    // Removes the file and frees each vector still listed, on any exit including early failure
    // returns.
    ~VectorList()
    {
        for (DiskVector *v : qAsConst(list)) {
            v->remove();
            delete v;
        }
    }
};

// Latin-1 bytes of a header text, for the library setters that take C strings.
QByteArray fieldOf(const char *text)
{
    return EdfLib::field(text).toLatin1();
}

// All `samples` of one signal from its start; as many as could be read.
std::vector<double> readSignal(int handle, int signal, long long samples)
{
    // A negative count gives an empty buffer. The library's return is clamped at 0 and the buffer
    // is shrunk to what was read, so a short read yields fewer samples rather than trailing zeros.
    std::vector<double> buffer(size_t(qMax<long long>(samples, 0)), 0.0);
    edfseek(handle, signal, 0, EDFSEEK_SET);
    const int c = qMax(0, edfread_physical_samples(handle, signal, int(samples), buffer.data()));
    buffer.resize(size_t(c));
    return buffer;
}

// A new staged vector for signal `index`, owned by `vectors`. Named by index: labels come
// from the file and never form a path.
DiskVector *stageVector(const QTemporaryDir &staging, VectorList &vectors, int index)
{
    auto *v = new DiskVector(staging.filePath(QStringLiteral("signal_%1.temp").arg(index)));
    vectors.list << v;
    return v;
}

// Pads with zeros to whole data records of `perRecord` samples.
void padToRecords(DiskVector *v, int perRecord)
{
    // Example: 1000 samples with 256 per record get 24 zeros, reaching 1024; a non-positive
    // perRecord adds nothing.
    while (perRecord > 0 && v->size() % perRecord != 0)
        v->append(0.0);
}
} // namespace

EDFConverter::EDFConverter(QObject *parent) : QObject(parent) {}

EDFConverter::~EDFConverter() = default;

// Maps the library's open result, left in header->filetype, to a message; codes not listed give
// "unknown error".
QString EDFConverter::openErrorText(int code)
{
    switch (code) {
    case -1:
        return QStringLiteral("malloc error");
    case -2:
        return QStringLiteral("can not open file, no such file or directory");
    case -3:
        return QStringLiteral("the file is not EDF(+) or BDF(+) compliant\n(it contains format errors)");
    case -4:
        return QStringLiteral("to many files opened");
    case -5:
        return QStringLiteral("a read error occurred");
    case -6:
        return QStringLiteral("file has already been opened");
    default:
        return QStringLiteral("unknown error");
    }
}

// Appends to m_lastError, so several failures of one run accumulate, and optionally emits
// finished. It always returns false, so callers can return its result.
bool EDFConverter::fail(const QString &error, bool emitFinished)
{
    m_lastError += error;
    qDebug() << "EDFConverter:" << error;
    if (emitFinished)
        emit finished();
    return false;
}

// Replaces m_lastError and emits finished; ReformatChannels and both Crop overloads call it before
// emitting started.
bool EDFConverter::sourceExists(const QString &source)
{
    if (QFile::exists(source))
        return true;
    m_lastError = QStringLiteral("Source file not exists");
    emit finished();
    return false;
}

int EDFConverter::openSource(const QString &path, edf_hdr_struct *header)
{
    // Opened as a file that others may have put there (never waiting on a
    // pipe, never through another user's link); the library reads the file
    // of that descriptor, not whatever the name leads to by then.
    QString why;
    const int fd = FileUtilities::openForReading(path, &why);
    if (fd < 0) {
        m_lastError = why;
        return -1;
    }
    // The library opens the descriptor's path, so it reads the file that was checked. The
    // descriptor is closed on both outcomes, while the library goes on with its own handle.
    const int opened = edfopen_file_readonly(QFile::encodeName(FileUtilities::descriptorPath(fd)).constData(), header,
                                             EDFLIB_READ_ALL_ANNOTATIONS);
    ::close(fd);
    // A failed open sets m_lastError but emits nothing; callers then return false themselves.
    if (opened != 0) {
        m_lastError = openErrorText(header->filetype);
        return -1;
    }
    return header->handle;
}

int EDFConverter::openDestination(const QString &path, int signalCount, const edf_hdr_struct *source)
{
    // Always opened as EDF+, whatever the source type; a negative handle is returned unchanged.
    const int handle =
        edfopen_file_writeonly(QFile::encodeName(path).constData(), EDFLIB_FILETYPE_EDFPLUS, signalCount);
    if (handle < 0)
        return handle;
    // With no source, as in FromText, only the signal count is set here.
    if (source) {
        edf_set_patientname(handle, fieldOf(source->patient_name).constData());
        edf_set_equipment(handle, fieldOf(source->equipment).constData());
        edf_set_startdatetime(handle, source->startdate_year, source->startdate_month, source->startdate_day,
                              source->starttime_hour, source->starttime_minute, source->starttime_second);
        edf_set_subsecond_starttime(handle, int(source->starttime_subsecond));
        // Data records as long as the source's, so samples per record keep their rate.
        if (source->datarecord_duration > 0 && source->datarecord_duration != EDFLIB_TIME_DIMENSION)
            edf_set_datarecord_duration(handle, int(source->datarecord_duration / 100));
    }
    return handle;
}

int EDFConverter::openSignalSource(const QString &path, edf_hdr_struct *header)
{
    // Returns -1 with nothing emitted when the open fails. When the source has no signal, it
    // closes the source and reports through fail.
    const int in = openSource(path, header);
    if (in >= 0 && header->edfsignals < 1) {
        edfclose_file(in);
        fail(QStringLiteral("Source has no signal"));
        return -1;
    }
    return in;
}

int EDFConverter::openCopyDestination(const QString &path, const edf_hdr_struct &source, bool *ok)
{
    // A negative handle is returned with *ok untouched. Otherwise every signal gets the source's
    // parameters and label, and *ok turns false when any setting fails.
    const int out = openDestination(path, source.edfsignals, &source);
    if (out < 0)
        return out;
    for (int m = 0; m < source.edfsignals; ++m)
        *ok = setupSignal(out, m, source.signalparam[m], fieldOf(source.signalparam[m].label)) && *ok;
    return out;
}

bool EDFConverter::setupSignal(int handle, int index, const edf_param_struct &p, const QByteArray &label)
{
    // Each setter is called before && ok, so all of them run even after an earlier one fails; the
    // result is false if any returned non-zero.
    bool ok = edf_set_label(handle, index, label.constData()) == 0;
    ok = edf_set_digital_minimum(handle, index, p.dig_min) == 0 && ok;
    ok = edf_set_digital_maximum(handle, index, p.dig_max) == 0 && ok;
    ok = edf_set_physical_maximum(handle, index, p.phys_max) == 0 && ok;
    ok = edf_set_physical_minimum(handle, index, p.phys_min) == 0 && ok;
    ok = edf_set_physical_dimension(handle, index, fieldOf(p.physdimension).constData()) == 0 && ok;
    ok = edf_set_prefilter(handle, index, fieldOf(p.prefilter).constData()) == 0 && ok;
    // The value passed as sample frequency is the samples per data record.
    ok = edf_set_samplefrequency(handle, index, p.smp_in_datarecord) == 0 && ok;
    return ok;
}

std::unique_ptr<QTemporaryDir> EDFConverter::makeStagingFolder(bool create)
{
    std::unique_ptr<QTemporaryDir> staging;
    // Without a configured folder the system temporary location is used. Otherwise the folder must
    // exist (it is created first only when create is set) and gets a unique edfconverter-
    // subfolder, which is removed with its contents when the returned pointer is destroyed.
    if (m_tempFolder.isEmpty()) {
        staging = std::make_unique<QTemporaryDir>();
    } else {
        if (create)
            FileUtilities::createIfNotExists(m_tempFolder);
        if (!QDir(m_tempFolder).exists())
            return nullptr;
        staging = std::make_unique<QTemporaryDir>(QDir(m_tempFolder).filePath(QStringLiteral("edfconverter-XXXXXX")));
    }
    if (!staging->isValid())
        return nullptr;
    return staging;
}

bool EDFConverter::writeRecords(int handle, QList<DiskVector *> &vectors, int samplesPerRecord, int first, int count,
                                bool remove)
{
    emit progressMessage(tr("Writing data"));
    emit progress(0);
    bool ok = true;
    // Holds one record of one signal; vectors shorter than needed read as 0.0 from DiskVector::at.
    std::vector<double> buffer(size_t(qMax(samplesPerRecord, 0)));
    // For each record, signals are written in list order, one call per signal.
    for (int r = first; r < count; ++r) {
        for (DiskVector *v : qAsConst(vectors)) {
            for (int k = 0; k < samplesPerRecord; ++k)
                buffer[size_t(k)] = v->at(r * samplesPerRecord + k);
            // After the first failed write no more data is written, but the loop runs on to finish
            // the progress.
            if (ok && edfwrite_physical_samples(handle, buffer.data()) != 0)
                ok = false;
        }
        // Example: first 0 and count 4 report 25, 50, 75 and 100; the division is not reached when
        // count equals first.
        emit progress(double(r - first + 1) * 100.0 / double(count - first));
    }
    emit progress(100);
    // Clearing matters because callers pass a VectorList's list, whose destructor would otherwise
    // remove and delete the same vectors again.
    if (remove) {
        for (DiskVector *v : qAsConst(vectors)) {
            v->remove();
            delete v;
        }
        vectors.clear();
    }
    return ok;
}

bool EDFConverter::ReformatChannels(QString source, QString destination, QList<ChannelReformat> &channels)
{
    if (!sourceExists(source))
        return false;
    emit started(QStringLiteral("ReformatChannels"), tr("Channel reformat"));
    FileUtilities::createIfNotExists(QFileInfo(destination).absolutePath());
    edf_hdr_struct header{};
    const int in = openSource(source, &header);
    if (in < 0)
        return false;
    emit progressMessage(tr("Reading data"));
    emit progress(0);

    QStringList labels;
    // Labels are trimmed so that padded header fields can match the requested sourceLabel.
    for (int i = 0; i < header.edfsignals; ++i)
        labels << EdfLib::field(header.signalparam[i].label).trimmed();
    // Unknown labels are dropped from the caller's list with a note in m_lastError, without
    // advancing i. Kept entries get their source index, output position and a copy of the source
    // signal's parameters, so the caller sees the updated list.
    for (int i = 0; i < channels.size();) {
        const int index = int(labels.indexOf(channels.at(i).sourceLabel));
        if (index < 0) {
            m_lastError += QStringLiteral("Channel [") + channels.at(i).sourceLabel + QStringLiteral("] not found");
            channels.removeAt(i);
            continue;
        }
        channels[i].sourceIndex = index;
        channels[i].outputIndex = i;
        channels[i].params = header.signalparam[index];
        ++i;
    }
    emit progress(100);
    emit progressMessage(tr("Writing data"));
    if (channels.isEmpty()) {
        edfclose_file(in);
        return fail(QStringLiteral("No channel to write"));
    }

    // Header fields and record duration come from the source; only the selected signals are
    // created, in list order.
    const int out = openDestination(destination, int(channels.size()), &header);
    if (out < 0) {
        edfclose_file(in);
        return fail(QStringLiteral("Cannot create ") + destination);
    }
    bool ok = true;
    for (int i = 0; i < channels.size(); ++i)
        ok = setupSignal(out, i, channels.at(i).params,
                         EdfText::headerAscii(channels.at(i).newLabel, kLabelCharacters)) &&
             ok;

    // Record by record: each output record carries the source record's samples.
    const long long records = header.datarecords_in_file;
    // Each output record carries the same n samples per signal as the source record, read from
    // offset r * n. Samples that are not read stay 0, and the loop stops at the first failed
    // write.
    for (long long r = 0; ok && r < records; ++r) {
        for (const ChannelReformat &channel : qAsConst(channels)) {
            const int n = channel.params.smp_in_datarecord;
            std::vector<double> buffer(size_t(qMax(n, 0)), 0.0);
            edfseek(in, channel.sourceIndex, r * n, EDFSEEK_SET);
            edfread_physical_samples(in, channel.sourceIndex, n, buffer.data());
            ok = edfwrite_physical_samples(out, buffer.data()) == 0 && ok;
        }
        // Reached only when records is positive, so there is no division by zero.
        emit progress(double(r + 1) * 100.0 / double(records));
    }
    emit progress(100);
    edfclose_file(in);
    // Closing the destination completes it; a failed close also fails the run.
    ok = edfclose_file(out) == 0 && ok;
    if (!ok)
        return fail(QStringLiteral("Cannot write ") + destination);
    emit finishedFile(destination);
    emit finished();
    return true;
}

bool EDFConverter::Crop(QString source, QString destination, QList<TimeSpan> spans)
{
    if (!sourceExists(source))
        return false;
    emit started(QStringLiteral("Crop"), tr("Crop operation"));
    // Checked before any work, because the result is moved into place by QFile::rename at the end,
    // which does not replace an existing file.
    if (QFile::exists(destination))
        return fail(QStringLiteral("Destination file exists: ") + destination);
    FileUtilities::createIfNotExists(QFileInfo(destination).absolutePath());
    auto staging = makeStagingFolder(false);
    if (!staging)
        return fail(QStringLiteral("Temporary folder not found: ") + m_tempFolder);
    edf_hdr_struct header{};
    const int in = openSignalSource(source, &header);
    if (in < 0)
        return false;
    const int signalCount = header.edfsignals;
    // All signals must share the last signal's samples per record K, since one mask of kept sample
    // positions applies to every signal.
    const int K = header.signalparam[signalCount - 1].smp_in_datarecord;
    for (int m = 0; m < signalCount; ++m) {
        if (header.signalparam[m].smp_in_datarecord != K) {
            edfclose_file(in);
            return fail(QStringLiteral("Signals of different sampling rates cannot be cropped together"));
        }
    }
    // Written in the staging folder first, so an unfinished result never appears at the
    // destination.
    const QString output = staging->filePath(QStringLiteral("destination.edf"));
    bool ok = true;
    const int out = openCopyDestination(output, header, &ok);
    if (out < 0) {
        edfclose_file(in);
        return fail(QStringLiteral("Cannot create ") + output);
    }

    emit progressMessage(tr("Reading data"));
    emit progress(0);
    // Samples per second of the source; spans are in seconds.
    const double recordSeconds = double(header.datarecord_duration) / double(EDFLIB_TIME_DIMENSION);
    // Samples per second: 256 samples in one-second records give 256; a non-positive duration
    // falls back to K.
    const double rate = recordSeconds > 0 ? K / recordSeconds : K;
    // Signal 0's sample count is used for every signal, which equal K and a shared record count
    // make equal.
    const long long L = header.signalparam[0].smp_in_file;
    std::vector<bool> keep;
    VectorList vectors;
    for (int m = 0; m < signalCount; ++m) {
        const std::vector<double> buffer = readSignal(in, m, L);
        const int c = int(buffer.size());
        // The mask is built once, from signal 0. Each span clears positions from its start to its
        // end in seconds: at 256 Hz, span (2, 3) clears samples 512 to 767. The end is clipped to
        // the signal length, and a span whose end is not past its start clears nothing.
        if (m == 0) {
            keep.assign(size_t(c), true);
            for (const TimeSpan &span : qAsConst(spans)) {
                const long long from = (long long)(qMax(0.0, span.first) * rate);
                const long long to = (long long)(qMin(double(c) / rate, span.second) * rate);
                for (long long j = qMax(0LL, from); j < to && j < c; ++j)
                    keep[size_t(j)] = false;
            }
        }
        DiskVector *v = stageVector(*staging, vectors, m);
        ok = v->isOpen() && ok;
        // Kept samples are appended in order, closing the gaps, so later samples move earlier in
        // time.
        for (int j = 0; j < c && j < int(keep.size()); ++j) {
            if (keep[size_t(j)])
                v->append(buffer[size_t(j)]);
        }
        // Zero padding to whole records of K samples; the record count is then taken from the last
        // vector.
        padToRecords(v, K);
        emit progress(double(m + 1) * 100.0 / signalCount);
    }
    const int records = K > 0 ? vectors.list.last()->size() / K : 0;
    emit progress(100);
    // writeRecords removes the staged files once they are written.
    ok = writeRecords(out, vectors.list, K, 0, records, true) && ok;
    ok = edfclose_file(out) == 0 && ok;
    edfclose_file(in);
    if (!ok)
        return fail(QStringLiteral("Cannot write ") + output);
    if (!QFile::rename(output, destination))
        return fail(QStringLiteral("Cannot move the result to ") + destination);
    emit finished();
    emit finishedFile(destination);
    return true;
}

bool EDFConverter::Crop(QString source, QString destination, QList<edf_annotation_struct> annotations)
{
    if (!sourceExists(source))
        return false;
    emit started(QStringLiteral("Crop"), tr("Crop operation"));
    FileUtilities::createIfNotExists(QFileInfo(destination).absolutePath());
    auto staging = makeStagingFolder(false);
    if (!staging)
        return fail(QStringLiteral("Temporary folder not found: ") + m_tempFolder);
    edf_hdr_struct header{};
    const int in = openSignalSource(source, &header);
    if (in < 0)
        return false;
    const int signalCount = header.edfsignals;
    bool ok = true;
    // Unlike the span crop, the result is written straight to destination.
    const int out = openCopyDestination(destination, header, &ok);
    if (out < 0) {
        edfclose_file(in);
        return fail(QStringLiteral("Cannot create ") + destination);
    }
    // Example: 25 annotations over 10 records need 3 annotation signals, capped at
    // EdfLib::kMaxAnnotationSignals; with no more annotations than records the count is left as it
    // is.
    const long long records = header.datarecords_in_file;
    // The library keeps as many annotations per data record as there are annotation signals.
    if (records > 0 && annotations.size() > records)
        edf_set_number_of_annotation_signals(
            out, int(qMin<long long>(EdfLib::kMaxAnnotationSignals, (annotations.size() + records - 1) / records)));

    emit progressMessage(tr("Reading data"));
    emit progress(0);
    VectorList vectors;
    for (int m = 0; m < signalCount; ++m) {
        // Each signal is read whole and padded to its own samples per record, so signals of
        // different rates stay aligned record by record.
        const std::vector<double> buffer = readSignal(in, m, header.signalparam[m].smp_in_file);
        DiskVector *v = stageVector(*staging, vectors, m);
        ok = v->isOpen() && ok;
        for (double sample : buffer)
            v->append(sample);
        padToRecords(v, header.signalparam[m].smp_in_datarecord);
        emit progress(double(m + 1) * 100.0 / signalCount);
    }
    emit progress(100);
    // Each signal keeps its own samples per record.
    emit progressMessage(tr("Writing data"));
    emit progress(0);
    std::vector<double> share;
    // Record r takes samples r * n to r * n + n - 1 of each signal, n being that signal's samples
    // per record; writing stops at the first failure.
    for (long long r = 0; ok && r < records; ++r) {
        for (int m = 0; m < signalCount; ++m) {
            const int n = header.signalparam[m].smp_in_datarecord;
            share.assign(size_t(qMax(n, 0)), 0.0);
            for (int k = 0; k < n; ++k)
                share[size_t(k)] = vectors.list.at(m)->at(int(r * n + k));
            ok = edfwrite_physical_samples(out, share.data()) == 0 && ok;
        }
        emit progress(double(r + 1) * 100.0 / double(records));
    }
    emit progress(100);
    // Only the given annotations are written, none from the source; qstrnlen bounds each text to
    // its array even without a terminating zero.
    for (const edf_annotation_struct &a : qAsConst(annotations)) {
        const QByteArray text(a.annotation, int(qstrnlen(a.annotation, sizeof a.annotation)));
        ok = edfwrite_annotation_utf8(out, a.onset / 1000, 1, text.constData()) == 0 && ok;
    }
    ok = edfclose_file(out) == 0 && ok;
    edfclose_file(in);
    if (!ok)
        return fail(QStringLiteral("Cannot write ") + destination);
    emit finished();
    emit finishedFile(destination);
    return true;
}

bool EDFConverter::FromText(QString folder, QString destination, int samplingRate, QString removeFromNames)
{
    const QStringList files = FileUtilities::getFilesOfType(folder, QStringLiteral("txt"), false, true);
    emit started(QStringLiteral("FromText"), tr("EDF from text files"));
    emit progressMessage(tr("Reading data"));
    // Checked after started is emitted, so listeners see the run begin before its failure.
    if (samplingRate < 1)
        return fail(QStringLiteral("Sampling rate must be at least 1"));
    if (QFile::exists(destination))
        return fail(QStringLiteral("Destination file exists: ") + destination);
    // Here the configured folder is created if it is missing.
    auto staging = makeStagingFolder(true);
    if (!staging)
        return fail(QStringLiteral("Temporary folder not found: ") + m_tempFolder);

    VectorList vectors;
    QStringList names;
    const int n = int(files.size());
    for (int i = 0; i < n; ++i) {
        const QString name = FileUtilities::filename(files.at(i), false);
        // One vector per file, named by position rather than by the file name.
        auto *v = new DiskVector(staging->filePath(QStringLiteral("channel_%1.temp").arg(i)));
        // Through the safe open: a pipe or another user's link among the
        // text files is passed over, never waited on or followed.
        const int fd = FileUtilities::openForReading(files.at(i));
        QFile file;
        // A failed checked open leaves file unopened, so that file is skipped; a descriptor that
        // QFile could not take is closed here.
        if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(fd);
        if (v->isOpen() && file.isOpen()) {
            // Every tab-separated number of every non-empty line goes into one channel in reading
            // order. trimmed() removes the CR of CR LF lines, and text that is not a number
            // becomes 0.
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines) {
                for (const QString &field : line.split(QLatin1Char('\t'), Qt::KeepEmptyParts)) {
                    const QString value = field.trimmed();
                    if (!value.isEmpty())
                        v->append(value.toDouble());
                }
            }
            // The name from the file path is trimmed and loses every occurrence of
            // removeFromNames. names and vectors grow together, so index i matches in both.
            QString channel = name.trimmed();
            if (!removeFromNames.isEmpty())
                channel.remove(removeFromNames);
            names << channel;
            vectors.list << v;
        } else {
            // An unreadable file is dropped and its staged file deleted, so it adds no channel.
            v->remove();
            delete v;
        }
        // Progress is reported before each file is counted: 0 after the first file, and 100 only
        // after the loop.
        emit progress(double(i) * 100.0 / n);
    }
    emit progress(100);
    if (vectors.list.isEmpty())
        return fail(QStringLiteral("No readable text file in ") + folder);

    QString output = staging->filePath(QStringLiteral("destination.edf"));
    const int out = openDestination(output, int(vectors.list.size()), nullptr);
    if (out < 0)
        return fail(QStringLiteral("Cannot create ") + output);
    bool ok = true;
    for (int i = 0; i < names.size(); ++i) {
        // Every channel gets the same fixed range of -1000 to 1000, in both digital and physical
        // units, in uV, with samplingRate samples per record.
        edf_param_struct p{};
        p.dig_min = -1000;
        p.dig_max = 1000;
        p.phys_max = 1000.0;
        p.phys_min = -1000.0;
        qstrncpy(p.physdimension, "uV", sizeof p.physdimension);
        p.smp_in_datarecord = samplingRate;
        ok = setupSignal(out, i, p, EdfText::headerAscii(names.at(i), kLabelCharacters)) && ok;
    }
    // Records follow the first file's length, rounded up: 1001 values at 250 give 5 records.
    // Shorter channels are zero-filled by DiskVector::at, and longer ones are cut.
    const int records = (vectors.list.first()->size() + samplingRate - 1) / samplingRate;
    ok = writeRecords(out, vectors.list, samplingRate, 0, records, true) && ok;
    ok = edfclose_file(out) == 0 && ok;
    if (!ok)
        return fail(QStringLiteral("Cannot write ") + output);
    QString why;
    // Copied to a new file at destination, then the staged output is removed; the temporary folder
    // itself goes when staging is destroyed.
    if (!FileCopy::toNewFile(output, destination, &why))
        return fail(QStringLiteral("Cannot copy the result to ") + destination + QStringLiteral(": ") + why);
    QFile::remove(output);
    emit finishedFile(destination);
    emit finished();
    return true;
}
