// Recording: the record files of one recording and its log.

#include "core/CustomBCIAlgorithm.h"
#include "core/FileLock.h"
#include "core/RecordTextSink.h"
#include "core/RizevuCore.h"
#include "devices/AbstractDevice.h"
#include "foundation/FileUtilities.h"
#include "foundation/GlobalConsole.h"
#include "foundation/TextHelper.h"
#include "foundation/HeldFolder.h"
#include "records/RecordFileGroup.h"
#include "records/RizevuCommon.h"
#include "records/edf/EDFWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <utility>

namespace {

// The names a recording tries: its base name, then "<base>(2)" up to this.
constexpr int kMostRecordNames = 100;

// Whether nothing in the folder (its entries) stands at a name that a record
// of that base name would claim: any of its files' names in any case, its
// pulse ranges, a record of its name up to the case.
bool recordNamesFree(const QStringList &entries, const QString &baseName)
{
    const QString record = baseName + QStringLiteral(".edf");
    for (const QString &entry : entries) {
        if (entry.startsWith(baseName, Qt::CaseInsensitive) && RecordFileGroup::claims(record, entry))
            return false;
    }
    return true;
}

// Whether the file made at `madePath` (a descriptor's own name) is the one
// that `path`'s last name names in the folder open as `folderFd`: made in
// the folder held, and still at its name.
bool madeIn(int folderFd, const QString &path, const QString &madePath)
{
    struct stat made
    {
    };
    struct stat named
    {
    };
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    return ::stat(QFile::encodeName(madePath).constData(), &made) == 0 &&
           ::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && made.st_dev == named.st_dev &&
           made.st_ino == named.st_ino;
}

} // namespace

bool RizevuCore::makeRecordFiles(int folderFd, const QString &base, const QStringList &names, int rate,
                                 bool withAuxFiles)
{
    if (recordRawEDF && withAuxFiles) {
        const QString rawPath = base + QStringLiteral(".raw.bdf");
        rawWriter = std::make_unique<EDFWriter>(rawPath, names, rate, QMap<QString, float>(), QList<double>());
        if (!rawWriter->isFileOpen()) {
            if (rawWriter->openErrorCode() == EEXIST)
                return false;
            qWarning() << "Recording goes on without the raw file" << rawPath << rawWriter->openError();
            rawWriter.reset();
        } else if (!madeIn(folderFd, rawPath, rawWriter->madeFilePath())) {
            return false;
        }
    }
    // The text data file, the log, the computed-values table and the
    // pulse-range file: a name taken sends the recording to the next base
    // name; a file that cannot be made for another reason is told, and the
    // recording goes on without it.
    const auto makeOwn = [this, folderFd](RecordOwnFile &file, const QString &path, int access) {
        if (file.create(folderFd, path, access))
            return true;
        if (file.nameTaken())
            return false;
        qWarning() << "The recording goes on without" << path << file.reason();
        reportRecordFileWrite(path, false, file.reason());
        return true;
    };
    if (recordTDF) {
        textDataFile = RecordTextSink::create(base + QStringLiteral(".tdf"), folderFd);
        QMap<QString, QVariant> extra;
        for (const MontageChannel &ch : std::as_const(currentMontage)) {
            extra.insert(ch.name + QStringLiteral("_LPF"), QString::number(ch.LP, 'f', 2));
            extra.insert(ch.name + QStringLiteral("_HPF"), QString::number(ch.HP, 'f', 2));
            extra.insert(ch.name + QStringLiteral("_BSF"), QString::number(ch.BS, 'f', 2));
        }
        if (textDataFile && !textDataFile->openForWrite(names, double(deviceFrequency), extra)) {
            if (textDataFile->nameTaken())
                return false;
            // Told when the sink says why.
            if (const QString reason = textDataFile->reason(); !reason.isEmpty())
                reportRecordFileWrite(textDataFile->path(), false, reason);
            textDataFile.reset();
        }
    }
    if (!makeOwn(recordLog, base + QStringLiteral(".log"), O_WRONLY | O_APPEND))
        return false;
    if (recordCND && withAuxFiles && !names.isEmpty() &&
        !makeOwn(computedValuesFile, base + QStringLiteral(".cnd"), O_WRONLY))
        return false;
    return !recordPulseRanges || makeOwn(pulseRangesFile, base + QStringLiteral("-bp.csv"), O_WRONLY | O_APPEND);
}

void RizevuCore::discardRecordFiles()
{
    for (std::unique_ptr<EDFWriter> *writer : {&edfWriter, &rawWriter}) {
        if (*writer)
            (*writer)->discardMade();
        writer->reset();
    }
    if (textDataFile)
        textDataFile->removeMade();
    textDataFile.reset();
    recordLog.removeMade();
    computedValuesFile.removeMade();
    pulseRangesFile.removeMade();
    // What was told of them belongs to the name left.
    toldDuringStart.clear();
    toldRecordFiles.clear();
}

QMap<QString, float> RizevuCore::recordPrefilterMap() const
{
    QMap<QString, float> map;
    auto put = [&map](const QString &key, double value) {
        if (value > 0)
            map.insert(key, float(value));
    };
    if (currentMontage.isEmpty()) {
        put(QStringLiteral("HP"), hpf);
        put(QStringLiteral("LP"), lpf);
        put(QStringLiteral("BS"), bsf);
        put(QStringLiteral("BS2"), bsf2);
        return map;
    }
    auto shared = [this](auto field) -> double {
        const double first = field(currentMontage.first());
        for (const MontageChannel &ch : currentMontage) {
            if (field(ch) != first)
                return 0;
        }
        return first;
    };
    put(QStringLiteral("HP"), shared([](const MontageChannel &c) { return c.HP; }));
    put(QStringLiteral("LP"), shared([](const MontageChannel &c) { return c.LP; }));
    put(QStringLiteral("BS"), shared([](const MontageChannel &c) { return c.BS; }));
    put(QStringLiteral("BS2"), shared([](const MontageChannel &c) { return c.BS2; }));
    return map;
}

// Log values are typed by the user (labels): a tab or line break inside one
// would break the line structure of the log, so each becomes a blank.
QString RizevuCore::safeLogText(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2028) ||
            c == QChar(0x2029) || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85))
            c = QLatin1Char(' ');
    }
    return text;
}

bool RizevuCore::startRecord(QString basePath, bool withAuxFiles)
{
    qDebug() << "STOP ON START";
    stopRecord();
    pauseActive = false;
    pauseByDisconnect = false;
    if (!(deviceFrequency > 0)) {
        emit recordFailed(basePath, tr("No device is running."));
        return false;
    }
    if (!basePath.isEmpty()) {
        FileUtilities::createIfNotExists(QFileInfo(basePath).absolutePath());
    } else {
        basePath = dataFolder + RizevuCommon::dateTimeFileString(QDateTime::fromMSecsSinceEpoch(nowMs()), true);
    }
    if (basePath.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive))
        basePath.chop(4);
    recordBasePath = basePath;
    addedRecordFiles.clear();
    toldRecordFiles.clear();
    toldDuringStart.clear();

    const QStringList names = getCurrentMontageChannelNames();
    const int rate = int(deviceFrequency);
    recordDeviceName = currentInfo.name;
    recordDeviceAddress = currentInfo.address;
    recordRate = deviceFrequency;
    recordChannelCount = int(names.size());
    // Every file of the recording is made new, all at the start, in the one
    // folder held: whatever stands at one of its names (a link of anyone's,
    // a file, a pipe, a folder) is left as it is, and the recording takes
    // the first of its base name, "<base>(2)", "<base>(3)", ... at which all
    // its files could be made, for all of them together. A name taken after
    // the look (also once the first file has appeared there) makes a make
    // fail: what was made under that name goes again, and the next is tried.
    const HeldFolder folder(QFileInfo(basePath).absolutePath());
    if (!folder.isOpen()) {
        const QString edfPath = basePath + QStringLiteral(".edf");
        qWarning() << "Recording not started: cannot open the folder of" << edfPath << folder.error();
        emit recordFailed(edfPath, tr("The record file cannot be written: %1").arg(QDir::toNativeSeparators(edfPath)));
        return false;
    }
    QStringList entries = folder.entryNames();
    startingRecord = true;
    bool made = false;
    for (int n = 1; n <= kMostRecordNames && !made; ++n) {
        const QString base = n == 1 ? basePath : basePath + QStringLiteral("(%1)").arg(n);
        if (!recordNamesFree(entries, QFileInfo(base).fileName()))
            continue;
        const QString edfPath = base + QStringLiteral(".edf");
        auto writer = std::make_unique<EDFWriter>(edfPath, names, rate, recordPrefilterMap(), QList<double>());
        if (!writer->isFileOpen() && writer->openErrorCode() != EEXIST) {
            // Nothing may count as recorded when the data cannot reach a
            // file; the file made for it went again.
            qWarning() << "Recording not started: cannot write" << edfPath << writer->openError();
            startingRecord = false;
            toldDuringStart.clear();
            emit recordFailed(edfPath,
                              tr("The record file cannot be written: %1").arg(QDir::toNativeSeparators(edfPath)));
            return false;
        }
        if (writer->isFileOpen()) {
            edfWriter = std::move(writer);
            made = madeIn(folder.descriptor(), edfPath, edfWriter->madeFilePath()) &&
                   makeRecordFiles(folder.descriptor(), base, names, rate, withAuxFiles);
            if (made)
                basePath = base;
            else
                discardRecordFiles();
        }
        entries = folder.entryNames();
    }
    if (!made) {
        const QString first = basePath + QStringLiteral(".edf");
        qWarning() << "Recording not started: no free name beside" << first;
        startingRecord = false;
        toldDuringStart.clear();
        emit recordFailed(first, tr("The recording was not started: other files stand at the names of its files, "
                                    "%1 and the %2 names after it. Remove them or record into another folder.")
                                     .arg(QDir::toNativeSeparators(first))
                                     .arg(kMostRecordNames - 1));
        return false;
    }
    recordBasePath = basePath;
    const QString edfPath = basePath + QStringLiteral(".edf");
    // The lock on the very file made, before any data reach it: every copy
    // of the program sees this record as being recorded.
    QString lockError;
    if (recordLock.takeRecordingLockOnMade(edfWriter->madeFilePath(), edfPath, &lockError) != FileLock::Result::Taken)
        qWarning() << "The record file cannot be locked:" << edfPath << lockError;
    edfWriter->setTimeSource(m_now);
    edfWriter->takeStartTime(nowMs());
    if (rawWriter) {
        const QString rawPath = basePath + QStringLiteral(".raw.bdf");
        if (rawLock.takeRecordingLockOnMade(rawWriter->madeFilePath(), rawPath) != FileLock::Result::Taken)
            qWarning() << "The raw file cannot be locked:" << rawPath;
        rawWriter->setTimeSource(m_now);
        rawWriter->takeStartTime(nowMs());
    }
    const QStringList channelNames = getCurrentMontageChannelNames();
    openComputedValues(channelNames);

    recordOpen = true;
    emit isRecordingChanged(true);

    const qint64 start = nowMs();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(start);
    if (device)
        addLogItem(device->name(), QStringLiteral("Device"), now);
    addLogItem(now, QStringLiteral("Date"), now);
    addLogItem(start, QStringLiteral("Timestamp"), now);
    addLogItem(deviceFrequency, QStringLiteral("Frequency"), now);
    addLogItem(channelNames.join(QLatin1Char(',')), QStringLiteral("Channels"), now);
    addLogItem(qint64(channelNames.size()), QStringLiteral("ChannelCount"), now);
    addLogItem(hpf, QStringLiteral("HPF"), now);
    addLogItem(lpf, QStringLiteral("LPF"), now);
    addLogItem(bsf, QStringLiteral("BSF"), now);
    addLogItem(bsf2, QStringLiteral("BSF2"), now);

    const QList<PendingLogItem> pending = pendingLogItems;
    for (const PendingLogItem &item : pending) {
        if (qAbs(item.timestamp - start) > 4999)
            continue;
        addLogItem(item.value, item.key, QDateTime::fromMSecsSinceEpoch(nowMs()));
        if (item.isAnnotation && edfWriter)
            edfWriter->addAnnotation(item.value, 0, 0);
    }
    pendingLogItems.clear();

    startingRecord = false;
    emit recordStarted(edfWriter->path());
    // Told after the start, so that it stands beside the running recording.
    for (const auto &[path, reason] : std::exchange(toldDuringStart, {}))
        emit recordFailed(path, reason);
    return true;
}

bool RizevuCore::addLogItem(QVariant value, QString key, QDateTime time)
{
    const QString valueText = value.toString();
    if (recordOpen && !recordBasePath.isEmpty()) {
        // Only through the log the start made: a log that could not be made
        // was told then, one that another program took away is told once.
        if (recordLog.isOpen() && !recordLog.wasReplaced()) {
            const QString line = QString::number(time.toMSecsSinceEpoch()) + QLatin1Char('\t') + safeLogText(key) +
                                 QLatin1Char('\t') + safeLogText(valueText) + QStringLiteral("\r\n");
            GlobalConsole::writeLine(line, QDateTime::fromMSecsSinceEpoch(nowMs()));
            switch (recordLog.append(line.toUtf8())) {
            case RecordOwnFile::Write::Written:
                return true;
            case RecordOwnFile::Write::Replaced:
                dropsReplacedFile(recordLog.path(), false);
                break;
            case RecordOwnFile::Write::Failed:
                // A line the log cannot take (a full disk) ends the recording
                // as a record file that cannot be written does; the log keeps
                // its whole lines.
                recordWriteFailed(recordLog.path());
                break;
            }
        }
    } else {
        pendingLogItems.append(PendingLogItem{nowMs(), valueText, key, key == QLatin1String("Annotation")});
    }
    qWarning() << "Unable to put log: REC - " << recordOpen << ", FILE: " + recordBasePath;
    return false;
}

QString RizevuCore::displacedRecordFile() const
{
    if (edfWriter && recordLock.isHeld() && !edfWriter->isAtItsName())
        return edfWriter->path();
    if (rawWriter && rawLock.isHeld() && !rawWriter->isAtItsName())
        return rawWriter->path();
    return QString();
}

QStringList RizevuCore::stopRecord()
{
    recordDuration = 0;
    if (!recordOpen)
        return {};
    addLogItem(QString(), QStringLiteral("StopRecord"), QDateTime::fromMSecsSinceEpoch(nowMs()));
    // A writer finishes the file it made at the close, through its
    // descriptor (a failed file is cut after its whole data records, labels
    // that need room are written into it by a rewrite), wherever its name
    // went; a file that is no longer at its name is told as moved away.
    const QString displaced = displacedRecordFile();
    // The labels that the files' closes rewrite them for are described for
    // the next start before the first close begins: a kill during one
    // close loses none of the other file's labels.
    EDFWriter::describeLabels({edfWriter.get(), rawWriter.get()});
    QStringList paths;
    float duration = 0;
    if (edfWriter) {
        paths << edfWriter->path();
        const bool gone = displaced == edfWriter->path();
        if (gone)
            edfWriter->setPath(QString());
        // The labels reach the EDF file at its close.
        if (!edfWriter->close())
            closeFailed(*edfWriter, gone);
        duration = float(int(edfWriter->getDurationSeconds()));
        edfWriter.reset();
    }
    if (rawWriter) {
        paths << rawWriter->path();
        const bool gone = displaced == rawWriter->path();
        if (gone)
            rawWriter->setPath(QString());
        if (!rawWriter->close())
            closeFailed(*rawWriter, gone);
        rawWriter.reset();
    }
    if (textDataFile) {
        if (!dropsReplacedFile(textDataFile->path(), textDataFile->isAtItsName()) && !textDataFile->close())
            recordWriteFailed(textDataFile->path());
        textDataFile.reset();
    }
    // The log is the record's when it is the file the start made, still at
    // its name: whatever else stands there now is not.
    if (recordLog.isOpen() && !dropsReplacedFile(recordLog.path(), recordLog.isAtItsName()))
        paths << recordLog.path();
    recordLog.close();
    // A pulse-range file that got no line goes again: the record's page
    // computes its ranges.
    if (pulseRangesFile.isOpen() && !dropsReplacedFile(pulseRangesFile.path(), pulseRangesFile.isAtItsName()) &&
        !pulseRangesFile.wasWritten())
        pulseRangesFile.removeMade();
    pulseRangesFile.close();
    recordOpen = false;
    emit isRecordingChanged(false);
    closeComputedValues(paths);
    paths << addedRecordFiles;
    emit recordStopped(paths, duration);
    if (!displaced.isEmpty()) {
        qWarning() << "A record file was removed or moved during the recording:" << displaced;
        emit recordFailed(displaced, tr("The recording was stopped: the record file was removed or moved by another "
                                        "program: %1")
                                         .arg(QDir::toNativeSeparators(displaced)));
    }
    // Only now, with the sidecar written at the stop, may another copy of
    // the program take the record for a finished one.
    recordLock.release();
    rawLock.release();
    pauseActive = false;
    pauseByDisconnect = false;
    return paths;
}

// A writer's close that did not write its file whole: labels that it
// could not make room for are told as such (its data are whole); anything
// else is a file that cannot be written. A file that another program took
// away is told by the stop.
void RizevuCore::closeFailed(const EDFWriter &writer, bool gone)
{
    if (!writer.labelsNote().isEmpty())
        emit recordFailed(writer.path(), writer.labelsNote());
    else if (!gone)
        recordWriteFailed(writer.path());
}

void RizevuCore::watchRecordWrites(bool textWritten)
{
    if (!failedRecordFile.isEmpty())
        return;
    // A text data file that another program took away is no full disk: the
    // recording goes on without it.
    if (textDataFile && dropsReplacedFile(textDataFile->path(), textDataFile->isAtItsName())) {
        textDataFile->close(); // its own file, wherever it went now
        textDataFile.reset();
        textWritten = true;
    }
    if (edfWriter && edfWriter->hasWriteFailed())
        recordWriteFailed(edfWriter->path());
    else if (rawWriter && rawWriter->hasWriteFailed())
        recordWriteFailed(rawWriter->path());
    else if (!textWritten)
        recordWriteFailed(textDataFile->path());
}

void RizevuCore::recordWriteFailed(const QString &path)
{
    if (!failedRecordFile.isEmpty())
        return;
    failedRecordFile = path;
    qWarning() << "Recording fails: cannot write" << failedRecordFile;
    // The data path holds the core's lock; the recording ends right after it.
    QMetaObject::invokeMethod(this, &RizevuCore::endFailedRecording, Qt::QueuedConnection);
}

// A record file could not be written (a full disk, or the file was taken
// away): the recording ends, its files are closed with what reached them,
// and the user is told why.
void RizevuCore::endFailedRecording()
{
    const QString path = std::exchange(failedRecordFile, QString());
    if (path.isEmpty())
        return;
    if (recordOpen && path.startsWith(recordBasePath + QLatin1Char('.'))) {
        // A writer finds its file gone as a write that did not arrive: the
        // stop tells that another program took the file away.
        const bool displaced = !displacedRecordFile().isEmpty();
        stopRecord();
        // The other files of the recording, closed on the same full disk, may
        // fail as well: the file that failed first is the one reported.
        failedRecordFile.clear();
        if (displaced)
            return;
    }
    emit recordFailed(path, tr("The recording was stopped: the record file cannot be written (is the disk full?): %1")
                                .arg(QDir::toNativeSeparators(path)));
}

void RizevuCore::endRecordingForDevice(const QString &reason)
{
    if (!recordOpen)
        return;
    const QString edfPath = edfWriter ? edfWriter->path() : recordBasePath + QStringLiteral(".edf");
    qWarning() << "Recording ends with its device:" << edfPath;
    stopRecord();
    emit recordFailed(edfPath, reason.arg(QDir::toNativeSeparators(edfPath)));
}

void RizevuCore::reportRecordFileWrite(const QString &path, bool written, const QString &reason)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (written) {
        toldRecordFiles.remove(file);
        return;
    }
    qWarning() << "A file of the record was not written:" << file << reason;
    tellRecordFile(path, tr("A file of the record cannot be written (%1): %2")
                             .arg(reason, QDir::toNativeSeparators(path)));
}

void RizevuCore::reportRecordFileReplaced(const QString &path)
{
    qWarning() << "A file of the record is no longer at its name; nothing more is written to it:" << path;
    tellRecordFile(path, tr("The recording's file %1 was removed, moved or replaced by another user or program; "
                            "nothing more is written to it. The recording's data and labels are not affected and "
                            "are saved whole.")
                             .arg(QDir::toNativeSeparators(path)));
}

void RizevuCore::reportRecordFileLeft(const QString &path, const QString &message)
{
    qWarning() << "What stands at the name of a file of the record is left as it is:" << path;
    tellRecordFile(path, message);
}

void RizevuCore::tellRecordFile(const QString &path, const QString &reason)
{
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (toldRecordFiles.contains(file))
        return;
    toldRecordFiles.insert(file);
    if (startingRecord)
        toldDuringStart.append({path, reason});
    else
        emit recordFailed(path, reason);
}

bool RizevuCore::dropsReplacedFile(const QString &path, bool atItsName)
{
    if (atItsName)
        return false;
    reportRecordFileReplaced(path);
    return true;
}

bool RizevuCore::pauseRecord()
{
    if (!recordOpen || pauseActive)
        return false;
    if (edfWriter)
        edfWriter->pauseRecord();
    if (rawWriter)
        rawWriter->pauseRecord();
    pauseStartMs = nowMs();
    addLogItem(QString(), QStringLiteral("RECORD_PAUSE"), QDateTime::fromMSecsSinceEpoch(pauseStartMs));
    pauseActive = true;
    emit recordPaused();
    return true;
}

bool RizevuCore::continueRecord(QString note)
{
    if (!recordOpen || !pauseActive)
        return false;
    pauseActive = false;
    pauseByDisconnect = false;
    const qint64 now = nowMs();
    const QString length = QString::number(double(now - pauseStartMs) / 1000.0, 'f', 1) + QStringLiteral("s");
    if (note.isEmpty())
        note = QStringLiteral("PAUSED");
    addLogItem(length, note, QDateTime::fromMSecsSinceEpoch(now));
    addLogItem(QString(), QStringLiteral("RECORD_CONTINUE"), QDateTime::fromMSecsSinceEpoch(now));
    if (edfWriter)
        edfWriter->continueRecord();
    if (rawWriter)
        rawWriter->continueRecord();
    addAnnotation(note + QStringLiteral(" ") + length, -1, -1);
    emit recordContinued();
    return true;
}

int RizevuCore::addAnnotation(QString text, int onsetMs, int durationMs)
{
    addLogItem(text, QStringLiteral("Annotation"), QDateTime::fromMSecsSinceEpoch(nowMs()));
    const QString latin = TextHelper::translit(text);
    // A label placed now sits at the data that have arrived: never after
    // them, also while a lost device sends nothing. Both files get one onset.
    if (onsetMs < 0 && (edfWriter || rawWriter)) {
        const qint64 now = (edfWriter ? edfWriter : rawWriter)->currentLabelOnsetMs();
        onsetMs = int(std::min<qint64>(now, std::numeric_limits<int>::max()));
    }
    if (edfWriter) {
        const int onset = edfWriter->addAnnotation(latin, onsetMs, durationMs);
        emit newAnnotation(text, onset);
    }
    if (rawWriter)
        rawWriter->addAnnotation(latin, onsetMs, durationMs);
    return -1;
}

bool RizevuCore::addFileToRecord(QString suffix, QByteArray data)
{
    if (recordBasePath.isEmpty())
        return false;
    const QString path = recordBasePath + QStringLiteral(".") + suffix;
    // The recording's own file: written whole or not at all, an earlier one kept.
    QString reason;
    const bool written = FileUtilities::writeHeldFileAtomically(path, data, &reason);
    addedRecordFiles << path;
    reportRecordFileWrite(path, written, reason);
    return written;
}

void RizevuCore::setIsRecording(bool on)
{
    recordOpen = on;
    emit isRecordingChanged(on);
}
