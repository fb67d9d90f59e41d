#pragma once
// Shared by the tests of the record being recorded: what the user does in
// the records tree and on the record page, and what they show.

#include "ModalScript.h"

#include <QList>
#include <QString>
#include <QStringList>

class BaseItem;
class PageAmbrelViewRecord;
class QAction;
class QMessageBox;
class RecordsTableWidget;
class ScriptedDialogs;

namespace analysistest {

class StudyRecording;

// What the user does to the record being recorded, or to its folder, in the
// records tree.
enum TreeAction
{
    RenameRecord,   // to "Renamed"
    RenameFolder,   // to "Studies"
    CutPasteRecord, // into the records folder
    CutPasteFolder, // into the records folder's "Other"
    DropRecord,     // onto "Other"
    TrashRecord,
    TrashFolder,
    AddSegment,
    ZipImportOver, // of the archive given, into the records folder
    TreeActions    // their number: the actions of a test of its own follow
};

// Runs the action on the recording's record (its item given) or its folder,
// with every question answered so that it goes ahead.
void runTreeAction(StudyRecording &recording, BaseItem *record, TreeAction action, const QString &archive);

// Whether a folder listing names the filtered copies that an open record's
// provider makes beside it.
enum class FilteredCopies
{
    Listed,
    LeftOut
};

// Every file and folder below the folder, relative, folders ending with "/".
QStringList entries(const QString &folder, FilteredCopies copies = FilteredCopies::Listed);

// The record page's menu entry with that text.
QAction *pageAction(PageAmbrelViewRecord *page, const char *source);

// The texts of the record page's labels, one a line (its header among them).
QString headerText(PageAmbrelViewRecord *page);

// A step for the name dialog of the rename and "Create folder" actions: it
// types the name and clicks OK.
ModalScript::Step typeName(const QString &text);

// The texts of the message boxes shown, in order.
QString boxTexts(const ScriptedDialogs &dialogs);

// Clicks "Save as" in the question of "Save changes" (for ScriptedDialogs::onBox).
void clickSaveAs(QMessageBox *box);

// Drags the item onto the target item, as the tree's drag does; whether the
// drop was accepted.
bool dropOnto(RecordsTableWidget *table, BaseItem *selected, BaseItem *target);
// The same for several items, selected alone.
bool dropOnto(RecordsTableWidget *table, const QList<BaseItem *> &selected, BaseItem *target);

} // namespace analysistest
