#include "FakeGameProcess.h"
#include "MacroFixture.h"
#include "PrivateXServer.h"

#include <QtTest>

// A macro's key and click and a remote note's key, through the real X11 backend, arrive in the
// event log of fakegame on an X server of its own.
class TestMacroX11 : public QObject {
    Q_OBJECT
private:
    PrivateXServer x;

private slots:
    void initTestCase() {
        if (!x.Start())
            QSKIP("needs Xvfb");
    }

    void macrosAndRemoteKeysReachTheGame() {
        FakeGameProcess fakegame;
        QVERIFY(fakegame.Start(FAKEGAME_PATH));
        std::unique_ptr<GameWindowSystem> system = CreateGameWindowSystem();
        MacroFixture f(system.get());
        f.Attach();
        QVERIFY(f.gameLink.IsAttached());
        f.settings.RemotePassword = "pw";
        f.settings.AllowRemoteControl = true;

        f.table.InsertMacro({"1", "F3", "1", "None"});
        f.table.InsertMacro({"2", "d:120 45", "1", "None"});
        f.engine.SetUseMacros(true);
        f.engine.MacroTick();
        f.control.HandleRemoteNote("Bob", "pw", "key38");

        const QList<QByteArray> keys = fakegame.WaitForLines("KeyPress", 2);
        QCOMPARE(keys.size(), 2);
        QVERIFY2(keys[0].contains(" F3 state=0 send_event=1"), keys[0]);
        QVERIFY2(keys[1].contains(" Up state=0 send_event=1"), keys[1]);
        QCOMPARE(fakegame.WaitForLines("Button", 4),
                 (QList<QByteArray>{"ButtonPress button=1 send_event=1 x=120 y=45",
                                    "ButtonRelease button=1 send_event=1 x=120 y=45",
                                    "ButtonPress button=1 send_event=1 x=120 y=45",
                                    "ButtonRelease button=1 send_event=1 x=120 y=45"}));
    }
};

QTEST_GUILESS_MAIN(TestMacroX11)
#include "tst_macro_x11.moc"
