/*
 * Holds Qt signal connections in a list and disconnects them together, on clear() or when
 * destroyed.
 */
#include "foundation/ConnectionHelper.h"

#include <QObject>

ConnectionHelper::~ConnectionHelper()
{
    clear();
}

void ConnectionHelper::operator<<(QMetaObject::Connection connection)
{
    m_connections.append(connection);
}

void ConnectionHelper::clear()
{
    clear(m_connections);
}

void ConnectionHelper::clear(QList<QMetaObject::Connection> &connections)
{
    // std::as_const keeps the loop from detaching the implicitly shared list.
    for (const QMetaObject::Connection &c : std::as_const(connections))
        QObject::disconnect(c);
    connections.clear();
}
