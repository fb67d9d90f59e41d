#pragma once
// An advisory lock of the system on a file: a write lock on the whole file,
// taken on an open file description (fcntl F_OFD_SETLK). Every process that
// asks sees it, whatever descriptor it asks through, and the kernel lets go
// of it when the descriptor is closed, also when the program dies: a crash
// leaves no lock behind.
//
// A recording holds one on its EDF file for as long as it runs, so that any
// copy of the program knows the record is being recorded; the program holds
// one on a file of its data folder, so that a second copy does not start on
// the same folder.

#include <QString>

#include <sys/types.h>

class FileLock
{
public:
    enum class Result
    {
        Taken,
        HeldElsewhere, // another holder has the file locked; nothing was changed
        Failed         // the file could not be opened or the system keeps no locks there
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens the file for writing (creating it with the usual permissions
    // when it is missing; an existing file keeps its content) and locks it.
    // Never waits. `error` gets the system's text when it fails.
    Result take(const QString &path, QString *error = nullptr);
    // Lets go of the lock and closes the descriptor.
    void release();
    bool isHeld() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // Whether the path still names the locked file (the same device and
    // inode): false once another program removed it, moved it away or put
    // another file in its place.
    bool isFileAt(const QString &path) const;

    // Whether some lock is held on the file at the path (symbolic links
    // followed): by another process, or by a FileLock of this one.
    static bool isLocked(const QString &path);
    // Whether a process other than this one holds a lock on the file at the
    // path: locked, and not by a FileLock of this process.
    static bool isLockedElsewhere(const QString &path);

private:
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_path;
};
