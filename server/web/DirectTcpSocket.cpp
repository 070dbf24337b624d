#include "DirectTcpSocket.h"

#include <sys/socket.h>

qint64 DirectTcpSocket::writeData(const char* data, qint64 size) {
    qint64 sent = 0;
    if (bytesToWrite() == 0 && state() == ConnectedState) {
        // A failure is left to the socket's own write below, which reports it.
        sent = qMax<qint64>(
            0, ::send(int(socketDescriptor()), data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT));
        if (sent == size)
            return size;
    }
    const qint64 buffered = QTcpSocket::writeData(data + sent, size - sent);
    return buffered < 0 ? buffered : sent + buffered;
}
