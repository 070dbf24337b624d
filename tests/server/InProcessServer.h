#pragma once
#include "Database.h"
#include "Server.h"
#include "ServerConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <memory>

// A real Server in this process, on a loopback port with its database in memory, for fuzz
// targets that feed it bytes as clients would. Everything runs on the caller's event loop.
class InProcessServer {
public:
    InProcessServer() {
        config.listen = QHostAddress::LocalHost;
        config.port = 0;
        config.hashCost = PasswordHasher::Cost::Minimum;
        config.limits.linesPerSecond = 0;
        config.maxLoginsPerAddress = 1 << 20;
        QString error;
        if (!database.Open(QStringLiteral(":memory:"), &error))
            qFatal("database: %s", qPrintable(error));
        server = std::make_unique<Server>(config, database);
        if (!server->Listen(&error))
            qFatal("listen: %s", qPrintable(error));
    }

    // Connects a client; false when the server did not answer.
    bool Connect(QTcpSocket& client) {
        client.connectToHost(QHostAddress::LocalHost, server->Port());
        return Until(client, "$login");
    }

    // Sends bytes and runs the event loop until the client has received marker (or, with an
    // empty marker, until nothing has arrived for 10 ms; at most a second); returns what it
    // received.
    QByteArray Exchange(QTcpSocket& client, const QByteArray& bytes, QByteArrayView marker) {
        client.write(bytes);
        client.flush();
        QByteArray received;
        Until(client, marker, &received);
        return received;
    }

    // Runs the event loop briefly, so that the server handles a closed client.
    static void Settle() {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

private:
    static bool Until(QTcpSocket& client, QByteArrayView marker, QByteArray* received = nullptr) {
        QByteArray got;
        const QDeadlineTimer deadline(1000);
        for (int quiet = 0; !deadline.hasExpired() && client.state() != QAbstractSocket::UnconnectedState;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const QByteArray more = client.readAll();
            got += more;
            if (marker.isEmpty() ? (more.isEmpty() && ++quiet >= 10) : got.contains(marker))
                break;
            if (!more.isEmpty())
                quiet = 0;
            else if (marker.isEmpty())
                client.waitForReadyRead(1);
        }
        if (received)
            *received = got;
        return marker.isEmpty() || got.contains(marker);
    }

    ServerConfig config;
    Database database;
    std::unique_ptr<Server> server;
};
