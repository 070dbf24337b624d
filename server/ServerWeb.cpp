#include "Server.h"

// Longer passwords are cut as the chat login cuts them.
static constexpr qsizetype kMaxPasswordLength = 256;

void Server::CheckWebPassword(QObject* receiver, const QByteArray& address, const QByteArray& name,
                              const QByteArray& password,
                              std::function<void(PasswordResult, int waitSeconds)> done) {
    if (const int wait = guard.WaitSeconds(address, name)) {
        done(PasswordResult::Locked, wait);
        return;
    }
    const std::optional<Account> account = accounts.Find(name);
    if (!account) {
        // Guesses at names count like guesses at passwords.
        guard.Failed(address, name);
        done(PasswordResult::Wrong, 0);
        return;
    }
    const bool queued =
        hasher.Verify(receiver, {address, name}, account->passwordHash, password.left(kMaxPasswordLength),
                      [this, address, name, done](bool ok) {
                          if (ok)
                              guard.Succeeded(address, name);
                          else
                              guard.Failed(address, name);
                          done(ok ? PasswordResult::Accepted : PasswordResult::Wrong, 0);
                      });
    if (!queued)
        done(PasswordResult::Busy, 0);
}
