#include "ai/AIReply.h"
#include "ai/OpenAIClient.h"
#include "model/AppState.h"

#include "FakeHttpServer.h"
#include "ReplyWaiter.h"
#include "TestHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

const QByteArray completionsPath = "/v1/chat/completions";

QByteArray choiceBody(const QByteArray& content)
{
    return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)" + content + "}}]}";
}

// A status-200 reply of exactly `size` bytes whose content is "fits": JSON padded with
// trailing white space.
QByteArray paddedReply(qsizetype size)
{
    QByteArray body = choiceBody(R"("fits")");
    body.append(QByteArray(size - body.size(), ' '));
    return body;
}

} // namespace

class tst_OpenAIClient : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void init();
    void cleanup();

    void requestShape();
    void endpointFor_data();
    void endpointFor();
    void keyOrAddressUnfitForSendingIsRefusedBeforeAnyRequest_data();
    void keyOrAddressUnfitForSendingIsRefusedBeforeAnyRequest();
    void replies_data();
    void replies();
    void sizeCeiling_data();
    void sizeCeiling();
    void redirectsAreNotFollowed_data();
    void redirectsAreNotFollowed();
    void deadline_data();
    void deadline();
    void connectionRefused();
    void abortDropsTheAnswer();

  private:
    std::optional<AIResult> ask(const QString& key = QStringLiteral("sk-test"))
    {
        return ReplyWaiter(m_client->complete(key, QStringLiteral("sys"), QStringLiteral("usr"))).wait();
    }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<OpenAIClient> m_client;
    std::unique_ptr<FakeHttpServer> m_server;
};

void tst_OpenAIClient::init()
{
    m_home = std::make_unique<TestHome>();
    AppState::Options o = m_home->storeOptions();
    o.deferSettingsWrites = false;
    m_state = std::make_unique<AppState>(o);
    m_client = std::make_unique<OpenAIClient>(*m_state);
    m_server = std::make_unique<FakeHttpServer>();
    QVERIFY(m_server->isListening());
    m_client->setBaseURL(m_server->baseURL());
}

void tst_OpenAIClient::cleanup()
{
    m_client.reset();
    m_server.reset();
    m_state.reset();
    m_home.reset();
}

void tst_OpenAIClient::requestShape()
{
    m_server->setReply("/relay/v1/chat/completions",
                       FakeHttpServer::Reply::json(200, choiceBody(R"("  Hello there.\n")")));
    m_client->setBaseURL(m_server->baseURL() + QStringLiteral("/relay/"));
    const auto r = ReplyWaiter(m_client->complete(QStringLiteral("sk-abc123"), QStringLiteral("Be brief."),
                                                  QStringLiteral("Say hello \"now\"\n")))
                       .wait();
    QCOMPARE(outcomeText(r), QStringLiteral("Hello there."));

    QCOMPARE(m_server->requests().size(), 1);
    const FakeHttpServer::Request& req = m_server->requests().first();
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.target, QByteArray("/relay/v1/chat/completions"));
    QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(req.header("Authorization"), QByteArray("Bearer sk-abc123"));
    QVERIFY(!req.hasHeader("Cookie"));

    const QJsonObject expected{
        {"model", "gpt-5.4-mini"},
        {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", "Be brief."}},
                                QJsonObject{{"role", "user"}, {"content", "Say hello \"now\"\n"}}}},
    };
    QCOMPARE(QJsonDocument::fromJson(req.body).object(), expected);
    QVERIFY(!req.body.contains('\n')); // compact
}

void tst_OpenAIClient::endpointFor_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("endpoint"); // empty: refused

    const QString path = QStringLiteral("/v1/chat/completions");
    QTest::newRow("public service") << "https://api.openai.com"
                                    << "https://api.openai.com" + path;
    QTest::newRow("trailing slash") << "https://api.openai.com/"
                                    << "https://api.openai.com" + path;
    QTest::newRow("path prefix") << " https://relay.example.org/openai/ "
                                 << "https://relay.example.org/openai" + path;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080"
                                       << "http://127.0.0.1:8080" + path;
    QTest::newRow("http to 127.x") << "http://127.3.2.1"
                                   << "http://127.3.2.1" + path;
    QTest::newRow("http to localhost") << "http://LocalHost:1234"
                                       << "http://localhost:1234" + path;
    QTest::newRow("http to ::1") << "http://[::1]:9000"
                                 << "http://[::1]:9000" + path;
    QTest::newRow("http to the service") << "http://api.openai.com"
                                         << "";
    QTest::newRow("http to the LAN") << "http://192.168.1.20:8080"
                                     << "";
    QTest::newRow("loopback look-alike name") << "http://127.0.0.1.example.com"
                                              << "";
    QTest::newRow("localhost look-alike name") << "http://localhost.example.com"
                                               << "";
    QTest::newRow("other scheme") << "ftp://api.openai.com"
                                  << "";
    QTest::newRow("no scheme") << "api.openai.com"
                               << "";
    QTest::newRow("user info") << "https://user:secret@api.openai.com"
                               << "";
    QTest::newRow("query") << "https://api.openai.com/?next=http://x"
                           << "";
    QTest::newRow("fragment") << "https://api.openai.com/#x"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_OpenAIClient::endpointFor()
{
    QFETCH(QString, base);
    QFETCH(QString, endpoint);
    const std::optional<QUrl> url = OpenAIClient::endpointFor(base);
    QCOMPARE(url ? url->toString() : QString(), endpoint);
}

void tst_OpenAIClient::keyOrAddressUnfitForSendingIsRefusedBeforeAnyRequest_data()
{
    QTest::addColumn<QString>("base"); // empty: the fake server
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    const QString keyMissing = QStringLiteral("Add an OpenAI key in Settings");
    QTest::newRow("header injection") << ""
                                      << "sk-a\r\nX-Evil: 1" << keyMissing;
    QTest::newRow("control character") << "" << QStringLiteral("sk-a\x01") << keyMissing;
    QTest::newRow("non-ASCII") << "" << QStringLiteral("sk-ä") << keyMissing;
    QTest::newRow("empty") << ""
                           << "" << keyMissing;
    QTest::newRow("plain http to another host")
        << "http://api.openai.com"
        << "sk-ok"
        << "OpenAI request failed: the service address must use https";
}

void tst_OpenAIClient::keyOrAddressUnfitForSendingIsRefusedBeforeAnyRequest()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(QString, text);
    if (!base.isEmpty())
        m_client->setBaseURL(base);
    m_server->setReply(completionsPath, FakeHttpServer::Reply::json(200, choiceBody(R"("sent")")));
    QCOMPARE(outcomeText(ask(key)), text);
    QTest::qWait(50);
    QVERIFY(m_server->requests().isEmpty());
}

void tst_OpenAIClient::replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    const QString shape = QStringLiteral("OpenAI request failed: unexpected response shape");
    QTest::newRow("content trimmed") << 200 << choiceBody(R"(" \n\tDone. \n")") << "Done.";
    QTest::newRow("later choices ignored")
        << 200 << QByteArray(R"({"choices":[{"message":{"content":"one"}},{"message":{"content":"two"}}]})")
        << "one";
    QTest::newRow("empty choices") << 200 << QByteArray(R"({"choices":[]})") << shape;
    QTest::newRow("no choices") << 200 << QByteArray(R"({"error":{"message":"x"}})") << shape;
    QTest::newRow("choices not an array")
        << 200 << QByteArray(R"({"choices":{"message":{"content":"x"}}})") << shape;
    QTest::newRow("choice not an object") << 200 << QByteArray(R"({"choices":["x"]})") << shape;
    QTest::newRow("no message") << 200 << QByteArray(R"({"choices":[{"text":"x"}]})") << shape;
    QTest::newRow("content null") << 200 << choiceBody("null") << shape;
    QTest::newRow("content a number") << 200 << choiceBody("42") << shape;
    QTest::newRow("top level array") << 200 << QByteArray("[]") << shape;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                              << "The AI reply is not valid JSON: illegal value";

    const QByteArray error401 =
        R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})";
    QTest::newRow("401 with JSON body")
        << 401 << error401 << "OpenAI request failed: HTTP 401 " + QString(error401);
    QTest::newRow("500 empty body") << 500 << QByteArray() << "OpenAI request failed: HTTP 500 ";
    QTest::newRow("long body cut at 300 bytes")
        << 429 << QByteArray(400, 'r') << "OpenAI request failed: HTTP 429 " + QString(300, 'r');
    // "é" is two bytes, "€" three: a character the cut splits goes as a whole.
    QTest::newRow("cut inside a 2-byte character") << 401 << QByteArray(299, 'a') + "\xC3\xA9tail"
                                                   << "OpenAI request failed: HTTP 401 " + QString(299, 'a');
    QTest::newRow("cut inside a 3-byte character") << 401 << QByteArray(298, 'a') + "\xE2\x82\xACtail"
                                                   << "OpenAI request failed: HTTP 401 " + QString(298, 'a');
    QTest::newRow("character ending at byte 300")
        << 401 << QByteArray(298, 'a') + "\xC3\xA9tail"
        << "OpenAI request failed: HTTP 401 " + QString(298, 'a') + QStringLiteral("é");
    QTest::newRow("not UTF-8") << 502 << QByteArray("bad \xFF\xFE bytes")
                               << "OpenAI request failed: HTTP 502 ";
}

void tst_OpenAIClient::replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    m_server->setReply(completionsPath, FakeHttpServer::Reply::json(status, body));
    QCOMPARE(outcomeText(ask()), text);
}

void tst_OpenAIClient::sizeCeiling_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("text");

    const qsizetype cap = 2 * 1024 * 1024;
    const QString tooLarge = QStringLiteral("OpenAI response exceeded the 2 MB safety limit");
    QTest::newRow("200, 2 MiB") << 200 << cap << false << "fits";
    QTest::newRow("200, 2 MiB + 1") << 200 << cap + 1 << false << tooLarge;
    QTest::newRow("200 chunked, 2 MiB") << 200 << cap << true << "fits";
    QTest::newRow("200 chunked, 2 MiB + 1") << 200 << cap + 1 << true << tooLarge;
    QTest::newRow("200, 8 MiB") << 200 << 4 * cap << false << tooLarge;
    QTest::newRow("500, 2 MiB") << 500 << cap << false
                                << "OpenAI request failed: HTTP 500 " + QString(300, 'e');
    QTest::newRow("500, 2 MiB + 1") << 500 << cap + 1 << false << tooLarge;
}

void tst_OpenAIClient::sizeCeiling()
{
    QFETCH(int, status);
    QFETCH(qsizetype, size);
    QFETCH(bool, chunked);
    QFETCH(QString, text);
    FakeHttpServer::Reply reply =
        FakeHttpServer::Reply::json(status, status == 200 ? paddedReply(size) : QByteArray(size, 'e'));
    reply.chunked = chunked;
    reply.pieceBytes = chunked ? 100'000 : 0;
    m_server->setReply(completionsPath, reply);
    QCOMPARE(outcomeText(ask()), text);
}

void tst_OpenAIClient::redirectsAreNotFollowed_data()
{
    QTest::addColumn<int>("status");
    for (int s : {301, 302, 303, 307, 308})
        QTest::addRow("%d", s) << s;
}

void tst_OpenAIClient::redirectsAreNotFollowed()
{
    QFETCH(int, status);
    FakeHttpServer elsewhere;
    elsewhere.setReply(completionsPath, FakeHttpServer::Reply::json(200, choiceBody(R"("leaked")")));
    m_server->setReply(completionsPath, FakeHttpServer::Reply::redirect(
                                            status, (elsewhere.baseURL() + completionsPath).toUtf8()));

    QCOMPARE(outcomeText(ask()), QStringLiteral("OpenAI request failed: HTTP %1 moved").arg(status));
    QTest::qWait(100);
    QVERIFY(elsewhere.requests().isEmpty());
}

void tst_OpenAIClient::deadline_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("pieceDelayMs");
    QTest::addColumn<bool>("neverAnswer");
    QTest::addColumn<QString>("text");

    const QString timedOut = QStringLiteral("The AI request timed out");
    QTest::newRow("no answer") << 0 << 0 << true << timedOut;
    QTest::newRow("headers too late") << 2000 << 0 << false << timedOut;
    QTest::newRow("body trickles past the deadline") << 0 << 150 << false << timedOut;
    QTest::newRow("slow but in time") << 100 << 20 << false << "slow";
}

void tst_OpenAIClient::deadline()
{
    QFETCH(int, delayMs);
    QFETCH(int, pieceDelayMs);
    QFETCH(bool, neverAnswer);
    QFETCH(QString, text);
    m_client->setTimeoutMs(800);
    FakeHttpServer::Reply reply = FakeHttpServer::Reply::json(200, choiceBody(R"("slow")"));
    reply.delayMs = delayMs;
    reply.neverAnswer = neverAnswer;
    reply.pieceBytes = 10; // ~7 pieces
    reply.pieceDelayMs = pieceDelayMs;
    m_server->setReply(completionsPath, reply);
    QCOMPARE(outcomeText(ask()), text);
}

void tst_OpenAIClient::connectionRefused()
{
    m_client->setBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
    const auto r = ask();
    QVERIFY(r && !r->ok());
    QCOMPARE(r->error->code(), AIServiceError::Code::network);
    QVERIFY(!r->error->description().isEmpty());
}

void tst_OpenAIClient::abortDropsTheAnswer()
{
    FakeHttpServer::Reply reply = FakeHttpServer::Reply::json(200, choiceBody(R"("late")"));
    reply.delayMs = 200;
    m_server->setReply(completionsPath, reply);
    QPointer<AIReply> pending =
        m_client->complete(QStringLiteral("sk-x"), QStringLiteral("s"), QStringLiteral("u"));
    ReplyWaiter waiter(pending);
    QVERIFY(m_server->waitForRequests(1));
    pending->abort();
    QTest::qWait(400);
    QVERIFY(!waiter.answered());
    QVERIFY(pending.isNull());
}

QTEST_GUILESS_MAIN(tst_OpenAIClient)
#include "tst_OpenAIClient.moc"
