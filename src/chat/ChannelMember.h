#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>

struct MemberPosition {
    int16_t x = 0, y = 0, z = 0;
};

// One member of a channel, created by each join event and kept (map state 2) after the member
// leaves, so map windows can drop it at their next drawing.
struct ChannelMember {
    QByteArray nick;
    QByteArray description;
    MemberPosition position;
    std::array<MemberPosition, 5> trail{}; // earlier positions, newest first
    int16_t shard = 0;
    int32_t mapState = 1; // 0 nothing pending, 1 new or moved to another shard, 2 left
    bool op = false;
    bool voice = false;
    bool war = false;
    bool isMe = false;
    int32_t mapFlag = 0;
    bool tracked = false;
    bool mapFlag2 = false;
    uint32_t foreground = 16777215; // red in the lowest byte
    uint32_t shadow = 0;
    QByteArray fontName = "Comic Sans MS";
    QByteArray mapText;
    int32_t fontWeight = 600;
    int32_t markerX = 0, markerY = 0;
    QByteArray markerText;
};

// "@" for an operator, the nick, "+" for voice, "*" for war: "@carol+*".
QByteArray MemberLabel(const ChannelMember& member);

// The nick inside a label: a leading character is dropped when the label holds "@", then
// twice a trailing character when it holds "*" or "+".
QByteArray StripMemberLabel(const QByteArray& label);
// The same without a copy; the view points into label.
QByteArrayView StrippedLabelView(QByteArrayView label);
