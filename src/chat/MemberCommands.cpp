#include "chat/MemberCommands.h"
#include "chat/ChannelState.h"
#include "net/Commands.h"

QByteArrayList ModeBatchLines(const QByteArray& channel, char sign, char letter,
                              const QByteArrayList& nicks) {
    QByteArrayList lines;
    QByteArray modes(1, sign), arguments;
    for (const QByteArray& nick : nicks) {
        modes += letter;
        arguments += ' ' + nick;
        if (modes.size() > 5) {
            lines.append(Commands::Mode(channel, modes, arguments));
            modes = QByteArray(1, sign);
            arguments.clear();
        }
    }
    if (modes.size() > 1)
        lines.append(Commands::Mode(channel, modes, arguments));
    return lines;
}

QByteArrayList BanLines(const QByteArray& channel, const QByteArray& nick) {
    return {Commands::AddUser(channel, nick), Commands::EditUser(channel, nick, 8)};
}

QByteArray KickLine(const QByteArray& channel, const QByteArray& nick, const QByteArray& message) {
    return Commands::Kick(channel, nick, message);
}

QByteArray MemberStatusText(const ChannelMember& member, const QByteArray& shardName, bool privateChannel) {
    const QByteArray you = member.isMe ? "(It's You!)" : "";
    if (privateChannel)
        return member.nick + " [" + member.description + "] " + you;
    return member.nick + '(' + QByteArray::number(member.position.x) + ' ' +
           QByteArray::number(member.position.y) + ") " + shardName + " [" + member.description + "] " + you;
}

QByteArray ChannelModeChangeLine(const QByteArray& channel, const ChannelModeSettings& current,
                                 const ChannelModeSettings& wanted) {
    static const std::pair<uint8_t, char> order[] = {
        {ModeSecret, 's'},   {ModeModerated, 'm'},  {ModePrivate, 'p'}, {ModeNoOutside, 'n'},
        {ModeTopicOps, 't'}, {ModeInviteOnly, 'i'}, {ModeKeyed, 'k'},   {ModeLimit, 'l'}};
    QByteArray modes, arguments;
    char sign = '+';
    for (const auto& [bit, letter] : order) {
        const bool on = wanted.modes & bit;
        if (on == bool(current.modes & bit))
            continue;
        if ((on ? '+' : '-') != sign) {
            sign = on ? '+' : '-';
            modes += sign;
        }
        modes += letter;
    }
    // A changed key or limit on a mode that stays set is sent as "+k" / "+l" again.
    auto addArgument = [&](uint8_t bit, char letter, const QByteArray& value, bool changed) {
        const bool wasOn = current.modes & bit, isOn = wanted.modes & bit;
        if (isOn && !wasOn) {
            arguments += ' ' + value;
        } else if (isOn && changed) {
            arguments += ' ' + value;
            if (sign == '-') {
                modes += '+';
                sign = '+';
            }
            modes += letter;
        }
    };
    addArgument(ModeKeyed, 'k', wanted.key, wanted.key != current.key);
    addArgument(ModeLimit, 'l', QByteArray::number(wanted.limit), wanted.limit != current.limit);
    if (modes.isEmpty())
        return {};
    return Commands::Mode(channel, modes.startsWith('-') ? modes : '+' + modes, arguments);
}
