#include "GameTestDoubles.h"

#include "common/Prompts.h"
#include "game/SecondAgeQuestion.h"
#include "game/Sextant.h"
#include "platform/FakeGameWindowSystem.h"

#include <QtTest>

namespace {

constexpr quint64 kAddress = 6983668;

struct ScriptedPrompts : Prompts {
    bool answer = false;
    QStringList asked;
    void MessageBox(const QString&, const QString&) override {}
    bool AskYesNo(const QString& text, const QString& caption) override {
        asked << caption << text;
        return answer;
    }
};

struct FakeGame {
    FakeGameWindowSystem game;
};

// A game client at 1400, 1700, 5 on Chesapeake, the shard the server has confirmed.
struct Fixture : FakeGame, RecordedLink {
    Fixture() : RecordedLink(game) {
        game.window = 0x2a00001;
        game.processId = 1234;
        game.memoryAddress = kAddress;
        game.title = "Ultima Online - Chesapeake";
        game.SetPosition(1400, 1700, 5);
        link.SetShardIndex(2);
    }
    QStringList Calls(const QString& prefix) const {
        return game.calls.filter(QRegularExpression("^" + prefix));
    }
};

} // namespace

class TestGame : public QObject {
    Q_OBJECT
private slots:
    void sextant_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("text");
        QTest::newRow("origin meridian") << 1323 << 1624 << "0° 1'S 0° 0'E";
        QTest::newRow("north edge") << 1323 << 0 << "142° 43'N 0° 0'E";
        QTest::newRow("west edge") << 0 << 0 << "142° 43'N 93° 1'W";
        QTest::newRow("east of 180 folds west") << 4000 << 2000 << "33° 3'S 172° 13'W";
        QTest::newRow("last surface column") << 5120 << 4096 << "217° 16'S 94° 58'W";
        QTest::newRow("underground") << 5121 << 0 << "Underground";
        QTest::newRow("underground any y") << 5121 << 4000 << "Underground";
        QTest::newRow("britain") << 1400 << 1700 << "6° 41'S 5° 25'E";
        QTest::newRow("latitude minutes carry") << 1323 << 122 << "132° 0'N 0° 0'E";
        QTest::newRow("longitude minutes carry") << 43 << 1624 << "0° 1'S 90° 0'W";
        QTest::newRow("longitude .451 rounds up") << 1906 << 1624 << "0° 1'S 41° 0'E";
        QTest::newRow("longitude .449 stays") << 2368 << 1624 << "0° 1'S 73° 28'E";
        QTest::newRow("latitude .450 rounds up") << 1323 << 1305 << "28° 2'N 0° 0'E";
        QTest::newRow("latitude .449 stays") << 1323 << 1067 << "48° 56'N 0° 0'E";
    }
    void sextant() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, text);
        QCOMPARE(FormatSextant(x, y), text);
    }

    void noGameWindowChangesNothing() {
        Fixture f;
        f.game.window = 0;
        f.Ticks(16);
        QVERIFY(!f.link.IsAttached());
        QVERIFY(f.sender.lines.isEmpty());
        QVERIFY(f.console.messages.isEmpty());
        QVERIFY(f.mainTitle.titles.isEmpty());
        QCOMPARE(f.Calls("Find").size(), 16);
        QCOMPARE(f.game.calls.size(), 16);
    }

    void attachesAndRewritesTitle() {
        Fixture f;
        QSignalSpy attached(&f.link, &GameLink::AttachedChanged);
        QCOMPARE(f.link.ToggleMenuText(), "Attach to &UO\tF5");
        f.Ticks(1);
        QVERIFY(f.link.IsAttached());
        QCOMPARE(attached.size(), 1);
        QCOMPARE(f.link.ToggleMenuText(), "Detach from &UO\tF5");
        QCOMPARE(f.link.ToggleButtonText(), "&Detach from UO");
        QCOMPARE(f.console.messages.value(0),
                 qMakePair(QByteArray("Attached to UO: Process ID: 4d2  Process Handle: 64"), 0));
        QCOMPARE(f.Calls("Read"), QStringList{"Read 6983668 12"});
        QCOMPARE(f.link.Position(), (WorldPosition{1400, 1700, 5}));
        QCOMPARE(f.game.title, "Ultima Online - Chesapeake - 6° 41'S 5° 25'E [1400 1700 5]");

        // An unchanged position leaves the title alone; a move writes it on the client's own title.
        f.Ticks(3);
        QCOMPARE(f.Calls("SetTitle").size(), 1);
        f.game.SetPosition(1401, 1700, 5);
        f.Ticks(1);
        QCOMPARE(f.game.title, "Ultima Online - Chesapeake - 6° 41'S 5° 29'E [1401 1700 5]");
        QCOMPARE(f.Calls("Open").size(), 1);
    }

    void addressFollowsClientChoice() {
        Fixture f;
        f.settings.UsingUOT2A = false;
        f.settings.TrackerSet = -4;
        f.Ticks(1);
        QCOMPARE(f.Calls("Read"), QStringList{"Read 4294967292 12"});
    }

    void foldsCoordinates_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("foldedX");
        QTest::addColumn<int>("foldedY");
        QTest::newRow("x 6141") << 6141 << 100 << 1 << 100;
        QTest::newRow("x 12281") << 12281 << 100 << 1 << 100;
        QTest::newRow("x 6140 stays") << 6140 << 100 << 6140 << 100;
        QTest::newRow("y 4097") << 100 << 4097 << 100 << 1;
        QTest::newRow("y 4096 stays") << 100 << 4096 << 100 << 4096;
        QTest::newRow("negative as unsigned") << -1 << -1 << 455 << 4095;
    }
    void foldsCoordinates() {
        QFETCH(int, x);
        QFETCH(int, y);
        Fixture f;
        f.game.SetPosition(x, y, 0);
        f.Ticks(1);
        QFETCH(int, foldedX);
        QFETCH(int, foldedY);
        QCOMPARE(f.link.Position(), (WorldPosition{foldedX, foldedY, 0}));
    }

    // A shard is asked for once per change; unconfirmed, again after 5 s, then 10 s, and so on.
    void detectsShardUntilConfirmed() {
        Fixture f;
        const auto asked = [&f] {
            QList<QByteArray> lines;
            for (const QByteArray& line : f.sender.lines)
                if (line.startsWith("/setserver"))
                    lines.append(line);
            return lines;
        };
        f.link.SetShardIndex(0);
        f.Ticks(10);
        QCOMPARE(asked(), (QList<QByteArray>{"/setserver 2"}));
        f.Ticks(1);
        QCOMPARE(asked().size(), 2);
        f.Ticks(19);
        QCOMPARE(asked().size(), 2);
        f.Ticks(1);
        QCOMPARE(asked().size(), 3);
        f.game.title = "Ultima Online - Baja";
        f.Ticks(1);
        QCOMPARE(asked().last(), QByteArray("/setserver 3"));
        f.link.SetShardIndex(3);
        f.Ticks(100);
        QCOMPARE(asked().size(), 4);
        f.game.title = "Ultima Online - Chesapeake";
        f.link.SetShardIndex(2);
        f.sender.lines.clear();

        // "None" is never searched, and nothing is sent while not registered.
        f.link.SetShardIndex(5);
        f.game.title = "None of them";
        f.Ticks(1);
        f.connection.registered = false;
        f.game.title = "Ultima Online - Baja";
        f.Ticks(1);
        QVERIFY(asked().isEmpty());
    }

    void readFailureDetachesAndReleasesHandle() {
        Fixture f;
        f.game.readErrorAdvice = "Permission refused.";
        f.Ticks(1);
        f.game.readError = 3;
        f.Ticks(1);
        QVERIFY(!f.link.IsAttached());
        QCOMPARE(f.console.messages.mid(1),
                 (QList<QPair<QByteArray, int>>{
                     {"Error 3 reading UO Most Likely terminated.  Detaching From UO.", 2},
                     {"Permission refused.", 2}}));
        QCOMPARE(f.sender.lines, (QList<QByteArray>{"/setserver 0", "/pos 0 0 0"}));
        QCOMPARE(f.link.Position(), (WorldPosition{1400, 1700, 5}));
        QCOMPARE(f.game.OpenHandles(), 0);
        QCOMPARE(f.link.ToggleButtonText(), "&Attach to UO");

        // The next tick attaches with a new handle; the advice is not repeated.
        f.Ticks(1);
        QCOMPARE(f.Calls("Open|Close"), (QStringList{"Open 1234", "Close 100", "Open 1234", "Close 101"}));
        QCOMPARE(f.console.messages.last().first,
                 "Error 3 reading UO Most Likely terminated.  Detaching From UO.");
        QCOMPARE(f.mainTitle.titles, QStringList(2, QString())); // each detach clears the stale position
        // The window whose record could not be read at all reported nothing, so nothing is retracted.
        QCOMPARE(f.sender.lines.size(), 2);

        // Once the client has gone, ticks stay detached.
        f.game.window = 0;
        const qsizetype sent = f.sender.lines.size();
        f.Ticks(8);
        QVERIFY(!f.link.IsAttached());
        QCOMPARE(f.sender.lines.size(), sent);
    }

    void manualDetachReleasesHandle() {
        Fixture f;
        f.Ticks(8);
        f.link.ToggleGameAttach();
        QVERIFY(!f.link.IsAttached());
        QCOMPARE(f.game.OpenHandles(), 0);
        QCOMPARE(f.sender.lines, QList<QByteArray>{"/pos 1400 1700 5"});
        QCOMPARE(f.mainTitle.titles, (QStringList{"6° 41'S 5° 25'E", QString()}));
    }

    // A title that an earlier run wrote, once or again and again, is not taken as the client's
    // own: its own part is found in it. A title that only looks a little like ours is whole.
    void titleWrittenEarlierIsNotTheClients_data() {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("own");
        const QString own = "Ultima Online - Chesapeake";
        QTest::newRow("the client's own") << own << own;
        QTest::newRow("left by one run") << own + " - 4° 56'S 12° 3'E [1380 1680 0]" << own;
        QTest::newRow("left by two runs")
            << own + " - 4° 56'S 12° 3'E [1380 1680 0] - 4° 56'S 12° 3'E [1380 1680 0]" << own;
        QTest::newRow("underground") << own + " - Underground [5200 100 -5]" << own;
        QTest::newRow("looks like a position") << own + " [1 2 3]" << own + " [1 2 3]";
    }
    void titleWrittenEarlierIsNotTheClients() {
        QFETCH(QString, found);
        QFETCH(QString, own);
        Fixture f;
        f.game.title = found;
        f.Ticks(1);
        QCOMPARE(f.game.title, own + " - 6° 41'S 5° 25'E [1400 1700 5]");
    }

    // The client gets its own title back on Detach and when the link ends (the program exits);
    // a title the client has set since is left alone.
    void ownTitleComesBackOnDetachAndExit() {
        Fixture f;
        f.game.title = "Ultima Online - Chesapeake - 4° 56'S 12° 3'E [1380 1680 0]";
        f.Ticks(1);
        f.link.ToggleGameAttach();
        QCOMPARE(f.game.title, "Ultima Online - Chesapeake");

        f.game.SetPosition(1401, 1700, 5);
        f.Ticks(1);
        f.game.title = "Ultima Online - Baja";
        f.link.ToggleGameAttach();
        QCOMPARE(f.game.title, "Ultima Online - Baja");

        auto exiting =
            std::make_unique<GameLink>(f.game, f.settings, f.sender, f.console, f.connection, f.mainTitle);
        exiting->AttachToGame();
        exiting->ReadGamePosition();
        QCOMPARE(f.game.title, "Ultima Online - Baja - 6° 41'S 5° 29'E [1401 1700 5]");
        exiting.reset();
        QCOMPARE(f.game.title, "Ultima Online - Baja");
        QVERIFY(f.game.held.isEmpty());
    }

    // Clients that another copy of the program holds are skipped. Among several free ones a tick
    // takes none and says once how to choose; F5 asks by their own titles.
    void choosesAmongSeveralClients() {
        Fixture f;
        constexpr GameWindow kBaja = 0x2c00001, kOther = 0x2e00001;
        f.game.otherWindows = {{kBaja, "Ultima Online - Baja - 1° 2'N 3° 4'E [1 2 3]"},
                               {kOther, "Ultima Online\n<b>Origin</b>"}};
        const auto said = [&f](const QByteArray& text) {
            return std::count_if(f.console.messages.cbegin(), f.console.messages.cend(),
                                 [&text](const auto& message) { return message.first == text; });
        };
        f.Ticks(2);
        QVERIFY(!f.link.IsAttached());
        QCOMPARE(said("Several game clients are running: choose one with Attach to UO (F5)."), 1);

        QStringList offered;
        f.link.SetClientChooser([&offered](const QStringList& titles) {
            offered = titles;
            return 1;
        });
        f.link.ToggleGameAttach();
        QCOMPARE(offered, (QStringList{"Ultima Online - Chesapeake", "Ultima Online - Baja",
                                       "Ultima Online\n<b>Origin</b>"}));
        QVERIFY(f.link.IsAttached());
        QCOMPARE(f.link.Window(), kBaja);
        QCOMPARE(f.game.held, QSet<GameWindow>{kBaja});
        f.link.ToggleGameAttach();
        QVERIFY(f.game.held.isEmpty());
        f.link.SetClientChooser([](const QStringList&) { return -1; });
        f.link.ToggleGameAttach();
        QVERIFY(!f.link.IsAttached());

        // One client left free: taken at the next tick without asking.
        f.game.heldElsewhere = {f.game.window, kOther};
        f.Ticks(1);
        QCOMPARE(f.link.Window(), kBaja);
        f.link.ToggleGameAttach();
        f.game.heldElsewhere.insert(kBaja);
        f.Ticks(3);
        QVERIFY(!f.link.IsAttached());
        QCOMPARE(said("The game client is attached to another Vantor."), 1);
    }

    // The client's own title stays the base of ours even when it was learned before the login,
    // and when our title is longer than the 79 characters that are read back.
    void ownTitleSurvivesLoginAndLongTitles() {
        Fixture f;
        f.connection.registered = false;
        f.game.title = "Ultima Online - Chesapeake - a long title set by the client itself";
        f.Ticks(1);
        f.connection.registered = true;
        f.game.SetPosition(1401, 1700, 5);
        f.Ticks(1);
        const QString own = "Ultima Online - Chesapeake - a long title set by the client itself";
        QCOMPARE(f.game.title, own + " - 6° 41'S 5° 29'E [1401 1700 5]");
        f.game.title.truncate(79); // a window system that keeps only what fits
        f.game.SetPosition(1402, 1700, 5);
        f.Ticks(1);
        QCOMPARE(f.game.title, own + " - 6° 41'S 5° 33'E [1402 1700 5]");
    }

    void reportsEveryEighthTick() {
        Fixture f;
        QStringList expectedTitles;
        for (unsigned tick = 1; tick <= 24; ++tick) {
            f.timer.OnPositionTick();
            if (tick % 8 == 0)
                expectedTitles << "6° 41'S 5° 25'E";
        }
        QCOMPARE(f.sender.lines,
                 (QList<QByteArray>{"/pos 1400 1700 5", "/pos 1400 1700 5", "/pos 1400 1700 5"}));
        QCOMPARE(f.mainTitle.titles, expectedTitles);
    }

    void reportGates() {
        Fixture f;
        f.connection.registered = false;
        f.settings.ShowSextantInTitleBar = false;
        f.Ticks(8);
        QVERIFY(f.sender.lines.isEmpty());
        QCOMPARE(f.mainTitle.titles, QStringList{"1400 1700 (5)"});

        Fixture noPosition;
        noPosition.game.SetPosition(0, 0, 7);
        noPosition.Ticks(8);
        QVERIFY(noPosition.sender.lines.isEmpty());
        QVERIFY(noPosition.mainTitle.titles.isEmpty());
        QVERIFY(noPosition.Calls("SetTitle").isEmpty());
    }

    void typesIntoGame() {
        Fixture f;
        f.link.TypeIntoGame("ab");
        QVERIFY(f.Calls("KeyDown|Char").isEmpty()); // not attached yet
        f.Ticks(1);
        f.link.TypeIntoGame("ab");
        QCOMPARE(f.Calls("KeyDown|Char"),
                 (QStringList{"KeyDown 13 1", "Char 97 1", "Char 98 1", "KeyDown 13 1"}));
        f.game.calls.clear();
        f.link.TypeIntoGame("\xe9");
        QCOMPARE(f.Calls("Char"), QStringList{"Char 65513 1"});
        f.game.calls.clear();
        f.link.SendGotoCommand(1523, 1670);
        QStringList expected{"KeyDown 13 1"};
        for (const char c : QByteArray(".goto 1523 1670 0"))
            expected << QStringLiteral("Char %1 1").arg(int(c));
        expected << "KeyDown 13 1";
        QCOMPARE(f.Calls("KeyDown|Char"), expected);
    }

    void noWindowSystemIsSaidOnce() {
        Fixture f;
        f.game.unavailableReason = "No display.";
        f.Ticks(3);
        QCOMPARE(f.console.messages, (QList<QPair<QByteArray, int>>{{"No display.", 0}}));
        QVERIFY(f.Calls("Find").isEmpty());

        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QVERIFY(!CreateGameWindowSystem()->UnavailableReason().isEmpty());
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
    }

    void firstTickHookRunsOnce() {
        Fixture f;
        int runs = 0;
        f.timer.SetFirstTickHook([&] { return ++runs > 1; });
        f.Ticks(2);
        QCOMPARE(runs, 1);
        QCOMPARE(f.Calls("Find").size(), 1); // the first tick ended after the hook
    }

    void secondAgeQuestion() {
        ScriptedPrompts prompts;
        AppSettings settings;
        prompts.answer = true;
        AskSecondAgeClient(prompts, settings);
        QVERIFY(settings.UsingUOT2A && settings.ShowBugList);
        QCOMPARE(prompts.asked.value(0), "Are you using the Second Age Client?");

        prompts.answer = false;
        AskSecondAgeClient(prompts, settings);
        QVERIFY(!settings.UsingUOT2A);
        QVERIFY(settings.ShowBugList);
    }
};

QTEST_GUILESS_MAIN(TestGame)
#include "tst_game.moc"
