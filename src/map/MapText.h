#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct ChannelMember;

// What a member's label says: 0 the nick, 1 its first `length` characters (all when 0),
// 2 its place in the list counted from 1 and "*" for the user's own record, 3 and 4 nothing.
QByteArray MemberCaption(const ChannelMember& member, int captionStyle, int captionLength, int number);

// "Nearby: a(1 2), b(3 4)" with the members on `shard` and `facet` within -40 < dx < 80 and
// -40 < dy < 80 of the world point, in list order (newest first); empty when none is.
QByteArray NearbyList(const std::vector<std::unique_ptr<ChannelMember>>& members, int shard, int x, int y,
                      int facet);

// ".where: x y nearby - sextant", the status text under the mouse.
QString WhereText(int x, int y, const QByteArray& nearby);

// The name of a shard by its index; empty for an index the table does not hold.
QString ShardName(int shard);

// How long ago something came, for a tool tip: "just now", "42 s ago", "5 min ago", "3 h ago".
QString PositionAge(qint64 seconds);
