#pragma once
// Removes a file that this program made and holds open, from the name it
// made it at, and nothing else: another user's or program's file that was
// put at that name meanwhile (renamed over it, in a shared folder) is never
// removed.
//
// A look at the name followed by an unlink of the name removes whatever
// stands there at the unlink. Instead, the name is taken in one step: what
// stands there is renamed, within the folder held, to a hidden temporary
// name of this program's own (StagedFile's form, the file made marked for
// it beforehand), never over anything (RENAME_NOREPLACE). Only what then
// lies at the temporary name is compared with the file made (device and
// inode, through its descriptor); the file made is unlinked there, anything
// else goes back to its name (never over anything) and is left alone.
//
// Where the file system cannot rename without replacing (EINVAL, ENOSYS,
// ENOTSUP from some FUSE file systems and network shares), the file made is
// left at its name and the debug output says so. Two files go by their name
// after a look there all the same, as from the fresh temporary name: one
// that already lies at a hidden temporary name of the program's own (a
// staged write's), which nothing could ever remove otherwise, and one in a
// folder where no other user may write (the user's own, 0700), where no one
// else can put a file at its name. A kill between the rename and the
// unlink leaves the marked temporary file, which the next staged write or
// listing of the folder removes (StagedFile::removeAbandonedIn). A file
// that was itself a marked temporary file keeps its mark when it is left.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class MadeFileRemoval
{
public:
    MadeFileRemoval() = delete;

    enum class Outcome
    {
        Removed,  // the file made was at its name and is removed
        NotThere, // the name no longer names the file made (it went, or was replaced): nothing was touched
        Left      // the file made could not be removed as such; it stays (the debug output says where)
    };

    // The file open as `fd`, made at `name` in the folder open as `folderFd`.
    // `byNameWhereUnsafe`: where the file system renames only by replacing,
    // the file goes by its name after a look, as from a temporary name (for
    // a step that such a file system leaves no other way to finish).
    static Outcome remove(int folderFd, const QByteArray &name, int fd, bool byNameWhereUnsafe = false);
    // The same where only the path is at hand: its folder is opened by the
    // rule for links (FileUtilities::openFolder); Left when it cannot be.
    static Outcome removeAt(const QString &path, int fd);
    // The file known by its device and inode alone (no descriptor of it is
    // held any more), made at `name`: only while what stands at the name
    // looks like it is it opened, right there (never through a link, never
    // waited on), and only when the file opened is it does it go as above.
    static Outcome removeIdentified(int folderFd, const QByteArray &name, dev_t device, ino_t inode,
                                    bool byNameWhereUnsafe = false);
    // The same at a path, its folder opened as for removeAt().
    static Outcome removeIdentifiedAt(const QString &path, dev_t device, ino_t inode);
};
