#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>

class QHostAddress;

// The key under which a client address is counted: the IPv4 address, or the /64 network of an
// IPv6 one (one host commonly holds a whole /64).
QByteArray AddressKey(const QHostAddress& address);

// Wrong passwords counted per address and per account across connections. Past a few free
// failures each further one locks the address (or the account) for twice as long as the last,
// up to a quarter of an hour; counts are forgotten after an hour without failures. An account's
// lock does not apply to an address that has logged into it with the right password before, so
// guessing at an account from elsewhere does not lock its owner out.
class LoginGuard {
public:
    LoginGuard() { clock.start(); }

    // Seconds that address must wait before its next password for account is checked; 0 when
    // it may try now.
    int WaitSeconds(const QByteArray& address, const QByteArray& account) const;
    // Orders password checks: 0 for an address without recent wrong passwords that has logged
    // into the account before, more for each recent wrong password and for a new address.
    int Rank(const QByteArray& address, const QByteArray& account) const;
    void Failed(const QByteArray& address, const QByteArray& account);
    void Succeeded(const QByteArray& address, const QByteArray& account);

private:
    struct Record {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 lockedUntil = 0;
    };
    void Count(QHash<QByteArray, Record>& table, const QByteArray& key, int free);
    qint64 Remaining(const QHash<QByteArray, Record>& table, const QByteArray& key) const;

    QHash<QByteArray, Record> byAddress;
    QHash<QByteArray, Record> byAccount;
    QHash<QByteArray, QList<QByteArray>> trusted; // account → addresses that logged in, newest last
    QElapsedTimer clock;
};
