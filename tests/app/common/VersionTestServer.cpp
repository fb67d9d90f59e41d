/*
 * Serves one canned HTTP reply per connection on a loopback port chosen by the system. Each
 * accepted socket is parented to the server and read until the blank line that ends the request
 * headers. The request target is then recorded and, unless stalled, the status and body from
 * setReply or offer are written and the connection closed. Bytes that arrive in several reads
 * build up in a socket property, so a split request is still handled once.
 */
#include "VersionTestServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

VersionTestServer::VersionTestServer()
{
    // Port 0 lets the system pick a free port, which endpoint() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &VersionTestServer::onConnection);
}

QString VersionTestServer::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1/repo/version.php").arg(m_server.serverPort());
}

void VersionTestServer::setReply(int status, const QByteArray &body)
{
    // Every status but 200 gets the reason "Error", e.g. 503 becomes "503 Error".
    m_status = QByteArray::number(status) + (status == 200 ? " OK" : " Error");
    m_body = body;
}

void VersionTestServer::offer(const QString &version, const QString &link)
{
    QJsonObject reply{{"valid", true},     {"version", version}, {"date", "2031-01-01"},
                      {"critical", false}, {"link", link},       {"changelog", "+ more"}};
    setReply(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

void VersionTestServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++connections;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onData(socket); });
    }
}

void VersionTestServer::onData(QTcpSocket *socket)
{
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    // Marks the socket so later data on it never brings a second reply.
    socket->setProperty("answered", true);
    // From "GET /repo/version.php?v=1 HTTP/1.1" the second word, "/repo/version.php?v=1", is
    // recorded; a line of fewer words records an empty target.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    requests << (requestLine.size() >= 2 ? requestLine.at(1) : QByteArray());
    if (m_stalled)
        return; // the connection stays open, unanswered

    socket->write("HTTP/1.1 " + m_status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
    socket->disconnectFromHost();
}
