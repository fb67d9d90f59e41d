#pragma once
// A file of a recording that the recording made itself and writes for as
// long as it runs: its log, its pulse-range file, its text data file, its
// computed-values table.
//
// The file is made new (nothing may stand at its name, not even the user's
// own link, which is never followed) right in the folder that the recording
// holds (the one its EDF file was made in), which is held open beside it,
// and its descriptor is kept until the stop:
// the name is never opened again. Before every write the name is looked up
// in that folder (not followed): once it no longer names the file made (the
// file was removed, moved away, or another file, a link or a pipe was put
// in its place), nothing more is written, whatever stands there now, and
// the file counts as replaced for the rest of the recording.
//
// Lines are appended whole: a write that stops short (a full disk, a
// file-size limit) is taken back, so the file keeps the whole lines it had.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class RecordOwnFile
{
public:
    enum class Write
    {
        Written,
        Failed,  // the bytes could not be written (the reason says why); the file keeps whole lines
        Replaced // the name no longer names the file made; nothing was written
    };

    RecordOwnFile() = default;
    ~RecordOwnFile();
    RecordOwnFile(const RecordOwnFile &) = delete;
    RecordOwnFile &operator=(const RecordOwnFile &) = delete;

    // Makes the file `path` names in the folder open as `folderFd` (its
    // name there is the path's last name) and keeps it open: `access` is
    // O_WRONLY (lines appended) or O_RDWR (a file also read and written in
    // place). An open file is closed first. False when it cannot be made;
    // then reason() says why (another file standing at the name included,
    // see nameTaken()).
    bool create(int folderFd, const QString &path, int access);
    // The last create() failed because something stood at the name.
    bool nameTaken() const { return m_nameTaken; }
    // Removes the file made from its name, only as that file (see
    // MadeFileRemoval), and closes it: for a start that goes to another
    // name, or a file that holds nothing.
    void removeMade();
    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // The descriptor's own name ("/proc/self/fd/<n>"), for a library that
    // opens by path: it opens the file made, whatever stands at the name.
    // Empty while no file is open.
    QString descriptorPath() const;
    // Why the file could not be made or the last write failed, in words for
    // the user (the safe open's own words name the path).
    QString reason() const { return m_reason; }

    // Whether the name still names the file made (checked now). Once false,
    // false for good: a file put back at the name is not taken again.
    bool isAtItsName();
    bool wasReplaced() const { return m_replaced; }
    // Whether any bytes were appended since it was made.
    bool wasWritten() const { return m_written; }

    // Appends the bytes whole (see above).
    Write append(const QByteArray &bytes);

    // Closes the file and the folder; the path is kept.
    void close();

private:
    int m_fd = -1;
    int m_folder = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QByteArray m_name; // the file's name in m_folder
    QString m_path;
    QString m_reason;
    bool m_replaced = false;
    bool m_nameTaken = false;
    bool m_written = false;
};
