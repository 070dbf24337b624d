#include "Server.h"

#include "Channel.h"
#include "Connection.h"
#include "NameKeys.h"
#include "Protocol.h"
#include "Session.h"

#include <QTimer>
#include <sys/resource.h>

// Descriptors kept for the database, the listener, the event loop and the log.
static constexpr rlim_t kReservedDescriptors = 32;

static qsizetype ConnectionBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qsizetype>::max();
    return qsizetype(qMax<rlim_t>(limit.rlim_cur, 2 * kReservedDescriptors) - kReservedDescriptors);
}

const Server::Command Server::kCommands[] = {
    {"/msg", &Server::CmdMsg, true},
    {"/actmsg", &Server::CmdActMsg, true},
    {"/pos", &Server::CmdPos, true},
    {"/join", &Server::CmdJoin, true},
    {"/part", &Server::CmdPart, true},
    {"/quit", &Server::CmdQuit, false},
    {"/kick", &Server::CmdKick, true},
    {"/topic", &Server::CmdTopic, true},
    {"/mode", &Server::CmdMode, true},
    {"/attrib", &Server::CmdAttrib, true},
    {"/refresh", &Server::CmdRefresh, true},
    {"/invite", &Server::CmdInvite, true},
    {"/notice", &Server::CmdNotice, true},
    {"/note", &Server::CmdNote, true},
    {"/whois", &Server::CmdWhois, true},
    {"/getemail", &Server::CmdGetEmail, true},
    {"/version", &Server::CmdVersion, true},
    {"/sendping", &Server::CmdSendPing, true},
    {"/pong", &Server::CmdPong, true},
    {"/bugreport", &Server::CmdBugReport, true},
    {"/nick", &Server::CmdNick, true},
    {"/setemail", &Server::CmdSetEmail, false},
    {"/setdescription", &Server::CmdSetDescription, false},
    {"/setserver", &Server::CmdSetServer, true},
    {"/setpassword", &Server::CmdSetPassword, true},
    {"/register", &Server::CmdRegister, true},
    {"/unregister", &Server::CmdUnregister, true},
    {"/adduser", &Server::CmdAddUser, true},
    {"/edituser", &Server::CmdEditUser, true},
    {"/removeuser", &Server::CmdRemoveUser, true},
    {"/botname", &Server::CmdBotName, true},
    {"/chandescription", &Server::CmdChanDescription, false},
    {"/clientstate", &Server::CmdClientState, true},
    {"/kill", &Server::CmdKill, true},
};

Server::Server(const ServerConfig& config, Database& database, QObject* parent)
    : QObject(parent), config(config), accounts(database), registry(database),
      hasher(config.hashCost, config.maxLoginsPerAddress), serverNameKeys(LookAlikeKeys(config.name)),
      connectionBudget(ConnectionBudget()) {
    clock.start();
    hasher.SetRanking(
        [this](const PasswordHasher::Origin& origin) { return guard.Rank(origin.address, origin.account); });
    connect(&listener, &Listener::Accepted, this, &Server::AcceptConnection);
    loginTimer.setInterval(1000);
    connect(&loginTimer, &QTimer::timeout, this, &Server::CloseExpiredLogins);
    connect(&loop, &ConnectionLoop::AboutToFlush, this, &Server::SendPendingPositions);
}

Server::~Server() {
    for (Channel* channel : std::as_const(channels))
        delete channel;
    for (Session* session : std::as_const(sessions))
        delete session;
}

bool Server::Listen(QString* error) {
    if (!accounts.CreateSchema() || !registry.CreateSchema()) {
        *error = QStringLiteral("cannot create the database tables");
        return false;
    }
    LoadStoredNames();
    if (!listener.listen(config.listen, config.port)) {
        *error = listener.errorString();
        return false;
    }
    qInfo("listening on %s port %u", qPrintable(config.listen.toString()), listener.serverPort());
    return true;
}

void Server::LoadStoredNames() {
    for (const auto& [account, nick] : accounts.Nicks())
        nickIndex.Add(account, nick);
    for (const QByteArray& name : registry.Names())
        registeredFolded.insert(FoldedName(name), name);
}

void Server::ReloadStoredState() {
    nickIndex = NickIndex();
    registeredFolded.clear();
    LoadStoredNames();
    guard = LoginGuard();
}

void Server::Shutdown() {
    listener.close();
    for (Session* session : std::as_const(sessions)) {
        Reply(*session, "$smsg", "The server is shutting down.");
        session->connection->Close();
    }
}

void Server::AcceptConnection(int descriptor) {
    auto* connection = new Connection(descriptor, loop, config.limits);
    const QByteArray address = AddressKey(connection->PeerAddress());
    const char* refusal = nullptr;
    if (loginsPerAddress.value(address) >= config.maxLoginsPerAddress)
        refusal = "$serror Too many connections from your address are logging in; try again later";
    else if (!MakeRoom())
        refusal = "$serror The server is full; try again later";
    if (refusal) {
        qInfo("%s: refused: %s", qPrintable(connection->PeerText()), refusal + 8);
        connection->Send(refusal);
        connection->Close();
        return;
    }
    auto* session = new Session;
    session->connection = connection;
    session->address = address;
    session->connectedAt = clock.elapsed();
    session->loginDeadline = session->connectedAt + config.loginTimeoutSeconds * 1000LL;
    sessions.insert(connection, session);
    loggingIn.append(session);
    ++loginsPerAddress[address];
    if (!loginTimer.isActive())
        loginTimer.start();
    qInfo("%s: connected", qPrintable(connection->PeerText()));
    connect(connection, &Connection::LineReceived, this, [this, connection](const QByteArray& line) {
        if (Session* session = SessionOf(connection))
            HandleLine(*session, line);
    });
    connect(connection, &Connection::LineTooLong, this, [this, connection] {
        if (Session* session = SessionOf(connection))
            Error(*session, "Line too long, ignored");
    });
    connect(connection, &Connection::Closed, this,
            [this, connection] { RemoveSession(SessionOf(connection)); });
    StartLogin(*session);
}

bool Server::MakeRoom() {
    // Refused connections also hold a descriptor until they are gone, so they count too.
    if (loop.OpenCount() <= connectionBudget)
        return true;
    for (Session* oldest : std::as_const(loggingIn)) {
        if (!oldest->connection->IsOpen())
            continue;
        qInfo("%s: descriptors run short, closing the oldest login",
              qPrintable(oldest->connection->PeerText()));
        Error(*oldest, "The server is full; try again later");
        oldest->connection->Close();
        return true;
    }
    return false;
}

void Server::CloseExpiredLogins() {
    const qint64 now = clock.elapsed();
    for (Session* session : std::as_const(loggingIn)) {
        // A login waiting for its password check waits for the server, not the client: its time
        // for the next prompt starts once the check is done.
        if (session->connection->IsPaused()) {
            session->loginDeadline = qMax(session->loginDeadline, now + config.loginTimeoutSeconds * 1000LL);
            continue;
        }
        if (session->loginDeadline <= now && session->connection->IsOpen()) {
            Error(*session, "Login timed out");
            session->connection->Close();
        }
    }
    if (loggingIn.isEmpty())
        loginTimer.stop();
}

// Called once when a session leaves the login: accepted or gone.
void Server::LoginEnded(Session& session) {
    if (!loggingIn.removeOne(&session))
        return;
    if (--loginsPerAddress[session.address] <= 0)
        loginsPerAddress.remove(session.address);
}

Session* Server::SessionOf(Connection* connection) const {
    return sessions.value(connection);
}

void Server::HandleLine(Session& session, const QByteArray& line) {
    switch (session.stage) {
    case Session::Stage::Menu:
        // An empty line (the second carriage return of a pong, a blank autoexec line) is no
        // answer; refusing it would send another "$menuconsole" and upset the client's count.
        if (line.trimmed().isEmpty())
            return;
        if (line == "1") {
            session.stage = Session::Stage::Chat;
        } else if (line.startsWith('/')) {
            RunCommand(session, line);
        } else {
            Error(session, "The menu offers 1 (chat)");
            Reply(session, "$menuconsole", {});
        }
        return;
    case Session::Stage::Chat:
        RunCommand(session, line);
        return;
    default:
        HandleLoginAnswer(session, line);
    }
}

void Server::RunCommand(Session& session, const QByteArray& line) {
    // Empty lines come from empty input lines and from the doubled line end of a pong.
    if (line.trimmed().isEmpty())
        return;
    QByteArray args;
    const QByteArray word = TakeWord(line, &args).toLower();
    for (const Command& command : kCommands) {
        if (word == command.word) {
            if (command.needsArguments && args.trimmed().isEmpty()) {
                Error(session, word + " needs arguments");
                return;
            }
            qDebug("%s: %s", session.account.nick.constData(), command.word);
            // Whatever earlier lines caused goes out before the effects of this one, so the
            // client's own positions precede the answer to its next command.
            if (command.handler != &Server::CmdPos) {
                for (Channel* channel : std::as_const(session.channels))
                    SendPositions(*channel);
            }
            (this->*command.handler)(session, args);
            return;
        }
    }
    Error(session, "Unknown command " + CleanText(word, 40));
}

void Server::RemoveSession(Session* session) {
    if (!session)
        return;
    const QByteArray reason =
        session->quitReason.isEmpty() ? QByteArray("Connection closed") : session->quitReason;
    while (!session->channels.isEmpty())
        LeaveChannel(*session, *session->channels.first(), {"quit", session->account.nick, reason});
    for (Session* partner : std::as_const(session->partners))
        partner->partners.remove(session);
    LoginEnded(*session);
    if (byNick.value(session->account.nick) == session)
        byNick.remove(session->account.nick);
    if (byAccount.value(session->account.name) == session)
        byAccount.remove(session->account.name);
    sessions.remove(session->connection);
    qInfo("%s: disconnected (%s)", qPrintable(session->connection->PeerText()),
          session->account.nick.isEmpty() ? "not logged in" : session->account.nick.constData());
    session->connection->Close();
    delete session;
}

void Server::Reply(Session& session, QByteArrayView word, QByteArrayView text) {
    QByteArray line = word.toByteArray();
    if (!text.isEmpty()) {
        line.append(' ');
        line.append(text);
    }
    session.connection->Send(line);
}

void Server::Error(Session& session, QByteArrayView text) {
    Reply(session, "$serror", text);
}

Session* Server::FindNick(const QByteArray& nick, Session& asking) {
    Session* found = byNick.value(nick);
    if (!found)
        Error(asking, "No such nick " + CleanText(nick, 40));
    return found;
}
