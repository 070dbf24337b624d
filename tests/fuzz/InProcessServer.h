#pragma once
#include "Database.h"
#include "Server.h"
#include "ServerConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

// A real Server in this process for fuzz targets that feed it bytes as clients would: its
// database in memory, the cheapest password hashes, no rate limits, and clients on socket pairs,
// so that an input costs the server's own work rather than network round trips or sleeps.
// Everything runs on the caller's event loop, which waits only for the server's answers.
class InProcessServer {
public:
    // Our end of a socket pair whose other end the server serves.
    class Client {
    public:
        Client(InProcessServer& server, int descriptor)
            : server(server), descriptor(descriptor), notifier(descriptor, QSocketNotifier::Read) {
            fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
            server.clients.append(this);
        }
        ~Client() {
            server.clients.removeOne(this);
            close(descriptor);
        }
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

    private:
        friend class InProcessServer;
        InProcessServer& server;
        int descriptor;
        QSocketNotifier notifier; // wakes the event loop when the server has written
        QByteArray received;
        bool ended = false; // the server has closed its end
    };

    InProcessServer() {
        // The server's log of every connection would cost more than the connection itself.
        QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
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
        // Wakes the event loop now and then, so that a wait that never ends is noticed.
        wake.start(100);
    }

    std::unique_ptr<Client> Connect() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            qFatal("socketpair failed");
        server->AcceptConnection(ends[1]);
        return std::make_unique<Client>(*this, ends[0]);
    }

    // A client logged in as a new account "<nick>-account" with that nick.
    std::unique_ptr<Client> LogIn(const QByteArray& nick) {
        auto client = Connect();
        if (!Exchange(*client, nick + "-account\rY\r" + nick + "\rd\re\r1\rpw\rpw\r1\r", "$menuconsole")
                 .contains("$menuconsole"))
            qFatal("no login");
        return client;
    }

    const Server& Instance() const { return *server; }

    // Sends bytes without waiting for an answer.
    void Send(Client& client, const QByteArray& bytes) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n =
                send(client.descriptor, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
            else if (errno == EAGAIN || errno == EWOULDBLOCK)
                Pass(); // the server reads on while we take its answers
            else
                return; // the server has closed the connection
        }
    }

    // Sends bytes and runs the event loop until the client has received marker; returns what
    // it received meanwhile.
    QByteArray Exchange(Client& client, const QByteArray& bytes, QByteArrayView marker) {
        Send(client, bytes);
        Run([&] { return client.received.contains(marker) || client.ended; });
        return std::exchange(client.received, {});
    }

    // Sends bytes and ends the client's input, then runs the event loop until the server has
    // closed the connection: by then it has handled every line. Ends with the session gone.
    void Finish(Client& client, const QByteArray& bytes) {
        Send(client, bytes);
        shutdown(client.descriptor, SHUT_WR);
        Run([&] { return client.ended; });
        client.received.clear();
        QCoreApplication::processEvents(); // the server removes the closed session
    }

    // Runs of the login target start from the same database: accounts, registered channels and
    // counted wrong passwords are rolled back after each.
    void BeginRun() { database.Exec("SAVEPOINT run"); }
    void EndRun() {
        database.Exec("ROLLBACK TO run; RELEASE run");
        server->ReloadStoredState();
    }

private:
    // Takes what the server has written.
    static void Drain(Client& client) {
        char buffer[16384];
        while (!client.ended) {
            const ssize_t n = recv(client.descriptor, buffer, sizeof buffer, 0);
            if (n > 0) {
                client.received.append(buffer, n);
            } else {
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    client.ended = true;
                    client.notifier.setEnabled(false); // an ended socket stays readable
                }
                return;
            }
        }
    }

    // Runs the event loop, taking the answers of every client, until done() holds.
    template <typename Done> void Run(Done done) {
        const QDeadlineTimer deadline(10000);
        for (;;) {
            if (done())
                return;
            if (deadline.hasExpired())
                qFatal("the server did not answer within 10 s");
            Pass();
        }
    }

    void Pass() {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (Client* client : std::as_const(clients))
            Drain(*client);
    }

    ServerConfig config;
    Database database;
    std::unique_ptr<Server> server;
    QList<Client*> clients;
    QTimer wake;
};
