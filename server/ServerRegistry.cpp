#include "Channel.h"
#include "NameKeys.h"
#include "Protocol.h"
#include "Server.h"
#include "Session.h"

// "+" and the letters w, o, v, b of the modes that are set, as the registration page shows them.
static QByteArray ModeLetters(int mode) {
    QByteArray text = "+";
    for (const auto& [bit, letter] :
         {std::pair{kRegWar, 'w'}, {kRegOp, 'o'}, {kRegVoice, 'v'}, {kRegBan, 'b'}}) {
        if (mode & bit)
            text.append(letter);
    }
    return text;
}

Channel* Server::RegisteredChannelOf(Session& session, const QByteArray& name) {
    Channel* channel = OperatorChannel(session, name);
    if (channel && !channel->registered) {
        Error(session, name + " is not registered");
        return nullptr;
    }
    return channel;
}

void Server::CmdRegister(Session& session, const QByteArray& args) {
    const QByteArray name = args.trimmed();
    Channel* channel = OperatorChannel(session, name);
    if (!channel)
        return;
    if (channel->registered || registeredFolded.contains(FoldedName(name)) ||
        !registry.Register(name, session.account.nick)) {
        Error(session, name + " is already registered");
        return;
    }
    channel->registered = true;
    registeredFolded.insert(FoldedName(name), name);
    Reply(session, "$smsg", name + " is now registered");
}

void Server::CmdUnregister(Session& session, const QByteArray& args) {
    const QByteArray name = args.trimmed();
    Channel* channel = RegisteredChannelOf(session, name);
    if (!channel || !registry.Unregister(name))
        return;
    channel->registered = false;
    channel->botName.clear();
    if (registeredFolded.value(FoldedName(name)) == name)
        registeredFolded.remove(FoldedName(name));
    Reply(session, "$smsg", name + " is no longer registered");
}

void Server::CmdAddUser(Session& session, const QByteArray& args) {
    QByteArray nick;
    const QByteArray name = TakeWord(args, &nick);
    nick = nick.trimmed();
    Channel* channel = RegisteredChannelOf(session, name);
    if (!channel)
        return;
    if (!IsValidNick(nick)) {
        Error(session, "Invalid nick " + CleanText(nick, 40));
        return;
    }
    if (registry.UserMode(name, nick)) {
        Error(session, nick + " is already on the user list of " + name);
        return;
    }
    // The user is listed with the modes held in the channel right now.
    int mode = 0;
    if (const Member* member = channel->FindNick(nick))
        mode = (member->op ? kRegOp : 0) | (member->voice ? kRegVoice : 0) | (member->war ? kRegWar : 0);
    if (registry.SetUser(name, nick, mode, session.account.nick))
        Reply(session, "$smsg", nick + " added to the user list of " + name);
}

void Server::CmdEditUser(Session& session, const QByteArray& args) {
    QByteArray rest;
    const QByteArray name = TakeWord(args, &rest);
    const QByteArray nick = TakeWord(rest, &rest);
    const std::optional<qint32> mode = ParseNumber(rest.trimmed());
    if (!mode || *mode < 0 || *mode > (kRegOp | kRegVoice | kRegWar | kRegBan)) {
        Error(session, "Usage: /edituser channel nick mode (0 to 15)");
        return;
    }
    if (!RegisteredChannelOf(session, name))
        return;
    if (!registry.UserMode(name, nick)) {
        Error(session, CleanText(nick, 40) + " is not on the user list of " + name);
        return;
    }
    if (registry.SetUser(name, nick, *mode, session.account.nick))
        Reply(session, "$smsg", nick + " is now " + ModeLetters(*mode) + " in " + name);
}

void Server::CmdRemoveUser(Session& session, const QByteArray& args) {
    QByteArray nick;
    const QByteArray name = TakeWord(args, &nick);
    nick = nick.trimmed();
    if (!RegisteredChannelOf(session, name))
        return;
    if (!registry.UserMode(name, nick)) {
        Error(session, CleanText(nick, 40) + " is not on the user list of " + name);
        return;
    }
    if (registry.RemoveUser(name, nick, session.account.nick))
        Reply(session, "$smsg", nick + " removed from the user list of " + name);
}

void Server::CmdBotName(Session& session, const QByteArray& args) {
    QByteArray bot;
    const QByteArray name = TakeWord(args, &bot);
    bot = bot.trimmed();
    Channel* channel = RegisteredChannelOf(session, name);
    if (!channel)
        return;
    if (!bot.isEmpty() && !IsValidNick(bot)) {
        Error(session, "Invalid bot name");
        return;
    }
    if (registry.SetField(name, RegistryStore::Field::BotName, bot, session.account.nick))
        channel->botName = bot;
}

void Server::CmdChanDescription(Session& session, const QByteArray& args) {
    QByteArray text;
    const QByteArray name = TakeWord(args, &text);
    if (RegisteredChannelOf(session, name))
        registry.SetField(name, RegistryStore::Field::Description, CleanText(text.trimmed(), 200),
                          session.account.nick);
}

void Server::CmdClientState(Session& session, const QByteArray& args) {
    QByteArray rest;
    const std::optional<qint32> id = ParseNumber(TakeWord(args, &rest));
    const QByteArray kind = TakeWord(rest, &rest);
    const QByteArray name = rest.trimmed();
    if (!id || *id < 0 || kind != "registry") {
        Error(session, "Usage: /clientstate number registry channel");
        return;
    }
    const QByteArray prefix = QByteArray::number(*id) + ' ';
    auto state = [&](const QByteArray& text) { Reply(session, "$state", prefix + text); };
    Channel* channel = channels.value(name);
    const Member* member = channel ? channel->Find(&session) : nullptr;
    if (!member) {
        state("nonop");
        return;
    }
    if (!member->op) {
        state("notop");
        return;
    }
    const std::optional<RegisteredChannel> found = registry.Find(name);
    if (!found) {
        state("unreg");
        return;
    }
    state("creator " + found->creator);
    state("date " + found->created);
    state("description " + found->description);
    state("botname " + found->botName);
    state("updatedby " + found->updatedBy);
    state("updatedat " + found->updatedAt);
    // The client drops the last character of a user line, so it ends with a blank.
    for (const RegisteredUser& user : found->users)
        state("user " + user.nick + ' ' + ModeLetters(user.mode) + ' ' + user.updatedBy + ' ' +
              user.updatedOn + ' ');
    state("end");
}
