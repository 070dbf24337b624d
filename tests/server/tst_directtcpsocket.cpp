#include "DirectTcpSocket.h"

#include <QTcpServer>
#include <QTest>
#include <memory>

namespace {

// Hands out DirectTcpSockets for the connections it accepts.
class DirectServer : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new DirectTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        addPendingConnection(socket);
    }
};

} // namespace

class DirectTcpSocketTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesArriveWholeAndInOrderPastAFullKernelBuffer();
    void writingToAClosedPeerEndsTheConnection();

private:
    DirectServer server;
    QTcpSocket client;
    QTcpSocket* accepted = nullptr;
};

void DirectTcpSocketTest::init() {
    server.close();
    client.abort();
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(server.waitForNewConnection(5000));
    accepted = server.nextPendingConnection();
    QVERIFY(accepted);
    QVERIFY(client.waitForConnected(5000));
}

void DirectTcpSocketTest::writesArriveWholeAndInOrderPastAFullKernelBuffer() {
    // Numbered blocks written while the peer reads nothing, until the kernel takes no more and
    // the socket's own buffer holds the rest.
    constexpr int kBlockBytes = 4096;
    QByteArray expected;
    int blocks = 0;
    qint64 signalled = 0;
    connect(accepted, &QIODevice::bytesWritten, this, [&signalled](qint64 bytes) { signalled += bytes; });
    while (accepted->bytesToWrite() == 0 && blocks < 10000) {
        const QByteArray block = QByteArray::number(blocks++).leftJustified(kBlockBytes, '.');
        QCOMPARE(accepted->write(block), qint64(kBlockBytes));
        expected += block;
    }
    QVERIFY2(accepted->bytesToWrite() > 0, "the kernel never filled");
    const qint64 waiting = accepted->bytesToWrite();
    // The peer reads some, so the kernel has room again while the socket's buffer still waits
    // for the event loop; later writes must still go behind it.
    QByteArray received;
    while (received.size() < 256 * 1024 && client.waitForReadyRead(5000))
        received += client.readAll();
    for (int i = 0; i < 3; ++i) {
        const QByteArray block = QByteArray::number(blocks++).leftJustified(kBlockBytes, '.');
        accepted->write(block.first(100));
        accepted->write(block.sliced(100));
        expected += block;
    }

    QVERIFY(QTest::qWaitFor(
        [&] {
            received += client.readAll();
            return received.size() >= expected.size();
        },
        20000));
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
    QCOMPARE(accepted->bytesToWrite(), 0);
    QCOMPARE(signalled, waiting + 3 * kBlockBytes); // only what waited is signalled

    // With the buffer empty again, a write goes straight out.
    QCOMPARE(accepted->write("after"), qint64(5));
    QCOMPARE(accepted->bytesToWrite(), 0);
    QVERIFY(QTest::qWaitFor([&] { return client.bytesAvailable() == 5 || client.waitForReadyRead(100); }, 5000));
    QCOMPARE(client.readAll(), QByteArray("after"));
}

void DirectTcpSocketTest::writingToAClosedPeerEndsTheConnection() {
    client.abort();
    // The first writes may still be taken before the peer's reset arrives; none raises SIGPIPE.
    QVERIFY(QTest::qWaitFor(
        [&] {
            accepted->write(QByteArray(1000, 'x'));
            return accepted->state() == QAbstractSocket::UnconnectedState;
        },
        5000));
    QCOMPARE(accepted->write("x"), qint64(-1));
}

QTEST_GUILESS_MAIN(DirectTcpSocketTest)
#include "tst_directtcpsocket.moc"
