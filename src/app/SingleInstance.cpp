#include "app/SingleInstance.h"
#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <unistd.h>

namespace {

constexpr int kAnswerTimeoutMs = 2000;
const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");

// The socket goes in the user's runtime folder where there is one (private to the user);
// otherwise Qt puts the name in the temporary folder, so it carries the user id.
QString SocketNameFor(const QString& profileFolder) {
    const QByteArray hash =
        QCryptographicHash::hash(QDir(profileFolder).canonicalPath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString name = QStringLiteral("vantor-%1-%2").arg(getuid()).arg(QLatin1String(hash));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

} // namespace

SingleInstance::SingleInstance(const QString& profileFolder, QObject* parent)
    : QObject(parent), lock(QDir(profileFolder).filePath(QStringLiteral(".vantor.lock"))),
      socketName(SocketNameFor(profileFolder)) {
    // Never stale by age: only a lock whose process is gone is taken over.
    lock.setStaleLockTime(0);
}

SingleInstance::Outcome SingleInstance::Claim() {
    if (lock.tryLock(0)) {
        AcceptRequests();
        return Outcome::First;
    }
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(kAnswerTimeoutMs))
        return Outcome::InUse;
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs))
        return Outcome::InUse;
    socket.disconnectFromServer();
    return Outcome::HandedOver;
}

void SingleInstance::AcceptRequests() {
    // A socket file left by a process that died would keep listen() from working.
    QLocalServer::removeServer(socketName);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(socketName))
        return; // the profile is still ours; a second start then says it is in use
    connect(&server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Requests are one short line; anything else is dropped with the connection.
                if (socket->bytesAvailable() > kRaiseRequest.size()) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kRaiseRequest)
                    emit RaiseRequested();
                socket->disconnectFromServer();
            });
        }
    });
}
