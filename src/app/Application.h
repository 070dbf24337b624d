#pragma once
#include "app/FirstTick.h"
#include "app/MainWindow.h"
#include "app/PlatformChoice.h"
#include "chat/ChatServices.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/ProfileStore.h"
#include "game/GameLink.h"
#include "game/PluginGameSource.h"
#include "macro/MacroPanel.h"
#include "net/BugSink.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"
#include "net/RemoteReceiver.h"
#include "net/StateListener.h"
#include "platform/GameLauncher.h"
#include <QObject>
#include <QPointer>
#include <memory>

class BugLists;
class ChatLogBook;
class LandmarkStore;
class MapWindowManager;
class ServerConsole;
class ChatWindowManager;
class DesktopNotifier;
class MentionAlerts;
class MentionList;
class MentionsWindow;
class GameWindowSystem;
class MacroEngine;
class MacroTable;
class RemoteControl;
class PositionTimer;
class NetPrompts;
class PasswordKeyring;
class Prompts;
class ServerLink;

// What the program asks of the desktop: modal dialogs, the keyring and the game's window
// system. Each one left null is the real one; tests hand in scripted stand-ins.
struct DesktopServices {
    Prompts* prompts = nullptr;
    NetPrompts* netPrompts = nullptr;
    PasswordKeyring* keyring = nullptr;
    GameWindowSystem* windows = nullptr;
};

// The one application object: the settings, the main frame, the server link, the chat
// windows and the game link, wired together. The settings are saved when it is destroyed,
// after the main window is gone.
class Application : public QObject,
                    public ConsoleSink,
                    public LineSender,
                    public ConnectionInfo,
                    public StateListenerRegistry,
                    public MainTitleSink,
                    public ChatEnvironment,
                    public MemberActionHandlers,
                    public FirstTickShell,
                    public BugSink,
                    public RemoteReceiver {
    Q_OBJECT
public:
    // profilePath is the settings file; the program uses "Vantor.ini" in the working directory.
    explicit Application(const QString& profilePath = QLatin1String(kSettingsFileName),
                         DesktopServices desktop = {});
    ~Application() override;

    // Creates and shows the main frame with the splash and the server console, and starts
    // the position timer. Returns false on failure.
    bool Start();

    ProfileStore& Profile() { return profile; }
    AppSettings& Settings() { return settings; }
    MainWindow* Window() const { return mainWindow; }
    ServerLink& Link() const { return *link; }
    GameLink& Game() const { return *gameLink; }
    ChatWindowManager& ChatWindows() const { return *chatWindows; }
    LandmarkStore& Landmarks() const { return *landmarks; }
    MapWindowManager& Maps() const { return *maps; }
    ChatLogBook& Logs() const { return *logBook; }
    // The server console, created again when it is missing.
    ServerConsole* ShowConsole();

    // ConsoleSink: lines go to the console while it exists.
    bool ConsoleMessage(const QByteArray& text, int level) override;
    // LineSender, ConnectionInfo and StateListenerRegistry: the server link's, for the windows
    // made before it.
    bool SendLine(const QByteArray& text) override;
    bool SendLineFrom(const QByteArray& text, const QByteArray& window) override;
    bool IsConnected() const override;
    bool IsRegistered() const override;
    QByteArray ServerText() const override;
    QByteArray CurrentNick() const override;
    void AddStateListener(StateListener* listener) override;
    void RemoveStateListener(StateListener* listener) override;
    // MainTitleSink
    void SetMainWindowTitle(const QString& title) override;
    // ChatEnvironment
    bool DebugMode() const override;
    void ForcePositionReport() override;
    QByteArray ShardName(int shard) const override;
    // MemberActionHandlers
    void OpenRemoteControl(const QByteArray& nick) override;
    void GotoLocation(int x, int y) override;
    void FollowOnMap(const QByteArray& channel, const QByteArray& nick) override;
    // FirstTickShell
    bool AcceptAgreement() override;
    bool MacroPanelExists() const override { return firstTickDone; }
    void CreateMacroPanel() override;
    MacroPanel* Macros() const { return macroPanel; }
    MacroEngine& MacroSwitch() const { return *macroEngine; }
    // RemoteReceiver: remote notes reach the remote control once the game link exists.
    void HandleRemoteNote(const QByteArray& sender, const QByteArray& password,
                          const QByteArray& command) override;
    void AutoConnect() override;
    void CloseMainWindow() override;
    // BugSink: "$bugs" lines go to the bug list windows.
    void AddBugLine(const QByteArray& text) override;

    // "&Preferences": the modal preferences sheet.
    void ShowPreferences();
    // "&Show BugList": a new bug list window, hidden behind its "Bugs" tab.
    void ShowBugList();
    // "&Mentions": the list of lines that named the player.
    void ShowMentions();

    // Said in the console at start; without an X display, the commands of the game link and the
    // macros are off for that reason. Call before Start.
    void SetPlatformReport(const PlatformReport& report) { platformReport = report; }

    // Asks the running program's main window to the front (a second start on this profile).
    void RaiseMainWindow();
    // Connects on the first tick as "Auto-Connect on Startup" would, to `server` (HOST:PORT)
    // when it is not empty.
    void RequestConnect(const QString& server);

private:
    void WireCommands();
    // Says the platform report and turns off what needs an X display.
    void SayPlatformReport();
    // Starts the game with the saved command, asking for one when none is set.
    void LaunchGame();
    // Asks for the command; false when the player cancelled. `launching`: the game starts next.
    bool ChooseGameCommand(bool launching = false);
    void UpdateCommandTexts();

    ProfileStore profile;
    DesktopServices desktop;
    std::unique_ptr<PasswordKeyring> ownKeyring;
    std::unique_ptr<Prompts> ownPrompts;
    std::unique_ptr<NetPrompts> ownNetPrompts;
    std::unique_ptr<GameWindowSystem> ownWindows;
    AppSettings settings;
    SystemClock clock;
    std::unique_ptr<LandmarkStore> landmarks; // outlives the windows that show it
    std::unique_ptr<MapWindowManager> maps;
    QPointer<MainWindow> mainWindow;
    std::unique_ptr<ChatLogBook> logBook; // outlives the windows that write to it
    QPointer<ServerConsole> console;
    std::unique_ptr<ChatWindowManager> chatWindows;
    std::unique_ptr<ServerLink> link;
    std::unique_ptr<PluginGameSource> gamePlugin; // outlives the link that may be attached to it
    std::unique_ptr<GameLink> gameLink;
    std::unique_ptr<PositionTimer> positionTimer;
    GameLauncher gameLauncher;
    bool connectRequested = false;
    PlatformReport platformReport;
    std::unique_ptr<BugLists> bugLists;
    std::unique_ptr<MacroTable> macroTable;
    std::unique_ptr<MacroEngine> macroEngine;
    std::unique_ptr<RemoteControl> remoteControl;
    QPointer<MacroPanel> macroPanel;
    bool firstTickDone = false;
    std::unique_ptr<MentionList> mentions;
    std::unique_ptr<DesktopNotifier> notifier;
    std::unique_ptr<MentionAlerts> mentionAlerts;
    QPointer<MentionsWindow> mentionsWindow;
};
