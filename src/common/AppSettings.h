#pragma once
#include "common/ProgramInfo.h"
#include <QString>
#include <optional>

class PasswordKeyring;
class ProfileStore;

// On when the lower-cased text contains "on" anywhere.
bool ReadOnOff(const QString& text);

// Every preference of the program, loaded once at start-up and saved once at exit.
struct AppSettings {
    bool AutoRejoinOnKick = true;
    bool AutoJoinOnInvite = false;
    bool HideNickname = false;
    bool HideJoinsPartsQuits = false;
    bool UseTimestamps = false;
    bool ConnectOnStartup = false;
    bool RunMacrosOnStartup = false;
    bool SquareRadar = true;
    bool AllowRemoteControl = false;
    bool ShowSextantInTitleBar = true;
    bool Vectors = true;
    bool OverlayChat = true;
    int OverlayTimeout = 15;
    bool ShowSextantinUOtitlebar = true;
    int LengthofTrails = 2;
    // The folder of marker sets shown on the maps and watched for changes; empty for none.
    QString MarkerFolder;
    QString RemotePassword;
    int ScrollBackLines = 800;
    QString DefaultQuitMessage = QStringLiteral("Bye");
    bool RunAutoexecOnConnect = false;
    QString VersionInUse;
    bool UsingUOT2A = false;
    int GoldTrackerSet = 6983668; // 0x6A8FF4
    QString GotoCommand = QStringLiteral(".goto");
    bool ShowBugList = false;
    int TrackerSet = 0;
    // The command that "Launch Game" runs, e.g. wine "C:\\...\\client.exe".
    QString LaunchCommand;
    // Chat and bug-list times as "3:07" instead of the desktop locale's short time.
    bool ClassicTimestamps = false;
    // [Comfort]: what players of today's chat programs expect, each switchable.
    // A lost connection is tried again with growing pauses, and the open channels rejoined.
    bool Reconnect = true;
    // Each chat window and the console keep a plain-text log.
    bool Logging = true;
    bool Mentions = true;
    QString MentionWords; // further words that count as a mention, separated by commas
    bool Notifications = true;
    // The channels open at exit are joined again after the next login.
    bool RejoinAtStart = true;

    bool operator==(const AppSettings&) const = default;

    // An empty or missing key keeps the field's value; LengthofTrails is clamped to 1..5.
    // RemotePassword comes from the keyring when one is given and holds it.
    void LoadSettings(ProfileStore& store, PasswordKeyring* keyring = nullptr);
    // Returns false when a key could not be written; the caller may ignore it. RemotePassword
    // goes to the keyring when one is given and takes it, never to the file: without a keyring
    // it is lost when the program ends.
    bool SaveSettings(ProfileStore& store, PasswordKeyring* keyring = nullptr) const;

    // The keyring entry of RemotePassword; the blank keeps it apart from every login account.
    static constexpr char kRemotePasswordEntry[] = "remote control";
};

// A text key that falls back to a file name when empty and writes that name back.
struct FileNameSetting {
    const char* section;
    const char* key;
    const char* fallback;

    QString Read(ProfileStore& store) const;
    // The file to open: a relative name is taken from the profile's folder.
    QString Path(ProfileStore& store) const;
    bool Write(ProfileStore& store, const QString& value) const;
};

inline constexpr FileNameSetting kAutoExecFile{"Misc", "AutoExecFile", "autoexec.vtr"};
inline constexpr FileNameSetting kSplashScreenJpeg{"Misc", "SplashScreenJPEG", "vantor.v24"};
// The map pack, one bitmap per zoom step: Map1to1, Map2to1, Map4to1, Map8to1.
inline constexpr FileNameSetting kMapPackFiles[4] = {{"Maps", "Map1to1", "vellum.bmp"},
                                                     {"Maps", "Map2to1", "vellum2.bmp"},
                                                     {"Maps", "Map4to1", "vellum4.bmp"},
                                                     {"Maps", "Map8to1", "vellum8.bmp"}};

// An integer key whose reader keeps its own value when the key is empty
// (MapStyle, AutoCenter, PlayerFGColor, PlayerBGColor).
std::optional<int> ReadOptionalInt(ProfileStore& store, const QString& section, const QString& key);

// The settings file's name in the profile folder (see ProfileLocation.h).
inline constexpr char kSettingsFileName[] = "Vantor.ini";
