#pragma once

#include <QList>
#include <QPointer>
#include <QTreeWidget>

class BaseItem;
class QMimeData;
class RecordsTableWidget;

// The tree inside the records table: four columns (name, subject, comment,
// check box), multiple selection, and moves by dragging records and folders
// onto a folder or the root item. A drop moves the files first, each record
// with its whole file group; only when every file moved does the tree move
// the items. A move that fails is reported, leaves no record split across
// folders, and the tree is rebuilt from the disk.
class RecordsTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    // The tree is a child of the table, whose operations and signals a drop uses.
    explicit RecordsTreeWidget(RecordsTableWidget *table);

    // Empties the tree and sets its four columns.
    void resetColumns();

    // The folder or root item a drop at the viewport position lands on: one
    // whose row holds the position away from its upper and lower edges (near
    // an edge the drop would fall between two items). Null anywhere else.
    BaseItem *dropTargetAt(const QPoint &pos) const;
    // The records and folders a drop moves: the selected ones without a
    // selected ancestor, in the order of the selection; segments stay.
    QList<BaseItem *> itemsToMove() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;

private:
    // Only the data this tree made for its own drag is accepted.
    bool isOwnDrag(const QDropEvent *event) const;
    // The folder or root item under the event that the items may move into;
    // null for another drag, for no items, and when the target is one of the
    // items or lies below one, or already holds one of them directly.
    BaseItem *acceptedTarget(const QDropEvent *event, const QList<BaseItem *> &items) const;

    RecordsTableWidget *m_table;
    mutable QPointer<QMimeData> m_dragData;
};
