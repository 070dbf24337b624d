// The whole path of a position from the game-client plugin: the plugin loaded as the client loads
// it, a real program that attaches to it and reports to the real corvaned, and a second player's
// program that receives the position with its facet.
#include "CorvaneTestServer.h"
#include "PluginHost.h"
#include "ProgramCore.h"
#include "chat/ChannelState.h"
#include "chat/ChannelWindow.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

namespace {

const ChannelMember* MemberIn(const ProgramCore& core, const QByteArray& channel, const QByteArray& nick) {
    ChannelWindow* window = core.Chat().Channel(channel);
    return window ? window->State().FindMember(nick) : nullptr;
}

} // namespace

class TestPluginPath : public QObject {
    Q_OBJECT

    CorvaneTestServer server;
    QTemporaryDir dataHome;
    QTemporaryDir runtime;

private slots:
    void initTestCase() {
        QVERIFY(dataHome.isValid() && runtime.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QVERIFY(server.Start());
    }

    void positionReachesAnotherPlayerWithItsFacet() {
        // The first program listens for the plugin; the second finds the socket taken.
        ProgramCore player(server.Port());
        ProgramCore friendly(server.Port());
        QVERIFY(player.CreateAccount("walker", "Walker", "secret"));
        QVERIFY(friendly.CreateAccount("watcher", "Watcher", "secret"));
        player.Link().SendLine("/join #trip");
        QTRY_VERIFY(player.Chat().Channel("#trip"));
        friendly.Link().SendLine("/join #trip");
        QTRY_VERIFY(MemberIn(friendly, "#trip", "Walker"));

        // The client's window is there too, but held by another program: memory reading would
        // not take it, while the plugin finds it by the process id for typing into the game.
        player.windows.window = 42;
        player.windows.processId = quint32(getpid());
        player.windows.title = "ClassicUO - Walker";
        player.windows.heldElsewhere.insert(42);
        PluginHost::titles.clear();
        PluginHost host;
        QVERIFY(host.Install());
        host.Connected();
        QVERIFY(host.FromServer(MapChange(2)));
        host.Move(1400, 1700, 5);
        QVERIFY(RunUntil(host, [&] { return player.app->Game().IsAttached(); }));
        QVERIFY(player.ConsoleText().contains("Attached to UO through the client plugin"));
        QCOMPARE(player.app->Game().Window(), GameWindow(42));
        // The position goes into the client's title through the plugin.
        QVERIFY(RunUntil(host, [&] { return !PluginHost::titles.isEmpty(); }));
        QVERIFY2(PluginHost::titles.last().startsWith("ClassicUO - Walker - ") &&
                     PluginHost::titles.last().endsWith(" [1400 1700 5]"),
                 qPrintable(PluginHost::titles.last()));

        QVERIFY(RunUntil(host, [&] {
            const ChannelMember* walker = MemberIn(friendly, "#trip", "Walker");
            return walker && walker->position.x == 1400;
        }));
        const ChannelMember* walker = MemberIn(friendly, "#trip", "Walker");
        QCOMPARE(walker->position.y, 1700);
        QCOMPARE(walker->position.z, 5);
        QCOMPARE(walker->facet, 2);

        // Back on Felucca: three numbers on the wire, and the facet follows.
        QVERIFY(host.FromServer(MapChange(0)));
        host.Move(1500, 1700, 5);
        QVERIFY(RunUntil(host, [&] { return MemberIn(friendly, "#trip", "Walker")->position.x == 1500; }));
        QCOMPARE(MemberIn(friendly, "#trip", "Walker")->facet, 0);

        // The client closing detaches the program, which tells the server the player is gone.
        host.Closing();
        QVERIFY(RunUntil(host, [&] { return !player.app->Game().IsAttached(); }));
        QVERIFY(player.ConsoleText().contains("The game client has closed."));
    }
};

QTEST_MAIN(TestPluginPath)
#include "tst_pluginpath.moc"
