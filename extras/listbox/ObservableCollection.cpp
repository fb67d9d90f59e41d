/*
 * Keeps the object pointers in a QList and funnels every change through changeCollectionEvents,
 * which reports the added and removed pointers first and the new count second; the single-item
 * methods skip null objects, while batch adds take the list as given.
 */
#include "extras/listbox/ObservableCollection.h"

ObservableCollection::ObservableCollection(QObject *parent) : QObject(parent) {}

void ObservableCollection::add(QObject *item)
{
    if (!item)
        return;
    m_items.append(item);
    changeCollectionEvents({item}, {});
}

void ObservableCollection::add(QList<QObject *> items)
{
    m_items.append(items);
    changeCollectionEvents(items, {});
}

void ObservableCollection::add(NList<QObject *> items)
{
    add(static_cast<QList<QObject *> &>(items));
}

void ObservableCollection::insertAt(QObject *item, int index)
{
    if (!item)
        return;
    m_items.insert(index, item);
    changeCollectionEvents({item}, {});
}

void ObservableCollection::removeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Only the pointer is taken out and reported; the object itself is left alone.
    QObject *removed = m_items.takeAt(index);
    changeCollectionEvents({}, {removed});
}

void ObservableCollection::remove(QObject *item)
{
    removeAt(indexOf(item));
}

void ObservableCollection::clear()
{
    m_items.clear();
    changeCollectionEvents({}, {});
}

QObject *ObservableCollection::at(int index) const
{
    // Out-of-range indexes, such as -1 from indexOf, give null.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void ObservableCollection::changeCollectionEvents(const QList<QObject *> &newItems, const QList<QObject *> &oldItems)
{
    emit collectionChanged(newItems, oldItems);
    emit countChanged(count());
}
