#pragma once
#include <QTcpSocket>

// A plain connection that hands what it writes straight to the kernel while nothing of its own
// waits. QTcpSocket copies every write into a send buffer of its own and keeps that buffer for
// the life of the connection, which for a thousand idle web viewers is most of their memory.
// Only what the kernel cannot take at once waits in the socket's buffer, and later writes queue
// behind it, so the order holds; bytesWritten() is emitted only for what waited.
class DirectTcpSocket : public QTcpSocket {
public:
    using QTcpSocket::QTcpSocket;

protected:
    qint64 writeData(const char* data, qint64 size) override;
};
