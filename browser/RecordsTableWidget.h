#pragma once

#include "browser/RecordReader.h"
#include "browser/RecordsTreeItems.h"

#include <QList>
#include <QMessageBox>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CorvaneModel;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidgetItem;
class RecordsFollower;
class RecordsTreeWidget;

// The records browser of the record page: a titled panel whose body is a tree
// of the records folder with its sub-folders, one item per recording (EDF
// file) and, below each recording, one item per named segment. Every item
// but the root has a check box; the checked items are kept in three sets.
//
// Item path (itemPath): the item's key preceded by each ancestor's key and a
// "/", up to the root item, whose key is the root folder without its last
// "/". The path of a folder or record item is therefore the absolute path of
// that folder or EDF file; a segment's path is its record's path, "/" and
// the segment's offset, which names no file.
//
// Records are read through a record reader (patient texts and segments);
// without one they show empty texts and no segments.
//
// The tree follows the disk: what other programs add, remove or rename
// below the records folder shows a moment later, the rest of the tree as it
// was (see RecordsFollower).
//
// Items obtained before a refresh must not be used after it. Main thread only.
class RecordsTableWidget : public QWidget
{
    Q_OBJECT
    // Whether changes on the disk are told and not yet in the tree.
    Q_PROPERTY(bool diskChangesPending READ diskChangesPending)
public:
    explicit RecordsTableWidget(CorvaneModel *model, QWidget *parent = nullptr);
    ~RecordsTableWidget() override;

    void setRecordReader(RecordReader reader) { m_reader = std::move(reader); }
    RecordSummary readRecord(const QString &recordPath) const;

    // Stores the folder (with a trailing "/") and rebuilds the tree.
    void setRootFolder(const QString &path);
    // Rebuilds the tree from the disk: emits cleared(), unchecks everything,
    // forgets the cut items, then lists the sub-folders and "*.edf" files
    // (ignoring case; hidden names, among them filtered copies, are left
    // out) at every level. The listing follows no symbolic link of another
    // user, in any folder (FileUtilities::linkTrusted), enters no folder twice (a link back
    // up the tree, a bind mount: shown, without its contents; a folder is
    // entered where no link leads to it, if it can), stops at a depth bound
    // as a last resort (a folder at the bound is shown without its contents,
    // with a note that says so),
    // and writes, renames and removes nothing but what killed writes and
    // moves of the program left (StagedFile::removeAbandonedIn,
    // HeldFolder::removeLeftPlaceholder), and that only in folders it
    // reached without a link. Each folder it enters is watched from then
    // on (RecordsFollower); the watches of the tree before go.
    void refresh();
    FolderItem *addFolderItem(BaseItem *parent, const QString &name, bool recursive);
    // The record's item below the parent: a new one, or the one shown
    // already, read again.
    FileItem *addFileItem(BaseItem *parent, const QString &fileName);

    static QString itemPath(const QTreeWidgetItem *item);
    // The item at an item path. A path without "/" gives the root item; a
    // path outside the root folder, or with a part that names no child,
    // gives null.
    BaseItem *findItem(const QString &path) const;
    // Where an item stands, kept without a pointer to it: its item path and,
    // for a segment, its index in its record's list and its name. Every
    // message box, dialog, menu or progress window runs an event loop in
    // which the tree can be rebuilt (a recording that ends meanwhile), and a
    // rebuild destroys every item: code that shows one keeps the place of
    // the items it acts on and finds them again afterwards.
    struct ItemPlace
    {
        bool valid = false;
        QString path;
        int segment = -1;
        QString segmentName;
    };
    static ItemPlace placeOf(const QTreeWidgetItem *item);
    // The item standing at the place now; null when there is none.
    BaseItem *findItem(const ItemPlace &place) const;
    // The first folder item named so (one trailing "/" ignored) below the
    // start item (the root item when null), depth first; null when none.
    FolderItem *findFolderItem(QString name, BaseItem *start = nullptr) const;

    // Mark the box and the selection of an item (found by path) without
    // touching the checked sets and without a signal.
    void selectFile(const QString &path, bool uncheckOthers);
    void selectItem(BaseItem *item, bool uncheckOthers);
    void uncheckAll();

    // Tree-only operations; the caller has already changed the files.
    //
    // moveItems() moves records and folders under the folder or root item
    // `target` all at once: the view is told once for the folder they go to
    // and, for many of them, once for each folder they leave; the tree is
    // sorted once. It unchecks everything first (the caller has told the
    // record page, with filesSelected, before the files moved); the moved
    // items come with unchecked boxes. An item inside another one goes along
    // with it; none goes below itself or into the folder that holds it
    // already. moveItem() emits filesSelected with an empty list and moves
    // one item to the item at a folder's path.
    void moveItem(BaseItem *item, const QString &folderPath);
    void moveItems(const QList<BaseItem *> &items, BaseItem *target);
    void renameItem(BaseItem *item, const QString &newFileName);
    // Takes the items, and what lies below them, out of the tree at once and
    // destroys them; they leave the checked sets and the cut items, and
    // filesSelected tells the checked segments again when checked ones went.
    void removeTreeItems(const QList<BaseItem *> &items);
    // Reads a record item's record again: its patient columns and its
    // segments (as showStoredSegments() shows them). Returns whether a
    // checked item went.
    bool rereadRecord(BaseItem *recordItem);
    // An unchecked box for the item (the root item has none), and for each
    // item below it.
    static void addCheckBox(QTreeWidgetItem *item);
    static void addCheckBoxes(QTreeWidgetItem *item);

    // Moves the records and folders among the items to the system trash after
    // a confirmation (see RecordsRemoval).
    void removeItems(const QList<QTreeWidgetItem *> &items);

    // Segments. addSegment names the new one "Отрезок" and the record item's
    // child count plus 1 (offset 0) and emits segmentAdded; removeSegment
    // emits segmentRemovedAt with the segment's index in its record's list.
    //
    // With a segment store set, both first hand the edit to the store, then
    // show the record's segments as the record reader reads them: the tree
    // shows a change only once it is stored, and after any edit what the
    // sidecar holds. The signals then follow only a stored edit.
    void addSegment(BaseItem *recordItem);
    void removeSegment(BaseItem *segmentItem);
    void resetSegments();
    // Applies an edit to the stored segment list of the record at a path
    // and stores it; true when it was stored.
    using SegmentEdit = std::function<void(QList<RecordSegment> &)>;
    using SegmentStore = std::function<bool(const QString &recordPath, const SegmentEdit &edit)>;
    void setSegmentStore(SegmentStore store) { m_store = std::move(store); }
    // Makes the segment items of a record item show the segments its reader
    // reads: items of segments still there stay (with their check boxes and
    // list indexes brought up to date), the others go (as removeSegment
    // drops its item), new segments get new items. Returns whether a checked
    // item went, so that the selection must be told again.
    bool showStoredSegments(BaseItem *recordItem);
    // The record item of the segment that segmentAdded or segmentRemovedAt
    // is being emitted for; null at any other time.
    BaseItem *segmentRecord() const { return m_segmentRecord; }

    // Columns 1 and 2 of the record item at the path (nothing for any other path).
    void setPatientName(const QString &path, const QString &text);
    void setPatientComment(const QString &path, const QString &text);

    // Shows one warning (or a box with another icon) listing the files,
    // relative to the root folder when inside it (listForMessage()).
    void reportFailedFiles(const QString &title, const QString &text, const QStringList &paths,
                           QMessageBox::Icon icon = QMessageBox::Warning) const;
    // Lines of a message, one a line, at most kMostLines of them: of more,
    // the first ones and how many more, so that the box fits the screen
    // whatever their number.
    static QString listForMessage(const QStringList &lines);
    static constexpr int kMostLines = 12;
    // The path relative to the root folder when inside it.
    QString displayPath(const QString &path) const;

    // Takes out of the tree the records and folders whose names are no
    // longer in their folders (another program moved or removed them), at
    // once (removeTreeItems()), in the folders not watched (where the
    // system refused a watch; the others follow the disk). The table looks so at the disk whenever the
    // user turns to it: its window activated, the table shown (every
    // folder), a click on an item (the folder of its record or folder).
    // The look waits while a dialog, a menu or long work holds the items.
    // A folder that cannot be opened for another reason keeps its items.
    void lookAtDisk();

    // Counts the rebuilds of the tree (and the removals of items): code that
    // lets the event loop run keeps it and, when it changed meanwhile, finds
    // again the items it took before.
    int generation() const { return m_generation; }

    // What follows the disk for the tree.
    RecordsFollower *follower() const { return m_follower; }
    bool diskChangesPending() const;

    // The state the menu and zip actions read.
    RootItem *rootItem = nullptr;
    QSet<BaseItem *> checkedFiles;
    QSet<BaseItem *> checkedFolders;
    QSet<BaseItem *> checkedSegments;
    const QList<QSet<BaseItem *> *> checkedSets = {&checkedFiles, &checkedFolders, &checkedSegments};
    // Record and folder items marked by a cut; emptied by every refresh,
    // removed items leave it.
    QSet<BaseItem *> cutItems;
    QString rootFolder;
    RecordsTreeWidget *tree = nullptr;
    CorvaneModel *model = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

signals:
    void filesSelected(QList<BaseItem *> segments);
    void segmentAdded(RecordSegment segment);
    void segmentRemovedAt(int segmentIndex);
    void openRecord();
    void onAddRecord(QString folder);
    void cleared();
    // The tree followed changes that the disk told of (after each look).
    void diskFollowed();

private:
    friend class RecordsFollower;
    struct Listing;
    // Adds the sub-folders and records of the open folder below the item,
    // and those of every sub-folder. With `tidy`, the program's abandoned
    // temporary files in each folder reached without a link go first. The
    // item lies at `depth` below the records folder; with `entered`, the
    // folders in it are not entered again, and those entered are added.
    void listTree(BaseItem *item, int folderFd, bool tidy, int depth = 0,
                  QSet<RecordsListing::Identity> *entered = nullptr);
    // Lists a folder item just added at the depth, as listTree() does,
    // unless it was entered already, lies past the depth bound, or its path
    // no longer leads to the folder of its identity.
    void listNewFolder(FolderItem *folder, int depth, QSet<RecordsListing::Identity> &entered);
    // A new record item below the parent.
    FileItem *newFileItem(BaseItem *parent, const QString &fileName);
    // Shows the folder at the depth as one past the depth bound.
    static void markDepthBound(FolderItem *folder, int depth);
    // removeTreeItems() without telling the selection: whether a checked
    // item went.
    bool dropItems(const QList<BaseItem *> &items);
    // The items a segment list replaces (see showStoredSegments()).
    bool showSegments(BaseItem *recordItem, const QList<RecordSegment> &stored);
    void listFolder(BaseItem *item, int folderFd, bool tidy, int depth, Listing &listing);
    void onItemClicked(QTreeWidgetItem *item, int column);
    void onContextMenuRequested(const QPoint &pos);
    // A look at the disk soon (see lookAtDisk()): at every folder of the
    // tree, or at the folder at the path only.
    void requestLook(const QString &folder = QString());
    void lookAtRequested();
    // The items below the folder item (and below its folders when `deep`)
    // whose names its folder no longer holds.
    void findGone(BaseItem *folder, bool deep, QList<BaseItem *> *gone) const;
    // Drops the item and everything below it from the checked sets and the
    // cut items; true when one of them was checked.
    bool forget(QTreeWidgetItem *item);
    // Takes the items out of their parents (none below another), telling
    // the view once per parent that loses many of them, while the caller
    // keeps the tree from sorting (a sorting tree takes rows back one by
    // one).
    void takeOutOfTree(const QList<QTreeWidgetItem *> &items);
    // Hands the edit to the segment store, shows what the sidecar then holds,
    // announces a stored edit (with segmentRecord() set) and tells the
    // selection again when a checked item went.
    void storeSegmentEdit(BaseItem *record, const SegmentEdit &edit, const std::function<void()> &announceStored);

    QLabel *m_title = nullptr;
    QPushButton *m_reloadButton = nullptr;
    QPushButton *m_openButton = nullptr;
    RecordReader m_reader;
    SegmentStore m_store;
    BaseItem *m_segmentRecord = nullptr;
    int m_generation = 0;
    RecordsFollower *m_follower = nullptr;
    QTimer *m_lookTimer = nullptr;
    bool m_lookEverywhere = false;
    QStringList m_lookFolders;
};
