#pragma once
// Locks that other programs take on a file (a backup reading it, an editor,
// a file server for its clients), for a LockHolder child to hold: none of
// them is the recording's lock.

#include "KrLockHolder.h"

#include "core/FileLock.h"

#include <QFile>
#include <QString>
#include <QTest>

#include <initializer_list>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace krtest {

enum class ForeignLock
{
    FcntlSharedByte,     // fcntl F_SETLK, a read lock on the first byte
    FcntlSharedWhole,    // fcntl F_SETLK, a read lock on the whole file
    FcntlExclusiveWhole, // fcntl F_SETLK, a write lock on the whole file
    OfdSharedWhole,      // fcntl F_OFD_SETLK, a read lock on the whole file
    LockfByte,           // lockf on the first byte
    LockfWhole,          // lockf from the start to the end, however the file grows
    FlockShared,
    FlockExclusive,
    WriteFromRecordingRange, // a write lock from the recording's range on to the end
    WriteLongerRange,        // a write lock on the recording's range and one byte more
    ReadRecordingRange       // a read lock on exactly the recording's range
};

// Whether the lock leaves the recording's range free, so that a recording
// can take its lock beside it (a lock on the whole file reaches past any
// end, shared or not).
inline bool leavesRecordingRangeFree(ForeignLock kind)
{
    switch (kind) {
    case ForeignLock::FcntlSharedWhole:
    case ForeignLock::OfdSharedWhole:
    case ForeignLock::FcntlExclusiveWhole:
    case ForeignLock::LockfWhole:
    case ForeignLock::WriteFromRecordingRange:
    case ForeignLock::WriteLongerRange:
    case ForeignLock::ReadRecordingRange:
        return false;
    default:
        return true;
    }
}

inline const char *describe(ForeignLock kind)
{
    switch (kind) {
    case ForeignLock::FcntlSharedByte:
        return "fcntl shared lock on one byte";
    case ForeignLock::FcntlSharedWhole:
        return "fcntl shared lock on the whole file";
    case ForeignLock::FcntlExclusiveWhole:
        return "fcntl exclusive lock on the whole file";
    case ForeignLock::OfdSharedWhole:
        return "open-file-description shared lock, whole file";
    case ForeignLock::LockfByte:
        return "lockf on one byte";
    case ForeignLock::LockfWhole:
        return "lockf on the whole file";
    case ForeignLock::FlockShared:
        return "flock shared";
    case ForeignLock::FlockExclusive:
        return "flock exclusive";
    case ForeignLock::WriteFromRecordingRange:
        return "write lock from the recording's range to the end";
    case ForeignLock::WriteLongerRange:
        return "write lock on the recording's range and a byte more";
    case ForeignLock::ReadRecordingRange:
        return "read lock on the recording's range";
    }
    return "";
}

// The column "kind" of a test table and a row for each lock.
inline void addForeignLockRows(std::initializer_list<ForeignLock> kinds)
{
    QTest::addColumn<int>("kind");
    for (ForeignLock kind : kinds)
        QTest::newRow(describe(kind)) << int(kind);
}

// Takes the lock in a LockHolder's child; the descriptor stays open there.
inline LockHolder::TakeLock foreignLock(ForeignLock kind, const QString &path)
{
    return [kind, path] {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        auto fcntlLock = [fd](int command, short type, off_t start, off_t length) {
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            lock.l_start = start;
            lock.l_len = length;
            return ::fcntl(fd, command, &lock) == 0;
        };
        const off_t start = FileLock::kRecordingLockStart;
        const off_t length = FileLock::kRecordingLockLength;
        switch (kind) {
        case ForeignLock::FcntlSharedByte:
            return fcntlLock(F_SETLK, F_RDLCK, 0, 1);
        case ForeignLock::FcntlSharedWhole:
            return fcntlLock(F_SETLK, F_RDLCK, 0, 0);
        case ForeignLock::FcntlExclusiveWhole:
            return fcntlLock(F_SETLK, F_WRLCK, 0, 0);
        case ForeignLock::OfdSharedWhole:
            return fcntlLock(F_OFD_SETLK, F_RDLCK, 0, 0);
        case ForeignLock::LockfByte:
            return ::lockf(fd, F_TLOCK, 1) == 0;
        case ForeignLock::LockfWhole:
            return ::lockf(fd, F_TLOCK, 0) == 0;
        case ForeignLock::FlockShared:
            return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        case ForeignLock::FlockExclusive:
            return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        case ForeignLock::WriteFromRecordingRange:
            return fcntlLock(F_OFD_SETLK, F_WRLCK, start, 0);
        case ForeignLock::WriteLongerRange:
            return fcntlLock(F_OFD_SETLK, F_WRLCK, start, length + 1);
        case ForeignLock::ReadRecordingRange:
            return fcntlLock(F_OFD_SETLK, F_RDLCK, start, length);
        }
        return false;
    };
}

} // namespace krtest
