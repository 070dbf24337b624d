// corvaned's web map on real sockets: the login and its cookie, the shared throttle, and the
// WebSocket viewers, which see only channels their account is in now.
#include "CorvaneTestServer.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

namespace {

// Listens on port 0 so the system picks a free loopback port, reads it back, and lets the probe
// close it on return so the server can bind that port next.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Status stays 0 when the reply carries no HTTP status, for example when Request gave up waiting
// after 15 seconds.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray cookie; // the Set-Cookie header as sent
    QList<QNetworkReply::RawHeaderPair> headers;
};

// A browser's view of the web map: HTTP requests with the session cookie, and viewers.
class Browser {
public:
    // base serves both as the prefix of every request URL and as the Origin header, so the server
    // sees each request as coming from its own page.
    explicit Browser(quint16 port) : base(QStringLiteral("http://127.0.0.1:%1").arg(port)) {}

    // Sends any method with the same-site Origin and, once a login has succeeded, the session
    // cookie, then blocks until the reply finishes or 15 seconds pass. The form Content-Type goes
    // out even on GET, where the body is empty.
    HttpAnswer Request(const QByteArray& method, const QString& path, const QByteArray& body = {}) {
        QNetworkRequest request(QUrl(base + path));
        request.setRawHeader("Origin", base.toLatin1());
        if (!cookie.isEmpty())
            request.setRawHeader("Cookie", cookie);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = network.sendCustomRequest(request, method, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A reply that is already finished would leave the spy waiting the full 15 seconds for a
        // signal that has already gone out.
        if (!reply->isFinished())
            finished.wait(15000);
        HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          reply->readAll(), reply->rawHeader("Set-Cookie"), reply->rawHeaderPairs()};
        // The reply belongs to the manager; deleteLater frees it on the next event loop turn,
        // after its data has been copied into answer.
        reply->deleteLater();
        return answer;
    }

    // Posts the URL-encoded form to /login. Only a 200 replaces the stored cookie, so a refused
    // login keeps any earlier session.
    HttpAnswer Login(const QByteArray& account, const QByteArray& password) {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("account"), QString::fromUtf8(account));
        form.addQueryItem(QStringLiteral("password"), QString::fromUtf8(password));
        HttpAnswer answer =
            Request("POST", QStringLiteral("/login"), form.toString(QUrl::FullyEncoded).toLatin1());
        if (answer.status == 200)
            cookie = answer.cookie.split(';').first();
        return answer;
    }

    // Public because tests build requests by hand from it.
    QString base;
    QByteArray cookie; // name=value
    QNetworkAccessManager network;
};

// One WebSocket viewer with every message it received.
class Viewer {
public:
    // A null origin, which is the default and also what an explicit {} gives, means the page's own
    // base. The message handler is connected before open so no early frame is lost, and the cookie
    // rides on the upgrade request.
    Viewer(const Browser& browser, const QString& origin = {}, const QString& path = QStringLiteral("/live"))
        : socket(origin.isNull() ? browser.base : origin) {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray& message) {
            // A frame that is not a JSON object is stored here as an empty object; raw keeps its
            // bytes either way.
            messages.append(QJsonDocument::fromJson(message).object());
            raw.append(message);
        });
        QNetworkRequest request(
            QUrl(QString(browser.base).replace(QLatin1String("http"), QLatin1String("ws")) + path));
        if (!browser.cookie.isEmpty())
            request.setRawHeader("Cookie", browser.cookie);
        socket.open(request);
    }

    // The first message of that type (and channel, when given) after those already taken.
    QJsonObject Next(const QString& type, int timeoutMs = 10000) {
        // Stays empty on timeout; callers test isEmpty to tell a missing message from a found one.
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                // Frames of other types that are passed over are consumed too, so callers must ask
                // for types in the order the server sends them, for example hello before channels.
                for (; taken < messages.size(); ++taken) {
                    if (messages[taken].value(QStringLiteral("type")).toString() == type) {
                        // The post-increment moves taken past the match, so the next call starts
                        // after it.
                        found = messages[taken++];
                        return true;
                    }
                }
                // Returning false lets qWaitFor run the event loop and look again at frames that
                // arrive later.
                return false;
            },
            timeoutMs);
        return found;
    }

    // Waits up to 10 seconds for the handshake, then sends {"watch": channel} as a text frame.
    void Watch(const QString& channel) {
        (void)QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("watch"), channel}}).toJson()));
    }

    // The close code once the server has closed the socket, or -1.
    int ClosedWith(int timeoutMs = 10000) {
        (void)QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; },
                              timeoutMs);
        // -1 means the socket was still open when the wait ended.
        return socket.state() == QAbstractSocket::UnconnectedState ? socket.closeCode() : -1;
    }

    // Holds the socket alongside the Viewer's other fields.
    QWebSocket socket;
    // Parsed frames in arrival order, indexed by taken.
    QList<QJsonObject> messages;
    // Unparsed bytes, used to prove that a name or coordinate never reached this viewer in any
    // frame.
    QList<QByteArray> raw;
    // Index of the first frame Next has not yet examined.
    qsizetype taken = 0;
};

} // namespace

// Each test function runs against its own server and web port, made in init and dropped in
// cleanup.
class WebMapTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function.
    void init();
    // Runs after every test function.
    void cleanup();
    // Checks the page headers, the cookie attributes, logout and the Origin check on login.
    void loginSetsAStrictSessionCookie();
    // Checks that wrong web passwords lock out the chat login as well.
    void wrongPasswordsMeetTheChatsThrottle();
    // Checks that a viewer gets snapshots and updates only for channels its account is in.
    void viewerSeesOnlyItsOwnChannels();
    // Checks the refusals for no login, another origin and a wrong path.
    void viewerWithoutLoginOrFromElsewhereIsRefused();
    // Checks that a kick closes only the viewer of that channel.
    void kickedMemberSeesNothingMore();
    // Checks that a cached snapshot does not hide a later move.
    void viewerOpeningLaterSeesTheLatestPlaces();
    // Supplies the bad frames and the close code each one should bring.
    void badFramesCloseTheViewer_data();
    // Runs once for each row of the data function.
    void badFramesCloseTheViewer();
    // Checks that bad raw HTTP and dropped logins leave the server answering.
    void oversizedRequestsLeaveTheServerServing();
    // Checks that tiles need a login and are cut from the right picture.
    void mapPackTilesForLoggedInViewers();

private:
    // A chat client logged in as account with that nick, in the channels given.
    std::unique_ptr<RawCorvaneClient> Member(const QByteArray& account, const QList<QByteArray>& channels);

    // Replaced wholesale by mapPackTilesForLoggedInViewers, which needs extra start options; the
    // server built in init is destroyed then.
    std::unique_ptr<CorvaneTestServer> server;
    // Set by FreePort before each start.
    quint16 webPort = 0;
};

// The server is told which web port to use, then the test polls a plain TCP connect every 200 ms
// for up to 10 seconds, since Start returning does not mean the web listener is up yet.
void WebMapTest::init() {
    server = std::make_unique<CorvaneTestServer>();
    webPort = FreePort();
    QVERIFY(server->Start({"--web-port", QString::number(webPort)}));
    // The web map listens just after the chat port.
    QTcpSocket probe;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // abort resets the probe after a failed attempt so connectToHost can start over.
            probe.abort();
            probe.connectToHost(QHostAddress::LocalHost, webPort);
            return probe.waitForConnected(200);
        },
        10000));
}

// Resetting the pointer shuts the server down before the next init builds a new one.
void WebMapTest::cleanup() {
    server.reset();
}

// Nick is the account in upper case and the password is "secret-" plus the account, which is what
// the tests log in with. Returns nullptr when connecting or creating the account fails.
std::unique_ptr<RawCorvaneClient> WebMapTest::Member(const QByteArray& account,
                                                     const QList<QByteArray>& channels) {
    auto client = std::make_unique<RawCorvaneClient>();
    if (!client->Connect(server->Port()) ||
        !client->CreateAccount(account, account.toUpper(), "secret-" + account))
        return nullptr;
    for (const QByteArray& channel : channels) {
        // Each join waits for its "$join" before the next, so channels are joined in the order
        // given and callers can rely on that order, such as who joins a channel first.
        client->Send("/join " + channel);
        client->WaitFor("$join");
    }
    // Sync before returning means the server has handled the joins before the test goes on.
    client->Sync();
    return client;
}

void WebMapTest::loginSetsAStrictSessionCookie() {
    auto alice = Member("alice", {});
    QVERIFY(alice);
    Browser browser(webPort);

    const HttpAnswer page = browser.Request("GET", QStringLiteral("/"));
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("map.js"));
    // Matches the header name exactly as sent, in this case.
    const auto csp = std::find_if(page.headers.begin(), page.headers.end(), [](const auto& header) {
        return header.first == "Content-Security-Policy";
    });
    QVERIFY(csp != page.headers.end());
    QVERIFY(csp->second.contains("default-src 'none'"));
    QVERIFY(!csp->second.contains("unsafe-inline"));

    // Without a cookie the session query is refused.
    QCOMPARE(browser.Request("GET", QStringLiteral("/session")).status, 401);
    // A wrong password and an unknown account must get the same 401 with no cookie.
    for (const auto& [account, password] :
         {std::pair<QByteArray, QByteArray>{"alice", "wrong"}, {"nobody", "x"}}) {
        const HttpAnswer refused = browser.Login(account, password);
        QCOMPARE(refused.status, 401);
        QVERIFY(refused.cookie.isEmpty());
    }

    const HttpAnswer accepted = browser.Login("alice", "secret-alice");
    QCOMPARE(accepted.status, 200);
    const QList<QByteArray> attributes = accepted.cookie.split(';');
    QVERIFY(attributes.first().startsWith("corvane_session="));
    // The name and equals sign take 16 characters, so this asks for a token value of at least 25.
    QVERIFY(attributes.first().size() > 40); // a long random token
    QVERIFY(accepted.cookie.contains("; HttpOnly"));
    QVERIFY(accepted.cookie.contains("; SameSite=Strict"));
    // 43200 seconds is 12 hours.
    QVERIFY(accepted.cookie.contains("; Max-Age=43200"));
    QVERIFY(!accepted.cookie.contains("Secure")); // plain HTTP on loopback

    const HttpAnswer session = browser.Request("GET", QStringLiteral("/session"));
    QCOMPARE(session.status, 200);
    QCOMPARE(QJsonDocument::fromJson(session.body).object().value("account").toString(),
             QStringLiteral("alice"));

    // A viewer of the session is closed when it logs out, and the cookie no longer counts.
    Viewer viewer(browser);
    // hello shows the upgrade was accepted with this cookie before logout is tried.
    QVERIFY(!viewer.Next(QStringLiteral("hello")).isEmpty());
    QCOMPARE(browser.Request("POST", QStringLiteral("/logout")).status, 200);
    // Logout brings the same 4001 close that a viewer with no login gets.
    QCOMPARE(viewer.ClosedWith(), 4001);
    QCOMPARE(browser.Request("GET", QStringLiteral("/session")).status, 401);

    // A login from another site's page is refused.
    Browser forged(webPort);
    forged.base = QStringLiteral("http://127.0.0.1:%1").arg(webPort);
    // Built by hand because Request would set the Origin to the server's own base.
    QNetworkRequest request(QUrl(forged.base + QStringLiteral("/login")));
    request.setRawHeader("Origin", "http://evil.example");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // Correct credentials, so the 403 can only come from the Origin.
    QNetworkReply* reply = forged.network.post(request, QByteArray("account=alice&password=secret-alice"));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
    QVERIFY(reply->rawHeader("Set-Cookie").isEmpty());
    reply->deleteLater();
}

void WebMapTest::wrongPasswordsMeetTheChatsThrottle() {
    auto alice = Member("alice", {});
    QVERIFY(alice);
    Browser browser(webPort);
    // Five free failures per address, then each one locks the address for a while.
    int status = 0;
    HttpAnswer answer;
    // Up to eight tries, ending at the first 429, so the test does not depend on the exact attempt
    // that trips the lock.
    for (int attempt = 0; attempt < 8 && status != 429; ++attempt) {
        answer = browser.Login("alice", "guess");
        status = answer.status;
    }
    QCOMPARE(status, 429);
    QVERIFY(QJsonDocument::fromJson(answer.body).object().value("error").toString().contains("try again in"));
    // Even the right password waits, and so does the chat login from the same address.
    QCOMPARE(browser.Login("alice", "secret-alice").status, 429);
    RawCorvaneClient chat;
    QVERIFY(chat.Connect(server->Port()));
    // The chat login comes from the same loopback address, which shows the count is shared between
    // web and chat.
    QVERIFY(chat.AnswerLogin("alice", "secret-alice"));
    const std::optional<QByteArray> refusal = chat.WaitFor("$serror");
    QVERIFY(refusal);
    QVERIFY(refusal->contains("Too many wrong passwords"));
}

void WebMapTest::viewerSeesOnlyItsOwnChannels() {
    auto alice = Member("alice", {"#ours"});
    auto bob = Member("bob", {"#ours"});
    auto carol = Member("carol", {"#theirs"});
    QVERIFY(alice && bob && carol);
    bob->Send("/pos 1400 1700 0");
    carol->Send("/pos 3000 3000 0");
    // Sync makes sure both positions are stored before the viewer opens.
    bob->Sync();
    carol->Sync();

    Browser browser(webPort);
    QCOMPARE(browser.Login("alice", "secret-alice").status, 200);
    Viewer viewer(browser);
    QVERIFY(!viewer.Next(QStringLiteral("hello")).isEmpty());
    const QJsonObject channels = viewer.Next(QStringLiteral("channels"));
    // ALICE is the nick that Member derived from the account name.
    QCOMPARE(channels.value("nick").toString(), QStringLiteral("ALICE"));
    QCOMPARE(channels.value("channels").toArray(), QJsonArray{QStringLiteral("#ours")});

    viewer.Watch(QStringLiteral("#ours"));
    const QJsonObject snapshot = viewer.Next(QStringLiteral("snapshot"));
    QCOMPARE(snapshot.value("channel").toString(), QStringLiteral("#ours"));
    const QJsonArray members = snapshot.value("members").toArray();
    // Alice and bob only; members[1] is taken to be bob, the second to join.
    QCOMPARE(members.size(), 2);
    const QJsonObject bobEntry = members[1].toObject();
    QCOMPARE(bobEntry.value("nick").toString(), QStringLiteral("BOB"));
    // With three numbers given, /pos leaves the last two slots at 1 and 0.
    QCOMPARE(bobEntry.value("pos").toArray(), (QJsonArray{1400, 1700, 0, 1, 0})); // x, y, z, shard, facet

    // A move arrives as an update, with the earlier place in the trail of the next snapshot.
    bob->Send("/pos 1410 1705 0 2");
    // last() is used because one update can carry several events.
    const QJsonObject update = viewer.Next(QStringLiteral("update"));
    // The fourth /pos number lands in the last slot, the one the snapshot calls facet, while shard
    // stays 1.
    QCOMPARE(update.value("events").toArray().last().toArray(),
             (QJsonArray{QStringLiteral("pos"), QStringLiteral("BOB"), 1410, 1705, 0, 1, 2}));

    // Joining a channel in the chat lists it; asking for one the account is not in closes the
    // viewer without a word of the channel.
    alice->Send("/join #new");
    // The list keeps join order, with #new after #ours.
    QCOMPARE(viewer.Next(QStringLiteral("channels")).value("channels").toArray(),
             (QJsonArray{QStringLiteral("#ours"), QStringLiteral("#new")}));
    viewer.Watch(QStringLiteral("#theirs"));
    QCOMPARE(viewer.ClosedWith(), 4003);
    // CAROL and 3000 are carol's nick and coordinates, so no frame, even before the close, may
    // mention the other channel.
    for (const QByteArray& message : viewer.raw)
        QVERIFY2(!message.contains("CAROL") && !message.contains("3000"), message.constData());
}

void WebMapTest::viewerWithoutLoginOrFromElsewhereIsRefused() {
    auto alice = Member("alice", {"#ours"});
    QVERIFY(alice);
    Browser anonymous(webPort);
    Viewer stranger(anonymous);
    // With no cookie the server closes at once with 4001 and sends nothing.
    QCOMPARE(stranger.ClosedWith(), 4001);
    QVERIFY(stranger.messages.isEmpty());

    Browser browser(webPort);
    QCOMPARE(browser.Login("alice", "secret-alice").status, 200);
    Viewer otherSite(browser, QStringLiteral("http://evil.example"));
    // A valid cookie does not help when the Origin is foreign: this close is a policy violation.
    QCOMPARE(otherSite.ClosedWith(), int(QWebSocketProtocol::CloseCodePolicyViolated));
    QVERIFY(otherSite.messages.isEmpty());
    Viewer wrongPath(browser, {}, QStringLiteral("/elsewhere"));
    // Any close code will do; only that the socket is closed and got no frames.
    QVERIFY(wrongPath.ClosedWith() != -1);
    QVERIFY(wrongPath.messages.isEmpty());
}

void WebMapTest::kickedMemberSeesNothingMore() {
    auto bob = Member("bob", {"#ours"}); // first in: the channel's operator
    auto alice = Member("alice", {"#ours", "#other"});
    QVERIFY(alice && bob);
    Browser browser(webPort);
    QCOMPARE(browser.Login("alice", "secret-alice").status, 200);
    Viewer watching(browser);
    // Two viewers on one session, each watching a different channel.
    Viewer elsewhere(browser);
    watching.Watch(QStringLiteral("#ours"));
    elsewhere.Watch(QStringLiteral("#other"));
    QVERIFY(!watching.Next(QStringLiteral("snapshot")).isEmpty());
    QVERIFY(!elsewhere.Next(QStringLiteral("snapshot")).isEmpty());

    bob->Send("/kick #ours ALICE go away");
    QCOMPARE(watching.ClosedWith(), 4003);
    // The close reason names the channel the viewer lost.
    QVERIFY(watching.socket.closeReason().contains("#ours"));
    // The viewer of the other channel stays, and learns that the list has changed.
    QCOMPARE(elsewhere.Next(QStringLiteral("channels")).value("channels").toArray(),
             QJsonArray{QStringLiteral("#other")});
    QCOMPARE(elsewhere.socket.state(), QAbstractSocket::ConnectedState);
    // Counts frames seen so far, so any frame after the kick would show up as growth.
    const qsizetype seen = watching.raw.size();
    bob->Send("/pos 2000 2000 0");
    bob->Sync();
    QTest::qWait(1200); // two flushes
    QCOMPARE(watching.raw.size(), seen);

    // Watching it again is refused too.
    Viewer again(browser);
    again.Watch(QStringLiteral("#ours"));
    QCOMPARE(again.ClosedWith(), 4003);
    for (const QByteArray& message : again.raw)
        QVERIFY(!message.contains("BOB"));
}

void WebMapTest::viewerOpeningLaterSeesTheLatestPlaces() {
    auto alice = Member("alice", {"#ours"});
    auto bob = Member("bob", {"#ours"});
    QVERIFY(alice && bob);
    bob->Send("/pos 1400 1700 0");
    bob->Sync();
    Browser browser(webPort);
    QCOMPARE(browser.Login("alice", "secret-alice").status, 200);
    // A channel's snapshot serves the viewers who open it before the next update; a move made
    // while nobody watched must not be lost to the next one (all within one update's time).
    Viewer first(browser);
    Viewer second(browser);
    QVERIFY(!second.Next(QStringLiteral("channels")).isEmpty());
    first.Watch(QStringLiteral("#ours"));
    QVERIFY(!first.Next(QStringLiteral("snapshot")).isEmpty());
    first.socket.close();
    // Gives the server time to let the first viewer go before bob moves, so the move happens while
    // nobody watches.
    QTest::qWait(50); // for the server to let the first viewer go
    bob->Send("/pos 1500 1800 0");
    bob->Sync();
    second.Watch(QStringLiteral("#ours"));
    const QJsonArray members = second.Next(QStringLiteral("snapshot")).value("members").toArray();
    QCOMPARE(members.size(), 2);
    const QJsonArray place = members[1].toObject().value("pos").toArray();
    QPoint seen(place[0].toInt(), place[1].toInt());
    // If the snapshot shows the old 1400, the next update must bring the move; either way the
    // place seen must end at 1500, 1800.
    if (seen.x() != 1500) { // a stale snapshot is only right when the next update corrects it
        const QJsonArray last = second.Next(QStringLiteral("update")).value("events").toArray().last().toArray();
        // Event layout: "pos", nick, x, y, and then the rest, so indexes 2 and 3 are x and y.
        seen = {last[2].toInt(), last[3].toInt()}; // "pos", nick, x, y, …
    }
    QCOMPARE(seen, QPoint(1500, 1800));
}

void WebMapTest::badFramesCloseTheViewer_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("closeCode");
    QTest::newRow("not JSON") << QByteArray("hello?") << 1
                              << int(QWebSocketProtocol::CloseCodePolicyViolated);
    QTest::newRow("unknown request") << QByteArray(R"({"say":"hi"})") << 1
                                     << int(QWebSocketProtocol::CloseCodePolicyViolated);
    // About 4010 bytes in one frame must bring the too-much-data code rather than a policy close.
    QTest::newRow("oversized") << QByteArray(R"({"watch":")") + QByteArray(4000, 'x') + "\"}" << 1
                               << int(QWebSocketProtocol::CloseCodeTooMuchData);
    // Sixty valid watch requests in a row count as a flood.
    QTest::newRow("flood") << QByteArray(R"({"watch":"#ours"})") << 60
                           << int(QWebSocketProtocol::CloseCodePolicyViolated);
}

void WebMapTest::badFramesCloseTheViewer() {
    QFETCH(QByteArray, message);
    QFETCH(int, repeat);
    QFETCH(int, closeCode);
    auto alice = Member("alice", {"#ours"});
    QVERIFY(alice);
    Browser browser(webPort);
    QCOMPARE(browser.Login("alice", "secret-alice").status, 200);
    Viewer viewer(browser);
    // Waiting for the channel list makes sure the viewer is set up before the bad frames go out.
    QVERIFY(!viewer.Next(QStringLiteral("channels")).isEmpty());
    for (int i = 0; i < repeat; ++i)
        viewer.socket.sendTextMessage(QString::fromUtf8(message));
    QCOMPARE(viewer.ClosedWith(), closeCode);
    // The server goes on serving.
    QCOMPARE(browser.Request("GET", QStringLiteral("/session")).status, 200);
}

void WebMapTest::oversizedRequestsLeaveTheServerServing() {
    // Not HTTP; a declared 100000000-byte body with only 200000 sent; a 300000-byte header; and
    // raw binary bytes.
    const QList<QByteArray> attacks = {
        "GARBAGE\r\n\r\n",
        "POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n" + QByteArray(200000, 'a'),
        "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + QByteArray(300000, 'b') + "\r\n\r\n",
        QByteArray("\0\0\0\xff\xfe", 5),
    };
    for (const QByteArray& attack : attacks) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, webPort);
        QVERIFY(socket.waitForConnected(5000));
        socket.write(attack);
        socket.waitForBytesWritten(2000);
        // Reads whatever came back within half a second; silence or an error both pass, only a 200
        // fails.
        socket.waitForReadyRead(500);
        QVERIFY(!socket.readAll().startsWith("HTTP/1.1 200"));
    }
    // A request that never ends holds its connection only until it has been idle for a while.
    QTcpSocket stalled;
    stalled.connectToHost(QHostAddress::LocalHost, webPort);
    QVERIFY(stalled.waitForConnected(5000));
    // Declares far more body than it ever sends, then goes quiet, so the server must drop it for
    // idling rather than wait for the rest.
    stalled.write("POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n" +
                  QByteArray(50000, 'a'));
    QVERIFY(QTest::qWaitFor([&] { return stalled.state() == QAbstractSocket::UnconnectedState; }, 90000));

    // Logins whose browser is gone before the password is checked are answered to no one.
    auto alice = Member("alice", {});
    QVERIFY(alice);
    const QByteArray body = "account=alice&password=secret-alice";
    // Twenty correct logins, each connection aborted right after writing, so the password checks
    // finish with no socket left to answer.
    for (int i = 0; i < 20; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, webPort);
        QVERIFY(socket.waitForConnected(5000));
        socket.write("POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\n\r\n" + body);
        socket.waitForBytesWritten(2000);
        socket.abort();
    }
    Browser browser(webPort);
    // The page and a real login still succeed after all of the above.
    QCOMPARE(browser.Request("GET", QStringLiteral("/")).status, 200);
    QCOMPARE(browser.Login("alice", "secret-alice").status, 200);
}

void WebMapTest::mapPackTilesForLoggedInViewers() {
    // A map pack of four 8-bit pictures: the 8:1 one blue, the others red; 2:1 is missing.
    QTemporaryDir pack;
    // Three pictures, for divisors 1, 4 and 8; none is written for 2.
    for (const auto& [divisor, name] : {std::pair{1, "vellum.bmp"}, {4, "vellum4.bmp"}, {8, "vellum8.bmp"}}) {
        QImage picture(6144 / divisor, 4096 / divisor, QImage::Format_Indexed8);
        picture.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 200)});
        // Index 1 of the color table is blue and goes only into the 8:1 picture; the others are
        // filled with index 0, red.
        picture.fill(divisor == 8 ? 1 : 0);
        QVERIFY(picture.save(pack.filePath(QLatin1String(name)), "BMP"));
    }
    server = std::make_unique<CorvaneTestServer>();
    webPort = FreePort();
    QVERIFY(server->Start({"--web-port", QString::number(webPort), "--web-map-pack", pack.path()}));
    auto alice = Member("alice", {});
    QVERIFY(alice);
    Browser browser(webPort);
    // Polls the page for up to 20 seconds, since loading the pack can delay the web listener.
    QVERIFY(
        QTest::qWaitFor([&] { return browser.Request("GET", QStringLiteral("/")).status == 200; }, 20000));
    // Tiles are refused before login, as 401.
    QCOMPARE(browser.Request("GET", QStringLiteral("/tiles/8-0-0")).status, 401);
    QCOMPARE(browser.Login("alice", "secret-alice").status, 200);

    // The 8:1 picture is 768 by 512, which is three columns by two rows of 256-pixel tiles, so
    // 8-2-1 is the last tile; its blue pixel shows it came from vellum8.
    const HttpAnswer tile = browser.Request("GET", QStringLiteral("/tiles/8-2-1"));
    QCOMPARE(tile.status, 200);
    const QImage image = QImage::fromData(tile.body, "PNG");
    QCOMPARE(image.size(), QSize(256, 256));
    QCOMPARE(image.pixel(100, 100), qRgb(0, 0, 200));
    // 8-3-0 lies past the third column, 2-0-0 has no picture, and the parent-path request must not
    // reach any file.
    for (const char* missing : {"/tiles/8-3-0", "/tiles/2-0-0", "/tiles/../etc"})
        QVERIFY(browser.Request("GET", QString::fromLatin1(missing)).status >= 400);

    Viewer viewer(browser);
    const QJsonObject hello = viewer.Next(QStringLiteral("hello"));
    // hello lists exactly the divisors whose pictures were found.
    QCOMPARE(hello.value("tiles").toObject().value("divisors").toArray(), (QJsonArray{1, 4, 8}));
}

QTEST_GUILESS_MAIN(WebMapTest)
#include "tst_webmap.moc"
