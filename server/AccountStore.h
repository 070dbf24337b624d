#pragma once
#include <QByteArray>
#include <QList>
#include <optional>

class Database;

struct Account {
    QByteArray name;
    QByteArray nick;
    QByteArray description;
    QByteArray email;
    qint32 shard = 0;
    QByteArray passwordHash;
};

// Accounts in the database. Nicks are unique across accounts.
class AccountStore {
public:
    explicit AccountStore(Database& database) : db(database) {}
    bool CreateSchema();
    std::optional<Account> Find(const QByteArray& name);
    // The account that owns the nick, if any.
    std::optional<QByteArray> NickOwner(const QByteArray& nick);
    // Every account's name and nick.
    QList<std::pair<QByteArray, QByteArray>> Nicks();
    bool Create(const Account& account);
    // Writes every field but the name. A nick change also renames the nick's entries in
    // registered channels, in the same transaction.
    bool Update(const Account& account, const QByteArray& oldNick);

private:
    Database& db;
};
