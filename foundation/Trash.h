#pragma once

#include "foundation/HeldFolder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

// The user's trash as the desktop keeps it: a trashed file or folder lies in
// its "files" folder under a name of its own, and its "info" folder holds
// "<that name>.trashinfo" with the former path and the time it was trashed.
// What lies on the file system of the user's data folder goes to the home
// trash ("<data folder>/Trash", made when missing), its descriptions holding
// absolute paths. What lies on another one goes to a trash at the top of
// that file system (the last folder upwards on the same device), its
// descriptions holding paths relative to that top:
//   - "<top>/.Trash/<uid>" where "<top>/.Trash" is a folder (not a link)
//     with the sticky bit, which an administrator made for every user;
//     "<uid>" is made for the user alone when missing and used only while
//     it is his own folder, not a link;
//   - else "<top>/.Trash-<uid>" (made when missing), never a folder of that
//     name that is a link or another user's.
// Either way the path described is where the entry really lies, as its file
// system has it, whatever link the user reached its folder through: the
// desktop's own tools list it there and put it back there.
//
// Every step goes by folders held open (HeldFolder), whatever their paths
// lead to meanwhile: the entry is moved from the descriptor of the folder
// that holds it into the descriptor of "files" (renameat2, never replacing
// what is there), and brought back only while its name in the trash still
// names what was moved (device and inode).
//
// A description is written before its entry moves, and reaches the disk
// before the entry can reach the trash: after a crash a description whose
// entry never came is harmless (the desktop's tools pass it over), while an
// entry without one could not be restored by them. The descriptions written
// since the last move reach the disk together, in one sync, at the next move
// (settle()): many entries described first and moved then cost one sync.
//
// A description may carry a tag (Described::tag), a line of its own that
// the desktop's tools pass over, by which the program that keeps the tag
// (a removal's journal) knows it for its own. Such a description is
// written whole before it has a name (O_TMPFILE) and then linked at its
// name, which the link refuses where anything stands; where the file system
// makes no such file, it is written at a hidden name that carries the tag
// (stagedName()) and renamed to its name without replacing anything. A
// kill at any moment leaves no description of the tag that is not whole.
class Trash
{
public:
    // What a move into the trash put there.
    struct Trashed
    {
        QString name; // in "files"
        dev_t device = 0;
        ino_t inode = 0;
    };
    // A description written for an entry, which claims its name in the trash.
    struct Described
    {
        QString name;         // the entry's name in its folder
        QString inTrash;      // its name in "files"
        QByteArray text;      // what the description holds
        QByteArray folder;    // where its folder really lay then
        int number = 0;       // which of the entry's names in the trash it is
        quint64 order = 0;    // when it was written
        bool waiting = false; // for its entry: neither moved nor forgotten
        // Set by the caller before describe(): the description's tag (see
        // above), letters, digits and "-" only.
        QByteArray tag;
    };
    // The hidden name in "info" of a description of the tag before it has
    // its name.
    static QString stagedName(const QByteArray &tag);
    // The suffix of a description's name.
    static QString infoSuffix();
    // The n-th name in the trash of an entry named `name` (see describe()),
    // for the "info" folder open as `infoFd`.
    static QString nameInTrash(const QString &name, int n, int infoFd);
    // How many names an entry tries.
    static int mostNames();
    // Whether the description "<inTrash>.trashinfo" of the "info" folder open
    // as `infoFd` is one of the user's, written with the tag; what the file
    // read is, in `read`.
    static bool isTagged(int infoFd, const QString &inTrash, const QByteArray &tag, struct stat *read = nullptr);

    // Opens the trash that takes the entries of the held folder.
    explicit Trash(const HeldFolder &folder);

    bool isOpen() const { return m_files.isOpen() && m_info.isOpen(); }
    // Why it could not be opened (naming the folder, the system's reason
    // and what to do); empty when open.
    QString error() const { return m_error; }
    // The trash's "files" folder, where it really lies.
    QString filesPath() const { return m_shown + QStringLiteral("/files"); }
    // Its "files" and "info" folders, held.
    const HeldFolder &filesFolder() const { return m_files; }
    const HeldFolder &infoFolder() const { return m_info; }
    // Whether both are one trash.
    bool isSameTrashAs(const Trash &other) const { return m_files.isSameFolderAs(other.m_files); }

    // Writes the description of the entry `name` of the held folder as a
    // new file of its own, which claims the entry's name in the trash: its
    // own name, or a variant where that is taken, short enough for the
    // description's name to keep within the file system's limit. False with
    // the system's error number in `code` (nothing written): ESTALE when no
    // path leads to the held folder any more (moved or removed meanwhile).
    bool describe(const HeldFolder &folder, const QString &name, Described *described, int *code = nullptr);
    // Whether the description still names the place of the held folder:
    // whether the path it took for the folder still leads there (a folder
    // moved meanwhile is no longer where its entries are said to have lain).
    bool describesStill(const HeldFolder &folder, const Described &described) const;
    // Writes every description written since the last settle to the disk.
    bool settle(int *code = nullptr);
    // Moves the described entry from the held folder into the trash under
    // the name its description claimed, the description on the disk first;
    // where something without a description took that name meanwhile, under
    // another one described anew. The folders it changed are added to
    // `syncs`, or synced at once without. False with the system's error
    // number in `code`: nothing moved, and the description is removed.
    bool move(const HeldFolder &folder, Described *described, Trashed *trashed, int *code = nullptr,
              FolderSyncs *syncs = nullptr);
    // Removes the description of an entry that was not moved (once; not
    // the description of one that was).
    void forget(Described *described, FolderSyncs *syncs = nullptr);
    // Describes and moves the entry `name` of the held folder (describe(),
    // move()).
    bool moveIn(const HeldFolder &folder, const QString &name, Trashed *trashed, int *code = nullptr,
                FolderSyncs *syncs = nullptr);
    // Puts what was trashed back at `name` in the held folder, only while
    // nothing stands there and only while its name in the trash still names
    // what was moved; its description goes. False with the system's error
    // number in `code` (ESTALE when something else lies at its trash name).
    // The folders it changed are added to `syncs`, or synced at once without.
    bool bringBack(const Trashed &trashed, const HeldFolder &folder, const QString &name, int *code = nullptr,
                   FolderSyncs *syncs = nullptr);

private:
    // Opens "files" and "info" in the trash folder (shown at `shown`),
    // making what is missing.
    void openIn(const HeldFolder &trash, const QString &shown);
    // Writes the description as a new file for the first name in the trash
    // from the `from`-th on that is free.
    bool claim(Described *described, int from, int *code);
    // The same, for a tagged description (see above).
    bool claimTagged(Described *described, int from, int *code);
    // Written without a name and linked at its name: 1 when it took one, 0
    // when it failed (the system's error number in `code`), -1 where the
    // file system makes no file without a name.
    int claimUnnamed(Described *described, int from, int *code);
    // Written at its hidden name and renamed.
    bool claimStaged(Described *described, int from, int *code);
    // Tries the entry's names in the trash from the `from`-th on, passing
    // over those where an entry stands in "files", until `take` takes the
    // description's name of one (0; EEXIST: taken, the next one): 0 when a
    // name was taken (the description claimed it), EEXIST when none was
    // free, else the error number `take` gave up with.
    int takeFirstFree(Described *described, int from, const std::function<int(const QByteArray &infoName)> &take);
    // The description took the name `inTrash`, the `number`-th it tried.
    void claimed(Described *described, const QString &inTrash, int number);
    // Where the held folder lies, as its description names it: absolute for
    // the home trash, relative to the top for another (empty for the top
    // itself); false with the system's error number in `code`.
    // `real`: the folder's place as an absolute path.
    bool placeOf(const HeldFolder &folder, QByteArray *place, QByteArray *real, int *code);
    // The held folder's place as the system has it, only while that path
    // still leads to it (see placeOf()).
    bool realPathOf(const HeldFolder &folder, QByteArray *path, int *code);
    // The time of a description, as it is written.
    QByteArray deletionDate();

    HeldFolder m_files;
    HeldFolder m_info;
    // The top of the file system whose trash is used; not open for the home
    // trash.
    HeldFolder m_top;
    // The trash folder where it really lies, for messages.
    QString m_shown;
    QString m_error;
    // The longest name the trash's file system takes, in bytes.
    qsizetype m_nameLimit = 255;
    // Whether its file system may make files without a name (O_TMPFILE).
    bool m_unnamed = true;
    // Descriptions written and settled so far, and the names in "info" of
    // those not settled yet.
    quint64 m_written = 0;
    quint64 m_settled = 0;
    QList<QByteArray> m_unsettled;
    // The places of the folders described in, by device and inode: each
    // checked to lead to its folder still at every use.
    QHash<QPair<quint64, quint64>, QByteArray> m_places;
    // The last time written, and the second it is of.
    qint64 m_second = -1;
    QByteArray m_date;
};
