#include "app/AccountCommands.h"

#include "game/ShardNames.h"
#include "net/Commands.h"

namespace {

// The table ends with its first empty name.
int EmptyShardEntry() {
    int index = 0;
    while (ShardNames[index][0] != '\0')
        ++index;
    return index;
}

} // namespace

QByteArrayList AccountCommands(const AccountState& page, const AccountState& current) {
    QByteArrayList lines;
    if (!current.registered || page.nick.size() <= 1)
        return lines;
    if (page.nick != current.nick)
        lines.append(Commands::Nick(page.nick.toUtf8()));
    if (page.email != current.email)
        lines.append(Commands::SetEmail(page.email.toUtf8()));
    if (page.description != current.description)
        lines.append(Commands::SetDescription(page.description.toUtf8()));
    if (page.shard != current.shard)
        lines.append(Commands::SetServer(page.shard));
    return lines;
}

QStringList ShardListEntries() {
    QStringList entries;
    for (int i = 0; i < EmptyShardEntry(); ++i)
        entries.append(QString::fromLatin1(ShardNames[i]));
    return entries;
}

int ShardListSelection(const QStringList& entries, int shard) {
    if (shard < 0 || shard >= EmptyShardEntry())
        return -1;
    const QString name = QString::fromLatin1(ShardNames[shard]);
    for (int step = 1; step <= entries.size(); ++step) {
        const int index = step % entries.size();
        if (entries[index].startsWith(name, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

int ShardNumberOfEntry(const QString& entry) {
    const int end = EmptyShardEntry();
    for (int i = 0; i < end; ++i)
        if (entry == QLatin1String(ShardNames[i]))
            return i;
    return end;
}
