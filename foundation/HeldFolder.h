#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/stat.h>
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

    // The same folder on a descriptor of its own (the same path, error and
    // code): for work that keeps a folder opened once.
    HeldFolder duplicate() const;
    // The same folder on this one's descriptor, which the copy leaves open:
    // this one must outlive it.
    HeldFolder shared() const;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // The path as given, absolute, without repeated or trailing slashes (its
    // "." and ".." kept, as the system takes them).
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
    // Its device and inode, as it was opened; 0 when not open.
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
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
    // system cannot rename so itself (EINVAL, ENOSYS, ENOTSUP), a file is
    // linked to the new name (the system refuses a taken name) and then
    // unlinked from the old one, only while the old name still names it.
    // Where it has no hard links either, and for a folder, the new name is
    // taken first by a placeholder of the program's own (see
    // isLeftPlaceholder()), which the rename then replaces only while it is
    // still the one made: what another program renamed onto it stays, and
    // the move fails with EEXIST. The placeholder is removed again when the
    // rename fails. A name that differs only in case and already names the
    // same file (a file system that ignores case) is renamed in place; a
    // new name that is another name of the very file moved (a move cut
    // short between the link and the unlink) is kept, and the old name goes
    // as that file only (MadeFileRemoval) where the file system renames
    // without replacing. The folders are not synced (see sync(), FolderSyncs).
    static bool renameToNew(const HeldFolder &from, const QString &name, const HeldFolder &to, const QString &newName,
                            int *code = nullptr);

    // Whether the entry `name` of the folder open as `folderFd` is a
    // placeholder that a move cut short (a killed program) left: an empty
    // regular file or an empty folder of the user's own whose modification
    // time is the mark the placeholders get (a fixed instant of 2 January
    // 1980 that no clock gives a file now, read in any time zone), or a
    // regular empty file of the user's own with no permission bits at all
    // (what earlier versions made), and no move of this process's. Any
    // other entry (a colleague's empty file, one the user made) is not.
    static bool isLeftPlaceholder(int folderFd, const QString &name);
    // Removes such a placeholder while no move of any copy of the program
    // takes a name in that folder (a lock of the program's own on the
    // folder, which every placeholder's maker holds while it lives); true
    // when it was one and is gone. Where the folder takes no locks it stays.
    static bool removeLeftPlaceholder(int folderFd, const QString &name);
    // Whether an entry's status may be such a placeholder (the cheap first
    // look for a listing: size, owner, mark).
    static bool mayBeLeftPlaceholder(const struct stat &st);

    // For tests: the steps of a rename without the system's own check.
    enum class Step
    {
        Linked,     // the file has its new name, the old one is not unlinked yet
        NameTaken,  // the placeholder stands at the new name, the rename comes next
    };
    using StepHook = std::function<void(Step step, const QString &newName)>;
    static void setStepHook(StepHook hook);

private:
    void close();
    // One try of renameToNew(): 0 or the system's error number.
    static int renameOnce(const HeldFolder &from, const QByteArray &source, const HeldFolder &to,
                          const QByteArray &target);
    // The answer when the new name is taken: EEXIST, unless it is the file
    // moved itself (see renameToNew()).
    static int takenBy(const HeldFolder &from, const QByteArray &source, const HeldFolder &to,
                       const QByteArray &target, const struct stat &moved);

    int m_fd = -1;
    QString m_path;
    QString m_error;
    int m_code = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_owned = true; // the descriptor is closed with this object
};

// The folders that a series of moves changed, each synced once at the end
// (sync(), also when the object ends): a paste of many records writes each
// folder's entries to the disk once, not once per record. Folders are kept
// open by their own descriptors; the same folder is kept once.
class FolderSyncs
{
public:
    FolderSyncs() = default;
    ~FolderSyncs();
    FolderSyncs(const FolderSyncs &) = delete;
    FolderSyncs &operator=(const FolderSyncs &) = delete;

    void add(const HeldFolder &folder);
    // Syncs every folder added since the last sync.
    void sync();
    // How many folders wait for their sync.
    int pending() const { return int(m_folders.size()); }

private:
    struct Kept
    {
        int fd;
        dev_t device;
        ino_t inode;
    };
    QList<Kept> m_folders;
};
