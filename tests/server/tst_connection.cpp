// The server's connections on real loopback sockets: lines in whatever pieces they arrive,
// output held for a reader that is behind, peers that vanish, and many clients at once.
#include "Connection.h"
#include "ConnectionLoop.h"
#include "Listener.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Accepts connections and answers every line with "echo " and the line.
class EchoServer : public QObject {
public:
    explicit EchoServer(const ConnectionLimits& limits) {
        listener.listen(QHostAddress::LocalHost, 0);
        connect(&listener, &Listener::Accepted, this, [this, limits](int descriptor) {
            auto* connection = new Connection(descriptor, loop, limits);
            connections.append(connection);
            connect(connection, &Connection::LineReceived, this, [this, connection](const QByteArray& line) {
                lines.append(line);
                connection->Send("echo " + line);
            });
            connect(connection, &Connection::Closed, this, [this, connection] {
                ++closed;
                connections.removeOne(connection);
            });
        });
    }
    quint16 Port() const { return listener.serverPort(); }
    // Runs the event loop until the condition holds or five seconds have passed.
    template <typename Condition> static bool Until(Condition done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }

    ConnectionLoop loop;
    Listener listener;
    QList<Connection*> connections;
    QByteArrayList lines;
    int closed = 0;
};

ConnectionLimits Unlimited() {
    ConnectionLimits limits;
    limits.linesPerSecond = 0;
    return limits;
}

// A client socket with a small receive buffer that reads only when told to.
int RawClient(quint16 port, int receiveBuffer) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

QByteArray ReadAvailable(QTcpSocket& client) {
    QByteArray got;
    EchoServer::Until([&] {
        got += client.readAll();
        return got.endsWith("\r\n") && client.bytesAvailable() == 0 && !client.waitForReadyRead(20);
    });
    return got;
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    // A line arrives whole however the stream is cut; line feeds around the carriage return go.
    void linesFromPieces() {
        EchoServer server(Unlimited());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.Port());
        QVERIFY(client.waitForConnected(2000));
        for (const QByteArray piece : {"he", "llo\r\nwor", "ld\r", "\n\r", "\nlast", "\r"}) {
            client.write(piece);
            client.flush();
            QTest::qWait(10);
        }
        QVERIFY(EchoServer::Until([&] { return server.lines.size() == 4; }));
        QCOMPARE(server.lines, QByteArrayList({"hello", "world", "", "last"}));
        QCOMPARE(ReadAvailable(client), QByteArray("echo hello\r\necho world\r\necho \r\necho last\r\n"));
    }

    // Output for a reader that does not read waits in order; once it reads, all of it arrives.
    // Past the limit the reader is dropped instead of being buffered for without end.
    void slowReaderKeepsOrderThenIsDropped() {
        ConnectionLimits limits = Unlimited();
        limits.maxPendingOutput = 1 << 20;
        EchoServer server(limits);
        const int fd = RawClient(server.Port(), 4096);
        QVERIFY(fd >= 0);
        QVERIFY(EchoServer::Until([&] { return server.connections.size() == 1; }));
        Connection* connection = server.connections.first();
        const QByteArray chunk(1000, 'x');
        constexpr int kLines = 400; // far beyond what the kernel buffers hold
        for (int i = 0; i < kLines; ++i)
            connection->Send(QByteArray::number(i) + ' ' + chunk);
        QTest::qWait(300); // passes in which the output waits: nothing may be lost
        QCOMPARE(server.closed, 0);

        QByteArray received;
        char buffer[65536];
        for (QElapsedTimer clock; received.count('\n') < kLines;) {
            if (!clock.isValid())
                clock.start();
            QVERIFY(clock.elapsed() < 5000);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0)
                received.append(buffer, got);
        }
        const QByteArrayList lines = received.split('\n');
        for (int i = 0; i < kLines; ++i)
            QVERIFY(lines[i].startsWith(QByteArray::number(i) + ' '));

        // Now without reading: past what the kernel buffers and the limit, the connection goes.
        const QByteArray large(10000, 'z');
        for (int i = 0; i < 3000 && server.closed == 0; ++i) {
            connection->Send(large);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QVERIFY(EchoServer::Until([&] { return server.closed == 1; }));
        close(fd);
    }

    // A peer that resets the connection while output waits for it ends the connection once.
    void peerGoneMidWrite() {
        EchoServer server(Unlimited());
        const int fd = RawClient(server.Port(), 4096);
        QVERIFY(EchoServer::Until([&] { return server.connections.size() == 1; }));
        Connection* connection = server.connections.first();
        for (int i = 0; i < 200; ++i)
            connection->Send(QByteArray(1000, 'y'));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(fd);
        QVERIFY(EchoServer::Until([&] { return server.closed == 1; }));
        QTest::qWait(50);
        QCOMPARE(server.closed, 1);
    }

    // Close sends what is queued before the socket closes; a paused connection holds its lines.
    void closeDeliversAndPauseHolds() {
        EchoServer server(Unlimited());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.Port());
        QVERIFY(EchoServer::Until([&] { return server.connections.size() == 1; }));
        Connection* connection = server.connections.first();
        connection->SetPaused(true);
        client.write("one\rtwo\r");
        client.flush();
        QTest::qWait(100);
        QVERIFY(server.lines.isEmpty());
        connection->SetPaused(false);
        QVERIFY(EchoServer::Until([&] { return server.lines.size() == 2; }));

        connection->Send("bye");
        connection->Close();
        QVERIFY(EchoServer::Until([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(client.readAll(), QByteArray("echo one\r\necho two\r\nbye\r\n"));
        QCOMPARE(server.closed, 1);
    }

    // Many clients at once are each served, and each gets only its own answers.
    void manyClients() {
        EchoServer server(Unlimited());
        constexpr int kClients = 300;
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        // In groups below the listen backlog, so that no connect waits for a SYN to be resent.
        while (clients.size() < size_t(kClients)) {
            for (int i = 0; i < 25; ++i) {
                clients.push_back(std::make_unique<QTcpSocket>());
                clients.back()->connectToHost(QHostAddress::LocalHost, server.Port());
            }
            QVERIFY(
                EchoServer::Until([&] { return server.connections.size() == qsizetype(clients.size()); }));
        }
        for (int i = 0; i < kClients; ++i)
            clients[size_t(i)]->write("client " + QByteArray::number(i) + '\r');
        QVERIFY(EchoServer::Until([&] { return server.lines.size() == kClients; }));
        for (int i = 0; i < kClients; ++i) {
            QTcpSocket& client = *clients[size_t(i)];
            QVERIFY(EchoServer::Until([&] { return client.canReadLine(); }));
            QCOMPARE(client.readAll(), "echo client " + QByteArray::number(i) + "\r\n");
        }
        clients.clear();
        QVERIFY(EchoServer::Until([&] { return server.closed == kClients; }));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
