#pragma once
#include "game/WorldPosition.h"
#include "platform/GameWindowSystem.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct AppSettings;
class ConnectionInfo;
class ConsoleSink;
class LineSender;
class PluginGameSource;

// Where the position text goes in the program's own main window.
class MainTitleSink {
public:
    virtual ~MainTitleSink() = default;
    virtual void SetMainWindowTitle(const QString& title) = 0;
};

// Asks the player which of several game clients to attach to, shown by their titles; returns
// the index of the choice, or -1.
using GameClientChooser = std::function<int(const QStringList& titles)>;

// The game client's own part of a title that this program may have written into it ("<own> -
// <sextant> [x y z]", possibly several times over from earlier runs); other titles are whole.
QString GameOwnTitle(const QString& title);

// The link to the game client: follows the player's position, reports it to the server and writes
// it into the client's title; types text into the client. A client running the plugin is taken
// first, as the plugin reports the position; otherwise the position is read from the memory of
// the game client whose window is found.
// A client that another copy of the program on the same desktop is attached to is left alone.
// The client's own title is given back on detaching and when the link ends.
class GameLink : public QObject {
    Q_OBJECT
public:
    GameLink(GameWindowSystem& system, AppSettings& settings, LineSender& sender, ConsoleSink& console,
             const ConnectionInfo& connection, MainTitleSink& mainTitle);
    ~GameLink() override;

    // Silent when the game isn't running. With several free clients it attaches only when it may
    // ask the player which one (and a chooser is set); otherwise it says once to use F5.
    void AttachToGame(bool mayAsk = false);
    // The F5 command: detaches when attached, else tries to attach, asking among several clients.
    void ToggleGameAttach();
    void SetClientChooser(GameClientChooser choose) { chooser = std::move(choose); }
    void SetPluginSource(PluginGameSource* source) { plugin = source; }
    // One read of the position record; a failed read detaches.
    void ReadGamePosition();
    // Every 8th tick: sends "/pos" (when registered) and sets the main window's title.
    void ReportPosition(unsigned tick);
    // Enter, one character message per byte, Enter.
    void TypeIntoGame(const QByteArray& text);
    void SendGotoCommand(int x, int y);

    // The shard the server last confirmed ("$setserver"), or the map view's choice. A shard the
    // title names and this one does not is asked for again at once.
    void SetShardIndex(int index) {
        shardIndex = index;
        requestedShard = 0;
    }
    int ShardIndex() const { return shardIndex; }
    bool IsAttached() const { return attached; }
    WorldPosition Position() const { return position; }
    // The game's map number of the position: 0 Felucca ... 5 Ter Mur.
    int Facet() const { return facet; }
    GameWindow Window() const { return window; }
    // Whether the game (attached or not) is the active window and fills its screen.
    bool IsGameInFrontFullScreen();

    // "Detach from &UO\tF5" or "Attach to &UO\tF5".
    QString ToggleMenuText() const;
    // "&Detach from UO" or "&Attach to UO", for the console's button.
    QString ToggleButtonText() const;

signals:
    void AttachedChanged(bool attached);

private:
    // The free game window to attach to; 0 when there is none or the player chose none.
    GameWindow ChooseWindow(bool mayAsk);
    bool AttachToPlugin();
    // One position with the text the shard is recognised in; nullopt when the read detached.
    struct Reading {
        WorldPosition position;
        int facet = 0;
        QString shardText;
    };
    std::optional<Reading> ReadFromMemory();
    std::optional<Reading> ReadFromPlugin();
    void WriteTitle(const QString& title);
    void Detach();
    void ReleaseGame();
    bool IsWrittenTitle(const QString& title) const;
    void DetachAfterReadError(int error);
    void DetachLostGame();
    QString ReadTitle();
    void DetectShard(const QString& title);
    void SayOnce(bool& said, const QString& text, int level);

    GameWindowSystem& system;
    AppSettings& settings;
    LineSender& sender;
    ConsoleSink& console;
    const ConnectionInfo& connection;
    MainTitleSink& mainTitle;

    bool attached = false;
    bool positionRead = false; // since attaching
    GameWindow window = 0;
    ProcessHandle process;
    WorldPosition position;
    int shardIndex = 0;
    // The shard last asked for with "/setserver" and not yet confirmed, and the ticks until it
    // is asked for again: the server confirms each request, so a repeat means it went unheard.
    int requestedShard = 0;
    int retryTicks = 0;
    int ticksWaited = 0;
    static constexpr int kFirstRetryTicks = 10;    // 5 s
    static constexpr int kLongestRetryTicks = 600; // 5 min
    QString ownTitle;
    QString writtenTitle;
    GameClientChooser chooser;
    PluginGameSource* plugin = nullptr;
    int pluginClient = 0; // the plugin's client attached to; 0 when reading memory
    int facet = 0;
    bool unavailableSaid = false;
    bool adviceSaid = false;
    bool severalSaid = false;
    bool allHeldSaid = false;
};
