#include "browser/RecordsRemoval.h"

#include "browser/RecordInProgress.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsProgress.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/AppHelper.h"
#include "records/MoveJournal.h"
#include "records/RecordFileGroup.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <vector>

namespace {

// The removal's words are the records table's.
struct RemovalText
{
    Q_DECLARE_TR_FUNCTIONS(RecordsTableWidget)
};

struct Collected
{
    BaseItem *item;
    QString path;
    bool folder;
};

QList<Collected> collect(const RecordsTableWidget *table, const QList<QTreeWidgetItem *> &items)
{
    QList<Collected> collected;
    QSet<QString> paths;
    for (QTreeWidgetItem *raw : items) {
        auto *item = dynamic_cast<BaseItem *>(raw);
        if (!item || item == table->rootItem || item->treeWidget() != table->tree || dynamic_cast<SegmentItem *>(item))
            continue;
        const QString path = RecordsTableWidget::itemPath(item);
        if (paths.contains(path))
            continue;
        paths.insert(path);
        collected.append({item, path, dynamic_cast<FolderItem *>(item) != nullptr});
    }
    // What lies inside a collected folder goes with it.
    QSet<QTreeWidgetItem *> collectedItems;
    for (const Collected &c : std::as_const(collected))
        collectedItems.insert(c.item);
    collected.removeIf([&collectedItems](const Collected &c) {
        for (QTreeWidgetItem *up = c.item->parent(); up; up = up->parent()) {
            if (collectedItems.contains(up))
                return true;
        }
        return false;
    });
    return collected;
}

} // namespace

QString RecordsRemoval::question(int records, int folders, const QStringList &names)
{
    const bool many = names.size() > RecordsTableWidget::kMostLines;
    QString question;
    if (records >= 1 && folders == 0) {
        question = records == 1 ? RemovalText::tr("Move this record to trash?")
                   : many       ? RemovalText::tr("Move these %n records to trash?", nullptr, records)
                                : RemovalText::tr("Move these records to trash?");
    } else if (records == 0 && folders >= 1) {
        question = folders == 1 ? RemovalText::tr("Move this folder to trash?")
                   : many       ? RemovalText::tr("Move these %n folders to trash?", nullptr, folders)
                                : RemovalText::tr("Move these folders to trash?");
    } else {
        question = RemovalText::tr("Move these files and folders to trash?");
        if (many)
            question += QLatin1Char(' ') + RemovalText::tr("Records: %1, folders: %2.").arg(records).arg(folders);
    }
    return question + QStringLiteral("\r\n\r\n") + RecordsTableWidget::listForMessage(names);
}

void RecordsRemoval::run(RecordsTableWidget *table, const QList<QTreeWidgetItem *> &items)
{
    const QString title = RemovalText::tr("Remove records");
    const QList<Collected> collected = collect(table, items);
    const int count = int(collected.size());
    // The event loops of the check, the question and the work may rebuild
    // the tree.
    const int generation = table->generation();
    // What each one touches: a record's files, or a folder.
    QList<QStringList> touched;
    {
        RecordFileGroup::Batch listed;
        RecordsProgress progress(table, title, RemovalText::tr("Looking at the records..."), count);
        const Checked checked = checkEach(progress, count, title, [&](int i) {
            touched << RecordInProgress::touchedFiles(collected.at(i).path, &listed);
            return touched.last();
        });
        if (checked != Checked::Clear)
            return;
    }

    int records = 0;
    int folders = 0;
    QStringList names;
    for (const Collected &c : std::as_const(collected)) {
        if (c.folder) {
            ++folders;
            names << table->displayPath(c.path);
        } else {
            ++records;
            const QFileInfo info(table->displayPath(c.path));
            names << (info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/')) +
                         info.completeBaseName();
        }
    }
    if (!AppHelper::confirmDialog(title, question(records, folders, names), QMessageBox::Information))
        return;

    QStringList failed;
    QStringList leftOut;
    QStringList removed;
    QStringList kept;
    QList<BaseItem *> gone;
    bool closed = false;
    {
        // One batch for the whole removal: each folder listed once, and
        // synced once at the end.
        RecordFileGroup::Batch batch;
        RecordsProgress progress(table, title, RemovalText::tr("Moving to the trash..."), 3 * count);
        // Asked again: a recording (here or in another copy of the program)
        // may have begun in one of the folders while the question was up.
        const Checked checked = checkEach(progress, count, title, [&touched](int i) { return touched.at(i); });
        if (checked == Checked::Refused)
            return;
        if (checked == Checked::Clear) {
            emit table->filesSelected({});
            table->uncheckAll();
        }
        // Every record described in the trash first, then moved: the
        // descriptions reach the disk in one sync before the first move,
        // not one sync for each record. What the removal is as a whole is
        // described first: a kill on the way is told at the next start.
        QStringList sources;
        for (const Collected &c : std::as_const(collected)) {
            if (!sources.contains(QFileInfo(c.path).absolutePath()))
                sources << QFileInfo(c.path).absolutePath();
        }
        batch.describeWhole(QLatin1String(MoveJournal::kRemoval), count, QString(), sources);
        std::vector<std::unique_ptr<RecordFileGroup>> groups(collected.size());
        bool going = checked == Checked::Clear;
        for (qsizetype i = 0; going && i < collected.size(); ++i) {
            going = progress.next();
            if (going && i == 0) {
                // Every record's removal in the move journal first, one sync for all.
                QList<RecordFileGroup *> described;
                for (qsizetype j = 0; j < collected.size(); ++j) {
                    if (!collected.at(j).folder) {
                        groups[j] = std::make_unique<RecordFileGroup>(collected.at(j).path, &batch);
                        described << groups[j].get();
                    }
                }
                RecordFileGroup::describeRemovals(described);
            }
            // One that cannot be described here is described, or told, by its move.
            if (going && groups[i])
                groups[i]->describeInTrash();
        }
        for (qsizetype i = 0; i < collected.size(); ++i) {
            const Collected &c = collected.at(i);
            if (!going || !progress.next()) {
                going = false;
                kept << c.path;
                continue;
            }
            bool moved = false;
            if (c.folder) {
                moved = trashFolder(c.path, &failed, &batch);
            } else {
                RecordFileGroup &group = *groups[i];
                moved = group.moveToTrash(&failed);
                if (moved) {
                    leftOut << group.leftOutLines();
                    // The folder's listing sees it gone.
                    RecordFileGroup::FolderIndex &listing = batch.listing(group.heldFolder());
                    for (const QString &name : group.names())
                        listing.remove(name);
                }
            }
            if (moved) {
                removed << c.path;
                gone << c.item;
            }
        }
        progress.wait([&batch] { batch.sync(); });
        closed = progress.windowClosed();
    }
    // The window's close stopped it: the program is ending, and no one is
    // there to be told.
    if (closed) {
        qWarning().noquote() << title << "stopped by the window's close:" << removed.size() << "of" << count
                             << "records and folders moved to the trash," << failed.size() << "failed";
        failed.clear();
        leftOut.clear();
        kept.clear();
    }
    // The tree at once; rebuilt meanwhile, the items are found again.
    if (table->generation() != generation) {
        gone.clear();
        for (const QString &path : std::as_const(removed)) {
            if (BaseItem *item = table->findItem(path))
                gone << item;
        }
    }
    table->removeTreeItems(gone);
    if (!failed.isEmpty()) {
        table->reportFailedFiles(title, RemovalText::tr("These files could not be moved to the trash:"), failed);
        table->refresh();
    }
    reportLeftOut(table, title, leftOut);
    if (!kept.isEmpty())
        table->reportFailedFiles(title,
                                 RemovalText::tr("The removal was stopped: %1 of %2 records and folders were moved to "
                                                 "the trash. These were not moved and are where they were:")
                                     .arg(removed.size())
                                     .arg(count),
                                 kept, QMessageBox::Information);
}
