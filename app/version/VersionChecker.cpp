/*
 * VersionChecker is a singleton, created on first use, that asks a web service whether a newer
 * build exists and caches the answer in m_lastVersion. StartChecking sets up a timer whose ticks
 * call findNewVersionAsync. That builds a query URL from app, version, locale and OS fields, sends
 * a GET and hands the reply to onReply, which parses the JSON and emits versionFound. Sending
 * needs the user setting to allow it (followSetting, setAllowed) and a non-empty baseUrl. One
 * async request at a time is in flight, and requests closer than MinimumGapSeconds are dropped.
 * findNewVersion is a blocking variant with its own event loop.
 */
#include "app/version/VersionChecker.h"

#include "app/settings/BaseCorvaneSettings.h"
#include "foundation/AppHelper.h"
#include "foundation/NTimer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#ifndef KR_VERSION_CHECK_URL
#define KR_VERSION_CHECK_URL ""
#endif

QString VersionChecker::baseUrl = QStringLiteral(KR_VERSION_CHECK_URL);
int VersionChecker::transferTimeoutMs = 15000;
// Returns seconds since the epoch, and is replaceable so the minimum-gap test in
// findNewVersionAsync can use another time source.
std::function<qint64()> VersionChecker::clock = []() { return QDateTime::currentSecsSinceEpoch(); };
VersionChecker *VersionChecker::m_instance = nullptr;

namespace {

// Requests closer together than this are skipped.
constexpr qint64 MinimumGapSeconds = 5;

QNetworkRequest versionRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    // A stalled transfer is aborted with an error after transferTimeoutMs (15000 by default), and
    // replyBody treats that as a failed check.
    request.setTransferTimeout(VersionChecker::transferTimeoutMs);
    return request;
}

} // namespace

VersionChecker::VersionChecker()
{
    // Registration lets VersionInfo travel as the argument of queued signals such as versionFound.
    qRegisterMetaType<VersionInfo>("VersionInfo");
}

VersionChecker *VersionChecker::Instance()
{
    // Created on first use with no parent and never deleted here.
    if (!m_instance)
        m_instance = new VersionChecker();
    return m_instance;
}

VersionInfo VersionChecker::LastVersion()
{
    return Instance()->m_lastVersion;
}

void VersionChecker::StartChecking(bool enable, int seconds)
{
    VersionChecker *checker = Instance();
    // The timer is created and connected once, however often StartChecking is called.
    if (!checker->m_timer) {
        checker->m_timer = new NTimer();
        connect(
            checker->m_timer, &QTimer::timeout, checker, [checker]() { checker->findNewVersionAsync(); },
            Qt::QueuedConnection);
    }
    // Repeating the current state is ignored, so StartChecking(true, 60) after StartChecking(true,
    // 600) keeps the 600-second interval.
    if (enable == checker->m_checking)
        return;
    checker->m_checking = enable;
    if (!enable)
        return;
    // Intervals under 5 seconds are raised: StartChecking(true, 2) gives 5000 ms, and
    // StartChecking(true, 600) gives 600000 ms.
    checker->m_intervalMs = std::max(5, seconds) * 1000;
    checker->applyChecking();
}

void VersionChecker::FindNewVersionAsync()
{
    Instance()->findNewVersionAsync();
}

void VersionChecker::followSetting(BaseCorvaneSettings *settings)
{
    VersionChecker *checker = Instance();
    // Drops the link to any settings object followed before. A null settings object means checks
    // are allowed.
    checker->m_settingConnection.clear();
    if (!settings) {
        checker->setAllowed(true);
        return;
    }
    checker->m_settingConnection << connect(settings, &BaseCorvaneSettings::changedCheckForNewVersion, checker,
                                            &VersionChecker::setAllowed);
    // The current value is applied at once, because the signal only reports later changes.
    checker->setAllowed(settings->getCheckForNewVersion());
}

void VersionChecker::setAllowed(bool allowed)
{
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    if (allowed) {
        applyChecking();
        return;
    }
    // Disallowing stops the timer and clears a valid cached offer, emitting the empty info so that
    // any shown control hides.
    if (m_timer)
        m_timer->stop();
    if (m_lastVersion.valid) {
        m_lastVersion = VersionInfo();
        emit versionFound(m_lastVersion);
    }
}

void VersionChecker::applyChecking()
{
    // Does nothing before the timer exists or while checking is off or disallowed;
    // setAllowed(true) resumes through here. The first request goes out at once rather than after
    // a full interval.
    if (!m_checking || !m_allowed || !m_timer)
        return;
    m_timer->start(m_intervalMs);
    findNewVersionAsync();
}

int VersionChecker::timerInterval() const
{
    // 0 means no timer is running.
    return m_timer && m_timer->isActive() ? m_timer->interval() : 0;
}

bool VersionChecker::maySend() const
{
    return m_allowed && !baseUrl.isEmpty();
}

QString VersionChecker::fetchUrl(QString app, QString version, QString locale)
{
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("app"), app},
        {QStringLiteral("version"), version},
        {QStringLiteral("locale"), locale},
        {QStringLiteral("platform"), AppHelper::OS()},
        {QStringLiteral("os"), AppHelper::OSName()},
        {QStringLiteral("osversion"), AppHelper::OSVersion()},
    };
    QUrlQuery query;
    // Values are percent-encoded first, so characters such as '&' or '=' in an OS name cannot
    // split the query.
    for (const auto &[key, value] : values)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    QUrl url(baseUrl, QUrl::TolerantMode);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

VersionInfo VersionChecker::parseVersionInfo(QByteArray reply)
{
    // An empty or malformed body gives an empty object, so every field falls back to empty or
    // false and the info is not valid.
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    VersionInfo info;
    info.version = object.value(QStringLiteral("version")).toString();
    info.link = object.value(QStringLiteral("link")).toString();
    info.changelog = object.value(QStringLiteral("changelog")).toString();
    info.info = object.value(QStringLiteral("info")).toString();
    info.date = object.value(QStringLiteral("date")).toString();
    info.critical = object.value(QStringLiteral("critical")).toBool(false);
    // Validity is the service's own "valid" flag, not whether a version string was present.
    info.valid = object.value(QStringLiteral("valid")).toBool(false);
    return info;
}

QByteArray VersionChecker::replyBody(QNetworkReply *reply)
{
    // An error page (HTTP 4xx/5xx), a broken connection or a timeout is a
    // failed check, whatever its body says.
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "Version check failed:" << reply->error() << reply->errorString();
        return QByteArray();
    }
    return reply->readAll();
}

void VersionChecker::findNewVersionAsync()
{
    findNewVersionAsync(QCoreApplication::applicationName(), AppHelper::appVersion(true), QLocale::system().name());
}

void VersionChecker::findNewVersionAsync(QString app, QString version, QString locale)
{
    // m_ready is false while a request is in flight, so timer ticks during a slow reply send
    // nothing.
    if (!maySend() || !m_ready)
        return;
    const qint64 now = clock();
    // With the last request at 100 seconds, a call at 103 is skipped (gap 3 < 5) and a call at 105
    // is sent. Zero means nothing has been sent yet.
    if (m_lastRequestTime != 0 && now - m_lastRequestTime < MinimumGapSeconds)
        return;
    m_lastRequestTime = now;
    m_ready = false;
    const QString url = fetchUrl(app, version, locale);
    if (!m_manager) {
        m_manager = new QNetworkAccessManager();
        // The manager is made once, and its replies reach onReply through the event loop.
        connect(m_manager, &QNetworkAccessManager::finished, this, &VersionChecker::onReply, Qt::QueuedConnection);
    }
    m_manager->get(versionRequest(url));
}

void VersionChecker::onReply(QNetworkReply *reply)
{
    const QByteArray body = replyBody(reply);
    reply->deleteLater();
    // Clears the in-flight mark so the next tick may send again.
    m_ready = true;
    // A reply that arrives after the user switched the check off is dropped.
    if (!m_allowed)
        return;
    // A failed request also replaces the cache, because its empty body parses as not valid, so a
    // failed check hides an offer shown before.
    m_lastVersion = parseVersionInfo(body);
    emit versionFound(m_lastVersion);
}

VersionInfo VersionChecker::findNewVersion(QString locale)
{
    return findNewVersion(QCoreApplication::applicationName(), AppHelper::appVersion(true), locale);
}

VersionInfo VersionChecker::findNewVersion(QString app, QString version, QString locale)
{
    VersionChecker *checker = Instance();
    if (!checker->maySend())
        return VersionInfo();
    // Uses its own manager and loop and blocks the caller until the reply ends. It bypasses
    // m_ready and the minimum gap.
    QNetworkAccessManager manager;
    QEventLoop loop;
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkReply *reply = manager.get(versionRequest(fetchUrl(app, version, locale)));
    // The loop is entered only for an unfinished reply, since finished is what quits it.
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = replyBody(reply);
    reply->deleteLater();
    // Unlike onReply, this stores the result without emitting versionFound, so connected controls
    // do not update.
    checker->m_lastVersion = parseVersionInfo(body);
    return checker->m_lastVersion;
}
