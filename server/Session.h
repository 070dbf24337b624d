#pragma once
#include "AccountStore.h"

#include <QByteArray>
#include <QList>
#include <QSet>

class Channel;
class Connection;

// One connected client: where it stands in the login, its account and its chat state.
struct Session {
    enum class Stage {
        Account,    // waiting for the account name
        Password,   // waiting for the password of a known account
        ConfirmNew, // waiting for Y or N to create the account
        Nick,       // the new account's questions, in this order
        Description,
        Email,
        Shard,
        NewPassword,
        ConfirmPassword, // the connection pauses while a password is hashed or checked
        Menu,            // accepted, waiting for the menu choice
        Chat,
    };

    bool Accepted() const { return stage == Stage::Menu || stage == Stage::Chat; }

    Connection* connection = nullptr;
    QByteArray address;       // the client's address key, under which its logins are counted
    qint64 connectedAt = 0;   // on the server's clock
    qint64 loginDeadline = 0; // for the answer to the current login prompt
    Stage stage = Stage::Account;
    Account account;
    bool knownAccount = false;
    QByteArray newPassword;
    int failedPasswords = 0;
    qint32 x = 0;
    qint32 y = 0;
    qint32 z = 0;
    qint32 facet = 0; // the game's map number; 0 Felucca
    QList<Channel*> channels;
    QSet<Session*> partners; // private conversation partners, told of nick changes
    QByteArray quitReason;
};
