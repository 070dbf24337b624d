#include "GameTestDoubles.h"
#include "PrivateXServer.h"

#include <QProcess>
#include <QtTest>

#include <cerrno>

// The real X11 link against fakegame, a child of this process (so even Yama's scope 1 allows the
// memory read), on an X server of its own.
class TestGameX11 : public QObject {
    Q_OBJECT
private:
    QProcess xvfb;
    QProcess fakegame;
    QList<QByteArray> log;

    // Lines of fakegame's output that start with prefix, once there are at least count of them.
    QList<QByteArray> WaitForLines(const QByteArray& prefix, int count) {
        QList<QByteArray> found;
        QDeadlineTimer deadline(5000);
        while (true) {
            while (fakegame.canReadLine())
                log << fakegame.readLine().trimmed();
            found.clear();
            for (const QByteArray& line : log)
                if (line.startsWith(prefix))
                    found << line;
            if (found.size() >= count || deadline.hasExpired())
                return found;
            fakegame.waitForReadyRead(100);
        }
    }

    bool StartFakeGame(const QStringList& arguments) {
        log.clear();
        fakegame.start(FAKEGAME_PATH, arguments);
        return fakegame.waitForStarted() && WaitForLines("address 6983668 ", 1).size() == 1;
    }

private slots:
    void initTestCase() {
        if (!StartPrivateXServer(xvfb))
            QSKIP("needs Xvfb");
    }

    void cleanupTestCase() {
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    void cleanup() {
        fakegame.kill();
        fakegame.waitForFinished();
    }

    void linkFollowsTheGame() {
        QVERIFY(StartFakeGame({}));
        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        QVERIFY(system->UnavailableReason().isEmpty());
        RecordedLink recorded(*system);
        auto& [settings, sender, console, connection, mainTitle, link, timer] = recorded;

        fakegame.write("move 1400 1700 5\n");
        QCOMPARE(WaitForLines("moved", 1).size(), 1);
        for (int tick = 0; tick < 8; ++tick)
            timer.OnPositionTick();

        QVERIFY(link.IsAttached());
        QVERIFY(console.messages.value(0).first.startsWith(
            "Attached to UO: Process ID: " + QByteArray::number(fakegame.processId(), 16) +
            "  Process Handle: "));
        QCOMPARE(link.Position(), (WorldPosition{1400, 1700, 5}));
        QCOMPARE(sender.lines.first(), "/setserver 2");
        QCOMPARE(sender.lines.last(), "/pos 1400 1700 5");
        QCOMPARE(mainTitle.titles, QStringList{"6° 41'S 5° 25'E"});
        const QString title = "Ultima Online - Chesapeake - 6° 41'S 5° 25'E [1400 1700 5]";
        QCOMPARE(system->WindowTitle(link.Window()), title);
        QCOMPARE(WaitForLines("title ", 1).value(0), ("title " + title).toUtf8());

        fakegame.write("move 12281 4097 -3\n");
        QCOMPARE(WaitForLines("moved", 2).size(), 2);
        timer.OnPositionTick();
        QCOMPARE(link.Position(), (WorldPosition{1, 1, -3}));

        // A title the client sets itself, with bytes that are not UTF-8, names another shard.
        fakegame.write("title Ultima Online - Baja \xff\xfe\n");
        QCOMPARE(WaitForLines("title Ultima Online - Baja", 1).size(), 1);
        sender.lines.clear();
        timer.OnPositionTick();
        QCOMPARE(sender.lines, QList<QByteArray>{"/setserver 3"});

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
        sender.lines.clear();
        timer.OnPositionTick();
        QVERIFY(!link.IsAttached());
        QCOMPARE(console.messages.last(),
                 qMakePair("Error " + QByteArray::number(ESRCH) +
                               " reading UO Most Likely terminated.  Detaching From UO.",
                           2));
        QCOMPARE(sender.lines, (QList<QByteArray>{"/setserver 0", "/pos 0 0 0"}));
        timer.OnPositionTick();
        QVERIFY(!link.IsAttached());
    }

    // Under Wine the window's class names the executable; the title finds it.
    void findsWineWindowByTitle() {
        QVERIFY(StartFakeGame({"--class", "client.exe", "--title", "Ultima Online"}));
        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        const GameWindow window = system->FindGameWindow("Ultima Online");
        QVERIFY(window);
        QCOMPARE(system->WindowProcessId(window), quint32(fakegame.processId()));
        QCOMPARE(system->WindowTitle(window), "Ultima Online");
    }
};

QTEST_GUILESS_MAIN(TestGameX11)
#include "test_game_x11.moc"
