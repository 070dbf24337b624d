#pragma once
#include <QTcpServer>

// Accepts connections as unbuffered sockets: received bytes stay in the kernel until a
// connection reads what has arrived, instead of each socket keeping a read buffer of its own.
class Listener : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};
