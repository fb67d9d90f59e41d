#pragma once
// An advisory lock of the system on a file, taken on an open file
// description (fcntl F_OFD_SETLK). Every process that asks sees it, whatever
// descriptor it asks through, and the kernel lets go of it when the
// descriptor is closed, also when the program dies: a crash leaves no lock
// behind.
//
// Two shapes of lock:
// - take(): a write lock on the whole file, the usual lock of a program that
//   keeps others off a file.
// - takeRecordingLock(): the lock a recording holds on its EDF file for as
//   long as it runs, so that any copy of the program knows the record is
//   being recorded. It is a write lock on one fixed byte range far beyond
//   the end of any file, a shape no other program takes: the locks that other
//   programs hold on a finished record (a backup's shared lock, an editor's
//   lock on a few bytes or on the whole file, the locks a file server takes
//   for its clients) never count as a recording, and a recording is found
//   only where a lock of exactly that range is held.

#include <QString>

#include <sys/types.h>

class FileLock
{
public:
    enum class Result
    {
        Taken,
        HeldElsewhere, // another holder has the lock; nothing was changed
        Failed         // the file could not be opened or locked (a lock of another shape
                       // is in the way, or the system keeps no locks there)
    };

    // The byte range of the recording's lock: a write lock on exactly these
    // bytes is what marks a file as being recorded.
    static constexpr off_t kRecordingLockStart = (off_t(1) << 62) + 0x52656364; // far past any file's end
    static constexpr off_t kRecordingLockLength = 19;

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens the file for writing (creating it with the usual permissions
    // when it is missing; an existing file keeps its content, and is opened
    // by the safe open: a regular file, never through another user's link)
    // and takes a write lock on the whole of it. Never waits. `error` gets the system's
    // text when it fails.
    Result take(const QString &path, QString *error = nullptr);
    // The same with the recording's lock. HeldElsewhere only when the lock
    // in the way is another recording's.
    Result takeRecordingLock(const QString &path, QString *error = nullptr);
    // The recording's lock on the file a recording made, given as its
    // descriptor's name (FileUtilities::descriptorPath): that file itself,
    // through a descriptor of the lock's own, whatever `path` (the record's
    // name, kept for path()) leads to. Nothing is made or removed.
    Result takeRecordingLockOnMade(const QString &madeFilePath, const QString &path, QString *error = nullptr);
    // Lets go of the lock and closes the descriptor.
    void release();
    // Lets go of the lock; the file is removed as well when this lock's take
    // created it and the path still names that file. For a start that failed
    // after the take: the file it made must not stay behind as a record.
    void releaseAndRemoveCreated();
    bool isHeld() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // Whether the recording's lock is held on the file at the path (the
    // user's own links and the superuser's followed, no other user's): by
    // another process, or by a FileLock of this one.
    static bool hasRecordingLock(const QString &path);
    // Whether a process other than this one holds the recording's lock on
    // the file at the path: held, and not by a FileLock of this process.
    static bool hasRecordingLockElsewhere(const QString &path);

private:
    Result takeRange(const QString &path, off_t start, off_t length, QString *error);
    Result lockOpenFile(int fd, bool created, const QString &path, off_t start, off_t length, QString *error);

    int m_fd = -1;
    bool m_created = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_path;
};
