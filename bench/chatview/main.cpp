// Feeds a burst of coloured channel messages through the dispatcher into a channel window
// of the real main window, as when joining a busy channel: the window is shown but not the
// active one, so every line marks its tab, and the view is painted after every block of 100
// lines (a socket read's worth). Prints the rate and the memory held as the scrollback fills
// and then stays full, with the window's log switched off and then on.
#include "app/MainWindow.h"
#include "chat/ChannelWindow.h"
#include "chat/ChatLog.h"
#include "chat/ChatServices.h"
#include "chat/ChatTextView.h"
#include "chat/ChatWindowManager.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/ColourMarks.h"
#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "net/ConsoleSink.h"
#include "net/LinkStandIns.h"
#include "net/NetPrompts.h"
#include "net/ServerLink.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kLines = 30000;
constexpr int kLinesPerRead = 100;
constexpr int kRuns = 3;

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long StatusKb(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A channel message with eight colour marks in its text, a usual line in a busy channel.
QByteArray ColouredMessage(int i) {
    QByteArray line = "#hunt t player" + QByteArray::number(i % 97) + ' ';
    for (int word = 0; word < 8; ++word)
        line += Colour((i + word) % 16) + "word" + QByteArray::number(word) + ' ';
    return line + "and some plain text to make the line a usual length \r\n";
}

// What the program's application object gives the windows; the link's parts are passed on
// to the link once it exists, as the application object does.
struct Desktop : ConsoleSink,
                 Prompts,
                 NetPrompts,
                 PasswordKeyring,
                 ChatEnvironment,
                 MemberActionHandlers,
                 LineSender,
                 ConnectionInfo,
                 StateListenerRegistry {
    ServerLink* link = nullptr;
    bool ConsoleMessage(const QByteArray&, int) override { return true; }
    void MessageBox(const QString&, const QString&) override {}
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool RunConnectDialog(ConnectDialogFields&) override { return false; }
    bool RunNewUserDialog(const QString&, NewUserFields&) override { return false; }
    std::optional<QString> ReadPassword(const QString&) override { return std::nullopt; }
    bool WritePassword(const QString&, const QString&) override { return false; }
    bool DeletePassword(const QString&) override { return false; }
    bool DebugMode() const override { return false; }
    void ForcePositionReport() override {}
    QByteArray ShardName(int) const override { return {}; }
    void OpenRemoteControl(const QByteArray&) override {}
    void GotoLocation(int, int) override {}
    void FollowOnMap(const QByteArray&, const QByteArray&) override {}
    bool SendLine(const QByteArray& text) override { return link->SendLine(text); }
    bool IsConnected() const override { return link->IsConnected(); }
    bool IsRegistered() const override { return link->IsRegistered(); }
    // Never connected, but the logs need a server to file the lines under.
    QByteArray server = "corvane.example.net:700";
    QByteArray ServerText() const override { return server; }
    QByteArray CurrentNick() const override { return link->CurrentNick(); }
    void AddStateListener(StateListener* listener) override { link->AddStateListener(listener); }
    void RemoveStateListener(StateListener* listener) override { link->RemoveStateListener(listener); }
};

// Counts the paints of a widget.
struct PaintCounter : QObject {
    long long paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Run {
    double wall, processor;
    long long paints;
};

// One burst into a fresh main window, with the channel window tiled beside the active one.
Run OneRun(const QList<QByteArray>& reads, AppSettings& settings, ProfileStore& profile, Clock& clock,
           ChatLogBook& logs) {
    MainWindow window;
    window.show();
    Desktop desktop;
    NoMapWindows maps;
    NoBugSink bugs;
    NoRemoteReceiver remote;
    ChatWindowManager chats(
        {ChannelServices{&desktop, &maps, nullptr, &desktop, &desktop, &settings, &profile}, &desktop,
         &window, &desktop, &desktop, &desktop, &clock});
    ServerLink link(
        {settings, profile, desktop, desktop, desktop, desktop, chats, chats, bugs, remote, clock});
    desktop.link = &link;
    chats.SetLogBook(&logs);
    link.ReceiveBytes("$join #hunt\r\n$join #other\r\n");
    link.DrainAll();
    ChannelWindow* hunt = chats.Channel("#hunt");
    window.Area()->tileSubWindows();
    window.ActivateChild(chats.Channel("#other"));
    QCoreApplication::processEvents();
    QWidget* viewport = hunt->View()->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);

    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    int lines = 0;
    for (const QByteArray& read : reads) {
        const long long paintsBefore = counter.paints;
        link.ReceiveBytes(read);
        link.DrainAll();
        QCoreApplication::processEvents();
        if (counter.paints == paintsBefore)
            viewport->repaint();
        lines += kLinesPerRead;
        if (lines % 10000 == 0)
            std::printf("  after %5d lines: VmRSS %ld kB\n", lines, StatusKb("VmRSS"));
    }
    logs.Flush(); // what the burst left for the next second's write is part of its cost
    const Run result{timer.nsecsElapsed() / 1e9, double(std::clock() - cpuStart) / CLOCKS_PER_SEC,
                     counter.paints};
    chats.CloseAllChannelWindows(); // while the link they part through exists
    return result;
}

// The best and the median of the runs' rates.
std::pair<double, double> BestAndMedian(const QList<Run>& runs, double Run::*seconds) {
    std::vector<double> rates;
    for (const Run& run : runs)
        rates.push_back(kLines / std::max(run.*seconds, 1e-9));
    std::sort(rates.begin(), rates.end());
    return {rates.back(), rates[rates.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    ProfileStore profile(dir.filePath("Vantor.ini"));
    AppSettings settings;
    settings.ScrollBackLines = 800;
    settings.UseTimestamps = true;
    SystemClock clock;

    QList<QByteArray> reads;
    for (int i = 0; i < kLines; ++i) {
        if (i % kLinesPerRead == 0)
            reads.append(QByteArray());
        reads.last() += ColouredMessage(i);
    }
    std::printf("%d channel lines with 8 colour marks each, %d per read, scrollback %d, time stamps on\n",
                kLines, kLinesPerRead, settings.ScrollBackLines);
    std::printf("before the runs: VmRSS %ld kB\n", StatusKb("VmRSS"));
    for (const bool logging : {false, true}) {
        settings.Logging = logging;
        std::printf("log %s\n", logging ? "on" : "off");
        QList<Run> runs;
        for (int run = 0; run < kRuns; ++run) {
            QTemporaryDir logFolder;
            ChatLogBook logs(logFolder.path(), settings.Logging);
            runs.append(OneRun(reads, settings, profile, clock, logs));
            std::printf("run %d: %.0f lines/s processor, %.0f wall, %lld paints\n", run + 1,
                        kLines / runs.last().processor, kLines / runs.last().wall, runs.last().paints);
        }
        const auto [cpuBest, cpuMedian] = BestAndMedian(runs, &Run::processor);
        const auto [wallBest, wallMedian] = BestAndMedian(runs, &Run::wall);
        // On a shared machine the processor time is the steadier figure.
        std::printf("processor: best %.0f median %.0f lines per second\n", cpuBest, cpuMedian);
        std::printf("wall:      best %.0f median %.0f lines per second\n", wallBest, wallMedian);
        std::printf("peak memory (VmHWM): %ld kB\n", StatusKb("VmHWM"));
    }
    return 0;
}
