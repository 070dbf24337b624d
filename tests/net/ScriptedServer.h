#pragma once
// A scripted server on 127.0.0.1 for tests of the program's server link.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// A server that accepts one client and records what it sends.
struct ScriptedServer {
    QTcpServer server;
    QTcpSocket* client = nullptr;
    QByteArray received;

    ScriptedServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QIODevice::readyRead, [this] { received += client->readAll(); });
        });
    }
    QString Field() const { return "127.0.0.1:" + QString::number(server.serverPort()); }
    void Send(const QByteArray& bytes) {
        client->write(bytes);
        client->flush();
    }
    // What the client sent since the last call, once a "$version" sentinel has been answered:
    // every line sent before the sentinel has then been dispatched.
    QByteArray Exchange(const QByteArray& lines) {
        Send(lines + "$version zz\r\n");
        const QByteArray sentinel = "/note zz [VERSION] Vantor v2.22a\r";
        if (!QTest::qWaitFor([&] { return received.contains(sentinel); }, 5000))
            return "<timeout>";
        QByteArray got = received.first(received.indexOf(sentinel));
        received.remove(0, got.size() + sentinel.size());
        return got;
    }
};
