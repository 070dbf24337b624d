#include "net/ServerLink.h"

#include "common/AppSettings.h"
#include "common/ColourMarks.h"
#include "common/Prompts.h"
#include "common/WireText.h"
#include "net/ChannelWindows.h"
#include "net/Commands.h"
#include "net/ConsoleSink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A connect that has not finished by then counts as timed out, as the OS would say much later.
constexpr int kConnectTimeoutMs = 20000;
// Past this many bytes of cut lines waiting for the drain, and as many unread in the socket,
// reading stops, so a peer that sends faster than the lines are handled waits instead of
// filling memory.
constexpr qsizetype kMaxPendingBytes = 1024 * 1024;
constexpr qint64 kReadBufferSize = 256 * 1024;
// How long one drain pass may dispatch before the event loop runs again.
constexpr qint64 kDrainPassNs = 5'000'000;
// Windows Sockets error codes, which the connect prompts show.
constexpr int kTimedOut = 10060;

int SocketErrorCode(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketTimeoutError:
        return kTimedOut;
    case QAbstractSocket::NetworkError:
        return 10051;
    default:
        return 10000 + int(error);
    }
}

} // namespace

ServerLink::ServerLink(ServerLinkServices services, QObject* parent)
    : QObject(parent), services(services), reconnector(services.clock) {
    connect(&reconnector, &Reconnector::Attempt, this, &ServerLink::Reconnect);
    connect(&reconnector, &Reconnector::Countdown, this, &ServerLink::ReconnectCountdown);
    drainTimer.setSingleShot(true);
    drainTimer.setInterval(0);
    connect(&drainTimer, &QTimer::timeout, this, &ServerLink::DrainPass);
    whoisTimer.setInterval(kWhoisIntervalMs);
    connect(&whoisTimer, &QTimer::timeout, this, &ServerLink::SendWaitingWhois);
}

ServerLink::~ServerLink() {
    CloseSocket();
}

void ServerLink::Console(const QByteArray& text, int level) {
    services.console.ConsoleMessage(text, level);
}

bool ServerLink::SendLine(const QByteArray& text) {
    if (!connected || !socket)
        return false;
    if (text.first(qMin<qsizetype>(5, text.size())).toLower() == "/ping") {
        StartPing(text.mid(5));
        return true;
    }
    if (registered)
        NotePasswordChange(text);
    // A failed send is handled like a failed read: once, when no handler is running.
    if (socket->write(text + '\r') < 0 && !lost && !peerClosed) {
        peerClosed = peerFailed = true;
        drainTimer.start();
    }
    return true;
}

void ServerLink::AddStateListener(StateListener* listener) {
    if (!stateListeners.contains(listener))
        stateListeners.append(listener);
}

void ServerLink::RemoveStateListener(StateListener* listener) {
    stateListeners.removeAll(listener);
}

void ServerLink::ToggleConnection() {
    reconnector.Stop();
    rejoinOnLogin = false;
    emit ConsoleWanted();
    // The connect wait keeps menus working; a second connect meanwhile would orphan one socket.
    if (connecting)
        return;
    if (!connected) {
        services.channels.CloseAllChannelWindows();
        Console(Colour(3) + "Retrieving Connect Info...", 0);
        ConnectToServer(false);
        return;
    }
    Disconnect();
}

void ServerLink::Disconnect() {
    if (registered)
        SendLine(Commands::Quit(services.settings.DefaultQuitMessage.toUtf8()));
    if (lost)
        Console("Connect Unexpectedly Lost to Host.", 2);
    connected = registered = lost = false;
    Console("Connection to " + serverText + " closed", 0);
    CloseSocket();
    emit ConnectionStateChanged();
}

void ServerLink::CloseForExit(int waitMs) {
    reconnector.Stop();
    if (connected && registered)
        SendLine(Commands::Quit(services.settings.DefaultQuitMessage.toUtf8()));
    connected = registered = lost = false;
    if (!socket)
        return;
    socket->disconnect(this);
    socket->disconnectFromHost(); // writes what is buffered, then closes
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForDisconnected(waitMs);
    CloseSocket();
}

// The socket is never freed at once: a handler of a line from it may still be running.
void ServerLink::CloseSocket() {
    framer.Reset();
    pendingLines.clear();
    pendingBytes = 0;
    peerClosed = peerFailed = false;
    waitingWhois.clear();
    askedWhois.clear();
    pendingPasswords.clear();
    whoisTimer.stop();
    if (!socket)
        return;
    QTcpSocket* old = socket;
    socket = nullptr;
    old->disconnect(this);
    // Let a final "/quit" leave before the socket goes; it is freed once closed.
    connect(old, &QAbstractSocket::disconnected, old, &QObject::deleteLater);
    old->disconnectFromHost();
    if (old->state() == QAbstractSocket::UnconnectedState)
        old->deleteLater();
}

bool ServerLink::OpenConnection(const QByteArray& account, const QByteArray& host, quint16 port) {
    accountName = account;
    CloseSocket();
    auto* candidate = new QTcpSocket(this);
    const QString hostName = DecodeWireText(host);
    for (;;) {
        QString reason;
        const int error = WaitForConnect(*candidate, hostName, port, reason);
        if (error == 0)
            break;
        const QString where = hostName + ':' + QString::number(port);
        const QString prompt =
            error == kTimedOut
                ? "Connection Failed.\nMost likely the server you have chosen " + where +
                      " is down or you are offline.\nTry another from the list, or try later.\n"
                      "Also check the web page at " +
                      kWebPage + " for any possible updates there.\nDo you wish to attempt to connect again?"
                : "Could not Connect! (Unhandled Error: 0x" + QString::number(error, 16) + ": " + reason +
                      ")  Retry Connection?";
        if (!services.prompts.AskYesNo(prompt, QStringLiteral("Vantor"))) {
            delete candidate;
            return false;
        }
    }
    lastHost = hostName;
    lastPort = port;
    AdoptSocket(candidate);
    return true;
}

void ServerLink::AdoptSocket(QTcpSocket* candidate) {
    socket = candidate;
    ++connectionNumber;
    autoexecRun = false;
    rejoinedChannels.clear();
    candidate->setReadBufferSize(kReadBufferSize);
    connect(candidate, &QIODevice::readyRead, this, &ServerLink::OnReadyRead);
    connect(candidate, &QAbstractSocket::errorOccurred, this, &ServerLink::OnSocketError);
    connect(candidate, &QAbstractSocket::disconnected, this, &ServerLink::OnSocketLost);
}

// Connects and waits in a local event loop, so windows and timers keep running meanwhile.
// Returns 0 on success, else the error code, with the system's own words for it in reason.
int ServerLink::WaitForConnect(QTcpSocket& candidate, const QString& host, quint16 port, QString& reason) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    int error = 0;
    connect(&candidate, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
    connect(&candidate, &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        error = SocketErrorCode(e);
        loop.quit();
    });
    connect(&timeout, &QTimer::timeout, &loop, [&] {
        error = kTimedOut;
        loop.quit();
    });
    candidate.abort();
    candidate.connectToHost(host, port);
    timeout.start(kConnectTimeoutMs);
    if (candidate.state() != QAbstractSocket::ConnectedState && error == 0) {
        connecting = true;
        loop.exec();
        connecting = false;
    }
    candidate.disconnect(&loop);
    if (error == 0 && candidate.state() != QAbstractSocket::ConnectedState)
        error = kTimedOut;
    reason = error == kTimedOut ? QStringLiteral("Connection timed out") : candidate.errorString();
    return error;
}

// Only reads: the lines are dispatched by the drain, never inside the socket's own signal.
void ServerLink::OnReadyRead() {
    while (socket && socket->bytesAvailable() > 0 && (pendingBytes < kMaxPendingBytes || peerClosed))
        ReceiveBytes(socket->read(8192));
}

// The server closed the connection: what it sent before is dispatched first, then the
// connection is closed once, when no handler is running.
void ServerLink::OnSocketLost() {
    if (!socket || peerClosed)
        return;
    peerClosed = true;
    OnReadyRead();
    drainTimer.start();
}

// An orderly close by the server is the server ending the connection; anything else is lost.
void ServerLink::OnSocketError(QAbstractSocket::SocketError error) {
    if (error != QAbstractSocket::RemoteHostClosedError)
        peerFailed = true;
    OnSocketLost();
}

void ServerLink::ReceiveBytes(QByteArrayView bytes) {
    QList<QByteArray> lines;
    if (framer.Feed(bytes, lines) > 0)
        Console("A line from the server was longer than " + QByteArray::number(LineFramer::kMaxLineLength) +
                    " bytes; the rest of it was dropped.",
                2);
    for (QByteArray& line : lines) {
        pendingBytes += line.size();
        pendingLines.push_back(std::move(line));
    }
    if (!pendingLines.empty() && !drainTimer.isActive())
        drainTimer.start();
}

void ServerLink::DrainPass() {
    // Started before any handler runs, so that a dialog's event loop goes on draining.
    if (!pendingLines.empty())
        drainTimer.start();
    QElapsedTimer pass;
    pass.start();
    while (!pendingLines.empty() && pass.nsecsElapsed() < kDrainPassNs) {
        const QByteArray line = std::move(pendingLines.front());
        pendingLines.pop_front();
        pendingBytes -= line.size();
        ++runningHandlers;
        DispatchServerLine(line);
        --runningHandlers;
    }
    OnReadyRead();
    if (pendingLines.empty()) {
        drainTimer.stop();
        HandlePeerClose();
    }
}

void ServerLink::DrainAll() {
    while (!pendingLines.empty())
        DrainPass();
}

void ServerLink::HandlePeerClose() {
    if (!peerClosed || runningHandlers > 0)
        return;
    const bool failed = peerFailed;
    peerClosed = peerFailed = false;
    if (!connected || lost)
        return;
    if (failed)
        lost = true;
    else
        Console("Connection to " + serverText + " has been terminated by the host.", 2);
    // A connection that had logged in, or one made by reconnecting, is tried again; one the
    // server ended with "$logout" never comes here.
    const bool again = services.settings.Reconnect && (registered || reconnector.IsActive());
    emit ConsoleWanted();
    Disconnect();
    if (again) {
        reconnector.Schedule();
        Console("Trying to connect again in " + QByteArray::number(reconnector.SecondsLeft()) +
                    " s (Connect or Disconnect stops this).",
                0);
    }
}

void ServerLink::Reconnect() {
    if (connected || connecting || lastHost.isEmpty())
        return;
    Console("Reconnecting to " + serverText + "...", 0);
    auto* candidate = new QTcpSocket(this);
    QString reason;
    const int error = WaitForConnect(*candidate, lastHost, lastPort, reason);
    // Connect or Disconnect during the wait ends reconnecting.
    if (error != 0 || !reconnector.IsActive()) {
        delete candidate;
        if (!reconnector.IsActive())
            return;
        reconnector.Schedule();
        Console("Could not reconnect (" + reason.toUtf8() + "); trying again in " +
                    QByteArray::number(reconnector.SecondsLeft()) + " s.",
                0);
        return;
    }
    CloseSocket();
    AdoptSocket(candidate);
    connected = true;
    rejoinOnLogin = true;
    // The login answers come from the account and password of the lost connection.
    currentNick.clear();
    description.clear();
    email.clear();
    Console("Connected to " + serverText, 0);
    emit ConnectionStateChanged();
}

void ServerLink::RejoinChannels(const QList<std::pair<QByteArray, QByteArray>>& channels) {
    for (const auto& [name, key] : channels) {
        if (rejoinedChannels.contains(name.toLower()))
            continue;
        SendLine(Commands::Join(name, key));
        rejoinedChannels.insert(name.toLower());
    }
}
void ServerLink::SetRegistered() {
    if (registered)
        return;
    registered = true;
    reconnector.Stop();
    if (std::exchange(rejoinOnLogin, false))
        RejoinChannels(services.channels.ChannelsToRejoin());
    RejoinChannels(std::exchange(startChannels, {}));
    emit ConnectionStateChanged();
}
