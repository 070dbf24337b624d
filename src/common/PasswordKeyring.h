#pragma once
#include <QString>
#include <optional>

// Where "Remember Password" keeps the password instead of the settings file: the desktop's
// keyring. Every operation reports false or nullopt when no keyring is available.
class PasswordKeyring {
public:
    virtual ~PasswordKeyring() = default;
    // The remembered password of the account; an empty text when none is stored.
    virtual std::optional<QString> ReadPassword(const QString& account) = 0;
    virtual bool WritePassword(const QString& account, const QString& password) = 0;
    virtual bool DeletePassword(const QString& account) = 0;
};
