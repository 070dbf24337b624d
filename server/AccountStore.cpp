#include "AccountStore.h"

#include "Database.h"

bool AccountStore::CreateSchema() {
    return db.Exec("CREATE TABLE IF NOT EXISTS accounts ("
                   " name TEXT PRIMARY KEY, nick TEXT NOT NULL UNIQUE, description TEXT NOT NULL,"
                   " email TEXT NOT NULL, shard INTEGER NOT NULL, pwhash TEXT NOT NULL)");
}

std::optional<Account> AccountStore::Find(const QByteArray& name) {
    Statement query(db, "SELECT nick, description, email, shard, pwhash FROM accounts WHERE name = ?");
    query.Bind(1, name);
    if (!query.Step())
        return std::nullopt;
    return Account{name, query.Text(0), query.Text(1), query.Text(2), qint32(query.Int(3)), query.Text(4)};
}

std::optional<QByteArray> AccountStore::NickOwner(const QByteArray& nick) {
    Statement query(db, "SELECT name FROM accounts WHERE nick = ?");
    query.Bind(1, nick);
    if (!query.Step())
        return std::nullopt;
    return query.Text(0);
}

QList<std::pair<QByteArray, QByteArray>> AccountStore::Nicks() {
    QList<std::pair<QByteArray, QByteArray>> nicks;
    Statement query(db, "SELECT name, nick FROM accounts");
    while (query.Step())
        nicks.append({query.Text(0), query.Text(1)});
    return nicks;
}

bool AccountStore::Create(const Account& account) {
    Statement insert(db, "INSERT INTO accounts (name, nick, description, email, shard, pwhash)"
                         " VALUES (?, ?, ?, ?, ?, ?)");
    return insert.Bind(1, account.name)
        .Bind(2, account.nick)
        .Bind(3, account.description)
        .Bind(4, account.email)
        .Bind(5, account.shard)
        .Bind(6, account.passwordHash)
        .Run();
}

bool AccountStore::Update(const Account& account, const QByteArray& oldNick) {
    Transaction transaction(db);
    Statement update(db, "UPDATE accounts SET nick = ?, description = ?, email = ?, shard = ?, pwhash = ?"
                         " WHERE name = ?");
    update.Bind(1, account.nick)
        .Bind(2, account.description)
        .Bind(3, account.email)
        .Bind(4, account.shard)
        .Bind(5, account.passwordHash)
        .Bind(6, account.name);
    if (!update.Run())
        return false;
    if (oldNick != account.nick) {
        Statement rename(db, "UPDATE OR REPLACE chanusers SET nick = ? WHERE nick = ?");
        if (!rename.Bind(1, account.nick).Bind(2, oldNick).Run())
            return false;
    }
    return transaction.Commit();
}
