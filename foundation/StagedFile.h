#pragma once

#include "foundation/FileAccess.h"

#include <QString>

#include <functional>

// A file that a library writes to a path of its own, which takes the target's
// place only when the caller found it complete. It is how the program writes
// every file it replaces (FileUtilities::writeFileAtomically and the copies
// and sidecars of a record go through it too):
//   - the target is resolved as the system resolves it (see
//     FileUtilities::writeDestination): through symbolic links the file a
//     link leads to is written and the link stays; a target that leads
//     nowhere (a missing folder, a loop) is refused with that reason;
//   - the temporary file lies beside the file it replaces, hidden, its name
//     within the system's limit however long the target's name is
//     (".<name>.<n>.part", or a shortened name with a hash of the full one);
//     it is created at once, readable by its owner only while it is written;
//   - a file that is write-protected (see FileUtilities::isWriteProtected),
//     or that the write guard refuses, is not replaced;
//   - commit() syncs the file, gives it the replaced file's access (see
//     FileAccess: owner and group where the system allows, permission bits,
//     access control list), renames it in one step and syncs the folder; a
//     new file gets the access asked for, else the permissions the system
//     gives new files;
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
    // `newFileAccess`: the access of the file when none is replaced, e.g.
    // FileAccess::of(record).forNewFile() for a file made for a record; an
    // invalid one for the system's default for new files.
    StagedFile(const QString &target, const FileAccess &newFileAccess, Writer writer = Writer::Guarded);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // The path as given.
    QString target() const { return m_target; }
    // The file that is replaced: a link's target, else the target; absolute
    // and free of links.
    QString destination() const { return m_destination; }
    // Where the library writes; empty when no temporary file could be made.
    QString path() const { return m_path; }
    // Whether the temporary file is there to be written; otherwise error()
    // says why: the target leads nowhere (the missing folder named, or a
    // loop of links), the folder takes no new files (named, with the
    // system's reason), the file is write-protected, or the guard refuses it.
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
    void begin();

    QString m_target;
    QString m_destination;
    QString m_path;
    QString m_error;
    int m_newFileMode = -1;
    FileAccess m_newFileAccess;
    Writer m_writer = Writer::Guarded;
    bool m_done = false;
    int m_lock = -1;

    void releaseLock();
};
