#include "RegistryStore.h"

#include "Database.h"

#include <QDateTime>

static QByteArray Now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
}

bool RegistryStore::CreateSchema() {
    return db.Exec("CREATE TABLE IF NOT EXISTS channels ("
                   " name TEXT PRIMARY KEY, creator TEXT NOT NULL, created TEXT NOT NULL,"
                   " description TEXT NOT NULL, botname TEXT NOT NULL,"
                   " updatedby TEXT NOT NULL, updatedat TEXT NOT NULL)") &&
           db.Exec("CREATE TABLE IF NOT EXISTS chanusers ("
                   " channel TEXT NOT NULL REFERENCES channels(name) ON DELETE CASCADE,"
                   " nick TEXT NOT NULL, mode INTEGER NOT NULL,"
                   " updatedby TEXT NOT NULL, updatedon TEXT NOT NULL, PRIMARY KEY (channel, nick))");
}

QList<QByteArray> RegistryStore::Names() {
    QList<QByteArray> names;
    Statement query(db, "SELECT name FROM channels");
    while (query.Step())
        names.append(query.Text(0));
    return names;
}

std::optional<RegisteredChannel> RegistryStore::Find(const QByteArray& channel) {
    Statement query(db, "SELECT creator, created, description, botname, updatedby, updatedat"
                        " FROM channels WHERE name = ?");
    query.Bind(1, channel);
    if (!query.Step())
        return std::nullopt;
    RegisteredChannel found{channel,       query.Text(0), query.Text(1), query.Text(2),
                            query.Text(3), query.Text(4), query.Text(5), {}};
    Statement users(db, "SELECT nick, mode, updatedby, updatedon FROM chanusers WHERE channel = ?"
                        " ORDER BY nick");
    users.Bind(1, channel);
    while (users.Step())
        found.users.append({users.Text(0), int(users.Int(1)), users.Text(2), users.Text(3)});
    return found;
}

std::optional<int> RegistryStore::UserMode(const QByteArray& channel, const QByteArray& nick) {
    Statement query(db, "SELECT mode FROM chanusers WHERE channel = ? AND nick = ?");
    query.Bind(1, channel).Bind(2, nick);
    if (!query.Step())
        return std::nullopt;
    return int(query.Int(0));
}

bool RegistryStore::Register(const QByteArray& channel, const QByteArray& creator) {
    Transaction transaction(db);
    const QByteArray now = Now();
    Statement insert(db, "INSERT INTO channels (name, creator, created, description, botname, updatedby,"
                         " updatedat) VALUES (?, ?, ?, '', '', ?, ?)");
    if (!insert.Bind(1, channel).Bind(2, creator).Bind(3, now).Bind(4, creator).Bind(5, now).Run())
        return false;
    return SetUser(channel, creator, kRegOp, creator) && transaction.Commit();
}

bool RegistryStore::Unregister(const QByteArray& channel) {
    Statement remove(db, "DELETE FROM channels WHERE name = ?");
    return remove.Bind(1, channel).Run();
}

bool RegistryStore::Touch(const QByteArray& channel, const QByteArray& by) {
    Statement touch(db, "UPDATE channels SET updatedby = ?, updatedat = ? WHERE name = ?");
    return touch.Bind(1, by).Bind(2, Now()).Bind(3, channel).Run();
}

bool RegistryStore::SetUser(const QByteArray& channel, const QByteArray& nick, int mode,
                            const QByteArray& by) {
    Transaction transaction(db);
    Statement upsert(db, "INSERT OR REPLACE INTO chanusers (channel, nick, mode, updatedby, updatedon)"
                         " VALUES (?, ?, ?, ?, ?)");
    return upsert.Bind(1, channel).Bind(2, nick).Bind(3, mode).Bind(4, by).Bind(5, Now()).Run() &&
           Touch(channel, by) && transaction.Commit();
}

bool RegistryStore::RemoveUser(const QByteArray& channel, const QByteArray& nick, const QByteArray& by) {
    Transaction transaction(db);
    Statement remove(db, "DELETE FROM chanusers WHERE channel = ? AND nick = ?");
    return remove.Bind(1, channel).Bind(2, nick).Run() && Touch(channel, by) && transaction.Commit();
}

bool RegistryStore::SetField(const QByteArray& channel, Field field, const QByteArray& value,
                             const QByteArray& by) {
    Transaction transaction(db);
    Statement update(db, field == Field::BotName ? "UPDATE channels SET botname = ? WHERE name = ?"
                                                 : "UPDATE channels SET description = ? WHERE name = ?");
    return update.Bind(1, value).Bind(2, channel).Run() && Touch(channel, by) && transaction.Commit();
}
