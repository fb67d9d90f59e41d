/*
 * Tests a group of small helpers: HTTP fetches and form posts against a local TinyHttpServer or a
 * local TLS server, the EventTriggerHelper value window, the GlobalKeyboard relay,
 * CryptographicHelper digests and PropertyBinder bindings. The HTTP cases call static HttpHelper
 * functions, but the progress signal comes from the shared HttpHelper::Instance(). The time-limit
 * case changes the shared transfer timeout and puts 30000 back before any check. Reference figures
 * come from python3, openssl or sha256sum, and a case is skipped when its tool is missing. Gauge
 * supplies notifying properties and write counters for the binder cases, and capture() collects
 * log lines while it is the installed message handler.
 */
#include "KrTest.h"
#include "extras/helpers/CryptographicHelper.h"
#include "extras/helpers/EventTriggerHelper.h"
#include "extras/helpers/GlobalKeyboard.h"
#include "extras/helpers/HttpHelper.h"
#include "extras/helpers/PropertyBinder.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// A one-request-per-connection HTTP server on 127.0.0.1 that records what it
// was sent and answers with a fixed body, or never answers.
class TinyHttpServer : public QObject
{
public:
    explicit TinyHttpServer(QByteArray body, bool answer = true)
        : m_body(std::move(body))
        , m_answer(answer)
    {
        // Listening on LocalHost without a port picks a free one, which url() reads back through
        // serverPort().
        m_server.listen(QHostAddress::LocalHost);
        // Each pending connection gets its own readyRead handler, but all of them append to the
        // one shared request buffer; each test here sends a single request per server.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    QByteArray request; // the whole request as received
    // Only the Content-Length bytes after the blank line; it stays empty for a request without
    // that header.
    QByteArray requestBody;

private:
    // Runs on every readyRead and returns early until the header end and the whole body have
    // arrived; then it records the body and, when answering, writes one response and closes.
    void read(QTcpSocket *socket)
    {
        request += socket->readAll();
        // The headers end at the first blank line; until it arrives there is nothing to parse.
        const int end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        int length = 0;
        // Lines are split at '\n' only, so each keeps its '\r', which trimmed() drops; the name is
        // matched in lower case and mid(15) skips the 15 characters of "content-length:".
        for (const QByteArray &line : request.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        // Example: a header end at 100 and a Content-Length of 20 need at least 124 bytes, which
        // is 100, plus 4 for the blank line, plus 20.
        if (request.size() < end + 4 + length)
            return;
        requestBody = request.mid(end + 4, length);
        // A silent server keeps the connection open without a reply, so the client waits until its
        // own time limit.
        if (!m_answer)
            return;
        // The Content-Length always matches the fixed body, and Connection: close followed by the
        // disconnect ends the exchange.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_body;
    bool m_answer;
};

// What a server makes of a form body: fields split at "&" and the first "=",
// "+" read as a blank, then percent escapes decoded.
QMap<QString, QString> decodeForm(const QByteArray &body)
{
    QMap<QString, QString> fields;
    for (QByteArray part : body.split('&')) {
        // Plus signs become blanks before percent decoding, so an escaped %2B still decodes to a
        // literal '+'.
        part.replace('+', ' ');
        const int equals = part.indexOf('=');
        // A part without '=' gives indexOf -1, so left(-1) and mid(0) both return the whole part,
        // which becomes both key and value.
        fields.insert(QUrl::fromPercentEncoding(part.left(equals)), QUrl::fromPercentEncoding(part.mid(equals + 1)));
    }
    return fields;
}

// Test object with three notifying properties and an invokable describe(). The level and label
// setters count every call, equal or not, while the signals fire only on a real change, which lets
// the binder cases tell writes apart from echoes.
class Gauge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
public:
    int level() const { return m_level; }
    void setLevel(int v)
    {
        // Counted before the equality check, so a write of the same value still shows up.
        ++levelWrites;
        if (v == m_level)
            return;
        m_level = v;
        emit levelChanged();
    }
    int width() const { return m_width; }
    // Width keeps no write counter; in this file it only feeds describe() in the method-binding
    // case.
    void setWidth(int v)
    {
        if (v == m_width)
            return;
        m_width = v;
        emit widthChanged();
    }
    QString label() const { return m_label; }
    void setLabel(const QString &v)
    {
        ++labelWrites;
        if (v == m_label)
            return;
        m_label = v;
        emit labelChanged();
    }
    // Joins level and width with 'x': level 2 and width 3 give "2x3".
    Q_INVOKABLE QString describe() const { return QStringLiteral("%1x%2").arg(m_level).arg(m_width); }

    // Public counters that the tests reset and read directly.
    int levelWrites = 0;
    int labelWrites = 0;

signals:
    void levelChanged();
    void widthChanged();
    void labelChanged();

private:
    int m_level = 0;
    int m_width = 0;
    QString m_label;
};

// Filled by capture() while it is the installed message handler; the test clears it before use.
QStringList captured;
// Keeps only the message text, whatever its type or context.
void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured << text;
}

} // namespace

class TestSmallHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Each row is a URL whose query is parsed both by HttpHelper::parseUrl and by the Python
    // reference script; the rows cover escapes, repeated keys, blanks and URLs without a query.
    void parseUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("example") << "page?a=1&b=x%3Dy&&c=1=2& =5&d";
        QTest::newRow("plus stays, UTF-8 decoded") << "x?n=%D0%AF+1&%D0%BA%D0%BB%D1%8E%D1%87=v";
        QTest::newRow("malformed escapes stay") << "x?m=%zz&p=100%&q=%4&r=%%41&s=%4g%41";
        QTest::newRow("later key wins, keys trimmed") << "x?k=1& k =2&v= padded ";
        QTest::newRow("only the first question mark") << "x?q=a?b&r";
        QTest::newRow("no question mark") << "plain/path&a=1";
    }
    void parseUrl()
    {
        QFETCH(QString, url);
        // Without python3 there is no reference, so the row is skipped instead of failing.
        if (!krtest::havePython())
            QSKIP("python3 is missing");
        // The script prints the parsed fields as one JSON object; trimmed() drops the trailing
        // newline before parsing.
        const QByteArray expected = krtest::runPython("tools/ref_parse_query.py", {url}).trimmed();
        const QJsonObject reference = QJsonDocument::fromJson(expected).object();
        // An empty output parses to an empty object, so this check reports a missing reference
        // rather than a misleading mismatch.
        QVERIFY2(!expected.isEmpty(), "no reference");
        QMap<QString, QString> fields;
        // The JSON values are turned into strings so that the map has the same type as parseUrl's
        // result.
        for (auto it = reference.begin(); it != reference.end(); ++it)
            fields.insert(it.key(), it.value().toString());
        QCOMPARE(HttpHelper::parseUrl(url), fields);
    }

    void parseUrlExample()
    {
        // Worked case: empty parts and the blank key are dropped, "c=1=2" splits at the first '=',
        // "%3D" decodes to '=', and "d" without '=' maps to an empty value.
        const QMap<QString, QString> fields = HttpHelper::parseUrl("page?a=1&b=x%3Dy&&c=1=2& =5&d");
        QCOMPARE(fields, (QMap<QString, QString>{{"a", "1"}, {"b", "x=y"}, {"c", "1=2"}, {"d", ""}}));
    }

    void getWithProgress()
    {
        // The 30 s default is checked first because the stalled-server case changes the limit and
        // must restore this value.
        QCOMPARE(HttpHelper::transferTimeout(), 30000);
        // The values i*7, truncated to a char, run through every byte value including zero, so any
        // text conversion or cut-off of the body would change the result.
        QByteArray body(200000, '\0');
        for (int i = 0; i < body.size(); ++i)
            body[i] = char(i * 7);
        TinyHttpServer server(body);
        // The progress signal belongs to the shared instance, not to the call, so the spy listens
        // there.
        QSignalSpy progress(HttpHelper::Instance(), &HttpHelper::progress);
        // A sentinel: a successful get must leave the error text as it was.
        QString errors = "untouched";
        const QString url = server.url("/data?x=1");
        QCOMPARE(HttpHelper::get(url, &errors), body);
        QCOMPARE(errors, QString("untouched"));
        // The path and the query appear unchanged in the request line.
        QVERIFY(server.request.startsWith("GET /data?x=1 HTTP/1.1\r\n"));
        QVERIFY(!progress.isEmpty());
        qlonglong received = 0;
        // Each emission carries the URL, the bytes received so far and the total. The received
        // count never goes down, and the last emission reports the full body as both received and
        // total.
        for (const QList<QVariant> &step : qAsConst(progress)) {
            QCOMPARE(step.at(0).toString(), url);
            QVERIFY(step.at(1).toLongLong() >= received);
            received = step.at(1).toLongLong();
        }
        QCOMPARE(progress.last().at(1).toLongLong(), qlonglong(body.size()));
        QCOMPARE(progress.last().at(2).toLongLong(), qlonglong(body.size()));
    }

    void getJson()
    {
        // getJson parses the body as a JSON document; a body that is not JSON gives a null
        // document.
        TinyHttpServer server("{\"version\": \"2.8.1\", \"critical\": false}");
        QCOMPARE(HttpHelper::getJson(server.url("/v")).object().value("version").toString(), QString("2.8.1"));
        TinyHttpServer broken("{not json");
        QVERIFY(HttpHelper::getJson(broken.url("/v")).isNull());
    }

    void postsAForm()
    {
        TinyHttpServer server("{\"stored\": true}");
        // The values hold non-ASCII text, a '+', a '&', an '=' and an integer, so each must be
        // encoded for the form to decode back to the same text.
        const QMap<QString, QVariant> fields{
            {"name", QString::fromUtf8("Анна Б.")}, {"phone", "+7 900"}, {"pair", "x&y=z"}, {"count", 5}};
        const QJsonDocument answer = HttpHelper::postJson(server.url("/form"), fields);
        QVERIFY(answer.object().value("stored").toBool());
        QVERIFY(server.request.startsWith("POST /form HTTP/1.1\r\n"));
        QVERIFY(server.request.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
        // The fields in key order, each as the server decodes a form.
        QVERIFY(server.requestBody.startsWith("count=5&name="));
        QMap<QString, QString> expected;
        // QVariant::toString gives the text the form is expected to carry; the integer 5 becomes
        // "5".
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            expected.insert(it.key(), it.value().toString());
        // decodeForm reads '+' as a blank, so the phone number's '+' survives only if the helper
        // percent-encodes it.
        QCOMPARE(decodeForm(server.requestBody), expected);
    }

    // A server that takes the request and never answers: the call ends at the
    // time limit with what arrived (nothing).
    void stalledServerEndsAtTheTimeLimit()
    {
        // With answer set to false, the server records the request but never replies.
        TinyHttpServer server("never sent", false);
        // A 300 ms limit keeps the case short; the accepted range of 250 to 10000 ms allows for
        // timer slack and a slow machine.
        HttpHelper::setTransferTimeout(300);
        QElapsedTimer clock;
        clock.start();
        const QByteArray body = HttpHelper::get(server.url("/slow"));
        const qint64 waited = clock.elapsed();
        // Restored before any check, because a failing QVERIFY returns at once and would leave the
        // short limit in place for later cases.
        HttpHelper::setTransferTimeout(30000);
        QVERIFY(body.isEmpty());
        QVERIFY(server.request.startsWith("GET /slow"));
        QVERIFY2(waited >= 250 && waited < 10000, qPrintable(QString::number(waited)));
    }

    // A server whose certificate nobody vouches for: the request fails, its
    // error texts reach the caller, and no body is returned.
    void sslErrorsAreNotIgnored()
    {
        // Without a TLS backend neither QSslServer nor the client side can run.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                  "/CN=127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        // A missing or failing openssl skips the case; the 60 s wait allows for slow key
        // generation.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            QSKIP("openssl cannot make a certificate");
        QFile certFile(dir.filePath("cert.pem"));
        QFile keyFile(dir.filePath("key.pem"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        QSslServer server;
        server.setSslConfiguration(tls);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        bool served = false;
        // The server answers only after an HTTP request arrives over a completed handshake, so
        // served stays false when the client rejects the certificate.
        connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &served] {
                    served = true;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret");
                    socket->disconnectFromHost();
                });
            }
        });
        // Handshake errors reported on the server side are received here and dropped.
        connect(&server, &QSslServer::errorOccurred, &server, [](QSslSocket *, QAbstractSocket::SocketError) {});

        QString errors;
        // Declares the expected debug line, which QTest then requires and does not print; the '.'
        // in the pattern matches both "self signed" and "self-signed".
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("self.signed", QRegularExpression::CaseInsensitiveOption));
        const QByteArray body = HttpHelper::get(QString("https://127.0.0.1:%1/").arg(server.serverPort()), &errors);
        QVERIFY(body.isEmpty());
        QVERIFY(!served);
        QVERIFY2(errors.contains("self signed", Qt::CaseInsensitive) || errors.contains("self-signed", Qt::CaseInsensitive),
                 qPrintable(errors));
    }

    void unreachableHostGivesNothing()
    {
        // Listening and then closing leaves a local port on which nothing listens, so the
        // connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QVERIFY(HttpHelper::get(QString("http://127.0.0.1:%1/").arg(port)).isEmpty());
        // post with a field map fails the same way and returns an empty body.
        QVERIFY(HttpHelper::post(QString("http://127.0.0.1:%1/").arg(port), {{"a", 1}}).isEmpty());
    }

    void triggerSequence()
    {
        // As the checks below show, the helper keeps the last 3 values, limited to 0..100. It
        // turns on when all of them are above 5 and off when all are below, and addValue returns
        // the state after the new value.
        EventTriggerHelper trigger(5, 3, 0, 100);
        QSignalSpy changed(&trigger, &EventTriggerHelper::triggerChanged);
        QSignalSpy on(&trigger, &EventTriggerHelper::triggered);
        QSignalSpy off(&trigger, &EventTriggerHelper::untriggered);
        // 6 and 7 are above 5 but fill only two of the three places, so the state stays off.
        QVERIFY(!trigger.addValue(6));
        QVERIFY(!trigger.addValue(7));
        QVERIFY(changed.isEmpty() && on.isEmpty());
        QVERIFY(trigger.addValue(8));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QCOMPARE(on.size(), 1);
        QVERIFY(trigger.addValue(1)); // 7, 8, 1: mixed keeps the state
        QCOMPARE(trigger.values(), QList<double>({7, 8, 1}));
        // triggerResult is 0 for a mixed window and, as checked below, -1 when every value is
        // below.
        QCOMPARE(trigger.triggerResult(), 0);
        QVERIFY(trigger.addValue(2));
        // After 3 the window holds 1, 2, 3, all below 5. The helper switches off and emits
        // untriggered and triggerChanged(false), and it does not emit triggered again.
        QVERIFY(!trigger.addValue(3)); // 1, 2, 3
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().first().toBool(), false);
        QCOMPARE(off.size(), 1);
        QCOMPARE(trigger.triggerResult(), -1);
        QCOMPARE(on.size(), 1);
    }

    void triggerClampsAndResizes()
    {
        // A window of 2 with limits 0 and 10: -50 is stored as 0 and 1e9 as 10.
        EventTriggerHelper trigger(5, 2, 0, 10);
        trigger.addValue(-50);
        trigger.addValue(1e9);
        QCOMPARE(trigger.values(), QList<double>({0, 10}));
        // Shrinking takes effect at the next value.
        trigger.setAccumulatorSize(0);
        QCOMPARE(trigger.values().size(), 2);
        // With a size of 0, the next value leaves only itself, and 7 above 5 turns the state on.
        QVERIFY(trigger.addValue(7));
        QCOMPARE(trigger.values(), QList<double>({7}));
        // A new helper with no values reports 1.
        QCOMPARE(EventTriggerHelper(5, 3, 0, 10).triggerResult(), 1);

        QSignalSpy changed(&trigger, &EventTriggerHelper::triggerChanged);
        QSignalSpy off(&trigger, &EventTriggerHelper::untriggered);
        QSignalSpy on(&trigger, &EventTriggerHelper::triggered);
        trigger.clear();
        trigger.clear(); // signals even when already off
        QCOMPARE(changed.size(), 2);
        QCOMPARE(off.size(), 2);
        QVERIFY(trigger.values().isEmpty());
        // setIsTriggered emits triggered and triggerChanged(true) on every call, even when the
        // state is already on.
        trigger.setIsTriggered(true);
        trigger.setIsTriggered(true);
        QCOMPARE(on.size(), 2);
        QCOMPARE(changed.last().first().toBool(), true);
    }

    // A window size of 0 or less given to the constructor must not empty the
    // window past its start.
    void triggerWithoutWindow_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("0") << 0;
        QTest::newRow("-3") << -3;
    }
    void triggerWithoutWindow()
    {
        QFETCH(int, size);
        EventTriggerHelper trigger(5, size, 0, 10);
        // 6 alone turns the state on and 4 alone turns it off, and only the newest value stays, so
        // a size of 0 or below acts as a window of one.
        QVERIFY(trigger.addValue(6));
        QVERIFY(!trigger.addValue(4));
        QCOMPARE(trigger.values(), QList<double>({4}));
    }

    void keyboardRelay()
    {
        // After Install the keyboard still reports itself as not installed, and setInstalled(true)
        // on the instance does not change that either.
        GlobalKeyboard::Install();
        QVERIFY(!GlobalKeyboard::IsInstalled());
        GlobalKeyboard::Instance()->setInstalled(true);
        QVERIFY(!GlobalKeyboard::Instance()->isInstalled());
        QSignalSpy pressed(GlobalKeyboard::Instance(), &GlobalKeyboard::keyPressed);
        QSignalSpy released(GlobalKeyboard::Instance(), &GlobalKeyboard::keyReleased);
        QSignalSpy raw(GlobalKeyboard::Instance(), &GlobalKeyboard::keyPressedRaw);
        // The static emitters raise the signals on the shared instance with the key as argument;
        // keyPressedRaw stays silent.
        GlobalKeyboard::emitKeyPressed(Qt::Key_F5);
        GlobalKeyboard::emitKeyReleased(Qt::Key_Escape);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.first().first().value<Qt::Key>(), Qt::Key_F5);
        QCOMPARE(released.first().first().value<Qt::Key>(), Qt::Key_Escape);
        QVERIFY(raw.isEmpty());
        GlobalKeyboard::Uninstall();
        // After Uninstall, repeated calls to Instance() still return one and the same object.
        QCOMPARE(GlobalKeyboard::Instance(), GlobalKeyboard::Instance());
    }

    void digestOfNothingMatchesSha256sum()
    {
        QTemporaryDir dir;
        QFile empty(dir.filePath("empty"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QProcess sum;
        sum.start("sha256sum", {empty.fileName()});
        if (!sum.waitForFinished(10000) || sum.exitCode() != 0)
            QSKIP("sha256sum is not available");
        // sha256sum prints the hex digest, blanks and the file name, so the first field is the
        // digest.
        const QString expected = QString::fromLatin1(sum.readAllStandardOutput().split(' ').first());
        CryptographicHelper helper;
        // Passing an empty text and calling encryptLatin on a helper with no text set must both
        // give the digest of the empty file.
        QCOMPARE(helper.encrypt(QCryptographicHash::Sha256, QString()), expected);
        QCOMPARE(helper.encryptLatin(QCryptographicHash::Sha256), expected);
    }

    void digests()
    {
        CryptographicHelper helper;
        // encrypt returns the digest as lower-case hex.
        QCOMPARE(helper.encrypt(QCryptographicHash::Md5, "abc"), QString("900150983cd24fb0d6963f7d28e17f72"));
        // UTF-8 bytes of the text; Latin-1 bytes of the stored text.
        const QString word = QString::fromUtf8("é");
        QCOMPARE(helper.encrypt(QCryptographicHash::Sha1, word),
                 QString(QCryptographicHash::hash("\xc3\xa9", QCryptographicHash::Sha1).toHex()));
        helper.setText(word);
        QCOMPARE(helper.encrypt(QCryptographicHash::Sha1), helper.encrypt(QCryptographicHash::Sha1, word));
        QCOMPARE(helper.encryptLatin(QCryptographicHash::Sha1),
                 QString(QCryptographicHash::hash("\xe9", QCryptographicHash::Sha1).toHex()));
        // reset clears the stored text, and the digest that follows is compared against a fixed
        // value.
        helper.reset();
        QCOMPARE(helper.encrypt(QCryptographicHash::Md5), QString("d41d8cd98f00b204e9800998ecf8427e"));
    }

    void twoWayBindingWithoutEcho()
    {
        Gauge a;
        Gauge b;
        // Set before binding, to show that bind copies the source value into the target at once.
        a.setLevel(3);
        PropertyBinder binder;
        QVERIFY(binder.bind(&a, &b, "level", "level", PropertyBinder::TwoWay));
        QCOMPARE(b.level(), 3);
        // The counters are zeroed after the initial copy, so only the two changes below are
        // counted.
        a.levelWrites = b.levelWrites = 0;
        // a.setLevel(4) counts one write on a and one binder write on b; b.setLevel(9) counts one
        // on b and one on a, giving 2 each.
        a.setLevel(4);
        QCOMPARE(b.level(), 4);
        b.setLevel(9);
        QCOMPARE(a.level(), 9);
        // One write each way per change, no endless round trip.
        QCOMPARE(a.levelWrites, 2);
        QCOMPARE(b.levelWrites, 2);
    }

    void bindingModes_data()
    {
        // Each row gives the mode, the target level expected after the source goes to 5, and the
        // source level expected after the target goes to 7.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("targetAfterSourceChange");
        QTest::addColumn<int>("sourceAfterTargetChange");
        // One way: the target follows the source, but its own change to 7 does not flow back.
        QTest::newRow("one way") << int(PropertyBinder::OneWay) << 5 << 5;
        // One time copies only at bind, so the target keeps 1 and the source keeps 5.
        QTest::newRow("one time") << int(PropertyBinder::OneTime) << 1 << 5;
        QTest::newRow("two way") << int(PropertyBinder::TwoWay) << 5 << 7;
    }
    void bindingModes()
    {
        QFETCH(int, mode);
        Gauge source;
        Gauge target;
        // The bind itself copies 1 into the target in every mode.
        source.setLevel(1);
        PropertyBinder binder;
        QVERIFY(binder.bind(&source, &target, "level", "level", PropertyBinder::BindingMode(mode)));
        QCOMPARE(target.level(), 1);
        source.setLevel(5);
        QTEST(target.level(), "targetAfterSourceChange");
        target.setLevel(7);
        QTEST(source.level(), "sourceAfterTargetChange");
    }

    void destroyingEitherObjectUnbinds()
    {
        Gauge source;
        PropertyBinder binder;
        {
            // The target is destroyed at the end of this block while the binding still names it.
            Gauge target;
            QVERIFY(binder.bind(&source, &target, "level", "level", PropertyBinder::TwoWay));
        }
        source.setLevel(8); // would write into the destroyed target
        // A heap source is deleted while bound; the target must stay writable and keep what it is
        // given.
        auto *gone = new Gauge();
        Gauge target;
        QVERIFY(binder.bind(gone, &target, "label", "label", PropertyBinder::OneWay));
        delete gone;
        target.setLabel("kept");
        QCOMPARE(target.label(), QString("kept"));
    }

    void failedBindsLeaveNothing_data()
    {
        QTest::addColumn<bool>("nullSource");
        QTest::addColumn<QString>("sourceProperty");
        QTest::addColumn<QString>("targetProperty");
        // The rows cover a null source, an empty property name, and a name that one of the two
        // objects lacks.
        QTest::newRow("no source") << true << "level" << "level";
        QTest::newRow("empty name") << false << "" << "level";
        QTest::newRow("unknown source property") << false << "depth" << "level";
        QTest::newRow("unknown target property") << false << "level" << "depth";
    }
    void failedBindsLeaveNothing()
    {
        QFETCH(bool, nullSource);
        QFETCH(QString, sourceProperty);
        QFETCH(QString, targetProperty);
        Gauge earlierSource;
        Gauge source;
        Gauge target;
        PropertyBinder binder;
        // A valid binding is made first, to show what a failed bind does to bindings already held.
        QVERIFY(binder.bind(&earlierSource, &target, "level", "level", PropertyBinder::OneWay));
        QVERIFY(!binder.bind(nullSource ? nullptr : &source, &target, sourceProperty, targetProperty,
                             PropertyBinder::OneWay));
        // The earlier binding is gone as well.
        earlierSource.setLevel(6);
        // Gauge levels start at 0, so 0 shows that the write of 6 never arrived.
        QCOMPARE(target.level(), 0);
    }

    void methodBinding()
    {
        Gauge source;
        Gauge target;
        PropertyBinder binder;
        // Changes to the listed source properties call describe() on the source and write its
        // result into the target's label; an unknown name such as "nothing" does not make bind
        // fail.
        QVERIFY(binder.bind(&source, &target, {"level", "width", "nothing"}, "describe()", "label"));
        // Bind writes the first result at once: level 0 and width 0 give "0x0".
        QCOMPARE(target.label(), QString("0x0"));
        QSignalSpy labelChanged(&target, &Gauge::labelChanged);
        source.setLevel(2);
        source.setWidth(3);
        QCOMPARE(target.label(), QString("2x3"));
        // Written with the target's signals blocked.
        QVERIFY(labelChanged.isEmpty());
        // label is not in the list, so changing it must cause no write on the target.
        const int writes = target.labelWrites;
        source.setLabel("not listed");
        QCOMPARE(target.labelWrites, writes);
    }

    void missingMethodListsTheSourceMethods()
    {
        Gauge source;
        Gauge target;
        PropertyBinder binder;
        captured.clear();
        // The previous handler is put back before any check, because a failed check returns early.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const bool bound = binder.bind(&source, &target, {"level"}, "summary()", "label");
        qInstallMessageHandler(previous);
        QVERIFY(!bound);
        // One header line is followed by one line per method of the source's meta-object,
        // inherited ones included, each name quoted without its argument list.
        QCOMPARE(captured.first(), QString("Method \"summary()\" not found, available methods are:"));
        QCOMPARE(captured.size(), 1 + source.metaObject()->methodCount());
        QVERIFY(captured.contains("\"describe\""));
        QVERIFY(captured.contains("\"levelChanged\""));
        QVERIFY(captured.contains("\"deleteLater\""));
        // The failed bind left no connection behind, so the label stays empty.
        source.setLevel(4);
        QVERIFY(target.label().isEmpty());
    }
};

KR_TEST_MAIN(TestSmallHelpers)
#include "tst_smallhelpers.moc"
