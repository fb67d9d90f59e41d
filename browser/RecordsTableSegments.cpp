// The segments of the records in the tree: added, edited and removed
// through the records' sidecars, and shown under their records.
#include "browser/RecordsTableWidget.h"

#include "browser/RecordInProgress.h"
#include "browser/RecordsTreeWidget.h"
#include "foundation/FileUtilities.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

// A new segment starts at offset 0 and is named from the record's child count, so a record with
// two children gets "Отрезок 3".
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
    // With a store, the segment goes to the sidecar and the shown items follow what was stored;
    // without one, the item is added here directly.
    if (m_store) {
        storeSegmentEdit(
            recordItem, [segment](QList<RecordSegment> &segments) { segments.append(segment); },
            [this, segment] { emit segmentAdded(segment); });
        return;
    }
    recordItem->addCheckableChild(new SegmentItem(tree, this, segment, recordItem->childCount()));
    // The record is held only for the length of the emit, so its slots can tell which record the
    // segment belongs to.
    m_segmentRecord = recordItem;
    emit segmentAdded(segment);
    m_segmentRecord = nullptr;
}

// Stores the edit for the record's path, then shows the stored segments whether or not the store
// succeeded, so the items follow the disk. The announcement runs only on success with the record
// still found, and filesSelected() fires when a checked segment item went away.
void RecordsTableWidget::storeSegmentEdit(BaseItem *record, const SegmentEdit &edit,
                                          const std::function<void()> &announceStored)
{
    const QString path = itemPath(record);
    const bool stored = m_store(path, edit);
    // A failed store shows a message box, whose event loop may have rebuilt
    // the tree: the record's item is found again.
    record = findItem(path);
    // A null record, gone after a rebuild, gives false and no change.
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
    // The index and name are read now, since the item may be deleted once the stored list is
    // shown.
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
                // An out-of-range index or a different name at that place leaves the list
                // unchanged.
                if (index >= 0 && index < segments.size() && segments.at(index).name == name)
                    segments.removeAt(index);
            },
            [this, index] { emit segmentRemovedAt(index); });
        return;
    }
    // The signal goes out while the item still exists.
    m_segmentRecord = record;
    emit segmentRemovedAt(index);
    m_segmentRecord = nullptr;
    QTreeWidgetItem *parent = segment->parent();
    // Later segments move down by one: removing index 1 of 0, 1, 2 leaves 0, 1.
    for (int i = 0; i < parent->childCount(); ++i) {
        auto *sibling = dynamic_cast<SegmentItem *>(parent->child(i));
        if (sibling && sibling->segmentIndex() > index)
            sibling->setSegmentIndex(sibling->segmentIndex() - 1);
    }
    // Read before the item is forgotten and deleted, so the selection is sent again only when a
    // checked segment went.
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
    return showSegments(recordItem, readRecord(itemPath(recordItem)).segments);
}

bool RecordsTableWidget::rereadRecord(BaseItem *recordItem)
{
    if (!dynamic_cast<FileItem *>(recordItem))
        return false;
    // Columns 1 and 2 take the patient's name and comment from the record read again.
    const RecordSummary summary = readRecord(itemPath(recordItem));
    recordItem->setText(1, summary.patientName);
    recordItem->setText(2, summary.patientComment);
    return showSegments(recordItem, summary.segments);
}

// Reconciles the record's segment items with a stored list and returns whether a checked item was
// deleted. Items are sorted by index, and each stored segment takes the first unmatched item of
// its name after the previous match. Shown A, B, C against stored A, C, D: A stays at 0, C moves
// to 1, B is deleted and D gets a new item at 2.
bool RecordsTableWidget::showSegments(BaseItem *recordItem, const QList<RecordSegment> &stored)
{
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
        // The search never goes back past the previous match, so order is kept and same-named
        // segments pair up in turn.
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
            // An item is updated only when its segment differs.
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
        // Only the record of the first checked segment is reset.
        auto *record = dynamic_cast<BaseItem *>((*checkedSegments.cbegin())->parent());
        if (record) {
            const QString path = itemPath(record);
            // Children are detached before they are forgotten and deleted.
            const QList<QTreeWidgetItem *> children = record->takeChildren();
            for (QTreeWidgetItem *child : children)
                forget(child);
            qDeleteAll(children);
            // With no children left, the fresh segment is named "Отрезок 1".
            addSegment(record);
            // Its message boxes may have rebuilt the tree meanwhile.
            if (BaseItem *again = findItem(path))
                emit tree->itemClicked(again, 0);
        }
    }
    // Runs whether or not a segment was checked.
    uncheckAll();
}
