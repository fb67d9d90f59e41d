/*
 * Keeps the records tree in step with the disk by turning the watcher's change notices into one
 * planned update of the items. Each notice reaches changed(), which restarts a single-shot timer;
 * follow() then takes the gathered changes, maps each watch number to the folder items that hold
 * it, and has look() list each changed folder again and compare it with its items' children.
 * pairMoves() turns a told rename whose old and new places both differ into a move of the same
 * item, and apply() drops, moves, adds and rereads items while sorting is paused. follow() waits,
 * re-arming the timer, while treeHeld() is true.
 */
#include "browser/RecordsFollower.h"

#include "app/ProgramEnding.h"
#include "browser/RecordsProgress.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"

#include <QApplication>
#include <QHash>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using RecordsListing::Entries;
using RecordsListing::Identity;

namespace {

// Whether the item, or anything below it, is checked (a record the page
// may have open).
bool holdsChecked(const QTreeWidgetItem *item)
{
    // Depth first: the item itself, then each child; a child that is not a BaseItem is not checked
    // itself but its children are still searched.
    if (const auto *base = dynamic_cast<const BaseItem *>(item); base && base->isBoxChecked())
        return true;
    for (int i = 0; i < item->childCount(); ++i) {
        if (holdsChecked(item->child(i)))
            return true;
    }
    return false;
}

bool isFolder(const QTreeWidgetItem *item)
{
    // The root item counts as a folder, so unwatchBelow() drops its watch and walks into it too.
    return dynamic_cast<const FolderItem *>(item) || dynamic_cast<const RootItem *>(item);
}

} // namespace

// Being single-shot, the timer runs follow() once per burst however many changes restart it;
// watcher and timer are children of this object.
RecordsFollower::RecordsFollower(RecordsTableWidget *table)
    : QObject(table), m_table(table), m_watcher(new RecordsWatcher(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &RecordsFollower::follow);
    connect(m_watcher, &RecordsWatcher::changed, this, &RecordsFollower::changed);
}

void RecordsFollower::reset()
{
    // Stopping the timer keeps a follow from running on watch numbers that no longer exist.
    m_watcher->unwatchAll();
    m_timer->stop();
}

void RecordsFollower::watch(BaseItem *folder, int folderFd)
{
    folder->setWatch(m_watcher->watch(folderFd));
}

void RecordsFollower::listed()
{
    // m_told is set here and not cleared by reset(), so the message is shown at most once for the
    // life of this follower.
    if (m_told || m_watcher->refusal() == RecordsWatcher::Refusal::None)
        return;
    m_told = true;
    // From the event loop: the listing goes on meanwhile.
    QTimer::singleShot(0, this, [this] {
        QString why;
        switch (m_watcher->refusal()) {
        case RecordsWatcher::Refusal::Instances:
            why = tr("The system lets each user watch folders from a limited number of places at once "
                     "(fs.inotify.max_user_instances), and other programs take them all.");
            break;
        case RecordsWatcher::Refusal::Watches:
            why = tr("The system lets each user watch a limited number of folders (fs.inotify.max_user_watches), "
                     "and that many are watched already.");
            break;
        default:
            why = tr("The system refused to watch the folders: %1")
                      .arg(FileUtilities::systemText(m_watcher->refusalCode()));
            break;
        }
        AppHelper::warningMessage(tr("The records list does not follow every change on the disk.") +
                                      QStringLiteral("\n\n") + why + QStringLiteral("\n\n") +
                                      tr("Records and folders that other programs add, remove or rename there show "
                                         "after Refresh (the button above the list)."),
                                  tr("Records"), QMessageBox::Information);
    });
}

bool RecordsFollower::pending() const
{
    return m_timer->isActive() || m_watcher->hasPending();
}

bool RecordsFollower::treeHeld()
{
    return RecordsProgress::isRunning() || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           ProgramEnding::longWorkRunning();
}

void RecordsFollower::changed()
{
    // The burst is followed a while after its last change, and at the
    // latest a while after its first.
    if (!m_timer->isActive()) {
        m_burst.start();
        m_timer->start(kQuietMs);
    } else if (m_burst.elapsed() + kQuietMs <= kMostWaitMs) {
        m_timer->start(kQuietMs);
    }
}

void RecordsFollower::follow()
{
    // The changes are not taken while the tree is held, so they stay gathered for the next try.
    if (treeHeld()) {
        m_timer->start(kQuietMs);
        return;
    }
    const RecordsWatcher::Changes changes = m_watcher->take();
    // With no root item the taken changes are dropped.
    if (changes.isEmpty() || !m_table->rootItem)
        return;
    ++m_follows;
    // The items of the watched folders, and the folders whose contents are
    // listed (entered once only).
    QHash<int, QList<BaseItem *>> byWatch;
    QSet<Identity> entered;
    QList<BaseItem *> folders{m_table->rootItem};
    while (!folders.isEmpty()) {
        BaseItem *folder = folders.takeLast();
        if (folder->watch() >= 0)
            byWatch[folder->watch()] << folder;
        if (folder->contentsListed())
            entered.insert(folder->identity());
        for (int i = 0; i < folder->childCount(); ++i) {
            if (auto *sub = dynamic_cast<FolderItem *>(folder->child(i)))
                folders << sub;
        }
    }
    // Watches of folders the tree no longer shows (the program's own
    // removals took their items) go.
    const QList<int> watches = byWatch.keys();
    // Only watches whose items are still in the tree are kept.
    m_watcher->keepOnly(QSet<int>(watches.cbegin(), watches.cend()));

    Plan plan;
    // With everything told, every watched folder is looked at, not only those named.
    if (changes.everything) {
        for (const QList<BaseItem *> &items : std::as_const(byWatch)) {
            for (BaseItem *folder : items)
                look(folder, changes, &plan);
        }
    } else {
        for (const int watch : changes.folders) {
            for (BaseItem *folder : byWatch.value(watch))
                look(folder, changes, &plan);
        }
    }
    // Nothing below what goes is changed: it goes along.
    const QSet<BaseItem *> gone(plan.gone.cbegin(), plan.gone.cend());
    // The walk starts at the item itself, so an item that is itself gone counts as below what
    // goes.
    const auto belowGone = [&gone](const QTreeWidgetItem *item) {
        for (const QTreeWidgetItem *up = item; up; up = up->parent()) {
            if (gone.contains(static_cast<BaseItem *>(const_cast<QTreeWidgetItem *>(up))))
                return true;
        }
        return false;
    };
    // An item whose parent lies in a gone subtree leaves with it, so only the topmost gone items
    // stay in the plan.
    plan.gone.removeIf([&](BaseItem *item) { return belowGone(item->parent()); });
    plan.added.removeIf([&](const Added &added) { return belowGone(added.parent); });
    plan.reread.removeIf([&](BaseItem *item) { return belowGone(item); });
    // Pairing comes after the pruning, so an item already leaving with a gone folder above it is
    // never moved.
    pairMoves(changes, &plan);
    apply(plan, entered);
    emit m_table->diskFollowed();
}

void RecordsFollower::look(BaseItem *folder, const RecordsWatcher::Changes &changes, Plan *plan)
{
    // Counted for folderLooks(), even when the folder then cannot be opened.
    ++m_looks;
    // By the rule for links, and only while the path leads to the folder
    // listed (else the folder that holds it finds it replaced).
    const int fd = FileUtilities::openFolder(RecordsTableWidget::itemPath(folder));
    // A folder that cannot be opened or no longer matches plans nothing here.
    if (fd < 0)
        return;
    struct stat st {};
    // An unknown identity (the default Identity()) is not compared.
    if (::fstat(fd, &st) != 0 || (folder->identity() != Identity() && RecordsListing::identityOf(st) != folder->identity())) {
        ::close(fd);
        return;
    }
    const Entries entries = RecordsListing::entriesOf(fd, false);
    ::close(fd);
    // Index 0 holds folders, 1 holds records, so the bool record picks the map; the pointers point
    // into entries, which outlives them here.
    QHash<QString, const Entries::Entry *> onDisk[2];
    for (const Entries::Entry &entry : entries.folders)
        onDisk[0].insert(entry.name, &entry);
    for (const Entries::Entry &entry : entries.records)
        onDisk[1].insert(entry.name, &entry);
    const QSet<QString> written = changes.written.value(folder->watch());
    QSet<QString> shown[2];
    for (int i = 0; i < folder->childCount(); ++i) {
        auto *child = dynamic_cast<BaseItem *>(folder->child(i));
        const bool record = dynamic_cast<FileItem *>(child) != nullptr;
        // Children that are neither records nor folders are left alone.
        if (!record && !dynamic_cast<FolderItem *>(child))
            continue;
        const Entries::Entry *entry = onDisk[record].value(child->key());
        const bool known = child->identity() != Identity();
        // A record is gone only when its name is missing; a folder is also gone when another
        // folder now stands at its name, while a record with a changed identity stays and is read
        // again below.
        if (!entry || (!record && known && child->identity() != entry->identity)) {
            plan->gone << child;
            continue;
        }
        shown[record].insert(child->key());
        // A record written, its sidecar written, or another file put at its name.
        if (record && (written.contains(child->key()) || written.contains(child->key() + QStringLiteral(".settings")) ||
                       (known && child->identity() != entry->identity))) {
            // Taking the new identity lets the next look compare with the file now there.
            child->setIdentity(entry->identity);
            plan->reread.insert(child);
        }
    }
    for (int record = 0; record < 2; ++record) {
        for (const Entries::Entry &entry : record ? entries.records : entries.folders) {
            if (!shown[record].contains(entry.name))
                plan->added.append({folder, entry, !record});
        }
    }
}

void RecordsFollower::pairMoves(const RecordsWatcher::Changes &changes, Plan *plan) const
{
    // A move needs a told rename, something gone and something added.
    if (changes.moves.isEmpty() || plan->gone.isEmpty() || plan->added.isEmpty())
        return;
    using Place = QPair<int, QString>;
    // A place is the parent folder's watch and the name; when two items share one, the later index
    // overwrites the earlier.
    QHash<Place, qsizetype> goneAt;
    for (qsizetype i = 0; i < plan->gone.size(); ++i) {
        const BaseItem *item = plan->gone.at(i);
        goneAt.insert({static_cast<const BaseItem *>(item->parent())->watch(), item->key()}, i);
    }
    QHash<Place, qsizetype> addedAt;
    for (qsizetype i = 0; i < plan->added.size(); ++i)
        addedAt.insert({plan->added.at(i).parent->watch(), plan->added.at(i).entry.name}, i);
    QSet<qsizetype> goneMoved;
    QSet<qsizetype> addedMoved;
    for (const RecordsWatcher::Move &move : changes.moves) {
        const qsizetype g = goneAt.value({move.fromWatch, move.fromName}, -1);
        const qsizetype a = addedAt.value({move.toWatch, move.toName}, -1);
        // Each gone item and each added entry pairs at most once; the first told move to match
        // wins.
        if (g < 0 || a < 0 || goneMoved.contains(g) || addedMoved.contains(a))
            continue;
        BaseItem *item = plan->gone.at(g);
        const Added &added = plan->added.at(a);
        const bool folder = dynamic_cast<FolderItem *>(item) != nullptr;
        // A folder is the one listed there (its items hold what it holds);
        // nothing checked moves (the page lets go of it).
        if (folder != added.folder || (folder && item->identity() != added.entry.identity) || holdsChecked(item))
            continue;
        bool intoItself = false;
        // Walks up from the new parent, so a folder told as moved below itself stays gone and
        // added instead.
        for (const QTreeWidgetItem *up = added.parent; up && !intoItself; up = up->parent())
            intoItself = up == item;
        if (intoItself)
            continue;
        plan->moved.append({item, added.parent, added.entry});
        goneMoved.insert(g);
        addedMoved.insert(a);
    }
    // Removed from the end so the indexes still to remove stay valid.
    for (qsizetype i = plan->gone.size() - 1; i >= 0; --i) {
        if (goneMoved.contains(i))
            plan->gone.removeAt(i);
    }
    for (qsizetype i = plan->added.size() - 1; i >= 0; --i) {
        if (addedMoved.contains(i))
            plan->added.removeAt(i);
    }
}

void RecordsFollower::apply(Plan &plan, QSet<Identity> &entered)
{
    if (plan.isEmpty())
        return;
    bool checkedGone = false;
    {
        // Sorting is paused only within this block and resumes before listed() and the signal.
        const RecordsListing::SortingPaused paused(m_table->tree);
        // Watches are dropped while the gone items are still in the tree to be walked.
        for (BaseItem *item : std::as_const(plan.gone))
            unwatchBelow(item);
        checkedGone = m_table->dropItems(plan.gone);
        for (const Moved &moved : std::as_const(plan.moved))
            moveItem(moved);
        for (const Added &added : std::as_const(plan.added))
            addFolderOrRecord(added, entered);
        for (BaseItem *record : std::as_const(plan.reread))
            checkedGone = m_table->rereadRecord(record) || checkedGone;
    }
    // New folders may have met a refused watch while listed.
    listed();
    // Last: the record page may open a record in its event loop.
    if (checkedGone)
        emit m_table->filesSelected(m_table->checkedSegments.values());
}

void RecordsFollower::moveItem(const Moved &moved)
{
    BaseItem *item = moved.item;
    // What is expanded or selected below it stays so where it goes.
    QList<QTreeWidgetItem *> expanded;
    QList<QTreeWidgetItem *> selected;
    QList<QTreeWidgetItem *> below{item};
    while (!below.isEmpty()) {
        QTreeWidgetItem *at = below.takeLast();
        if (at->isExpanded())
            expanded << at;
        if (at->isSelected())
            selected << at;
        for (int i = 0; i < at->childCount(); ++i)
            below << at->child(i);
    }
    // Gone items come from look(), which only plans children, so the item always has a parent
    // here.
    item->parent()->removeChild(item);
    if (auto *folder = dynamic_cast<FolderItem *>(item))
        folder->setName(moved.entry.name);
    else if (auto *record = dynamic_cast<FileItem *>(item))
        record->setFileName(moved.entry.name);
    // The new identity lets later looks match the item at its new place.
    item->setIdentity(moved.entry.identity);
    moved.parent->addChild(item);
    for (QTreeWidgetItem *at : std::as_const(expanded))
        at->setExpanded(true);
    for (QTreeWidgetItem *at : std::as_const(selected))
        at->setSelected(true);
    // Its sidecar may not have come along.
    if (dynamic_cast<FileItem *>(item))
        m_table->rereadRecord(item);
}

void RecordsFollower::addFolderOrRecord(const Added &added, QSet<Identity> &entered)
{
    if (!added.folder) {
        m_table->newFileItem(added.parent, added.entry.name)->setIdentity(added.entry.identity);
        return;
    }
    int depth = 1;
    // The depth is the new folder's level below the top: a folder made in the root item (which has
    // no parent) gets 1, one in a top folder 2.
    for (const QTreeWidgetItem *up = added.parent; up->parent(); up = up->parent())
        ++depth;
    auto *folder = new FolderItem(m_table->tree, m_table, {added.entry.name});
    folder->setIdentity(added.entry.identity);
    // listNewFolder() lists its contents with entered, so a folder already entered is not entered
    // again.
    added.parent->addCheckableChild(folder);
    m_table->listNewFolder(folder, depth, entered);
}

void RecordsFollower::unwatchBelow(BaseItem *item)
{
    QList<QTreeWidgetItem *> below{item};
    while (!below.isEmpty()) {
        QTreeWidgetItem *at = below.takeLast();
        // Records are skipped along with anything below them.
        if (!isFolder(at))
            continue;
        auto *folder = static_cast<BaseItem *>(at);
        if (folder->watch() >= 0) {
            m_watcher->unwatch(folder->watch());
            // Setting -1 keeps follow() from mapping the item to a watch that is gone.
            folder->setWatch(-1);
        }
        for (int i = 0; i < at->childCount(); ++i)
            below << at->child(i);
    }
}
