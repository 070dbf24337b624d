/*
 * Builds the texts the map shows: member captions, the nearby list and where-text for the status
 * line, shard names, and position ages for tool tips.
 */
#include "map/MapText.h"
#include "chat/ChannelMember.h"
#include "common/WireText.h"
#include "game/Sextant.h"
#include "game/ShardNames.h"
#include <QCoreApplication>

QByteArray MemberCaption(const ChannelMember& member, int captionStyle, int captionLength, int number) {
    switch (captionStyle) {
    case 0:
        return member.nick;
    case 1:
        return captionLength > 0 ? member.nick.left(captionLength) : member.nick;
    case 2:
        // With style 2 and number 3, the user's own record gives "3*" and anyone else gives "3 ";
        // unknown styles give an empty caption.
        return QByteArray::number(number) + (member.isMe ? '*' : ' ');
    default:
        return {};
    }
}

QByteArray NearbyList(const std::vector<std::unique_ptr<ChannelMember>>& members, int shard, int x, int y,
                      int facet) {
    QByteArray list;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const ChannelMember& member = **it;
        const int dx = member.position.x - x, dy = member.position.y - y;
        // The box is lopsided: with x = 1000, a member at 961 or 1079 counts, but one at 960 or
        // 1080 does not.
        if (member.shard != shard || member.facet != facet || dx <= -40 || dx >= 80 || dy <= -40 || dy >= 80)
            continue;
        list += (list.isEmpty() ? "Nearby: " : ", ") + member.nick + '(' +
                QByteArray::number(member.position.x) + ' ' + QByteArray::number(member.position.y) + ')';
    }
    return list;
}

QString WhereText(int x, int y, const QByteArray& nearby) {
    return QStringLiteral(".where: %1 %2 %3 - %4")
        .arg(QString::number(x), QString::number(y), DecodeWireText(nearby), FormatSextant(x, y));
}

QString ShardName(int shard) {
    // Walks the table up to its empty-named entry, so a negative or too-large index finds nothing.
    for (int i = 0; ShardNames[i][0] != '\0'; ++i)
        if (i == shard)
            return QString::fromLatin1(ShardNames[i]);
    return {};
}

QString PositionAge(qint64 seconds) {
    if (seconds < 2)
        return QCoreApplication::translate("MapText", "position just now");
    if (seconds < 120)
        return QCoreApplication::translate("MapText", "position %1 s ago").arg(seconds);
    // Integer division rounds down: 150 seconds reads "2 min ago", 7199 reads "119 min ago" and
    // 7200 reads "2 h ago".
    if (seconds < 2 * 3600)
        return QCoreApplication::translate("MapText", "position %1 min ago").arg(seconds / 60);
    return QCoreApplication::translate("MapText", "position %1 h ago").arg(seconds / 3600);
}
