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
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkReply *reply = send(manager, request);
    if (watch)
        watch(manager, *reply, loop);
    if (!reply->isFinished())
        loop.exec();
    reply->deleteLater();
    return reply->readAll();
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
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        query.addQueryItem(it.key(), it.value().toString());
    const QByteArray body = query.query(QUrl::FullyEncoded).toUtf8();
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
    const int question = url.indexOf(QLatin1Char('?'));
    if (question < 0)
        return fields;
    const QStringList parts = url.mid(question + 1).split(QLatin1Char('&'), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        QStringList pieces = part.split(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding(pieces.takeFirst().trimmed().toUtf8());
        if (key.isEmpty())
            continue;
        fields.insert(key, QUrl::fromPercentEncoding(pieces.join(QLatin1Char('=')).toUtf8()));
    }
    return fields;
}
