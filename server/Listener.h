#pragma once
#include <QTcpServer>

// Accepts connections and hands over their bare descriptors: the connections read and write
// their sockets themselves, through the connection loop, rather than as socket objects.
class Listener : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

signals:
    // The receiver owns the descriptor.
    void Accepted(int descriptor);

protected:
    void incomingConnection(qintptr descriptor) override;
};
