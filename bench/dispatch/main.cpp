// Feeds server lines through the line framing and the dispatcher, as the socket does, and
// prints lines per second: first a mix of server messages, then channel traffic (nine
// positions to one chat line) into a real channel's state with 20, 200 and 1,000 members.
#include "chat/ChannelState.h"
#include "chat/ChatServices.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "net/ConsoleSink.h"
#include "net/LinkStandIns.h"
#include "net/NetPrompts.h"
#include "net/ServerLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Counts each console message and accepts it, so server messages cost the dispatch and one
// increment, with nothing printed.
struct CountingConsole : ConsoleSink {
    long long count = 0;
    bool ConsoleMessage(const QByteArray&, int) override {
        ++count;
        return true;
    }
};

// Every dialog declines and the keyring holds nothing, so no message can wait on a user during a
// timed run.
struct NoPrompts : Prompts, NetPrompts, PasswordKeyring {
    void MessageBox(const QString&, const QString&) override {}
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool RunConnectDialog(ConnectDialogFields&) override { return false; }
    bool RunNewUserDialog(const QString&, NewUserFields&) override { return false; }
    std::optional<QString> ReadPassword(const QString&) override { return std::nullopt; }
    bool WritePassword(const QString&, const QString&) override { return false; }
    bool DeletePassword(const QString&) override { return false; }
};

// Lines the channel sends back; a refresh request here means a member was not found.
struct CountingSender : LineSender {
    // Read after each member count's runs, reported as unexpected when above zero, then reset to
    // zero.
    long long count = 0;
    bool SendLine(const QByteArray&) override {
        ++count;
        // Nothing leaves the process: the line is counted and reported as not sent.
        return false;
    }
};

struct QuietEnvironment : ChatEnvironment {
    bool DebugMode() const override { return false; }
    void ForcePositionReport() override {}
    QByteArray ShardName(int) const override { return {}; }
};

// A channel window without its widgets: the state and interpreter the program's window owns,
// with its shown lines counted instead of drawn (bench_chatview measures the drawing).
class ChannelStateWindow : public ChannelEventTarget {
public:
    // Both the state's LineShown signal and ShowLine add to shown, so either path counts a chat
    // line.
    ChannelStateWindow(const QByteArray& name, const ChannelServices& services) : state(name, services) {
        QObject::connect(&state, &ChannelState::LineShown, [this](const QByteArray&) { ++shown; });
    }
    void HandleChannelEvent(QByteArrayView event) override { state.HandleChannelEvent(event); }
    QByteArray ChannelName() const override { return state.Name(); }
    QByteArray ChannelKey() const override { return state.Key(); }
    // No widgets, so closing, leaving and rejoining have nothing to do.
    void SetPartOnClose(bool) override {}
    void MarkLeft() override {}
    bool Rejoin() override { return false; }
    void ShowLine(const QByteArray&) override { ++shown; }

    ChannelState state;
    long long shown = 0;
};

class StateWindows : public ChannelWindows {
public:
    explicit StateWindows(const ChannelServices& services) : services(services) {}
    // Linear search by name; nullptr when no window has it. The channel runs hold one window, so
    // the search stays short.
    ChannelEventTarget* FindChannelWindow(QByteArrayView name) override {
        for (const auto& window : windows)
            if (window->ChannelName() == name)
                return window.get();
        return nullptr;
    }
    // Each window gets its own copy of services as they are at creation.
    bool CreateChannelWindow(const QByteArray& name) override {
        windows.push_back(std::make_unique<ChannelStateWindow>(name, services));
        return true;
    }
    void CloseChannelWindow(const QByteArray& name) override {
        // Removes every window whose name matches, not only the first.
        std::erase_if(windows, [&name](const auto& window) { return window->ChannelName() == name; });
    }
    void CloseAllChannelWindows() override { windows.clear(); }

    // Copied into each new window, so a change here reaches only windows created after it.
    ChannelServices services;
    std::vector<std::unique_ptr<ChannelStateWindow>> windows;
};

constexpr int kLines = 1000000;
// Blocks of 7999 bytes generally end inside a line, so carrying a partial line to the next read is
// part of the timed work.
constexpr qsizetype kReadSize = 7999;
constexpr int kRuns = 3;

QByteArray ServerMessages() {
    // The million lines cycle through these seven, so each is dispatched about 142,857 times, the
    // unknown word included.
    const QByteArray kinds[] = {
        "$smsg Welcome to the server, traveller\r\n",
        "$note alice hello there friend\r\n",
        "$msg carol are you at the bank?\r\n",
        "$setnick Dave\r\n",
        "$servername Corvane Alpha\r\n",
        "$pong erin \r\n",
        "$unknownword some text\r\n",
    };
    QByteArray stream;
    for (int i = 0; i < kLines; ++i)
        stream += kinds[i % std::size(kinds)];
    return stream;
}

QByteArray Nick(int i) {
    // Player0 to Player(members - 1), the same nicks the joins in main add, so every sender is a
    // known member.
    return "Player" + QByteArray::number(i);
}

// Every tenth line is chat, the others positions, spread over all members.
QByteArray ChannelTraffic(int members) {
    QByteArray stream;
    // About 64 bytes per line, so the million appends rarely reallocate.
    stream.reserve(qsizetype(kLines) * 64);
    for (int i = 0; i < kLines; ++i) {
        // The product is taken in qint64 because 999,999 × 7919 is about 7.9 billion, beyond int.
        // With 20 members, i = 1 gives 7919 % 20 = 19 and i = 2 gives 18.
        const QByteArray nick = Nick(int((qint64(i) * 7919) % members));
        if (i % 10 == 9) {
            stream.append("#hunt t ").append(nick).append(" anyone seen the dragon near the moongate? \r\n");
        } else {
            // x runs from 1000 to 3999 and y from 2000 down to 501.
            stream.append("#hunt pos ").append(nick).append(' ').append(QByteArray::number(1000 + i % 3000));
            stream.append(' ').append(QByteArray::number(2000 - i % 1500)).append(" 0 1 \r\n");
        }
    }
    return stream;
}

void Feed(ServerLink& link, const QByteArray& stream) {
    for (qsizetype pos = 0; pos < stream.size(); pos += kReadSize)
        link.ReceiveBytes(QByteArrayView(stream).sliced(pos, qMin(kReadSize, stream.size() - pos)));
    link.DrainAll();
}

// Wall and processor seconds of one call.
template <typename Work> std::pair<double, double> Time(Work work) {
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    work();
    // Wall first, processor second: Report unpacks the pairs in that order.
    return {timer.nsecsElapsed() / 1e9, double(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

// Prints the best and the median of the runs, in lines per second, by processor time (the
// steadier figure on a shared machine) and by wall time.
void Report(const char* what, std::vector<std::pair<double, double>> runs) {
    auto rates = [&runs](bool cpu) {
        std::vector<double> rate;
        for (const auto& [wall, processor] : runs)
            rate.push_back(kLines / std::max(cpu ? processor : wall, 1e-9));
        std::sort(rate.begin(), rate.end());
        // Sorted ascending, so back() is the best; with three runs the median is rate[1].
        return std::pair{rate.back(), rate[rate.size() / 2]};
    };
    const auto [cpuBest, cpuMedian] = rates(true);
    const auto [wallBest, wallMedian] = rates(false);
    std::printf("%-28s processor: best %10.0f median %10.0f lines/s; wall: best %10.0f median %10.0f\n", what,
                cpuBest, cpuMedian, wallBest, wallMedian);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Line-buffered, so each result line appears as soon as it is printed, even into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    ProfileStore profile(dir.filePath("Vantor.ini"));
    AppSettings settings;
    CountingConsole console;
    NoPrompts prompts;
    NoQueryWindows queries;
    NoBugSink bugs;
    NoRemoteReceiver remote;
    NoMapWindows maps;
    CountingSender sender;
    QuietEnvironment environment;
    SystemClock clock;
    std::printf("%d lines per run, %d runs, read in blocks of %lld bytes\n", kLines, kRuns,
                static_cast<long long>(kReadSize));

    {
        const QByteArray stream = ServerMessages();
        std::vector<std::pair<double, double>> framing, dispatch;
        for (int run = 0; run < kRuns; ++run) {
            LineFramer framer;
            QList<QByteArray> lines;
            // Framing alone, without dispatch, to separate its share of the server-message figure.
            framing.push_back(Time([&] {
                for (qsizetype pos = 0; pos < stream.size(); pos += kReadSize) {
                    framer.Feed(QByteArrayView(stream).sliced(pos, qMin(kReadSize, stream.size() - pos)),
                                lines);
                    // Cleared after each block so the list never grows toward a million entries
                    // and the timing excludes storing them.
                    lines.clear();
                }
            }));
            // A fresh link and windows each run, so no state carries over between runs.
            NoChannelWindows channels;
            ServerLink link({settings, profile, console, prompts, prompts, prompts, channels, queries, bugs,
                             remote, clock});
            dispatch.push_back(Time([&] { Feed(link, stream); }));
        }
        Report("framing:", framing);
        Report("server messages:", dispatch);
        std::fflush(stdout);
    }

    for (const int members : {20, 200, 1000}) {
        const QByteArray stream = ChannelTraffic(members);
        std::vector<std::pair<double, double>> runs;
        long long shown = 0;
        for (int run = 0; run < kRuns; ++run) {
            StateWindows channels({&sender, &maps, &queries, nullptr, &environment, &settings, &profile});
            ServerLink link({settings, profile, console, prompts, prompts, prompts, channels, queries, bugs,
                             remote, clock});
            // The link needs the windows and the windows' services need the link, so the
            // connection is set after both exist and before the join creates the window that
            // copies the services.
            channels.services.connection = &link;
            Feed(link, "$join #hunt\r\n");
            QByteArray joins;
            // One join per member before timing, so the channel's member list is full when the
            // traffic starts.
            for (int i = 0; i < members; ++i)
                joins += "#hunt joini " + Nick(i) + " adventurer \r\n";
            Feed(link, joins);
            runs.push_back(Time([&] { Feed(link, stream); }));
            // The join made a single window, #hunt; its count from the last run is the one
            // checked.
            shown = channels.windows.front()->shown;
        }
        char what[64];
        std::snprintf(what, sizeof what, "channel, %4d members:", members);
        Report(what, runs);
        std::fflush(stdout);
        // A line sent back means a sender was not found among the members; every chat line should
        // be shown exactly once.
        if (sender.count > 0 || shown != kLines / 10)
            std::printf("  unexpected: %lld lines sent back, %lld of %d chat lines shown\n", sender.count,
                        shown, kLines / 10);
        sender.count = 0;
    }
    return 0;
}
