#pragma once

#include <QObject>

// Change signals for an owner that keeps its own collection; the owner emits
// them itself, except itemAnyPropertyChanged, which any item's property
// notification can drive through onItemChangedProperty().
class CollectionNotifier : public QObject
{
    Q_OBJECT
public:
    explicit CollectionNotifier(QObject *parent = nullptr) : QObject(parent) {}

signals:
    void collectionChanged();
    void itemAnyPropertyChanged();
    void itemAdded(int index);
    void itemRemoved(int index);
    void itemMoved(int oldIndex, int newIndex);
    void collectionCleared();

public slots:
    void onItemChangedProperty() { emit itemAnyPropertyChanged(); }
};
