#pragma once
#include "MapTiles.h"
#include "ServerConfig.h"
#include "WebSessions.h"
#include "WebViewers.h"

#include <QHttpServer>
#include <QObject>
#include <functional>

class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;
class Server;

// corvaned's web map: serves the page, the login and the map pack tiles over HTTP (or HTTPS)
// and the live channel maps over WebSockets on the same port, with the chat's accounts.
//
//   GET  /                 the page (index.html, map.css, map.js beside it)
//   POST /login            account=..&password=.. → session cookie; 401, 429 or 503 otherwise
//   POST /logout           ends the session
//   GET  /session          {"account": ...} or 401
//   GET  /tiles/D-C-R      a map pack tile (logged in only)
//   WebSocket /live        the viewer (logged in only; Origin must be this host)
class WebMapServer : public QObject {
    Q_OBJECT
public:
    // Without TLS it listens on loopback (or the insecure address), with TLS on tlsAddress.
    WebMapServer(const WebConfig& config, const QHostAddress& tlsAddress, Server& server,
                 QObject* parent = nullptr);
    ~WebMapServer() override;

    // Loads the map pack and TLS files and listens; false with a message when it cannot.
    bool Listen(QString* error);
    quint16 Port() const;
    WebViewers& Viewers() { return viewers; }

private:
    void Route();
    void Login(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void AcceptWebSocket();
    // The session key named by the request's cookie, empty without one.
    static QByteArray SessionKey(const QByteArray& cookieHeader);
    // Whether a browser's Origin (when it sends one) is this server as the request's Host names it.
    static bool SameOrigin(const QByteArray& origin, const QByteArray& host);
    bool SecureRequest(const QHttpServerRequest& request) const;

    WebConfig config;
    QHostAddress tlsAddress;
    Server& server;
    WebSessions sessions;
    WebViewers viewers;
    MapTiles tiles;
    QHttpServer http;
    QTcpServer* listener = nullptr; // owned by http
    // Takes a connection that became a WebSocket off the idle watch.
    std::function<void(const QHostAddress&, quint16)> upgraded;
};
