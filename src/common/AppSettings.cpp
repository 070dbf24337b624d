#include "common/AppSettings.h"
#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <variant>

namespace {

using Field = std::variant<bool AppSettings::*, int AppSettings::*, QString AppSettings::*>;

struct Key {
    const char* section;
    const char* name;
    Field field;
};

// Every key of the record, in the order it is written to the file.
const Key kKeys[] = {
    {"Misc", "AutoRejoinOnKick", &AppSettings::AutoRejoinOnKick},
    {"Misc", "AutoJoinOnInvite", &AppSettings::AutoJoinOnInvite},
    {"Misc", "HideNickname", &AppSettings::HideNickname},
    {"Misc", "HideJoinsPartsQuits", &AppSettings::HideJoinsPartsQuits},
    {"Misc", "UseTimestamps", &AppSettings::UseTimestamps},
    {"Misc", "ScrollBackLines", &AppSettings::ScrollBackLines},
    {"Misc", "TrackerSet", &AppSettings::TrackerSet},
    {"Misc", "DefaultQuitMessage", &AppSettings::DefaultQuitMessage},
    {"AutoExec", "RunAutoexecOnConnect", &AppSettings::RunAutoexecOnConnect},
    {"AutoExec", "ConnectOnStartup", &AppSettings::ConnectOnStartup},
    {"AutoExec", "RunMacrosOnStartup", &AppSettings::RunMacrosOnStartup},
    {"Misc", "SquareRadar", &AppSettings::SquareRadar},
    {"Remote", "AllowRemoteControl", &AppSettings::AllowRemoteControl},
    {"Remote", "RemotePassword", &AppSettings::RemotePassword},
    {"Misc", "ShowSextantInTitleBar", &AppSettings::ShowSextantInTitleBar},
    {"Maps", "Vectors", &AppSettings::Vectors},
    {"Maps", "OverlayChat", &AppSettings::OverlayChat},
    {"Maps", "OverlayTimeout", &AppSettings::OverlayTimeout},
    {"Maps", "LengthofTrails", &AppSettings::LengthofTrails},
    {"Maps", "MarkerFolder", &AppSettings::MarkerFolder},
    {"Misc", "ShowSextantinUOtitlebar", &AppSettings::ShowSextantinUOtitlebar},
    {"Misc", "VersionInUse", &AppSettings::VersionInUse},
    {"Misc", "UsingUOT2A", &AppSettings::UsingUOT2A},
    {"Misc", "GoldTrackerSet", &AppSettings::GoldTrackerSet},
    {"Misc", "GotoCommand", &AppSettings::GotoCommand},
    {"Misc", "ShowBugList", &AppSettings::ShowBugList},
    {"Game", "LaunchCommand", &AppSettings::LaunchCommand},
    {"Misc", "ClassicTimestamps", &AppSettings::ClassicTimestamps},
    {"Comfort", "Reconnect", &AppSettings::Reconnect},
    {"Comfort", "Logging", &AppSettings::Logging},
    {"Comfort", "Mentions", &AppSettings::Mentions},
    {"Comfort", "MentionWords", &AppSettings::MentionWords},
    {"Comfort", "Notifications", &AppSettings::Notifications},
    {"Comfort", "RejoinAtStart", &AppSettings::RejoinAtStart},
};

// The remote-control password never stays in the file (a copy an older version wrote there is
// read once and removed): the keyring keeps it, and without one it lasts until the program ends.
void KeepRemotePassword(const QString& password, PasswordKeyring* keyring) {
    if (!keyring)
        return;
    const QString entry = QString::fromLatin1(AppSettings::kRemotePasswordEntry);
    if (password.isEmpty())
        keyring->DeletePassword(entry);
    else
        keyring->WritePassword(entry, password);
}

} // namespace

bool ReadOnOff(const QString& text) {
    return text.toLower().contains(QLatin1String("on"));
}

void AppSettings::LoadSettings(ProfileStore& store, PasswordKeyring* keyring) {
    const ProfileStore::ReadBatch batch(store);
    for (const Key& key : kKeys) {
        const QString text = store.GetString(key.section, key.name);
        if (text.isEmpty())
            continue;
        if (auto flag = std::get_if<bool AppSettings::*>(&key.field))
            this->*(*flag) = ReadOnOff(text);
        else if (auto number = std::get_if<int AppSettings::*>(&key.field))
            this->*(*number) =
                *number == &AppSettings::LengthofTrails ? std::clamp(AtoI(text), 1, 5) : AtoI(text);
        else
            this->*std::get<QString AppSettings::*>(key.field) = text;
    }
    if (keyring) {
        const auto secret = keyring->ReadPassword(QString::fromLatin1(kRemotePasswordEntry));
        if (secret && !secret->isEmpty())
            RemotePassword = *secret;
    }
}

bool AppSettings::SaveSettings(ProfileStore& store, PasswordKeyring* keyring) const {
    bool saved = true;
    for (const Key& key : kKeys) {
        std::optional<QString> text;
        if (auto flag = std::get_if<bool AppSettings::*>(&key.field))
            text = this->*(*flag) ? QStringLiteral("On") : QStringLiteral("Off");
        else if (auto number = std::get_if<int AppSettings::*>(&key.field))
            text = QString::number(this->*(*number));
        else if (key.field == Field(&AppSettings::RemotePassword))
            KeepRemotePassword(RemotePassword, keyring);
        else
            text = this->*std::get<QString AppSettings::*>(key.field);
        saved = store.WriteString(key.section, key.name, text) && saved;
    }
    return saved;
}

QString FileNameSetting::Read(ProfileStore& store) const {
    QString name = store.GetString(section, key);
    if (name.isEmpty()) {
        name = QString::fromLatin1(fallback);
        Write(store, name);
    }
    return name;
}

QString FileNameSetting::Path(ProfileStore& store) const {
    return QFileInfo(store.Path()).dir().filePath(Read(store));
}

bool FileNameSetting::Write(ProfileStore& store, const QString& value) const {
    return store.WriteString(section, key, value);
}

std::optional<int> ReadOptionalInt(ProfileStore& store, const QString& section, const QString& key) {
    const QString text = store.GetString(section, key);
    if (text.isEmpty())
        return std::nullopt;
    return AtoI(text);
}
