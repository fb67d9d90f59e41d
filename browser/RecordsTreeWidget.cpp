#include "browser/RecordsTreeWidget.h"

#include "browser/RecordInProgress.h"
#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

RecordsTreeWidget::RecordsTreeWidget(RecordsTableWidget *table) : QTreeWidget(table), m_table(table)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    viewport()->setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::MultiSelection);
    setObjectName(QStringLiteral("sortableTable"));
    header()->setSortIndicator(0, Qt::DescendingOrder);
}

void RecordsTreeWidget::resetColumns()
{
    clear();
    setColumnCount(4);
    setHeaderLabels({QCoreApplication::translate("Generic", "Filename"),
                     QCoreApplication::translate("Generic", "PatientName"),
                     QCoreApplication::translate("Generic", "PatientComment"), QString()});
    for (int column = 0; column < 3; ++column)
        header()->setSectionResizeMode(column, QHeaderView::Interactive);
    header()->setSectionResizeMode(3, QHeaderView::Fixed);
    header()->setStretchLastSection(false);
    setColumnWidth(3, 20);
    setColumnWidth(0, 160);
}

BaseItem *RecordsTreeWidget::dropTargetAt(const QPoint &pos) const
{
    auto *item = dynamic_cast<BaseItem *>(itemAt(pos));
    if (!item || !(item->flags() & Qt::ItemIsDropEnabled))
        return nullptr;
    // The same edge margin as the view's drop indicator uses.
    const QRect rect = visualItemRect(item);
    const int margin = qBound(2, qRound(qreal(rect.height()) / 5.5), 12);
    if (pos.y() - rect.top() < margin || rect.bottom() - pos.y() < margin)
        return nullptr;
    return item;
}

QList<BaseItem *> RecordsTreeWidget::itemsToMove() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    QList<BaseItem *> items;
    for (QTreeWidgetItem *raw : selected) {
        auto *item = dynamic_cast<BaseItem *>(raw);
        if (!item || !item->parent() || !(dynamic_cast<FileItem *>(item) || dynamic_cast<FolderItem *>(item)))
            continue;
        bool insideSelected = false;
        for (QTreeWidgetItem *up = item->parent(); up && !insideSelected; up = up->parent())
            insideSelected = up->isSelected();
        if (!insideSelected)
            items << item;
    }
    return items;
}

void RecordsTreeWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    const bool wasSelected = item && item->isSelected();
    QTreeWidget::mousePressEvent(event);
    // Pressing on a selected item keeps the selection, so that a drag
    // carries all of it.
    if (wasSelected)
        item->setSelected(true);
}

void RecordsTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (isOwnDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        setState(DraggingState);
    } else {
        event->ignore();
    }
}

void RecordsTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidget::dragMoveEvent(event);
    if (acceptedTarget(event, itemsToMove())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void RecordsTreeWidget::dropEvent(QDropEvent *event)
{
    const QList<BaseItem *> items = itemsToMove();
    BaseItem *target = acceptedTarget(event, items);
    const bool accepted = target != nullptr;
    // The view itself moves nothing: an accepted drop moves the items below,
    // and the drag must not remove them once it ends.
    event->setDropAction(Qt::IgnoreAction);
    event->setAccepted(accepted);
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!accepted)
        return;
    const QString targetFolder = RecordsTableWidget::itemPath(target);
    // Each folder is listed once for all the items and synced once, when
    // all have moved.
    RecordFileGroup::Batch batch;
    QStringList paths;
    for (const BaseItem *item : items)
        paths << RecordInProgress::touchedByMove(RecordsTableWidget::itemPath(item), targetFolder, &batch);
    if (RecordInProgress::refuse(paths, tr("Move records")))
        return;

    emit m_table->filesSelected({});
    QStringList failed;
    QStringList leftOut;
    QList<BaseItem *> moved;
    for (BaseItem *item : items) {
        if (::moveOnDisk(item, targetFolder, &failed, &leftOut, &batch))
            moved << item;
    }
    batch.sync();
    if (!failed.isEmpty()) {
        m_table->reportFailedFiles(tr("Move records"), tr("These files could not be moved:"), failed);
        m_table->refresh();
        reportLeftOut(m_table, tr("Move records"), leftOut);
        return;
    }
    for (BaseItem *item : std::as_const(moved)) {
        item->parent()->removeChild(item);
        target->addChild(item);
        m_table->addCheckBox(item);
        m_table->addCheckBoxes(item);
    }
    // The new boxes start unchecked; the checked sets follow them.
    m_table->uncheckAll();
    reportLeftOut(m_table, tr("Move records"), leftOut);
}

QMimeData *RecordsTreeWidget::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    QMimeData *data = QTreeWidget::mimeData(items);
    m_dragData = data;
    return data;
}

bool RecordsTreeWidget::isOwnDrag(const QDropEvent *event) const
{
    return event->mimeData() && event->mimeData() == m_dragData.data();
}

BaseItem *RecordsTreeWidget::acceptedTarget(const QDropEvent *event, const QList<BaseItem *> &items) const
{
    BaseItem *target = dropTargetAt(event->position().toPoint());
    if (!isOwnDrag(event) || !target || items.isEmpty())
        return nullptr;
    for (const BaseItem *item : items) {
        if (item->parent() == target)
            return nullptr;
        for (const QTreeWidgetItem *up = target; up; up = up->parent()) {
            if (up == item)
                return nullptr;
        }
    }
    return target;
}
