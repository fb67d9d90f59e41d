#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// A folder opened by the program's rule for links (FileUtilities::openFolder:
// the user's own links and the superuser's are followed anywhere on the
// path, another user's nowhere) and held open: work in it goes by its
// descriptor, so that a link put on its path afterwards leads nothing
// elsewhere. Move only.
class HeldFolder
{
public:
    HeldFolder() = default;
    // Opens the folder at the path; isOpen() tells whether it could.
    explicit HeldFolder(const QString &path);
    ~HeldFolder();
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // The path as given, cleaned and absolute.
    QString path() const { return m_path; }
    // Why it could not be opened (naming the path or the link that was not
    // followed) and the system's error number (FileUtilities::kUntrustedLink
    // for a link not followed); empty and 0 when open.
    QString error() const { return m_error; }
    int code() const { return m_code; }
    // Whether it could not be opened only because no folder is at the path
    // (nothing, or a file).
    bool isMissing() const;

    // A name in this very folder as a path ("/proc/self/fd/<n>/<name>"),
    // for calls that take one, whatever its own path leads to by now.
    QString pathOf(const QString &name) const;
    // Whether both are one folder (the same device and inode).
    bool isSameFolderAs(const HeldFolder &other) const;
    // Whether its path still leads to it by the rule for links.
    bool isStillAtItsPath() const;
    // Every name in it, hidden ones too (not "." and ".."), in no order.
    QStringList entryNames() const;
    // Makes a sub-folder; false with the system's error number in `code`.
    bool makeFolder(const QString &name, int *code = nullptr) const;
    // The sub-folder `name` of this very folder (".." for the folder that
    // holds it), held in turn; a symbolic link at the name is not followed
    // (the result is not open then, ELOOP or ENOTDIR in its code).
    HeldFolder folderIn(const QString &name) const;
    // Writes its entries to the disk.
    void sync() const;

    // Renames `name` in `from` to `newName` in `to` only while nothing is at
    // `newName` (EEXIST in `code` otherwise): a file, a link, a pipe or a
    // folder that appears there meanwhile is never replaced. Where the file
    // system cannot rename so itself (EINVAL, ENOSYS, ENOTSUP), the new name
    // is taken first by an empty file or folder of the program's own, which
    // the rename then replaces (a file held with the program's lock,
    // NameLock, meanwhile); it is removed again when the rename fails. A
    // name that differs only in case and already names the same file (a
    // file system that ignores case) is renamed in place.
    static bool renameToNew(const HeldFolder &from, const QString &name, const HeldFolder &to, const QString &newName,
                            int *code = nullptr);

private:
    void close();

    int m_fd = -1;
    QString m_path;
    QString m_error;
    int m_code = 0;
};
