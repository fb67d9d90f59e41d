// The version check against a stand-in service on 127.0.0.1: the request and
// its encoding, the replies that show or hide the new-version buttons, the
// request guards, the time limit, the download links that may open, and the
// user's CheckForNewVersion switch.

#include "KrTest.h"
#include "KrUiTest.h"
#include "ShellTestSupport.h"
#include "VersionTestServer.h"

#include "app/pages/AboutAppWidget.h"
#include "app/pages/PageAbout.h"
#include "app/settings/CorvaneSettings.h"
#include "app/version/NewVersionChecker.h"
#include "app/version/VersionChecker.h"
#include "app/window/CorvaneMainWindow.h"
#include "foundation/AppHelper.h"
#include "foundation/LanguageContext.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QUrlQuery>

namespace {

// The tooltip as Qt shows it (tooltips are rendered as rich text when they look like it).
QString shownTooltip(const QString &tooltip)
{
    if (!Qt::mightBeRichText(tooltip))
        return tooltip;
    QTextDocument document;
    document.setHtml(tooltip);
    return document.toPlainText();
}

} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT

    VersionTestServer *server = nullptr;
    qint64 now = 1'000'000;

    // Moves the checker's clock past the 5 s rule.
    void nextTick() { now += 10; }

    // Sends one request and waits for its reply.
    void checkOnce()
    {
        nextTick();
        QSignalSpy found(VersionChecker::Instance(), &VersionChecker::versionFound);
        const int before = server->requests.size();
        VersionChecker::FindNewVersionAsync();
        QTRY_COMPARE(server->requests.size(), before + 1);
        QTRY_COMPARE(found.count(), 1);
        // The buttons take the reply through a queued connection: deliver it
        // now, or a button still shows the offer of an earlier reply.
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void initTestCase()
    {
        krtest::installLook();
        server = new VersionTestServer();
        VersionChecker::baseUrl = server->endpoint();
        VersionChecker::clock = [this]() { return now; };
        // A stalled request ends within a second here.
        VersionChecker::transferTimeoutMs = 1000;
        server->setReply(200, "{}");
        // Checking runs from here on, as after the first new-version button.
        VersionChecker::StartChecking(true, 600);
        QTRY_COMPARE(server->requests.size(), 1);
        QTRY_VERIFY(VersionChecker::Instance()->isReady());
    }

    void cleanupTestCase() { delete server; }

    void init() { server->setStalled(false); }
    void cleanup() { LanguageContext::setLanguage("en_US"); }

    // The query keys in their order, each value percent-encoded: blanks,
    // delimiters and non-Latin letters reach the service as they were.
    void requestEncoding_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("locale");
        QTest::newRow("plain") << "ambrel"
                               << "en_US";
        QTest::newRow("blank, & and #") << "My App&co=1 #2"
                                        << "ru_RU";
        QTest::newRow("plus and percent") << "a+b%41%"
                                          << "de_DE";
        QTest::newRow("cyrillic") << QString::fromUtf8("Амбрел") << "ru_RU";
    }

    void requestEncoding()
    {
        QFETCH(QString, app);
        QFETCH(QString, locale);
        nextTick();
        const int before = server->requests.size();
        VersionChecker::Instance()->findNewVersionAsync(app, "2.8.0", locale);
        QTRY_COMPARE(server->requests.size(), before + 1);
        const QByteArray target = server->requests.last();
        QVERIFY2(!target.contains(' ') && !target.contains('#'), target);
        QVERIFY(target.startsWith("/repo/version.php?app="));

        const QUrlQuery query(QUrl(QString::fromLatin1(target)).query(QUrl::FullyEncoded));
        QStringList keys;
        for (const auto &item : query.queryItems())
            keys << item.first;
        QCOMPARE(keys, QStringList({"app", "version", "locale", "platform", "os", "osversion"}));
        QCOMPARE(query.queryItemValue("app", QUrl::FullyDecoded), app);
        QCOMPARE(query.queryItemValue("version", QUrl::FullyDecoded), QStringLiteral("2.8.0"));
        QCOMPARE(query.queryItemValue("locale", QUrl::FullyDecoded), locale);
        QCOMPARE(query.queryItemValue("platform", QUrl::FullyDecoded), AppHelper::OS());
        QCOMPARE(query.queryItemValue("os", QUrl::FullyDecoded), AppHelper::OSName());
        QCOMPARE(query.queryItemValue("osversion", QUrl::FullyDecoded), AppHelper::OSVersion());
        QTRY_VERIFY(VersionChecker::Instance()->isReady());
    }

    // An offer shows on the window's two buttons (the page strip's and the
    // about page's) with the version and the tooltip, in the interface language.
    void offerOnEveryButton_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("English") << "en_US"
                                 << "New version 9.9.9"
                                 << "Click to download new version 9.9.9";
        QTest::newRow("Russian") << "ru_RU" << QString::fromUtf8("Новая версия 9.9.9")
                                 << QString::fromUtf8("Скачать новую версию 9.9.9");
    }

    void offerOnEveryButton()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        LanguageContext::setLanguage(language);
        server->setReply(200, "{}");
        checkOnce();
        server->offer("9.9.9", "https://downloads.example.org/ambrel-9.9.9");
        krtest::RecordingLauncher launcher;
        krtest::ShellRig rig;
        checkOnce();
        const QList<NewVersionButton *> buttons{rig.window->newVersionButton(),
                                                rig.window->aboutPage()->aboutWidget()->newVersionButton()};
        for (NewVersionButton *button : buttons) {
            QTRY_VERIFY(button->isOffered());
            QVERIFY(!button->button()->isHidden());
            QCOMPARE(button->button()->text(), text);
            QCOMPARE(shownTooltip(button->button()->toolTip()), tooltip);
            button->button()->click();
        }
        QTRY_VERIFY(rig.window->newVersionButton()->button()->isVisible());
        QCOMPARE(launcher.opened.size(), 2);
        QCOMPARE(launcher.opened.last(), QUrl("https://downloads.example.org/ambrel-9.9.9"));
        VersionChecker::followSetting(nullptr);
    }

    // Replies that offer nothing hide a shown button, whatever else they carry.
    void repliesThatHide_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("bad JSON") << 200 << QByteArray("{\"valid\": true, \"version\": ");
        QTest::newRow("HTML page") << 200 << QByteArray("<html><body>valid</body></html>");
        QTest::newRow("HTTP 500 with an offer") << 500 << QByteArray("{\"valid\":true,\"version\":\"9.9.9\"}");
        QTest::newRow("HTTP 404") << 404 << QByteArray();
        QTest::newRow("valid false") << 200 << QByteArray("{\"valid\":false,\"version\":\"9.9.9\"}");
        QTest::newRow("no valid key") << 200 << QByteArray("{\"version\":\"9.9.9\"}");
        QTest::newRow("valid as text") << 200 << QByteArray("{\"valid\":\"true\",\"version\":\"9.9.9\"}");
        QTest::newRow("JSON array") << 200 << QByteArray("[{\"valid\":true}]");
    }

    void repliesThatHide()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        NewVersionButton button("New version ", QString());
        NewVersionMenuAction action("New version ");
        server->offer("9.9.9");
        checkOnce();
        QTRY_VERIFY(button.isOffered());
        QVERIFY(!button.button()->isHidden());
        QTRY_VERIFY(action.isVisible());
        QCOMPARE(action.text(), QStringLiteral("New version 9.9.9"));

        server->setReply(status, body);
        checkOnce();
        QTRY_VERIFY(!button.isOffered());
        QVERIFY(button.button()->isHidden());
        QTRY_VERIFY(!action.isVisible());
        QVERIFY(!VersionChecker::LastVersion().valid);
    }

    // Extra keys and "critical" change nothing; the fields are read by name.
    void replyFields()
    {
        const VersionInfo info = VersionChecker::parseVersionInfo(
            R"({"valid":true,"version":"3.0.1","date":"2031-02-03","critical":true,"link":"https://x.example.org/d",)"
            R"("changelog":"+ a","info":"i","extra":{"a":1},"valid2":false})");
        QVERIFY(info.valid);
        QCOMPARE(info.version, QStringLiteral("3.0.1"));
        QCOMPARE(info.date, QStringLiteral("2031-02-03"));
        QVERIFY(info.critical);
        QCOMPARE(info.link, QStringLiteral("https://x.example.org/d"));
        QCOMPARE(info.changelog, QStringLiteral("+ a"));
        QCOMPARE(info.info, QStringLiteral("i"));
        const VersionInfo wrongTypes = VersionChecker::parseVersionInfo(R"({"valid":1,"version":9,"link":["x"]})");
        QVERIFY(!wrongTypes.valid);
        QVERIFY(wrongTypes.version.isEmpty());
        QVERIFY(wrongTypes.link.isEmpty());
    }

    // The service's version text is shown as text: markup in it is neither
    // obeyed on the button nor in its tooltip.
    void versionTextIsPlain()
    {
        NewVersionButton button("New version ", QString());
        const QString version = "<b>9</b> &amp; <img src=x>";
        server->offer(version);
        checkOnce();
        QTRY_VERIFY(button.isOffered());
        QCOMPARE(button.button()->text(), "New version " + version);
        QCOMPARE(shownTooltip(button.button()->toolTip()), "Click to download new version " + version);
    }

    // At most one request in flight, and none within 5 s of the last one.
    void requestGuards()
    {
        checkOnce();
        const int sent = server->requests.size();
        now += 4;
        VersionChecker::FindNewVersionAsync();
        QTest::qWait(300);
        QCOMPARE(server->requests.size(), sent);
        now += 1;
        server->setStalled(true);
        VersionChecker::FindNewVersionAsync();
        QTRY_COMPARE(server->requests.size(), sent + 1);
        QVERIFY(!VersionChecker::Instance()->isReady());
        now += 60;
        VersionChecker::FindNewVersionAsync();
        QTest::qWait(300);
        QCOMPARE(server->requests.size(), sent + 1);
        // Let the stalled request end before the next test.
        QTRY_VERIFY(VersionChecker::Instance()->isReady());
    }

    // A stalled service ends as a failed reply within the time limit; the
    // next tick asks again.
    void stalledServerTimesOut()
    {
        NewVersionButton button("New version ", QString());
        server->offer("9.9.9");
        checkOnce();
        QTRY_VERIFY(button.isOffered());

        server->setStalled(true);
        nextTick();
        QSignalSpy found(VersionChecker::Instance(), &VersionChecker::versionFound);
        const int sent = server->requests.size();
        VersionChecker::FindNewVersionAsync();
        QTRY_COMPARE(server->requests.size(), sent + 1);
        QTRY_COMPARE(found.count(), 1);
        QVERIFY(VersionChecker::Instance()->isReady());
        QTRY_VERIFY(!button.isOffered());

        server->setStalled(false);
        checkOnce();
        QCOMPARE(server->requests.size(), sent + 2);
        QTRY_VERIFY(button.isOffered());
    }

    void checkingInterval()
    {
        VersionChecker::StartChecking(false, 600);
        nextTick();
        VersionChecker::StartChecking(true, 3);
        QCOMPARE(VersionChecker::Instance()->timerInterval(), 5000);
        QVERIFY(VersionChecker::Instance()->isChecking());
        VersionChecker::StartChecking(true, 600);
        QCOMPARE(VersionChecker::Instance()->timerInterval(), 5000);
        VersionChecker::StartChecking(false, 600);
        nextTick();
        VersionChecker::StartChecking(true, 600);
        QCOMPARE(VersionChecker::Instance()->timerInterval(), 600000);
        QTRY_VERIFY(VersionChecker::Instance()->isReady());
    }

    // Only an https address with a host opens; other links are refused.
    void downloadLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://downloads.example.org/ambrel-9.9.9.dmg" << true;
        QTest::newRow("HTTPS upper case") << "HTTPS://downloads.example.org/a" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("http") << "http://downloads.example.org/ambrel" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("https without host") << "https:///etc/passwd" << false;
        QTest::newRow("smb") << "smb://host/share/setup.exe" << false;
        QTest::newRow("relative") << "/downloads/ambrel" << false;
    }

    void downloadLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        krtest::RecordingLauncher launcher;
        NewVersionButton button("New version ", QString());
        server->offer("9.9.9", link);
        checkOnce();
        QTRY_VERIFY(button.isOffered());
        button.button()->click();
        QCOMPARE(launcher.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(launcher.opened.first(), QUrl(link));
    }

    // With the setting off nothing reaches the service and the buttons stay
    // hidden; switching it on starts the checking, switching it off again
    // stops the timer and withdraws the offer.
    void userSwitch()
    {
        krtest::TempSettings temp;
        CorvaneSettings settings;
        settings.setCheckForNewVersion(false);
        server->offer("9.9.9");
        checkOnce(); // an offer is known from before
        VersionChecker::followSetting(&settings);
        QVERIFY(!VersionChecker::LastVersion().valid);
        NewVersionButton button("New version ", QString());
        QCoreApplication::processEvents();
        QVERIFY(!button.isOffered());

        const int connections = server->connections;
        nextTick();
        VersionChecker::StartChecking(false, 600);
        VersionChecker::StartChecking(true, 600);
        VersionChecker::FindNewVersionAsync();
        QCOMPARE(VersionChecker::findNewVersion("en_US").valid, false);
        QTest::qWait(500);
        QCOMPARE(server->connections, connections);
        QCOMPARE(VersionChecker::Instance()->timerInterval(), 0);
        QVERIFY(!button.isOffered());

        nextTick();
        settings.setCheckForNewVersion(true);
        QTRY_COMPARE(server->connections, connections + 1);
        QCOMPARE(VersionChecker::Instance()->timerInterval(), 600000);
        QTRY_VERIFY(button.isOffered());

        settings.setCheckForNewVersion(false);
        QCOMPARE(VersionChecker::Instance()->timerInterval(), 0);
        QTRY_VERIFY(!button.isOffered());
        QVERIFY(button.button()->isHidden());
        VersionChecker::followSetting(nullptr);
    }

    // Without an endpoint nothing is sent at all.
    void noEndpoint()
    {
        const QString saved = VersionChecker::baseUrl;
        VersionChecker::baseUrl.clear();
        const int connections = server->connections;
        nextTick();
        VersionChecker::FindNewVersionAsync();
        QTest::qWait(300);
        QCOMPARE(server->connections, connections);
        QVERIFY(VersionChecker::Instance()->isReady());
        VersionChecker::baseUrl = saved;
    }
};

KR_TEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
