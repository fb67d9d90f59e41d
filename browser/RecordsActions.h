#pragma once

#include "browser/RecordsTableWidget.h"
#include "records/RecordFileGroup.h"

#include <QAction>
#include <QList>
#include <QString>

#include <functional>

class BaseItem;
class QTreeWidgetItem;
class RecordsProgress;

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
// The same for the record or folder at the path.
bool moveOnDisk(const QString &path, bool isFolder, const QString &targetFolder, QStringList *failed,
                QStringList *leftOut, RecordFileGroup::Batch *batch = nullptr);
// The same for a record's group made before.
bool moveOnDisk(RecordFileGroup &group, const QString &targetFolder, QStringList *failed, QStringList *leftOut);

// Whether any of `count` records and folders is, holds, or (moved) would
// land on a name of the record being recorded (RecordInProgress::refuse,
// which then tells the user: Refused), asked a few at a time as steps of
// the progress, so that the window answers meanwhile: the check takes a
// moment for each record. Stopped when the user stopped the progress.
// `pathsOf` gives the paths the action touches for one of them.
enum class Checked
{
    Clear,
    Refused,
    Stopped,
};
Checked checkEach(RecordsProgress &progress, int count, const QString &title,
                  const std::function<QStringList(int index)> &pathsOf);

// What a paste or a drop says: its title, the text before the files that
// could not be moved, and the text before those left where they were when
// the user stopped it (%1 moved of %2).
struct MoveWords
{
    QString title;
    QString failed;
    QString stopped;
};
// Moves records and folders into the folder or root item `target` as one
// action (a paste, a drop). Nothing moves while one of them is, holds or
// would land on a name of the record being recorded; the record page lets
// go of an open record first, and the records' folders are listed after
// that, with what the page wrote then (the sidecar of a record opened for
// the first time). Those not in the target already move on disk
// one at a time (moveOnDisk, shown by RecordsProgress with the check
// before), the folders synced once at the end, and then the tree moves them all at once
// (RecordsTableWidget::moveItems). A failure is told in one message and the
// tree rebuilt from the disk; what stands at names of a record without
// being its file is told; when the user stops it, what was not moved is
// told; when the window's close stops it, nothing is told (the program is
// ending). A folder never moves into itself.
void moveIntoFolder(RecordsTableWidget *table, const QList<BaseItem *> &items, BaseItem *target,
                    const MoveWords &words);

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
