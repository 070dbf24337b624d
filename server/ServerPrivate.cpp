#include "Channel.h"
#include "Connection.h"
#include "Protocol.h"
#include "Server.h"
#include "Session.h"

#include <QVersionNumber>

static constexpr qsizetype kMaxMessage = 1500;

void Server::SendPrivate(Session& session, const QByteArray& args, QByteArrayView word) {
    QByteArray text;
    const QByteArray target = TakeWord(args, &text);
    if (target.startsWith('#')) {
        SendToChannel(session, target, text, word == "$actmsg");
        return;
    }
    Session* partner = FindNick(target, session);
    if (!partner)
        return;
    if (word != "$note") {
        partner->partners.insert(&session);
        session.partners.insert(partner);
    }
    Reply(*partner, word, session.account.nick + ' ' + CleanText(text, kMaxMessage));
}

void Server::CmdMsg(Session& session, const QByteArray& args) {
    SendPrivate(session, args, "$msg");
}

void Server::CmdActMsg(Session& session, const QByteArray& args) {
    SendPrivate(session, args, "$actmsg");
}

void Server::CmdNote(Session& session, const QByteArray& args) {
    QByteArray text;
    if (TakeWord(args, &text) == config.name) {
        CheckClientVersion(session, text);
        return;
    }
    SendPrivate(session, args, "$note");
}

// Answers a "$version" request of the server with "[VERSION] Vantor v2.22a" or the like.
void Server::CheckClientVersion(Session& session, const QByteArray& note) {
    const qsizetype mark = note.lastIndexOf(" v");
    if (!note.startsWith("[VERSION]") || mark < 0 || config.minClientVersion.isEmpty())
        return;
    const QVersionNumber reported = QVersionNumber::fromString(QString::fromLatin1(note.mid(mark + 2)));
    const QVersionNumber required = QVersionNumber::fromString(QString::fromLatin1(config.minClientVersion));
    if (reported >= required)
        return;
    qInfo("%s: client version too old", qPrintable(session.connection->PeerText()));
    Reply(session, "$needclient", config.minClientVersion);
    session.quitReason = "Client too old";
    session.connection->Close();
}

void Server::CmdWhois(Session& session, const QByteArray& args) {
    Session* target = FindNick(args.trimmed(), session);
    if (!target)
        return;
    QByteArray shown;
    for (Channel* channel : std::as_const(target->channels)) {
        if (!channel->Has('s') || channel->Find(&session))
            shown += ' ' + channel->name;
    }
    const Account& account = target->account;
    Reply(session, "$smsg",
          account.nick + " is " + account.description + " (shard " + QByteArray::number(account.shard) + ")" +
              (shown.isEmpty() ? QByteArray() : " on" + shown));
}

void Server::CmdGetEmail(Session& session, const QByteArray& args) {
    Session* target = FindNick(args.trimmed(), session);
    if (!target)
        return;
    Reply(session, "$smsg", target->account.nick + "'s e-mail address is " + target->account.email);
    Reply(*target, "$smsg", session.account.nick + " asked for your e-mail address");
}

void Server::CmdVersion(Session& session, const QByteArray& args) {
    if (Session* target = FindNick(args.trimmed(), session))
        Reply(*target, "$version", session.account.nick);
}

// Ping lines end with a blank: the client cuts the nick off with the last two characters.
void Server::CmdSendPing(Session& session, const QByteArray& args) {
    const QByteArray nick = args.trimmed();
    if (Session* target = byNick.value(nick))
        Reply(*target, "$ping", session.account.nick + ' ');
    else
        Reply(session, "$badping", CleanText(nick, 40));
}

void Server::CmdPong(Session& session, const QByteArray& args) {
    if (Session* target = byNick.value(args.trimmed()))
        Reply(*target, "$pong", session.account.nick + ' ');
}

void Server::CmdBugReport(Session& session, const QByteArray& args) {
    QByteArray text;
    QByteArray rest;
    const std::optional<qint32> x = ParseNumber(TakeWord(args, &rest));
    const std::optional<qint32> y = ParseNumber(TakeWord(rest, &text));
    text = CleanText(text.trimmed(), kMaxMessage);
    if (!x || !y || text.isEmpty()) {
        Error(session, "Usage: /bugreport x y description");
        return;
    }
    const QByteArray line = session.account.nick + " (" + QByteArray::number(*x) + ' ' +
                            QByteArray::number(*y) + ' ' + text + ')';
    for (Session* other : std::as_const(sessions)) {
        if (other->Accepted())
            Reply(*other, "$bugs", line);
    }
}

void Server::CmdKill(Session& session, const QByteArray& args) {
    if (!config.admins.contains(session.account.name)) {
        Error(session, "Only administrators may do that");
        return;
    }
    QByteArray reason;
    Session* target = FindNick(TakeWord(args, &reason), session);
    if (!target)
        return;
    qInfo("%s removed %s", session.account.nick.constData(), target->account.nick.constData());
    Reply(*target, "$logout", {});
    target->quitReason = "Removed by " + session.account.nick + " (" + CleanText(reason.trimmed(), 200) + ")";
    RemoveSession(target);
}

void Server::CmdQuit(Session& session, const QByteArray& args) {
    session.quitReason = CleanText(args.trimmed(), 200);
    session.connection->Close();
}
