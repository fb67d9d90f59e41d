#pragma once

#include <QString>

#include <memory>
#include <sys/types.h>

// Who may read and write a file: its permission bits, its owner and group
// and, when it has one, its POSIX access control list. With such a list the
// group bits of the mode are its mask, and the owning group's own rights are
// an entry of the list: the list, not the bits, says who reads the file.
//
// A staged write gives the file it writes the access of the file it
// replaces, and a file made for another one (a record's sidecar, a copy of
// the record) the access forNewFile() derives from that file's.
class FileAccess
{
public:
    // Nothing known: applyTo() leaves the file as the system made it.
    FileAccess() = default;

    // The access of an open file, or of the file at the path (the file a
    // link leads to); invalid when there is none.
    static FileAccess of(int fd);
    static FileAccess of(const QString &path);

    bool isValid() const { return m_valid; }
    // The permission bits (07777); with an access control list the group
    // bits are its mask.
    mode_t mode() const { return m_mode; }
    // The owner and group to give; uid_t(-1) or gid_t(-1) for the one the
    // file has.
    uid_t owner() const { return m_owner; }
    gid_t group() const { return m_group; }
    // Whether the file has an access control list beyond its permission bits.
    bool hasAcl() const { return bool(m_acl); }
    // The list in its long text form ("user::rw-", "user:1001:r--", ...),
    // one entry per line; empty without one.
    QString aclText() const;

    // The access of a new file made for this file (its sidecar, a copy of
    // it, a journal of its save): no one reads it who cannot read this file.
    // The permission bits are this file's at most and at most what the
    // system gives a new file (0666 less the user's mask), the owner's read
    // and write always; the group is this file's (applyTo() takes the
    // group's rights away where the system refuses it); an access control
    // list keeps this file's entries, none wider than this file gives.
    // The owner is whoever makes the file.
    FileAccess forNewFile() const;
    // The access of a copy of this file that may take its place or become a
    // record of its own ("Save", "Save as"): this file's permission bits (the
    // owner's read and write always), group and list; the owner is whoever
    // makes the copy. No wider than this file, and as wide: the user's mask
    // does not narrow what the user set up for the record.
    FileAccess forCopy() const;
    // Whether the user may read the file as its owner, through a named entry
    // of its access control list, or as anyone may (membership of its group
    // is not asked).
    bool readableBy(uid_t user) const;
    // The same access with no permission wider than `bits` allows (the
    // list's owner, mask and other entries too).
    FileAccess narrowedTo(mode_t bits) const;

    // Gives the open file this access: the owner and group where the system
    // allows it (the owner only for the superuser), then the permission bits
    // (a change of owner may have cleared some), then the access control
    // list, or, without one, no list entries beyond the bits (a new file may
    // have taken some from its folder's default list). A group that the
    // file cannot be given gets no rights. Where the file system keeps no
    // access control lists, the bits alone, the group's no wider than the
    // list gave the owning group; where it keeps no bits either (or refuses
    // them, see meansNotKept()), the file keeps what the file system gives
    // it, which is no wider than a file made owner-only shows. False, with
    // the system's reason in `error` (when given), when the bits or the list
    // cannot be set for another reason.
    bool applyTo(int fd, QString *error = nullptr) const;

    // Gives the owner of the file that `replaced` describes the rights that
    // owner had as a named entry of the access control list of the open file
    // (which belongs to someone else now). False, with the system's reason,
    // where the file system keeps no such lists.
    static bool keepOwnerRights(int fd, const FileAccess &replaced, QString *error = nullptr);
    // Whether an error number of a change of mode, owner or list means that
    // the file system cannot hold that change (it keeps no modes or lists, or
    // shows every file as one user's): the file keeps what it has.
    static bool meansNotKept(int code);

    // The mask the system applies to new files (the user's umask).
    static mode_t creationMask();

private:
    void limitAclTo(mode_t bits);

    bool m_valid = false;
    mode_t m_mode = 0;
    uid_t m_owner = uid_t(-1);
    gid_t m_group = gid_t(-1);
    std::shared_ptr<void> m_acl; // acl_t, shared and never changed once made
};
