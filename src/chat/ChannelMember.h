#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct MemberPosition {
    int16_t x = 0, y = 0, z = 0;
};

// One member of a channel, created by each join event. After the member leaves it is kept
// (map state 2) until the end of that event-loop pass, then deleted by its channel, which
// emits ChannelState::MemberRemoved first.
struct ChannelMember {
    QByteArray nick;
    QByteArray description;
    MemberPosition position;
    int64_t positionTime = 0;              // when the position came, in milliseconds since the epoch
    std::array<MemberPosition, 5> trail{}; // earlier positions, newest first
    int16_t shard = 0;
    int16_t facet = 0;    // the game's map number: 0 Felucca ... 5 Ter Mur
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
    uint64_t lastActive = 0; // when the member last spoke or joined, in the channel's count of events
};

// "@" for an operator, the nick, "+" for voice, "*" for war: "@carol+*".
QByteArray MemberLabel(const ChannelMember& member);

// The nick inside a label: a leading character is dropped when the label holds "@", then
// twice a trailing character when it holds "*" or "+".
QByteArray StripMemberLabel(const QByteArray& label);
// The same without a copy; the view points into label.
QByteArrayView StrippedLabelView(QByteArrayView label);

// Member records by trimmed nick, so that finding the record an event names costs the same
// however many members have come and gone. Each nick's records are kept in the order they
// were made; the newest comes first in every lookup. The index does not own the records.
class MemberIndex {
public:
    // A new record, newer than every record added before it.
    void Add(ChannelMember* member);
    // Gives a record a new nick and files it under that nick, in its old place in the order.
    void Rename(ChannelMember* member, const QByteArray& newNick);
    // Forgets a record before it is deleted.
    void Remove(const ChannelMember* member);
    // The newest record whose nick equals nick exactly.
    ChannelMember* FindExact(QByteArrayView nick) const;
    // The newest record whose trimmed nick equals the trimmed nick.
    ChannelMember* FindTrimmed(QByteArrayView nick) const;

private:
    struct Entry {
        uint64_t order;
        ChannelMember* member;
    };
    std::optional<Entry> Take(const ChannelMember* member);

    // The records filed under the trimmed nick; null when there are none.
    const std::vector<Entry>* Bucket(QByteArrayView nick) const;
    QHash<QByteArray, std::vector<Entry>> byNick; // oldest first
    uint64_t nextOrder = 0;
};
