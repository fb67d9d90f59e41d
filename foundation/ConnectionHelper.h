#pragma once

#include <QList>
#include <QMetaObject>

// Holds the signal connections an owner makes so that they can be dropped
// together: on clear() or when the holder is destroyed.
class ConnectionHelper
{
public:
    ConnectionHelper() = default;
    ~ConnectionHelper();
    ConnectionHelper(const ConnectionHelper &) = delete;
    ConnectionHelper &operator=(const ConnectionHelper &) = delete;

    void operator<<(QMetaObject::Connection connection);

    // Disconnects every held connection in the order it was added, then empties the list.
    void clear();
    static void clear(QList<QMetaObject::Connection> &connections);

    int count() const { return m_connections.size(); }

private:
    QList<QMetaObject::Connection> m_connections;
};
