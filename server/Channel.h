#pragma once
#include <QByteArray>
#include <QList>
#include <QSet>

struct Session;

struct Member {
    Session* session;
    bool op = false;
    bool voice = false;
    bool war = false;
    QByteArray attributes; // "fg bg font" as last announced, empty until then
    QByteArray position;   // the member's position line not yet sent in this pass
};

// A live channel: its modes, topic and members in the order they joined.
class Channel {
public:
    explicit Channel(const QByteArray& name) : name(name) {}

    // The channel modes that are plain flags, and k and l which carry a value.
    static constexpr QByteArrayView kFlagLetters = "kmsltpin";

    Member* Find(const Session* session);
    Member* FindNick(const QByteArray& nick);
    bool Has(char letter) const { return flags.contains(letter); }
    void Set(char letter, bool on);
    // "+letters key limit" for the silent mode event, empty when no mode is set.
    QByteArray ModeText() const;

    QByteArray name;
    QByteArray flags; // set letters out of kFlagLetters
    QByteArray key;
    quint32 limit = 0;
    QByteArray topic;
    QByteArray topicSetter;
    QList<Member> members;
    bool positionsPending = false; // some member has a position line waiting
    QSet<QByteArray> bans;
    QSet<QByteArray> invites;
    bool registered = false;
    QByteArray botName;
};
