#include "records/edf/EdfLiveFile.h"

#include "foundation/FileUtilities.h"
#include "foundation/MadeFileRemoval.h"
#include "records/edf/EdfLib.h"

#include <QDebug>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTalEnd = 0x14;
constexpr char kDurationMark = 0x15;
constexpr long long kUnitsPerSecond = 1000 * EdfLib::kAnnotationUnitsPerMs;

bool preadWhole(int fd, char *to, qint64 size, qint64 offset)
{
    return EdfLayout::readAt(fd, offset, to, size);
}

// All `size` bytes at `offset` through pwrite, as many calls as it takes.
bool pwriteWhole(int fd, const char *from, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, from + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray seconds(long long units)
{
    QByteArray text = QByteArray::number(units / kUnitsPerSecond);
    if (units % kUnitsPerSecond)
        text += '.' + QByteArray::number(units % kUnitsPerSecond).rightJustified(4, '0');
    return text;
}

// The fraction of a second of a record's time ("+0.1230000"), in units of
// 100 us; false when the text is no such time.
bool fractionOfTime(const QByteArray &time, long long *units)
{
    if (time.size() < 2 || time.at(0) != '+')
        return false;
    const qsizetype dot = time.indexOf('.');
    QByteArray fraction = dot < 0 ? QByteArray() : time.mid(dot + 1);
    fraction = fraction.leftJustified(4, '0', true);
    bool ok = true;
    *units = fraction.toLongLong(&ok);
    return ok && *units >= 0;
}

} // namespace

bool EdfLiveFile::readWhole(int fd, char *to, qint64 size, qint64 offset)
{
    return preadWhole(fd, to, size, offset);
}

bool EdfLiveFile::writeWhole(int fd, const char *from, qint64 size, qint64 offset)
{
    return pwriteWhole(fd, from, size, offset);
}

EdfLiveFile::~EdfLiveFile()
{
    close();
}

bool EdfLiveFile::create(const QString &path, QString *reason, int *code)
{
    close();
    int error = 0;
    const auto fail = [&](const QString &why, int number) {
        *reason = why;
        if (code)
            *code = number;
        close();
        return false;
    };
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    QString why;
    m_folder = FileUtilities::openFolder(folder, &why, &error);
    if (m_folder < 0)
        return fail(why, error);
    m_name = QFile::encodeName(path.mid(slash + 1));
    m_path = path;
    // A new file of its own: nothing that stands at the name is opened or
    // followed, not even the user's own link.
    m_fd = FileUtilities::openForWriting(path, O_RDWR | O_CREAT | O_EXCL, &why, &error);
    if (m_fd < 0)
        return fail(why, error);
    struct stat made {};
    if (::fstat(m_fd, &made) != 0)
        return fail(FileUtilities::systemText(errno), errno);
    m_device = made.st_dev;
    m_inode = made.st_ino;
    // Made in the folder held: every later look at the name is a look into it.
    if (!isAtItsName())
        return fail(FileUtilities::systemText(EEXIST), EEXIST);
    m_live = true;
    m_layoutKnown = false;
    return true;
}

QString EdfLiveFile::descriptorPath() const
{
    return FileUtilities::descriptorPath(m_fd);
}

bool EdfLiveFile::isAtItsName() const
{
    struct stat named {};
    return m_fd >= 0 && m_folder >= 0 &&
           ::fstatat(m_folder, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == m_device &&
           named.st_ino == m_inode;
}

void EdfLiveFile::removeMade()
{
    MadeFileRemoval::remove(m_folder, m_name, m_fd);
}

void EdfLiveFile::stopUpdates()
{
    waitForUpdate();
    m_live = false;
    m_refused = false;
}

void EdfLiveFile::close()
{
    waitForUpdate();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
    m_fd = -1;
    m_folder = -1;
    m_name.clear();
    m_path.clear();
    m_device = 0;
    m_inode = 0;
    m_live = false;
    m_layoutKnown = false;
    m_refused = false;
}

// The header the library wrote with the first data record: where the
// annotation signals lie in a data record (they follow the data signals),
// and the start's fraction of a second, which the library adds to every
// onset it writes (the first record's time holds it).
bool EdfLiveFile::learnLayout()
{
    if (m_layoutKnown)
        return true;
    if (m_fd < 0)
        return false;
    QFile file;
    if (!file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    EdfLayout layout;
    if (!EdfLayout::read(file, &layout) || layout.wholeRecords() < 1)
        return false;
    if (!file.seek(256))
        return false;
    const QByteArray labels = file.read(qint64(EdfLib::kLabelBytes) * layout.signalCount);
    if (labels.size() < qint64(EdfLib::kLabelBytes) * layout.signalCount)
        return false;
    const QByteArray annotationLabel = layout.bdf ? QByteArray("BDF Annotations ") : QByteArray("EDF Annotations ");
    const int bytesPerSample = layout.bdf ? 3 : 2;
    qint64 offset = 0;
    int first = -1;
    for (int i = 0; i < layout.signalCount; ++i) {
        const bool annotations = labels.mid(qsizetype(EdfLib::kLabelBytes) * i, EdfLib::kLabelBytes) == annotationLabel;
        const int bytes = layout.samplesPerRecord.at(i) * bytesPerSample;
        if (annotations && first < 0) {
            first = i;
            m_annotationOffset = offset;
            m_annotationBytes = bytes;
        } else if (first >= 0 && (!annotations || bytes != m_annotationBytes)) {
            return false; // not the library's layout: nothing is written into it
        }
        offset += bytes;
    }
    if (first < 0)
        return false;
    QByteArray time(m_annotationBytes, '\0');
    if (!preadWhole(m_fd, time.data(), time.size(), layout.headerBytes + m_annotationOffset))
        return false;
    const qsizetype end = time.indexOf(kTalEnd);
    if (end < 0 || !fractionOfTime(time.left(end), &m_startOffset))
        return false;
    m_layout = layout;
    m_annotationSignals = layout.signalCount - first;
    m_layoutKnown = true;
    return true;
}

int EdfLiveFile::annotationSignals()
{
    return learnLayout() ? m_annotationSignals : 0;
}

QByteArray EdfLiveFile::annotationText(long long onset, long long duration, const QByteArray &text)
{
    QByteArray tal = (onset < 0 ? "-" : "+") + seconds(std::llabs(onset));
    if (duration >= 0)
        tal += kDurationMark + seconds(duration);
    tal += kTalEnd;
    for (char c : text)
        tal += static_cast<unsigned char>(c) < 0x20 ? '.' : c;
    tal += kTalEnd;
    return tal;
}

bool EdfLiveFile::writeAnnotation(qint64 record, int slot, long long onset, long long duration,
                                  const QByteArray &text)
{
    if (!learnLayout() || slot < 0 || slot >= m_annotationSignals || record < 0)
        return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || m_layout.headerBytes + (record + 1) * m_layout.recordBytes > qint64(st.st_size))
        return false;
    const qint64 at = m_layout.headerBytes + record * m_layout.recordBytes + m_annotationOffset +
                      qint64(slot) * m_annotationBytes;
    QByteArray current(m_annotationBytes, '\0');
    if (!preadWhole(m_fd, current.data(), current.size(), at))
        return false;
    // The record's time (its TAL ends with a zero byte) stands first in its
    // first annotation signal; the rest of the signal must be free.
    qsizetype used = 0;
    if (slot == 0) {
        used = current.indexOf('\0');
        if (used <= 0)
            return false;
        ++used;
    }
    for (qsizetype i = used; i < current.size(); ++i) {
        if (current.at(i) != '\0')
            return false;
    }
    const QByteArray tal = annotationText(onset + m_startOffset, duration, text);
    // A zero byte must stay after it to end it.
    if (used + tal.size() >= current.size())
        return false;
    return pwriteWhole(m_fd, tal.constData(), tal.size(), at + used);
}

bool EdfLiveFile::mayWrite()
{
    waitForUpdate();
    char version[8];
    return m_fd >= 0 && preadWhole(m_fd, version, sizeof version, 0) &&
           pwriteWhole(m_fd, version, sizeof version, 0);
}

bool EdfLiveFile::updateRecordCount(qint64 records)
{
    if (m_fd < 0 || !m_live)
        return false;
    if (m_update.valid()) {
        if (m_update.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        m_update.get();
    }
    const int fd = m_fd;
    std::atomic<bool> *refused = &m_refused;
    // On a thread of its own: the sync waits for the disk. The debug output
    // is the only report (the next update tries again).
    auto update = [fd, records, refused] {
        // The count never names data that a power cut could still take
        // away: after a failed write-back (an I/O error, a full disk) it
        // stays as it was. A file system that offers no sync gets it all
        // the same.
        if (::fdatasync(fd) != 0) {
            const int code = errno;
            if (code == EIO || code == ENOSPC || code == EDQUOT) {
                qWarning() << "EDFWriter: the record file cannot be synced -" << FileUtilities::systemText(code);
                return;
            }
        }
        const QByteArray field = QByteArray::number(records).leftJustified(EdfLayout::kRecordCountBytes, ' ', true);
        if (!pwriteWhole(fd, field.constData(), field.size(), EdfLayout::kRecordCountOffset)) {
            qWarning() << "EDFWriter: the record count cannot be written -" << FileUtilities::systemText(errno);
            *refused = true;
        }
    };
    try {
        m_update = std::async(std::launch::async, update);
    } catch (const std::system_error &) {
        update(); // no thread to be had: the caller waits for it this once
    }
    return true;
}

void EdfLiveFile::waitForUpdate()
{
    if (m_update.valid())
        m_update.get();
}
