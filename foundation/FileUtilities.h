#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// File extensions (lower case, without dot) for callers that sort files by kind.
inline const QStringList IMAGE_EXTENSIONS = {"jpg", "png", "jpeg", "bmp"};
inline const QStringList VIDEO_EXTENSIONS = {"avi", "mpg", "mpeg", "mp4", "mkv"};

// Static helpers for paths, folders, folder listings by file type, file sizes,
// removal and Base64 texts. Paths use "/"; folder paths produced here end with "/".
class FileUtilities
{
public:
    FileUtilities() = delete;

    static QString base64_encode(const QString &text);
    static QString base64_encode(const QByteArray &bytes);
    // Characters outside the Base64 alphabet are skipped.
    static QByteArray base64_decode(const QByteArray &base64);
    static QString base64_decode(const QString &base64);
    static QByteArray base64_decode_as_bytes(const QString &base64);
    // Turns "%2B", "%3D", "%2F" and "%2C" back into their characters, then decodes.
    static QString base64_decodeFromPercentEncoding(const QString &text);
    static QString base64_decodeFromPercentEncoding(const QByteArray &bytes);

    // Creates the folder tree of source below target and, when asked, copies the files
    // (existing files are not overwritten). Both must be clean absolute paths.
    static void CopyFolderStructure(const QString &source, const QString &target, bool copyFiles = false);

    // "\" becomes "/", and "/" is appended when missing; an empty path stays empty.
    static QString FolderSlash(const QString &path);
    // True when the folder exists or could be created with all missing parents.
    static bool createIfNotExists(const QString &folder);

    // Subfolders, each ending in "/", sorted by name ignoring case, depth first.
    static QList<QString> GetSubfolders(const QString &folder, bool fullPaths = false, bool recursive = false);
    static QList<QString> getFilesOfType(const QString &folder, const QString &type, bool recursive = false,
                                         bool fullPaths = false);
    static QList<QString> getFilesOfTypes(const QString &folder, const QList<QString> &types, bool recursive = false,
                                          bool fullPaths = false);

    static QString filename(const QString &path, bool withExtension = true);
    static QString filetype(const QString &path);
    // "1000 B", "1.50 KB", "1.00 MB", ...; "" when no file exists at the path.
    static QString filesizeNice(const QString &path);
    static bool removeFile(const QString &path);
    // Replaces the suffix at the end of the path; a path without suffix gives "".
    static QString replaceFileSuffix(const QString &path, const QString &newSuffix);
    // False for empty names, "." and "..", control characters and / \ : * ? < > ".
    static bool acceptableFileName(const QString &name);
    // Removes the folder with its contents and, unless leaveRemoved, creates it again
    // empty. Refuses empty, relative, root and home folders (and folders holding home).
    static bool clearFolder(const QString &folder, bool leaveRemoved = false);
    static qint64 filesize(const QString &path);
    // Replaces the file at `path` with `bytes` in one step, by the rules of
    // StagedFile: a temporary file beside it takes its place only when every
    // byte was written and synced. On failure the old file stays as it was and
    // `error` (when given) gets the reason.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // The same for the writer that holds the file (a recording writing one
    // of its own files), which the write guard does not ask.
    static bool writeHeldFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // Writes all `size` bytes to a file opened unbuffered, as many writes as
    // it takes; false at the first write that stores nothing (the file's
    // error then says why). A write that stops short (a full disk, a
    // file-size limit) is followed by one that fails with the system's reason.
    static bool writeWhole(QFileDevice &file, const char *data, qint64 size);
    // The system's text for an error number that only a failed write gives
    // (no space left, a file-size limit, a quota, an I/O error, a read-only
    // file system); empty for any other number. For libraries that report a
    // failed write without its reason: clear errno before the call and pass
    // what it holds after it.
    static QString writeFailureText(int code);
    // The system's reason for refusing a file of that many bytes in the
    // folder (a full disk, a file-size limit, a quota): a hidden temporary
    // file is written there to that size and removed. Empty when it could be
    // written. For a file that a library cut short without saying why: the
    // size it was cut at, plus one.
    static QString refusalOfSize(const QString &folder, qint64 bytes);
    // Keeps the bytes of a file that could not be read in full before anything
    // writes over it: a copy beside it named "<name>.damaged", or
    // "<name>.damaged.2", ".3", ... when such copies exist already. Returns
    // the copy's path, or an empty string (with `error` when given) when no
    // copy could be written.
    // The copy is no more readable than the file.
    static QString keepDamagedCopy(const QString &path, QString *error = nullptr);

    // The longest file name, in bytes, that the folder takes.
    static qsizetype nameLimit(const QString &folder);
    // A form of a file name that leaves `room` bytes free within the folder's
    // limit: as much of the name as fits (never a character cut in two), "~"
    // and eight hexadecimal digits of a hash of the whole name, so that long
    // names that begin alike stay apart.
    static QString shortenedName(const QString &folder, const QString &name, qsizetype room);

    // The file that a write to the path replaces: the end of a chain of
    // symbolic links (which need not exist yet), else the path itself;
    // absolute and clean. Empty when the links lead nowhere (a loop).
    static QString writeDestination(const QString &path);
    // Whether the file at the path is protected from writes: it has no write
    // permission at all (also for the superuser, who could write it anyway),
    // or the system refuses to write it (immutable, read-only file system).
    // False when no file is there. `reason` (when given) says why.
    static bool isWriteProtected(const QString &path, QString *reason = nullptr);

    // Asked by every staged write before it begins and before it replaces a
    // file: a text saying why the file must not be written now, or an empty
    // text. It is given the path as the writer named it and, when that is a
    // symbolic link, the file the link leads to as well. The program sets it
    // at start; without one, any file may be written. Main thread only.
    using WriteGuard = std::function<QString(const QString &path)>;
    static void setWriteGuard(WriteGuard guard);
    // What the guard says of a path (and of the file a link there leads to).
    static QString writeRefusal(const QString &path);

private:
    static bool writeStaged(const QString &path, const QByteArray &bytes, int newFileMode, bool held,
                            QString *error);
};

// A file that a library writes to a path of its own, which takes the target's
// place only when the caller found it complete. It is how the program writes
// every file it replaces:
//   - the temporary file lies beside the file it replaces, hidden, its name
//     within the system's limit however long the target's name is
//     (".<name>.<n>.part", or a shortened name with a hash of the full one);
//     it is created at once, readable by its owner only while it is written;
//   - through a symbolic link the link's target is written and the link
//     stays;
//   - a file that is write-protected (see FileUtilities::isWriteProtected),
//     or that the write guard refuses, is not replaced;
//   - commit() syncs the file, gives it the replaced file's permission bits
//     (and owner and group where the system allows), renames it in one step
//     and syncs the folder; a new file gets the permissions the system gives
//     new files (or those asked for);
//   - the temporary file is held locked (flock) by its writer until it is
//     committed or discarded; the temporary files of earlier writes of the
//     same target that no writer holds any more (a killed process) are
//     removed when a new one begins.
// Unless committed, the temporary file is removed when the object ends.
class StagedFile
{
public:
    // Whose write it is: one that may be refused by the write guard, or that
    // of the writer holding the file (a recording finishing its own file),
    // which the guard does not ask.
    enum class Writer
    {
        Guarded,
        Holder
    };
    // `newFileMode`: the permission bits of the file when none is replaced;
    // -1 for the system's default for new files.
    explicit StagedFile(const QString &target, int newFileMode = -1, Writer writer = Writer::Guarded);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // The path as given.
    QString target() const { return m_target; }
    // The file that is replaced: a link's target, else the target.
    QString destination() const { return m_destination; }
    // Where the library writes; empty when no temporary file could be made.
    QString path() const { return m_path; }
    // Whether the temporary file is there to be written; otherwise error()
    // says why: the folder takes no new files (named, with the system's
    // reason), the file is write-protected, or the guard refuses it.
    bool isReady() const { return !m_path.isEmpty(); }
    QString error() const { return m_error; }
    // Replaces the destination with the temporary file in one step (see
    // above). On failure the destination is as it was, the temporary file is
    // removed and `error` (when given) says why.
    bool commit(QString *error = nullptr);
    // Removes the temporary file; the target stays as it was.
    void discard();

    // A free hidden name beside the target, within the system's limit for
    // names (nothing is created).
    static QString freePathBeside(const QString &target);
    // Removes what interrupted writes of the target left beside it: the
    // temporary files that no writer holds locked (writes still going on, in
    // this program or another, hold theirs), and that this user may open.
    static void removeLeftovers(const QString &target);
    // The descriptor that holds the temporary file locked while it is
    // written, or -1. A duplicate of it (dup) keeps the file locked after
    // commit(), under the destination's name.
    int lockHandle() const { return m_lock; }
    // The first part of the temporary names of the target's writes: the
    // folder, "/." and the name, or a shortened one with a hash.
    static QString stagingPrefix(const QString &target);

    // Renames `from` over `to` in one step and syncs the folder, for writes
    // that stage a file of their own; false with the system's reason. Calls
    // the hook below as commit() does.
    static bool renameOver(const QString &from, const QString &to, QString *error = nullptr);

    // For tests: called in commit() and renameOver() just before the rename, with the
    // temporary file and the destination.
    using RenameHook = std::function<void(const QString &staged, const QString &destination)>;
    static void setBeforeRenameHook(RenameHook hook);

private:
    QString m_target;
    QString m_destination;
    QString m_path;
    QString m_error;
    int m_newFileMode = -1;
    Writer m_writer = Writer::Guarded;
    bool m_done = false;
    int m_lock = -1;

    void releaseLock();
};

class ImageUtilities
{
public:
    ImageUtilities() = delete;
    // An image of that size and format filled with the colour; null for a zero size.
    static QImage cleanImage(unsigned int width, unsigned int height, const QColor &color,
                             QImage::Format format = QImage::Format_ARGB32);
};
