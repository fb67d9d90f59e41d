#pragma once

#include "browser/RecordsListing.h"
#include "browser/RecordsWatcher.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class BaseItem;
class QTimer;
class RecordsTableWidget;

// Keeps the records tree as the disk is while other programs change it (the
// desktop's restore from the trash, a file manager's copy, a shell): each
// folder the listing enters is watched (RecordsWatcher); a while after its
// entries changed (a burst of changes, a copy of many files, is followed
// once), the changed folders are listed again and only what differs changes
// in the tree: items of what is gone leave it (as removeTreeItems() takes
// them), new records and folders get items (a new folder listed by the
// listing's rules: no other user's link followed, no folder entered twice,
// the depth bound), a record or folder renamed or moved within the tree
// keeps its item (its check, selection and cut mark), and a record whose
// file or sidecar was written is read again. A renamed item that holds a
// checked record leaves its place and comes at the new one as a new item:
// the record page lets go of what it opened there. The rest of the tree,
// the open record, the checked and the cut items stay as they are. Such a
// look writes nothing: it tidies nothing and puts no cut move right, but in
// a new folder, whose listing does as every listing does.
//
// The look waits while a dialog, a menu or the program's own long work
// holds the items (RecordsProgress, a long job): the program's own changes
// are in the tree when they end, and the look after them finds nothing to
// change. Where the system refuses a watch (its limits), the user is told
// once that changes made by other programs there show after Refresh.
//
// Main thread only; owned by the table.
class RecordsFollower : public QObject
{
    Q_OBJECT
public:
    explicit RecordsFollower(RecordsTableWidget *table);

    // Before a rebuild of the tree: every watch and change told goes.
    void reset();
    // Watches the open folder of the item (the records folder or a folder)
    // before its entries are listed: a change made after the listing read
    // them is told.
    void watch(BaseItem *folder, int folderFd);
    // After a listing: tells the user once, from the event loop, when the
    // system refused a watch.
    void listed();

    // Whether changes are told and not yet followed.
    bool pending() const;
    // How often the tree followed the disk, how many folders those looks
    // listed and how many watches there are.
    int follows() const { return m_follows; }
    int folderLooks() const { return m_looks; }
    int watchCount() const { return m_watcher->watchCount(); }

    // Whether a dialog, a menu or long work holds the tree's items now.
    static bool treeHeld();

    // How long the changes of a burst are gathered after its last one, and
    // at most after its first, before the tree follows them.
    static constexpr int kQuietMs = 250;
    static constexpr int kMostWaitMs = 1000;

private:
    struct Added
    {
        BaseItem *parent;
        RecordsListing::Entries::Entry entry;
        bool folder;
    };
    struct Moved
    {
        BaseItem *item;
        BaseItem *parent;
        RecordsListing::Entries::Entry entry;
    };
    struct Plan
    {
        QList<BaseItem *> gone;
        QList<Added> added;
        QList<Moved> moved;
        QSet<BaseItem *> reread;
        bool isEmpty() const { return gone.isEmpty() && added.isEmpty() && moved.isEmpty() && reread.isEmpty(); }
    };

    void changed();
    void follow();
    // What differs between the folder item's children and its folder now.
    void look(BaseItem *folder, const RecordsWatcher::Changes &changes, Plan *plan);
    // Renames told within the tree become moves of their items.
    void pairMoves(const RecordsWatcher::Changes &changes, Plan *plan) const;
    void apply(Plan &plan, QSet<RecordsListing::Identity> &entered);
    void moveItem(const Moved &moved);
    void addFolderOrRecord(const Added &added, QSet<RecordsListing::Identity> &entered);
    void unwatchBelow(BaseItem *item);

    RecordsTableWidget *m_table;
    RecordsWatcher *m_watcher;
    QTimer *m_timer;
    QElapsedTimer m_burst;
    bool m_told = false;
    int m_follows = 0;
    int m_looks = 0;
};
