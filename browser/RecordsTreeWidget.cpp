/*
 * Shows the records tree and lets records and folders be moved between folders by internal drag
 * and drop. Two delegates draw the rows: column 0 cuts long names in the middle, and column 3
 * draws the items' check states as the theme's check boxes. A drag is accepted only when it
 * carries the QMimeData object this tree made in mimeData. On every move and on the drop,
 * acceptedTarget checks the folder under the cursor against the selection that itemsToMove
 * reduces. The view never moves rows itself: an accepted drop hands the items and target to
 * moveIntoFolder, and the drop action is cleared so the drag removes nothing.
 */
#include "browser/RecordsTreeWidget.h"

#include "browser/RecordsActions.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws the check state of the column as the program's check boxes look:
// the style draws a check box of a QCheckBox of the tree that is never
// shown, so that the theme's rules for check boxes hold, in the cell where
// a check box would stand. Not for the mouse: the tree's click handling
// toggles it (see BaseItem).
class CheckBoxDelegate : public QStyledItemDelegate
{
public:
    // The hidden box is a child of the tree, so the tree owns it. It exists only to give the style
    // a widget to read the theme's check box look from.
    explicit CheckBoxDelegate(QTreeWidget *tree) : QStyledItemDelegate(tree), m_box(new QCheckBox(tree))
    {
        m_box->hide();
        m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_box->setFocusPolicy(Qt::NoFocus);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // This drops the default indicator, so the box is not drawn twice; the cell's background
        // and selection are still drawn.
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget *view = option.widget;
        QStyle *viewStyle = view ? view->style() : QApplication::style();
        viewStyle->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
        const QVariant state = index.data(Qt::CheckStateRole);
        if (!state.isValid())
            return;
        m_box->ensurePolished();
        QStyleOptionButton box;
        box.initFrom(m_box);
        box.rect = option.rect;
        // Focus and hover are cleared so that the box never looks hovered or focused while the row
        // does.
        box.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        // Anything other than Qt::Checked, including partial, is drawn as off.
        box.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        painter->save();
        m_box->style()->drawControl(QStyle::CE_CheckBox, &box, painter, m_box);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(Qt::CheckStateRole).isValid()) {
            m_box->ensurePolished();
            // Rows with a box are at least as tall as the theme's check box.
            size.setHeight(qMax(size.height(), m_box->sizeHint().height()));
        }
        return size;
    }

private:
    QCheckBox *m_box;
};

// Draws a name too long for its column cut in the middle: its start and
// its end, where copies differ ("(2)"), stay.
class NameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // For example, "Запись длинная (2)" keeps its start and "(2)", and the middle becomes an
        // ellipsis.
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

RecordsTreeWidget::RecordsTreeWidget(RecordsTableWidget *table) : QTreeWidget(table), m_table(table)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    viewport()->setAcceptDrops(true);
    // In multi-selection a plain click adds or removes a row without Ctrl, which is what lets one
    // drag carry many rows.
    setSelectionMode(QAbstractItemView::MultiSelection);
    setObjectName(QStringLiteral("sortableTable"));
    setItemDelegateForColumn(0, new NameDelegate(this));
    // Descending is the indicator under which BaseItem's order puts folders first with ascending
    // names.
    header()->setSortIndicator(0, Qt::DescendingOrder);
    setItemDelegateForColumn(3, new CheckBoxDelegate(this));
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
    // Without this, the header would stretch column 3 and undo its fixed 20 pixels.
    header()->setStretchLastSection(false);
    setColumnWidth(3, 20);
    setColumnWidth(0, 160);
}

BaseItem *RecordsTreeWidget::dropTargetAt(const QPoint &pos) const
{
    auto *item = dynamic_cast<BaseItem *>(itemAt(pos));
    // Only the root and folders are drop-enabled, so records and segments are never targets.
    if (!item || !(item->flags() & Qt::ItemIsDropEnabled))
        return nullptr;
    // The same edge margin as the view's drop indicator uses.
    const QRect rect = visualItemRect(item);
    // For example, a 22-pixel row gives 4 (22/5.5), a 100-pixel row is capped at 12 and an 8-pixel
    // row is raised to 2. A point that close to the top or bottom counts as between rows, not on
    // the folder.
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
        // The root is skipped by both tests; segments are skipped because they only move with
        // their record.
        if (!item || !item->parent() || !(dynamic_cast<FileItem *>(item) || dynamic_cast<FolderItem *>(item)))
            continue;
        bool insideSelected = false;
        // An item under a selected ancestor moves with that ancestor. For example, if both A and
        // A/x are selected, only A is listed.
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
    // This is read before the base handler runs, since the press may change the item's selection.
    const bool wasSelected = item && item->isSelected();
    QTreeWidget::mousePressEvent(event);
    // Pressing on a selected item keeps the selection, so that a drag
    // carries all of it.
    if (wasSelected)
        item->setSelected(true);
}

void RecordsTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags from other widgets or programs carry another QMimeData and are refused. The base
    // handler is not called, so the dragging state is set here.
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
    // The base handler runs first for the drop indicator and auto-scroll; its accept decision is
    // then replaced by the target check.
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
    // The base drop handler is not called, so its cleanup of auto-scroll, view state and indicator
    // is done here.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!accepted)
        return;
    moveIntoFolder(m_table, items, target,
                   {tr("Move records"), tr("These files could not be moved:"),
                    tr("The move was stopped: %1 of %2 records and folders were moved. These were not moved and are "
                       "where they were:")});
}

QMimeData *RecordsTreeWidget::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    QMimeData *data = QTreeWidget::mimeData(items);
    // The pointer is kept only so that isOwnDrag can compare the dropped data with it by identity.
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
        // Dropping an item into the folder it is already in would move nothing, so that target is
        // refused.
        if (item->parent() == target)
            return nullptr;
        // Walking up from the target refuses a folder dropped on itself or on anything below it.
        // For example, with A dragged onto A/B, the walk from B reaches A.
        for (const QTreeWidgetItem *up = target; up; up = up->parent()) {
            if (up == item)
                return nullptr;
        }
    }
    return target;
}
