#include "net/ServerLink.h"

#include "chat/ChannelWindows.h"
#include "chat/ColourMarks.h"
#include "common/AppSettings.h"
#include "common/Prompts.h"
#include "common/WireText.h"
#include "net/Commands.h"
#include "net/ConsoleSink.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A connect that has not finished by then counts as timed out, as the OS would say much later.
constexpr int kConnectTimeoutMs = 20000;
// While a handler's dialog is open no more lines are dispatched; past this many unread bytes
// the socket stops reading, so a peer that keeps sending waits instead of filling memory.
constexpr qint64 kReadBufferSize = 256 * 1024;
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

ServerLink::ServerLink(ServerLinkServices services, QObject* parent) : QObject(parent), services(services) {}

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
    if (socket->write(text + '\r') < 0 && !lost) {
        lost = true;
        ToggleConnection();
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
    if (registered)
        SendLine(Commands::Quit(services.settings.DefaultQuitMessage.toUtf8()));
    if (lost)
        Console("Connect Unexpectedly Lost to Host.", 2);
    connected = registered = lost = false;
    Console("Connection to " + serverText + " closed", 0);
    CloseSocket();
    emit ConnectionStateChanged();
}

void ServerLink::CloseSocket() {
    framer.Reset();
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
        const int error = WaitForConnect(*candidate, hostName, port);
        if (error == 0)
            break;
        const QString where = hostName + ':' + QString::number(port);
        const QString prompt =
            error == kTimedOut
                ? "Connection Failed.\nMost likely the server you have chosen " + where +
                      " is down or you are offline.\nTry another from the list, or try later.\n"
                      "Also check the web page at " +
                      kWebPage + " for any possible updates there.\nDo you wish to attempt to connect again?"
                : "Could not Connect! (Unhandled Error: 0x" + QString::number(error, 16) +
                      ")  Retry Connection?";
        if (!services.prompts.AskYesNo(prompt, QStringLiteral("Vantor"))) {
            delete candidate;
            return false;
        }
    }
    socket = candidate;
    candidate->setReadBufferSize(kReadBufferSize);
    connect(candidate, &QIODevice::readyRead, this, &ServerLink::OnReadyRead);
    connect(candidate, &QAbstractSocket::errorOccurred, this, &ServerLink::OnSocketLost);
    connect(candidate, &QAbstractSocket::disconnected, this, &ServerLink::OnSocketLost);
    return true;
}

// Connects and waits in a local event loop, so windows and timers keep running meanwhile.
// Returns 0 on success, else the error code.
int ServerLink::WaitForConnect(QTcpSocket& candidate, const QString& host, quint16 port) {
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
    return error;
}

void ServerLink::OnReadyRead() {
    while (socket && socket->bytesAvailable() > 0)
        ReceiveBytes(socket->read(8192));
}

// The server closed the connection or the socket failed: read what is left, then disconnect once.
void ServerLink::OnSocketLost() {
    OnReadyRead();
    if (!connected || lost || !socket)
        return;
    lost = true;
    ToggleConnection();
}

void ServerLink::ReceiveBytes(QByteArrayView bytes) {
    QList<QByteArray> lines;
    if (framer.Feed(bytes, lines) > 0)
        Console("A line from the server was longer than " + QByteArray::number(LineFramer::kMaxLineLength) +
                    " bytes; the rest of it was dropped.",
                2);
    // Handlers may open dialogs that dispatch further lines meanwhile; these lines are already cut.
    for (const QByteArray& line : lines)
        DispatchServerLine(line);
}

void ServerLink::SetRegistered() {
    if (registered)
        return;
    registered = true;
    emit ConnectionStateChanged();
}
