#pragma once
#include "chat/ChannelMember.h"
#include <QByteArrayList>
#include <cstdint>

// Lines sent by the user list's operator commands for the selected members, in row order.

// Give/Take Ops, Voice, War: one "/mode" line per five members.
QByteArrayList ModeBatchLines(const QByteArray& channel, char sign, char letter, const QByteArrayList& nicks);
// Ban (registered channels): add the member to the user list with the ban mode.
QByteArrayList BanLines(const QByteArray& channel, const QByteArray& nick);
QByteArray KickLine(const QByteArray& channel, const QByteArray& nick, const QByteArray& message);

// The status-bar text for a member; positions are left out in private (+p) channels.
QByteArray MemberStatusText(const ChannelMember& member, const QByteArray& shardName, bool privateChannel);

// The modes, key and limit that the Channel Properties dialog shows and edits.
struct ChannelModeSettings {
    uint8_t modes = 0;
    QByteArray key;
    uint32_t limit = 0;
};
// The "/mode" line that turns the current settings into the wanted ones; empty when nothing changed.
QByteArray ChannelModeChangeLine(const QByteArray& channel, const ChannelModeSettings& current,
                                 const ChannelModeSettings& wanted);
