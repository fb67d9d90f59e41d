#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What tells the file at a path apart from the file that was there before:
// its device and inode (a file replaced by a rename is another inode), its
// size and the time of its last change of data, to the nanosecond, and when
// asked for, a digest of its bytes. Taken when a program reads or writes a
// file, it shows later whether another program has written, replaced or
// created the file since.
struct FileStamp
{
    bool taken = false;   // the stamp was taken at all
    bool present = false; // a file was at the path (a link's target)
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    quint32 owner = 0;   // the file's owner
    QByteArray digest;   // SHA-256 of the bytes, when taken with them

    // The most bytes a settings file or a record's sidecar may hold, far
    // above any real one (the sidecar of a week-long record holds about
    // 10 MB): 32 MiB.
    static constexpr qint64 kMostSettingsBytes = qint64(32) << 20;

    // The stamp of the file at the path now (through symbolic links); with
    // `withDigest`, the file is read for the digest of its bytes as read()
    // reads it (at most kMostSettingsBytes): one that read() refuses gets no
    // digest.
    static FileStamp of(const QString &path, bool withDigest = false);
    // The stamp of the open file `fd` itself, whatever its name leads to by
    // now: for a writer that stamps the file it wrote before it takes its
    // name. Not present when the descriptor cannot be asked.
    static FileStamp ofOpenFile(int fd);

    // Reads the regular file at the path with one descriptor and one pass,
    // opened as FileUtilities::openForReading() opens it (through the user's
    // own links and the superuser's; another user's link is not
    // followed, and its reason names it): at most `limit` bytes into `bytes` (when
    // given), digested as they are read, and stamped as the descriptor shows
    // the file before the read, with that digest (`stamp`, when given). A
    // file larger than `limit`, or one of a file system that the system
    // makes up as it is read (/proc, /sys and their like) rather than keeps
    // on a disk, is refused at once: nothing of it is read. A pipe or a
    // device is refused, never waited on. False with the reason in `error`;
    // then `stamp` still tells whether a file is at the path, and `refused`
    // (when given) whether it was refused for its size or its file system
    // (rather than the system refusing to read it).
    static bool read(const QString &path, qint64 limit, QByteArray *bytes, FileStamp *stamp,
                     QString *error = nullptr, bool *refused = nullptr);

    // The same file: the same device and inode, or both absent.
    bool sameFile(const FileStamp &other) const
    {
        return present == other.present && (!present || (device == other.device && inode == other.inode));
    }
    // The same file with the same data as far as the system tells.
    bool operator==(const FileStamp &other) const
    {
        return sameFile(other) && (!present || (size == other.size && modified == other.modified));
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }

    // The SHA-256 digest of the bytes of the regular file at the path,
    // however large (a record); empty when there is none or it cannot be
    // read whole. Opened as read() opens a file (never waiting on it, never
    // through another user's link); a file the
    // system makes up as it is read (/proc, /sys) gets none and is not read.
    static QByteArray digestOf(const QString &path);
    // The same of the open file `fd` itself, from its start, whatever its
    // name leads to by now; the descriptor's offset is left where it was.
    static QByteArray digestOfOpenFile(int fd);

    // Whether the file at the path still holds what was stamped: it is the
    // same file, unchanged, or (when the digest was taken) whatever file is
    // there now holds the same bytes.
    bool matches(const QString &path) const;
    // The file at the path now, when it still holds what was stamped (as
    // matches() tells): its stamp, from the same look as that check, so
    // that a writer replaces the very file found unchanged and no other
    // that takes the name afterwards. Taken but not present when no file
    // is at the path; not taken when another file (or other bytes) stands
    // there.
    FileStamp matchingFile(const QString &path) const;
};
