#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// Blocking HTTP requests: each call runs a local event loop (so the events of
// the whole program are handled meanwhile) until the reply has finished, and
// returns whatever body arrived. Failures are not reported: an unreachable
// host, an error status or an SSL error give the body received, usually
// nothing. SSL errors are never ignored. A request whose transfer stalls for
// longer than transferTimeout() is aborted. Use from the GUI thread.
class HttpHelper : public QObject
{
    Q_OBJECT
public:
    // The shared instance that carries the progress signal.
    static HttpHelper *Instance();

    // GET. SSL error texts are appended to *errors when given.
    static QByteArray get(QString url, QString *errors = nullptr);
    static QJsonDocument getJson(QString url);
    // POST of the fields as a form ("application/x-www-form-urlencoded"), in key order.
    static QByteArray post(QString url, QMap<QString, QVariant> fields);
    static QJsonDocument postJson(QString url, QMap<QString, QVariant> fields);

    // The query fields of a URL: "page?a=1&b=x%3Dy&d" gives a = 1, b = x=y and
    // d with an empty value. Keys are trimmed; empty keys are skipped; values
    // keep any further "="; both are percent-decoded as UTF-8 ("+" stays "+").
    static QMap<QString, QString> parseUrl(QString url);

    // Milliseconds without any data after which a request is aborted (30000 at start).
    static int transferTimeout();
    static void setTransferTimeout(int msec);

    void emitProgress(QString url, qint64 received, qint64 total);

signals:
    void progress(QString url, qlonglong bytesReceived, qlonglong bytesTotal);

private:
    HttpHelper() = default;
};
