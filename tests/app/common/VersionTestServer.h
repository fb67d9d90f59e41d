#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on 127.0.0.1 that stands in for the version service:
// it records the target of every GET request and answers with a fixed status
// and body, or keeps the connection open without answering (a stalled server).
class VersionTestServer : public QObject
{
    Q_OBJECT
public:
    VersionTestServer();

    // The endpoint to put into VersionChecker::baseUrl.
    QString endpoint() const;

    void setReply(int status, const QByteArray &body);
    // A valid offer of the version with the link.
    void offer(const QString &version, const QString &link = QStringLiteral("https://downloads.example.org/ambrel"));
    void setStalled(bool stalled) { m_stalled = stalled; }

    // Request targets (path and query, as sent) in arrival order.
    QList<QByteArray> requests;
    int connections = 0;

private:
    void onConnection();
    void onData(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_status = "200 OK";
    QByteArray m_body;
    bool m_stalled = false;
};
