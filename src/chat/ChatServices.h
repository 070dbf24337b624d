#pragma once
#include <QByteArray>

// What the chat windows need from the rest of the program beyond the shared interfaces.
class ChatEnvironment {
public:
    virtual ~ChatEnvironment() = default;
    // The "&Debug Mode" menu flag: channels then show raw events.
    virtual bool DebugMode() const = 0;
    // Makes the game link send the next position report without waiting for its tick.
    virtual void ForcePositionReport() = 0;
    // The shard table's name for a shard number; empty for numbers outside the table.
    virtual QByteArray ShardName(int shard) const = 0;
};

// User-list commands that other subsystems carry out.
class MemberActionHandlers {
public:
    virtual ~MemberActionHandlers() = default;
    // Opens the remote-control dialog for a member.
    virtual void OpenRemoteControl(const QByteArray& nick) = 0;
    // Types the game's goto command for a world position into the game.
    virtual void GotoLocation(int x, int y) = 0;
    // Opens (or raises) a channel's map and keeps a member in its middle.
    virtual void FollowOnMap(const QByteArray& channel, const QByteArray& nick) = 0;
};
