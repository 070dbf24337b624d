#pragma once
#include <QByteArray>
#include <QList>

struct RegisteredUser {
    QByteArray nick;
    QByteArray mode; // "+" and the letters w, o, v, b
    QByteArray updatedBy;
    QByteArray updatedOn;
};

// A registered channel's record as the registry replies describe it.
struct RegistryInfo {
    QByteArray creator, createdAt, description, botName, updatedBy, updatedAt;
    QList<RegisteredUser> users;
};

enum class RegistryReply { Stored, End, NotOp, Unregistered, NonOp, Unknown };

// Applies one registry reply line (without its line end) to the record.
RegistryReply ApplyRegistryLine(RegistryInfo& info, const QByteArray& line);

// A registered user's standing modes; the value sent by "/edituser" is op 1 + voice 2 + war 4 + ban 8.
struct RegisteredModes {
    bool op = false, voice = false, war = false, ban = false;
    int Value() const { return (op ? 1 : 0) + (voice ? 2 : 0) + (war ? 4 : 0) + (ban ? 8 : 0); }
    QByteArray Text() const;
    static RegisteredModes FromText(const QByteArray& text);
};
