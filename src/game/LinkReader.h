#pragma once
#include "game/WorldPosition.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One report from the game-client plugin.
struct LinkEvent {
    enum class Kind {
        Greeting,     // the plugin speaks this version of the link
        ProcessId,    // the game client's process id
        Folder,       // the game's folder, from the client's settings
        Connected,    // the client connected to a game server
        Disconnected, // ... and lost or left it
        Shard,        // the shard the player chose in the client's server list
        Position,     // the player's position and facet
        Closing,      // the client is closing
    };
    Kind kind = Kind::Greeting;
    WorldPosition position; // Position
    int facet = 0;          // Position: the game's map number, 0 Felucca ... 5 Ter Mur
    quint32 processId = 0;  // ProcessId
    QString text;           // Folder, Shard
};

// What one read of a plugin's stream gave.
struct LinkInput {
    QList<LinkEvent> events;
    // Lines dropped, each with the reason, ready for the console (plain text, no control bytes).
    QList<QByteArray> problems;
    // The plugin can't be talked to (another version, no greeting, too much garbage): hang up.
    bool hangUp = false;
};

// Cuts one plugin's byte stream into lines and the lines into events. The first line must be the
// greeting with this version; after it, a line that is too long, holds control bytes, names an
// unknown word or carries wrong numbers is dropped with a problem, and too many of those end the
// connection. What it keeps between reads is bounded by the longest line.
class LinkReader {
public:
    LinkInput Read(QByteArrayView bytes);

private:
    void TakeLine(QByteArrayView line, LinkInput& input);
    void Drop(const QByteArray& reason, LinkInput& input);

    QByteArray partial;
    bool skippingLongLine = false;
    bool greeted = false;
    int dropped = 0;
};
