#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/ColourMarks.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "common/WireText.h"
#include "net/Autoexec.h"
#include "net/BugSink.h"
#include "net/ChannelWindows.h"
#include "net/Commands.h"
#include "net/QueryWindows.h"
#include "net/RemoteReceiver.h"
#include "net/ServerLink.h"
#include <algorithm>

namespace {

// How a word's argument is cut from the line; positions count the carriage return.
enum class Cut {
    None,
    From,        // the rest of the line from the position
    FromLessOne, // the same without its last character
    FromLessTwo, // the same without its last two characters
    FromTrimmed, // the same with white space removed at both ends
};

// The text without its last n characters; empty when it is shorter.
QByteArray Chop(QByteArrayView text, qsizetype n) {
    return text.first(qMax<qsizetype>(0, text.size() - n)).toByteArray();
}

// Cut from a view of the line, so that the argument is the only copy made.
QByteArray CutArgument(const QByteArray& line, qsizetype position, Cut cut) {
    const QByteArrayView rest = QByteArrayView(line).sliced(qMin(position, line.size()));
    switch (cut) {
    case Cut::None:
        return {};
    case Cut::From:
        return rest.toByteArray();
    case Cut::FromLessOne:
        return Chop(rest, 1);
    case Cut::FromLessTwo:
        return Chop(rest, 2);
    case Cut::FromTrimmed:
        return rest.trimmed().toByteArray();
    }
    return {};
}

// The text up to its first blank, and what follows that blank.
std::pair<QByteArray, QByteArray> SplitAtBlank(const QByteArray& text) {
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0)
        return {text, {}};
    return {text.first(blank), text.mid(blank + 1)};
}

// The line begins with the word, byte for byte; nothing needs to follow it.
bool IsServerWord(QByteArrayView line, QByteArrayView word) {
    return line.size() >= word.size() && line[1] == word[1] && line.startsWith(word);
}

// A "$note": up to three words, each cut at the first blank and trimmed (the last one found
// stays untrimmed when no blank follows it), and the rest, trimmed, as the command.
struct NoteParts {
    QByteArray words[3]; // sender, kind ("*REMOTE*" for remote control), password of a remote note
    QByteArray command;
    bool IsRemote() const { return words[1] == "*REMOTE*"; }
};

NoteParts SplitNote(const QByteArray& text) {
    NoteParts note;
    QByteArray remainder = text;
    for (QByteArray& word : note.words) {
        const qsizetype blank = remainder.indexOf(' ');
        if (blank < 0) {
            word = remainder;
            break;
        }
        word = remainder.first(blank).trimmed();
        remainder = remainder.mid(blank + 1);
    }
    note.command = remainder.trimmed();
    return note;
}

// Shown in debug echoes in place of the password of a remote-control note, which is our own
// remote password whenever the sender knows it.
constexpr char kHiddenPassword[] = "********";

QByteArray EchoedLine(const QByteArray& line) {
    if (!IsServerWord(line, "$note"))
        return line;
    const NoteParts note = SplitNote(line.mid(6));
    if (!note.IsRemote())
        return line;
    return "$note " + note.words[0] + " *REMOTE* " + kHiddenPassword + ' ' + note.command + '\r';
}

} // namespace

// Handlers that open a dialog run one at a time (see RunDialogHandler).
enum class Runs { AtOnce, Dialog };

struct ServerLink::ServerWord {
    QByteArrayView word;
    qsizetype position;
    Cut cut;
    Handler handler;
    Runs runs = Runs::AtOnce;
};

// Tested in this order; the first word that begins the line wins ("$msgbox" before "$msg").
// clang-format off
const ServerLink::ServerWord ServerLink::kServerWords[] = {
    {"$smsg",             6,   Cut::From,        &ServerLink::OnSmsg},
    {"$serror",           7,   Cut::From,        &ServerLink::OnSerror},
    {"$msgbox",           8,   Cut::From,        &ServerLink::OnMsgBox},
    {"$servername",       12,  Cut::From,        &ServerLink::OnServerName},
    {"$bugs",             6,   Cut::From,        &ServerLink::OnBugs},
    {"$login",            0,   Cut::None,        &ServerLink::OnLogin},
    {"$kick",             6,   Cut::FromLessOne, &ServerLink::OnKick},
    {"$part",             6,   Cut::FromLessOne, &ServerLink::OnPart},
    {"$join",             6,   Cut::FromLessOne, &ServerLink::OnJoin},
    {"$msg",              5,   Cut::From,        &ServerLink::OnMsg},
    {"$changenick",       12,  Cut::From,        &ServerLink::OnChangeNick},
    {"$actmsg",           8,   Cut::From,        &ServerLink::OnActMsg},
    {"$menuconsole",      0,   Cut::None,        &ServerLink::OnMenuConsole},
    {"$enterpassword",    0,   Cut::None,        &ServerLink::OnEnterPassword},
    {"$confirmnew",       0,   Cut::None,        &ServerLink::OnConfirmNew,       Runs::Dialog},
    {"$relogin",          0,   Cut::None,        &ServerLink::OnRelogin,          Runs::Dialog},
    {"$logout",           0,   Cut::None,        &ServerLink::OnLogout},
    {"$getnick",          0,   Cut::None,        &ServerLink::OnGetNick},
    {"$getdescription",   0,   Cut::None,        &ServerLink::OnGetDescription},
    {"$getserver",        0,   Cut::None,        &ServerLink::OnGetServer},
    {"$badping",          9,   Cut::FromLessOne, &ServerLink::OnBadPing},
    {"$needclient",       12,  Cut::FromTrimmed, &ServerLink::OnNeedClient,       Runs::Dialog},
    {"$version",          9,   Cut::FromLessOne, &ServerLink::OnVersion},
    {"$note",             6,   Cut::From,        &ServerLink::OnNote},
    {"$state",            6,   Cut::FromLessOne, &ServerLink::OnState},
    {"$whereoffset",      13,  Cut::From,        &ServerLink::OnWhereOffset},
    {"$t2aoffset",        11,  Cut::From,        &ServerLink::OnT2aOffset},
    {"$ping",             6,   Cut::From,        &ServerLink::OnPing},
    {"$pong",             6,   Cut::FromLessTwo, &ServerLink::OnPong},
    {"$getemail",         0,   Cut::None,        &ServerLink::OnGetEmail},
    {"$enternewpassword", 0,   Cut::None,        &ServerLink::OnEnterPassword},
    {"$startsmsgblock",   0,   Cut::None,        &ServerLink::OnStartMsgBlock},
    {"$setnick",          9,   Cut::FromLessOne, &ServerLink::OnSetNick},
    {"$setemail",         10,  Cut::FromTrimmed, &ServerLink::OnSetEmail},
    {"$setserver",        11,  Cut::From,        &ServerLink::OnSetServer},
    {"$setdescription",   16,  Cut::FromTrimmed, &ServerLink::OnSetDescription},
    {"$confirmpword",     0,   Cut::None,        &ServerLink::OnConfirmPassword},
    {"$oktoaccept",       0,   Cut::None,        &ServerLink::OnOkToAccept},
    {"$reenterpassword",  0,   Cut::None,        &ServerLink::OnReenterPassword,  Runs::Dialog},
};
// clang-format on

void ServerLink::DispatchServerLine(const QByteArray& line) {
    if (debugEcho)
        Console(Colour(9) + EchoedLine(line), 0);
    if (messageBlock) {
        if (IsServerWord(line, "$endsmsgblock"))
            messageBlock = false;
        else
            Console(line, 0);
    }
    if (line.startsWith('#')) {
        // Channel events are most of the traffic: the name and the event view the line.
        const QByteArrayView whole = line;
        const qsizetype blank = whole.indexOf(' ');
        const QByteArrayView name = (blank < 0 ? whole : whole.first(blank)).trimmed();
        const QByteArrayView event = whole.last(qMax<qsizetype>(0, whole.size() - name.size() - 1));
        if (ChannelEventTarget* channel = services.channels.FindChannelWindow(name))
            channel->HandleChannelEvent(event);
        else
            Console("Error Apparently Not a member of Channel " + name.toByteArray(), 2);
        return;
    }
    if (!line.startsWith('$'))
        return;
    for (const ServerWord& entry : kServerWords) {
        if (IsServerWord(line, entry.word)) {
            const QByteArray argument = CutArgument(line, entry.position, entry.cut);
            if (entry.runs == Runs::Dialog)
                RunDialogHandler(entry.handler, argument);
            else
                (this->*entry.handler)(argument);
            return;
        }
    }
}

void ServerLink::OnSmsg(const QByteArray& text) {
    const QByteArray shown = Colour(1) + text;
    Console(shown, 0);
    if (text.startsWith("Password changed."))
        FinishPasswordChange(true);
    // A whois answer, "NICK is ...", goes to the window that asked for it as well.
    const auto [nick, rest] = SplitAtBlank(text);
    if (rest.startsWith("is "))
        ShowInAskingWindow(nick, shown);
}

// An error naming an open channel shows in that channel's window as well; an unknown nick in
// the window that asked for its whois.
void ServerLink::OnSerror(const QByteArray& text) {
    const QByteArray shown = Colour(13) + "Error: " + Colour(5) + text;
    Console(shown, 2);
    // corvaned's refusals of "/setpassword".
    const QByteArray error = text.trimmed();
    for (const char* refusal : {"The old password is wrong", "The password could not be changed",
                                "The server is busy", "Usage: /setpassword"})
        if (error.startsWith(refusal))
            FinishPasswordChange(false);
    for (const QByteArray& word : text.split(' ')) {
        if (!word.startsWith('#'))
            continue;
        if (ChannelEventTarget* channel = services.channels.FindChannelWindow(word.trimmed())) {
            channel->ShowLine(shown);
            return;
        }
    }
    if (error.startsWith("No such nick "))
        ShowInAskingWindow(error.mid(13), shown);
}

bool ServerLink::SendLineFrom(const QByteArray& text, const QByteArray& window) {
    if (!SendLine(text))
        return false;
    const auto [word, nick] = SplitAtBlank(text);
    if (word.compare("/whois", Qt::CaseInsensitive) == 0 && !nick.trimmed().isEmpty()) {
        if (askedWhois.size() >= kMaxAskedWhois)
            askedWhois.pop_front();
        askedWhois.push_back({DecodeWireText(nick.trimmed()).toCaseFolded(), window});
    }
    return true;
}

// The oldest whois asked for the nick is answered: the line goes to the window it came from,
// a channel by name or a query by partner, if that window is still open.
void ServerLink::ShowInAskingWindow(const QByteArray& nick, const QByteArray& line) {
    const QString folded = DecodeWireText(nick).toCaseFolded();
    const auto asked = std::find_if(askedWhois.begin(), askedWhois.end(),
                                    [&folded](const AskedWhois& entry) { return entry.nick == folded; });
    if (asked == askedWhois.end())
        return;
    const QByteArray window = asked->window;
    askedWhois.erase(asked);
    if (window.startsWith('#')) {
        if (ChannelEventTarget* channel = services.channels.FindChannelWindow(window))
            channel->ShowLine(line);
    } else if (services.queries.HasQueryWindow(window)) {
        services.queries.AddQueryLine(window, line);
    }
}

// Lines keep being dispatched while a dialog waits, so a second prompt of this kind would open
// a dialog over the first: it waits for the first to close instead, and past a few waiting the
// rest are dropped.
void ServerLink::RunDialogHandler(Handler handler, const QByteArray& argument) {
    if (dialogOpen) {
        if (waitingDialogs.size() < size_t(kMaxWaitingAlerts))
            waitingDialogs.emplace_back(handler, argument);
        return;
    }
    dialogOpen = true;
    (this->*handler)(argument);
    while (!waitingDialogs.empty()) {
        const auto [next, nextArgument] = waitingDialogs.front();
        waitingDialogs.pop_front();
        (this->*next)(nextArgument);
    }
    dialogOpen = false;
}

// One "Server Alert" at a time: the next ones wait for it, and past ten waiting they go to the
// console. Each is answered "Ok" once it is closed or shown in the console.
void ServerLink::OnMsgBox(const QByteArray& text) {
    // The argument ends with the line's carriage return, which a message box would show.
    const QByteArray alert = Chop(text, text.endsWith('\r') ? 1 : 0);
    if (alertOpen) {
        if (waitingAlerts.size() < kMaxWaitingAlerts) {
            waitingAlerts.append(DecodeWireText(alert));
            return;
        }
        Console(Colour(13) + "Server Alert: " + Colour(1) + alert, 2);
        SendLine(Commands::kReplyOk);
        return;
    }
    alertOpen = true;
    QString shown = DecodeWireText(alert);
    for (;;) {
        services.prompts.MessageBox(shown, QStringLiteral("Server Alert"));
        SendLine(Commands::kReplyOk);
        if (waitingAlerts.isEmpty())
            break;
        shown = waitingAlerts.takeFirst();
    }
    alertOpen = false;
}

void ServerLink::OnServerName(const QByteArray& name) {
    Console(Colour(9) + "Connection to " + name + " acknowledged", 0);
    serverName = name;
}

void ServerLink::OnBugs(const QByteArray& text) {
    services.bugs.AddBugLine(text);
}

void ServerLink::OnKick(const QByteArray& channel) {
    LeaveChannel(channel, true);
}

void ServerLink::OnPart(const QByteArray& channel) {
    LeaveChannel(channel, false);
}

// The server has already taken the user out of the channel, so its window closes without "/part".
// A kicked window stays open so the player can read who kicked and why; a rejoin reuses it.
// A kick with no open window has nothing to rejoin.
void ServerLink::LeaveChannel(const QByteArray& channel, bool kicked) {
    ChannelEventTarget* window = services.channels.FindChannelWindow(channel);
    if (!window)
        return;
    if (!kicked) {
        window->SetPartOnClose(false);
        services.channels.CloseChannelWindow(channel);
        return;
    }
    window->MarkLeft();
    if (services.settings.AutoRejoinOnKick)
        SendLine(Commands::Join(window->ChannelName(), window->ChannelKey()));
}

// A join for a channel whose window is open keeps the membership: the old window closes
// without "/part". Past the cap of windows the channel is left at once.
void ServerLink::OnJoin(const QByteArray& channel) {
    if (ChannelEventTarget* open = services.channels.FindChannelWindow(channel)) {
        if (open->Rejoin())
            return;
        Console("Channel Already Joined... Closing and Rejoining Channel (This shouldn't happen, but if it "
                "does we handle it)",
                0);
        open->SetPartOnClose(false);
        services.channels.CloseChannelWindow(channel);
        if (!services.channels.CreateChannelWindow(channel))
            Console("Error Creating Channel Window! I would quit this program now... It has become unstable.",
                    2);
        return;
    }
    if (services.channels.ChannelWindowCount() >= kMaxChannelWindows) {
        Console("Too many channel windows are open (" + QByteArray::number(kMaxChannelWindows) + "): left " +
                    channel,
                2);
        SendLine(Commands::Part(channel));
        return;
    }
    if (!services.channels.CreateChannelWindow(channel))
        Console("Error Creating Channel Window!", 2);
}

void ServerLink::OnMsg(const QByteArray& rest) {
    PrivateMessage(rest, false);
}

void ServerLink::OnActMsg(const QByteArray& rest) {
    PrivateMessage(rest, true);
}

void ServerLink::PrivateMessage(const QByteArray& rest, bool action) {
    const auto [nick, text] = SplitAtBlank(rest);
    const QByteArray shown =
        action ? Colour(7) + "ACT: " + Colour(1) + nick + ' ' + text : '<' + nick + "> " + text;
    if (!services.queries.HasQueryWindow(nick)) {
        // Past the cap a message from someone new is shown in the console, sender included.
        if (services.queries.QueryWindowCount() >= kMaxQueryWindows) {
            Console(shown, 0);
            return;
        }
        if (!services.queries.CreateQueryWindow(nick)) {
            Console("Error Creating Query Window: Dumping", 2);
            Console(shown, 0);
            return;
        }
        SendWhois(nick);
    }
    services.queries.AddQueryLine(nick, shown);
}

// The new nick arrives with the line's carriage return; partners are compared exactly later,
// so white space is removed from it.
void ServerLink::OnChangeNick(const QByteArray& rest) {
    const auto [oldNick, newNick] = SplitAtBlank(rest);
    if (services.queries.HasQueryWindow(oldNick))
        services.queries.RenameQueryWindow(oldNick, newNick.trimmed());
}

// corvaned ends every login with "$menuconsole" (and repeats it only when the answer was not
// "1"), so the script runs once per connection, after the login is complete.
void ServerLink::OnMenuConsole(const QByteArray&) {
    SendLine(Commands::kReplyMenuConsole);
    if (!services.settings.RunAutoexecOnConnect || autoexecRun)
        return;
    autoexecRun = true;
    RunAutoexec(services.profile, *this, rejoinedChannels);
}

void ServerLink::OnLogout(const QByteArray&) {
    Console("Connection to " + serverText + " has been terminated by the host.", 2);
    ToggleConnection();
}

void ServerLink::OnBadPing(const QByteArray& rest) {
    FinishPing(SplitAtBlank(rest).first, false);
}

void ServerLink::OnNeedClient(const QByteArray& version) {
    if (version.startsWith("2.02"))
        return;
    const QByteArray text = "You need a Newer Vantor Client -- You need at least Version " + version +
                            " -- Download from " + kDownloadPage;
    const quint64 connection = connectionNumber;
    services.prompts.MessageBox(DecodeWireText(text), QStringLiteral("Vantor"));
    Console(text, 2);
    // The connection may have ended while the box was open; only this one is closed.
    if (connected && connection == connectionNumber)
        ToggleConnection();
}

void ServerLink::OnVersion(const QByteArray& nick) {
    SendLine(Commands::VersionNote(nick));
}

void ServerLink::OnNote(const QByteArray& text) {
    const NoteParts note = SplitNote(text);
    if (debugEcho)
        Console(note.words[0] + '!' + note.words[1] + '!' +
                    (note.IsRemote() ? QByteArray(kHiddenPassword) : note.words[2]) + '!' + note.command +
                    '!',
                0);
    if (note.IsRemote()) {
        if (debugEcho)
            Console("QZRK!!", 0);
        services.remote.HandleRemoteNote(note.words[0], note.words[2], note.command);
        return;
    }
    Console("NOTICE: " + text, note.words[0].contains("!NewsAlert!") ? 1 : 0);
}

void ServerLink::OnState(const QByteArray& rest) {
    const auto [idText, reply] = SplitAtBlank(rest.startsWith(' ') ? rest.mid(1) : rest);
    const QByteArray digits = idText.trimmed();
    quint64 id = 0;
    for (qsizetype i = 0; i < digits.size() && digits[i] >= '0' && digits[i] <= '9' && id <= UINT32_MAX; ++i)
        id = id * 10 + (digits[i] - '0');
    for (StateListener* listener : std::as_const(stateListeners)) {
        if (listener->StateIdentifier() == id) {
            listener->HandleState(reply, uint32_t(id));
            return;
        }
    }
}

void ServerLink::OnWhereOffset(const QByteArray& number) {
    services.settings.TrackerSet = ParseInt(number);
}

void ServerLink::OnT2aOffset(const QByteArray& number) {
    services.settings.GoldTrackerSet = ParseInt(number);
}

void ServerLink::OnSetServer(const QByteArray& number) {
    shardNumber = ParseInt(number);
    emit ShardConfirmed(shardNumber);
}

void ServerLink::OnPing(const QByteArray& text) {
    SendLine(Commands::Pong(text));
    Console(Colour(1) + '[' + Chop(text, 2) + " PING]", 0);
}

void ServerLink::OnPong(const QByteArray& nick) {
    FinishPing(nick, true);
}

// At most one "/whois" per interval: a flood of private messages cannot turn into a flood of
// queries to the server.
void ServerLink::SendWhois(const QByteArray& nick) {
    const qint64 now = services.clock.Milliseconds();
    if (waitingWhois.empty() && (lastWhoisMs < 0 || now - lastWhoisMs >= kWhoisIntervalMs)) {
        lastWhoisMs = now;
        SendLine(Commands::Whois(nick));
        return;
    }
    if (waitingWhois.size() < size_t(kMaxQueryWindows))
        waitingWhois.push_back(nick);
    if (!whoisTimer.isActive())
        whoisTimer.start();
}

void ServerLink::SendWaitingWhois() {
    if (waitingWhois.empty()) {
        whoisTimer.stop();
        return;
    }
    lastWhoisMs = services.clock.Milliseconds();
    SendLine(Commands::Whois(waitingWhois.front()));
    waitingWhois.pop_front();
}

bool ServerLink::StartPing(const QByteArray& text) {
    if (pings.size() >= kMaxPendingPings) {
        pings.removeLast();
        return false;
    }
    const QByteArray nick = text.mid(1);
    pings.prepend({nick, services.clock.Milliseconds()});
    SendLine(Commands::SendPing(nick));
    return true;
}

void ServerLink::FinishPing(const QByteArray& nick, bool showTime) {
    const QByteArray wanted = nick.toLower();
    for (qsizetype i = 0; i < pings.size(); ++i) {
        if (pings[i].nick.toLower() != wanted)
            continue;
        if (showTime) {
            const double seconds = double(services.clock.Milliseconds() - pings[i].startMs) / 1000.0;
            Console(Colour(4) + '[' + nick + " Ping Response]: " + QByteArray::number(seconds, 'f', 3) +
                        " seconds",
                    0);
        }
        pings.removeAt(i);
        return;
    }
    Console("Ping List " + nick + ":Not Found", 0);
}
