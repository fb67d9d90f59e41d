/*
 * Builds the context menu for one item: a section chosen by its kind (record, folder, root item,
 * or a segment with siblings), then cut, paste, export and import. Three lambdas add the entries
 * shared by several kinds. Entries whose work may run after the tree is rebuilt capture a path or
 * place rather than the item, and find the item again when triggered.
 */
#include "browser/RecordsMenu.h"

#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "browser/ZipActions.h"
#include "platform/Platform.h"

RecordsMenu::RecordsMenu(BaseItem *item, RecordsTableWidget *table) : QMenu(table)
{
    // A null item is not the root, so over empty space the menu holds only cut (with a selection)
    // and the zip entries.
    const bool isRoot = item && item == table->rootItem;
    auto *folder = dynamic_cast<FolderItem *>(item);
    auto *record = dynamic_cast<FileItem *>(item);
    auto *segment = dynamic_cast<SegmentItem *>(item);
    const QString path = RecordsTableWidget::itemPath(item);

    auto showInFileManager = [this, record, table, path]() {
        QAction *show = addEntry(QStringLiteral(":/Images/folder.svg"), tr("Показать в проводнике"));
        // For a record, the file manager opens the folder holding it; for a folder, the folder
        // itself.
        const QString folderPath = record ? RecordsTableWidget::itemPath(record->parent()) : path;
        // The path is captured by value, and the table as context ends the connection with the
        // table.
        connect(show, &QAction::triggered, table, [folderPath]() { Platform::openFolder(folderPath); });
    };
    auto addRecord = [this, path]() {
        QAction *add = addEntry(QStringLiteral(":/Images/plus.svg"), tr("Добавить запись"));
        // The path taken when the menu was built is what the signal carries.
        connect(add, &QAction::triggered, this, [this, path]() { emit onAddRecord(path); });
    };
    auto remove = [this, table]() {
        QAction *remove = addEntry(QStringLiteral(":/Images/trash-can-outline.svg"), tr("Удалить"));
        // Removes the whole selection as it is at the trigger, not only the item under the cursor.
        connect(remove, &QAction::triggered, table, [table]() { table->removeItems(table->tree->selectedItems()); });
    };

    if (record) {
        QAction *add = addEntry(QStringLiteral(":/Images/new_segment.svg"), tr("Добавить отрезок"));
        // The entries run inside the menu's event loop, in which the tree can
        // be rebuilt: they find their item again.
        connect(add, &QAction::triggered, table, [table, place = RecordsTableWidget::placeOf(record)]() {
            if (BaseItem *again = table->findItem(place))
                table->addSegment(again);
        });
        addSeparator();
        showInFileManager();
        addAction(new CopyAction(record, table, this));
        addAction(new RenameAction(record, table, this));
        remove();
    } else if (folder) {
        addAction(new CreateFolderAction(folder, table, this));
        addSeparator();
        showInFileManager();
        addAction(new RenameAction(folder, table, this));
        addRecord();
        remove();
    } else if (isRoot) {
        addAction(new CreateFolderAction(item, table, this));
        addSeparator();
        addRecord();
    } else if (segment && segment->parent() && segment->parent()->childCount() > 1) {
        QAction *removeSegment = addEntry(QStringLiteral(":/Images/remove_segment.svg"), tr("Удалить отрезок"));
        connect(removeSegment, &QAction::triggered, table, [table, place = RecordsTableWidget::placeOf(segment)]() {
            if (BaseItem *again = table->findItem(place))
                table->removeSegment(again);
        });
    }

    const QList<QTreeWidgetItem *> selected = table->tree->selectedItems();
    // A right click on the root item offers no cut, even with a selection.
    if (!isRoot && !selected.isEmpty())
        addAction(new CutAction(selected, table, this));
    // A paste needs a folder to go to: a folder, the records folder or the
    // folder of a record.
    if (!table->cutItems.isEmpty() && (isRoot || folder || record))
        addAction(new PasteAction(item, table, this));
    addSeparator();
    addAction(new ExportToZipAction(table, this));
    if (isRoot || folder)
        addAction(new ImportFromZipAction(item, table, this));
}

// A text entry owned by the menu, with its icon set through the theme.
QAction *RecordsMenu::addEntry(const QString &icon, const QString &text)
{
    QAction *action = addAction(text);
    setThemedActionIcon(action, icon);
    return action;
}
