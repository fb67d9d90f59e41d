/*
 * Lists one open folder's sub-folders and EDF records by descriptor, opens a listed sub-folder
 * again only while it is still the one listed, and pauses a tree's sorting during bulk inserts.
 * entriesOf() reads a duplicate of the folder's descriptor, stats each name without following
 * links, and follows a link only when its owner passes linkTrusted(). It keeps each entry's device
 * and inode, which openSubfolder() compares after opening.
 */
#include "browser/RecordsListing.h"

#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"

#include <QFile>
#include <QTreeWidget>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordsListing {

namespace {

bool byName(const QString &a, const QString &b)
{
    const int order = a.compare(b, Qt::CaseInsensitive);
    // Case is ignored first, and a tie such as "a.edf" against "A.edf" falls back to the
    // case-sensitive compare, so two listings always sort alike; "b" against "A" gives "A" first.
    return order != 0 ? order < 0 : a < b;
}

} // namespace

Identity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

Entries entriesOf(int folderFd, bool tidy)
{
    Entries entries;
    // closedir() closes the descriptor fdopendir() took, so a duplicate is read and folderFd stays
    // open for the caller and for fstatat() below.
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        // When fdopendir() fails, the duplicate is still open and is closed here; any failure
        // gives empty entries.
        if (listFd >= 0)
            ::close(listFd);
        return entries;
    }
    // The copy shares its position with the folder's descriptor: from the start.
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Also drops "." and "..".
        if (name.startsWith('.'))
            continue;
        struct stat st {};
        // The link itself is stated; a name gone since readdir() is skipped.
        if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A placeholder that cannot be removed is listed by its type like any entry.
        if (tidy && HeldFolder::mayBeLeftPlaceholder(st) &&
            HeldFolder::removeLeftPlaceholder(folderFd, QFile::decodeName(name)))
            continue;
        bool throughLink = false;
        if (S_ISLNK(st.st_mode)) {
            // The second fstatat() follows the link, so a dangling link is dropped and st then
            // holds the target's type and identity.
            if (!FileUtilities::linkTrusted(st.st_uid) || ::fstatat(folderFd, name.constData(), &st, 0) != 0)
                continue;
            throughLink = true;
        }
        const QString shown = QFile::decodeName(name);
        // Sockets, devices, other files and links to them are not listed.
        if (S_ISDIR(st.st_mode))
            entries.folders.append({shown, identityOf(st), throughLink});
        else if (S_ISREG(st.st_mode) && shown.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive))
            entries.records.append({shown, identityOf(st), throughLink});
    }
    ::closedir(dir);
    const auto order = [](const Entries::Entry &a, const Entries::Entry &b) { return byName(a.name, b.name); };
    std::sort(entries.folders.begin(), entries.folders.end(), order);
    std::sort(entries.records.begin(), entries.records.end(), order);
    return entries;
}

int openSubfolder(int folderFd, const Entries::Entry &sub)
{
    const int fd = ::openat(folderFd, QFile::encodeName(sub.name).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (sub.throughLink ? 0 : O_NOFOLLOW));
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || identityOf(st) != sub.identity)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

SortingPaused::SortingPaused(QTreeWidget *tree) : m_tree(tree), m_sorting(tree->isSortingEnabled())
{
    m_tree->setSortingEnabled(false);
}

SortingPaused::~SortingPaused()
{
    m_tree->setSortingEnabled(m_sorting);
}

} // namespace RecordsListing
