#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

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
    // Replaces the file at `path` with `bytes` in one step: they go to a
    // temporary file beside it, which takes the file's place only when every
    // byte was written and flushed. On failure the old file stays as it was and
    // `error` (when given) gets the reason.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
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
    static QString keepDamagedCopy(const QString &path, QString *error = nullptr);
};

// A file that a library writes to a path of its own, which takes the target's
// place only when the caller found it complete. The temporary file lies
// beside the target (hidden: ".<name>.<n>.part"), so that the final step is one
// rename on the same file system. Unless committed, the temporary file is
// removed when the object ends.
class StagedFile
{
public:
    explicit StagedFile(const QString &target);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    QString target() const { return m_target; }
    // Where the library writes.
    QString path() const { return m_path; }
    // Replaces the target with the temporary file in one step. On failure the
    // target is as it was, the temporary file is removed and `error` (when
    // given) says why.
    bool commit(QString *error = nullptr);
    // Removes the temporary file; the target stays as it was.
    void discard();

    // A free hidden name beside the target.
    static QString freePathBeside(const QString &target);

private:
    QString m_target;
    QString m_path;
    bool m_done = false;
};

class ImageUtilities
{
public:
    ImageUtilities() = delete;
    // An image of that size and format filled with the colour; null for a zero size.
    static QImage cleanImage(unsigned int width, unsigned int height, const QColor &color,
                             QImage::Format format = QImage::Format_ARGB32);
};
