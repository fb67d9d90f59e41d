#pragma once

#include <QList>

// The kit's list template: a QList of T with the same operations.
template <typename T> class NList : public QList<T>
{
public:
    using QList<T>::QList;
    NList() = default;
    NList(const QList<T> &other) : QList<T>(other) {}
    NList(QList<T> &&other) : QList<T>(std::move(other)) {}
};
