#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QTreeWidget;
struct stat;

// What the records tree lists of one open folder, and the helpers of its
// listing. Main thread only.
namespace RecordsListing {

// A file's or folder's device and inode: a folder reached again (through a
// link, or a bind mount) is not entered twice, and a name that now leads to
// another folder is told from the one listed. (0, 0): not known.
using Identity = QPair<quint64, quint64>;
Identity identityOf(const struct stat &st);

// How deep the listing goes at most, whatever the tree: past it, folders
// are shown without what is inside them.
constexpr int kMostDepth = 64;

// The shown entries of an open folder: its sub-folders (each with the
// identity found for it, and whether it is reached through a link) and its
// EDF files (the suffix in any case, each with its identity), hidden ones
// left out, each sorted by name ignoring case. Another user's link is left
// out, as is anything that is neither a folder nor a file.
struct Entries
{
    struct Entry
    {
        QString name;
        Identity identity;
        bool throughLink = false;
    };
    QList<Entry> folders;
    QList<Entry> records;
};

// The entries of the folder; with `tidy`, the placeholders that moves cut
// short left there (HeldFolder::removeLeftPlaceholder) go instead of being
// listed.
Entries entriesOf(int folderFd, bool tidy);

// Opens a sub-folder found by entriesOf(): a folder itself without following
// a link put at its name meanwhile, a link's folder through it; -1 unless it
// is still the folder found.
int openSubfolder(int folderFd, const Entries::Entry &sub);

// While it lives, the tree is not sorted: rows put in one by one would each
// be sorted in (a sorting tree takes many rows one at a time). At its end
// the tree is sorted once, as it was.
class SortingPaused
{
public:
    explicit SortingPaused(QTreeWidget *tree);
    ~SortingPaused();
    SortingPaused(const SortingPaused &) = delete;
    SortingPaused &operator=(const SortingPaused &) = delete;

private:
    QTreeWidget *m_tree;
    bool m_sorting;
};

} // namespace RecordsListing
