#include "LoginGuard.h"

#include <QHostAddress>

static constexpr int kFreeFailuresPerAddress = 5;
static constexpr int kFreeFailuresPerAccount = 10;
static constexpr qint64 kFirstLockMs = 2000;
static constexpr qint64 kLongestLockMs = 15 * 60 * 1000;
static constexpr qint64 kForgetMs = 60 * 60 * 1000;
static constexpr qsizetype kPruneAbove = 50000; // records before stale ones are dropped
static constexpr qsizetype kTrustedPerAccount = 8;

QByteArray AddressKey(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString().toLatin1();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), 0);
    return QHostAddress(bytes).toString().toLatin1() + "/64";
}

qint64 LoginGuard::Remaining(const QHash<QByteArray, Record>& table, const QByteArray& key) const {
    const auto found = table.constFind(key);
    return found == table.constEnd() ? 0 : qMax<qint64>(0, found->lockedUntil - clock.elapsed());
}

int LoginGuard::WaitSeconds(const QByteArray& address, const QByteArray& account) const {
    qint64 wait = Remaining(byAddress, address);
    if (!trusted.value(account).contains(address))
        wait = qMax(wait, Remaining(byAccount, account));
    return int((wait + 999) / 1000);
}

int LoginGuard::Rank(const QByteArray& address, const QByteArray& account) const {
    const auto found = byAddress.constFind(address);
    const bool recent = found != byAddress.constEnd() && clock.elapsed() - found->lastFailure <= kForgetMs;
    return (recent ? found->failures : 0) + (trusted.value(account).contains(address) ? 0 : 1);
}

void LoginGuard::Count(QHash<QByteArray, Record>& table, const QByteArray& key, int free) {
    const qint64 now = clock.elapsed();
    if (table.size() > kPruneAbove) {
        table.removeIf([now](const auto& entry) {
            return now - entry.value().lastFailure > kForgetMs && entry.value().lockedUntil <= now;
        });
    }
    Record& record = table[key];
    if (now - record.lastFailure > kForgetMs)
        record.failures = 0;
    record.failures += 1;
    record.lastFailure = now;
    const int excess = record.failures - free;
    if (excess > 0)
        record.lockedUntil = now + qMin(kLongestLockMs, kFirstLockMs << qMin(excess - 1, 20));
}

void LoginGuard::Failed(const QByteArray& address, const QByteArray& account) {
    Count(byAddress, address, kFreeFailuresPerAddress);
    if (!trusted.value(account).contains(address))
        Count(byAccount, account, kFreeFailuresPerAccount);
}

// The address's failures stay counted: logging into an account of one's own must not reset
// the count of guesses at others.
void LoginGuard::Succeeded(const QByteArray& address, const QByteArray& account) {
    QList<QByteArray>& addresses = trusted[account];
    addresses.removeOne(address);
    addresses.append(address);
    if (addresses.size() > kTrustedPerAccount)
        addresses.removeFirst();
}
