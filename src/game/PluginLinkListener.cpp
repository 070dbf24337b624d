#include "game/PluginLinkListener.h"

#include "game/LinkProtocol.h"
#include "game/LinkSocketPath.h"
#include "net/ConsoleSink.h"

#include <QFile>
#include <QLocalSocket>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Game clients on one desktop; more connections than this are refused.
constexpr int kMaxClients = 8;
// What Qt keeps read from one client before it is handed over.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// Titles waiting for a client that doesn't read are dropped beyond this.
constexpr qint64 kMaxUnsentBytes = 16 * 1024;
constexpr int kProbeTimeoutMs = 2000;

// The socket folder is private to the user already; this also holds where it isn't enforced.
bool PeerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

} // namespace

PluginLinkListener::PluginLinkListener(ConsoleSink& console, QObject* parent)
    : QObject(parent), console(console) {
    connect(&server, &QLocalServer::newConnection, this, &PluginLinkListener::Accept);
}

PluginLinkListener::~PluginLinkListener() {
    // The sockets die with the server after this object: they must not call back into it.
    for (const Client& client : std::as_const(clients))
        client.socket->disconnect(this);
    server.close();
}

bool PluginLinkListener::Listen() {
    std::string problem;
    const std::string path = LinkSocketPath(problem);
    if (path.empty()) {
        Say("The game client plugin can't reach Vantor: " + QByteArray::fromStdString(problem) + ".", 1);
        return false;
    }
    const QByteArray where = QByteArray::fromStdString(path);
    const QString name = QFile::decodeName(where);
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            Say("The game client plugin can't reach Vantor: " + where + " is in the way and is not a socket.",
                1);
            return false;
        }
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kProbeTimeoutMs)) {
            Say("Another Vantor listens for the game client plugin already: this one won't hear it.", 1);
            return false;
        }
        // Left by a Vantor that ended without removing it.
        QLocalServer::removeServer(name);
    }
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(name)) {
        Say("The game client plugin can't reach Vantor: listening at " + where +
                " failed: " + server.errorString().toUtf8() + ".",
            1);
        return false;
    }
    // Qt gives the owner all rights; a socket needs only reading and writing.
    chmod(path.c_str(), S_IRUSR | S_IWUSR);
    return true;
}

void PluginLinkListener::SetTitle(int number, const QByteArray& title) {
    const auto found = clients.constFind(number);
    if (found == clients.cend() || !found->greeted || found->socket->bytesToWrite() > kMaxUnsentBytes)
        return;
    const QByteArray word = LinkProtocol::kTitle;
    QByteArray text = title.left(qsizetype(LinkProtocol::kMaxLine) - word.size() - 2);
    for (char& byte : text) {
        if (uchar(byte) < 0x20 || uchar(byte) == 0x7f)
            byte = ' ';
    }
    found->socket->write(word + ' ' + text + '\n');
}

void PluginLinkListener::Accept() {
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        if (clients.size() >= kMaxClients || !PeerIsThisUser(socket->socketDescriptor())) {
            const QByteArray reason =
                clients.size() >= kMaxClients ? "too many game clients" : "another user";
            if (!IsRepeatedRefusal(reason))
                Say("A connection to the game link was refused: " + reason + ".", 0);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const int number = ++lastNumber;
        socket->setReadBufferSize(kReadBufferBytes);
        clients[number].socket = socket;
        connect(socket, &QLocalSocket::readyRead, this, [this, number] { ReadFrom(number); });
        connect(socket, &QLocalSocket::disconnected, this, [this, number] { Forget(number); });
        if (socket->bytesAvailable() > 0)
            ReadFrom(number);
    }
}

void PluginLinkListener::ReadFrom(int number) {
    const auto found = clients.find(number);
    if (found == clients.end())
        return;
    const LinkInput input = found->reader.Read(found->socket->readAll());
    if (!input.events.isEmpty() && input.events.first().kind == LinkEvent::Kind::Greeting)
        found->greeted = true;
    if (!input.hangUp || !IsRepeatedRefusal(input.problems.last())) {
        for (const QByteArray& problem : input.problems)
            Say("Game client plugin " + QByteArray::number(number) + ": " + problem, 0);
    }
    for (const LinkEvent& event : input.events)
        emit EventReceived(number, event);
    if (input.hangUp)
        Forget(number);
}

void PluginLinkListener::Forget(int number) {
    const auto found = clients.find(number);
    if (found == clients.end())
        return;
    const Client client = *found;
    clients.erase(found);
    client.socket->disconnect(this);
    client.socket->abort();
    client.socket->deleteLater();
    if (client.greeted)
        emit ClientGone(number);
}

bool PluginLinkListener::IsRepeatedRefusal(const QByteArray& reason) {
    const bool repeated = reason == lastRefusal;
    lastRefusal = reason;
    return repeated;
}

void PluginLinkListener::Say(const QByteArray& text, int level) {
    console.ConsoleMessage(text, level);
}
