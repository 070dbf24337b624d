#pragma once
#include "game/WorldPosition.h"
#include "platform/GameWindowSystem.h"

#include <QObject>
#include <QString>

struct AppSettings;
class ConnectionInfo;
class ConsoleSink;
class LineSender;

// Where the position text goes in the program's own main window.
class MainTitleSink {
public:
    virtual ~MainTitleSink() = default;
    virtual void SetMainWindowTitle(const QString& title) = 0;
};

// The link to the game client: finds its window, reads the player's position from its memory,
// reports it to the server and writes it into the client's title; types text into the client.
class GameLink : public QObject {
    Q_OBJECT
public:
    GameLink(GameWindowSystem& system, AppSettings& settings, LineSender& sender, ConsoleSink& console,
             const ConnectionInfo& connection, MainTitleSink& mainTitle);
    ~GameLink() override;

    // Silent when the game isn't running.
    void AttachToGame();
    // The F5 command: detaches when attached, else tries to attach.
    void ToggleGameAttach();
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
    void DetachAfterReadError(int error);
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
    bool unavailableSaid = false;
    bool adviceSaid = false;
};
