// The whole program's windows against a scripted server on 127.0.0.1: channel and query
// windows as the server opens and closes them, the status bar, the exit and the main window's
// place on the screen.
#include "../e2e/ProgramCore.h"
#include "../net/ScriptedServer.h"
#include "app/QuickSwitch.h"
#include "chat/ChatInputLine.h"
#include "chat/MemberListView.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

// A program logged in to the scripted server.
struct Program {
    ScriptedServer server;
    std::unique_ptr<ProgramCore> core = std::make_unique<ProgramCore>(server.server.serverPort());

    bool LogIn() {
        core->dialogs.logins.push_back({QStringLiteral("acct"), QStringLiteral("pw")});
        core->Link().ToggleConnection();
        if (!QTest::qWaitFor([&] { return server.client != nullptr; }, 5000))
            return false;
        server.Send("$oktoaccept\r\n");
        return QTest::qWaitFor([&] { return core->Link().IsRegistered(); }, 5000);
    }
    MainWindow& Window() const { return *core->app->Window(); }
    // The frames in the MDI area once deferred deletions have run.
    int Frames() const {
        QTest::qWait(20);
        return int(Window().Area()->subWindowList().size());
    }
};

} // namespace

class TestProgramWindows : public QObject {
    Q_OBJECT
private slots:
    void channelsLeaveNoFrames();
    void queryFromSomeoneElseOpensBehind();
    void statusBarShowsTheConnection();
    void partsReachTheServerOnExit();
    void mainWindowFitsAndIsRemembered();
};

// A repeated join keeps the channel; part, a closed kicked window and reconnect leave no empty
// frame behind.
void TestProgramWindows::channelsLeaveNoFrames() {
    Program p;
    QVERIFY(p.LogIn());
    p.server.Send("$join #hunt\r\n");
    QTRY_VERIFY(p.core->Chat().Channel("#hunt"));
    QCOMPARE(p.Frames(), 2);
    p.server.Send("$join #hunt\r\n$version x\r\n");
    QTRY_VERIFY(p.server.received.contains("[VERSION]"));
    QVERIFY(!p.server.received.contains("/part"));
    QVERIFY(p.core->Chat().Channel("#hunt"));
    QCOMPARE(p.Frames(), 2);

    p.server.Send("$part #hunt\r\n");
    QTRY_VERIFY(!p.core->Chat().Channel("#hunt"));
    QCOMPARE(p.Frames(), 1);

    p.server.Send("$join #hunt\r\n$kick #hunt\r\n");
    QTRY_VERIFY(p.server.received.contains("/join #hunt "));
    QCOMPARE(p.Frames(), 2); // the kicked window stays to be read
    p.core->Chat().CloseChannelWindow("#hunt");
    QTRY_COMPARE(p.Frames(), 1);

    p.server.Send("$join #a\r\n$join #b\r\n");
    QTRY_VERIFY(p.core->Chat().Channel("#b"));
    p.core->Link().ToggleConnection(); // disconnect, then connect again: the channels close
    p.core->dialogs.logins.push_back({QStringLiteral("acct"), QStringLiteral("pw")});
    p.core->Link().ToggleConnection();
    QVERIFY(!p.core->Chat().Channel("#a"));
    QCOMPARE(p.Frames(), 1);
}

// A private message from someone else opens its window behind, with its tab marked; the
// player's typing stays in the channel. A query the player opens comes to the front.
void TestProgramWindows::queryFromSomeoneElseOpensBehind() {
    Program p;
    QVERIFY(p.LogIn());
    p.Window().show();
    QVERIFY(QTest::qWaitForWindowActive(&p.Window()));
    p.server.Send("$join #hunt\r\n");
    QTRY_VERIFY(p.core->Chat().Channel("#hunt"));
    ChannelWindow* channel = p.core->Chat().Channel("#hunt");
    QTRY_VERIFY(channel->InputLine()->hasFocus());

    p.server.Send("$msg bob psst\r\n");
    QTRY_VERIFY(p.core->Chat().Query("bob"));
    QueryWindow* query = p.core->Chat().Query("bob");
    QVERIFY(p.Window().IsActiveChild(channel));
    QVERIFY(channel->InputLine()->hasFocus());
    QVERIFY(p.Window().Tabs()->Mark(query) >= 0);

    p.core->Chat().OpenQuery("carol");
    QVERIFY(p.Window().IsActiveChild(p.core->Chat().Query("carol")));
}

// The status bar and the channel windows show that a connection has ended.
void TestProgramWindows::statusBarShowsTheConnection() {
    Program p;
    QVERIFY(p.LogIn());
    const QString server = p.core->dialogs.serverField;
    QCOMPARE(p.Window().StatusText(), "You Are Connected to: " + server);
    p.server.Send("$join #hunt\r\n");
    QTRY_VERIFY(p.core->Chat().Channel("#hunt"));
    QVERIFY(p.core->Chat().Channel("#hunt")->NameList()->isEnabled());
    p.server.client->disconnectFromHost();
    QTRY_VERIFY(!p.core->Link().IsConnected());
    QCOMPARE(p.Window().StatusText(), "You are not Connected, use File->Connect to connect to the server.");
    QVERIFY(!p.core->Chat().Channel("#hunt")->NameList()->isEnabled());
    QVERIFY(p.core->ChannelText("#hunt").contains("Disconnected from the server"));
}

// Closing the program parts every channel and quits before the socket closes.
void TestProgramWindows::partsReachTheServerOnExit() {
    Program p;
    QVERIFY(p.LogIn());
    p.server.Send("$join #a\r\n$join #b\r\n");
    QTRY_VERIFY(p.core->Chat().Channel("#b"));
    p.core->app->Window()->close();
    p.core.reset();
    QTRY_VERIFY(p.server.received.contains("/quit Bye\r"));
    QVERIFY(p.server.received.contains("/part #a\r"));
    QVERIFY(p.server.received.contains("/part #b\r"));
    QVERIFY(p.server.received.indexOf("/part #b\r") < p.server.received.indexOf("/quit Bye\r"));
}

// The main window fits the screen, its place is remembered between runs, and a channel's
// member list is wide enough for a 30-character nick.
void TestProgramWindows::mainWindowFitsAndIsRemembered() {
    QTemporaryDir dir;
    const QString settings = dir.filePath("Vantor.ini");
    QRect placed;
    {
        Program p;
        QVERIFY(p.LogIn());
        const QRect screen = p.Window().screen()->availableGeometry();
        QVERIFY2(screen.contains(p.Window().frameGeometry()), "the window is larger than the screen");
        p.server.Send("$join #hunt\r\n");
        QTRY_VERIFY(p.core->Chat().Channel("#hunt"));
        MemberListView* list = p.core->Chat().Channel("#hunt")->NameList();
        QTRY_VERIFY(list->isVisible());
        QVERIFY(list->width() >= list->fontMetrics().horizontalAdvance(QString(30, 'n')));

        p.Window().setGeometry(QRect(screen.topLeft() + QPoint(30, 40), QSize(500, 400)));
        placed = p.Window().geometry();
        // The place is written when the program ends.
        p.core->app.reset();
        QVERIFY(QFile::copy(p.core->dir.filePath("Vantor.ini"), settings));
    }
    ScriptedDialogs dialogs;
    NoKeyring keyring;
    FakeGameWindowSystem windows;
    Application again(settings, DesktopServices{&dialogs, &dialogs, &keyring, &windows});
    QVERIFY(again.Start());
    QCOMPARE(again.Window()->geometry(), placed);
}

QTEST_MAIN(TestProgramWindows)
#include "tst_programwindows.moc"
