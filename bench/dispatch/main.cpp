// Feeds a million server lines of mixed kinds through the line framing and the dispatcher
// (console output into a counting sink) and prints lines per second.
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "net/ConsoleSink.h"
#include "net/LinkStandIns.h"
#include "net/NetPrompts.h"
#include "common/PasswordKeyring.h"
#include "net/ServerLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct CountingConsole : ConsoleSink {
    long long count = 0;
    bool ConsoleMessage(const QByteArray&, int) override {
        ++count;
        return true;
    }
};

struct NoPrompts : Prompts, NetPrompts, PasswordKeyring {
    void MessageBox(const QString&, const QString&) override {}
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool RunConnectDialog(ConnectDialogFields&) override { return false; }
    bool RunNewUserDialog(const QString&, NewUserFields&) override { return false; }
    std::optional<QString> ReadPassword(const QString&) override { return std::nullopt; }
    bool WritePassword(const QString&, const QString&) override { return false; }
    bool DeletePassword(const QString&) override { return false; }
};

constexpr int kLines = 1000000;
constexpr qsizetype kReadSize = 7999;

QByteArray MixedLines() {
    const QByteArray kinds[] = {
        "#britannia pos bob 1432 1650 0\r\n",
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

double LinesPerSecond(qint64 nanoseconds) {
    return kLines / (double(nanoseconds) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray stream = MixedLines();

    QElapsedTimer timer;
    LineFramer framer;
    QList<QByteArray> lines;
    timer.start();
    for (qsizetype pos = 0; pos < stream.size(); pos += kReadSize) {
        framer.Feed(QByteArrayView(stream).sliced(pos, qMin(kReadSize, stream.size() - pos)), lines);
        lines.clear();
    }
    const qint64 framing = timer.nsecsElapsed();

    QTemporaryDir dir;
    ProfileStore profile(dir.filePath("Vantor.ini"));
    AppSettings settings;
    CountingConsole console;
    NoPrompts prompts;
    NoChannelWindows channels;
    NoQueryWindows queries;
    NoBugSink bugs;
    NoRemoteReceiver remote;
    SystemClock clock;
    ServerLink link(
        {settings, profile, console, prompts, prompts, prompts, channels, queries, bugs, remote, clock});
    timer.restart();
    for (qsizetype pos = 0; pos < stream.size(); pos += kReadSize)
        link.ReceiveBytes(QByteArrayView(stream).sliced(pos, qMin(kReadSize, stream.size() - pos)));
    link.DrainAll();
    const qint64 total = timer.nsecsElapsed();

    std::printf("framing:            %.0f lines/s\n", LinesPerSecond(framing));
    std::printf("framing + dispatch: %.0f lines/s (%lld console lines)\n", LinesPerSecond(total),
                console.count);
    return 0;
}
