#pragma once

#include "app/version/VersionInfo.h"
#include "foundation/ConnectionHelper.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class BaseCorvaneSettings;
class NTimer;
class QNetworkAccessManager;
class QNetworkReply;

// Asks the version service whether a newer version is offered: once when
// checking is switched on, then on every tick of a repeating timer. At most
// one request is in flight, requests are at least 5 s apart, and every request
// ends within transferTimeoutMs (a stalled server counts as a failed reply).
// The last reply is kept and announced with versionFound.
//
// Nothing is sent while the endpoint (baseUrl) is empty or while the user has
// switched the check off (the setting CheckForNewVersion, followed through
// followSetting). Switching it off stops the timer and withdraws a shown offer.
//
// A process-wide singleton, main thread only.
class VersionChecker : public QObject
{
    Q_OBJECT
public:
    // The endpoint, an address whose path is "/repo/version.php"; empty when
    // the program was built without one (then nothing is ever sent).
    static QString baseUrl;
    // Time limit of one request, in ms.
    static int transferTimeoutMs;
    // Seconds since the epoch; tests replace it to step over the 5 s rule.
    static std::function<qint64()> clock;

    static VersionChecker *Instance();
    static VersionInfo LastVersion();
    // Switches periodic checking on (every max(5, seconds) s, the first
    // request at once). A later call with the same flag changes nothing.
    static void StartChecking(bool enable, int seconds);
    static void FindNewVersionAsync();

    // Follows the settings' CheckForNewVersion from now on (the last object
    // given wins). Without any, checking is allowed.
    static void followSetting(BaseCorvaneSettings *settings);

    // The request address: the endpoint with the query keys app, version,
    // locale, platform, os and osversion, every value percent-encoded.
    static QString fetchUrl(QString app, QString version, QString locale);
    // The reply body read as a JSON object; anything else gives the defaults.
    static VersionInfo parseVersionInfo(QByteArray reply);

    // Blocking checks (a local event loop runs until the reply or the time
    // limit). They store the result as the last version without announcing it.
    static VersionInfo findNewVersion(QString locale);
    static VersionInfo findNewVersion(QString app, QString version, QString locale);

    // The non-blocking check with the program's own name, version and the
    // system locale, or with the given values.
    void findNewVersionAsync();
    void findNewVersionAsync(QString app, QString version, QString locale);

    bool isReady() const { return m_ready; }
    bool isChecking() const { return m_checking; }
    bool isAllowed() const { return m_allowed; }
    // The repeat interval in ms; 0 while the timer is not running.
    int timerInterval() const;

signals:
    void versionFound(VersionInfo info);

private:
    VersionChecker();
    void setAllowed(bool allowed);
    void applyChecking();
    bool maySend() const;
    void onReply(QNetworkReply *reply);
    static QByteArray replyBody(QNetworkReply *reply);

    static VersionChecker *m_instance;

    NTimer *m_timer = nullptr;
    VersionInfo m_lastVersion;
    qint64 m_lastRequestTime = 0;
    QNetworkAccessManager *m_manager = nullptr;
    bool m_ready = true;
    bool m_checking = false;
    bool m_allowed = true;
    int m_intervalMs = 600000;
    ConnectionHelper m_settingConnection;
};
