#include "WindowStage.h"
#include "support/TestCertificates.h"
#include "window/Options.h"
#include "window/SignInPage.h"

#include <QtCore/QFile>

using namespace Desktop;
using Tarvo::LiveClass;

// The page to sign in on, against the real service.
class tst_SignInPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enterSignsInAndTheClassComes();
    void commandLineSignsInAndStartsTheClass();
    void wrongPasswordIsToldInWords();
    void signInThatIsUnderWayCanBeCancelled();
    void whatIsMissingIsSaid_data();
    void whatIsMissingIsSaid();
    void certificateFileIsLookedAtFirst_data();
    void certificateFileIsLookedAtFirst();
    void schoolsCertificateIsTrusted();
    void everythingIsRememberedButThePassword();
};

namespace
{

// A page without a service.
struct BarePage {
    void fill(const QString &field, const QString &text) const
    {
        page.findChild<QLineEdit *>(field)->setText(text);
    }
    QString text(const QString &label) const { return page.findChild<QLabel *>(label)->text(); }

    QTemporaryDir folder;
    Settings settings{folder.filePath(u"desktop.ini"_s)};
    LiveClass live;
    SignInPage page{live, settings};
};

QString write(const QTemporaryDir &folder, const QByteArray &bytes)
{
    QFile file(folder.filePath(u"root.pem"_s));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName()
                                                                                : QString();
}

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_SignInPage::enterSignsInAndTheClassComes()
{
    WindowStage stage;
    QVERIFY(stage.field(u"server"_s)->isVisible());
    QVERIFY(!stage.find<QLabel>(u"sessionCode"_s)->isVisible());
    QVERIFY(stage.signInHere());
    QTRY_VERIFY(stage.find<QLabel>(u"sessionCode"_s)->isVisible());
    QVERIFY(!stage.field(u"server"_s)->isVisible());
    QTRY_COMPARE(stage.field(u"password"_s)->text(), QString());
    QCOMPARE(stage.text(u"classStatus"_s),
             u"You are signed in. Start a class, and learners can join."_s);
    QTest::mouseClick(stage.button(u"signOutButton"_s), Qt::LeftButton);
    QTRY_VERIFY(stage.field(u"server"_s)->isVisible());
}

void tst_SignInPage::commandLineSignsInAndStartsTheClass()
{
    WindowStage stage;
    Options options;
    options.server = stage.proxy.url();
    options.user = u"teacher"_s;
    options.password = u"secret"_s;
    options.transports = QStringList{u"xhr-polling"_s};
    options.start = true;
    stage.window->take(options);
    QVERIFY(stage.is(LiveClass::Live));
    QCOMPARE(stage.host->transport(), u"xhr-polling"_s);
}

void tst_SignInPage::wrongPasswordIsToldInWords()
{
    WindowStage stage;
    stage.fillIn(u"guessed"_s);
    stage.click(u"submit"_s);
    QTRY_VERIFY(stage.find<QLabel>(u"signInMessage"_s)->isVisible());
    QCOMPARE(stage.text(u"signInMessage"_s), u"The user or the password is wrong."_s);
    QCOMPARE(stage.text(u"signInAdvice"_s), u"Type both again; capitals matter."_s);
    QVERIFY(stage.field(u"password"_s)->isEnabled());
    QCOMPARE(stage.field(u"password"_s)->selectedText().size(), 7);
    // It is said once, where it happened.
    QVERIFY(!stage.find<QLabel>(u"failureMessage"_s)->isVisible());
    QCOMPARE(stage.home.settings->user(), QString());

    stage.type(u"password"_s, u"secret"_s);
    stage.click(u"submit"_s);
    QVERIFY(stage.is(LiveClass::SignedIn));
}

void tst_SignInPage::signInThatIsUnderWayCanBeCancelled()
{
    WindowStage stage;
    stage.hang(u"/vantora"_s);
    stage.fillIn();
    stage.click(u"submit"_s);
    QVERIFY(stage.is(LiveClass::SigningIn));
    QVERIFY(!stage.field(u"server"_s)->isEnabled());
    QVERIFY(!stage.button(u"submit"_s)->isEnabled());
    QCOMPARE(stage.text(u"progress"_s), u"Signing in..."_s);
    QTest::keyClick(stage.button(u"cancel"_s), Qt::Key_Space);
    QVERIFY(stage.field(u"server"_s)->isEnabled());
    QVERIFY(!stage.button(u"cancel"_s)->isVisible());
    QVERIFY(stage.is(LiveClass::SignedOut));
    QVERIFY(stage.field(u"server"_s)->isVisible());
    QVERIFY(!stage.find<QLabel>(u"signInMessage"_s)->isVisible());
    QVERIFY(!stage.find<QLabel>(u"failureMessage"_s)->isVisible());
}

void tst_SignInPage::whatIsMissingIsSaid_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("advice");
    const QString noAddress = u"Signing in needs the service's address."_s;
    QTest::newRow("server") << QString() << u"ann"_s << u"p"_s << noAddress
                            << u"Type the address of the classroom service."_s;
    QTest::newRow("kind of server")
        << u"ftp://c.example"_s << u"ann"_s << u"p"_s << noAddress
        << u"This is no address of a service: it begins with http:// or https://."_s;
    QTest::newRow("server with password")
        << u"https://ann:secret@c.example"_s << u"ann"_s << u"p"_s << noAddress
        << u"The address must not hold a name or a password."_s;
    QTest::newRow("user") << u"c.example"_s << QString() << u"p"_s << u"Signing in needs a user."_s
                          << u"Type the name that you sign in with."_s;
    QTest::newRow("password") << u"c.example"_s << u"ann"_s << QString()
                              << u"Signing in needs a password."_s << u"Type your password."_s;
}

void tst_SignInPage::whatIsMissingIsSaid()
{
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, password);
    BarePage bare;
    bare.fill(u"server"_s, server);
    bare.fill(u"user"_s, user);
    bare.fill(u"password"_s, password);
    bare.page.submit();
    QTEST(bare.text(u"signInMessage"_s), "message");
    QTEST(bare.text(u"signInAdvice"_s), "advice");
    QVERIFY(bare.page.findChild<QPushButton *>(u"submit"_s)->isEnabled()); // nothing was sent
}

void tst_SignInPage::certificateFileIsLookedAtFirst_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QByteArray() << u"The file %1 holds no certificate (PEM or DER)."_s;
    QTest::newRow("another file") << QByteArray("\x89PNG")
                                  << u"The file %1 holds no certificate (PEM or DER)."_s;
    QTest::newRow("none") << QByteArray("none") << u"There is no certificate file %1."_s;
}

void tst_SignInPage::certificateFileIsLookedAtFirst()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    BarePage bare;
    const QString file = write(bare.folder, bytes);
    if (bytes == "none")
        QVERIFY(QFile::remove(file));
    bare.fill(u"server"_s, u"c.example"_s);
    bare.fill(u"user"_s, u"ann"_s);
    bare.fill(u"password"_s, u"p"_s);
    bare.fill(u"rootFile"_s, file);
    bare.page.submit();
    QCOMPARE(bare.text(u"signInMessage"_s), message.arg(file));
    QCOMPARE(bare.text(u"signInAdvice"_s), u"Choose another file, or leave the field empty."_s);
    QVERIFY(bare.page.findChild<QPushButton *>(u"submit"_s)->isEnabled()); // nothing was sent
}

void tst_SignInPage::schoolsCertificateIsTrusted()
{
    TestCertificates certificates;
    const TestCertificates::Identity identity = certificates.issue(u"localhost"_s);
    Classroom classroom({}, &identity);
    WindowStage stage;
    stage.fillIn();
    stage.type(u"server"_s, classroom.url());
    stage.click(u"submit"_s);
    QTRY_COMPARE(stage.text(u"signInMessage"_s),
                 u"Signing in failed: this computer does not trust the classroom service yet."_s);
    stage.field(u"rootFile"_s)->setText(certificates.rootFile());
    stage.click(u"submit"_s);
    QVERIFY(stage.is(LiveClass::SignedIn));
    QTRY_COMPARE(stage.home.settings->rootFile(), certificates.rootFile());
}

void tst_SignInPage::everythingIsRememberedButThePassword()
{
    WindowStage stage({u"--user"_s, u"ann"_s, u"--password"_s, u"hush-hush-42"_s});
    stage.fillIn(u"hush-hush-42"_s);
    stage.type(u"user"_s, u"ann"_s);
    stage.click(u"submit"_s);
    QVERIFY(stage.is(LiveClass::SignedIn));
    QTRY_COMPARE(stage.home.settings->user(), u"ann"_s);
    stage.window->resize(901, 640);
    stage.window.reset();

    Settings settings(stage.home.settings->fileName());
    LiveClass live;
    MainWindow again(live, settings);
    again.show();
    QCOMPARE(again.findChild<QLineEdit *>(u"server"_s)->text(), stage.proxy.url());
    QCOMPARE(again.findChild<QLineEdit *>(u"user"_s)->text(), u"ann"_s);
    QCOMPARE(again.findChild<QLineEdit *>(u"password"_s)->text(), QString());
    QCOMPARE(again.size(), QSize(901, 640));
    const QByteArray kept = contents(settings.fileName());
    QVERIFY(kept.contains("user=ann"));
    QVERIFY2(!kept.contains("hush"), kept);
}

QTEST_MAIN(tst_SignInPage)

#include "tst_signinpage.moc"
