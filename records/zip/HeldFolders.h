#pragma once
// The folders below a folder that an unpacking works in, each opened once
// from its parent's descriptor and reached through that descriptor from then
// on, never by its path again: another user who may write in them (a
// group's records folder) and renames or exchanges names there meanwhile
// (puts her link to another user's private folder at a folder's name) cannot
// lead the work anywhere else. Files are created, moved and removed relative
// to these descriptors (see moveWithoutReplacing()).
//
// Neither a symbolic link nor anything else that is no folder is ever
// entered below the root, whoever owns it. A folder once opened must be the
// same folder (device and inode) whenever it is opened again; one moved or
// replaced meanwhile is refused and named.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class HeldFolders
{
public:
    // A file's or a folder's device and inode.
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity &other) const { return device == other.device && inode == other.inode; }
        bool operator!=(const Identity &other) const { return !(*this == other); }
    };

    // Over the folder open as `rootFd`, which stays the caller's and must
    // stay open while this lives; `rootName` is its path in messages.
    HeldFolders(int rootFd, const QString &rootName);
    ~HeldFolders();
    HeldFolders(const HeldFolders &) = delete;
    HeldFolders &operator=(const HeldFolders &) = delete;

    // The descriptor of the folder at the relative path ("a/b"; "" is the
    // root), or -1 with the reason, naming the folder, in `error` and the
    // system's error number in `code`. Each part is opened from its parent's
    // descriptor (O_NOFOLLOW, O_DIRECTORY): a symbolic link is refused with
    // ELOOP, anything else that is no folder with ENOTDIR. A missing part is
    // made when `make` is set (mkdirat, then opened the same way; it must
    // then be this user's) and noted as made; otherwise -1 with ENOENT. A
    // part that is not the folder first opened at its name is refused with
    // kMoved. The descriptor is this object's and stays open at least until
    // the call after the next one: a few dozen stay open, the others are
    // opened again when needed.
    int open(const QString &relative, bool make, QString *error = nullptr, int *code = nullptr);
    static constexpr int kMoved = -2;

    // Whether every folder opened or made still stands at its name; the
    // first one that does not, relative, in `moved`.
    bool inPlace(QString *moved = nullptr);

    // The folders it made, relative, in the order made.
    QStringList made() const { return m_madeOrder; }
    // Removes the folders it made, deepest first, each only while its name
    // still names the folder made and it is empty. The ones left, relative.
    QStringList removeMade();

    // The folder of a relative path ("a/b" of "a/b/c.edf", "" of "c.edf")
    // and its last part, as the system names it.
    static QString folderOf(const QString &relative);
    static QByteArray nameOf(const QString &relative);

    // Whether the path, followed as the system follows it, leads outside the
    // root (or nowhere): for the words of a message only, never for a
    // choice of where to write.
    bool leadsOutside(const QString &relative) const;

    // The path of a folder below the root, for messages.
    QString shown(const QString &relative) const;

    // What stands at the name in the folder (not followed); false when
    // nothing does (errno tells).
    static bool identityAt(int folderFd, const QByteArray &name, Identity *identity, unsigned *mode = nullptr);
    static Identity identityOf(int fd);
    // Moves the file (or folder) named `from` in the folder `fromFd` to the
    // name `to` in the folder `toFd` when nothing stands there, never
    // replacing anything: renameat2 with RENAME_NOREPLACE; where the file
    // system has no such rename, a hard link and the removal of the old name
    // (only while it names `moved`); where it has no hard links either, the
    // name is taken with an empty file of this program's own first, which
    // the rename then replaces, only while it is that file. `moved` is the
    // identity of what is moved, checked at the old name before. 0, or the
    // system's error number (EEXIST when something stands at the new name,
    // kMoved when another file stands at the old name).
    static int moveWithoutReplacing(int fromFd, const QByteArray &from, int toFd, const QByteArray &to,
                                    const Identity &moved);
    // Removes the file or the empty folder at the name in the folder only
    // while it is `expected`; a file only as that file (MadeFileRemoval):
    // another's file put at the name meanwhile stays. Whether it was
    // removed.
    static bool removeIf(int folderFd, const QByteArray &name, const Identity &expected, bool folder = false);

private:
    struct Node
    {
        QString parent;
        QByteArray name;
        Identity identity;
        int fd = -1;
        quint64 used = 0;
        bool made = false;
    };
    // Says why the folder could not be opened (the system's `number`).
    void refuse(const QString &relative, int parentFd, const QByteArray &name, int number, QString *error,
                int *code) const;
    void closeUnused();
    // removeIf() by the name after a look, for a file system that cannot
    // take a name from a file in one step.
    static bool removeIfNamed(int folderFd, const QByteArray &name, const Identity &expected, bool folder = false);

    int m_rootFd;
    QString m_rootName;
    QHash<QString, Node> m_nodes;
    QStringList m_madeOrder;
    quint64 m_clock = 0;
    int m_open = 0;
};
