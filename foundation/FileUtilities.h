#pragma once

#include "foundation/StagedFile.h"

#include <QByteArray>
#include <QColor>
#include <QFileDevice>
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
    // (existing files are not overwritten; see FileCopy). Both must be clean absolute paths.
    static void CopyFolderStructure(const QString &source, const QString &target, bool copyFiles = false);

    // "\" becomes "/", and "/" is appended when missing; an empty path stays empty.
    static QString FolderSlash(const QString &path);
    // True when the folder exists or could be created with all missing parents.
    static bool createIfNotExists(const QString &folder);

    // Subfolders, each ending in "/", sorted by name ignoring case, depth first.
    // These listings, and the copy above, leave out another user's links
    // (see linkTrusted()).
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
    // What a whole-file write needs to know beyond the bytes.
    struct WriteOptions
    {
        // The file that a new file is made for (a record, for its sidecar):
        // a new file is no more readable than that one
        // (FileAccess::forNewFile); a file it replaces keeps its own access.
        QString madeFor;
        // The file as the writer last read or wrote it: another program's
        // file written, replaced or created since is not written over (see
        // StagedFile::commit). Not taken: not checked.
        FileStamp unchangedSince;
    };
    // Replaces the file at `path` with `bytes` in one step, by the rules of
    // StagedFile: a temporary file beside it takes its place only when every
    // byte was written and synced. On failure the old file stays as it was and
    // `error` (when given) gets the reason; `changedMeanwhile` (when given)
    // tells whether the reason is another program's change of the file.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                                    const WriteOptions &options, bool *changedMeanwhile = nullptr);
    // The same for the writer that holds the file (a recording writing one
    // of its own files), which the write guard does not ask.
    static bool writeHeldFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // Writes `bytes` whole into the staged file's temporary file, without
    // committing it: for a caller that replaces several files together.
    // False, with the reason, when the staged file is not ready or the bytes
    // cannot be written.
    static bool writeTemporary(const StagedFile &staged, const QByteArray &bytes, QString *error = nullptr);
    // Reads the whole settings file (or sidecar) at the path into `bytes`,
    // as FileStamp::read() reads it: a regular file only (a pipe or a device
    // planted at the path is refused, never waited on), of at most
    // FileStamp::kMostSettingsBytes, kept on a disk; false, with the reason
    // in `error`, when it cannot be read.
    static bool readWholeFile(const QString &path, QByteArray *bytes, QString *error = nullptr);
    // Writes all `size` bytes to a file opened unbuffered, as many writes as
    // it takes; false at the first write that stores nothing (the file's
    // error then says why). A write that stops short (a full disk, a
    // file-size limit) is followed by one that fails with the system's reason.
    static bool writeWhole(QFileDevice &file, const char *data, qint64 size);
    // The same through a descriptor, with the system's error number in errno
    // when it fails (EIO when the system wrote nothing).
    static bool writeWhole(int fd, const QByteArray &bytes);
    // What an error number means, in the program's language: the errors a
    // user meets with files (no permission, a full disk, a read-only disk, a
    // missing name, ...) in the program's words, translated; the system's
    // text for any other. Zero or a negative number (no error number) gives
    // "Unknown error", whatever errno holds.
    static QString systemText(int code);
    // The reason a file's last operation failed, in the user's language: the
    // file's errorString(), in the program's words where it is the system's
    // text for one of the errors systemText() words itself.
    static QString systemText(const QFileDevice &file);
    // A name of the file open at the descriptor that no one can replace
    // ("/proc/self/fd/<n>"), for libraries that take a path; empty for none.
    static QString descriptorPath(int fd);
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
    // The copy is no more readable than the file: it gets the file's
    // permission bits (without execution), group and access control list.
    // With `read` taken (the file as its reader read it), only that very
    // file is copied: another put at the name since is not, and the copy
    // is refused with the reason.
    static QString keepDamagedCopy(const QString &path, QString *error = nullptr, const FileStamp &read = FileStamp());

    // The longest file name, in bytes, that the folder takes.
    static qsizetype nameLimit(const QString &folder);
    // A form of a file name that leaves `room` bytes free within the folder's
    // limit: as much of the name as fits (never a character cut in two), "~"
    // and eight hexadecimal digits of a hash of the whole name, so that long
    // names that begin alike stay apart.
    static QString shortenedName(const QString &folder, const QString &name, qsizetype room);

    // The file that a write to the path replaces, found as the system finds
    // it: every symbolic link on the way is followed, one at a time, and a
    // ".." is taken after the link before it was followed (as realpath
    // does); the last name need not exist yet, and a link may lead to a file
    // that does not exist yet in a folder that does. Absolute and free of
    // links. Empty when the path leads nowhere: then `code` (when given)
    // gets the system's error number (ENOENT for a missing folder, ELOOP
    // for a loop of links, ENOTDIR, EACCES, EISDIR for a path that ends in
    // "/", kUntrustedLink for a link on the way that is not followed, see
    // below) and `where` (when given) the folder at which it stopped (the
    // missing one, the link).
    // A symbolic link that another user (not the superuser) owns is not
    // followed for a write of this user's data, whatever folder it lies in:
    // as the last name, the link itself is the file replaced (the result
    // names it); on the way to it, the path leads nowhere.
    static QString writeDestination(const QString &path, int *code = nullptr, QString *where = nullptr);
    static constexpr int kUntrustedLink = -1;
    // Whether a symbolic link owned by `linkOwner` is followed: only the
    // user's own links and the superuser's are. Who may write the link's
    // folder does not matter: another user's folder is hers to fill with
    // links of her own.
    static bool linkTrusted(unsigned linkOwner);
    // Opens the file at the path for reading as one that others may have put
    // there: never waiting on it (a pipe or a device is refused at once, as is
    // a file that another program holds a lease on), and never through a
    // symbolic link that writeDestination() would not follow (another user's
    // link), neither on the way nor as the last
    // name; the user's own links and the superuser's are followed as ever.
    // Only a regular file is opened. The descriptor (close-on-exec, reads
    // that wait for the disk as usual), or -1 with the reason, naming the
    // path, in `error` and the system's error number in `code`
    // (kUntrustedLink for a link not followed, EISDIR for a folder, EINVAL
    // for anything else that is no regular file; the reason then is
    // notAFileReason()'s).
    static int openForReading(const QString &path, QString *error = nullptr, int *code = nullptr);
    // What openForReading() answers at the path now, for the words about a
    // file that was not read: 0 where it opens the file (closed again at
    // once), else its error number. `link` (when given) gets, with
    // kUntrustedLink, the link that was not followed: the name itself or
    // one on the way to it, wherever in a chain of links it stands.
    static int readingAnswer(const QString &path, QString *link = nullptr);
    // Opens the file at the path for writing by the same rules: a regular
    // file only (a pipe, a device, a socket is refused at once, never waited
    // on), never through another user's link, neither on the way nor as the
    // last name. `flags`: O_WRONLY or O_RDWR, with O_APPEND, O_CREAT (a new
    // file as the system makes it), O_EXCL with O_CREAT (a new file of its
    // own: nothing may stand at the name, not even the user's own link,
    // which is never followed; only the folder is walked) and O_TRUNC
    // (emptied once it is known to be a regular file) as asked. For writes into a file in place (a
    // recording's log, a file the program appends to); a file replaced whole
    // is a StagedFile. A descriptor's own name ("/proc/self/fd/<n>") opens
    // the file open there, in both. The descriptor (close-on-exec), or -1
    // with the reason, naming the path, in `error` and `code` as above.
    static int openForWriting(const QString &path, int flags, QString *error = nullptr, int *code = nullptr);
    // Opens the folder at the path (O_RDONLY, O_DIRECTORY, close-on-exec) by
    // the same rule for links: the user's own and the superuser's are
    // followed, anywhere on the path; another user's is not, and the folder
    // is then not opened (kUntrustedLink, the reason naming that link). For
    // work in a folder that must stay the one found (renameat(), openat()
    // by the descriptor). -1 with the reason, naming the path, otherwise
    // (ENOTDIR for what is no folder).
    static int openFolder(const QString &path, QString *error = nullptr, int *code = nullptr);
    // How the safe opens above find a file: in one step where no symbolic
    // link stands on its path (the usual way), walking it name by name only
    // where a link stands or the system cannot open so (a kernel without
    // openat2(), a filter of system calls that refuses it). With `always`,
    // every path is walked name by name: only to compare the two ways; the
    // answers are the same.
    static void setOpenNameByName(bool always);
    // Why nothing is read at the path when what stands at its name (`mode`
    // and `owner` as lstat or fstat give them) is no regular file, naming
    // the path and what it is: a pipe, a device, a socket, a folder, another
    // user's link. Every reader gives these words. Empty for a regular file
    // and for a link that is followed.
    // `writing`: the words of a write refused ("it is not written").
    static QString notAFileReason(const QString &path, unsigned mode, unsigned owner, bool writing = false);
    // Whether the open file or folder lies on a file system that other
    // machines may share, or whose driver answers for opens this machine's
    // kernel does not see (network file systems, FUSE mounts such as a second
    // mount of one folder): a lock or a lease taken here says nothing of a
    // program elsewhere. Also true when it cannot be told.
    static bool othersMayShare(int fd);
    // The message for a path that writeDestination() found leading nowhere.
    static QString destinationError(const QString &path, int code, const QString &where);
    // Whether the file at the path is protected from writes: it has no write
    // permission at all (also for the superuser, who could write it anyway),
    // or the system refuses to write it (immutable, read-only file system).
    // False when no file is there, or no regular file or folder (a pipe, a
    // device: a write replaces it). `reason` (when given) says why.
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
    static bool writeStaged(StagedFile &staged, const QByteArray &bytes, QString *error,
                            const FileStamp &unchangedSince);
};

class ImageUtilities
{
public:
    ImageUtilities() = delete;
    // An image of that size and format filled with the colour; null for a zero size.
    static QImage cleanImage(unsigned int width, unsigned int height, const QColor &color,
                             QImage::Format format = QImage::Format_ARGB32);
};
