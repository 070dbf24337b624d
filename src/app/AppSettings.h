#pragma once
#include <QString>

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

    void LoadSettings(ProfileStore& store);
    void SaveSettings(ProfileStore& store) const;
};

// The program's version text, compared with VersionInUse and sent in version notes.
inline constexpr char kProgramVersion[] = "2.22a";
