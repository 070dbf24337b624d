// The whole program against a server that floods it: after a burst of "$join" lines for
// distinct channels, "$msg" lines from distinct senders, quits of half a 10,000-member channel,
// or positions of a 1,000-member channel whose map is open, how long until a "$ping" sent after
// the burst is answered, and how much memory the program holds then.
#include "../../tests/e2e/ProgramCore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <functional>

namespace {

long ResidentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

constexpr int kBigChannel = 10000;
constexpr int kMappedChannel = 1000;

// What the program is given before the timed burst: for "quit" a channel of 10,000 members, for
// "pos" one of 1,000 members with its map open.
QByteArray Setup(const QByteArray& kind) {
    const int members = kind == "quit" ? kBigChannel : kind == "pos" ? kMappedChannel : 0;
    if (!members)
        return {};
    QByteArray lines = "$join #big\r\n";
    for (int i = 0; i < members; ++i)
        lines += "#big joini m" + QByteArray::number(i) + " member \r\n";
    if (kind == "pos")
        lines += "#big openmap \r\n#big t m0 the map is open \r\n";
    return lines;
}

QByteArray Burst(const QByteArray& kind, int count) {
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (kind == "join")
            lines += "$join #c" + n + "\r\n";
        else if (kind == "quit")
            lines += "#big quit m" + QByteArray::number(i * 2 % kBigChannel) + " gone \r\n";
        else if (kind == "pos")
            lines += "#big pos m" + QByteArray::number(i % kMappedChannel) + ' ' +
                     QByteArray::number(1000 + i % 3000) + ' ' + QByteArray::number(1000 + i % 2000) +
                     " 0 1 \r\n";
        else
            lines += "$msg s" + n + " hello there\r\n";
    }
    return lines;
}

int DefaultCount(const QByteArray& kind) {
    if (kind == "join")
        return 10000;
    if (kind == "quit")
        return kBigChannel / 2;
    if (kind == "pos")
        return 200000;
    return 100000;
}

// Runs the event loop until done, without the pauses of QTest::qWaitFor, which would count
// in the figures: the server and the program share this one event loop.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray kind = argc > 1 ? QByteArray(argv[1]) : QByteArray("join");
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : DefaultCount(kind);
    const int limitSeconds = argc > 3 ? std::max(1, atoi(argv[3])) : 120;

    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket* client = nullptr;
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        client = server.nextPendingConnection();
        QObject::connect(client, &QIODevice::readyRead, [&] { received += client->readAll(); });
    });
    ProgramCore core(server.serverPort());
    core.dialogs.logins.push_back({QStringLiteral("bench"), QStringLiteral("pw")});
    core.Link().ToggleConnection();
    if (!WaitFor([&] { return client != nullptr; }, 5000))
        return 1;
    client->write("$oktoaccept\r\n" + Setup(kind) + "$ping setup\r\n");
    if (!WaitFor([&] { return received.contains("/pong setup"); }, limitSeconds * 1000))
        return 1;
    const long before = ResidentKilobytes();

    client->write(Burst(kind, count) + "$ping burst-end\r\n");
    QElapsedTimer timer;
    timer.start();
    const bool answered = WaitFor([&] { return received.contains("/pong burst-end"); }, limitSeconds * 1000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The ping sent after the program has caught up shows the response time of a quiet link.
    client->write("$ping quiet\r\n");
    timer.restart();
    const bool quietAnswered = WaitFor([&] { return received.contains("/pong quiet"); }, limitSeconds * 1000);
    const double quietMs = timer.nsecsElapsed() / 1e6;
    std::printf("hostileserver: %d \"%s\" lines, ping after the burst %s %.2f s, next ping %.1f ms, "
                "memory %ld MB -> %ld MB, %lld channel and %lld query windows\n",
                count, kind.constData(), answered ? "answered in" : "NOT answered within", seconds, quietMs,
                before / 1024, ResidentKilobytes() / 1024,
                qlonglong(core.app->Window()->Children(ChildKind::Channel).size()),
                qlonglong(core.app->Window()->Children(ChildKind::Query).size()));
    return answered && quietAnswered ? 0 : 1;
}
