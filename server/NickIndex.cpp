#include "NickIndex.h"

#include "NameKeys.h"

void NickIndex::Add(const QByteArray& account, const QByteArray& nick) {
    for (const QByteArray& key : LookAlikeKeys(nick))
        byKey.insert(key, {account, nick});
}

void NickIndex::Remove(const QByteArray& account, const QByteArray& nick) {
    for (const QByteArray& key : LookAlikeKeys(nick)) {
        for (auto it = byKey.find(key); it != byKey.end() && it.key() == key; ++it) {
            if (it->account == account) {
                byKey.erase(it);
                break;
            }
        }
    }
}

QByteArray NickIndex::LookAlike(const QByteArray& nick, const QByteArray& account) const {
    for (const QByteArray& key : LookAlikeKeys(nick)) {
        for (auto it = byKey.constFind(key); it != byKey.cend() && it.key() == key; ++it) {
            if (it->account != account)
                return it->nick;
        }
    }
    return {};
}
