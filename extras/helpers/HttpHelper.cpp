/*
 * Implements blocking GET and POST on top of runRequest, which makes its own network manager and
 * event loop for each call. It also has a percent decoder for parseUrl. The time limit is one
 * atomic shared by all calls and read when each request is built. GET collects SSL error texts and
 * forwards download progress through the shared instance's signal. POST sends the fields as a
 * form-encoded body.
 */
#include "extras/helpers/HttpHelper.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include <atomic>
#include <functional>

namespace {

// Being atomic, a value set from any thread is read whole. It applies to requests started after
// the change.
std::atomic<int> timeoutMs{30000};

using Send = std::function<QNetworkReply *(QNetworkAccessManager &, const QNetworkRequest &)>;
using Watch = std::function<void(QNetworkAccessManager &, QNetworkReply &, QEventLoop &)>;

// Sends the request through a local manager and waits for the reply to
// finish; watch() may connect to the manager and the reply first (nothing is
// delivered before the wait begins).
QByteArray runRequest(QNetworkRequest request, const Send &send, const Watch &watch)
{
    QEventLoop loop;
    QNetworkAccessManager manager;
    request.setTransferTimeout(timeoutMs);
    // This is connected before sending. The manager serves only this one request, so its finished
    // signal is this reply's.
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkReply *reply = send(manager, request);
    if (watch)
        watch(manager, *reply, loop);
    // A reply that has already finished would never quit the loop, so the wait is skipped.
    if (!reply->isFinished())
        loop.exec();
    // deleteLater postpones deletion to a later pass of the event loop, so the reply can still be
    // read on the next line.
    reply->deleteLater();
    // A reply aborted at the time limit is closed and holds nothing more.
    return reply->isReadable() ? reply->readAll() : QByteArray();
}

// Percent escapes to bytes, read as UTF-8. A '%' without two hexadecimal
// digits after it is kept as it stands.
QString percentDecoded(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (int i = 0; i < bytes.size(); ++i) {
        // i + 2 < size requires both digits to be inside the text, so "100%" and "%4" stay as they
        // are.
        if (bytes.at(i) == '%' && i + 2 < bytes.size() && hex(bytes.at(i + 1)) >= 0 && hex(bytes.at(i + 2)) >= 0) {
            // "%3D" gives 3 * 16 + 13 = 61, the byte '='.
            out += char(hex(bytes.at(i + 1)) * 16 + hex(bytes.at(i + 2)));
            i += 2;
        } else {
            out += bytes.at(i);
        }
    }
    // Decoded bytes that are not valid UTF-8 become replacement characters.
    return QString::fromUtf8(out);
}

} // namespace

HttpHelper *HttpHelper::Instance()
{
    static HttpHelper *instance = new HttpHelper();
    return instance;
}

int HttpHelper::transferTimeout()
{
    return timeoutMs;
}

void HttpHelper::setTransferTimeout(int msec)
{
    timeoutMs = msec;
}

void HttpHelper::emitProgress(QString url, qint64 received, qint64 total)
{
    emit progress(url, received, total);
}

QByteArray HttpHelper::get(QString url, QString *errors)
{
    // Using the loop as the context object ties these connections to this call's loop, so they end
    // when the call returns.
    const Watch watch = [url, errors](QNetworkAccessManager &manager, QNetworkReply &reply, QEventLoop &loop) {
#if QT_CONFIG(ssl)
        QObject::connect(&manager, &QNetworkAccessManager::sslErrors, &loop,
                         [errors](QNetworkReply *, const QList<QSslError> &list) {
                             for (const QSslError &error : list) {
                                 if (errors)
                                     *errors += error.errorString();
                                 qDebug() << error;
                             }
                         });
#else
        Q_UNUSED(manager)
        Q_UNUSED(errors)
#endif
        QObject::connect(&reply, &QNetworkReply::downloadProgress, &loop, [url](qint64 received, qint64 total) {
            // get is static, so progress goes out through the shared instance's signal.
            Instance()->emitProgress(url, received, total);
        });
    };
    return runRequest(
        QNetworkRequest(QUrl(url)),
        [](QNetworkAccessManager &manager, const QNetworkRequest &request) { return manager.get(request); }, watch);
}

QJsonDocument HttpHelper::getJson(QString url)
{
    return QJsonDocument::fromJson(get(url, nullptr));
}

QByteArray HttpHelper::post(QString url, QMap<QString, QVariant> fields)
{
    QUrlQuery query;
    // QMap iterates in key order, so the body lists the fields sorted by key.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        query.addQueryItem(it.key(), it.value().toString());
    // A form body reads '+' as a blank, but the query leaves a '+' of a key
    // or value as it is: encode it, so that the server gets the '+'.
    QByteArray body = query.query(QUrl::FullyEncoded).toUtf8();
    // A value "a+b" is sent as "a%2Bb" and reaches the server as "a+b", not "a b".
    body.replace('+', QByteArrayLiteral("%2B"));
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return runRequest(
        request,
        [&body](QNetworkAccessManager &manager, const QNetworkRequest &r) { return manager.post(r, body); },
        Watch());
}

QJsonDocument HttpHelper::postJson(QString url, QMap<QString, QVariant> fields)
{
    return QJsonDocument::fromJson(post(url, fields));
}

QMap<QString, QString> HttpHelper::parseUrl(QString url)
{
    QMap<QString, QString> fields;
    // Only the text after the first '?' is read; a URL without one gives no fields.
    const int question = url.indexOf(QLatin1Char('?'));
    if (question < 0)
        return fields;
    const QStringList parts = url.mid(question + 1).split(QLatin1Char('&'), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        QStringList pieces = part.split(QLatin1Char('='));
        // The first piece is the key. The rest is joined back with '=', so "b=x=y" gives "x=y",
        // and a part without '=' gives an empty value.
        const QString key = percentDecoded(pieces.takeFirst().trimmed());
        if (key.isEmpty())
            continue;
        // insert replaces the earlier value, so for a repeated key the last one wins.
        fields.insert(key, percentDecoded(pieces.join(QLatin1Char('='))));
    }
    return fields;
}
