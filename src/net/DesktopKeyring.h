#pragma once
#include "common/PasswordKeyring.h"

// The desktop's keyring (Secret Service, KWallet, the Windows credential store) through
// QtKeychain. Where none answers, every call fails at once and passwords are not remembered.
class DesktopKeyring : public PasswordKeyring {
public:
    std::optional<QString> ReadPassword(const QString& account) override;
    bool WritePassword(const QString& account, const QString& password) override;
    bool DeletePassword(const QString& account) override;
};
