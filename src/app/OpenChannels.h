#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class PasswordKeyring;
class ProfileStore;

// The channels open when Vantor ended, joined again after the next login. Their names are kept
// in the settings file ([Comfort] OpenChannels, separated by blanks, which no channel name
// holds); their keys, like passwords, only in the keyring, under keyringEntry. Without a
// keyring a keyed channel is kept without its key, and its join asks the server without one.
using ChannelList = QList<std::pair<QByteArray, QByteArray>>; // name and key

void SaveOpenChannels(ProfileStore& profile, PasswordKeyring& keyring, const QString& keyringEntry,
                      const ChannelList& channels);
ChannelList LoadOpenChannels(ProfileStore& profile, PasswordKeyring& keyring, const QString& keyringEntry);

// The keyring entry of a profile's channel keys: no account name can be it (accounts have no blanks).
QString ChannelKeysEntry(const QString& profilePath);
