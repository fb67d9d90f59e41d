#include "foundation/FileAccess.h"

#include "foundation/FileUtilities.h"

#include <QDebug>
#include <QFile>

#include <acl/libacl.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

acl_t aclOf(const std::shared_ptr<void> &acl)
{
    return static_cast<acl_t>(acl.get());
}

std::shared_ptr<void> shared(acl_t acl)
{
    if (!acl)
        return {};
    return std::shared_ptr<void>(acl, [](void *p) { acl_free(p); });
}

// An entry's rights as the three bits of a mode ("rwx" = 7).
mode_t rightsOf(acl_entry_t entry)
{
    acl_permset_t set = nullptr;
    if (acl_get_permset(entry, &set) != 0)
        return 0;
    return (acl_get_perm(set, ACL_READ) == 1 ? 4 : 0) | (acl_get_perm(set, ACL_WRITE) == 1 ? 2 : 0) |
           (acl_get_perm(set, ACL_EXECUTE) == 1 ? 1 : 0);
}

void setRights(acl_entry_t entry, mode_t rights)
{
    acl_permset_t set = nullptr;
    if (acl_get_permset(entry, &set) != 0)
        return;
    acl_clear_perms(set);
    if (rights & 4)
        acl_add_perm(set, ACL_READ);
    if (rights & 2)
        acl_add_perm(set, ACL_WRITE);
    if (rights & 1)
        acl_add_perm(set, ACL_EXECUTE);
    acl_set_permset(entry, set);
}

// Calls `change(tag, rights)` for every entry of the list and stores what it
// gives back.
template <typename Change>
void changeEntries(acl_t acl, Change change)
{
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0)
            continue;
        const mode_t rights = rightsOf(entry);
        const mode_t changed = change(tag, rights);
        if (changed != rights)
            setRights(entry, changed);
    }
}

// The rights of the owning group's own entry.
mode_t owningGroupRights(acl_t acl)
{
    mode_t rights = 0;
    changeEntries(acl, [&rights](acl_tag_t tag, mode_t r) {
        if (tag == ACL_GROUP_OBJ)
            rights = r;
        return r;
    });
    return rights;
}

} // namespace

FileAccess FileAccess::of(int fd)
{
    FileAccess access;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return access;
    access.m_valid = true;
    access.m_mode = st.st_mode & 07777;
    access.m_owner = st.st_uid;
    access.m_group = st.st_gid;
    if (acl_extended_fd(fd) == 1) {
        access.m_acl = shared(acl_get_fd(fd));
        if (!access.m_acl) {
            // The group bits are a mask whose entries are unknown: no group
            // rights rather than the mask's.
            qDebug() << "FileAccess: cannot read the access control list:" << FileUtilities::systemText(errno);
            access.m_mode &= ~mode_t(070);
        }
    }
    return access;
}

FileAccess FileAccess::of(const QString &path)
{
    FileAccess access;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0)
        return access;
    access.m_valid = true;
    access.m_mode = st.st_mode & 07777;
    access.m_owner = st.st_uid;
    access.m_group = st.st_gid;
    if (acl_extended_file(name.constData()) == 1) {
        access.m_acl = shared(acl_get_file(name.constData(), ACL_TYPE_ACCESS));
        if (!access.m_acl) {
            qDebug() << "FileAccess: cannot read the access control list of" << path << FileUtilities::systemText(errno);
            access.m_mode &= ~mode_t(070);
        }
    }
    return access;
}

QString FileAccess::aclText() const
{
    if (!m_acl)
        return QString();
    char *text = acl_to_any_text(aclOf(m_acl), nullptr, '\n', TEXT_NUMERIC_IDS);
    if (!text)
        return QString();
    const QString result = QString::fromLocal8Bit(text);
    acl_free(text);
    return result;
}

mode_t FileAccess::creationMask()
{
    // Read where the system shows it: umask() itself would change it for
    // every thread while it is asked.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    return 022;
}

void FileAccess::limitAclTo(mode_t bits)
{
    if (!m_acl)
        return;
    acl_t acl = acl_dup(aclOf(m_acl));
    if (!acl) {
        // Without the list the mask would become the group's rights.
        m_acl.reset();
        m_mode &= ~mode_t(077);
        return;
    }
    const mode_t mode = m_mode;
    changeEntries(acl, [mode, bits](acl_tag_t tag, mode_t rights) -> mode_t {
        switch (tag) {
        case ACL_USER_OBJ:
            return (mode >> 6) & 7;
        case ACL_MASK:
            return (mode >> 3) & 7;
        case ACL_OTHER:
            return mode & 7;
        default:
            return rights & bits;
        }
    });
    m_acl = shared(acl);
}

FileAccess FileAccess::forNewFile() const
{
    if (!m_valid)
        return FileAccess();
    FileAccess access = *this;
    access.m_owner = uid_t(-1);
    access.m_mode = (m_mode & 0666 & ~creationMask()) | 0600;
    // Read and write, never execute; the mask, the owner's and the others'
    // entries follow the bits.
    access.limitAclTo(06);
    return access;
}

FileAccess FileAccess::forCopy() const
{
    if (!m_valid)
        return FileAccess();
    FileAccess access = *this;
    access.m_owner = uid_t(-1);
    access.m_mode = (m_mode & 0666) | 0600;
    access.limitAclTo(06);
    return access;
}

bool FileAccess::readableBy(uid_t user) const
{
    if (!m_valid)
        return false;
    if (user == m_owner)
        return (m_mode & S_IRUSR) != 0;
    bool named = false;
    bool readable = (m_mode & S_IROTH) != 0;
    if (m_acl) {
        mode_t mask = 7;
        changeEntries(aclOf(m_acl), [&mask](acl_tag_t tag, mode_t rights) {
            if (tag == ACL_MASK)
                mask = rights;
            return rights;
        });
        acl_entry_t entry = nullptr;
        for (int which = ACL_FIRST_ENTRY; acl_get_entry(aclOf(m_acl), which, &entry) == 1; which = ACL_NEXT_ENTRY) {
            acl_tag_t tag = ACL_UNDEFINED_TAG;
            if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_USER)
                continue;
            const auto *qualifier = static_cast<const uid_t *>(acl_get_qualifier(entry));
            if (qualifier && *qualifier == user) {
                named = true;
                readable = (rightsOf(entry) & mask & 4) != 0;
            }
            if (qualifier)
                acl_free(const_cast<uid_t *>(qualifier));
            if (named)
                break;
        }
    }
    return readable;
}

FileAccess FileAccess::narrowedTo(mode_t bits) const
{
    if (!m_valid)
        return FileAccess();
    FileAccess access = *this;
    access.m_mode &= bits & 07777;
    access.limitAclTo(07);
    return access;
}

bool FileAccess::meansNotKept(int code)
{
    return code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP || code == EPERM;
}

bool FileAccess::applyTo(int fd, QString *error) const
{
    if (!m_valid)
        return true;
    const auto fail = [error](int code) {
        if (error)
            *error = FileUtilities::systemText(code);
        return false;
    };
    // A step the file system cannot hold (no modes, no lists, files shown
    // as another user's) leaves the file as the file system keeps it.
    const auto notKept = [](const char *what, int code) {
        qDebug() << "FileAccess: the file system keeps no" << what << "here:" << FileUtilities::systemText(code);
        return true;
    };
    // Owner and group first: a change of owner clears the set-user and
    // set-group bits, which the mode then gives back.
    if ((m_owner != uid_t(-1) || m_group != gid_t(-1)) && ::fchown(fd, m_owner, m_group) != 0 &&
        (m_owner == uid_t(-1) || ::fchown(fd, uid_t(-1), m_group) != 0))
        qDebug() << "FileAccess: the owner or group is not kept:" << FileUtilities::systemText(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    // The group's rights are for the group named: another one (the user's
    // own, which the file kept) gets none.
    const bool groupKept = m_group == gid_t(-1) || st.st_gid == m_group;
    mode_t mode = m_mode;
    acl_t acl = nullptr;
    if (m_acl) {
        acl = acl_dup(aclOf(m_acl));
        if (!acl)
            return fail(errno);
        if (!groupKept)
            changeEntries(acl, [](acl_tag_t tag, mode_t rights) { return tag == ACL_GROUP_OBJ ? 0 : rights; });
    } else if (!groupKept) {
        mode &= ~mode_t(070);
    }
    if (::fchmod(fd, mode) != 0) {
        const int code = errno;
        if (acl)
            acl_free(acl);
        return meansNotKept(code) ? notKept("permission bits", code) : fail(code);
    }
    if (acl) {
        const int set = acl_set_fd(fd, acl);
        const int code = errno;
        const mode_t group = owningGroupRights(acl);
        acl_free(acl);
        if (set == 0)
            return true;
        if (!meansNotKept(code))
            return fail(code);
        // The file system keeps no lists: the named entries are lost, and the
        // group gets what its own entry gave it within the mask.
        notKept("access control lists", code);
        if (::fchmod(fd, (mode & ~mode_t(070)) | ((group & (mode >> 3) & 7) << 3)) != 0)
            return meansNotKept(errno) ? notKept("permission bits", errno) : fail(errno);
        return true;
    }
    if (acl_extended_fd(fd) == 1) {
        // Entries the new file took from its folder's default list, which
        // the file it stands for does not have.
        acl_t minimal = acl_from_mode(mode);
        if (!minimal)
            return fail(errno);
        const int set = acl_set_fd(fd, minimal);
        const int code = errno;
        acl_free(minimal);
        if (set != 0)
            return meansNotKept(code) ? notKept("access control lists", code) : fail(code);
    }
    return true;
}

bool FileAccess::keepOwnerRights(int fd, const FileAccess &replaced, QString *error)
{
    acl_t acl = acl_get_fd(fd);
    if (!acl) {
        if (error)
            *error = FileUtilities::systemText(errno);
        return false;
    }
    acl_entry_t entry = nullptr;
    uid_t owner = replaced.owner();
    bool done = acl_create_entry(&acl, &entry) == 0 && acl_set_tag_type(entry, ACL_USER) == 0 &&
                acl_set_qualifier(entry, &owner) == 0;
    if (done) {
        setRights(entry, (replaced.mode() >> 6) & 7);
        done = acl_calc_mask(&acl) == 0 && acl_set_fd(fd, acl) == 0;
    }
    const int code = errno;
    acl_free(acl);
    if (!done && error)
        *error = FileUtilities::systemText(code);
    return done;
}
