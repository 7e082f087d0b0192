#include "DeadPort.h"
#include "FarEnd.h"
#include "TunnelProxy.h"
#include "support/TestCertificates.h"

#include <QtNetwork/QNetworkProxy>

using namespace Scripted;

// The robust transport behind an HTTP proxy: everything goes through tunnels, so that what the proxy
// says is never taken for the server's word, and no post goes out twice.
class tst_SockJSRobustProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void webSocketIsTunnelled_data() { addProxyRows(); }
    void webSocketIsTunnelled();
    void answersAndPostsAreTunnelled_data();
    void answersAndPostsAreTunnelled();
    void nextConnectionIsTunnelledToo();
    void uselessProxyMakesTheTransportGiveWay_data();
    void uselessProxyMakesTheTransportGiveWay();
    void silentProxyMakesTheTransportGiveWay();
    void refusedWebSocketGivesWayToPolling();
    void refusedTunnelOfAPostEndsTheConnection_data();
    void refusedTunnelOfAPostEndsTheConnection();
    void brokenTunnelEndsTheConnection();
    void postIsNotRepeatedOverATunnelThatBreaks();

private:
    void addProxyRows();

    TestCertificates m_certificates;
    TestCertificates::Identity m_identity;
};

namespace
{

const QByteArray CREDENTIALS = "YW5uOnNlY3JldA=="; // ann:secret
const QByteArray POSTED = "[\n    \"hello\"\n]\n";

// A name that only the proxy knows.
QUrl behindTheProxy(bool tls = false)
{
    return QUrl(tls ? u"https://classroom.invalid/bus/"_s : u"http://classroom.invalid/bus/"_s);
}

// What the system says; this is for answers and posts.
void nameSystemProxy(quint16 port, bool withCredentials = false)
{
    qputenv("http_proxy",
            QByteArray(withCredentials ? "http://ann:secret@127.0.0.1:" : "http://127.0.0.1:")
                + QByteArray::number(port));
}

// What the host says; this is for web sockets.
void nameApplicationProxy(quint16 port, bool withCredentials = false)
{
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, localhost(), port);
    if (withCredentials) {
        proxy.setUser(u"ann"_s);
        proxy.setPassword(u"secret"_s);
    }
    QNetworkProxy::setApplicationProxy(proxy);
}

struct RobustRun : ConnectorRun {
    RobustRun() { connector.setRobustTransport(true); }
    void open(SockJSConnector::PROTOCOL_TYPE protocol, bool tls = false)
    {
        connector.open(behindTheProxy(tls), {protocol});
    }
    bool ends(int limitMs = 5000)
    {
        return QTest::qWaitFor([this] { return !closed.isEmpty(); }, limitMs);
    }
};

// A proxy asks nothing but for tunnels to the classroom, and is never shown what they carry.
void verifyTunnels(const TunnelProxy &proxy, bool tls, int tunnels)
{
    const QByteArray start = "CONNECT classroom.invalid:" + QByteArray(tls ? "443" : "80");
    QCOMPARE(proxy.tunnels, tunnels);
    for (const QByteArray &request : proxy.requests)
        QVERIFY2(request.startsWith(start + " HTTP/1.1\r\n"), request.constData());
}

} // namespace

void tst_SockJSRobustProxy::initTestCase()
{
    m_identity = m_certificates.issue(u"classroom.invalid"_s, u"DNS:classroom.invalid"_s);
    m_certificates.trust();
    qputenv("no_proxy", "");
}

void tst_SockJSRobustProxy::cleanup()
{
    qunsetenv("http_proxy");
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void tst_SockJSRobustProxy::addProxyRows()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("asksForCredentials");
    QTest::newRow("TCP") << false << false;
    QTest::newRow("TCP, credentials") << false << true;
    QTest::newRow("TLS") << true << false;
    QTest::newRow("TLS, credentials") << true << true;
}

void tst_SockJSRobustProxy::webSocketIsTunnelled()
{
    QFETCH(bool, tls);
    QFETCH(bool, asksForCredentials);
    EventBusServer bus(tls ? &m_identity : nullptr);
    TunnelProxy proxy(bus.port());
    proxy.credentials = asksForCredentials ? CREDENTIALS : QByteArray();
    nameApplicationProxy(proxy.port(), asksForCredentials);
    RobustRun run;
    run.open(WEBSOCKET, tls);
    QTRY_COMPARE(run.connected.size(), 1);
    run.connector.sendMessage(u"hello"_s, false);
    QTRY_COMPARE(bus.messages(), QStringList{u"hello"_s});
    bus.send(u"hi"_s);
    QTRY_COMPARE(run.texts(), QStringList{u"hi"_s});
    verifyTunnels(proxy, tls, 1);
    QCOMPARE(proxy.requests.size(), asksForCredentials ? 2 : 1);
}

void tst_SockJSRobustProxy::answersAndPostsAreTunnelled_data()
{
    addProxyRows();
}

void tst_SockJSRobustProxy::answersAndPostsAreTunnelled()
{
    QFETCH(bool, tls);
    QFETCH(bool, asksForCredentials);
    FarEnd far(true, tls ? &m_identity : nullptr);
    far.polled.onConnection({expectRequest(), send(FRAME_O), expectRequest(),
                             send(reply("a[\"hi\"]\n")), expectRequest(), pause(60000)});
    far.polled.onConnection({expectRequest(), send(NO_CONTENT), expectRequest(), send(NO_CONTENT)});
    TunnelProxy proxy(far.polled.port());
    proxy.credentials = asksForCredentials ? CREDENTIALS : QByteArray();
    nameSystemProxy(proxy.port(), asksForCredentials);
    RobustRun run;
    run.open(XHR_POLLING, tls);
    QTRY_COMPARE(run.texts(), QStringList{u"hi"_s});
    for (int post = 1; post <= 2; ++post) {
        run.connector.sendMessage(u"hello"_s, false);
        QTRY_COMPARE(far.polled.requests(1).size(), post);
        QCOMPARE(bodyOf(far.polled.requests(1).at(post - 1)), POSTED);
        QTRY_VERIFY(!run.connector.isSending());
    }
    QCOMPARE(far.polled.requests(0).size(), 3);
    QCOMPARE(far.polled.connectionCount(), 2);
    verifyTunnels(proxy, tls, 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(!far.polled.received(i).contains("Proxy-"));
}

void tst_SockJSRobustProxy::nextConnectionIsTunnelledToo()
{
    FarEnd far(true);
    far.polled.onConnection(
        {expectRequest(), send(reply("o\n", "200 OK", "Connection: close\r\n")), close()});
    far.polled.onConnection({expectRequest(), send(reply("a[\"hi\"]\n")), pause(60000)});
    TunnelProxy proxy(far.polled.port());
    nameSystemProxy(proxy.port());
    RobustRun run;
    run.open(XHR_POLLING);
    QTRY_COMPARE(run.texts(), QStringList{u"hi"_s});
    QCOMPARE(run.closed.size(), 0);
    verifyTunnels(proxy, false, 2);
}

void tst_SockJSRobustProxy::uselessProxyMakesTheTransportGiveWay_data()
{
    QTest::addColumn<SockJSConnector::PROTOCOL_TYPE>("transport");
    QTest::addColumn<bool>("asksForCredentials");
    QTest::addColumn<QString>("reason");
    QTest::newRow("web socket, refuses")
        << WEBSOCKET << false << u"websocket: Proxy denied connection"_s;
    QTest::newRow("web socket, credentials")
        << WEBSOCKET << true << u"websocket: Authentication required"_s;
    QTest::newRow("polling, refuses")
        << XHR_POLLING << false
        << u"xhr-polling: The server cannot be reached: Proxy denied connection"_s;
    QTest::newRow("polling, credentials")
        << XHR_POLLING << true
        << u"xhr-polling: The server cannot be reached: Authentication required"_s;
}

void tst_SockJSRobustProxy::uselessProxyMakesTheTransportGiveWay()
{
    QFETCH(SockJSConnector::PROTOCOL_TYPE, transport);
    QFETCH(bool, asksForCredentials);
    QFETCH(QString, reason);
    TunnelProxy proxy(0);
    proxy.tunnelsUntilRefusal = 0;
    proxy.credentials = asksForCredentials ? CREDENTIALS : QByteArray();
    nameSystemProxy(proxy.port());
    nameApplicationProxy(proxy.port());
    RobustRun run;
    run.open(transport);
    QVERIFY(run.ends());
    QCOMPARE(run.closed, QList<QVariantList>{{false}});
    QCOMPARE(run.connector.getCloseCode(), 1006);
    QCOMPARE(run.connector.getCloseReason(), u"No transport could be opened: "_s + reason);
    verifyTunnels(proxy, false, 0);
}

void tst_SockJSRobustProxy::silentProxyMakesTheTransportGiveWay()
{
    TunnelProxy proxy(0);
    proxy.tunnelsUntilRefusal = 0;
    proxy.refusal.clear();
    nameSystemProxy(proxy.port());
    RobustRun run;
    QElapsedTimer clock;
    clock.start();
    run.open(XHR_POLLING);
    QVERIFY(run.ends(15000));
    QVERIFY2(clock.elapsed() > 9000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(run.connector.getCloseReason(),
             u"No transport could be opened: xhr-polling: The server cannot be reached: the server "
             "does not answer"_s);
}

// The application's proxy lets nobody out, the system's does.
void tst_SockJSRobustProxy::refusedWebSocketGivesWayToPolling()
{
    FarEnd far(true);
    far.polled.onConnection({expectRequest(), send(FRAME_O), expectRequest(), pause(60000)});
    const DeadPort nobody;
    TunnelProxy proxy(far.polled.port());
    nameApplicationProxy(nobody);
    nameSystemProxy(proxy.port());
    RobustRun run;
    run.connector.open(behindTheProxy(), {WEBSOCKET, XHR_POLLING});
    QTRY_COMPARE(run.connected.size(), 1);
    QCOMPARE(run.connector.getTransport(), u"xhr-polling"_s);
    verifyTunnels(proxy, false, 1);
}

void tst_SockJSRobustProxy::refusedTunnelOfAPostEndsTheConnection_data()
{
    QTest::addColumn<QByteArray>("refusal");
    QTest::addColumn<QString>("reason");
    const auto row = [](const char *name, const QByteArray &refusal, const QString &reason) {
        QTest::newRow(name) << refusal + "\r\n\r\n" << reason;
    };
    row("403", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0", u"Proxy denied connection"_s);
    row("407", "HTTP/1.1 407 Asks\r\nProxy-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0",
        u"Proxy requires authentication"_s);
    row("no answer to read", "busy", u"Did not receive HTTP response from proxy"_s);
}

void tst_SockJSRobustProxy::refusedTunnelOfAPostEndsTheConnection()
{
    QFETCH(QByteArray, refusal);
    QFETCH(QString, reason);
    FarEnd far(true);
    far.polled.onConnection({expectRequest(), send(FRAME_O), expectRequest(), pause(60000)});
    TunnelProxy proxy(far.polled.port());
    proxy.tunnelsUntilRefusal = 1;
    proxy.refusal = refusal;
    nameSystemProxy(proxy.port());
    RobustRun run;
    run.open(XHR_POLLING);
    QTRY_COMPARE(run.connected.size(), 1);
    run.connector.sendMessage(u"hello"_s, false);
    QVERIFY(run.ends());
    QCOMPARE(run.closed, QList<QVariantList>{{false}});
    QCOMPARE(run.connector.getCloseCode(), 1006);
    QCOMPARE(run.connector.getCloseReason(), u"A message could not be sent: "_s + reason);
    verifyTunnels(proxy, false, 1);
}

void tst_SockJSRobustProxy::brokenTunnelEndsTheConnection()
{
    FarEnd far(true);
    far.polled.onConnection({expectRequest(), send(FRAME_O), expectRequest(),
                             send(plain(20, "a[\"hi\"]\na[")), expectEnd()});
    TunnelProxy proxy(far.polled.port());
    nameSystemProxy(proxy.port());
    RobustRun run;
    run.open(XHR_POLLING);
    QTRY_COMPARE(run.texts(), QStringList{u"hi"_s});
    proxy.breakOff();
    QVERIFY(run.ends());
    QCOMPARE(run.connector.getCloseCode(), 1006);
    QCOMPARE(run.connector.getCloseReason(),
             u"The connection to the server broke: Remote host closed"_s);
    verifyTunnels(proxy, false, 1);
}

void tst_SockJSRobustProxy::postIsNotRepeatedOverATunnelThatBreaks()
{
    FarEnd far(true);
    far.polled.onConnection({expectRequest(), send(FRAME_O), expectRequest(), pause(60000)});
    far.polled.onConnection(
        {expectRequest(), send(NO_CONTENT), expectRequest(), Scripted::abort()});
    TunnelProxy proxy(far.polled.port());
    proxy.credentials = CREDENTIALS;
    nameSystemProxy(proxy.port(), true);
    RobustRun run;
    run.open(XHR_POLLING);
    QTRY_COMPARE(run.connected.size(), 1);
    run.connector.sendMessage(u"first"_s, false);
    QTRY_VERIFY(!run.connector.isSending());
    run.connector.sendMessage(u"hello"_s, false);
    QVERIFY(run.ends());
    const QString reason = run.connector.getCloseReason();
    QVERIFY2(reason.startsWith(u"A message could not be sent: "_s), qPrintable(reason));
    QCOMPARE(far.polled.connectionCount(), 2);
    QCOMPARE(bodyOf(far.polled.requests(1).last()), POSTED);
    verifyTunnels(proxy, false, 2);
}

QTEST_GUILESS_MAIN(tst_SockJSRobustProxy)
#include "tst_sockjsrobustproxy.moc"
