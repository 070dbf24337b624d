#pragma once
#include <QByteArrayList>
#include <QString>
#include <QStringList>

// The account as the server last reported it, or as the preferences' Account page holds it.
// Texts are decoded for display, so a name the server sent in Windows-1252 compares equal to
// the same name shown unchanged on the page.
struct AccountState {
    bool registered = false; // the login was accepted
    QString nick;
    QString description;
    QString email;
    int shard = 0;
};

// The commands that confirming the Account page sends, in order: "/nick", "/setemail",
// "/setdescription", "/setserver", each only when its value differs (exactly) from the current
// one. Nothing while not registered or while the page's nick has fewer than two characters.
QByteArrayList AccountCommands(const AccountState& page, const AccountState& current);

// The "UO Server" list: the shard names from "None" up to the first empty name.
QStringList ShardListEntries();
// The entry to select for a shard: the first entry beginning with the shard's name (any case),
// searched from the second entry round to the first; -1 for a number outside the table.
int ShardListSelection(const QStringList& entries, int shard);
// The shard number of a chosen entry: the first non-empty name equal to it, else the number
// of the table's empty end.
int ShardNumberOfEntry(const QString& entry);
