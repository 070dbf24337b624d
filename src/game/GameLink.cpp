/*
 * Ties the game client to the rest of the program. Attaching tries a plugin client first;
 * otherwise it takes a free game window and opens that window's process. Each ReadGamePosition
 * gets a Reading either from the plugin or from process memory, detects the shard, folds the
 * position and writes it into the client's title. ReportPosition later sends that position to the
 * server and to the main window. The client's own title is tracked beside the one written, so
 * releasing can restore it. A failed read or a closed plugin client detaches through
 * DetachLostGame.
 */
#include "game/GameLink.h"

#include "common/AppSettings.h"
#include "game/PluginGameSource.h"
#include "game/Sextant.h"
#include "game/ShardNames.h"
#include "net/Commands.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

const QString kGameWindowClass = QStringLiteral("Ultima Online");
// The client's title is read as into a buffer of 80 characters with its terminator.
constexpr int kTitleLimit = 79;
constexpr quint32 kEnterKey = 13;

// Brings a coordinate into 1..limit the way repeated subtraction of limit would, with values
// read as unsigned so that negative ones fold too.
qint32 Fold(qint32 value, quint32 limit) {
    const quint32 unsignedValue = quint32(value);
    // Example with limit 6140: 6141 gives (6140 % 6140) + 1 = 1, and 12280 gives 6139 + 1 = 6140.
    // A multiple of limit therefore maps to limit, not 0. Values from 0 to limit come back
    // unchanged, so 0 stays 0, which ReadGamePosition treats as no position.
    return unsignedValue > limit ? qint32((unsignedValue - 1) % limit + 1) : value;
}

} // namespace

QString GameOwnTitle(const QString& title) {
    // Matches one or more " - <sextant or Underground> [x y z]" endings anchored at the end. So
    // "Name - Underground [1 2 -3] - Underground [1 2 -3]" becomes "Name", and a title without
    // such an ending is returned unchanged.
    static const QRegularExpression written(QStringLiteral(
        "( - (Underground|\\d+\u00b0 \\d+'[NS] \\d+\u00b0 \\d+'[EW]) \\[-?\\d+ -?\\d+ -?\\d+\\])+$"));
    QString own = title;
    own.remove(written);
    return own;
}

GameLink::GameLink(GameWindowSystem& system, AppSettings& settings, LineSender& sender, ConsoleSink& console,
                   const ConnectionInfo& connection, MainTitleSink& mainTitle)
    : system(system), settings(settings), sender(sender), console(console), connection(connection),
      mainTitle(mainTitle) {}

GameLink::~GameLink() {
    // Only an attached link holds a window, a process handle or a plugin title that must be given
    // back.
    if (attached)
        ReleaseGame();
}

bool GameLink::IsGameInFrontFullScreen() {
    if (!system.UnavailableReason().isEmpty())
        return false;
    // When not attached, the first game window found is checked; value(0) yields 0 when there is
    // none.
    return system.IsActiveFullScreen(attached ? window : system.FindGameWindows(kGameWindowClass).value(0));
}

void GameLink::AttachToGame(bool mayAsk) {
    // A plugin client takes precedence over the window search and needs no window system at all.
    if (AttachToPlugin())
        return;
    const QString unavailable = system.UnavailableReason();
    if (!unavailable.isEmpty()) {
        // Each notice goes through SayOnce with its own flag, so repeated attach attempts don't
        // repeat it.
        SayOnce(unavailableSaid, unavailable, 0);
        return;
    }
    const GameWindow found = ChooseWindow(mayAsk);
    if (!found)
        return;
    const quint32 processId = system.WindowProcessId(found);
    // HoldWindow marks the window as taken, so other copies of the program see it through
    // IsHeldElsewhere. A window with no process id, or one that can't be held, is left alone.
    if (!processId || !system.HoldWindow(found))
        return;
    window = found;
    // Titles from a previous attachment belong to another window and must never be restored onto
    // this one.
    ownTitle.clear();
    writtenTitle.clear();
    process = system.OpenProcess(processId);
    // positionRead stays false until a read succeeds, and DetachLostGame checks it before telling
    // the server anything.
    positionRead = false;
    console.ConsoleMessage("Attached to UO: Process ID: " + QByteArray::number(processId, 16) +
                               "  Process Handle: " + QByteArray::number(quint32(process.value), 16),
                           0);
    attached = true;
    emit AttachedChanged(true);
}

bool GameLink::AttachToPlugin() {
    // AttachableClient gives 0 for none, so a missing plugin and a plugin without a positioned
    // client both fall back to the window path.
    const int client = plugin ? plugin->AttachableClient() : 0;
    if (!client)
        return false;
    const quint32 processId = plugin->Client(client)->processId;
    pluginClient = client;
    // Typing goes to the client's window; the position comes without one.
    window = system.UnavailableReason().isEmpty() ? system.FindProcessWindow(processId) : 0;
    ownTitle.clear();
    writtenTitle.clear();
    positionRead = false;
    console.ConsoleMessage(
        "Attached to UO through the client plugin: Process ID: " + QByteArray::number(processId, 16), 0);
    attached = true;
    emit AttachedChanged(true);
    return true;
}

GameWindow GameLink::ChooseWindow(bool mayAsk) {
    const QList<GameWindow> found = system.FindGameWindows(kGameWindowClass);
    QList<GameWindow> free;
    // Windows held by another copy are skipped; if every found window is held, that is said once
    // and nothing is attached.
    for (const GameWindow candidate : found)
        if (!system.IsHeldElsewhere(candidate))
            free.append(candidate);
    if (free.isEmpty()) {
        if (!found.isEmpty())
            SayOnce(allHeldSaid, QStringLiteral("The game client is attached to another Vantor."), 0);
        return 0;
    }
    if (free.size() == 1)
        return free.first();
    if (!mayAsk || !chooser) {
        SayOnce(severalSaid,
                QStringLiteral("Several game clients are running: choose one with Attach to UO (F5)."), 0);
        return 0;
    }
    QStringList titles;
    for (const GameWindow candidate : free)
        titles.append(GameOwnTitle(system.WindowTitle(candidate)).left(kTitleLimit));
    const int chosen = chooser(titles);
    // The answer is checked against free, so -1 or any out-of-range index attaches to nothing.
    return chosen >= 0 && chosen < free.size() ? free[chosen] : 0;
}

void GameLink::ToggleGameAttach() {
    if (!attached) {
        AttachToGame(true);
        return;
    }
    Detach();
}

void GameLink::Detach() {
    ReleaseGame();
    attached = false;
    // The last reported position is no longer followed: don't leave it in the program's title.
    mainTitle.SetMainWindowTitle(QString());
    emit AttachedChanged(false);
}

void GameLink::ReadGamePosition() {
    if (!attached)
        return;
    // A nonzero pluginClient means the link is attached through the plugin. A nullopt means the
    // read already detached, so nothing below may run.
    const std::optional<Reading> read = pluginClient ? ReadFromPlugin() : ReadFromMemory();
    if (!read)
        return;
    positionRead = true;
    // Shard requests are sent only on a registered connection.
    if (connection.IsRegistered())
        DetectShard(read->shardText);
    // facet is stored before the unchanged-position check, so a map change at the same coordinates
    // still reaches ReportPosition.
    facet = read->facet;
    if (read->position == position)
        return;
    // The stored position is folded; for example, x 6141 becomes 1 and y 4097 becomes 1, while z
    // passes through unchanged.
    position = {Fold(read->position.x, 6140), Fold(read->position.y, 4096), read->position.z};
    // The client's title is written only when x and y are both nonzero and the setting is on;
    // ReportPosition still works from the stored position.
    if (!position.x || !position.y || !settings.ShowSextantinUOtitlebar)
        return;
    // Example: an own title "Name" at 1000, 2000, 0 gives "Name - <sextant> [1000 2000 0]", which
    // IsWrittenTitle later recognizes as ours.
    writtenTitle = ownTitle + " - " + FormatSextant(position.x, position.y) + " [" +
                   QString::number(position.x) + ' ' + QString::number(position.y) + ' ' +
                   QString::number(position.z) + ']';
    WriteTitle(writtenTitle);
}

std::optional<GameLink::Reading> GameLink::ReadFromMemory() {
    // The address of the 12-byte record comes from settings, and a different one is used when
    // UsingUOT2A is set.
    const int address = settings.UsingUOT2A ? settings.GoldTrackerSet : settings.TrackerSet;
    char record[12];
    // A nonzero error detaches at once.
    const int error = system.ReadMemory(process, quint32(address), record, sizeof record);
    if (error) {
        DetachAfterReadError(error);
        return std::nullopt;
    }
    // Read whether or not registered: the title written is built on the client's own one.
    const QString title = ReadTitle();
    // The record holds three little-endian 32-bit integers: x at offset 0, y at 4 and z at 8.
    // Memory gives no facet, so it is 0.
    return Reading{{qFromLittleEndian<qint32>(record), qFromLittleEndian<qint32>(record + 4),
                    qFromLittleEndian<qint32>(record + 8)},
                   0,
                   title};
}

std::optional<GameLink::Reading> GameLink::ReadFromPlugin() {
    const PluginClientState* state = plugin->Client(pluginClient);
    // Client gives nullptr once the plugin reported Closing or its connection ended.
    if (!state) {
        console.ConsoleMessage("The game client has closed.  Detaching From UO.", 2);
        DetachLostGame();
        return std::nullopt;
    }
    // Reading the title here only keeps ownTitle current for restoring; the shard text comes from
    // the plugin.
    if (window)
        ReadTitle();
    return Reading{state->position, state->facet, state->shard};
}

void GameLink::WriteTitle(const QString& title) {
    // Plugin clients get their title through the plugin's link; memory-attached clients get it
    // through the window system.
    if (pluginClient)
        plugin->SetTitle(pluginClient, title);
    else
        system.SetWindowTitle(window, title);
}

// The client gets its own title back where ours is still on it, and is free for another copy
// of the program.
void GameLink::ReleaseGame() {
    if (pluginClient) {
        // An empty title gives the client its own.
        if (!writtenTitle.isEmpty())
            plugin->SetTitle(pluginClient, ownTitle);
        pluginClient = 0;
        return;
    }
    const QString current = system.WindowTitle(window);
    // If the window still shows our title, in full or cut short, the recorded own title goes back.
    // Otherwise the window's current text is kept, less any written endings.
    const QString own = IsWrittenTitle(current) ? ownTitle : GameOwnTitle(current);
    // A title that would not change is not rewritten.
    if (own != current)
        system.SetWindowTitle(window, own);
    system.ReleaseWindow(window);
    // The next attachment opens the process anew, so the handle is released here.
    system.CloseProcess(process);
    process = {};
}

void GameLink::DetachAfterReadError(int error) {
    console.ConsoleMessage(
        "Error " + QByteArray::number(error) + " reading UO Most Likely terminated.  Detaching From UO.", 2);
    const QString advice = system.ReadErrorAdvice(error);
    // The advice text is said only once for the lifetime of this GameLink.
    if (!advice.isEmpty())
        SayOnce(adviceSaid, advice, 2);
    DetachLostGame();
}

void GameLink::DetachLostGame() {
    // The server hears that the player is gone only where it can have heard of the player.
    if (positionRead) {
        sender.SendLine(Commands::SetServer(0));
        sender.SendLine(Commands::Pos(0, 0, 0));
    }
    // Clearing both titles first changes what ReleaseGame restores: the plugin branch writes
    // nothing, and the window branch strips written endings from whatever the window now shows.
    // This method is reached only from reads that follow the attached check, so the toggle
    // detaches.
    ownTitle.clear();
    writtenTitle.clear();
    ToggleGameAttach();
}

// Ours whole, or cut by a window system that keeps only the limit.
bool GameLink::IsWrittenTitle(const QString& title) const {
    // Example: a written title of 100 characters that the window shows as its first 79 still
    // matches. An empty writtenTitle matches nothing, so right after attaching every title counts
    // as the client's.
    return !writtenTitle.isEmpty() &&
           (title == writtenTitle || (title.size() >= kTitleLimit && writtenTitle.startsWith(title)));
}

// Any other title is the client's, less what an earlier run of the program added to it.
QString GameLink::ReadTitle() {
    const QString title = system.WindowTitle(window);
    // Only a title that isn't ours updates ownTitle, so reading back our own written title never
    // nests endings.
    if (!IsWrittenTitle(title))
        ownTitle = GameOwnTitle(title).left(kTitleLimit);
    return ownTitle;
}

void GameLink::DetectShard(const QString& title) {
    // Index 0 is never matched. The scan stops at the first entry of three or fewer characters,
    // and the first name found in the title wins.
    for (int i = 1; std::strlen(ShardNames[i]) > 3; ++i) {
        if (title.contains(QLatin1String(ShardNames[i]))) {
            if (i == shardIndex)
                return;
            // A newly seen shard resets the back-off and is asked for at once.
            if (i != requestedShard) {
                requestedShard = i;
                retryTicks = kFirstRetryTicks;
                ticksWaited = 0;
            } else if (++ticksWaited < retryTicks) {
                return;
            } else {
                ticksWaited = 0;
                retryTicks = std::min(retryTicks * 2, kLongestRetryTicks);
            }
            sender.SendLine(Commands::SetServer(i));
            return;
        }
    }
}

void GameLink::ReportPosition(unsigned tick) {
    // Runs on one tick in eight; a position whose x and y are both zero isn't reported.
    if (!attached || (!position.x && !position.y) || tick % 8)
        return;
    if (connection.IsRegistered())
        sender.SendLine(Commands::Pos(position.x, position.y, position.z, facet));
    mainTitle.SetMainWindowTitle(
        settings.ShowSextantInTitleBar
            ? FormatSextant(position.x, position.y)
            : QStringLiteral("%1 %2 (%3)").arg(position.x).arg(position.y).arg(position.z));
}

void GameLink::TypeIntoGame(const QByteArray& text) {
    if (!attached)
        return;
    system.PostKeyDown(window, kEnterKey, 1);
    // Each byte as a signed char widened to 16 bits, as the game's character messages expect.
    for (const char byte : text)
        system.PostCharacter(window, quint16(qint16(static_cast<signed char>(byte))), 1);
    system.PostKeyDown(window, kEnterKey, 1);
}

void GameLink::SendGotoCommand(int x, int y) {
    // Example: with a GotoCommand of "go", x 1000 and y 2000, the typed text is "go 1000 2000 0",
    // converted to Latin-1.
    TypeIntoGame(settings.GotoCommand.toLatin1() + ' ' + QByteArray::number(x) + ' ' + QByteArray::number(y) +
                 " 0");
}

QString GameLink::ToggleMenuText() const {
    // The '&' marks the mnemonic letter, and the text after the tab is shown as the shortcut.
    return attached ? QStringLiteral("Detach from &UO\tF5") : QStringLiteral("Attach to &UO\tF5");
}

QString GameLink::ToggleButtonText() const {
    return attached ? QStringLiteral("&Detach from UO") : QStringLiteral("&Attach to UO");
}

void GameLink::SayOnce(bool& said, const QString& text, int level) {
    if (said)
        return;
    // These flags are never cleared in this class, so each such message appears at most once per
    // GameLink.
    said = true;
    console.ConsoleMessage(text.toUtf8(), level);
}
