#pragma once
#include <QByteArray>
#include <QList>
#include <optional>

class Database;

// Standing modes of a registered user, as the client's edit dialog adds them up.
enum RegisteredMode { kRegOp = 1, kRegVoice = 2, kRegWar = 4, kRegBan = 8 };

struct RegisteredUser {
    QByteArray nick;
    int mode = 0;
    QByteArray updatedBy;
    QByteArray updatedOn;
};

struct RegisteredChannel {
    QByteArray name;
    QByteArray creator;
    QByteArray created;
    QByteArray description;
    QByteArray botName;
    QByteArray updatedBy;
    QByteArray updatedAt;
    QList<RegisteredUser> users;
};

// Registered channels and their user lists. Every change records who made it and when.
class RegistryStore {
public:
    explicit RegistryStore(Database& database) : db(database) {}
    bool CreateSchema();
    std::optional<RegisteredChannel> Find(const QByteArray& channel);
    QList<QByteArray> Names();
    std::optional<int> UserMode(const QByteArray& channel, const QByteArray& nick);
    // Registers the channel with its creator as its first user, an operator.
    bool Register(const QByteArray& channel, const QByteArray& creator);
    bool Unregister(const QByteArray& channel);
    bool SetUser(const QByteArray& channel, const QByteArray& nick, int mode, const QByteArray& by);
    bool RemoveUser(const QByteArray& channel, const QByteArray& nick, const QByteArray& by);
    enum class Field { BotName, Description };
    bool SetField(const QByteArray& channel, Field field, const QByteArray& value, const QByteArray& by);

private:
    bool Touch(const QByteArray& channel, const QByteArray& by);

    Database& db;
};
