#pragma once
#include <QByteArray>

class Channel;
struct Session;

// Told of what changes in live channels besides the members' own clients: the web map keeps
// its viewers up to date from these calls. Every call comes after the change.
class ChannelObserver {
public:
    virtual ~ChannelObserver() = default;
    virtual void MemberJoined(const Channel& channel, const Session& member) = 0;
    // The member has left (part, kick, quit); channel may be gone right after the call.
    virtual void MemberLeft(const Channel& channel, const Session& member) = 0;
    virtual void NickChanged(const Session& member, const QByteArray& oldNick) = 0;
    // A new position of member, reported to a channel that shows positions.
    virtual void PositionChanged(const Channel& channel, const Session& member) = 0;
    // A quick mark ("MARK: x y text" action); 0, 0 removes it.
    virtual void MarkPlaced(const Channel& channel, const Session& member, qint32 x, qint32 y,
                            const QByteArray& text) = 0;
};
