#pragma once
#include <QByteArray>
#include <QMultiHash>

// Every account's nick under its look-alike key, so that a new nick is refused when it differs
// from a taken one only in case or in letters that look alike. Accounts made before this rule
// may share a key; they keep their nicks.
class NickIndex {
public:
    void Add(const QByteArray& account, const QByteArray& nick);
    void Remove(const QByteArray& account, const QByteArray& nick);
    // A nick of another account that nick could be taken for; empty when there is none.
    QByteArray LookAlike(const QByteArray& nick, const QByteArray& account) const;

private:
    struct Entry {
        QByteArray account;
        QByteArray nick;
    };
    QMultiHash<QByteArray, Entry> byKey;
};
