#include "GameTestDoubles.h"
#include "LinkEventText.h"
#include "PluginHost.h"

#include "game/LinkSocketPath.h"
#include "game/PluginLinkListener.h"

#include <QLocalSocket>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Generous: the machine may be loaded, and the plugin tries to reconnect once a second.
constexpr int kLimitMs = 20000;

// Vantor's side: the listener with everything it reports recorded.
struct Vantor {
    RecordingConsole console;
    PluginLinkListener listener{console};
    QStringList events;
    QList<int> clients;
    QList<int> gone;

    Vantor() {
        QObject::connect(&listener, &PluginLinkListener::EventReceived,
                         [this](int client, const LinkEvent& event) {
                             events << LinkEventText(event);
                             clients << client;
                         });
        QObject::connect(&listener, &PluginLinkListener::ClientGone, [this](int client) { gone << client; });
    }
    QStringList Positions() const { return events.filter(QRegularExpression("^pos ")); }
    QByteArray ConsoleText() const {
        QByteArray text;
        for (const auto& message : console.messages)
            text += message.first + '\n';
        return text;
    }
};

std::string SocketPath() {
    std::string problem;
    return LinkSocketPath(problem);
}

QByteArray Big16(int value) {
    return QByteArray(1, char(value >> 8)) + char(value & 0xff);
}

// The login server's list of shards: [0xA8][length:2][flags][count:2] and 40 bytes a shard.
QByteArray ServerList(const QList<QPair<int, QByteArray>>& servers) {
    QByteArray body = QByteArray(1, char(0x5d)) + Big16(int(servers.size()));
    for (const auto& [index, name] : servers)
        body += Big16(index) + name.leftJustified(32, '\0', true) + QByteArray::fromHex("00007f000001");
    return char(0xa8) + Big16(int(body.size()) + 3) + body;
}

QByteArray SelectServer(int index) {
    return QByteArray::fromHex("a000") + char(index);
}

const QByteArray kShards = ServerList({{0, "First Shard"}, {7, "Second Shard"}});

long ResidentKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// A listening socket at Vantor's place that accepts and then never reads: a hung Vantor.
struct DeafVantor {
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    int accepted = -1;
    DeafVantor() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SocketPath();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        unlink(path.c_str());
        bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(listening, 4);
    }
    ~DeafVantor() {
        close(accepted);
        close(listening);
        unlink(SocketPath().c_str());
    }
};

} // namespace

class TestPluginLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QVERIFY(!SocketPath().empty());
    }
    void init() { PluginHost::titles.clear(); }

    void reportsWhatTheClientDoes() {
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        PluginHost host;
        QVERIFY(host.Install());
        QVERIFY(RunUntil(host, [&] { return vantor.events.size() == 3; }));
        QCOMPARE(vantor.events, QStringList({"greeting", "pid " + QString::number(getpid()),
                                             "folder /games/Ultima Online"}));
        host.Connected();
        QVERIFY(host.FromServer(kShards));
        QVERIFY(host.FromClient(SelectServer(7)));
        QVERIFY(host.FromServer(MapChange(2)));
        host.Move(1400, 1700, 5);
        host.Disconnected();
        host.Closing();
        QVERIFY(RunUntil(host, [&] { return !vantor.gone.isEmpty(); }));
        QCOMPARE(vantor.events.mid(3), QStringList({"connected", "shard Second Shard",
                                                    "pos 1400 1700 5 facet 2", "disconnected", "closing"}));
        QCOMPARE(vantor.gone, QList<int>({vantor.clients.first()}));
        QVERIFY(vantor.console.messages.isEmpty());
    }

    void facetFollowsTheMapChange() {
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        PluginHost host;
        QVERIFY(host.Install());
        host.Move(5000, 800, 0);
        host.FromServer(MapChange(1));
        host.FromServer(MapChange(1));
        QVERIFY(RunUntil(host, [&] { return vantor.Positions().size() == 2; }));
        host.FromServer(MapChange(0));
        QVERIFY(RunUntil(host, [&] { return vantor.Positions().size() == 3; }));
        QCOMPARE(vantor.Positions(),
                 QStringList({"pos 5000 800 0 facet 0", "pos 5000 800 0 facet 1", "pos 5000 800 0 facet 0"}));
    }

    void damagedPacketsChangeNothing_data() {
        QTest::addColumn<QByteArrayList>("fromServer");
        QTest::addColumn<QByteArrayList>("fromClient");
        const QByteArray list = kShards;
        QByteArray countTooHigh = list;
        countTooHigh[5] = 3;
        QTest::newRow("empty packets") << QByteArrayList{""} << QByteArrayList{""};
        QTest::newRow("map change cut short") << QByteArrayList{MapChange(3).left(5)} << QByteArrayList{};
        QTest::newRow("map change claims more than it holds")
            << QByteArrayList{QByteArray::fromHex("bf00070008") + char(3)} << QByteArrayList{};
        QTest::newRow("map change claims less than it needs")
            << QByteArrayList{QByteArray::fromHex("bf00050008") + char(3)} << QByteArrayList{};
        QTest::newRow("another general information")
            << QByteArrayList{QByteArray::fromHex("bf00060018") + char(3)} << QByteArrayList{};
        QTest::newRow("length field only")
            << QByteArrayList{QByteArray::fromHex("bf00"), QByteArray::fromHex("a8")} << QByteArrayList{};
        QTest::newRow("server list cut short")
            << QByteArrayList{list.left(list.size() - 1)} << QByteArrayList{SelectServer(7)};
        QTest::newRow("server list counts more than it holds")
            << QByteArrayList{countTooHigh} << QByteArrayList{SelectServer(7)};
        QTest::newRow("choice cut short") << QByteArrayList{list} << QByteArrayList{SelectServer(7).left(2)};
        QTest::newRow("choice not in the list") << QByteArrayList{list} << QByteArrayList{SelectServer(9)};
        QTest::newRow("choice without a list") << QByteArrayList{} << QByteArrayList{SelectServer(7)};
    }
    void damagedPacketsChangeNothing() {
        QFETCH(QByteArrayList, fromServer);
        QFETCH(QByteArrayList, fromClient);
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        PluginHost host;
        QVERIFY(host.Install());
        for (const QByteArray& packet : fromServer)
            QVERIFY2(host.FromServer(packet), "every packet goes on to the game");
        for (const QByteArray& packet : fromClient)
            QVERIFY2(host.FromClient(packet), "every packet goes on to the server");
        host.Move(10, 20, 0);
        QVERIFY(RunUntil(host, [&] { return !vantor.Positions().isEmpty(); }));
        QCOMPARE(vantor.Positions(), QStringList({"pos 10 20 0 facet 0"}));
        QVERIFY(vantor.events.filter("shard").isEmpty());
    }

    void positionsAtMostTenASecond() {
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        PluginHost host;
        QVERIFY(host.Install());
        QElapsedTimer timer;
        timer.start();
        for (int step = 1; step <= 300; ++step) {
            host.Move(1000 + step, 1000, 0);
            host.Tick();
            QTest::qWait(2);
        }
        QVERIFY(RunUntil(host, [&] { return vantor.events.last() == "pos 1300 1000 0 facet 0"; }));
        const qint64 elapsed = timer.elapsed();
        const qsizetype reports = vantor.Positions().size();
        QVERIFY2(reports <= elapsed / 100 + 1,
                 qPrintable(QString("%1 reports in %2 ms").arg(reports).arg(elapsed)));
        QVERIFY(reports >= 2);
    }

    void vantorStartingLaterLearnsEverything() {
        PluginHost host;
        QVERIFY(host.Install());
        host.Connected();
        host.FromServer(kShards);
        host.FromClient(SelectServer(0));
        QElapsedTimer timer;
        timer.start();
        for (int step = 1; step <= 20000; ++step) {
            host.Move(step % 5000 + 1, 100, 0);
            host.Tick();
        }
        // Without Vantor each call returns at once: 40,000 calls take well under a second on any
        // machine, while one blocking call would hang here.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        QVERIFY(RunUntil(host, [&] { return vantor.events.size() >= 6; }));
        QCOMPARE(vantor.events,
                 QStringList({"greeting", "pid " + QString::number(getpid()), "folder /games/Ultima Online",
                              "connected", "shard First Shard", "pos 1 100 0 facet 0"}));
    }

    void restartedVantorHearsTheClientAgain() {
        auto vantor = std::make_unique<Vantor>();
        QVERIFY(vantor->listener.Listen());
        PluginHost host;
        QVERIFY(host.Install());
        host.Move(5, 6, 7);
        QVERIFY(RunUntil(host, [&] { return !vantor->Positions().isEmpty(); }));
        vantor.reset();
        host.Move(8, 9, 10);
        for (int frame = 0; frame < 10; ++frame)
            host.Tick();
        vantor = std::make_unique<Vantor>();
        QVERIFY(vantor->listener.Listen());
        QVERIFY(RunUntil(host, [&] { return !vantor->Positions().isEmpty(); }));
        QCOMPARE(vantor->events.first(), "greeting");
        QCOMPARE(vantor->Positions(), QStringList({"pos 8 9 10 facet 0"}));
    }

    void slowVantorNeitherBlocksNorGrows() {
        DeafVantor deaf;
        PluginHost host;
        QVERIFY(host.Install());
        deaf.accepted = accept(deaf.listening, nullptr, nullptr);
        QVERIFY(deaf.accepted >= 0);
        const long before = ResidentKilobytes();
        QElapsedTimer timer;
        timer.start();
        // A million lines, far more than the socket holds: kept, they would take tens of megabytes.
        for (int step = 0; step < 500000; ++step) {
            host.Connected();
            host.Disconnected();
        }
        host.Tick();
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
#ifndef __SANITIZE_ADDRESS__ // the sanitizer keeps freed memory a while, so the figure means nothing there
        const long grown = ResidentKilobytes() - before;
        QVERIFY2(grown < 8 * 1024, qPrintable(QString("grew by %1 kB").arg(grown)));
#else
        Q_UNUSED(before);
#endif
        // What arrives once Vantor reads again is whole lines, ending with the latest state.
        LinkReader reader;
        QStringList events;
        QList<QByteArray> problems;
        char buffer[65536];
        for (int quiet = 0; quiet < 3;) {
            const ssize_t received = recv(deaf.accepted, buffer, sizeof buffer, MSG_DONTWAIT);
            if (received <= 0) {
                ++quiet;
                host.Tick();
                continue;
            }
            quiet = 0;
            const LinkInput input = reader.Read(QByteArrayView(buffer, received));
            events << LinkEventTexts(input.events);
            problems << input.problems;
        }
        QCOMPARE(problems, QList<QByteArray>());
        QCOMPARE(events.first(), "greeting");
        QCOMPARE(events.last(), "disconnected");
    }

    void titleFromVantorReachesTheClient() {
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        PluginHost host;
        QVERIFY(host.Install());
        QVERIFY(RunUntil(host, [&] { return !vantor.events.isEmpty(); }));
        vantor.listener.SetTitle(vantor.clients.first(),
                                 QString::fromUtf8("Felucca 6° 41'S\n5° 25'E").toUtf8());
        QVERIFY(RunUntil(host, [&] { return !PluginHost::titles.isEmpty(); }));
        QCOMPARE(PluginHost::titles, QStringList({QString::fromUtf8("Felucca 6° 41'S 5° 25'E")}));
    }

    void severalClientsAtOnce() {
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        PluginHost first;
        PluginHost second;
        QVERIFY(first.Install());
        QVERIFY(second.Install());
        first.Move(100, 200, 0);
        second.Move(300, 400, 0);
        QVERIFY(RunUntil(first, [&] {
            second.Tick();
            return vantor.Positions().size() == 2;
        }));
        QCOMPARE(QSet<int>(vantor.clients.begin(), vantor.clients.end()).size(), 2);
        QCOMPARE(vantor.listener.ClientCount(), 2);
    }

    void oneVantorListens() {
        Vantor first;
        QVERIFY(first.listener.Listen());
        struct stat info {};
        QCOMPARE(lstat(SocketPath().c_str(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 0777, 0600u);
        Vantor second;
        QVERIFY(!second.listener.Listen());
        QVERIFY2(second.ConsoleText().contains("Another Vantor"), second.ConsoleText());
        // The first one still hears the game.
        PluginHost host;
        QVERIFY(host.Install());
        QVERIFY(RunUntil(host, [&] { return !first.events.isEmpty(); }));
    }

    void staleSocketIsTakenOver() {
        DeafVantor died; // bound, then gone without removing its socket file
        close(died.listening);
        died.listening = -1;
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        QVERIFY(vantor.console.messages.isEmpty());
    }

    void anythingElseInTheWayIsLeftAlone() {
        QFile other(QFile::decodeName(SocketPath().c_str()));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("mine");
        other.close();
        Vantor vantor;
        QVERIFY(!vantor.listener.Listen());
        QVERIFY2(vantor.ConsoleText().contains("not a socket"), vantor.ConsoleText());
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("mine"));
        other.remove();
    }

    void needsAPrivateRuntimeFolder_data() {
        QTest::addColumn<QFile::Permissions>("permissions");
        QTest::addColumn<QByteArray>("problem");
        QTest::newRow("open to the group")
            << (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup)
            << QByteArray("not private");
        QTest::newRow("open to all") << QFile::Permissions(0x7777) << QByteArray("not private");
    }
    void needsAPrivateRuntimeFolder() {
        QFETCH(QFile::Permissions, permissions);
        QFETCH(QByteArray, problem);
        QTemporaryDir open;
        QVERIFY(QFile::setPermissions(open.path(), permissions));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        Vantor vantor;
        const bool listening = vantor.listener.Listen();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QVERIFY(!listening);
        QVERIFY2(vantor.ConsoleText().contains(problem), vantor.ConsoleText());
    }

    void strangerIsHungUpOn() {
        Vantor vantor;
        QVERIFY(vantor.listener.Listen());
        // It tries again, as a plugin of another version would every second.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QLocalSocket stranger;
            stranger.connectToServer(QFile::decodeName(SocketPath().c_str()));
            QVERIFY(stranger.waitForConnected(kLimitMs));
            stranger.write("vantor-link 2\npos 1 2 3 0\n");
            QTRY_VERIFY_WITH_TIMEOUT(stranger.state() == QLocalSocket::UnconnectedState, kLimitMs);
        }
        QVERIFY(vantor.events.isEmpty());
        QVERIFY(vantor.gone.isEmpty());
        QCOMPARE(vantor.console.messages.size(), 1);
        QVERIFY2(vantor.ConsoleText().contains("version 2"), vantor.ConsoleText());
    }

private:
    QTemporaryDir runtime;
};

QTEST_GUILESS_MAIN(TestPluginLink)
#include "tst_pluginlink.moc"
