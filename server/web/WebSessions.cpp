/*
 * Keeps web logins in memory by SHA-256 of a random token, each with its account and expiry time.
 * Create issues tokens and caps the table, Account looks up live entries, and End removes them.
 */
#include "WebSessions.h"

#include <QCryptographicHash>
#include <sodium.h>

// Sessions kept at most; past that, expired ones are dropped and then the oldest.
static constexpr qsizetype kMaxSessions = 100000;

// 32 random bytes become 43 base64url characters without padding.
QByteArray WebSessions::Create(const QByteArray& account) {
    QByteArray token(32, Qt::Uninitialized);
    randombytes_buf(token.data(), size_t(token.size()));
    token = token.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Expired entries go first. Since all sessions share one lifetime, the earliest expiry is also
    // the oldest login.
    if (sessions.size() >= kMaxSessions) {
        sessions.removeIf([&now](const auto& entry) { return entry.value().expires <= now; });
        while (sessions.size() >= kMaxSessions) {
            const auto oldest =
                std::min_element(sessions.begin(), sessions.end(),
                                 [](const Entry& a, const Entry& b) { return a.expires < b.expires; });
            sessions.erase(oldest);
        }
    }
    sessions.insert(Key(token), {account, now.addSecs(kLifetimeSeconds)});
    return token;
}

QByteArray WebSessions::Key(const QByteArray& token) {
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

// Expired entries stay in the table until Create prunes it or End removes them. Here they count as
// absent.
std::optional<QByteArray> WebSessions::Account(const QByteArray& key) const {
    const auto found = sessions.constFind(key);
    if (found == sessions.constEnd() || found->expires <= QDateTime::currentDateTimeUtc())
        return std::nullopt;
    return found->account;
}

// An unknown key does nothing.
void WebSessions::End(const QByteArray& key) {
    sessions.remove(key);
}
