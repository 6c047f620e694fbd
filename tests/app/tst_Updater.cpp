// The update check: reading the appcast, the limits on fetching it (against a feed served on
// 127.0.0.1), whether a check may start, and the dialog that shows the outcome.
#include "app/Appcast.h"
#include "app/AppcastFetcher.h"
#include "app/UpdaterController.h"
#include "model/SettingsStore.h"
#include "ui/PillButton.h"

#include "FakeHttpServer.h"
#include "TestHome.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(UpdateCheckResult::Kind)
Q_DECLARE_METATYPE(FakeHttpServer::Reply)

namespace {

QByteArray feed(const QByteArray& items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel><title>Quenvil</title>)" +
           items + "</channel></rss>";
}

QByteArray item(const QByteArray& version, const QByteArray& link = "https://quenvil.example/releases/v")
{
    return "<item><title>Quenvil " + version + "</title><link>" + link + version + "</link><sparkle:version>" + version +
           "</sparkle:version><enclosure url=\"https://quenvil.example/q.tar.gz\" length=\"1\"/></item>";
}

FakeHttpServer::Reply xmlReply(const QByteArray& body)
{
    FakeHttpServer::Reply r;
    r.headers = {{"Content-Type", "application/rss+xml"}};
    r.body = body;
    return r;
}

PillButton* buttonTitled(QWidget* root, const QString& title)
{
    for (PillButton* b : root->findChildren<PillButton*>()) {
        if (b->title() == title)
            return b;
    }
    return nullptr;
}

} // namespace

class tst_Updater : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void versions_data();
    void versions();
    void appcast_data();
    void appcast();
    void addresses_data();
    void addresses();
    void checkAgainstServer_data();
    void checkAgainstServer();
    void canCheckFollowsFeedAndRunningCheck();
    void feedSettingOverridesTheBuild_data();
    void feedSettingOverridesTheBuild();
    void outcomeDialog_data();
    void outcomeDialog();
};

void tst_Updater::versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order"); // sign of a <=> b

    QTest::newRow("equal") << "1.2.3" << "1.2.3" << 0;
    QTest::newRow("missing parts are zero") << "1.2" << "1.2.0.0" << 0;
    QTest::newRow("numeric, not textual") << "1.10" << "1.9" << 1;
    QTest::newRow("major wins") << "2" << "1.99.99" << 1;
    QTest::newRow("older") << "0.1.0" << "0.2" << -1;
}

void tst_Updater::versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const auto va = AppVersion::parse(a);
    const auto vb = AppVersion::parse(b);
    QVERIFY(va && vb);
    const auto cmp = *va <=> *vb;
    QCOMPARE(cmp < 0 ? -1 : cmp > 0 ? 1 : 0, order);
}

void tst_Updater::appcast_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("current");
    QTest::addColumn<UpdateCheckResult::Kind>("kind");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("error"); // a part of the message

    using K = UpdateCheckResult::Kind;
    QTest::newRow("newer, listed out of order")
        << feed(item("0.1.0") + item("0.3.0") + item("0.2.5")) << "0.1.0" << K::updateAvailable << "0.3.0"
        << "https://quenvil.example/releases/v0.3.0" << "";
    QTest::newRow("same") << feed(item("0.1.0")) << "0.1.0" << K::upToDate << "0.1.0" << "" << "";
    QTest::newRow("older") << feed(item("0.0.9")) << "0.1.0" << K::upToDate << "0.0.9" << "" << "";
    QTest::newRow("short version wins over the build number")
        << feed("<item><link>https://q.example/2</link><sparkle:version>512</sparkle:version>"
                "<sparkle:shortVersionString>2.0</sparkle:shortVersionString></item>")
        << "1.5" << K::updateAvailable << "2.0" << "https://q.example/2" << "";
    QTest::newRow("version on the enclosure")
        << feed("<item><link>https://q.example/3</link><enclosure url=\"https://q.example/q\" "
                "sparkle:version=\"3.1\"/></item>")
        << "3.0" << K::updateAvailable << "3.1" << "https://q.example/3" << "";
    QTest::newRow("release notes link when there is no link")
        << feed("<item><sparkle:version>4</sparkle:version>"
                "<sparkle:releaseNotesLink>https://q.example/notes</sparkle:releaseNotesLink></item>")
        << "3.0" << K::updateAvailable << "4" << "https://q.example/notes" << "";
    QTest::newRow("test channel left out")
        << feed(item("1.0") + "<item><sparkle:channel>beta</sparkle:channel><sparkle:version>9.0</sparkle:version>"
                              "</item>")
        << "1.0" << K::upToDate << "1.0" << "" << "";
    QTest::newRow("plain http release page is not offered")
        << feed(item("2.0", "http://quenvil.example/")) << "1.0" << K::updateAvailable << "2.0" << "" << "";
    QTest::newRow("script release page is not offered")
        << feed(item("2.0", "javascript:alert(1)//")) << "1.0" << K::updateAvailable << "2.0" << "" << "";
    QTest::newRow("file release page is not offered")
        << feed(item("2.0", "file:///etc/passwd?")) << "1.0" << K::updateAvailable << "2.0" << "" << "";

    QTest::newRow("malformed XML") << QByteArray("<rss><channel><item>") << "1.0" << K::error << "" << ""
                                   << "not valid XML";
    QTest::newRow("not XML at all") << QByteArray("{\"version\": \"9\"}") << "1.0" << K::error << "" << ""
                                    << "not valid XML";
    QTest::newRow("empty body") << QByteArray() << "1.0" << K::error << "" << "" << "not valid XML";
    QTest::newRow("document type with entities")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaa\">]>"
                      "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                      "<item><sparkle:version>2.0</sparkle:version><title>&a;</title></item></channel></rss>")
        << "1.0" << K::error << "" << "" << "not valid XML";
    QTest::newRow("another root") << QByteArray("<feed><item><sparkle:version>2</sparkle:version></item></feed>")
                                  << "1.0" << K::error << "" << "" << "not an appcast";
    QTest::newRow("no release") << feed("") << "1.0" << K::error << "" << "" << "no release";
    QTest::newRow("release without version") << feed("<item><link>https://q.example/</link></item>") << "1.0"
                                             << K::error << "" << "" << "without a version";
    QTest::newRow("pre-release suffix") << feed(item("2.0-beta")) << "1.0" << K::error << "" << ""
                                        << "cannot read: “2.0-beta”";
    QTest::newRow("leading v") << feed(item("v2.0")) << "1.0" << K::error << "" << "" << "cannot read";
    QTest::newRow("empty part") << feed(item("1..2")) << "1.0" << K::error << "" << "" << "cannot read";
    QTest::newRow("number too long") << feed(item("12345678901")) << "1.0" << K::error << "" << "" << "cannot read";
    QTest::newRow("one bad release spoils the feed") << feed(item("2.0") + item("two")) << "1.0" << K::error << ""
                                                     << "" << "cannot read";
    QTest::newRow("own version unreadable") << feed(item("2.0")) << "dev" << K::error << "" << ""
                                            << "cannot be compared";
}

void tst_Updater::appcast()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, current);
    QFETCH(UpdateCheckResult::Kind, kind);
    QFETCH(QString, latest);
    QFETCH(QString, page);
    QFETCH(QString, error);

    const UpdateCheckResult r = Appcast::evaluate(xml, current);
    QVERIFY2(r.kind == kind, qPrintable(r.error));
    QCOMPARE(r.currentVersion, current);
    if (kind == UpdateCheckResult::Kind::error) {
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        return;
    }
    QCOMPARE(r.latestVersion, latest);
    QCOMPARE(r.releasePage.toString(), page);
}

void tst_Updater::addresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("feed");
    QTest::addColumn<bool>("redirect");

    QTest::newRow("https") << "https://quenvil.example/appcast.xml" << true << true;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/appcast.xml" << true << false;
    QTest::newRow("http to ::1") << "http://[::1]:8080/appcast.xml" << true << false;
    QTest::newRow("http to localhost") << "http://localhost/appcast.xml" << true << false;
    QTest::newRow("http elsewhere") << "http://quenvil.example/appcast.xml" << false << false;
    QTest::newRow("http to a private address") << "http://192.168.1.2/appcast.xml" << false << false;
    QTest::newRow("ftp") << "ftp://quenvil.example/appcast.xml" << false << false;
    QTest::newRow("file") << "file:///tmp/appcast.xml" << false << false;
    QTest::newRow("credentials") << "https://user:secret@quenvil.example/appcast.xml" << false << true;
    QTest::newRow("no host") << "https:///appcast.xml" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void tst_Updater::addresses()
{
    QFETCH(QString, url);
    QFETCH(bool, feed);
    QFETCH(bool, redirect);
    QCOMPARE(Appcast::isAllowedFeedAddress(QUrl(url)), feed);
    QCOMPARE(Appcast::isAllowedRedirect(QUrl(url)), redirect);
}

void tst_Updater::checkAgainstServer_data()
{
    QTest::addColumn<FakeHttpServer::Reply>("reply");
    QTest::addColumn<QByteArray>("path"); // what the feed address asks for
    QTest::addColumn<UpdateCheckResult::Kind>("kind");
    QTest::addColumn<QString>("detail"); // latest version, or a part of the error
    QTest::addColumn<int>("requests");   // how many reached the server

    using K = UpdateCheckResult::Kind;
    QTest::newRow("newer") << xmlReply(feed(item("1.1"))) << QByteArray("/appcast.xml") << K::updateAvailable << "1.1"
                           << 1;
    QTest::newRow("same") << xmlReply(feed(item("1.0"))) << QByteArray("/appcast.xml") << K::upToDate << "1.0" << 1;
    QTest::newRow("older") << xmlReply(feed(item("0.9"))) << QByteArray("/appcast.xml") << K::upToDate << "0.9" << 1;
    QTest::newRow("malformed XML") << xmlReply("<rss><channel><item>") << QByteArray("/appcast.xml") << K::error
                                   << "not valid XML" << 1;
    QTest::newRow("bad version") << xmlReply(feed(item("1.1rc1"))) << QByteArray("/appcast.xml") << K::error
                                 << "cannot read" << 1;

    // The ceiling: 1 MiB. A feed at the ceiling is read; one byte more is refused, with or
    // without a declared length.
    QByteArray padded = feed(item("1.1"));
    padded.append(QByteArray(1024 * 1024 - padded.size(), ' '));
    QTest::newRow("exactly at the ceiling") << xmlReply(padded) << QByteArray("/appcast.xml") << K::updateAvailable
                                            << "1.1" << 1;
    FakeHttpServer::Reply oversized = xmlReply(padded + ' ');
    QTest::newRow("oversized, declared") << oversized << QByteArray("/appcast.xml") << K::error << "larger than 1 MiB"
                                         << 1;
    oversized.chunked = true;
    oversized.pieceBytes = 64 * 1024;
    QTest::newRow("oversized, chunked") << oversized << QByteArray("/appcast.xml") << K::error << "larger than 1 MiB"
                                        << 1;

    FakeHttpServer::Reply slow = xmlReply(feed(item("1.1")));
    slow.delayMs = 3000;
    QTest::newRow("slow") << slow << QByteArray("/appcast.xml") << K::error << "did not answer" << 1;
    FakeHttpServer::Reply trickle = xmlReply(feed(item("1.1")) + QByteArray(4000, ' '));
    trickle.pieceBytes = 100;
    trickle.pieceDelayMs = 50;
    QTest::newRow("trickling past the deadline") << trickle << QByteArray("/appcast.xml") << K::error
                                                 << "did not answer" << 1;

    QTest::newRow("redirect to plain http")
        << FakeHttpServer::Reply::redirect(302, "/moved.xml") << QByteArray("/appcast.xml") << K::error
        << "redirected to an address that is not https" << 1;
    QTest::newRow("redirect to another host over http")
        << FakeHttpServer::Reply::redirect(301, "http://quenvil.example/appcast.xml") << QByteArray("/appcast.xml")
        << K::error << "not https" << 1;
    // Followed, since it is https; nothing answers there.
    QTest::newRow("redirect to https is followed")
        << FakeHttpServer::Reply::redirect(307, "https://127.0.0.1:" + QByteArray::number(FakeHttpServer::closedPort()) +
                                                    "/appcast.xml")
        << QByteArray("/appcast.xml") << K::error << "could not be reached" << 1;
    QTest::newRow("not found") << xmlReply("missing") << QByteArray("/elsewhere.xml") << K::error << "HTTP status 404"
                               << 1;
    FakeHttpServer::Reply serverError = xmlReply(feed(item("9.0")));
    serverError.status = 500;
    QTest::newRow("server error with a feed in the body")
        << serverError << QByteArray("/appcast.xml") << K::error << "HTTP status 500" << 1;
}

void tst_Updater::checkAgainstServer()
{
    QFETCH(FakeHttpServer::Reply, reply);
    QFETCH(QByteArray, path);
    QFETCH(UpdateCheckResult::Kind, kind);
    QFETCH(QString, detail);
    QFETCH(int, requests);

    FakeHttpServer server;
    QVERIFY(server.isListening());
    server.setReply("/appcast.xml", reply);
    server.setReply("/moved.xml", xmlReply(feed(item("5.0"))));

    UpdaterController::Options options;
    options.feedAddress = server.baseURL() + QString::fromLatin1(path);
    options.currentVersion = QStringLiteral("1.0");
    options.limits.timeoutMs = 1000;
    QList<UpdateCheckResult> shown;
    options.present = [&shown](const UpdateCheckResult& r) { shown << r; };
    UpdaterController updater(options);
    QVERIFY(updater.canCheckForUpdates());
    updater.checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
    const UpdateCheckResult& r = shown.first();
    QVERIFY2(r.kind == kind, qPrintable(r.error));
    if (kind == UpdateCheckResult::Kind::error)
        QVERIFY2(r.error.contains(detail), qPrintable(r.error));
    else
        QCOMPARE(r.latestVersion, detail);
    QCOMPARE(server.requests().size(), requests);
    QCOMPARE(server.requests().first().method, QByteArray("GET"));
    QVERIFY(updater.canCheckForUpdates());
}

void tst_Updater::canCheckFollowsFeedAndRunningCheck()
{
    // No feed: checks unavailable, and asking does nothing.
    UpdaterController none;
    QVERIFY(!none.canCheckForUpdates());
    QSignalSpy noneFinished(&none, &UpdaterController::checkFinished);
    none.checkForUpdates();
    QVERIFY(!none.isChecking());
    QTest::qWait(50);
    QCOMPARE(noneFinished.size(), 0);

    FakeHttpServer server;
    FakeHttpServer::Reply slowish = xmlReply(feed(item("1.0")));
    slowish.delayMs = 300;
    server.setReply("/appcast.xml", slowish);
    UpdaterController::Options options;
    options.feedAddress = server.baseURL() + QStringLiteral("/appcast.xml");
    options.currentVersion = QStringLiteral("1.0");
    int presented = 0;
    options.present = [&presented](const UpdateCheckResult&) { ++presented; };
    UpdaterController updater(options);
    QVERIFY(updater.canCheckForUpdates());
    QSignalSpy changes(&updater, &UpdaterController::canCheckForUpdatesChanged);

    // While a check runs, another cannot start (the menu item is disabled).
    updater.checkForUpdates();
    QVERIFY(!updater.canCheckForUpdates());
    updater.checkForUpdates();
    QTRY_COMPARE(presented, 1);
    QVERIFY(updater.canCheckForUpdates());
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), false);
    QCOMPARE(changes.at(1).at(0).toBool(), true);
    QCOMPARE(server.requests().size(), 1);

    // A refused address is a failed check, not a silent one; checks stay available.
    options.feedAddress = QStringLiteral("http://quenvil.example/appcast.xml");
    QList<UpdateCheckResult> shown;
    options.present = [&shown](const UpdateCheckResult& r) { shown << r; };
    UpdaterController plain(options);
    QVERIFY(plain.canCheckForUpdates());
    plain.checkForUpdates();
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, UpdateCheckResult::Kind::error);
    QVERIFY(shown.first().error.contains(QStringLiteral("https")));
    QVERIFY(plain.canCheckForUpdates());
}

void tst_Updater::feedSettingOverridesTheBuild_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<QString>("expected");

    QTest::newRow("neither") << QByteArray("{}") << "" << "";
    QTest::newRow("build only") << QByteArray("{}") << "https://a.example/f.xml" << "https://a.example/f.xml";
    QTest::newRow("setting wins") << QByteArray(R"({"updateFeedURL":"https://b.example/f.xml"})")
                                  << "https://a.example/f.xml" << "https://b.example/f.xml";
    QTest::newRow("setting without a build feed")
        << QByteArray(R"({"updateFeedURL":" https://b.example/f.xml "})") << "" << "https://b.example/f.xml";
    QTest::newRow("blank setting") << QByteArray(R"({"updateFeedURL":"  "})") << "https://a.example/f.xml"
                                   << "https://a.example/f.xml";
    QTest::newRow("setting of another type") << QByteArray(R"({"updateFeedURL":true})") << "https://a.example/f.xml"
                                             << "https://a.example/f.xml";
}

void tst_Updater::feedSettingOverridesTheBuild()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, builtIn);
    QFETCH(QString, expected);
    TestHome home;
    TestHome::writeFile(home.settingsPath(), settings);
    SettingsStore store(home.settingsPath());
    QCOMPARE(UpdaterController::configuredFeed(builtIn, store), expected);
    UpdaterController::Options options;
    options.feedAddress = UpdaterController::configuredFeed(builtIn, store);
    UpdaterController updater(options);
    QCOMPARE(updater.canCheckForUpdates(), !expected.isEmpty());
}

void tst_Updater::outcomeDialog_data()
{
    QTest::addColumn<UpdateCheckResult::Kind>("kind");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("offersPage");

    using K = UpdateCheckResult::Kind;
    QTest::newRow("up to date") << K::upToDate << "" << "You're up to date"
                                << "Quenvil 1.0 is the newest version available." << false;
    QTest::newRow("newer with a page") << K::updateAvailable << "https://q.example/2" << "A new version of Quenvil is available"
                                       << "Quenvil 2.0 is available — you have 1.0." << true;
    QTest::newRow("newer without a page") << K::updateAvailable << "" << "A new version of Quenvil is available"
                                          << "names no secure release page" << false;
    QTest::newRow("error") << K::error << "" << "Couldn't check for updates" << "<b>HTTP status 500</b>" << false;
}

void tst_Updater::outcomeDialog()
{
    QFETCH(UpdateCheckResult::Kind, kind);
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, offersPage);

    UpdateCheckResult r;
    r.kind = kind;
    r.currentVersion = QStringLiteral("1.0");
    r.latestVersion = QStringLiteral("2.0");
    r.releasePage = QUrl(page);
    r.error = QStringLiteral("<b>HTTP status 500</b>");
    QList<QUrl> opened;
    std::unique_ptr<QDialog> dialog(
        UpdaterController::makeOutcomeDialog(r, [&opened](const QUrl& url) { opened << url; }));
    auto* heading = dialog->findChild<QLabel*>(QStringLiteral("updateTitle"));
    auto* body = dialog->findChild<QLabel*>(QStringLiteral("updateText"));
    QVERIFY(heading && body);
    QCOMPARE(heading->text(), title);
    QVERIFY2(body->text().contains(text), qPrintable(body->text()));
    // Texts from the feed are never read as markup.
    QCOMPARE(body->textFormat(), Qt::PlainText);
    PillButton* open = buttonTitled(dialog.get(), QStringLiteral("Open Release Page"));
    QCOMPARE(open != nullptr, offersPage);
    for (PillButton* b : dialog->findChildren<PillButton*>())
        QCOMPARE(b->accessibleName(), b->title());
    if (open) {
        open->click();
        QCOMPARE(opened, QList<QUrl>{QUrl(page)});
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }
}

QTEST_MAIN(tst_Updater)
#include "tst_Updater.moc"
