#pragma once

#include "browser/RecordsTableWidget.h"
#include "records/RecordFileGroup.h"

#include <QAction>
#include <QList>
#include <QString>

class BaseItem;
class QTreeWidgetItem;

// Tells the user, in one message, of what stands at names of records'
// files without being one (RecordFileGroup::leftOut()), which an action on
// the records left as it was; nothing when the list is empty.
void reportLeftOut(const RecordsTableWidget *table, const QString &title, const QStringList &lines);

// Lines for a message of what stands at the other place at names of a
// record's files (RecordFileGroup::moveTo, renameTo): the path and why it
// stops the record.
QStringList takenLines(const QStringList &paths);

// Moves the folder at the path into the target folder under the new name,
// only while nothing is there (HeldFolder::renameToNew); both folders are
// opened by the rule for links. On failure the folder's path (with the
// reason where a folder could not be opened) is appended to failed. With a
// batch, the folders are synced with its others at its end.
bool moveFolder(const QString &path, const QString &targetFolder, const QString &newName, QStringList *failed,
                RecordFileGroup::Batch *batch = nullptr);

// Moves the folder at the path to the user's trash (Trash) from the folder
// that holds it, both opened by the rule for links, only while their paths
// still lead to them: a folder moved or replaced meanwhile is put back, and
// its path is appended to failed with the reason, as on any failure (with
// the reason where a folder could not be opened). With a batch (a removal
// of many records and folders), its trash is the batch's and the folders
// changed are synced with the batch's others at its end.
bool trashFolder(const QString &path, QStringList *failed, RecordFileGroup::Batch *batch = nullptr);

// Moves a record item's whole file group (RecordFileGroup::moveTo) or a
// folder item's folder into the target folder. What stands at a record's
// names without being its file stays, and is listed in `leftOut`; what is
// in the way at the target is listed in failed (takenLines()). The items
// of one paste or drop share a batch (RecordFileGroup::Batch): each folder
// is listed once and synced once, by the batch's sync() at the end.
bool moveOnDisk(const BaseItem *item, const QString &targetFolder, QStringList *failed, QStringList *leftOut,
                RecordFileGroup::Batch *batch = nullptr);

// Gives a menu entry the icon of an SVG resource, drawn in "#FFF" in the dark
// theme, and draws it again on every theme change while the entry lives.
void setThemedActionIcon(QAction *action, const QString &resourcePath);

// The file actions of the records menu. Each one captures the place of what
// it acts on when the menu is built and does its work when triggered, on the
// item found there then (the tree may have been rebuilt meanwhile). A failing file
// operation is reported in one message and the tree is then rebuilt from the
// disk; a record is never left split between two names or two folders.

// Copies a record (every file of its group) beside it as "<name> (<n>)",
// with the smallest n for which none of the copy's file names is taken.
class CopyAction : public QAction
{
    Q_OBJECT
public:
    CopyAction(BaseItem *item, RecordsTableWidget *table, QObject *parent = nullptr);
    void run();

private:
    RecordsTableWidget::ItemPlace m_place;
    RecordsTableWidget *m_table;
};

// Renames a record (every file of its group: only the leading base name of
// each changes) or a folder, after asking for the new name.
class RenameAction : public QAction
{
    Q_OBJECT
public:
    RenameAction(BaseItem *item, RecordsTableWidget *table, QObject *parent = nullptr);
    void run();

private:
    RecordsTableWidget::ItemPlace m_place;
    RecordsTableWidget *m_table;
};

// Creates a sub-folder of a folder or of the records folder, after asking
// for its name; never under a name of a file of the record being recorded.
class CreateFolderAction : public QAction
{
    Q_OBJECT
public:
    CreateFolderAction(BaseItem *item, RecordsTableWidget *table, QObject *parent = nullptr);
    void run();

private:
    RecordsTableWidget::ItemPlace m_place;
    RecordsTableWidget *m_table;
};

// Marks the captured records and folders for a later paste: an item inside
// another captured one goes with it; a segment stands for its record.
class CutAction : public QAction
{
    Q_OBJECT
public:
    CutAction(const QList<QTreeWidgetItem *> &items, RecordsTableWidget *table, QObject *parent = nullptr);
    void run();

private:
    QList<RecordsTableWidget::ItemPlace> m_places;
    RecordsTableWidget *m_table;
};

// Moves the cut records and folders into the folder of the item (a folder,
// the records folder, or the folder that holds a record). A folder is never
// moved into itself or below itself.
class PasteAction : public QAction
{
    Q_OBJECT
public:
    PasteAction(BaseItem *item, RecordsTableWidget *table, QObject *parent = nullptr);
    void run();

private:
    RecordsTableWidget::ItemPlace m_place;
    RecordsTableWidget *m_table;
};
