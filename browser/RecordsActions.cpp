#include "browser/RecordsActions.h"

#include "browser/FailedLines.h"
#include "browser/FilenameDialog.h"
#include "browser/RecordInProgress.h"
#include "browser/RecordsProgress.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/FileCopy.h"
#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"
#include "foundation/Trash.h"
#include "kit/StyleHelper.h"
#include "records/MoveJournal.h"
#include "records/RecordFileGroup.h"
#include "records/TrashJournal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

struct RecordsActionsText
{
    Q_DECLARE_TR_FUNCTIONS(RecordsActions)
};

// A folder's path with the reason why it was not opened.
QString folderLine(const HeldFolder &folder)
{
    return folder.path() + QStringLiteral(" (") + folder.error() + QLatin1Char(')');
}

// Copies every member of the group under the new base name, all or nothing,
// in the record's folder as held (FileCopy::toNewFileIn): each is read
// there and copied to a new file of its own there, no more readable than
// it, only while the folder's path still leads to that folder; a folder
// moved or replaced meanwhile stops the copy, which then leaves nothing.
bool copyGroup(const RecordFileGroup &group, const QString &newBase, QStringList *failed)
{
    const HeldFolder &folder = group.heldFolder();
    const QString shown = group.folder() + QLatin1Char('/');
    QList<QPair<QString, FileCopy::Made>> made;
    bool copied = true;
    bool replaced = false;
    // The record file last: a copy cut short (a kill) lists no record
    // without the files copied before it.
    QStringList names = group.names();
    if (group.hasRecordFile())
        names.move(0, names.size() - 1);
    for (const QString &name : std::as_const(names)) {
        if (!folder.isStillAtItsPath()) {
            replaced = true;
            break;
        }
        const QString copy = group.nameFor(name, newBase);
        QString why;
        FileCopy::Made identity;
        if (!FileCopy::toNewFileIn(folder, name, folder, copy, &why, &identity)) {
            qWarning() << "Cannot copy" << shown + name << "to" << shown + copy << why;
            *failed << shown + name + QStringLiteral(" (") + why + QLatin1Char(')');
            copied = false;
            break;
        }
        made.append({copy, identity});
    }
    if (copied && !replaced && !folder.isStillAtItsPath())
        replaced = true;
    if (copied && !replaced)
        return true;
    if (replaced) {
        qWarning() << "The record's folder is no longer reached by its path:" << group.folder();
        *failed << group.folder() + QStringLiteral(" (") +
                       RecordsActionsText::tr(
                           "this folder was moved or replaced while its record was being copied; the copy "
                           "was not made") +
                       QLatin1Char(')');
    }
    for (const auto &copy : std::as_const(made)) {
        if (!FileCopy::removeMade(folder, copy.first, copy.second))
            qWarning() << "Cannot remove the copy" << shown + copy.first;
    }
    return false;
}

void reportAndRefresh(RecordsTableWidget *table, const QString &title, const QString &text, const QStringList &paths)
{
    table->reportFailedFiles(title, text, paths);
    table->refresh();
}

} // namespace

QStringList takenLines(const QStringList &paths)
{
    QStringList lines;
    for (const QString &path : paths)
        lines << path + QStringLiteral(" (") +
                     RecordsActionsText::tr("already there: a record never takes a file it did not bring") +
                     QLatin1Char(')');
    return lines;
}

bool moveFolder(const QString &path, const QString &targetFolder, const QString &newName, QStringList *failed,
                RecordFileGroup::Batch *batch)
{
    const HeldFolder from(QFileInfo(path).absolutePath());
    const HeldFolder to(targetFolder);
    for (const HeldFolder *folder : {&from, &to}) {
        if (!folder->isOpen()) {
            *failed << (folder->isMissing() ? path : folderLine(*folder));
            return false;
        }
    }
    int code = 0;
    if (!HeldFolder::renameToNew(from, QFileInfo(path).fileName(), to, newName, &code)) {
        qWarning() << "Cannot move" << path << "to" << targetFolder << FileUtilities::systemText(code);
        *failed << FailedLines::line(path, FileUtilities::systemText(code));
        return false;
    }
    if (batch) {
        batch->moved(from, QFileInfo(path).fileName(), to, newName);
        return true;
    }
    to.sync();
    from.sync();
    return true;
}

bool trashFolder(const QString &path, QStringList *failed, RecordFileGroup::Batch *batch)
{
    const QString name = QFileInfo(path).fileName();
    const HeldFolder parent(QFileInfo(path).absolutePath());
    const HeldFolder folder(path);
    for (const HeldFolder *held : {&parent, &folder}) {
        if (!held->isOpen()) {
            *failed << (held->isMissing() ? path : folderLine(*held));
            return false;
        }
    }
    // With a batch, its trash and its syncs at its end; else at once, and
    // then the description of the removal goes.
    const std::shared_ptr<Trash> trash = batch ? batch->trashFor(parent) : std::make_shared<Trash>(parent);
    MoveJournal single;
    MoveJournal &journal = batch ? batch->journal() : single;
    FolderSyncs own;
    FolderSyncs &syncs = batch ? batch->syncs() : own;
    if (!trash->isOpen()) {
        *failed << path + QStringLiteral(" (") + trash->error() + QLatin1Char(')');
        return false;
    }
    const QString replaced =
        path + QStringLiteral(" (") +
        RecordsActionsText::tr(
            "this folder was moved or replaced while it was being moved to the trash; it was not moved") +
        QLatin1Char(')');
    if (!parent.isStillAtItsPath() || !folder.isStillAtItsPath()) {
        *failed << replaced;
        return false;
    }
    // Described in the move journal first: a kill on the way is put right
    // by the next start.
    Trash::Described described;
    TrashJournal::prepare(TrashJournal::add(journal, *trash, parent, {name}), 0, &described);
    Trash::Trashed trashed;
    int code = 0;
    if (!trash->describe(parent, name, &described, &code) || !TrashJournal::settle(journal, *trash, &code) ||
        !trash->move(parent, &described, &trashed, &code, &syncs)) {
        trash->forget(&described, &syncs);
        qWarning() << "Cannot move to the trash:" << path << FileUtilities::systemText(code);
        // ESTALE: no path leads to the folder that holds it any more.
        *failed << (code == ESTALE ? replaced : FailedLines::line(path, FileUtilities::systemText(code)));
        return false;
    }
    // What was moved must be the folder chosen, from the folder that still
    // holds its path and lies where its description says; else it goes back.
    struct stat chosen
    {
    };
    if (::fstat(folder.descriptor(), &chosen) == 0 && chosen.st_dev == trashed.device &&
        chosen.st_ino == trashed.inode && parent.isStillAtItsPath() && trash->describesStill(parent, described))
        return true;
    qWarning() << "The folder was moved or replaced while it was moved to the trash:" << path;
    *failed << replaced;
    if (!trash->bringBack(trashed, parent, name, &code, &syncs)) {
        qWarning() << "Cannot bring back from the trash:" << path << FileUtilities::systemText(code);
        *failed << FailedLines::line(path, FileUtilities::systemText(code));
        journal.keep();
    }
    return false;
}

bool moveOnDisk(const BaseItem *item, const QString &targetFolder, QStringList *failed, QStringList *leftOut,
                RecordFileGroup::Batch *batch)
{
    auto *folder = dynamic_cast<const FolderItem *>(item);
    return moveOnDisk(RecordsTableWidget::itemPath(item), folder != nullptr, targetFolder, failed, leftOut, batch);
}

bool moveOnDisk(const QString &path, bool isFolder, const QString &targetFolder, QStringList *failed,
                QStringList *leftOut, RecordFileGroup::Batch *batch)
{
    if (isFolder)
        return moveFolder(path, targetFolder, QFileInfo(path).fileName(), failed, batch);
    RecordFileGroup group(path, batch);
    return moveOnDisk(group, targetFolder, failed, leftOut);
}

bool moveOnDisk(RecordFileGroup &group, const QString &targetFolder, QStringList *failed, QStringList *leftOut)
{
    const QStringList stay = group.leftOutLines();
    QStringList taken;
    if (!group.moveTo(targetFolder, failed, &taken)) {
        *failed << takenLines(taken);
        return false;
    }
    *leftOut << stay;
    return true;
}

void moveIntoFolder(RecordsTableWidget *table, const QList<BaseItem *> &items, BaseItem *target, const MoveWords &words)
{
    // What each item is, kept apart from the items: the event loop runs
    // between the moves, and may rebuild the tree meanwhile.
    struct Planned
    {
        BaseItem *item;
        QString path;
        QString folder; // the folder that holds it
        bool isFolder;
    };
    const QString targetPath = RecordsTableWidget::itemPath(target);
    QList<Planned> planned;
    for (BaseItem *item : items) {
        if (item && item->parent())
            planned.append({item, RecordsTableWidget::itemPath(item), RecordsTableWidget::itemPath(item->parent()),
                            dynamic_cast<FolderItem *>(item) != nullptr});
    }
    // In a stable order: by path.
    std::sort(planned.begin(), planned.end(), [](const Planned &a, const Planned &b) { return a.path < b.path; });
    planned.removeIf([&targetPath](const Planned &p) { return p.folder == targetPath; });
    const int toMove = int(planned.size());
    // Each folder is listed once for all the items and synced once, when
    // all have moved.
    RecordFileGroup::Batch batch;
    const int generation = table->generation();
    QStringList failed;
    QStringList leftOut;
    QStringList notMoved;
    QList<BaseItem *> moved;
    bool stopped = false;
    bool closed = false;
    {
        RecordsProgress progress(table, words.title, RecordsActionsText::tr("Moving the records and folders..."),
                                 2 * toMove);
        // Nothing moves while one of the items is, or holds, the record being
        // recorded, or would land on a name of it.
        const Checked checked = checkEach(progress, toMove, words.title, [&](int i) {
            return RecordInProgress::touchedByMove(planned.at(i).path, targetPath, &batch);
        });
        if (checked == Checked::Refused)
            return;
        // The record page lets go of an open record before files move, and
        // writes what it writes then (the sidecar of a record opened for
        // the first time): the moves go by listings made after that.
        if (checked == Checked::Clear) {
            emit table->filesSelected({});
            QSet<QString> written;
            for (const Planned &p : std::as_const(planned)) {
                if (!p.isFolder && !written.contains(p.folder)) {
                    written.insert(p.folder);
                    batch.relist(batch.folder(p.folder));
                }
            }
        }
        // The moves of the next records are described a few dozen at a
        // time, with one sync (RecordFileGroup::describeMoveTo); not those
        // of records inside a folder that moves before them.
        QStringList folders;
        for (const Planned &p : std::as_const(planned)) {
            if (p.isFolder)
                folders << p.path + QLatin1Char('/');
        }
        const auto inAMovedFolder = [&folders](const Planned &p) {
            return std::any_of(folders.cbegin(), folders.cend(),
                               [&p](const QString &folder) { return p.path.startsWith(folder); });
        };
        // What the paste is as a whole: a kill on the way is told at the
        // next start (how many records arrived, how many stayed where).
        QStringList sources;
        int records = 0;
        for (const Planned &p : std::as_const(planned)) {
            if (p.isFolder || inAMovedFolder(p))
                continue;
            ++records;
            if (!sources.contains(p.folder))
                sources << p.folder;
        }
        batch.describeWhole(QLatin1String(MoveJournal::kPaste), records, targetPath, sources);
        constexpr qsizetype kDescribedAhead = 64;
        std::vector<std::unique_ptr<RecordFileGroup>> groups(planned.size());
        for (qsizetype i = 0; i < planned.size(); ++i) {
            const Planned &p = planned.at(i);
            if (checked != Checked::Clear || !progress.next()) {
                notMoved << p.path;
                continue;
            }
            for (qsizetype j = i; i % kDescribedAhead == 0 && j < std::min(planned.size(), i + kDescribedAhead); ++j) {
                if (!planned.at(j).isFolder && !inAMovedFolder(planned.at(j))) {
                    groups[j] = std::make_unique<RecordFileGroup>(planned.at(j).path, &batch);
                    groups[j]->describeMoveTo(targetPath);
                }
            }
            const std::unique_ptr<RecordFileGroup> group = std::move(groups[i]);
            if (p.isFolder && (targetPath == p.path || targetPath.startsWith(p.path + QLatin1Char('/')))) {
                failed << p.path + QStringLiteral(" (") +
                              RecordsActionsText::tr("a folder cannot be moved into itself or into one of its "
                                                     "sub-folders") +
                              QLatin1Char(')');
                continue;
            }
            if (group ? moveOnDisk(*group, targetPath, &failed, &leftOut)
                      : moveOnDisk(p.path, p.isFolder, targetPath, &failed, &leftOut, &batch))
                moved << p.item;
        }
        progress.wait([&batch] { batch.sync(); });
        stopped = !notMoved.isEmpty();
        closed = progress.windowClosed();
    }
    // The window's close stopped it: the program is ending, and no one is
    // there to be told.
    if (closed) {
        qWarning().noquote() << words.title << "stopped by the window's close:" << moved.size() << "of" << toMove
                             << "records and folders moved," << failed.size() << "failed";
        failed.clear();
        leftOut.clear();
        stopped = false;
    }
    if (!failed.isEmpty()) {
        reportAndRefresh(table, words.title, words.failed, failed);
    } else if (table->generation() == generation) {
        if (!moved.isEmpty())
            table->moveItems(moved, target);
    } else {
        // The tree was rebuilt meanwhile, from a disk that was still changing.
        table->refresh();
    }
    reportLeftOut(table, words.title, leftOut);
    if (stopped)
        table->reportFailedFiles(words.title, words.stopped.arg(moved.size()).arg(toMove), notMoved,
                                 QMessageBox::Information);
}

Checked checkEach(RecordsProgress &progress, int count, const QString &title,
                  const std::function<QStringList(int index)> &pathsOf)
{
    // A few records at a time: the check of each is short, and one box
    // tells of the first record being recorded among them.
    constexpr int kAtOnce = 64;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        if (!progress.next())
            return Checked::Stopped;
        paths << pathsOf(i);
        if ((i + 1) % kAtOnce == 0 || i + 1 == count) {
            if (RecordInProgress::refuse(paths, title))
                return Checked::Refused;
            paths.clear();
        }
    }
    return Checked::Clear;
}

void reportLeftOut(const RecordsTableWidget *table, const QString &title, const QStringList &lines)
{
    if (!lines.isEmpty())
        table->reportFailedFiles(title,
                                 QCoreApplication::translate("RecordsActions",
                                                             "These files are left as they are: they are not files of "
                                                             "the record, and nothing of them is read or followed."),
                                 lines);
}

void setThemedActionIcon(QAction *action, const QString &resourcePath)
{
    const QString colour = QStringLiteral("#FFF");
    action->setIcon(StyleHelper::ColoredIcon(resourcePath, colour));
    QObject::connect(StyleHelper::Instance(), &StyleHelper::changed, action, [action, resourcePath, colour]() {
        action->setIcon(StyleHelper::ColoredIcon(resourcePath, colour));
    });
}

CopyAction::CopyAction(BaseItem *item, RecordsTableWidget *table, QObject *parent)
    : QAction(tr("Копировать"), parent ? parent : table), m_place(RecordsTableWidget::placeOf(item)), m_table(table)
{
    setThemedActionIcon(this, QStringLiteral(":/Images/copy.svg"));
    connect(this, &QAction::triggered, this, &CopyAction::run);
}

void CopyAction::run()
{
    auto *record = dynamic_cast<FileItem *>(m_table->findItem(m_place));
    if (!record || !record->parent())
        return;
    const RecordFileGroup group(RecordsTableWidget::itemPath(record));
    QStringList failed;
    if (!group.hasRecordFile()) {
        reportAndRefresh(m_table, tr("Copy record"), tr("These files could not be copied:"), {group.recordLine()});
        return;
    }
    // The first name at which every file the copy may have is free.
    QString newBase;
    for (int n = 1;; ++n) {
        newBase = QStringLiteral("%1 (%2)").arg(group.baseName(), QString::number(n));
        if (group.takenFor(newBase).isEmpty())
            break;
    }
    if (!copyGroup(group, newBase, &failed)) {
        reportAndRefresh(m_table, tr("Copy record"), tr("These files could not be copied:"), failed);
        return;
    }
    m_table->addFileItem(static_cast<BaseItem *>(record->parent()), group.nameFor(record->key(), newBase));
    if (!group.leftOut().isEmpty())
        m_table->reportFailedFiles(tr("Copy record"),
                                   tr("The copy holds the record without these files: they are not files of the "
                                      "record and are not read."),
                                   group.leftOutLines());
}

RenameAction::RenameAction(BaseItem *item, RecordsTableWidget *table, QObject *parent)
    : QAction(tr("Переименовать"), parent ? parent : table), m_place(RecordsTableWidget::placeOf(item)), m_table(table)
{
    setThemedActionIcon(this, QStringLiteral(":/Images/rename.svg"));
    connect(this, &QAction::triggered, this, &RenameAction::run);
}

void RenameAction::run()
{
    BaseItem *item = m_table->findItem(m_place);
    const bool record = dynamic_cast<FileItem *>(item) != nullptr;
    if (!item || !item->parent() || (!record && !dynamic_cast<FolderItem *>(item)))
        return;
    const QString path = RecordsTableWidget::itemPath(item);
    if (RecordInProgress::refuse(RecordInProgress::touchedFiles(path), tr("Rename")))
        return;
    const QFileInfo info(path);
    const QString suffix = record ? QLatin1Char('.') + info.suffix() : QString();
    FilenameDialog dialog(info.absoluteDir(), item->text(0), suffix);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = dialog.chosenName();
    // Nor under a name of the record being recorded (asked again: a
    // recording may have begun while the dialog was up).
    QStringList renamedTo = RecordInProgress::touchedFiles(path);
    renamedTo << info.absolutePath() + QLatin1Char('/') + chosen;
    if (record) {
        const RecordFileGroup group(path);
        for (const QString &name : group.names())
            renamedTo << group.folder() + QLatin1Char('/') + group.nameFor(name, QFileInfo(chosen).completeBaseName());
    }
    if (RecordInProgress::refuse(renamedTo, tr("Rename")))
        return;
    // The dialog's event loop may have rebuilt the tree: the item is found
    // again. The tree first: the record page lets go of an open record
    // before its files change their names.
    item = m_table->findItem(path);
    if (item)
        item->setCheckedState(false);
    m_table->renameItem(item, chosen);
    QStringList failed;
    QStringList leftOut;
    bool renamed = false;
    if (record) {
        RecordFileGroup group(path);
        leftOut = group.leftOutLines();
        QStringList taken;
        renamed = group.renameTo(QFileInfo(chosen).completeBaseName(), &failed, &taken);
        failed << takenLines(taken);
    } else {
        renamed = moveFolder(path, info.absolutePath(), chosen, &failed);
    }
    if (!renamed) {
        reportAndRefresh(m_table, tr("Rename"), tr("These files or folders could not be renamed:"), failed);
        return;
    }
    if (!item)
        m_table->refresh();
    reportLeftOut(m_table, tr("Rename"), leftOut);
}

CreateFolderAction::CreateFolderAction(BaseItem *item, RecordsTableWidget *table, QObject *parent)
    : QAction(tr("Создать папку"), parent ? parent : table), m_place(RecordsTableWidget::placeOf(item)), m_table(table)
{
    setThemedActionIcon(this, QStringLiteral(":/Images/new_folder.svg"));
    connect(this, &QAction::triggered, this, &CreateFolderAction::run);
}

void CreateFolderAction::run()
{
    BaseItem *item = m_table->findItem(m_place);
    if (!item || (item != m_table->rootItem && !dynamic_cast<FolderItem *>(item)))
        return;
    const QString parentFolder = RecordsTableWidget::itemPath(item);
    FilenameDialog dialog(QDir(parentFolder), tr("Новая папка"), QString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.chosenName();
    // No folder takes the name of a file of the record being recorded (its
    // sidecar and pulse ranges are written later, at that very name).
    if (RecordInProgress::refuse({parentFolder + QLatin1Char('/') + name}, tr("Create folder")))
        return;
    // In the folder found by the rule for links, never through another
    // user's link on its path.
    const HeldFolder parent(parentFolder);
    int code = 0;
    if (!parent.isOpen() || !parent.makeFolder(name, &code)) {
        qWarning() << "Cannot create the folder" << name << "in" << parentFolder << FileUtilities::systemText(code);
        reportAndRefresh(
            m_table, tr("Create folder"), tr("This folder could not be created:"),
            {parent.isOpen() || parent.isMissing() ? parentFolder + QLatin1Char('/') + name : folderLine(parent)});
        return;
    }
    // The dialog's event loop may have rebuilt the tree: the item is found again.
    item = m_table->findItem(parentFolder);
    if (item && (item == m_table->rootItem || dynamic_cast<FolderItem *>(item)))
        m_table->addFolderItem(item, name, true);
    else
        m_table->refresh();
}

CutAction::CutAction(const QList<QTreeWidgetItem *> &items, RecordsTableWidget *table, QObject *parent)
    : QAction(tr("Вырезать"), parent ? parent : table), m_table(table)
{
    for (QTreeWidgetItem *item : items)
        m_places << RecordsTableWidget::placeOf(item);
    setThemedActionIcon(this, QStringLiteral(":/Images/cut.svg"));
    connect(this, &QAction::triggered, this, &CutAction::run);
}

void CutAction::run()
{
    m_table->cutItems.clear();
    QList<BaseItem *> found;
    for (const RecordsTableWidget::ItemPlace &place : std::as_const(m_places))
        found << m_table->findItem(place);
    const QSet<QTreeWidgetItem *> captured(found.cbegin(), found.cend());
    for (BaseItem *item : std::as_const(found)) {
        if (!item || !item->parent() || item->treeWidget() != m_table->tree)
            continue;
        if (dynamic_cast<SegmentItem *>(item))
            item = static_cast<BaseItem *>(item->parent());
        bool inside = false;
        for (QTreeWidgetItem *up = item->parent(); up && !inside; up = up->parent())
            inside = captured.contains(up);
        if (!inside && item->parent())
            m_table->cutItems.insert(item);
    }
}

PasteAction::PasteAction(BaseItem *item, RecordsTableWidget *table, QObject *parent)
    : QAction(tr("Вставить"), parent ? parent : table), m_place(RecordsTableWidget::placeOf(item)), m_table(table)
{
    setThemedActionIcon(this, QStringLiteral(":/Images/paste.svg"));
    connect(this, &QAction::triggered, this, &PasteAction::run);
}

void PasteAction::run()
{
    BaseItem *destination = m_table->findItem(m_place);
    if (dynamic_cast<FileItem *>(destination))
        destination = static_cast<BaseItem *>(destination->parent());
    if (!destination || (destination != m_table->rootItem && !dynamic_cast<FolderItem *>(destination)))
        return;
    const QList<BaseItem *> items = m_table->cutItems.values();
    m_table->cutItems.clear();
    moveIntoFolder(m_table, items, destination,
                   {tr("Paste"), tr("These files and folders could not be moved:"),
                    tr("The paste was stopped: %1 of %2 records and folders were moved. These were not moved and are "
                       "where they were:")});
}
