#include "browser/RecordsTableWidget.h"

#include "browser/RecordInProgress.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsMenu.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "foundation/HeldFolder.h"
#include "foundation/StagedFile.h"
#include "kit/StyleHelper.h"
#include "records/RecordFileGroup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QPushButton *iconButton(const QString &icon, int size, const QString &toolTip)
{
    auto *button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(size, size));
    button->setToolTip(toolTip);
    StyleHelper::SetButtonIcon(button, icon, QStringLiteral("#FFF"));
    return button;
}

// A folder's device and inode: a folder reached again (through a link, or
// a bind mount) is not entered twice.
using FolderIdentity = QPair<quint64, quint64>;

FolderIdentity identityOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// How deep the listing goes at most, whatever the tree: past it, folders
// are shown without what is inside them.
constexpr int kMostDepth = 64;

// The shown entries of an open folder: its sub-folders (each with the
// identity found for it, and whether it is reached through a link) and its
// EDF files (the suffix in any case), hidden ones left out, each sorted by
// name ignoring case. Another user's link is left out, as is anything that is neither a folder nor a file.
struct FolderEntries
{
    struct Sub
    {
        QString name;
        FolderIdentity identity;
        bool throughLink = false;
    };
    QList<Sub> folders;
    QStringList records;
};

bool byName(const QString &a, const QString &b)
{
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

// The entries of the folder; with `tidy`, the placeholders that moves cut
// short left there (HeldFolder::removeLeftPlaceholder) go instead of being
// listed.
FolderEntries entriesOf(int folderFd, bool tidy)
{
    FolderEntries entries;
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return entries;
    }
    // The copy shares its position with the folder's descriptor: from the start.
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        struct stat st {};
        if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (tidy && HeldFolder::mayBeLeftPlaceholder(st) &&
            HeldFolder::removeLeftPlaceholder(folderFd, QFile::decodeName(name)))
            continue;
        bool throughLink = false;
        if (S_ISLNK(st.st_mode)) {
            if (!FileUtilities::linkTrusted(st.st_uid) ||
                ::fstatat(folderFd, name.constData(), &st, 0) != 0)
                continue;
            throughLink = true;
        }
        const QString shown = QFile::decodeName(name);
        if (S_ISDIR(st.st_mode))
            entries.folders.append({shown, identityOf(st), throughLink});
        else if (S_ISREG(st.st_mode) && shown.endsWith(QLatin1String(".edf"), Qt::CaseInsensitive))
            entries.records << shown;
    }
    ::closedir(dir);
    std::sort(entries.folders.begin(), entries.folders.end(),
              [](const FolderEntries::Sub &a, const FolderEntries::Sub &b) { return byName(a.name, b.name); });
    std::sort(entries.records.begin(), entries.records.end(), byName);
    return entries;
}

// Opens a sub-folder found by entriesOf(): a folder itself without following
// a link put at its name meanwhile, a link's folder through it; -1 unless it
// is still the folder found.
int openSubfolder(int folderFd, const FolderEntries::Sub &sub)
{
    const int fd = ::openat(folderFd, QFile::encodeName(sub.name).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (sub.throughLink ? 0 : O_NOFOLLOW));
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || identityOf(st) != sub.identity)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

RecordsTableWidget::RecordsTableWidget(CorvaneModel *model, QWidget *parent) : QWidget(parent), model(model)
{
    tree = new RecordsTreeWidget(this);
    m_title = new QLabel(tr("Records"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; margin-left: 4px"));
    m_reloadButton = iconButton(QStringLiteral(":/Images/reload.svg"), 20, tr("Refresh records list"));
    m_openButton = iconButton(QStringLiteral(":/Images/file-search-red.svg"), 24, tr("Open record file"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_title, 0, 0, Qt::AlignLeft);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reloadButton);
    buttons->addWidget(m_openButton);
    grid->addLayout(buttons, 0, 1, Qt::AlignRight);
    grid->addWidget(tree, 2, 0, 1, 2);
    grid->setRowStretch(2, 100);

    connect(m_openButton, &QPushButton::clicked, this, &RecordsTableWidget::openRecord);
    connect(m_reloadButton, &QPushButton::clicked, this, &RecordsTableWidget::refresh);
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &RecordsTableWidget::onContextMenuRequested);
    connect(tree, &QTreeWidget::itemClicked, this, &RecordsTableWidget::onItemClicked);
    connect(tree->header(), &QHeaderView::sortIndicatorChanged, tree,
            [this](int column, Qt::SortOrder order) { tree->sortItems(column, order); });
}

RecordsTableWidget::~RecordsTableWidget() = default;

RecordSummary RecordsTableWidget::readRecord(const QString &recordPath) const
{
    return m_reader ? m_reader(recordPath) : RecordSummary();
}

void RecordsTableWidget::setRootFolder(const QString &path)
{
    rootFolder = path.isEmpty() ? path : QDir::cleanPath(path) + QLatin1Char('/');
    if (rootFolder == QLatin1String("//"))
        rootFolder = QStringLiteral("/");
    refresh();
}

void RecordsTableWidget::refresh()
{
    emit cleared();
    uncheckAll();
    cutItems.clear();

    rootItem = new RootItem(tree, this);
    tree->setSortingEnabled(false);
    tree->resetColumns();
    tree->addTopLevelItem(rootItem);
    // An empty path would list the working folder. The root is the folder
    // the user chose, also where a link of the path leads: the user's own
    // links and the superuser's are followed, another user's is not.
    QString error;
    int code = 0;
    const int fd = rootFolder.isEmpty() ? -1 : FileUtilities::openFolder(rootFolder, &error, &code);
    if (fd >= 0) {
        listTree(rootItem, fd, true);
        ::close(fd);
    } else if (!rootFolder.isEmpty() && code != ENOENT) {
        rootItem->setContentsNotShown(tr("Not listed"),
                                      tr("What the records folder holds is not listed: %1").arg(error));
    }
    rootItem->setExpanded(true);
    tree->setSortingEnabled(true);
}

FolderItem *RecordsTableWidget::addFolderItem(BaseItem *parent, const QString &name, bool recursive)
{
    auto *item = new FolderItem(tree, this, {name});
    parent->addCheckableChild(item);
    if (recursive) {
        // A folder just made here: listed, nothing in it removed.
        const int fd = FileUtilities::openFolder(itemPath(item));
        if (fd >= 0) {
            listTree(item, fd, false);
            ::close(fd);
        }
    }
    return item;
}

// What a listing has done so far: the folders entered (device and inode),
// and the folders reached through links, which are entered after every
// folder reached without one, each with its item, its open descriptor and
// its depth.
struct RecordsTableWidget::Listing
{
    struct Linked
    {
        BaseItem *item;
        int fd;
        QPair<quint64, quint64> identity;
        int depth;
    };
    QSet<QPair<quint64, quint64>> entered;
    QList<Linked> linked;
};

void RecordsTableWidget::listTree(BaseItem *item, int folderFd, bool tidy)
{
    Listing listing;
    struct stat st {};
    if (::fstat(folderFd, &st) != 0)
        return;
    listing.entered.insert(identityOf(st));
    listFolder(item, folderFd, tidy, 0, listing);
    // A folder that a link leads to is entered once, unless it was entered
    // already (it is shown without its contents then); what it holds is
    // never tidied. Every folder adds its links once: the queue ends.
    for (qsizetype i = 0; i < listing.linked.size(); ++i) {
        const Listing::Linked linked = listing.linked.at(i);
        if (!listing.entered.contains(linked.identity)) {
            listing.entered.insert(linked.identity);
            listFolder(linked.item, linked.fd, false, linked.depth, listing);
        }
        ::close(linked.fd);
    }
}

void RecordsTableWidget::listFolder(BaseItem *item, int folderFd, bool tidy, int depth, Listing &listing)
{
    // What killed writes of the program left in a folder that no link led
    // to goes first; nothing else is written, renamed or removed.
    if (tidy)
        StagedFile::removeAbandonedIn(folderFd);
    // A move of a record into or out of it that a kill cut short is put
    // right (only what its description proves the program's).
    MoveJournal::finishCutMovesIn(folderFd);
    const FolderEntries entries = entriesOf(folderFd, tidy);
    for (const FolderEntries::Sub &sub : entries.folders) {
        const int fd = openSubfolder(folderFd, sub);
        if (fd < 0)
            continue;
        auto *folder = new FolderItem(tree, this, {sub.name});
        item->addCheckableChild(folder);
        if (depth + 1 >= kMostDepth) {
            folder->setContentsNotShown(
                tr("Not listed"),
                tr("This folder lies %1 levels below the records folder, the deepest level the list shows: what "
                   "it holds is not listed. Move it higher up to see its records.")
                    .arg(depth + 1));
            ::close(fd);
        } else if (listing.entered.contains(sub.identity)) {
            ::close(fd);
        } else if (sub.throughLink) {
            listing.linked.append({folder, fd, sub.identity, depth + 1});
        } else {
            listing.entered.insert(sub.identity);
            listFolder(folder, fd, tidy, depth + 1, listing);
            ::close(fd);
        }
    }
    for (const QString &file : entries.records)
        addFileItem(item, file);
}


FileItem *RecordsTableWidget::addFileItem(BaseItem *parent, const QString &fileName)
{
    auto *item = new FileItem(tree, this, itemPath(parent), fileName);
    parent->addCheckableChild(item);
    return item;
}

QString RecordsTableWidget::itemPath(const QTreeWidgetItem *item)
{
    if (!item)
        return QString();
    QString path = item->data(0, Qt::UserRole).toString();
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        path = up->data(0, Qt::UserRole).toString() + QLatin1Char('/') + path;
    return path;
}

BaseItem *RecordsTableWidget::findItem(const QString &path) const
{
    if (!rootItem)
        return nullptr;
    if (!path.contains(QLatin1Char('/')))
        return rootItem;
    const QString clean = QDir::cleanPath(path);
    const QString rootPath = rootItem->key();
    if (clean == rootPath)
        return rootItem;
    const QString prefix = rootPath + QLatin1Char('/');
    if (!clean.startsWith(prefix))
        return nullptr;
    BaseItem *current = rootItem;
    const QStringList parts = clean.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        BaseItem *next = nullptr;
        for (int i = 0; i < current->childCount() && !next; ++i) {
            auto *child = dynamic_cast<BaseItem *>(current->child(i));
            if (child && child->key() == part)
                next = child;
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

RecordsTableWidget::ItemPlace RecordsTableWidget::placeOf(const QTreeWidgetItem *item)
{
    ItemPlace place;
    if (!item)
        return place;
    place.valid = true;
    if (const auto *segment = dynamic_cast<const SegmentItem *>(item)) {
        place.path = itemPath(segment->parent());
        place.segment = segment->segmentIndex();
        place.segmentName = segment->segment().name;
    } else {
        place.path = itemPath(item);
    }
    return place;
}

BaseItem *RecordsTableWidget::findItem(const ItemPlace &place) const
{
    if (!place.valid)
        return nullptr;
    BaseItem *item = findItem(place.path);
    if (place.segment < 0 || !dynamic_cast<FileItem *>(item))
        return place.segment < 0 ? item : nullptr;
    for (int i = 0; i < item->childCount(); ++i) {
        auto *segment = dynamic_cast<SegmentItem *>(item->child(i));
        if (segment && segment->segmentIndex() == place.segment && segment->segment().name == place.segmentName)
            return segment;
    }
    return nullptr;
}

FolderItem *RecordsTableWidget::findFolderItem(QString name, BaseItem *start) const
{
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (!start)
        start = rootItem;
    if (!start)
        return nullptr;
    for (int i = 0; i < start->childCount(); ++i) {
        auto *folder = dynamic_cast<FolderItem *>(start->child(i));
        if (!folder)
            continue;
        if (folder->name() == name)
            return folder;
        if (FolderItem *found = findFolderItem(name, folder))
            return found;
    }
    return nullptr;
}

void RecordsTableWidget::selectFile(const QString &path, bool uncheckOthers)
{
    selectItem(findItem(path), uncheckOthers);
}

void RecordsTableWidget::selectItem(BaseItem *item, bool uncheckOthers)
{
    if (!item)
        return;
    if (uncheckOthers)
        uncheckAll();
    if (QCheckBox *box = item->checkBox())
        box->setChecked(true);
    item->setSelected(true);
}

void RecordsTableWidget::uncheckAll()
{
    for (QSet<BaseItem *> *set : checkedSets) {
        for (BaseItem *item : std::as_const(*set)) {
            if (QCheckBox *box = item->checkBox())
                box->setChecked(false);
        }
        set->clear();
    }
    tree->clearSelection();
}

void RecordsTableWidget::moveItem(BaseItem *item, const QString &folderPath)
{
    emit filesSelected({});
    BaseItem *target = findItem(folderPath);
    if (!item || !item->parent() || !target || !(target->flags() & Qt::ItemIsDropEnabled))
        return;
    for (QTreeWidgetItem *up = target; up; up = up->parent()) {
        if (up == item)
            return; // never below itself
    }
    item->parent()->removeChild(item);
    target->addChild(item);
    addCheckBox(item);
    addCheckBoxes(item);
}

void RecordsTableWidget::renameItem(BaseItem *item, const QString &newFileName)
{
    emit filesSelected({});
    if (!item)
        return;
    if (auto *folder = dynamic_cast<FolderItem *>(item)) {
        folder->setName(newFileName);
        return;
    }
    item->setText(0, QFileInfo(newFileName).completeBaseName());
    item->setData(0, Qt::UserRole, newFileName);
}

void RecordsTableWidget::addCheckBox(QTreeWidgetItem *item)
{
    auto *box = new QCheckBox;
    box->blockSignals(true);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setChecked(false);
    tree->setItemWidget(item, 3, box);
}

void RecordsTableWidget::addCheckBoxes(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        addCheckBox(item->child(i));
        addCheckBoxes(item->child(i));
    }
}

void RecordsTableWidget::removeItems(const QList<QTreeWidgetItem *> &items)
{
    struct Collected
    {
        BaseItem *item;
        QString path;
        bool folder;
    };
    QList<Collected> collected;
    QSet<QString> paths;
    for (QTreeWidgetItem *raw : items) {
        auto *item = dynamic_cast<BaseItem *>(raw);
        if (!item || item == rootItem || item->treeWidget() != tree || dynamic_cast<SegmentItem *>(item))
            continue;
        const QString path = itemPath(item);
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

    QStringList collectedPaths;
    for (const Collected &c : std::as_const(collected))
        collectedPaths << RecordInProgress::touchedFiles(c.path);
    if (RecordInProgress::refuse(collectedPaths, tr("Remove records")))
        return;

    int records = 0;
    int folders = 0;
    QStringList names;
    for (const Collected &c : std::as_const(collected)) {
        if (c.folder) {
            ++folders;
            names << displayPath(c.path);
        } else {
            ++records;
            const QFileInfo info(displayPath(c.path));
            names << (info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/')) +
                         info.completeBaseName();
        }
    }
    QString question;
    if (records >= 1 && folders == 0)
        question = records == 1 ? tr("Move this record to trash?") : tr("Move these records to trash?");
    else if (records == 0 && folders >= 1)
        question = folders == 1 ? tr("Move this folder to trash?") : tr("Move these folders to trash?");
    else
        question = tr("Move these files and folders to trash?");
    const QString text = question + QStringLiteral("\r\n\r\n") + names.join(QStringLiteral("\r\n"));
    if (!AppHelper::confirmDialog(tr("Remove records"), text, QMessageBox::Information))
        return;
    // Asked again: a recording (here or in another copy of the program) may
    // have begun in one of the folders while the question was up.
    if (RecordInProgress::refuse(collectedPaths, tr("Remove records")))
        return;

    emit filesSelected({});
    uncheckAll();
    QStringList failed;
    QStringList leftOut;
    for (const Collected &c : std::as_const(collected)) {
        bool moved = false;
        if (c.folder) {
            moved = trashFolder(c.path, &failed);
        } else {
            RecordFileGroup group(c.path);
            moved = group.moveToTrash(&failed);
            if (moved)
                leftOut << group.leftOutLines();
        }
        // The box's event loop may have rebuilt the tree: the item is found again.
        if (BaseItem *item = moved ? findItem(c.path) : nullptr) {
            forget(item);
            delete item;
        }
    }
    if (!failed.isEmpty()) {
        reportFailedFiles(tr("Remove records"), tr("These files could not be moved to the trash:"), failed);
        refresh();
    }
    reportLeftOut(this, tr("Remove records"), leftOut);
}

void RecordsTableWidget::addSegment(BaseItem *recordItem)
{
    if (!dynamic_cast<FileItem *>(recordItem))
        return;
    // The segments live in the sidecar, which a recording writes at its stop.
    if (RecordInProgress::refuse({itemPath(recordItem)},
                                 QCoreApplication::translate("RecordsMenu", "Добавить отрезок")))
        return;
    RecordSegment segment;
    segment.name = tr("Отрезок") + QLatin1Char(' ') + QString::number(recordItem->childCount() + 1);
    segment.offset = 0;
    if (m_store) {
        storeSegmentEdit(
            recordItem, [segment](QList<RecordSegment> &segments) { segments.append(segment); },
            [this, segment] { emit segmentAdded(segment); });
        return;
    }
    recordItem->addCheckableChild(new SegmentItem(tree, this, segment, recordItem->childCount()));
    m_segmentRecord = recordItem;
    emit segmentAdded(segment);
    m_segmentRecord = nullptr;
}

void RecordsTableWidget::storeSegmentEdit(BaseItem *record, const SegmentEdit &edit,
                                          const std::function<void()> &announceStored)
{
    const QString path = itemPath(record);
    const bool stored = m_store(path, edit);
    // A failed store shows a message box, whose event loop may have rebuilt
    // the tree: the record's item is found again.
    record = findItem(path);
    const bool selectionChanged = showStoredSegments(record);
    if (stored && record) {
        m_segmentRecord = record;
        announceStored();
        m_segmentRecord = nullptr;
    }
    if (selectionChanged)
        emit filesSelected(checkedSegments.values());
}

void RecordsTableWidget::removeSegment(BaseItem *segmentItem)
{
    auto *segment = dynamic_cast<SegmentItem *>(segmentItem);
    if (!segment || !segment->parent())
        return;
    if (RecordInProgress::refuse({itemPath(segment->parent())},
                                 QCoreApplication::translate("RecordsMenu", "Удалить отрезок")))
        return;
    const int index = segment->segmentIndex();
    auto *record = dynamic_cast<BaseItem *>(segment->parent());
    if (m_store && record) {
        // Only the segment the item shows: a list changed meanwhile on the
        // disk keeps its segments.
        const QString name = segment->segment().name;
        // The item is gone when the removal was stored.
        storeSegmentEdit(
            record,
            [index, name](QList<RecordSegment> &segments) {
                if (index >= 0 && index < segments.size() && segments.at(index).name == name)
                    segments.removeAt(index);
            },
            [this, index] { emit segmentRemovedAt(index); });
        return;
    }
    m_segmentRecord = record;
    emit segmentRemovedAt(index);
    m_segmentRecord = nullptr;
    QTreeWidgetItem *parent = segment->parent();
    for (int i = 0; i < parent->childCount(); ++i) {
        auto *sibling = dynamic_cast<SegmentItem *>(parent->child(i));
        if (sibling && sibling->segmentIndex() > index)
            sibling->setSegmentIndex(sibling->segmentIndex() - 1);
    }
    const bool wasChecked = checkedSegments.contains(segment);
    forget(segment);
    delete segment;
    if (wasChecked)
        emit filesSelected(checkedSegments.values());
}

bool RecordsTableWidget::showStoredSegments(BaseItem *recordItem)
{
    if (!dynamic_cast<FileItem *>(recordItem))
        return false;
    const QList<RecordSegment> stored = readRecord(itemPath(recordItem)).segments;
    QList<SegmentItem *> shown;
    for (int i = 0; i < recordItem->childCount(); ++i) {
        if (auto *item = dynamic_cast<SegmentItem *>(recordItem->child(i)))
            shown << item;
    }
    std::sort(shown.begin(), shown.end(),
              [](const SegmentItem *a, const SegmentItem *b) { return a->segmentIndex() < b->segmentIndex(); });
    // The items of the stored segments, matched by name in list order.
    QList<SegmentItem *> kept(stored.size(), nullptr);
    qsizetype next = 0;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        for (qsizetype j = next; j < shown.size(); ++j) {
            if (shown.at(j)->segment().name == stored.at(i).name) {
                kept[i] = shown.at(j);
                shown[j] = nullptr;
                next = j + 1;
                break;
            }
        }
    }
    bool selectionChanged = false;
    for (SegmentItem *gone : std::as_const(shown)) {
        if (!gone)
            continue;
        selectionChanged = selectionChanged || checkedSegments.contains(gone);
        forget(gone);
        delete gone;
    }
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (SegmentItem *item = kept.at(i)) {
            item->setSegmentIndex(int(i));
            if (item->segment() != stored.at(i))
                item->setSegment(stored.at(i));
        } else {
            recordItem->addCheckableChild(new SegmentItem(tree, this, stored.at(i), int(i)));
        }
    }
    return selectionChanged;
}

void RecordsTableWidget::resetSegments()
{
    if (!checkedSegments.isEmpty()) {
        auto *record = dynamic_cast<BaseItem *>((*checkedSegments.cbegin())->parent());
        if (record) {
            const QString path = itemPath(record);
            const QList<QTreeWidgetItem *> children = record->takeChildren();
            for (QTreeWidgetItem *child : children)
                forget(child);
            qDeleteAll(children);
            addSegment(record);
            // Its message boxes may have rebuilt the tree meanwhile.
            if (BaseItem *again = findItem(path))
                emit tree->itemClicked(again, 0);
        }
    }
    uncheckAll();
}

void RecordsTableWidget::setPatientName(const QString &path, const QString &text)
{
    if (auto *record = dynamic_cast<FileItem *>(findItem(path)))
        record->setText(1, text);
}

void RecordsTableWidget::setPatientComment(const QString &path, const QString &text)
{
    if (auto *record = dynamic_cast<FileItem *>(findItem(path)))
        record->setText(2, text);
}

void RecordsTableWidget::reportFailedFiles(const QString &title, const QString &text, const QStringList &paths) const
{
    QStringList names;
    for (const QString &path : paths)
        names << displayPath(path);
    AppHelper::warningMessage(text + QStringLiteral("\r\n\r\n") + names.join(QStringLiteral("\r\n")), title);
}

void RecordsTableWidget::onItemClicked(QTreeWidgetItem *clicked, int column)
{
    auto *item = dynamic_cast<BaseItem *>(clicked);
    if (!item || item == rootItem)
        return;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    if (column != 3 && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        uncheckAll();
    QCheckBox *box = item->checkBox();
    item->setCheckedState(!(box && box->isChecked()));
    emit filesSelected(checkedSegments.values());
}

void RecordsTableWidget::onContextMenuRequested(const QPoint &pos)
{
    BaseItem *item = dynamic_cast<BaseItem *>(tree->itemAt(pos));
    if (item && !item->isSelected()) {
        // The click opens the record, which can show a message box whose
        // event loop may rebuild the tree: the item is found again, and an
        // item that is gone gets no menu.
        const ItemPlace place = placeOf(item);
        emit tree->itemClicked(item, 0);
        item = findItem(place);
        if (!item)
            return;
    }
    RecordsMenu menu(item, this);
    connect(&menu, &RecordsMenu::onAddRecord, this, &RecordsTableWidget::onAddRecord);
    menu.exec(tree->viewport()->mapToGlobal(pos));
}

void RecordsTableWidget::forget(QTreeWidgetItem *item)
{
    auto *base = dynamic_cast<BaseItem *>(item);
    for (QSet<BaseItem *> *set : checkedSets)
        set->remove(base);
    cutItems.remove(base);
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
}

QString RecordsTableWidget::displayPath(const QString &path) const
{
    if (!rootFolder.isEmpty() && path.startsWith(rootFolder))
        return path.mid(rootFolder.size());
    return path;
}
