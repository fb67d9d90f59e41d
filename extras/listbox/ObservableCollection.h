#pragma once

#include "foundation/NList.h"

#include <QList>
#include <QObject>

// An ordered list of borrowed object pointers (duplicates allowed) that
// reports every change: collectionChanged(added, removed), then countChanged.
class ObservableCollection : public QObject
{
    Q_OBJECT
public:
    explicit ObservableCollection(QObject *parent = nullptr);

    // A null object is ignored.
    void add(QObject *item);
    // Appends every pointer, null ones included; reports even an empty batch.
    void add(QList<QObject *> items);
    void add(NList<QObject *> items);
    // A null object is ignored; the index must lie in 0 ... count().
    void insertAt(QObject *item, int index);
    // An index outside the list is ignored.
    void removeAt(int index);
    // Removes the first occurrence.
    void remove(QObject *item);
    // Always reports, even an empty list; the removed items are not listed.
    void clear();

    QObject *at(int index) const;
    int indexOf(QObject *item) const { return int(m_items.indexOf(item)); }
    bool contains(QObject *item) const { return m_items.contains(item); }
    int count() const { return int(m_items.size()); }

signals:
    void collectionChanged(QList<QObject *> newItems, QList<QObject *> oldItems);
    void countChanged(int count);

protected:
    void changeCollectionEvents(const QList<QObject *> &newItems, const QList<QObject *> &oldItems);

private:
    QList<QObject *> m_items;
};
