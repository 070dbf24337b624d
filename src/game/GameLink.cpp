#include "game/GameLink.h"

#include "common/AppSettings.h"
#include "game/Sextant.h"
#include "game/ShardNames.h"
#include "net/Commands.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"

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
    return unsignedValue > limit ? qint32((unsignedValue - 1) % limit + 1) : value;
}

} // namespace

GameLink::GameLink(GameWindowSystem& system, AppSettings& settings, LineSender& sender, ConsoleSink& console,
                   const ConnectionInfo& connection, MainTitleSink& mainTitle)
    : system(system), settings(settings), sender(sender), console(console), connection(connection),
      mainTitle(mainTitle) {}

GameLink::~GameLink() {
    if (attached)
        system.CloseProcess(process);
}

bool GameLink::IsGameInFrontFullScreen() {
    if (!system.UnavailableReason().isEmpty())
        return false;
    return system.IsActiveFullScreen(attached ? window : system.FindGameWindow(kGameWindowClass));
}

void GameLink::AttachToGame() {
    const QString unavailable = system.UnavailableReason();
    if (!unavailable.isEmpty()) {
        SayOnce(unavailableSaid, unavailable, 0);
        return;
    }
    const GameWindow found = system.FindGameWindow(kGameWindowClass);
    if (!found)
        return;
    window = found;
    const quint32 processId = system.WindowProcessId(window);
    if (!processId)
        return;
    process = system.OpenProcess(processId);
    positionRead = false;
    console.ConsoleMessage("Attached to UO: Process ID: " + QByteArray::number(processId, 16) +
                               "  Process Handle: " + QByteArray::number(quint32(process.value), 16),
                           0);
    attached = true;
    emit AttachedChanged(true);
}

void GameLink::ToggleGameAttach() {
    if (!attached) {
        AttachToGame();
        return;
    }
    // The next attachment opens the process anew, so the handle is released here.
    system.CloseProcess(process);
    process = {};
    attached = false;
    // The last reported position is no longer followed: don't leave it in the program's title.
    mainTitle.SetMainWindowTitle(QString());
    emit AttachedChanged(false);
}

void GameLink::ReadGamePosition() {
    if (!attached)
        return;
    const int address = settings.UsingUOT2A ? settings.GoldTrackerSet : settings.TrackerSet;
    char record[12];
    const int error = system.ReadMemory(process, quint32(address), record, sizeof record);
    if (error) {
        DetachAfterReadError(error);
        return;
    }
    positionRead = true;
    // Read whether or not registered: the title written below is built on the client's own one.
    const QString title = ReadTitle();
    if (connection.IsRegistered())
        DetectShard(title);

    const WorldPosition read{qFromLittleEndian<qint32>(record), qFromLittleEndian<qint32>(record + 4),
                             qFromLittleEndian<qint32>(record + 8)};
    if (read == position)
        return;
    position = {Fold(read.x, 6140), Fold(read.y, 4096), read.z};
    if (!position.x || !position.y || !settings.ShowSextantinUOtitlebar)
        return;
    writtenTitle = ownTitle + " - " + FormatSextant(position.x, position.y) + " [" +
                   QString::number(position.x) + ' ' + QString::number(position.y) + ' ' +
                   QString::number(position.z) + ']';
    system.SetWindowTitle(window, writtenTitle);
}

void GameLink::DetachAfterReadError(int error) {
    console.ConsoleMessage(
        "Error " + QByteArray::number(error) + " reading UO Most Likely terminated.  Detaching From UO.", 2);
    const QString advice = system.ReadErrorAdvice(error);
    if (!advice.isEmpty())
        SayOnce(adviceSaid, advice, 2);
    // The server hears that the player is gone only where it can have heard of the player.
    if (positionRead) {
        sender.SendLine(Commands::SetServer(0));
        sender.SendLine(Commands::Pos(0, 0, 0));
    }
    ownTitle.clear();
    writtenTitle.clear();
    ToggleGameAttach();
}

// The client's own title is told from ours by its length; ours reads back cut to the limit too.
QString GameLink::ReadTitle() {
    const QString title = system.WindowTitle(window).left(kTitleLimit);
    if (title.size() != std::min<qsizetype>(writtenTitle.size(), kTitleLimit))
        ownTitle = title;
    return title;
}

void GameLink::DetectShard(const QString& title) {
    for (int i = 1; std::strlen(ShardNames[i]) > 3; ++i) {
        if (title.contains(QLatin1String(ShardNames[i]))) {
            if (i == shardIndex)
                return;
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
    if (!attached || (!position.x && !position.y) || tick % 8)
        return;
    if (connection.IsRegistered())
        sender.SendLine(Commands::Pos(position.x, position.y, position.z));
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
    TypeIntoGame(settings.GotoCommand.toLatin1() + ' ' + QByteArray::number(x) + ' ' + QByteArray::number(y) +
                 " 0");
}

QString GameLink::ToggleMenuText() const {
    return attached ? QStringLiteral("Detach from &UO\tF5") : QStringLiteral("Attach to &UO\tF5");
}

QString GameLink::ToggleButtonText() const {
    return attached ? QStringLiteral("&Detach from UO") : QStringLiteral("&Attach to UO");
}

void GameLink::SayOnce(bool& said, const QString& text, int level) {
    if (said)
        return;
    said = true;
    console.ConsoleMessage(text.toUtf8(), level);
}
