// What the client tells about the request that was handled last.

#include "client/RequestTest.h"

#include "sockjs/DeadPort.h"

class tst_LastReply : public RequestTest
{
    Q_OBJECT

private Q_SLOTS:
    void beforeTheFirstNothingIsTold();
    void answerIsTold_data();
    void answerIsTold();
    void followedRedirectIsTold();
    void redirectThatIsNotFollowedIsTold();
    void failureWithoutAnAnswerIsTold();
    void addressWithoutAServerIsTold();
    void waitThatRanOutIsTold();
    void requestThatAnotherReplyEndedDidNotRunOut();
    void pauseThatIsAskedForIsTold_data();
    void pauseThatIsAskedForIsTold();
    void dateIsReadWithoutTheServersClock();
    void handlersAndSlotsSeeIt();
};

void tst_LastReply::beforeTheFirstNothingIsTold()
{
    const PresenterClient::Reply reply = client->getLastReply();
    QCOMPARE(reply.error, QNetworkReply::NoError);
    QCOMPARE(reply.httpStatus, 0);
    QCOMPARE(reply.retryAfter, -1);
    QVERIFY(reply.redirect.isEmpty());
    QVERIFY(reply.text.isNull());
    QVERIFY(reply.errorText.isNull());
}

void tst_LastReply::answerIsTold_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("hasWords");
    QTest::newRow("well") << QByteArray("200 OK") << QNetworkReply::NoError << 200 << false;
    QTest::newRow("forbidden") << QByteArray("403 No") << QNetworkReply::ContentAccessDenied << 403
                               << true;
    QTest::newRow("busy") << QByteArray("503 Busy") << QNetworkReply::ServiceUnavailableError << 503
                          << true;
}

void tst_LastReply::answerIsTold()
{
    QFETCH(QByteArray, status);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, httpStatus);
    QFETCH(bool, hasWords);
    service->expect(PATH).status(status, "ä");
    client->request();
    const PresenterClient::Reply reply = client->getLastReply();
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.httpStatus, httpStatus);
    QCOMPARE(reply.text, u"ä"_s);
    QCOMPARE(!reply.errorText.isEmpty(), hasWords);
    QVERIFY(reply.redirect.isEmpty());
    QCOMPARE(reply.retryAfter, -1);
}

void tst_LastReply::followedRedirectIsTold()
{
    RestService present;
    service->expect(PATH).redirect(present.url("/elsewhere"), "moved");
    QVERIFY(!client->request());
    QCOMPARE(client->getServerUrl(), present.url());
    QCOMPARE(client->getLastReply().redirect, QUrl(present.url("/elsewhere")));
    QCOMPARE(client->getLastReply().error, QNetworkReply::NoError);
    QCOMPARE(client->getLastReply().text, u"moved"_s);
}

void tst_LastReply::redirectThatIsNotFollowedIsTold()
{
    service->expect(PATH).redirect(u"login?next=1"_s);
    QVERIFY(client->request());
    QCOMPARE(client->getServerUrl(), service->url());
    QCOMPARE(client->getLastReply().redirect, QUrl(service->url("/vantora/login?next=1")));
}

void tst_LastReply::failureWithoutAnAnswerIsTold()
{
    service->expect(PATH).hangUp();
    service->expect(PATH).hangUp(); // the toolkit asks once more
    client->request();
    QCOMPARE(client->getLastReply().error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(client->getLastReply().httpStatus, 0);
    QVERIFY(client->getLastReply().text.isEmpty());
}

// An address is told without the credentials in it.
void tst_LastReply::addressWithoutAServerIsTold()
{
    const DeadPort nobody;
    client->setServerUrl(u"http://ann:secret@127.0.0.1:%1"_s.arg(quint16(nobody)));
    client->request();
    QCOMPARE(client->getLastReply().error, QNetworkReply::ConnectionRefusedError);
    QCOMPARE(client->getLastReply().errorText, u"Connection refused"_s);
    client->setServerUrl(u"gopher://ann:secret@127.0.0.1"_s);
    client->request();
    QCOMPARE(client->getLastReply().error, QNetworkReply::ProtocolUnknownError);
    QVERIFY(!client->getLastReply().errorText.contains(u"secret"_s));
}

// The handler is given the toolkit's reply, which was canceled.
void tst_LastReply::waitThatRanOutIsTold()
{
    client->setRequestTimeout(300);
    service->expect(PATH).raw("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n{}");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!client->request());
    QVERIFY2(clock.elapsed() >= 300 && clock.elapsed() < 3000,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(client->error, QNetworkReply::OperationCanceledError);
    QCOMPARE(client->getLastReply().error, QNetworkReply::TimeoutError);
    QCOMPARE(client->getLastReply().errorText, u"Socket operation timed out"_s);
    QCOMPARE(client->getLastReply().httpStatus, 200);

    service->expect(PATH).silence();
    QVERIFY(!client->request());
    QCOMPARE(client->getLastReply().error, QNetworkReply::TimeoutError);
    QCOMPARE(client->getLastReply().httpStatus, 0);
}

void tst_LastReply::requestThatAnotherReplyEndedDidNotRunOut()
{
    service->expect("/x").silence().meanwhile([this] {
        service->expect(PATH);
        QVERIFY(client->request());
        QCOMPARE(client->getLastReply().error, QNetworkReply::NoError);
    });
    client->doRequest(true, QUrl(service->url("/x")), QByteArray(), nullptr, nullptr, false);
    QCOMPARE(client->getLastReply().error, QNetworkReply::OperationCanceledError);
}

void tst_LastReply::pauseThatIsAskedForIsTold_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("seconds");
    const auto row = [](const char *name, const char *value, int seconds) {
        QTest::newRow(name) << QByteArray(value) << seconds;
    };
    row("none", nullptr, -1);
    row("seconds", "120", 120);
    row("at once", "0", 0);
    row("a day and a second", "86401", 86400);
    row("more than fits", "99999999999999999999", 86400);
    row("negative", "-5", -1);
    row("with a sign", "+5", -1);
    row("not whole", "1.5", -1);
    row("words", "in a while", -1);
    row("empty", "", -1);
    row("twice", "1, 2", -1);
    row("date", "Sun, 06 Nov 1994 08:51:37 GMT", 120);
    row("date now", "Sun, 06 Nov 1994 08:49:37 GMT", 0);
    row("date that has passed", "Sun, 06 Nov 1994 08:49:36 GMT", -1);
    row("date in a week", "Sun, 13 Nov 1994 08:49:37 GMT", 86400);
    row("date with a long day", "Sunday, 06-Nov-94 08:50:37 GMT", 60);
    row("date of this century", "Sunday, 06-Nov-22 08:50:37 GMT", 86400);
    row("date without a zone", "Sun Nov  6 08:50:07 1994", 30);
    row("date of another zone", "Sun, 06 Nov 1994 08:51:37 CET", -1);
}

void tst_LastReply::pauseThatIsAskedForIsTold()
{
    QFETCH(QByteArray, value);
    QFETCH(int, seconds);
    QByteArray headers = "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n";
    if (!value.isNull())
        headers += "Retry-After: " + value + "\r\n";
    service->expect(PATH).status("503 Busy", "{}", headers);
    client->request();
    QCOMPARE(client->getLastReply().retryAfter, seconds);
}

void tst_LastReply::dateIsReadWithoutTheServersClock()
{
    service->expect(PATH).status("503 Busy", "{}",
                                 "Retry-After: Sat, 06 Nov 2094 08:49:37 GMT\r\n");
    client->request();
    QCOMPARE(client->getLastReply().retryAfter, 86400);
}

void tst_LastReply::handlersAndSlotsSeeIt()
{
    QList<int> seen;
    const auto look = [&] { seen.append(client->getLastReply().httpStatus); };
    connect(client.data(), &PresenterClient::requestProcessed, this, look);
    service->expect(PATH).status("404 Gone");
    client->request();
    service->expect(PATH);
    client->request();
    QCOMPARE(seen, (QList<int>{404, 200}));
    QCOMPARE(client->statuses, (QList<int>{404, 200}));
}

QTEST_GUILESS_MAIN(tst_LastReply)
#include "tst_lastreply.moc"
