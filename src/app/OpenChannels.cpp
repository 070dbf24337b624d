#include "app/OpenChannels.h"

#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"

#include <QHash>

namespace {

const QString kSection = QStringLiteral("Comfort");
const QString kKey = QStringLiteral("OpenChannels");
// At most as many as the program keeps channel windows open.
constexpr int kMaxChannels = 100;

} // namespace

QString ChannelKeysEntry(const QString& profilePath) {
    return QStringLiteral("channel keys of ") + profilePath;
}

void SaveOpenChannels(ProfileStore& profile, PasswordKeyring& keyring, const QString& keyringEntry,
                      const ChannelList& channels) {
    QByteArrayList names;
    QByteArray keys; // "name key" lines
    for (const auto& [name, key] : channels) {
        if (name.isEmpty() || name.contains(' ') || names.size() >= kMaxChannels)
            continue;
        names.append(name);
        if (!key.isEmpty())
            keys += name + ' ' + key + '\n';
    }
    profile.WriteString(kSection, kKey, QString::fromUtf8(names.join(' ')));
    if (keys.isEmpty())
        keyring.DeletePassword(keyringEntry);
    else
        keyring.WritePassword(keyringEntry, QString::fromUtf8(keys));
}

ChannelList LoadOpenChannels(ProfileStore& profile, PasswordKeyring& keyring, const QString& keyringEntry) {
    const QByteArrayList names = profile.GetString(kSection, kKey).toUtf8().split(' ');
    QHash<QByteArray, QByteArray> keyOf;
    const QByteArray keys = keyring.ReadPassword(keyringEntry).value_or(QString()).toUtf8();
    for (const QByteArray& line : keys.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            keyOf.insert(line.first(blank), line.mid(blank + 1));
    }
    ChannelList channels;
    for (const QByteArray& name : names)
        if (!name.isEmpty() && channels.size() < kMaxChannels)
            channels.append({name, keyOf.value(name)});
    return channels;
}
