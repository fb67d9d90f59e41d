#pragma once

#include "browser/RecordReader.h"
#include "browser/RecordsListing.h"
#include "foundation/ConnectionHelper.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

class QTreeWidget;
class RecordsTableWidget;

// The items of the records tree. Column 0 holds the name, with the item's key
// under Qt::UserRole (see RecordsTableWidget::itemPath); columns 1 and 2 the
// subject's name and the comment (record items only); column 3 a check box:
// the item's check state of that column, drawn as the program's check boxes
// (RecordsTreeWidget). The items are not user-checkable: a click never
// toggles the box by itself, the records table toggles it on every click.
// A state on the item, not a widget per row: a tree of thousands of records
// moves and sorts without laying out a widget for each.
//
// A name too long for its column is cut in the middle (the tree's delegate
// of column 0), so that its end, where copies differ, stays; column 0's tool tip
// is the whole name wherever no other tip is set.
//
// Sort order, at every level: under the initial (descending) indicator,
// folders before records and names in ascending text order, so "Отрезок 10"
// stands before "Отрезок 2"; under the ascending indicator the reverse.
class BaseItem : public QTreeWidgetItem
{
public:
    BaseItem(QTreeWidget *tree, RecordsTableWidget *table, const QStringList &texts);
    ~BaseItem() override;

    bool operator<(const QTreeWidgetItem &other) const override;
    // Column 0's tool tip: the one set, else the whole name.
    QVariant data(int column, int role) const override;

    // Checks or unchecks the item and what its kind carries along.
    virtual void setCheckedState(bool checked) = 0;

    // Adds the child below this item and gives it, and any children it
    // already has, an unchecked box. Returns the child.
    BaseItem *addCheckableChild(BaseItem *child);
    // The icon of column 0, drawn in "#FFF" in the dark theme, redrawn on
    // every theme change for as long as the item lives.
    void setThemedIcon(const QString &resourcePath);
    // Selects or deselects the item, sets its box and updates the set.
    void setChecked(bool checked, QSet<BaseItem *> &set);
    // Shows a folder (or the records folder) as one whose contents are not
    // listed: a short note in column 1 and the reason as the row's tool tip.
    void setContentsNotShown(const QString &note, const QString &reason);

    QString key() const;
    // The box in column 3; the root item has none (and is never checked).
    bool hasCheckBox() const;
    bool isBoxChecked() const;
    // Gives the item a box (unchecked when it had none) set to the state.
    void setBoxChecked(bool checked);

    // What the listing found at the item's name: the folder's or EDF file's
    // device and inode ((0, 0) when not known), whether a folder's contents
    // were listed (not for one reached twice or past the depth bound), and
    // the watch on a listed folder that tells of its changes (-1: none; see
    // RecordsFollower).
    RecordsListing::Identity identity() const { return m_identity; }
    void setIdentity(const RecordsListing::Identity &identity) { m_identity = identity; }
    bool contentsListed() const { return m_contentsListed; }
    void setContentsListed(bool listed) { m_contentsListed = listed; }
    int watch() const { return m_watch; }
    void setWatch(int watch) { m_watch = watch; }

protected:
    void setChildrenCheckedState(bool checked);

    QTreeWidget *m_tree;
    RecordsTableWidget *m_table;
    ConnectionHelper m_connections;

private:
    RecordsListing::Identity m_identity;
    bool m_contentsListed = false;
    int m_watch = -1;
};

// The records folder itself: the only top-level item, never selectable.
class RootItem : public BaseItem
{
public:
    RootItem(QTreeWidget *tree, RecordsTableWidget *table);
    void setCheckedState(bool checked) override;
};

// A sub-folder; checking it checks everything below it.
class FolderItem : public BaseItem
{
public:
    // texts.first() is the folder's name.
    FolderItem(QTreeWidget *tree, RecordsTableWidget *table, const QStringList &texts);
    void setCheckedState(bool checked) override;

    QString name() const { return m_name; }
    // A new name: column 0, the key and the kept name.
    void setName(const QString &name);

private:
    QString m_name;
};

// One recording (an EDF file) with its segments below it. The constructor
// reads the record through the table's record reader.
class FileItem : public BaseItem
{
public:
    FileItem(QTreeWidget *tree, RecordsTableWidget *table, const QString &folder, const QString &fileName);
    void setCheckedState(bool checked) override;
    // A new EDF file name: column 0 (its complete base name) and the key.
    void setFileName(const QString &fileName);
};

// One named segment of a recording. It knows its index in the record's
// segment list, which the tree's sort order does not change.
class SegmentItem : public BaseItem
{
public:
    SegmentItem(QTreeWidget *tree, RecordsTableWidget *table, const RecordSegment &segment, int index);
    void setCheckedState(bool checked) override;

    RecordSegment segment() const { return m_segment; }
    // A new name or offset of the same segment.
    void setSegment(const RecordSegment &segment);
    int segmentIndex() const { return m_index; }
    void setSegmentIndex(int index) { m_index = index; }

private:
    RecordSegment m_segment;
    int m_index;
};
