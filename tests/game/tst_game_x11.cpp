#include "FakeGameProcess.h"
#include "LinkFixture.h"
#include "PrivateXServer.h"
#include "game/GameLink.h"
#include "game/PositionTimer.h"
#include "platform/GameWindowSystem.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cerrno>

namespace {

struct RecordingTitle : MainTitleSink {
    QStringList titles;
    void SetMainWindowTitle(const QString& title) override { titles << title; }
};

} // namespace

// The real X11 link against fakegame, a child of this process (so even Yama's scope 1 allows the
// memory read), on an X server of its own, reporting through the real server link to a scripted
// server.
class TestGameX11 : public QObject {
    Q_OBJECT
private:
    PrivateXServer x;
    FakeGameProcess game;
    QProcess& fakegame = game.process;

    QList<QByteArray> WaitForLines(const QByteArray& prefix, int count) {
        return game.WaitForLines(prefix, count);
    }
    bool StartFakeGame(const QStringList& arguments) {
        return game.Start(FAKEGAME_PATH, arguments) && game.log.value(0).startsWith("address 6983668 ");
    }

private slots:
    void initTestCase() {
        if (!x.Start())
            QSKIP("needs Xvfb");
    }

    void cleanup() { game.Stop(); }

    void linkFollowsTheGame() {
        QVERIFY(StartFakeGame({}));
        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        QVERIFY(system->UnavailableReason().isEmpty());

        // Logged in to a server that supplies the standard client's address.
        LinkFixture f;
        QVERIFY(f.Connect());
        f.server.Exchange("$oktoaccept\r\n$whereoffset 6983668\r\n");
        QVERIFY(f.link.IsRegistered());
        RecordingTitle mainTitle;
        GameLink link(*system, f.settings, f.link, f.console, f.link, mainTitle);
        PositionTimer timer(link);
        connect(&f.link, &ServerLink::ShardConfirmed, &link, &GameLink::SetShardIndex);
        const auto tick = [&timer](int count) {
            for (int i = 0; i < count; ++i)
                timer.OnPositionTick();
        };

        fakegame.write("move 1400 1700 5\n");
        QCOMPARE(WaitForLines("moved", 1).size(), 1);
        tick(8);
        QVERIFY(link.IsAttached());
        const QByteArray attached =
            "Attached to UO: Process ID: " + QByteArray::number(fakegame.processId(), 16);
        QVERIFY(std::any_of(f.console.lines.begin(), f.console.lines.end(),
                            [&](const ConsoleLine& line) { return line.text.startsWith(attached); }));
        QCOMPARE(link.Position(), (WorldPosition{1400, 1700, 5}));
        // The shard is sent once, not on every read while the server has not confirmed it yet.
        QCOMPARE(f.server.Exchange("$setserver 2\r\n"), QByteArray("/setserver 2\r/pos 1400 1700 5\r"));
        tick(8);
        QCOMPARE(f.server.Exchange(""), QByteArray("/pos 1400 1700 5\r"));
        QCOMPARE(mainTitle.titles, (QStringList{"6° 41'S 5° 25'E", "6° 41'S 5° 25'E"}));
        const QString title = "Ultima Online - Chesapeake - 6° 41'S 5° 25'E [1400 1700 5]";
        QCOMPARE(system->WindowTitle(link.Window()), title);
        QCOMPARE(WaitForLines("title ", 1).value(0), ("title " + title).toUtf8());

        fakegame.write("move 12281 4097 -3\n");
        QCOMPARE(WaitForLines("moved", 2).size(), 2);
        tick(1);
        QCOMPARE(link.Position(), (WorldPosition{1, 1, -3}));
        // The X server orders requests per client only: our title must land before the client's.
        QCOMPARE(WaitForLines("title Ultima Online - Chesapeake - ", 2).size(), 2);

        // A title the client sets itself, with bytes that are not UTF-8, names another shard.
        fakegame.write("title Ultima Online - Baja \xff\xfe\n");
        QCOMPARE(WaitForLines("title Ultima Online - Baja", 1).size(), 1);
        tick(1);
        QCOMPARE(f.server.Exchange(""), QByteArray("/setserver 3\r"));

        link.TypeIntoGame("ab");
        system->PostLeftButton(link.Window(), true, QPoint(120, 45));
        const QList<QByteArray> keys = WaitForLines("KeyPress", 4);
        QCOMPARE(keys.size(), 4);
        const char* expected[] = {"Return", "a", "b", "Return"};
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(keys[i].contains(QByteArray(" ") + expected[i] + " "), keys[i]);
            QVERIFY2(keys[i].contains("send_event=1"), keys[i]);
        }
        QCOMPARE(WaitForLines("KeyRelease", 4).size(), 4);
        QCOMPARE(WaitForLines("ButtonPress", 1).value(0), "ButtonPress button=1 send_event=1 x=120 y=45");

        // The game ends: the next read fails and detaches, and nothing attaches again.
        fakegame.write("exit\n");
        QVERIFY(fakegame.waitForFinished(5000));
        tick(1);
        QVERIFY(!link.IsAttached());
        QCOMPARE(f.console.lines.last(),
                 (ConsoleLine{"Error " + QByteArray::number(ESRCH) +
                                  " reading UO Most Likely terminated.  Detaching From UO.",
                              2}));
        tick(1);
        QVERIFY(!link.IsAttached());
        QCOMPARE(f.server.Exchange(""), QByteArray("/setserver 0\r/pos 0 0 0\r"));
    }

    // The macros' virtual keys arrive as their keysyms; a capital letter is sent shifted.
    void keysReachTheGame() {
        QVERIFY(StartFakeGame({}));
        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        const GameWindow window = system->FindGameWindows("Ultima Online").value(0);
        QVERIFY(window);
        const QList<QPair<quint32, QByteArray>> keys = {{0x70, "F1"},    {0x7B, "F12"},   {0x0D, "Return"},
                                                        {0x09, "Tab"},   {0x25, "Left"},  {0x26, "Up"},
                                                        {0x27, "Right"}, {0x28, "Down"},  {0x24, "Home"},
                                                        {0x23, "End"},   {0x21, "Prior"}, {0x22, "Next"}};
        for (const auto& [virtualKey, name] : keys)
            system->PostKeyDown(window, virtualKey, 1);
        system->PostCharacter(window, 'A', 1);
        const QList<QByteArray> pressed = WaitForLines("KeyPress", int(keys.size()) + 1);
        QCOMPARE(pressed.size(), keys.size() + 1);
        for (int i = 0; i < keys.size(); ++i)
            QVERIFY2(pressed[i].contains(" " + keys[i].second + " state=0 "), pressed[i]);
        QVERIFY2(pressed.last().contains(" A state=1 "), pressed.last());
    }

    // A window is taken by its title only where it belongs to the game under Wine: its class
    // names the executable, or its process is the Windows program.
    void findsWineWindowByTitle_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("found");
        QTest::newRow("browser tab on a wiki page") << "fakegame"
                                                    << "Navigator" << false;
        QTest::newRow("class names the executable") << "fakegame"
                                                    << "client.exe" << true;
        QTest::newRow("process is the executable") << "client.exe"
                                                   << "Navigator" << true;
    }
    void findsWineWindowByTitle() {
        QFETCH(QString, program);
        QFETCH(QString, windowClass);
        QFETCH(bool, found);
        QTemporaryDir dir;
        const QString path = dir.filePath(program);
        QVERIFY(QFile::link(FAKEGAME_PATH, path));
        QVERIFY(game.Start(path, {"--class", windowClass, "--title", "Ultima Online - Guide"}));

        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        const GameWindow window = system->FindGameWindows("Ultima Online").value(0);
        QCOMPARE(window != 0, found);
        if (found)
            QCOMPARE(system->WindowProcessId(window), quint32(fakegame.processId()));
    }

    // The window of a process reported by the game-client plugin, whatever its class and title.
    void findsWindowByProcessId() {
        QVERIFY(game.Start(FAKEGAME_PATH, {"--class", "ClassicUO", "--title", "ClassicUO - Walker"}));
        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        const GameWindow window = system->FindProcessWindow(quint32(fakegame.processId()));
        QVERIFY(window);
        QCOMPARE(system->WindowTitle(window), QStringLiteral("ClassicUO - Walker"));
        QCOMPARE(system->FindProcessWindow(quint32(fakegame.processId()) + 100000), GameWindow(0));
    }

    // What a window manager says of the active window and of the game's state, set here by hand,
    // tells whether the game is in front full screen; so does a game window covering its screen.
    void gameInFrontFullScreen_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("fullScreenState");
        QTest::addColumn<bool>("coversScreen");
        QTest::addColumn<bool>("expected");
        QTest::newRow("in the background, full screen") << false << true << true << false;
        QTest::newRow("in front, in a window") << true << false << false << false;
        QTest::newRow("in front, full screen") << true << true << false << true;
        QTest::newRow("in front, borderless over the screen") << true << false << true << true;
    }
    void gameInFrontFullScreen() {
        QFETCH(bool, active);
        QFETCH(bool, fullScreenState);
        QFETCH(bool, coversScreen);
        QFETCH(bool, expected);
        QVERIFY(StartFakeGame({}));
        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        const GameWindow window = system->FindGameWindows("Ultima Online").value(0);
        QVERIFY(window);
        Display* display = XOpenDisplay(nullptr);
        QVERIFY(display);
        const long activeWindow = active ? long(window) : 0;
        XChangeProperty(display, DefaultRootWindow(display),
                        XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&activeWindow), 1);
        if (fullScreenState) {
            const long state[] = {long(XInternAtom(display, "_NET_WM_STATE_ABOVE", False)),
                                  long(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False))};
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(state), 2);
        }
        if (coversScreen)
            XResizeWindow(display, window, unsigned(DisplayWidth(display, 0)),
                          unsigned(DisplayHeight(display, 0)));
        XSync(display, False);
        QCOMPARE(system->IsActiveFullScreen(window), expected);
        XCloseDisplay(display);
    }

    // Two copies of the program on one desktop with two game clients: the first asks which
    // client (by title), the second takes the other one by itself, a third finds both taken.
    // A copy that ends without detaching (a crash) holds nothing, and a detach gives the client
    // its own title back.
    void twoProgramsTakeTwoClients() {
        FakeGameProcess baja;
        QVERIFY(StartFakeGame({}));
        QVERIFY(baja.Start(FAKEGAME_PATH, {"--title", "Ultima Online - Baja"}));
        LinkFixture f;
        f.settings.UsingUOT2A = true;
        RecordingTitle mainTitle;
        std::unique_ptr<GameWindowSystem> first = CreateGameWindowSystem();
        std::unique_ptr<GameWindowSystem> second = CreateGameWindowSystem();
        std::unique_ptr<GameWindowSystem> third = CreateGameWindowSystem();
        GameLink firstLink(*first, f.settings, f.link, f.console, f.link, mainTitle);
        GameLink secondLink(*second, f.settings, f.link, f.console, f.link, mainTitle);
        GameLink thirdLink(*third, f.settings, f.link, f.console, f.link, mainTitle);

        firstLink.AttachToGame();
        QVERIFY(!firstLink.IsAttached());
        QStringList offered;
        firstLink.SetClientChooser([&offered](const QStringList& titles) {
            offered = titles;
            return int(titles.indexOf("Ultima Online - Baja"));
        });
        firstLink.ToggleGameAttach();
        QCOMPARE(offered.size(), 2);
        QVERIFY(offered.contains("Ultima Online - Chesapeake"));
        QVERIFY(firstLink.IsAttached());
        QCOMPARE(first->WindowProcessId(firstLink.Window()), quint32(baja.process.processId()));

        secondLink.AttachToGame();
        QVERIFY(secondLink.IsAttached());
        QCOMPARE(second->WindowProcessId(secondLink.Window()), quint32(fakegame.processId()));
        thirdLink.AttachToGame();
        QVERIFY(!thirdLink.IsAttached());
        QVERIFY(third->IsHeldElsewhere(firstLink.Window()) && third->IsHeldElsewhere(secondLink.Window()));

        // The first copy writes the position into its client's title and gives the title back.
        baja.process.write("move 1400 1700 5\n");
        QCOMPARE(baja.WaitForLines("moved", 1).size(), 1);
        firstLink.ReadGamePosition();
        const GameWindow bajaWindow = firstLink.Window();
        QVERIFY(firstLink.IsAttached());
        // Another connection sees a change once the X server has handled it.
        QTRY_COMPARE(third->WindowTitle(bajaWindow), "Ultima Online - Baja - 6° 41'S 5° 25'E [1400 1700 5]");
        firstLink.ToggleGameAttach();
        QTRY_COMPARE(third->WindowTitle(bajaWindow), "Ultima Online - Baja");
        QVERIFY(!third->IsHeldElsewhere(bajaWindow));

        // A copy whose connection to the X server ends, as a crash ends it, holds nothing.
        std::unique_ptr<GameWindowSystem> crashing = CreateGameWindowSystem();
        QVERIFY(crashing->HoldWindow(bajaWindow));
        QVERIFY(third->IsHeldElsewhere(bajaWindow));
        crashing.reset();
        thirdLink.AttachToGame();
        QCOMPARE(thirdLink.Window(), bajaWindow);
    }

    // Characters that the keyboard map lacks arrive on a key mapped for the moment.
    void typesCharactersOffTheKeyboardMap() {
        QVERIFY(StartFakeGame({}));
        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        LinkFixture f;
        RecordingTitle mainTitle;
        GameLink link(*system, f.settings, f.link, f.console, f.link, mainTitle);
        link.AttachToGame();
        QVERIFY(link.IsAttached());
        // Windows-1252 bytes: é, ß, € and a plain "a" between them.
        link.TypeIntoGame("\xe9\xdf"
                          "a\x80");
        const QList<QByteArray> keys = WaitForLines("KeyPress", 6);
        QCOMPARE(keys.size(), 6);
        const char* expected[] = {"Return",      "char=U+00E9", "char=U+00DF",
                                  "char=U+0061", "char=U+20AC", "Return"};
        for (int i = 0; i < 6; ++i)
            QVERIFY2(keys[i].contains(expected[i]), game.log.join("\n"));
    }
};

QTEST_GUILESS_MAIN(TestGameX11)
#include "tst_game_x11.moc"
