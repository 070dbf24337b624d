/*
 * Serves the web map over one listener. Routes give the page files, login, logout, a session probe
 * and tiles. A /live WebSocket upgrade is handed to WebViewers. The constructor sets the routes,
 * then Listen loads the tiles, creates a BoundedListener (plain or TLS) and binds the QHttpServer
 * to it. The BoundedListener caps unread request bytes and closes idle HTTP connections. Login
 * hands the password check to Server and answers through a deferred responder. Sessions and
 * viewers share a session key: the SHA-256 of the cookie's token.
 */
#include "WebMapServer.h"

#include "DirectTcpSocket.h"
#include "LoginGuard.h"
#include "Server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace {

// Bytes of a request (head and body) that a connection may have unread; a larger request
// stalls and is never answered.
constexpr qint64 kMaxRequestBytes = 16 * 1024;
// An HTTP connection on which nothing moved for so long is closed (WebSockets answer pings).
constexpr qint64 kIdleMs = 30 * 1000;
// SessionKey looks for this name in the Cookie header, and logout clears the cookie by resending
// it empty with Max-Age=0.
constexpr char kCookieName[] = "corvane_session";
constexpr char kLivePath[] = "/live";

using Headers = QList<std::pair<QByteArray, QByteArray>>;
using Status = QHttpServerResponder::StatusCode;

// Sent with every answer: the page runs only its own script and style, loads nothing from
// elsewhere, and cannot be framed.
const Headers kSafetyHeaders = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
     "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

// Listens like its base, bounds what each connection may buffer unread, and closes HTTP
// connections that stay idle (keep-alive ones, and requests too large ever to be read whole).
template <typename Base> class BoundedListener : public Base {
public:
    // The sweep runs every 5 s (30000/6), so an idle connection is closed between 30 and 35 s
    // after its last activity.
    explicit BoundedListener(QObject* parent) : Base(parent) {
        clock.start();
        sweep.setInterval(kIdleMs / 6);
        QObject::connect(&sweep, &QTimer::timeout, this, [this] { CloseIdle(); });
        sweep.start();
    }

    // Plain connections write straight to the kernel; TLS ones keep their base's sockets.
    void incomingConnection(qintptr descriptor) override {
        // Only the QTcpServer instantiation compiles this branch. The QSslServer one keeps its own
        // encrypting sockets, which must not write past TLS.
        if constexpr (std::is_same_v<Base, QTcpServer>) {
            auto* socket = new DirectTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
            // The socket is queued where Base::nextPendingConnection finds it, so the override
            // below still applies the limits to it.
            this->addPendingConnection(socket);
        } else {
            Base::incomingConnection(descriptor);
        }
    }

    QTcpSocket* nextPendingConnection() override {
        QTcpSocket* socket = Base::nextPendingConnection();
        if (!socket)
            return nullptr;
        // Once 16 KiB sit unread, the socket stops reading from the kernel. An oversized request
        // then makes no progress, fires no readyRead, and is closed by the idle sweep.
        socket->setReadBufferSize(kMaxRequestBytes);
        // The QPointer turns null if the socket is deleted elsewhere, and both the sweep and
        // Upgraded drop such entries.
        watched.insert(socket, {socket, clock.elapsed()});
        // The entry is looked up again each time, because Upgraded may have removed it while the
        // socket lives on.
        const auto active = [this, socket] {
            if (const auto found = watched.find(socket); found != watched.end())
                found->lastActive = clock.elapsed();
        };
        QObject::connect(socket, &QIODevice::readyRead, this, active);
        QObject::connect(socket, &QIODevice::bytesWritten, this, active);
        return socket;
    }

    // A WebSocket keeps its connection: its pings and messages show that it lives.
    void Upgraded(const QHostAddress& address, quint16 port) {
        // The upgraded QWebSocket is a different object from the watched QTcpSocket, so the match
        // uses the peer address and port. Disconnecting this listener's slots stops them from
        // refreshing an entry that is gone.
        watched.removeIf([&](const auto& entry) {
            QTcpSocket* socket = entry.value().socket;
            if (!socket)
                return true;
            if (socket->peerPort() != port || socket->peerAddress() != address)
                return false;
            QObject::disconnect(socket, nullptr, this, nullptr);
            return true;
        });
    }

private:
    struct Watched {
        QPointer<QTcpSocket> socket;
        qint64 lastActive = 0;
    };

    // Example: last active at 10000 ms, now 45000 ms: 35000 > 30000, so the socket is aborted and
    // its entry dropped. Entries whose socket was already deleted are dropped too.
    void CloseIdle() {
        const qint64 now = clock.elapsed();
        watched.removeIf([now](const auto& entry) {
            QTcpSocket* socket = entry.value().socket;
            if (socket && now - entry.value().lastActive > kIdleMs)
                socket->abort();
            return !socket || now - entry.value().lastActive > kIdleMs;
        });
    }

    // Keyed by the raw pointer, with the value's QPointer telling whether the socket still exists.
    QHash<QTcpSocket*, Watched> watched;
    QTimer sweep;
    QElapsedTimer clock;
};

// Used from afterRequest for answers returned as a QHttpServerResponse.
void AddSafetyHeaders(QHttpServerResponse& response) {
    for (const auto& [name, value] : kSafetyHeaders)
        response.setHeader(name, value);
}

QHttpServerResponse Json(const QJsonObject& object, QHttpServerResponse::StatusCode status) {
    return QHttpServerResponse("application/json", QJsonDocument(object).toJson(QJsonDocument::Compact),
                               status);
}

// Reads the file from the Qt resource tree under :/web/. A missing resource gives a bodyless 404.
QHttpServerResponse Resource(const char* name, const QByteArray& mimeType) {
    QFile file(QStringLiteral(":/web/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    return QHttpServerResponse(mimeType, file.readAll());
}

// Answers written through a responder are built here header by header. This function therefore
// writes the safety headers itself, before the caller's extras, and sets Content-Length from the
// body.
void Write(QHttpServerResponder& responder, Status status, const QByteArray& body, const Headers& extra) {
    responder.writeStatusLine(status);
    for (const auto& [name, value] : kSafetyHeaders + extra)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}

// JSON form: the Content-Type is added after any caller headers, so the Set-Cookie and Retry-After
// that Login passes come first.
void Write(QHttpServerResponder& responder, const QJsonObject& body, Status status,
           const Headers& extra = {}) {
    Write(responder, status, QJsonDocument(body).toJson(QJsonDocument::Compact),
          extra + Headers{{"Content-Type", "application/json"}});
}

QJsonObject Error(const QString& text) {
    return {{QStringLiteral("error"), text}};
}

// The socket leaves the unique_ptr so it lives through the close handshake. It is deleted on
// disconnect, or after 5 s if the peer never answers.
void Refuse(std::unique_ptr<QWebSocket> socket, const QString& reason) {
    QWebSocket* refused = socket.release();
    QObject::connect(refused, &QWebSocket::disconnected, refused, &QObject::deleteLater);
    QTimer::singleShot(5000, refused, &QObject::deleteLater);
    refused->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
}

// The address whose failures the login throttle counts: the client's own, or behind a reverse
// proxy on this host the one that the proxy names last.
QByteArray ClientAddress(const QHttpServerRequest& request) {
    QHostAddress address = request.remoteAddress();
    const QByteArray forwarded = request.value("X-Forwarded-For");
    if (address.isLoopback() && !forwarded.isEmpty()) {
        const QHostAddress named(QString::fromLatin1(forwarded.split(',').last().trimmed()));
        if (!named.isNull())
            address = named;
    }
    return AddressKey(address);
}

} // namespace

// viewers is registered as the Server's observer for channel events. Routes are set here, before
// Listen binds the server.
WebMapServer::WebMapServer(const WebConfig& config, const QHostAddress& tlsAddress, Server& server,
                           QObject* parent)
    : QObject(parent), config(config), tlsAddress(tlsAddress), server(server), viewers(server, sessions) {
    server.SetObserver(&viewers);
    Route();
    connect(&http, &QAbstractHttpServer::newWebSocketConnection, this, &WebMapServer::AcceptWebSocket);
}

// The observer is unset because viewers is destroyed together with this object.
WebMapServer::~WebMapServer() {
    server.SetObserver(nullptr);
}

// 0 until Listen has created a listener.
quint16 WebMapServer::Port() const {
    return listener ? listener->serverPort() : 0;
}

// An empty mapPack means no tiles at all, and the page then gets no "tiles" field. A map pack that
// cannot be loaded stops Listen. Without TLS, the address defaults to loopback unless
// insecureListen is set.
bool WebMapServer::Listen(QString* error) {
    if (!config.mapPack.isEmpty() && !tiles.Load(config.mapPack, error))
        return false;
    QHostAddress address =
        config.insecureListen.isNull() ? QHostAddress(QHostAddress::LocalHost) : config.insecureListen;
    if (config.Tls()) {
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(config.certificate);
        QFile keyFile(config.privateKey);
        if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the web certificate or key");
            return false;
        }
        const QByteArray pem = keyFile.readAll();
        // The PEM key is tried as RSA first, then as EC. Any other kind of key is refused.
        QSslKey key(pem, QSsl::Rsa);
        if (key.isNull())
            key = QSslKey(pem, QSsl::Ec);
        if (key.isNull()) {
            *error = QStringLiteral("cannot read the web key (RSA or EC, PEM)");
            return false;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        auto* secure = new BoundedListener<QSslServer>(this);
        secure->setSslConfiguration(tls);
        listener = secure;
        // Each branch stores a callback bound to its concrete listener type, so AcceptWebSocket
        // can reach Upgraded without knowing the template argument.
        upgraded = [secure](const QHostAddress& address, quint16 port) { secure->Upgraded(address, port); };
        // With TLS, the configured insecure address is ignored and tlsAddress is used.
        address = tlsAddress;
    } else {
        auto* plain = new BoundedListener<QTcpServer>(this);
        listener = plain;
        upgraded = [plain](const QHostAddress& address, quint16 port) { plain->Upgraded(address, port); };
    }
    // On failure the listener stays created, so Port() reports 0 from it rather than from a null
    // listener.
    if (!listener->listen(address, config.port)) {
        *error = listener->errorString();
        return false;
    }
    // Binding happens only after listen succeeded, so the routes are never served on a port that
    // failed.
    http.bind(listener);
    qInfo("web map on %s://%s:%u", config.Tls() ? "https" : "http", qPrintable(address.toString()),
          listener->serverPort());
    return true;
}

void WebMapServer::Route() {
    using Method = QHttpServerRequest::Method;
    // The page files need no login. Only tiles, /session and the WebSocket check it.
    http.route("/", Method::Get, [] { return Resource("index.html", "text/html; charset=utf-8"); });
    http.route("/map.css", Method::Get, [] { return Resource("map.css", "text/css; charset=utf-8"); });
    http.route("/map.js", Method::Get, [] { return Resource("map.js", "text/javascript; charset=utf-8"); });
    // Reports the account of the cookie's live session, or 401 when there is none or it has
    // expired.
    http.route("/session", Method::Get, [this](const QHttpServerRequest& request) {
        const std::optional<QByteArray> account = sessions.Account(SessionKey(request.value("Cookie")));
        if (!account)
            return Json(Error(QStringLiteral("Not logged in")),
                        QHttpServerResponse::StatusCode::Unauthorized);
        return Json({{QStringLiteral("account"), QString::fromUtf8(*account)}},
                    QHttpServerResponse::StatusCode::Ok);
    });
    // Example: GET /tiles/2-5-3 without a live session gives 401. With one, it gives the PNG, or
    // 404 if no such tile was cut.
    http.route("/tiles/<arg>", Method::Get, [this](const QString& name, const QHttpServerRequest& request) {
        if (!sessions.Account(SessionKey(request.value("Cookie"))))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Unauthorized);
        const QByteArray png = tiles.Tile(name.toLatin1());
        if (png.isEmpty())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse("image/png", png);
    });
    // Qt's server upgrades a WebSocket request only where a route takes it; the viewer's login
    // and origin are checked on the socket that comes out (AcceptWebSocket).
    http.route(kLivePath, Method::Get, [](const QHttpServerRequest&, QHttpServerResponder&&) {});
    // Login takes the responder itself so the answer can be written later, after the password
    // check returns.
    http.route("/login", Method::Post,
               [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                   Login(request, std::move(responder));
               });
    // The origin check stops other sites from logging a browser out. The session's open WebSockets
    // are closed with it, and the cookie is cleared with Max-Age=0.
    http.route("/logout", Method::Post, [this](const QHttpServerRequest& request) {
        if (!SameOrigin(request.value("Origin"), request.value("Host")))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        const QByteArray key = SessionKey(request.value("Cookie"));
        sessions.End(key);
        viewers.CloseSession(key);
        QHttpServerResponse response = Json({}, QHttpServerResponse::StatusCode::Ok);
        response.setHeader("Set-Cookie",
                           QByteArray(kCookieName) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
        return response;
    });
    // Every returned QHttpServerResponse gets the safety headers on its way out.
    http.afterRequest([](QHttpServerResponse&& response) {
        AddSafetyHeaders(response);
        return std::move(response);
    });
    // Unknown paths get an empty 404 that still carries the safety headers.
    http.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        Write(responder, Status::NotFound, {}, {});
    });
}

// Decides whether the session cookie carries Secure. That is either TLS here, or a proxy on this
// host that says it received the request over https.
bool WebMapServer::SecureRequest(const QHttpServerRequest& request) const {
    return config.Tls() ||
           (request.remoteAddress().isLoopback() && request.value("X-Forwarded-Proto") == "https");
}

// Login checks the origin and the form, then defers the answer until the Server's password
// callback runs.
void WebMapServer::Login(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    if (!SameOrigin(request.value("Origin"), request.value("Host"))) {
        Write(responder, Error(QStringLiteral("This page may not log in here")), Status::Forbidden);
        return;
    }
    // Forms encode blanks as "+", which QUrlQuery leaves alone.
    const QUrlQuery form(QString::fromUtf8(QByteArray(request.body()).replace('+', ' ')));
    // Example body "account=a%2Bb&password=x+y": the "+" becomes a blank before decoding, so the
    // password is "x y", while %2B still decodes to "+" in the account "a+b".
    const QByteArray account = form.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded).toUtf8();
    const QByteArray password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded).toUtf8();
    // Empty fields never reach the password check and never count toward the throttle.
    if (account.isEmpty() || password.isEmpty()) {
        Write(responder, Error(QStringLiteral("Type your account name and password")), Status::BadRequest);
        return;
    }
    // The answer waits for the password check; the connection may be gone by then.
    auto pending = std::make_shared<QHttpServerResponder>(std::move(responder));
    // The QPointer shows whether the connection closed while the check ran. The shared_ptr keeps
    // the responder alive inside the copied callback.
    const QPointer<QTcpSocket> socket = pending->socket();
    // The throttle key and cookie flags come from the request now, since the callback gets neither
    // the request nor its headers.
    const QByteArray address = ClientAddress(request);
    // Example: "; Path=/; HttpOnly; SameSite=Strict; Max-Age=43200; Secure" when SecureRequest
    // holds.
    const QByteArray cookieFlags =
        "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + QByteArray::number(WebSessions::kLifetimeSeconds) +
        (SecureRequest(request) ? "; Secure" : "");
    server.CheckWebPassword(
        this, address, account, password,
        [this, pending, socket, address, account, cookieFlags](Server::PasswordResult result, int wait) {
            // If the connection is gone, nothing is written, and even an accepted password creates
            // no session.
            if (!socket)
                return;
            switch (result) {
            case Server::PasswordResult::Accepted: {
                qInfo("web %s: logged in as %s", address.constData(), account.constData());
                // The browser receives the raw token, while WebSessions stores only its hash.
                const QByteArray token = sessions.Create(account);
                Write(*pending, {{QStringLiteral("account"), QString::fromUtf8(account)}}, Status::Ok,
                      {{"Set-Cookie", QByteArray(kCookieName) + '=' + token + cookieFlags}});
                return;
            }
            case Server::PasswordResult::Wrong:
                qInfo("web %s: wrong password", address.constData());
                Write(*pending, Error(QStringLiteral("Wrong account name or password")),
                      Status::Unauthorized);
                return;
            // Example: with wait 60, the message says 60 seconds and Retry-After is 60.
            case Server::PasswordResult::Locked:
                Write(*pending,
                      Error(QStringLiteral("Too many wrong passwords; try again in %1 seconds").arg(wait)),
                      Status::TooManyRequests, {{"Retry-After", QByteArray::number(wait)}});
                return;
            // Busy carries a fixed Retry-After of 5 s, not a computed wait.
            case Server::PasswordResult::Busy:
                Write(*pending, Error(QStringLiteral("The server is busy; try again in a few seconds")),
                      Status::ServiceUnavailable, {{"Retry-After", "5"}});
                return;
            }
        });
}

// Drains every pending WebSocket. Each one is first taken off the idle watch, refused ones too,
// and is then checked for origin. Unlike SameOrigin alone, a missing Origin is refused here. The
// login is checked by viewers.Add.
void WebMapServer::AcceptWebSocket() {
    while (http.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = http.nextPendingWebSocketConnection();
        upgraded(socket->peerAddress(), socket->peerPort());
        const QNetworkRequest request = socket->request();
        const QByteArray origin = socket->origin().toUtf8();
        if (origin.isEmpty() || !SameOrigin(origin, request.rawHeader("Host"))) {
            Refuse(std::move(socket), QStringLiteral("Origin not allowed"));
            continue;
        }
        // The world is the same 6144 by 4096 units that the map pack pictures cover.
        QJsonObject extra{{QStringLiteral("world"), QJsonArray{6144, 4096}}};
        // Example with all four pictures loaded: "tiles": {"size": 256, "divisors": [1, 2, 4, 8]}.
        if (!tiles.Divisors().isEmpty()) {
            QJsonArray divisors;
            for (int divisor : tiles.Divisors())
                divisors.append(divisor);
            extra.insert(QStringLiteral("tiles"), QJsonObject{{QStringLiteral("size"), MapTiles::kTileSize},
                                                              {QStringLiteral("divisors"), divisors}});
        }
        // The cookie read from the upgrade request becomes the session key the viewer is tied to.
        viewers.Add(std::move(socket), SessionKey(request.rawHeader("Cookie")), extra);
    }
}

// Example: "a=1; corvane_session=XYZ" gives the SHA-256 of "XYZ". The equals > 0 test skips pieces
// with an empty name, and the first match wins.
QByteArray WebMapServer::SessionKey(const QByteArray& cookieHeader) {
    for (const QByteArray& cookie : cookieHeader.split(';')) {
        const QByteArray trimmed = cookie.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        if (equals > 0 && trimmed.left(equals) == kCookieName)
            return WebSessions::Key(trimmed.mid(equals + 1));
    }
    return {};
}

bool WebMapServer::SameOrigin(const QByteArray& origin, const QByteArray& host) {
    if (origin.isEmpty())
        return true;
    const QUrl url(QString::fromLatin1(origin));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    const QString authority = url.port() < 0 ? url.host() : url.host() + u':' + QString::number(url.port());
    return !host.isEmpty() && authority.compare(QString::fromLatin1(host), Qt::CaseInsensitive) == 0;
}
