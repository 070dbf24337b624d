#pragma once
#include "net/ConnectionInfo.h"
#include "net/LineFramer.h"
#include "net/LineSender.h"
#include "net/Reconnector.h"
#include "net/StateListener.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>

class BugSink;
class ChannelWindows;
class Clock;
class ConsoleSink;
class NetPrompts;
class PasswordKeyring;
class ProfileStore;
class Prompts;
class QTcpSocket;
class QueryWindows;
class RemoteReceiver;
struct AppSettings;
struct ConnectDialogFields;

// The host and port of a Connect dialog server field: "host:port", where a missing,
// empty or non-numeric port gives the default port 700.
struct ServerAddress {
    QString host;
    quint16 port;
};
ServerAddress ParseServerField(const QString& field);

// Everything the server link talks to; all must outlive the link.
struct ServerLinkServices {
    AppSettings& settings;
    ProfileStore& profile;
    ConsoleSink& console;
    Prompts& prompts;
    NetPrompts& dialogs;
    PasswordKeyring& keyring;
    ChannelWindows& channels;
    QueryWindows& queries;
    BugSink& bugs;
    RemoteReceiver& remote;
    Clock& clock;
};

// The one connection to a Corvane server: the socket and its line framing, the dispatch
// of every server line, the answers of the login exchange and the connection state.
class ServerLink : public QObject, public LineSender, public StateListenerRegistry, public ConnectionInfo {
    Q_OBJECT
public:
    explicit ServerLink(ServerLinkServices services, QObject* parent = nullptr);
    ~ServerLink() override;

    // LineSender: sends text and a carriage return; "/ping" in any case starts a ping.
    bool SendLine(const QByteArray& text) override;
    bool SendLineFrom(const QByteArray& text, const QByteArray& window) override;

    // StateListenerRegistry
    void AddStateListener(StateListener* listener) override;
    void RemoveStateListener(StateListener* listener) override;

    // ConnectionInfo
    bool IsConnected() const override { return connected; }
    bool IsRegistered() const override { return registered; }
    QByteArray ServerText() const override { return serverText; }
    QByteArray CurrentNick() const override { return currentNick; }

    // The Connect/Disconnect command; it also ends any reconnecting.
    void ToggleConnection();
    // At exit: sends "/quit" when registered and waits up to waitMs for everything sent so far
    // (the channels' parts among it) to leave before the socket closes.
    void CloseForExit(int waitMs);
    // Runs the Connect dialog and, when not connected, opens the connection.
    bool ConnectToServer(bool reenter);
    // The start-up auto-connect: the Connect dialog confirms itself once.
    bool AutoConnect();
    bool OpenConnection(const QByteArray& account, const QByteArray& host, quint16 port);

    // Cuts received bytes into lines, which wait for the drain; the socket feeds this, and so
    // can tests. The drain dispatches in passes of a few milliseconds, so that windows repaint
    // and timers run between passes; a handler's dialog runs an event loop that goes on
    // draining, so lines keep flowing while the dialog waits for the player.
    void ReceiveBytes(QByteArrayView bytes);
    // Dispatches every waiting line now (fuzzing and benchmarks).
    void DrainAll();
    void DispatchServerLine(const QByteArray& line);
    bool StartPing(const QByteArray& text);
    void FinishPing(const QByteArray& nick, bool showTime);
    void NewAccountSetup();

    // Channels (name and key) to join once the next login is accepted: those open when the
    // program last ended.
    void JoinAfterNextLogin(const QList<std::pair<QByteArray, QByteArray>>& channels) {
        startChannels = channels;
    }

    // Seconds until the next attempt to reconnect; -1 when none is waiting.
    int ReconnectSecondsLeft() const { return reconnector.SecondsLeft(); }
    bool IsReconnecting() const { return reconnector.IsActive(); }
    // Tests drive the pauses with a stand-in clock.
    Reconnector& ReconnectTimer() { return reconnector; }

    QString ConnectCommandText() const { return connected ? tr("Dis&connect") : tr("&Connect"); }
    bool AutoAttach() const { return autoAttach; }
    QByteArray ServerName() const { return serverName; }
    QByteArray AccountName() const { return accountName; }
    // The description and e-mail address the server last reported.
    QByteArray Description() const { return description; }
    QByteArray Email() const { return email; }
    bool DebugEcho() const { return debugEcho; }
    void SetDebugEcho(bool on) { debugEcho = on; }

    static constexpr int kMaxPendingPings = 31;
    // Windows a hostile server could otherwise open without end.
    static constexpr int kMaxChannelWindows = 100;
    static constexpr int kMaxQueryWindows = 50;
    // Server alerts waiting behind the one shown; further ones go to the console.
    static constexpr int kMaxWaitingAlerts = 10;
    static constexpr int kWhoisIntervalMs = 250;
    static constexpr char kDefaultServer[] = "corvane1.example.net";
    static constexpr quint16 kDefaultPort = 700;

signals:
    // connected, registered or the server text changed: menu texts and titles follow.
    void ConnectionStateChanged();
    // The console must be brought to the front (created again if it was closed).
    void ConsoleWanted();
    // The countdown to the next attempt to reconnect, each second; -1 when none is waiting.
    void ReconnectCountdown(int seconds);
    // "$setserver": the shard the server holds for this account.
    void ShardConfirmed(int shard);

private:
    struct PingEntry {
        QByteArray nick;
        qint64 startMs;
    };
    using Handler = void (ServerLink::*)(const QByteArray& argument);
    struct ServerWord;
    static const ServerWord kServerWords[];

    void Console(const QByteArray& text, int level);
    void SetRegistered();
    void OnReadyRead();
    void OnSocketLost();
    void OnSocketError(QAbstractSocket::SocketError error);
    void DrainPass();
    void HandlePeerClose();
    // Closes the connection: "/quit" when registered, the console lines, the socket.
    void Disconnect();
    // One attempt to reconnect to the last server without asking the player anything.
    void Reconnect();
    // Takes a connected socket as the connection's.
    void AdoptSocket(QTcpSocket* candidate);
    // Once the server has accepted a login: the channels open at the loss of a reconnected one,
    // and after the first login, those open when the program last ended.
    void RejoinChannels(const QList<std::pair<QByteArray, QByteArray>>& channels);
    void SendWhois(const QByteArray& nick);
    void ShowInAskingWindow(const QByteArray& nick, const QByteArray& line);
    void SendWaitingWhois();
    // Runs a handler that opens a dialog; one that arrives while such a dialog is open waits
    // for it to close.
    void RunDialogHandler(Handler handler, const QByteArray& argument);
    void CloseSocket();
    int WaitForConnect(QTcpSocket& socket, const QString& host, quint16 port, QString& reason);
    void FillConnectDialog(ConnectDialogFields& fields, bool reenter);
    void StoreConnectDialog(const ConnectDialogFields& fields);

    // Server words, in the order of kServerWords.
    void OnSmsg(const QByteArray& text);
    void OnSerror(const QByteArray& text);
    void OnMsgBox(const QByteArray& text);
    void OnServerName(const QByteArray& name);
    void OnBugs(const QByteArray& text);
    void OnLogin(const QByteArray&);
    void OnKick(const QByteArray& channel);
    void OnPart(const QByteArray& channel);
    void OnJoin(const QByteArray& channel);
    void OnMsg(const QByteArray& rest);
    void OnChangeNick(const QByteArray& rest);
    void OnActMsg(const QByteArray& rest);
    void OnMenuConsole(const QByteArray&);
    void OnEnterPassword(const QByteArray&);
    void OnConfirmNew(const QByteArray&);
    void OnRelogin(const QByteArray&);
    void OnLogout(const QByteArray&);
    void OnGetNick(const QByteArray&);
    void OnGetDescription(const QByteArray&);
    void OnGetServer(const QByteArray&);
    void OnBadPing(const QByteArray& rest);
    void OnNeedClient(const QByteArray& version);
    void OnVersion(const QByteArray& nick);
    void OnNote(const QByteArray& text);
    void OnState(const QByteArray& rest);
    void OnWhereOffset(const QByteArray& number);
    void OnT2aOffset(const QByteArray& number);
    void OnPing(const QByteArray& text);
    void OnPong(const QByteArray& nick);
    void OnGetEmail(const QByteArray&);
    void OnStartMsgBlock(const QByteArray&);
    void OnSetNick(const QByteArray& nick);
    void OnSetEmail(const QByteArray& email);
    void OnSetServer(const QByteArray& number);
    void OnSetDescription(const QByteArray& description);
    void OnConfirmPassword(const QByteArray&);
    void OnOkToAccept(const QByteArray&);
    void OnReenterPassword(const QByteArray&);

    void LeaveChannel(const QByteArray& channel, bool kicked);
    void NotePasswordChange(const QByteArray& line);
    void FinishPasswordChange(bool changed);
    void PrivateMessage(const QByteArray& rest, bool action);

    ServerLinkServices services;
    QPointer<QTcpSocket> socket;
    LineFramer framer;
    std::deque<QByteArray> pendingLines; // cut, not yet dispatched
    qsizetype pendingBytes = 0;
    QTimer drainTimer;
    int runningHandlers = 0;
    bool peerClosed = false; // the socket closed; handled once the lines before it are dispatched
    bool peerFailed = false; // ...with an error rather than an orderly close
    bool alertOpen = false;
    QStringList waitingAlerts;
    bool dialogOpen = false;
    std::deque<std::pair<Handler, QByteArray>> waitingDialogs;
    std::deque<QByteArray> waitingWhois;
    // The "/whois" lines the player sent from a window, oldest first, so the answer is shown there.
    struct AskedWhois {
        QString nick; // case-folded, as the server may answer with another case
        QByteArray window;
    };
    std::deque<AskedWhois> askedWhois;
    static constexpr size_t kMaxAskedWhois = 20;
    qint64 lastWhoisMs = -1;
    QTimer whoisTimer;
    Reconnector reconnector;
    bool rejoinOnLogin = false; // a reconnected login rejoins the channels once accepted
    QList<std::pair<QByteArray, QByteArray>> startChannels; // joined after the next login
    QString lastHost; // where the last connection went, for reconnecting
    quint16 lastPort = 0;
    quint64 connectionNumber = 0; // counts connections, so a handler sees whether its own has ended

    bool connected = false;
    bool lost = false;
    bool registered = false;
    bool autoAttach = false;
    bool debugEcho = false;
    bool messageBlock = false;
    bool confirmConnectDialog = false;
    bool connecting = false; // the wait of OpenConnection is under way
    bool keyringMissingSaid = false;
    QString connectNotice;             // shown in the next Connect dialog
    bool autoexecRun = false;          // this connection's login has run the script
    QSet<QByteArray> rejoinedChannels; // lower-cased, joined again by this connection's login
    QByteArray accountName;
    QByteArray password;
    QByteArray currentNick;
    QByteArray description;
    QByteArray email;
    QByteArray confirmPassword;
    std::deque<QByteArray> pendingPasswords; // sent in "/setpassword", not answered yet
    static constexpr size_t kMaxPendingPasswords = 4;
    int shardNumber = 0;
    QByteArray serverText;
    QByteArray serverName;
    QList<PingEntry> pings; // newest first
    QList<StateListener*> stateListeners;
};
