/*
 * Handles the chat channel commands: joining, leaving, kicking, topics, attributes, invites,
 * notices, channel messages and map positions. Live channels sit in `channels` by name, and
 * `liveFolded` maps each folded name to its live spelling; a channel is created by its first
 * successful join and deleted when its last member leaves. MemberChannel and OperatorChannel send
 * their own errors and return null, so command handlers just return. Broadcast first sends any
 * pending positions. CmdPos only stores each member's latest position and queues the channel;
 * SendPendingPositions later sends each queued channel one shared block.
 */
#include "Channel.h"
#include "Connection.h"
#include "NameKeys.h"
#include "Protocol.h"
#include "Server.h"
#include "Session.h"

// Length cap given to CleanText for channel messages and notices.
static constexpr qsizetype kMaxMessage = 1500;
// Length cap for topics and kick reasons.
static constexpr qsizetype kMaxTopic = 300;
// Checked in CmdJoin against the session's channel list before any channel is created.
static constexpr qsizetype kMaxChannelsPerClient = 20;
// The game numbers its maps 0 (Felucca) to 5 (Ter Mur); later maps may come.
static constexpr qint32 kMaxFacet = 255;

// "#c pos NICK X Y Z SHARD", with the facet after the shard when it is not Felucca, so that
// clients that know only Felucca read the line as before.
static QByteArray PositionEvent(const QByteArray& channel, const Session& session) {
    // Example: x 1500, y 1600, z 0, shard 2 and facet 0 give "pos NICK 1500 1600 0 2"; facet 3
    // gives the same words followed by "3".
    const QByteArray x = QByteArray::number(session.x), y = QByteArray::number(session.y),
                     z = QByteArray::number(session.z), shard = QByteArray::number(session.account.shard);
    if (session.facet)
        return ChannelEvent(channel,
                            {"pos", session.account.nick, x, y, z, shard, QByteArray::number(session.facet)});
    return ChannelEvent(channel, {"pos", session.account.nick, x, y, z, shard});
}

// Returns the channel only when the session is a member of it. An unknown channel and a channel
// without this session give the same error, with the name cleaned to 60. The optional
// out-parameter is written only on success.
Channel* Server::MemberChannel(Session& session, const QByteArray& name, Member** member) {
    Channel* channel = channels.value(name);
    Member* found = channel ? channel->Find(&session) : nullptr;
    if (!found) {
        Error(session, "You are not in " + CleanText(name, 60));
        return nullptr;
    }
    if (member)
        *member = found;
    return channel;
}

// Null means an error was already sent: either the session is not a member (from MemberChannel) or
// its member entry lacks op.
Channel* Server::OperatorChannel(Session& session, const QByteArray& name) {
    Member* member = nullptr;
    Channel* channel = MemberChannel(session, name, &member);
    if (channel && !member->op) {
        Error(session, "You are not an operator of " + name);
        return nullptr;
    }
    return channel;
}

void Server::Broadcast(Channel& channel, const QByteArray& line) {
    // Positions sent before an event stay before it, so none names a member that has left or
    // has changed its nick.
    SendPositions(channel);
    // Every member gets the line, including the session that caused it.
    for (const Member& member : std::as_const(channel.members))
        member.session->connection->Send(line);
}

// Registered channels with a bot name show that name as the setter of modes; all others show the
// server's configured name.
QByteArray Server::ModeSetter(const Channel& channel) const {
    return channel.botName.isEmpty() ? config.name : channel.botName;
}

// Removes the session from both sides first, so the observer and the broadcast no longer include
// the leaver, and the leaver does not get the event line. CmdKick therefore sends it to the victim
// itself. When the channel empties, it is deleted and callers must not touch it afterwards.
void Server::LeaveChannel(Session& session, Channel& channel, const QList<QByteArrayView>& event) {
    channel.members.removeIf([&session](const Member& member) { return member.session == &session; });
    session.channels.removeOne(&channel);
    // The observer is told before a possible delete, so the channel it receives is still valid.
    if (observer)
        observer->MemberLeft(channel, session);
    // The last member leaving removes both index entries before the delete, and the early return
    // skips the broadcast to a channel that no longer exists.
    if (channel.members.isEmpty()) {
        channels.remove(channel.name);
        liveFolded.remove(FoldedName(channel.name));
        delete &channel;
        return;
    }
    Broadcast(channel, ChannelEvent(channel.name, event));
}

// Sends one session the channel's current state, in this order: each member's join and attributes,
// then channel modes and topic, then per-member op, voice/war and position lines. CmdJoin calls it
// before appending the joiner. CmdRefresh passes includeSelf so the session's own entry is resent
// too.
void Server::FillMember(Session& session, Channel& channel, bool includeSelf) {
    Connection& to = *session.connection;
    const QByteArray setter = ModeSetter(channel);
    for (const Member& member : std::as_const(channel.members)) {
        const Account& account = member.session->account;
        if (member.session == &session && !includeSelf)
            continue;
        to.Send(ChannelEvent(channel.name, {"joini", account.nick, account.description}));
        if (!member.attributes.isEmpty())
            to.Send(ChannelEvent(channel.name, {"attrib", account.nick, member.attributes}));
    }
    if (!channel.flags.isEmpty())
        to.Send(ChannelEvent(channel.name, {"modei", setter, channel.ModeText()}));
    if (!channel.topic.isEmpty())
        to.Send(ChannelEvent(channel.name, {"topici", channel.topicSetter, channel.topic}));
    // Runs after all joini lines, so each opi and modei line names a nick the client has already
    // been sent.
    for (const Member& member : std::as_const(channel.members)) {
        const Session& other = *member.session;
        if (member.op)
            to.Send(ChannelEvent(channel.name, {"opi", other.account.nick, setter}));
        if (member.voice || member.war) {
            // Example: voice and war give "+vw" with the nick twice, one per letter; voice alone
            // gives "+v" with the nick once.
            const QByteArray letters = QByteArray("+") + (member.voice ? "v" : "") + (member.war ? "w" : "");
            const QByteArray nicks = member.voice && member.war
                                         ? other.account.nick + ' ' + other.account.nick
                                         : other.account.nick;
            to.Send(ChannelEvent(channel.name, {"modei", setter, letters, nicks}));
        }
        // The line is built from the member's stored session coordinates. A member whose x and y
        // are both 0, as before any /pos, gets no line.
        if (!channel.Has('p') && (other.x || other.y))
            to.Send(PositionEvent(channel.name, other));
    }
}

// Returns empty when the join may go ahead, otherwise the error text. standing holds the
// registry's mode bits, or -1 when there are none. Checks run in this order: already a member,
// banned by nick or kRegBan, invite-only, key, limit. Any standing of 0 or more passes the
// invite-only check.
QByteArray Server::JoinRefusal(Session& session, Channel& channel, const QByteArray& key, int standing) {
    const QByteArray& nick = session.account.nick;
    if (channel.Find(&session))
        return "You are already in " + channel.name;
    if (channel.bans.contains(nick) || (standing >= 0 && (standing & kRegBan)))
        return "You are banned from " + channel.name;
    if (channel.Has('i') && standing < 0 && !channel.invites.contains(nick))
        return channel.name + " is invite only";
    if (channel.Has('k') && key != channel.key)
        return "Wrong key for " + channel.name;
    // Example: with a limit of 10, the tenth join passes with 9 members and the eleventh is
    // refused at 10.
    if (channel.Has('l') && quint32(channel.members.size()) >= channel.limit)
        return channel.name + " is full";
    return {};
}

// Resolves a name to the spelling of a live channel with the same folded name. If there is none,
// it uses a registered channel's spelling, and if there is none of those either, it keeps the name
// as given.
QByteArray Server::JoinName(const QByteArray& name) const {
    const QByteArray folded = FoldedName(name);
    const QByteArray live = liveFolded.value(folded);
    return !live.isEmpty() ? live : registeredFolded.value(folded, name);
}

// Arguments are "channel [key]".
void Server::CmdJoin(Session& session, const QByteArray& args) {
    QByteArray key;
    QByteArray name = TakeWord(args, &key);
    key = key.trimmed();
    std::optional<RegisteredChannel> registered = registry.Find(name);
    // A channel registered under the older, byte-only rules keeps its name.
    if (!registered && !channels.contains(name)) {
        if (!IsValidChannelName(name)) {
            Error(session, "Invalid channel name " + CleanText(name, 60));
            return;
        }
        // When another spelling already exists, the join goes to it, and the registration is
        // looked up again under that spelling.
        if (const QByteArray existing = JoinName(name); existing != name) {
            name = existing;
            registered = registry.Find(name);
        }
    }
    // Checked after name resolution and before any channel is created, so a refused client leaves
    // nothing behind.
    if (session.channels.size() >= kMaxChannelsPerClient) {
        Error(session, "You are in too many channels");
        return;
    }
    // Only registered channels have standing; unregistered ones always give -1.
    const int standing = registered ? registry.UserMode(name, session.account.nick).value_or(-1) : -1;
    Channel* channel = channels.value(name);
    const bool created = !channel;
    // A new channel is owned by fresh until the join is accepted, so a refused join frees it on
    // return and never appears in `channels`.
    std::unique_ptr<Channel> fresh;
    if (created) {
        fresh = std::make_unique<Channel>(name);
        fresh->registered = registered.has_value();
        fresh->botName = registered ? registered->botName : QByteArray();
        channel = fresh.get();
    }
    const QByteArray refusal = JoinRefusal(session, *channel, key, standing);
    if (!refusal.isEmpty()) {
        Error(session, refusal);
        return;
    }
    if (created) {
        // Ownership passes to `channels` here; LeaveChannel deletes it when it empties.
        channels.insert(name, fresh.release());
        liveFolded.insert(FoldedName(name), name);
    }
    // A used invite is removed, so the next join needs a new invite.
    channel->invites.remove(session.account.nick);
    Member member{&session, false, false, false, {}, {}};
    // Without standing modes the first member of a channel runs it.
    const int modes = standing > 0 ? standing : (created && !channel->registered ? kRegOp : 0);
    member.op = modes & kRegOp;
    member.voice = modes & kRegVoice;
    member.war = modes & kRegWar;

    Reply(session, "$join", name);
    // FillMember runs before the append, so the joiner is not listed. The join broadcast comes
    // after the append, so the joiner sees its own join.
    FillMember(session, *channel, false);
    channel->members.append(member);
    session.channels.append(channel);
    Broadcast(*channel, ChannelEvent(name, {"join", session.account.nick, session.account.description}));
    if (observer)
        observer->MemberJoined(*channel, session);
    QByteArray letters = "+";
    QList<QByteArrayView> targets;
    // Example: op and voice give letters "+ov" with the joiner's nick as both targets.
    for (const auto& [bit, letter] : {std::pair{kRegOp, 'o'}, {kRegVoice, 'v'}, {kRegWar, 'w'}}) {
        if (modes & bit) {
            letters.append(letter);
            targets.append(session.account.nick);
        }
    }
    if (!targets.isEmpty()) {
        const QByteArray setter = ModeSetter(*channel);
        Broadcast(*channel, ChannelEvent(name, QList<QByteArrayView>{"mode", setter, letters} + targets));
    }
    // Map opening is told only to the joiner and only when the channel lacks 'p', the same flag
    // that stops positions.
    if (!channel->Has('p'))
        session.connection->Send(ChannelEvent(name, {"openmap"}));
}

// The leaver gets $part first; the part event then goes to the remaining members.
void Server::CmdPart(Session& session, const QByteArray& args) {
    QByteArray rest;
    const QByteArray name = TakeWord(args, &rest);
    Channel* channel = MemberChannel(session, name, nullptr);
    if (!channel)
        return;
    Reply(session, "$part", name);
    LeaveChannel(session, *channel, {"part", session.account.nick});
}

// Arguments are "channel nick reason..."; only operators may kick.
void Server::CmdKick(Session& session, const QByteArray& args) {
    QByteArray rest;
    const QByteArray name = TakeWord(args, &rest);
    QByteArray reason;
    const QByteArray nick = TakeWord(rest, &reason);
    Channel* channel = OperatorChannel(session, name);
    if (!channel)
        return;
    // The nick is looked up among this channel's members only.
    Member* victim = channel->FindNick(nick);
    if (!victim) {
        Error(session, CleanText(nick, 40) + " is not in " + name);
        return;
    }
    // The victim reads the same kick event as the others, so it learns who kicked and why.
    Session& target = *victim->session;
    const QByteArray shownReason = CleanText(reason, kMaxTopic);
    const QList<QByteArrayView> event{"kick", nick, session.account.nick, shownReason};
    // The target is sent the event before LeaveChannel removes it, because LeaveChannel broadcasts
    // only to those still present.
    target.connection->Send(ChannelEvent(channel->name, event));
    Reply(target, "$kick", name);
    LeaveChannel(target, *channel, event);
}

// Arguments are "channel text"; an empty text clears the topic, and FillMember then sends no
// topici line.
void Server::CmdTopic(Session& session, const QByteArray& args) {
    QByteArray text;
    const QByteArray name = TakeWord(args, &text);
    Member* member = nullptr;
    Channel* channel = MemberChannel(session, name, &member);
    if (!channel)
        return;
    // Without 't', any member may set the topic.
    if (channel->Has('t') && !member->op) {
        Error(session, "Only operators set the topic of " + name);
        return;
    }
    channel->topic = CleanText(text.trimmed(), kMaxTopic);
    channel->topicSetter = session.account.nick;
    Broadcast(*channel, ChannelEvent(name, {"topic", session.account.nick, channel->topic}));
}

// Arguments are "channel foreground background font". Both colours must parse as unsigned numbers,
// and this is checked before membership.
void Server::CmdAttrib(Session& session, const QByteArray& args) {
    QByteArray rest;
    const QByteArray name = TakeWord(args, &rest);
    QByteArray font;
    const QByteArray foreground = TakeWord(rest, &rest);
    const QByteArray background = TakeWord(rest, &font);
    bool foregroundOk = false;
    bool backgroundOk = false;
    foreground.toUInt(&foregroundOk);
    background.toUInt(&backgroundOk);
    if (!foregroundOk || !backgroundOk) {
        Error(session, "Usage: /attrib channel foreground background font");
        return;
    }
    Member* member = nullptr;
    Channel* channel = MemberChannel(session, name, &member);
    if (!channel)
        return;
    // The colour words are stored as typed; only the font is cleaned, to 64.
    member->attributes = foreground + ' ' + background + ' ' + CleanText(font.trimmed(), 64);
    Broadcast(*channel, ChannelEvent(name, {"attrib", session.account.nick, member->attributes}));
}

// The client gets "refresh" and then the full channel state, including its own entry.
void Server::CmdRefresh(Session& session, const QByteArray& args) {
    const QByteArray name = args.trimmed();
    Channel* channel = MemberChannel(session, name, nullptr);
    if (!channel)
        return;
    session.connection->Send(ChannelEvent(name, {"refresh"}));
    FillMember(session, *channel, true);
}

// Stores the new position on the session and queues it for each of the session's channels that
// lacks 'p'. Nothing is sent here.
void Server::CmdPos(Session& session, const QByteArray& args) {
    QByteArray rest;
    const std::optional<qint32> x = ParseNumber(TakeWord(args, &rest));
    const std::optional<qint32> y = ParseNumber(TakeWord(rest, &rest));
    const std::optional<qint32> z = ParseNumber(TakeWord(rest, &rest));
    // The facet is optional: clients that know only Felucca send three numbers.
    const QByteArray facetWord = rest.trimmed();
    const std::optional<qint32> facet = facetWord.isEmpty() ? 0 : ParseNumber(facetWord);
    // Example: "10 20 0 300" is refused because 300 exceeds kMaxFacet; "10 20 0" is accepted with
    // facet 0.
    if (!x || !y || !z || !facet || *facet < 0 || *facet > kMaxFacet) {
        Error(session, "Usage: /pos x y z [facet]");
        return;
    }
    // The position is kept on the session even when it is in no channel, so later joins and
    // refreshes send it.
    session.x = *x;
    session.y = *y;
    session.z = *z;
    session.facet = *facet;
    for (Channel* channel : std::as_const(session.channels)) {
        if (channel->Has('p'))
            continue;
        // Positions wait for the end of the pass: a newer one replaces an older one, and the
        // channel's lines of the pass go out as one block shared by all members.
        channel->Find(&session)->position = PositionEvent(channel->name, session);
        if (observer)
            observer->PositionChanged(*channel, session);
        // The pending flag keeps each channel in positionChannels at most once per pass.
        if (!channel->positionsPending) {
            channel->positionsPending = true;
            positionChannels.append(channel->name);
            // They leave with the pass's output, so under load they gather over the same few
            // milliseconds as it does, and no longer.
            loop.RequestFlush();
        }
    }
}

// Sends every channel queued by CmdPos. The queue is emptied before sending.
void Server::SendPendingPositions() {
    for (const QByteArray& name : std::exchange(positionChannels, {})) {
        // The queue holds names, not pointers, so a channel deleted since it was queued is found
        // missing and skipped.
        if (Channel* channel = channels.value(name))
            SendPositions(*channel);
    }
}

// Clears the pending flag and each member's stored position, and collects the positions both as
// one CRLF-joined block and as keyed lines. Every member, including the senders, is handed the
// same block and lines. Broadcast calls it too, so positions never arrive after a later event.
void Server::SendPositions(Channel& channel) {
    if (!channel.positionsPending)
        return;
    channel.positionsPending = false;
    QByteArray block;
    QList<Connection::KeyedLine> lines;
    for (Member& member : channel.members) {
        if (member.position.isEmpty())
            continue;
        block += member.position + "\r\n";
        // One key per sender and channel.
        lines.append(
            {quintptr(member.session) ^ (quintptr(&channel) << 1), std::exchange(member.position, {})});
    }
    for (const Member& member : std::as_const(channel.members))
        member.session->connection->SendPositions(block, lines);
}

// Arguments are "nick channel"; only an operator can invite. The invite is stored by nick, checked
// by JoinRefusal on '+i' channels and removed by CmdJoin.
void Server::CmdInvite(Session& session, const QByteArray& args) {
    QByteArray rest;
    const QByteArray nick = TakeWord(args, &rest);
    const QByteArray name = rest.trimmed();
    Channel* channel = OperatorChannel(session, name);
    Session* target = channel ? FindNick(nick, session) : nullptr;
    // A missing channel or target ends the command here; OperatorChannel has already sent its
    // error.
    if (!target)
        return;
    channel->invites.insert(nick);
    Reply(*target, "$smsg", session.account.nick + " invites you to " + name);
    Reply(session, "$smsg", nick + " is invited to " + name);
}

// Notices need op and go to every member as an "n" event.
void Server::CmdNotice(Session& session, const QByteArray& args) {
    QByteArray text;
    const QByteArray name = TakeWord(args, &text);
    if (Channel* channel = OperatorChannel(session, name))
        Broadcast(*channel, ChannelEvent(name, {"n", session.account.nick, CleanText(text, kMaxMessage)}));
}

// Sends a message or action to a channel. Non-members may post "o" lines unless the channel has
// 'n'. Members of a '+m' channel need op or voice. Only member actions are checked for a map mark,
// and only when an observer exists.
void Server::SendToChannel(Session& session, const QByteArray& name, const QByteArray& text, bool action) {
    Channel* channel = channels.value(name);
    if (!channel) {
        Error(session, "No such channel " + CleanText(name, 60));
        return;
    }
    const QByteArray clean = CleanText(text, kMaxMessage);
    const Member* member = channel->Find(&session);
    if (!member) {
        if (channel->Has('n')) {
            Error(session, name + " takes no messages from outside");
            return;
        }
        Broadcast(*channel, ChannelEvent(name, {"o", session.account.nick, clean}));
        return;
    }
    if (channel->Has('m') && !member->op && !member->voice) {
        Error(session, name + " is moderated");
        return;
    }
    Broadcast(*channel, ChannelEvent(name, {action ? "a" : "t", session.account.nick, clean}));
    if (action && observer)
        ReportMark(*channel, session, clean);
}

// Example: the action "MARK: 100 200 camp" reports x 100, y 200 and text "camp". If either number
// does not parse, nothing is reported.
void Server::ReportMark(const Channel& channel, const Session& session, const QByteArray& action) {
    // Clients read "MARK: x y text" from the action's first words.
    QByteArray rest;
    if (TakeWord(action, &rest) != "MARK:")
        return;
    const std::optional<qint32> x = ParseNumber(TakeWord(rest, &rest));
    QByteArray text;
    const std::optional<qint32> y = ParseNumber(TakeWord(rest, &text));
    if (x && y)
        observer->MarkPlaced(channel, session, *x, *y, text.trimmed());
}
