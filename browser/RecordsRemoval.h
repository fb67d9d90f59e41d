#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;
class RecordsTableWidget;

// Moving records and folders of the records table to the system trash
// (RecordsTableWidget::removeItems).
namespace RecordsRemoval {

// Collects the records and folders among the items (segment items and the
// root item never; an item inside a collected folder goes with the folder),
// asks once (question()) and moves them to the trash: each record's whole
// file group, all or nothing (RecordFileGroup::moveToTrash), each folder
// whole (trashFolder), one at a time with progress (RecordsProgress), the
// groups sharing one RecordFileGroup::Batch that is synced at the end. The
// tree then drops what went, at once. A record or folder that cannot be
// moved keeps its files and item; the failures are told in one message, and
// the tree is then rebuilt from the disk. When the user stops it, what
// stays is told; when the window's close stops it, nothing is told (the
// program is ending). Nothing is moved while one of them is, or holds, the
// record being recorded.
void run(RecordsTableWidget *table, const QList<QTreeWidgetItem *> &items);

// The question before moving `records` records and `folders` folders to
// the trash, followed by their names (as the user knows them: records
// without their suffix), one a line; of many, the first ones and how many
// more (RecordsTableWidget::listForMessage), the question then saying how
// many, so that the box fits the screen whatever their number.
QString question(int records, int folders, const QStringList &names);

} // namespace RecordsRemoval
