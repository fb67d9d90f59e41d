#pragma once

#include <QString>

// One copy of the program at a time works on a data folder. The copy that
// works on it holds a lock of the system on the folder itself (flock on a
// descriptor of the folder, opened read-only): it needs no write access to
// anything and no file that could be removed, and the kernel lets go of it
// when the program ends or dies. While the data folder does not exist (a
// home where it cannot be made), the nearest folder above it that exists
// is locked in its place.
//
// While its main window is open, the copy also holds a shared lock on one
// byte of the same folder, so that another start can tell a copy that the
// user sees from one that is still starting or already ending.
class DataFolderGuard
{
public:
    enum class Result
    {
        Taken,
        HeldElsewhere, // another copy holds the folder
        NoLock         // no lock can be had here (no access to the folder, a file system without locks)
    };

    DataFolderGuard() = default;
    ~DataFolderGuard();
    DataFolderGuard(const DataFolderGuard &) = delete;
    DataFolderGuard &operator=(const DataFolderGuard &) = delete;

    // Locks the folder that stands for the data folder; never waits. Taking
    // it again after HeldElsewhere tries once more. `error` gets the
    // system's text for NoLock.
    Result take(const QString &dataFolder, QString *error = nullptr);
    bool isHeld() const { return m_held; }
    // The folder locked (or asked for): the data folder or the nearest one
    // above it that exists. Empty before take().
    QString lockedFolder() const { return m_folder; }

    // After HeldElsewhere: whether the copy that holds the folder has its
    // main window open.
    bool windowOpenElsewhere() const;

    // Tells other starts whether this copy's main window is open.
    void setWindowOpen(bool open);
    // The guard of this copy of the program: the last one that took its
    // folder, while it lives.
    static DataFolderGuard *current();

private:
    void close();

    int m_fd = -1;
    bool m_held = false;
    bool m_windowOpen = false;
    QString m_folder;
};
