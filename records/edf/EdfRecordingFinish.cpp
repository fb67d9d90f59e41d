#include "records/edf/EdfRecordingFinish.h"

#include "foundation/FileUtilities.h"
#include "records/edf/EDFWriter.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <mutex>

#ifdef Q_OS_LINUX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#endif

namespace EdfRecordingFinish {

namespace {

bool no(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// The header's local start time read as if it were UTC, in ms: the wall
// clock's reading, without a zone.
qint64 wallMs(const EdfLib::Header &h)
{
    const QDateTime start(QDate(h.startdate_year, h.startdate_month, h.startdate_day),
                          QTime(h.starttime_hour, h.starttime_minute, h.starttime_second), Qt::UTC);
    if (!start.isValid())
        return -1;
    return start.toMSecsSinceEpoch() + h.starttime_subsecond / 10000;
}

// The local offset from UTC at an instant, in ms.
qint64 offsetAt(qint64 instant)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc()) * 1000;
}

// A local date and time as the log writes it (Qt's ISO form without a zone,
// "2024-06-01T10:00:00.123") read as if it were UTC, in ms: the clock's
// reading. -1 for any other text.
qint64 readingMs(const QByteArray &text)
{
    const QString t = QString::fromLatin1(text);
    if (t.size() < 19 || t.at(10) != QLatin1Char('T'))
        return -1;
    const QDate date = QDate::fromString(t.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(t.mid(11), Qt::ISODateWithMs);
    if (!date.isValid() || !time.isValid())
        return -1;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
}

// What a recording's log notes of its start: the instant of its
// "Timestamp" line (-1 without one) and, from its first "Date" line that
// reads as a local date and time, that reading and the instant that begins
// its line (-1 without one).
struct LoggedStart
{
    qint64 instant = -1;
    qint64 dateAt = -1;
    qint64 dateReading = -1;
};

// Only the log's beginning is read: the lines are among the first the
// recording writes. A line counts only whole: when its end lies within what
// was read, or the log ends with it.
LoggedStart loggedStart(const QString &log, QString *why, LogProof *proof)
{
    LoggedStart logged;
    QString error;
    int code = 0;
    const int fd = FileUtilities::openForReading(log, &error, &code);
    if (fd < 0) {
        // A pipe, a folder, another user's link, a file that cannot be
        // read: none is the log the recording made.
        *proof = code == ENOENT ? LogProof::Missing : LogProof::Replaced;
        no(why, error);
        return logged;
    }
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) {
        bytes.resize(kLogBytesRead);
        qint64 done = 0;
        bool ended = false;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            ended = n == 0;
            if (n <= 0)
                break;
            done += n;
        }
        if (done == bytes.size()) {
            // Whether the log ends right there: a byte more is asked for, not kept.
            char more = 0;
            ssize_t n = -1;
            do
                n = ::pread(fd, &more, 1, off_t(done));
            while (n < 0 && errno == EINTR);
            ended = n == 0;
        }
        bytes.truncate(done);
        if (!ended)
            bytes.truncate(bytes.lastIndexOf('\n') + 1);
    } else {
        *proof = LogProof::Replaced;
        no(why, QStringLiteral("the log %1 is another user's").arg(log));
    }
    ::close(fd);
    for (const QByteArray &line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() != 3)
            continue;
        bool ok = false;
        if (logged.instant < 0 && fields.at(1) == "Timestamp") {
            const qint64 ms = fields.at(2).toLongLong(&ok);
            if (ok && ms > 0)
                logged.instant = ms;
        } else if (logged.dateReading < 0 && fields.at(1) == "Date") {
            const qint64 at = fields.at(0).toLongLong(&ok);
            const qint64 reading = readingMs(fields.at(2));
            if (ok && at > 0 && reading >= 0) {
                logged.dateAt = at;
                logged.dateReading = reading;
            }
        }
    }
    if (logged.instant < 0 && why && why->isEmpty())
        *why = QStringLiteral("the log %1 notes no start").arg(log);
    return logged;
}

#ifdef Q_OS_LINUX

// A lease that another process's open breaks sends SIGIO to its holder,
// which ends a process by default: the program ignores it (it holds a lease
// only for the moments of a finish, and never waits for the signal).
void keepSigioHarmless()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        if (::sigaction(SIGIO, nullptr, &action) == 0 && action.sa_handler == SIG_DFL &&
            !(action.sa_flags & SA_SIGINFO)) {
            action.sa_handler = SIG_IGN;
            ::sigaction(SIGIO, &action, nullptr);
        }
    });
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
#endif

} // namespace

QString logOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".raw.bdf"), Qt::CaseInsensitive))
        return path.chopped(8) + QStringLiteral(".log");
    if (path.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive))
        return path.chopped(4) + QStringLiteral(".log");
    return QString();
}

bool isOwnRecording(int fd, const QString &path, const EdfLayout &layout, const EdfLib::Header &h, QString *why,
                    LogProof *logProof)
{
    LogProof ignored = LogProof::NotAsked;
    LogProof &proof = logProof ? *logProof : ignored;
    proof = LogProof::NotAsked;
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        return no(why, QStringLiteral("the file is another user's"));
    const bool raw = path.endsWith(QLatin1String(".raw.bdf"), Qt::CaseInsensitive);
    if (!raw && !path.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive))
        return no(why, QStringLiteral("not a name of the program's recordings"));
    if (h.filetype != (raw ? EDFLIB_FILETYPE_BDFPLUS : EDFLIB_FILETYPE_EDFPLUS) || layout.bdf != raw)
        return no(why, QStringLiteral("not a file type of the program's recordings"));
    if (h.datarecord_duration != EdfLib::kTimeUnitsPerSecond || h.edfsignals < 1 ||
        layout.signalCount - h.edfsignals < EDFWriter::kAnnotationSignals)
        return no(why, QStringLiteral("not the data records of the program's recordings"));
    const int digitalMin = raw ? EdfLib::kBdfDigitalMin : EdfLib::kEdfDigitalMin;
    const int digitalMax = raw ? EdfLib::kBdfDigitalMax : EdfLib::kEdfDigitalMax;
    for (int i = 0; i < h.edfsignals; ++i) {
        const edf_param_struct &s = h.signalparam[i];
        if (EdfLib::field(s.physdimension) != QLatin1String("uV") || s.dig_min != digitalMin ||
            s.dig_max != digitalMax || s.smp_in_datarecord != h.signalparam[0].smp_in_datarecord)
            return no(why, QStringLiteral("not the signals of the program's recordings"));
    }
    const QString log = logOf(path);
    const LoggedStart logged = loggedStart(log, why, &proof);
    if (logged.instant < 0)
        return false;
    // The recording's own clock, where the log tells it: its "Date" line is
    // the clock's reading at the start, taken with the "Timestamp" line.
    std::optional<qint64> offset;
    if (logged.dateReading >= 0) {
        offset = logged.dateReading - logged.dateAt;
        if (qAbs(logged.dateAt - logged.instant) > kStartToleranceMs || qAbs(*offset) > kMostOffsetMs)
            return no(why, QStringLiteral("the log %1 gives no local time of its start").arg(log));
    }
    for (const qint64 start : startInstants(h, offset)) {
        if (qAbs(start - logged.instant) <= kStartToleranceMs) {
            proof = LogProof::Proven;
            return true;
        }
    }
    proof = LogProof::OtherStart;
    return no(why, QStringLiteral("the log %1 is of another start").arg(log));
#else
    Q_UNUSED(fd)
    Q_UNUSED(path)
    Q_UNUSED(layout)
    Q_UNUSED(h)
    return no(why, QStringLiteral("not on this system"));
#endif
}

QList<qint64> startInstants(const EdfLib::Header &h, std::optional<qint64> offsetMs)
{
    const qint64 wall = wallMs(h);
    if (wall < 0)
        return {};
    if (offsetMs)
        return {wall - *offsetMs};
    // The offsets a day before and after: they differ only around a change
    // of the clock.
    QList<qint64> instants;
    for (const qint64 offset : {offsetAt(wall - 86400000), offsetAt(wall + 86400000)}) {
        if (!instants.contains(wall - offset))
            instants.append(wall - offset);
    }
    // Those at which the clock read the header's time; none for a time
    // that the clock skipped, which either offset may have meant.
    QList<qint64> read;
    for (const qint64 instant : std::as_const(instants)) {
        if (instant + offsetAt(instant) == wall)
            read.append(instant);
    }
    return read.isEmpty() ? instants : read;
}

bool sameRecording(const EdfLib::Header &a, const EdfLib::Header &b)
{
    // Two local times of one clock.
    const qint64 startA = wallMs(a);
    const qint64 startB = wallMs(b);
    if (startA < 0 || startB < 0 || qAbs(startA - startB) > kStartToleranceMs || a.edfsignals != b.edfsignals ||
        a.datarecord_duration != b.datarecord_duration)
        return false;
    for (int i = 0; i < a.edfsignals; ++i) {
        if (a.signalparam[i].smp_in_datarecord != b.signalparam[i].smp_in_datarecord ||
            std::strcmp(a.signalparam[i].label, b.signalparam[i].label) != 0)
            return false;
    }
    return true;
}

bool finish(int *fd, const QString &path, const EdfLayout &layout, qint64 records,
            const std::function<bool(const QString &)> &isRecorded, QString *why, Hold *hold)
{
    const auto keep = [why, hold](Hold what, const QString &text) {
        if (hold)
            *hold = what;
        return no(why, text);
    };
#ifdef Q_OS_LINUX
    if (records < 1 || records > EdfLayout::kMostRecordCount)
        return keep(Hold::Refused, QStringLiteral("%1 data records do not fit the header's count").arg(records));
    // Compared with the file as it was read, not merely as it is now: a
    // change since, even of bytes alone, leaves the file to a new read.
    const FileStamp &atRead = layout.stamp;
    const auto asRead = [&atRead](const struct stat &st) {
        return atRead.present && quint64(st.st_dev) == atRead.device && quint64(st.st_ino) == atRead.inode &&
               qint64(st.st_size) == atRead.size &&
               qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec) == atRead.modified &&
               S_ISREG(st.st_mode) && st.st_nlink >= 1;
    };
    const QString changed = QStringLiteral("the file was removed or changed since it was read");
    struct stat read {};
    if (::fstat(*fd, &read) != 0)
        return keep(Hold::Refused, FileUtilities::systemText(errno));
    if (!asRead(read) || qint64(read.st_size) != layout.fileBytes)
        return keep(Hold::Changed, changed);
    if (read.st_uid != ::geteuid() || !(read.st_mode & S_IWUSR))
        return keep(Hold::ReadOnly, QStringLiteral("the file is not writable by its owner"));
    // The lock first: asking it opens the file, which a lease would not let be.
    if (!isRecorded)
        return keep(Hold::Refused, QStringLiteral("nothing tells whether the file is being recorded"));
    if (isRecorded(path))
        return keep(Hold::Recorded, QStringLiteral("the file is being recorded"));
    const bool shared = FileUtilities::othersMayShare(*fd);

    // A descriptor of the same file that may write it takes the reading
    // one's place: then this program holds one descriptor of the file, and
    // a lease tells whether any other is open.
    const QByteArray name = QFile::encodeName(FileUtilities::descriptorPath(*fd));
    const int writable = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (writable < 0)
        return keep(Hold::Refused, FileUtilities::systemText(errno));
    struct stat again {};
    if (::fstat(writable, &again) != 0 || !sameFile(read, again) || ::dup3(writable, *fd, O_CLOEXEC) < 0) {
        const int error = errno;
        ::close(writable);
        return error ? keep(Hold::Refused, FileUtilities::systemText(error)) : keep(Hold::Changed, changed);
    }
    ::close(writable);

    keepSigioHarmless();
    bool leased = false;
    if (::fcntl(*fd, F_SETLEASE, F_WRLCK) == 0) {
        leased = true;
    } else if (errno == EAGAIN || errno == EBUSY) {
        return keep(Hold::OpenElsewhere, QStringLiteral("another program has the file open"));
    }
    Hold kept = Hold::None;
    QString reason;
    struct stat now {};
    if (::fstat(*fd, &now) != 0 || !asRead(now)) {
        kept = Hold::Changed;
        reason = changed;
    } else if (shared || !leased) {
        // Who writes it cannot be told here: it must have lain still.
        const qint64 modified = qint64(now.st_mtim.tv_sec) * 1000 + now.st_mtim.tv_nsec / 1000000;
        if (QDateTime::currentMSecsSinceEpoch() - modified < kQuietMs) {
            kept = Hold::NotStill;
            reason = QStringLiteral("the file changed less than %1 s ago, and whether another machine "
                                    "writes it cannot be told here")
                         .arg(kQuietMs / 1000);
        }
    }
    if (kept == Hold::None && !EdfLayout::finish(*fd, layout, records, &reason))
        kept = Hold::Refused;
    if (leased)
        ::fcntl(*fd, F_SETLEASE, F_UNLCK);
    if (kept != Hold::None)
        return keep(kept, reason);
    if (hold)
        *hold = Hold::None;
    return true;
#else
    Q_UNUSED(fd)
    Q_UNUSED(path)
    Q_UNUSED(layout)
    Q_UNUSED(records)
    Q_UNUSED(isRecorded)
    return keep(Hold::Refused, QStringLiteral("not on this system"));
#endif
}

} // namespace EdfRecordingFinish
