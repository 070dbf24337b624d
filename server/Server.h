#pragma once
#include "AccountStore.h"
#include "ChannelObserver.h"
#include "ConnectionLoop.h"
#include "Listener.h"
#include "LoginGuard.h"
#include "NickIndex.h"
#include "PasswordHasher.h"
#include "RegistryStore.h"
#include "ServerConfig.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

class Channel;
class Connection;
class Database;
struct Member;
struct Session;

// The Corvane server: accepts clients, runs their logins and relays their chat, channel
// events and positions. Everything runs on one event loop.
class Server : public QObject {
    Q_OBJECT
public:
    Server(const ServerConfig& config, Database& database, QObject* parent = nullptr);
    ~Server() override;

    bool Listen(QString* error);
    quint16 Port() const { return listener.serverPort(); }
    // Tells every client that the server is going down and closes the connections.
    void Shutdown();
    // Serves a connected stream socket as the listener serves each client it accepts; in-process
    // clients (the fuzz targets) hand in one end of a socket pair.
    void AcceptConnection(int descriptor);
    // Reads the accounts and registered channels again and forgets counted wrong passwords, as at
    // start; for in-process clients that roll the database back between runs, with none connected.
    void ReloadStoredState();

    // For the web map (ServerWeb.cpp): the same accounts, password check, throttle and
    // channel membership as the chat.
    void SetObserver(ChannelObserver* channelObserver) { observer = channelObserver; }
    enum class PasswordResult { Accepted, Wrong, Locked, Busy };
    // Checks an account's password off the event loop; done runs later unless receiver is gone.
    // waitSeconds tells how long a Locked address must wait.
    void CheckWebPassword(QObject* receiver, const QByteArray& address, const QByteArray& account,
                          const QByteArray& password,
                          std::function<void(PasswordResult, int waitSeconds)> done);
    // The nick of an account and the channels it is in now, or none while it is not logged in.
    const Session* LoggedIn(const QByteArray& account) const { return byAccount.value(account); }
    const Channel* LiveChannel(const QByteArray& name) const { return channels.value(name); }

private:
    using Handler = void (Server::*)(Session&, const QByteArray&);
    struct Command {
        const char* word;
        Handler handler;
        bool needsArguments;
    };
    static const Command kCommands[];

    // Connections and dispatch (Server.cpp)
    void LoadStoredNames();
    // Makes room for one more connection when descriptors run short; false when there is none.
    bool MakeRoom();
    void CloseExpiredLogins();
    void LoginEnded(Session& session);
    Session* SessionOf(Connection* connection) const;
    void HandleLine(Session& session, const QByteArray& line);
    void RunCommand(Session& session, const QByteArray& line);
    void RemoveSession(Session* session);
    void Reply(Session& session, QByteArrayView word, QByteArrayView text);
    void Error(Session& session, QByteArrayView text);
    Session* FindNick(const QByteArray& nick, Session& asking);

    // Login and account (ServerLogin.cpp)
    void StartLogin(Session& session);
    void HandleLoginAnswer(Session& session, const QByteArray& answer);
    void CheckPassword(Session& session, const QByteArray& password);
    void CreateAccount(Session& session);
    void AcceptLogin(Session& session);
    void RestartNewAccount(Session& session, QByteArrayView reason);
    bool NickAvailable(Session& session, const QByteArray& nick);
    // Tells the client why the hash queue refused its work and closes the connection.
    void HashRefused(Session& session);
    void CmdNick(Session& session, const QByteArray& args);
    void CmdSetEmail(Session& session, const QByteArray& args);
    void CmdSetDescription(Session& session, const QByteArray& args);
    void CmdSetServer(Session& session, const QByteArray& args);
    void CmdSetPassword(Session& session, const QByteArray& args);
    void SaveAccount(Session& session, const QByteArray& oldNick);

    // Channels (ServerChannels.cpp)
    // The channel that a join of name enters: a live or registered one that differs only in
    // case is spelt as it already is.
    QByteArray JoinName(const QByteArray& name) const;
    Channel* MemberChannel(Session& session, const QByteArray& name, Member** member);
    Channel* OperatorChannel(Session& session, const QByteArray& name);
    void Broadcast(Channel& channel, const QByteArray& line);
    void SendPositions(Channel& channel);
    void SendPendingPositions();
    void LeaveChannel(Session& session, Channel& channel, const QList<QByteArrayView>& event);
    void FillMember(Session& session, Channel& channel, bool includeSelf);
    QByteArray ModeSetter(const Channel& channel) const;
    QByteArray JoinRefusal(Session& session, Channel& channel, const QByteArray& key, int standing);
    void SendToChannel(Session& session, const QByteArray& name, const QByteArray& text, bool action);
    // Tells the observer of a quick mark that a member's action carries.
    void ReportMark(const Channel& channel, const Session& session, const QByteArray& action);
    void CmdJoin(Session& session, const QByteArray& args);
    void CmdPart(Session& session, const QByteArray& args);
    void CmdKick(Session& session, const QByteArray& args);
    void CmdTopic(Session& session, const QByteArray& args);
    void CmdAttrib(Session& session, const QByteArray& args);
    void CmdRefresh(Session& session, const QByteArray& args);
    void CmdPos(Session& session, const QByteArray& args);
    void CmdInvite(Session& session, const QByteArray& args);
    void CmdNotice(Session& session, const QByteArray& args);
    void CmdMode(Session& session, const QByteArray& args);

    // Registered channels (ServerRegistry.cpp)
    Channel* RegisteredChannelOf(Session& session, const QByteArray& name);
    void CmdRegister(Session& session, const QByteArray& args);
    void CmdUnregister(Session& session, const QByteArray& args);
    void CmdAddUser(Session& session, const QByteArray& args);
    void CmdEditUser(Session& session, const QByteArray& args);
    void CmdRemoveUser(Session& session, const QByteArray& args);
    void CmdBotName(Session& session, const QByteArray& args);
    void CmdChanDescription(Session& session, const QByteArray& args);
    void CmdClientState(Session& session, const QByteArray& args);

    // Private traffic (ServerPrivate.cpp)
    void SendPrivate(Session& session, const QByteArray& args, QByteArrayView word);
    void CmdMsg(Session& session, const QByteArray& args);
    void CmdActMsg(Session& session, const QByteArray& args);
    void CmdNote(Session& session, const QByteArray& args);
    void CmdWhois(Session& session, const QByteArray& args);
    void CmdGetEmail(Session& session, const QByteArray& args);
    void CmdVersion(Session& session, const QByteArray& args);
    void CmdSendPing(Session& session, const QByteArray& args);
    void CmdPong(Session& session, const QByteArray& args);
    void CmdBugReport(Session& session, const QByteArray& args);
    void CmdKill(Session& session, const QByteArray& args);
    void CmdQuit(Session& session, const QByteArray& args);
    void CheckClientVersion(Session& session, const QByteArray& note);

    ServerConfig config;
    AccountStore accounts;
    RegistryStore registry;
    PasswordHasher hasher;
    ConnectionLoop loop;
    Listener listener;
    QHash<Connection*, Session*> sessions;
    QHash<QByteArray, Session*> byNick;    // accepted sessions
    QHash<QByteArray, Session*> byAccount; // accepted sessions
    QHash<QByteArray, Channel*> channels;
    // Folded channel names, so that a join in another case finds the channel as it is spelt.
    QHash<QByteArray, QByteArray> liveFolded;
    QHash<QByteArray, QByteArray> registeredFolded;
    NickIndex nickIndex;
    QList<QByteArray> serverNameKeys; // look-alike keys of the server's name, which no nick may share
    LoginGuard guard;
    QList<Session*> loggingIn;               // not accepted yet, oldest first
    QHash<QByteArray, int> loginsPerAddress; // of loggingIn
    qsizetype connectionBudget;              // connections that the descriptor limit allows
    QTimer loginTimer;
    QElapsedTimer clock;
    QList<QByteArray> positionChannels; // channels with positions to send at the end of the pass
    ChannelObserver* observer = nullptr;
};
