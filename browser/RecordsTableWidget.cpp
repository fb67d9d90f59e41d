/*
 * Builds and keeps up to date a tree of one records folder: folders are listed through open
 * descriptors, each folder identity is entered once, folders reached through links are queued
 * until every other folder has been listed, and a depth bound stops the descent. Items leave the
 * tree in batches through dropItems() and takeOutOfTree(), which keep the checked sets and the cut
 * items free of destroyed items and bump m_generation. Looks at the disk are requested by clicks,
 * activation and showing, gathered by a zero-delay single-shot timer, and postponed while
 * RecordsFollower reports the tree held. Item paths and ItemPlace let callers find items again
 * after an event loop may have rebuilt the tree.
 */
#include "browser/RecordsTableWidget.h"

#include "app/ProgramEnding.h"
#include "browser/FailedLines.h"
#include "browser/RecordInProgress.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsFollower.h"
#include "browser/RecordsListing.h"
#include "browser/RecordsMenu.h"
#include "browser/RecordsRemoval.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"
#include "foundation/StagedFile.h"
#include "foundation/StartReport.h"
#include "kit/StyleHelper.h"
#include "records/CutShortReport.h"
#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using RecordsListing::Entries;
using RecordsListing::entriesOf;
using RecordsListing::identityOf;
using RecordsListing::kMostDepth;
using RecordsListing::openSubfolder;
using RecordsListing::SortingPaused;

namespace {

// A flat, square-icon button with a white icon; it has no parent until a layout puts it under a
// widget.
QPushButton *iconButton(const QString &icon, int size, const QString &toolTip)
{
    auto *button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(size, size));
    button->setToolTip(toolTip);
    StyleHelper::SetButtonIcon(button, icon, QStringLiteral("#FFF"));
    return button;
}

// From this many rows that leave one folder's item, its rows are taken
// and put back at once rather than one by one.
constexpr int kManyRows = 8;

// The items of the tree that `keep` accepts, each once, without those that
// lie below another of them.
QList<QTreeWidgetItem *> outermost(const QList<BaseItem *> &items, const QTreeWidget *tree,
                                   const std::function<bool(const BaseItem *)> &keep)
{
    // First pass: null items, items of another tree, duplicates and items `keep` rejects are
    // skipped, and the input order is kept. `all` holds only accepted items, so an item below a
    // rejected one stays.
    QList<QTreeWidgetItem *> kept;
    QSet<QTreeWidgetItem *> all;
    for (BaseItem *item : items) {
        if (item && item->treeWidget() == tree && !all.contains(item) && keep(item)) {
            all.insert(item);
            kept << item;
        }
    }
    // Second pass: an item goes when any of its ancestors was accepted. For [A, A/r, A], the
    // result is [A]: the duplicate A is skipped and A/r lies below A.
    kept.removeIf([&all](QTreeWidgetItem *item) {
        for (QTreeWidgetItem *up = item->parent(); up; up = up->parent()) {
            if (all.contains(up))
                return true;
        }
        return false;
    });
    return kept;
}

} // namespace

// The title sits at row 0, column 0 and the buttons at row 0, column 1. The tree is at row 2,
// across both columns, and takes all the extra height; row 1 stays empty.
RecordsTableWidget::RecordsTableWidget(CorvaneModel *model, QWidget *parent) : QWidget(parent), model(model)
{
    tree = new RecordsTreeWidget(this);
    m_title = new QLabel(tr("Records"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; margin-left: 4px"));
    m_reloadButton = iconButton(QStringLiteral(":/Images/reload.svg"), 20, tr("Refresh records list"));
    m_openButton = iconButton(QStringLiteral(":/Images/file-search-red.svg"), 24, tr("Open record file"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_title, 0, 0, Qt::AlignLeft);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reloadButton);
    buttons->addWidget(m_openButton);
    grid->addLayout(buttons, 0, 1, Qt::AlignRight);
    grid->addWidget(tree, 2, 0, 1, 2);
    grid->setRowStretch(2, 100);

    connect(m_openButton, &QPushButton::clicked, this, &RecordsTableWidget::openRecord);
    connect(m_reloadButton, &QPushButton::clicked, this, &RecordsTableWidget::refresh);
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &RecordsTableWidget::onContextMenuRequested);
    connect(tree, &QTreeWidget::itemClicked, this, &RecordsTableWidget::onItemClicked);
    // Every change of the sort indicator sorts the items at once by that column and order.
    connect(tree->header(), &QHeaderView::sortIndicatorChanged, tree,
            [this](int column, Qt::SortOrder order) { tree->sortItems(column, order); });
    m_follower = new RecordsFollower(this);
    m_lookTimer = new QTimer(this);
    m_lookTimer->setSingleShot(true);
    // Single shot: requestLook() starts it only when it is idle, so every request made in one turn
    // of the event loop leads to one lookAtRequested().
    connect(m_lookTimer, &QTimer::timeout, this, &RecordsTableWidget::lookAtRequested);
}

RecordsTableWidget::~RecordsTableWidget() = default;

RecordSummary RecordsTableWidget::readRecord(const QString &recordPath) const
{
    // Without a reader, a default summary.
    return m_reader ? m_reader(recordPath) : RecordSummary();
}

void RecordsTableWidget::setRootFolder(const QString &path)
{
    // An empty path stays empty, so refresh() lists nothing. Otherwise one trailing "/" is kept:
    // "/data/rec//" becomes "/data/rec/". For "/", cleanPath gives "/", and the "/" added after it
    // makes "//", which the next line turns back into "/".
    rootFolder = path.isEmpty() ? path : QDir::cleanPath(path) + QLatin1Char('/');
    if (rootFolder == QLatin1String("//"))
        rootFolder = QStringLiteral("/");
    refresh();
}

void RecordsTableWidget::refresh()
{
    // The generation moves before anything is cleared, so code that kept it sees the rebuild even
    // if a handler of cleared() runs the event loop.
    ++m_generation;
    emit cleared();
    uncheckAll();
    cutItems.clear();
    m_follower->reset();

    rootItem = new RootItem(tree, this);
    // Sorting is off while items are added, so they are not sorted on each insert. Turning it back
    // on sorts the whole tree once.
    tree->setSortingEnabled(false);
    tree->resetColumns();
    tree->addTopLevelItem(rootItem);
    // An empty path would list the working folder. The root is the folder
    // the user chose, also where a link of the path leads: the user's own
    // links and the superuser's are followed, another user's is not.
    QString error;
    int code = 0;
    // A folder that does not exist gives an empty root with no note. Any other failure to open
    // shows the error text on the root item.
    const int fd = rootFolder.isEmpty() ? -1 : FileUtilities::openFolder(rootFolder, &error, &code);
    if (fd >= 0) {
        listTree(rootItem, fd, true);
        ::close(fd);
    } else if (!rootFolder.isEmpty() && code != ENOENT) {
        rootItem->setContentsNotShown(tr("Not listed"),
                                      tr("What the records folder holds is not listed: %1").arg(error));
    }
    rootItem->setExpanded(true);
    tree->setSortingEnabled(true);
    // The follower is told that the listing has ended only after every watch of the listing has
    // been set.
    m_follower->listed();
}

// The item is added first so that itemPath() can give the folder's path. If the folder cannot be
// opened, the item stays without an identity and is not marked as listed.
FolderItem *RecordsTableWidget::addFolderItem(BaseItem *parent, const QString &name, bool recursive)
{
    auto *item = new FolderItem(tree, this, {name});
    parent->addCheckableChild(item);
    // A folder just made here: listed when asked, nothing in it removed;
    // watched (the caller adds what it put there without the flag).
    const int fd = FileUtilities::openFolder(itemPath(item));
    struct stat st {};
    if (fd >= 0 && recursive) {
        // Not tidied: the folder is new, so nothing the program abandoned can be in it.
        listTree(item, fd, false);
    } else if (fd >= 0 && ::fstat(fd, &st) == 0) {
        item->setIdentity(identityOf(st));
        item->setContentsListed(true);
        m_follower->watch(item, fd);
    }
    if (fd >= 0)
        ::close(fd);
    m_follower->listed();
    return item;
}

// What a listing has done so far: the folders entered (device and inode),
// and the folders reached through links, which are entered after every
// folder reached without one, each with its item, its open descriptor and
// its depth.
struct RecordsTableWidget::Listing
{
    // A folder reached through a link and waiting to be entered. Its descriptor stays open until
    // listTree()'s queue loop closes it.
    struct Linked
    {
        BaseItem *item;
        int fd;
        RecordsListing::Identity identity;
        int depth;
    };
    QSet<RecordsListing::Identity> entered;
    QList<Linked> linked;
};

// `entered` is copied in and moved back out, so a caller can share identities across several
// listings. If fstat fails, nothing is listed, the item gets no identity and `entered` is left as
// it was.
void RecordsTableWidget::listTree(BaseItem *item, int folderFd, bool tidy, int depth,
                                  QSet<RecordsListing::Identity> *entered)
{
    // What the listing puts right of moves cut short is told in one box.
    const StartReport::Together together(CutShortReport::title());
    Listing listing;
    if (entered)
        listing.entered = *entered;
    struct stat st {};
    if (::fstat(folderFd, &st) != 0)
        return;
    item->setIdentity(identityOf(st));
    listing.entered.insert(identityOf(st));
    listFolder(item, folderFd, tidy, depth, listing);
    // A folder that a link leads to is entered once, unless it was entered
    // already (it is shown without its contents then); what it holds is
    // never tidied. Every folder adds its links once: the queue ends.
    for (qsizetype i = 0; i < listing.linked.size(); ++i) {
        // Taken by value: an append may reallocate the list and leave a reference dangling.
        const Listing::Linked linked = listing.linked.at(i);
        if (!listing.entered.contains(linked.identity)) {
            listing.entered.insert(linked.identity);
            listFolder(linked.item, linked.fd, false, linked.depth, listing);
        }
        ::close(linked.fd);
    }
    if (entered)
        *entered = std::move(listing.entered);
}

void RecordsTableWidget::listNewFolder(FolderItem *folder, int depth, QSet<RecordsListing::Identity> &entered)
{
    // The depth is checked first, so a folder at the bound is marked even if its identity was
    // already entered.
    if (depth >= kMostDepth) {
        markDepthBound(folder, depth);
        return;
    }
    if (entered.contains(folder->identity()))
        return;
    const int fd = FileUtilities::openFolder(itemPath(folder));
    struct stat st {};
    // Listed only when the path still leads to the same device and inode as the item's identity. A
    // folder that was replaced under the same name is left unlisted.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && identityOf(st) == folder->identity())
        listTree(folder, fd, false, depth, &entered);
    if (fd >= 0)
        ::close(fd);
}

void RecordsTableWidget::markDepthBound(FolderItem *folder, int depth)
{
    folder->setContentsNotShown(
        tr("Not listed"), tr("This folder lies %1 levels below the records folder, the deepest level the list shows: "
                             "what it holds is not listed. Move it higher up to see its records.")
                              .arg(depth));
}

// Folders are listed depth first, then the records of this folder. A sub-folder of an item at
// depth d lies at d + 1; the depth bound wins over every other case. A folder already entered gets
// an item without contents. A folder reached through a link is queued with its descriptor open.
// Any other folder is marked entered before the recursion, so a way back to it from below finds
// it.
void RecordsTableWidget::listFolder(BaseItem *item, int folderFd, bool tidy, int depth, Listing &listing)
{
    // What killed writes of the program left in a folder that no link led
    // to goes first; nothing else is written, renamed or removed.
    if (tidy)
        StagedFile::removeAbandonedIn(folderFd);
    // A move of a record into or out of it that a kill cut short is put
    // right (only what its description proves the program's).
    MoveJournal::finishCutMovesIn(folderFd);
    // Watched before it is read: a change made after the read is told.
    item->setContentsListed(true);
    m_follower->watch(item, folderFd);
    const Entries entries = entriesOf(folderFd, tidy);
    for (const Entries::Entry &sub : entries.folders) {
        const int fd = openSubfolder(folderFd, sub);
        // A sub-folder that cannot be opened gets no item at all.
        if (fd < 0)
            continue;
        auto *folder = new FolderItem(tree, this, {sub.name});
        folder->setIdentity(sub.identity);
        item->addCheckableChild(folder);
        // With depth + 1 at kMostDepth, the item is made but never entered: its descriptor is
        // closed at once and a note is shown.
        if (depth + 1 >= kMostDepth) {
            markDepthBound(folder, depth + 1);
            ::close(fd);
        } else if (listing.entered.contains(sub.identity)) {
            ::close(fd);
        } else if (sub.throughLink) {
            listing.linked.append({folder, fd, sub.identity, depth + 1});
        } else {
            listing.entered.insert(sub.identity);
            listFolder(folder, fd, tidy, depth + 1, listing);
            ::close(fd);
        }
    }
    for (const Entries::Entry &file : entries.records)
        newFileItem(item, file.name)->setIdentity(file.identity);
}


// The search is linear and compares keys exactly, so the case of the name matters. The result of
// rereadRecord() is not used here.
FileItem *RecordsTableWidget::addFileItem(BaseItem *parent, const QString &fileName)
{
    // One item a record: the tree may have followed the disk to it already.
    for (int i = 0; i < parent->childCount(); ++i) {
        auto *shown = dynamic_cast<FileItem *>(parent->child(i));
        if (shown && shown->key() == fileName) {
            rereadRecord(shown);
            return shown;
        }
    }
    return newFileItem(parent, fileName);
}

FileItem *RecordsTableWidget::newFileItem(BaseItem *parent, const QString &fileName)
{
    auto *item = new FileItem(tree, this, itemPath(parent), fileName);
    parent->addCheckableChild(item);
    return item;
}

// The keys are read from Qt::UserRole of column 0. With a root key of "/data/rec", a folder "a"
// and a record "x.edf", the path is "/data/rec/a/x.edf". With a root key of "", the path starts
// with "/".
QString RecordsTableWidget::itemPath(const QTreeWidgetItem *item)
{
    if (!item)
        return QString();
    QString path = item->data(0, Qt::UserRole).toString();
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        path = up->data(0, Qt::UserRole).toString() + QLatin1Char('/') + path;
    return path;
}

BaseItem *RecordsTableWidget::findItem(const QString &path) const
{
    if (!rootItem)
        return nullptr;
    // An empty path has no "/", so it also gives the root item.
    if (!path.contains(QLatin1Char('/')))
        return rootItem;
    const QString clean = QDir::cleanPath(path);
    const QString rootPath = rootItem->key();
    if (clean == rootPath)
        return rootItem;
    const QString prefix = rootPath + QLatin1Char('/');
    if (!clean.startsWith(prefix))
        return nullptr;
    BaseItem *current = rootItem;
    // For "/data/rec/a/x.edf" below the root "/data/rec", the parts are "a" and "x.edf", matched
    // one level at a time. The first child with a matching key wins.
    const QStringList parts = clean.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        BaseItem *next = nullptr;
        for (int i = 0; i < current->childCount() && !next; ++i) {
            auto *child = dynamic_cast<BaseItem *>(current->child(i));
            if (child && child->key() == part)
                next = child;
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

RecordsTableWidget::ItemPlace RecordsTableWidget::placeOf(const QTreeWidgetItem *item)
{
    // A null item gives an invalid place, which findItem(ItemPlace) maps to null.
    ItemPlace place;
    if (!item)
        return place;
    place.valid = true;
    // A segment is placed by its record's path, its index and its name. Both must match again
    // later, so a shifted list does not yield a different segment.
    if (const auto *segment = dynamic_cast<const SegmentItem *>(item)) {
        place.path = itemPath(segment->parent());
        place.segment = segment->segmentIndex();
        place.segmentName = segment->segment().name;
    } else {
        place.path = itemPath(item);
    }
    return place;
}

BaseItem *RecordsTableWidget::findItem(const ItemPlace &place) const
{
    if (!place.valid)
        return nullptr;
    BaseItem *item = findItem(place.path);
    // With no segment, this returns the item at the path, which may be null. With a segment whose
    // path does not lead to a record item, it returns null.
    if (place.segment < 0 || !dynamic_cast<FileItem *>(item))
        return place.segment < 0 ? item : nullptr;
    for (int i = 0; i < item->childCount(); ++i) {
        auto *segment = dynamic_cast<SegmentItem *>(item->child(i));
        if (segment && segment->segmentIndex() == place.segment && segment->segment().name == place.segmentName)
            return segment;
    }
    return nullptr;
}

// Pre-order: each folder child is compared before the search goes below it. Names are compared,
// not paths, so the first folder of that name at any depth wins.
FolderItem *RecordsTableWidget::findFolderItem(QString name, BaseItem *start) const
{
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (!start)
        start = rootItem;
    if (!start)
        return nullptr;
    for (int i = 0; i < start->childCount(); ++i) {
        auto *folder = dynamic_cast<FolderItem *>(start->child(i));
        if (!folder)
            continue;
        if (folder->name() == name)
            return folder;
        if (FolderItem *found = findFolderItem(name, folder))
            return found;
    }
    return nullptr;
}

void RecordsTableWidget::selectFile(const QString &path, bool uncheckOthers)
{
    selectItem(findItem(path), uncheckOthers);
}

void RecordsTableWidget::selectItem(BaseItem *item, bool uncheckOthers)
{
    // A null item does nothing, so selectFile() on an unknown path does nothing either.
    if (!item)
        return;
    if (uncheckOthers)
        uncheckAll();
    if (item->hasCheckBox())
        item->setBoxChecked(true);
    item->setSelected(true);
}

void RecordsTableWidget::uncheckAll()
{
    // Each set is read through a const view and cleared only after all its boxes are unchecked, so
    // it never changes while it is walked.
    for (QSet<BaseItem *> *set : checkedSets) {
        for (BaseItem *item : std::as_const(*set))
            item->setBoxChecked(false);
        set->clear();
    }
    tree->clearSelection();
}

void RecordsTableWidget::moveItem(BaseItem *item, const QString &folderPath)
{
    // The record page is told that nothing is selected before the move. A folder path that finds
    // no item makes moveItems() only uncheck.
    emit filesSelected({});
    moveItems({item}, findItem(folderPath));
}

void RecordsTableWidget::moveItems(const QList<BaseItem *> &items, BaseItem *target)
{
    uncheckAll();
    // Everything is unchecked even when the target is refused: a null target, a target of another
    // tree, or one that takes no drops.
    if (!target || target->treeWidget() != tree || !(target->flags() & Qt::ItemIsDropEnabled))
        return;
    // An item inside another one goes along with it.
    const QList<QTreeWidgetItem *> moving = outermost(items, tree, [target](const BaseItem *item) {
        // The root and children of the target are skipped. So is the target itself, and any
        // ancestor of it, since each would end up below itself.
        if (!item->parent() || item->parent() == target)
            return false;
        for (const QTreeWidgetItem *up = target; up; up = up->parent()) {
            if (up == item)
                return false;
        }
        return true;
    });
    if (moving.isEmpty())
        return;
    // Sorting stays off for the whole move, so the tree is sorted once, when `paused` ends.
    const SortingPaused paused(tree);
    takeOutOfTree(moving);
    // Boxes renewed as the old ones were: unchecked, also where selectFile()
    // had marked one.
    for (QTreeWidgetItem *item : std::as_const(moving)) {
        addCheckBox(item);
        addCheckBoxes(item);
    }
    target->addChildren(moving);
}

void RecordsTableWidget::removeTreeItems(const QList<BaseItem *> &items)
{
    // Only a change of the checked items is told.
    if (dropItems(items))
        emit filesSelected(checkedSegments.values());
}

bool RecordsTableWidget::dropItems(const QList<BaseItem *> &items)
{
    // The root item is never dropped.
    const QList<QTreeWidgetItem *> gone =
        outermost(items, tree, [this](const BaseItem *item) { return item != rootItem; });
    bool checkedGone = false;
    if (gone.isEmpty())
        return false;
    // The generation moves even if no checked item goes, so callers that kept items find them
    // again.
    ++m_generation;
    for (QTreeWidgetItem *item : std::as_const(gone))
        checkedGone = forget(item) || checkedGone;
    {
        std::optional<SortingPaused> paused;
        // Sorting is paused only for a large batch. A handful of rows are taken without it.
        if (gone.size() >= kManyRows)
            paused.emplace(tree);
        takeOutOfTree(gone);
    }
    // Destroyed only after being taken out. Deleting an item also deletes its children.
    qDeleteAll(gone);
    return checkedGone;
}

void RecordsTableWidget::takeOutOfTree(const QList<QTreeWidgetItem *> &items)
{
    // The current item may be among them: the view would find it a new one
    // (laying out every row) for each row taken.
    tree->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    // Grouped by parent. Every key is a real parent: moveItems() leaves out items without one, and
    // dropItems() leaves out the root item.
    QHash<QTreeWidgetItem *, QSet<QTreeWidgetItem *>> byParent;
    for (QTreeWidgetItem *item : items)
        byParent[item->parent()].insert(item);
    QList<QTreeWidgetItem *> selected;
    bool selectionRead = false;
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it) {
        QTreeWidgetItem *parent = it.key();
        const QSet<QTreeWidgetItem *> &taken = it.value();
        // For fewer than kManyRows, each row is removed on its own.
        if (taken.size() < kManyRows) {
            for (QTreeWidgetItem *item : taken)
                parent->removeChild(item);
            continue;
        }
        // Many: the folder's rows go and the others come back, the view
        // told once each way; what was expanded or selected among them
        // stays so.
        if (!selectionRead) {
            // Read once, before the first takeChildren(), while every selected row is still in the
            // tree.
            selected = tree->selectedItems();
            selectionRead = true;
        }
        QList<QTreeWidgetItem *> expanded;
        QList<QTreeWidgetItem *> below;
        // Kept rows, and the expanded rows below them, are noted. The walk goes down only through
        // expanded rows.
        for (int i = 0; i < parent->childCount(); ++i) {
            if (!taken.contains(parent->child(i)))
                below << parent->child(i);
        }
        while (!below.isEmpty()) {
            QTreeWidgetItem *item = below.takeLast();
            if (!item->isExpanded())
                continue;
            expanded << item;
            for (int i = 0; i < item->childCount(); ++i)
                below << item->child(i);
        }
        // With 10 children of which 8 are taken, all 10 are taken here and the 2 kept ones are
        // added back in one call, instead of 8 single removals.
        QList<QTreeWidgetItem *> kept = parent->takeChildren();
        kept.removeIf([&taken](QTreeWidgetItem *item) { return taken.contains(item); });
        parent->addChildren(kept);
        for (QTreeWidgetItem *item : std::as_const(expanded))
            item->setExpanded(true);
    }
    // Selected again where they are still in the tree, at once.
    QItemSelection again;
    // Items destroyed, or still out of the tree, are no longer in it and are skipped. The rest are
    // selected again in a single call.
    for (QTreeWidgetItem *item : std::as_const(selected)) {
        if (item->treeWidget() == tree) {
            const QModelIndex index = tree->indexFromItem(item);
            again.select(index, index);
        }
    }
    if (!again.isEmpty())
        tree->selectionModel()->select(again, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void RecordsTableWidget::renameItem(BaseItem *item, const QString &newFileName)
{
    // Told even when the item is null.
    emit filesSelected({});
    if (!item)
        return;
    if (auto *folder = dynamic_cast<FolderItem *>(item)) {
        folder->setName(newFileName);
        return;
    }
    // Column 0 shows the name without its last suffix ("a.b.edf" shows "a.b"), while the key holds
    // the full name that item paths use.
    item->setText(0, QFileInfo(newFileName).completeBaseName());
    item->setData(0, Qt::UserRole, newFileName);
}

void RecordsTableWidget::addCheckBox(QTreeWidgetItem *item)
{
    // Items that are not BaseItems are left as they are.
    if (auto *base = dynamic_cast<BaseItem *>(item))
        base->setBoxChecked(false);
}

void RecordsTableWidget::addCheckBoxes(QTreeWidgetItem *item)
{
    // Every level below the item, depth first.
    for (int i = 0; i < item->childCount(); ++i) {
        addCheckBox(item->child(i));
        addCheckBoxes(item->child(i));
    }
}

void RecordsTableWidget::removeItems(const QList<QTreeWidgetItem *> &items)
{
    RecordsRemoval::run(this, items);
}

void RecordsTableWidget::setPatientName(const QString &path, const QString &text)
{
    // Only a record item takes the text; a folder or segment at the path is left as it is.
    if (auto *record = dynamic_cast<FileItem *>(findItem(path)))
        record->setText(1, text);
}

void RecordsTableWidget::setPatientComment(const QString &path, const QString &text)
{
    if (auto *record = dynamic_cast<FileItem *>(findItem(path)))
        record->setText(2, text);
}

// Every path is shown relative to the root folder when it lies inside it, and the list is cut to
// fit the box by listForMessage().
void RecordsTableWidget::reportFailedFiles(const QString &title, const QString &text, const QStringList &paths,
                                           QMessageBox::Icon icon) const
{
    // One reason shared by all the lines is said once.
    AppHelper::warningMessage(
        FailedLines::message(
            text, paths, [this](const QString &path) { return displayPath(path); }, &listForMessage),
        title, icon);
}

QString RecordsTableWidget::listForMessage(const QStringList &lines)
{
    // Lines are joined with "\r\n".
    if (lines.size() <= kMostLines)
        return lines.join(QStringLiteral("\r\n"));
    // With 20 lines, the first 10 are shown and then "...and 10 more": 11 lines, within
    // kMostLines.
    const int shown = kMostLines - 2;
    return QStringList(lines.mid(0, shown)).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
           tr("...and %n more", nullptr, int(lines.size()) - shown);
}

void RecordsTableWidget::onItemClicked(QTreeWidgetItem *clicked, int column)
{
    auto *item = dynamic_cast<BaseItem *>(clicked);
    // Clicks on the root item, or on items that are not BaseItems, are ignored.
    if (!item || item == rootItem)
        return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // Outside column 3 and without Shift or Ctrl, a click unchecks everything first. The box then
    // reads unchecked, so the toggle below always checks the clicked item.
    if (column != 3 && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        uncheckAll();
    item->setCheckedState(!item->isBoxChecked());
    // The folder it lies in is looked at: a record gone from it leaves.
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent()) {
        if (auto *folder = dynamic_cast<BaseItem *>(up); folder && !dynamic_cast<FileItem *>(folder)) {
            requestLook(itemPath(folder));
            break;
        }
    }
    emit filesSelected(checkedSegments.values());
}

void RecordsTableWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Every folder is looked at when the window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        requestLook();
}

void RecordsTableWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestLook();
}

void RecordsTableWidget::requestLook(const QString &folder)
{
    // An empty path asks for every folder; paths already asked for are not added twice.
    if (folder.isEmpty())
        m_lookEverywhere = true;
    else if (!m_lookFolders.contains(folder))
        m_lookFolders << folder;
    if (!m_lookTimer->isActive())
        m_lookTimer->start(0);
}

void RecordsTableWidget::lookAtRequested()
{
    // Not under a dialog, a menu or long work: they may hold the items.
    if (RecordsFollower::treeHeld()) {
        // While the tree is held, the requests are kept and the look is tried again every 250 ms.
        m_lookTimer->start(250);
        return;
    }
    QList<BaseItem *> gone;
    // A look at every folder replaces the single-folder requests. Those are turned into items only
    // now, and a path that no longer leads to the root or a folder item is skipped.
    if (m_lookEverywhere) {
        if (rootItem)
            findGone(rootItem, true, &gone);
    } else {
        for (const QString &path : std::as_const(m_lookFolders)) {
            BaseItem *folder = findItem(path);
            if (folder && (folder == rootItem || dynamic_cast<FolderItem *>(folder)))
                findGone(folder, false, &gone);
        }
    }
    // The requests are cleared before the items go, so requests made while filesSelected is
    // handled are kept for the next look.
    m_lookEverywhere = false;
    m_lookFolders.clear();
    removeTreeItems(gone);
}

bool RecordsTableWidget::diskChangesPending() const
{
    return m_follower->pending();
}

void RecordsTableWidget::lookAtDisk()
{
    // A full look covers every request pending, so the requests and the timer are dropped. This
    // look does not wait for a held tree.
    m_lookEverywhere = false;
    m_lookFolders.clear();
    m_lookTimer->stop();
    QList<BaseItem *> gone;
    if (rootItem)
        findGone(rootItem, true, &gone);
    removeTreeItems(gone);
}

void RecordsTableWidget::findGone(BaseItem *folder, bool deep, QList<BaseItem *> *gone) const
{
    // A folder without children has nothing that can be gone and is not opened.
    if (folder->childCount() == 0)
        return;
    // A watched folder's changes are followed (RecordsFollower), renames
    // too: only the folders below it that are not watched are looked at.
    const bool look = folder->watch() < 0;
    QSet<QString> names;
    if (look) {
        const HeldFolder held(itemPath(folder));
        // A folder that cannot be opened keeps its items and none below it is looked at.
        if (!held.isOpen())
            return;
        const QStringList listed = held.entryNames();
        names = QSet<QString>(listed.cbegin(), listed.cend());
    }
    for (int i = 0; i < folder->childCount(); ++i) {
        auto *child = dynamic_cast<BaseItem *>(folder->child(i));
        const bool isFolder = dynamic_cast<FolderItem *>(child) != nullptr;
        // Only folder and record children count; segments and other items are skipped.
        if (!child || (!isFolder && !dynamic_cast<FileItem *>(child)))
            continue;
        // A folder that is gone is not gone into: its whole subtree leaves with it.
        if (look && !names.contains(child->key()))
            *gone << child;
        else if (isFolder && deep)
            findGone(child, true, gone);
    }
}

void RecordsTableWidget::onContextMenuRequested(const QPoint &pos)
{
    BaseItem *item = dynamic_cast<BaseItem *>(tree->itemAt(pos));
    if (item && !item->isSelected()) {
        // The click opens the record, which can show a message box whose
        // event loop may rebuild the tree: the item is found again, and an
        // item that is gone gets no menu.
        const ItemPlace place = placeOf(item);
        emit tree->itemClicked(item, 0);
        item = findItem(place);
        if (!item)
            return;
    }
    // Built on the stack; exec() blocks until the menu closes. A click on empty space gives the
    // menu a null item. Its onAddRecord is passed on as this widget's signal.
    RecordsMenu menu(item, this);
    connect(&menu, &RecordsMenu::onAddRecord, this, &RecordsTableWidget::onAddRecord);
    menu.exec(tree->viewport()->mapToGlobal(pos));
}

bool RecordsTableWidget::forget(QTreeWidgetItem *item)
{
    // A non-BaseItem casts to null, which no set holds, so removing it does nothing.
    auto *base = dynamic_cast<BaseItem *>(item);
    bool wasChecked = false;
    for (QSet<BaseItem *> *set : checkedSets)
        wasChecked = set->remove(base) || wasChecked;
    cutItems.remove(base);
    for (int i = 0; i < item->childCount(); ++i)
        wasChecked = forget(item->child(i)) || wasChecked;
    return wasChecked;
}

QString RecordsTableWidget::displayPath(const QString &path) const
{
    // The prefix test is textual; rootFolder ends with "/", so "/data/rec/a/x.edf" below
    // "/data/rec/" shows "a/x.edf".
    if (!rootFolder.isEmpty() && path.startsWith(rootFolder))
        return path.mid(rootFolder.size());
    return path;
}
