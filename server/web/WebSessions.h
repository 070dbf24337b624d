#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <optional>

// The web map's logins: a random token in the browser's cookie names an account for 12 hours
// or until logout. Only a hash of each token is kept, so the table gives no cookie away.
class WebSessions {
public:
    static constexpr qint64 kLifetimeSeconds = 12 * 60 * 60;

    // A new token for account.
    QByteArray Create(const QByteArray& account);
    // The key under which a token's session is kept (and by which its viewers are found).
    static QByteArray Key(const QByteArray& token);
    // The account of a live session.
    std::optional<QByteArray> Account(const QByteArray& key) const;
    void End(const QByteArray& key);

private:
    struct Entry {
        QByteArray account;
        QDateTime expires;
    };
    QHash<QByteArray, Entry> sessions;
};
