// The server link, the console and the chat windows of the program against the real corvaned.
#include "CorvaneTestServer.h"
#include "ProgramCore.h"
#include "chat/ChatInputLine.h"
#include "chat/ChatLog.h"
#include "chat/MemberListView.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TestEndToEnd : public QObject {
    Q_OBJECT

    CorvaneTestServer server;
    QTemporaryDir dataHome;

    // A core with a new account that the server has accepted.
    std::unique_ptr<ProgramCore> LoggedInCore(const QString& account, const QString& nick) {
        auto core = std::make_unique<ProgramCore>(server.Port());
        if (!core->CreateAccount(account, nick, QStringLiteral("secret")))
            return nullptr;
        return core;
    }

private slots:
    void initTestCase() {
        // The chat logs go to a folder of the test's own.
        QVERIFY(dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        QVERIFY(server.Start());
    }

    void NewAccountLoginAndWrongPassword() {
        ProgramCore core(server.Port());
        QVERIFY(core.CreateAccount("alice", "Alice", "pw1"));
        QVERIFY(core.ConsoleText().contains("Connection to Corvane acknowledged"));
        QVERIFY(core.ConsoleText().contains("Account alice not found in database."));
        QVERIFY(core.ConsoleText().contains("New Account Setup"));
        QVERIFY(core.ConsoleText().contains("Nickname Changed to Alice"));

        const QString closed = "Connection to " + core.dialogs.serverField + " closed";
        core.Link().ToggleConnection();
        QVERIFY(!core.Link().IsConnected());
        QVERIFY(core.ConsoleText().contains(closed));

        // The account now exists: the password is asked for and accepted.
        QVERIFY(core.Connect("alice", "pw1"));
        QCOMPARE(core.Link().CurrentNick(), "Alice");
        core.Link().ToggleConnection();

        // A wrong password: the Connect dialog opens again for the same account with the
        // server fixed, and the corrected password gets in.
        core.dialogs.logins.push_back({"alice", "wrong"});
        core.dialogs.logins.push_back({"alice", "pw1"});
        const qsizetype shownBefore = core.dialogs.connectShown.size();
        core.Link().ToggleConnection();
        QTRY_VERIFY(core.Link().IsRegistered());
        QCOMPARE(core.dialogs.connectShown.size(), shownBefore + 2);
        const ConnectDialogFields& reenter = core.dialogs.connectShown.last();
        QCOMPARE(reenter.account, "alice");
        QVERIFY(reenter.focusPassword);
        QVERIFY(!reenter.serverEditable);
        QCOMPARE(core.Link().CurrentNick(), "Alice");

        // Every prompt, "$menuconsole" included, was answered as the server wanted: no errors.
        QVERIFY(core.Sync());
        QVERIFY2(!core.ConsoleText().contains("Error:"), qPrintable(core.ConsoleText()));
        QVERIFY(core.dialogs.boxes.isEmpty());

        RawCorvaneClient bob;
        QVERIFY(bob.Connect(server.Port()));
        QVERIFY(bob.CreateAccount("bob", "Bob", "pw2"));
        bob.Send("/note Alice meet at the <b>bank</b>");
        QTRY_VERIFY(core.ConsoleText().contains("NOTICE: Bob meet at the <b>bank</b>"));
    }

    void CancelledReenterDisconnects() {
        ProgramCore core(server.Port());
        QVERIFY(core.CreateAccount("carol", "Carol", "pw3"));
        core.Link().ToggleConnection();
        core.dialogs.logins.push_back({"carol", "wrong"});
        core.Link().ToggleConnection();
        QTRY_VERIFY(!core.Link().IsConnected());
        QVERIFY(!core.Link().IsRegistered());
        QVERIFY(core.ConsoleText().contains("Connection Cancelled"));
    }

    void ServerEndsTheConnection() {
        CorvaneTestServer stopping;
        QVERIFY(stopping.Start());
        ProgramCore first(stopping.Port());
        ProgramCore second(stopping.Port());
        QVERIFY(first.CreateAccount("dave", "Dave", "pw4"));

        // A login from elsewhere ends the older connection with "$logout".
        QVERIFY(second.Connect("dave", "pw4"));
        QTRY_VERIFY(!first.Link().IsConnected());
        QVERIFY(first.ConsoleText().contains("This account has logged in from elsewhere."));
        QVERIFY(first.ConsoleText().contains("has been terminated by the host."));

        // A server that goes away ends the connection, noticed without anything being sent.
        QVERIFY(stopping.Stop());
        QTRY_VERIFY(!second.Link().IsConnected());
        QVERIFY(second.ConsoleText().contains("The server is shutting down."));
        QVERIFY(second.ConsoleText().contains("has been terminated by the host."));
        QVERIFY(!second.ConsoleText().contains("Connect Unexpectedly Lost to Host."));
        QVERIFY(!second.Link().IsRegistered());
    }

    void ChannelTalkOpKickAndQuery() {
        const auto ann = LoggedInCore("ann-account", "Ann");
        const auto ben = LoggedInCore("ben-account", "Ben");
        QVERIFY(ann && ben);
        const QByteArray hunt = "#hunt";

        ann->Link().SendLine("/join #hunt");
        QTRY_VERIFY(ann->Members(hunt).contains("@Ann"));
        ben->Link().SendLine("/join #hunt");
        QTRY_VERIFY(ben->Chat().Channel(hunt));
        QTRY_VERIFY(ann->Members(hunt).contains("Ben"));
        QTRY_COMPARE(ben->Members(hunt), QByteArrayList({"@Ann", "Ben"}));

        // Talk: typed into one channel input, shown in both channel views.
        ProgramCore::Type(ann->Chat().Channel(hunt)->InputLine(), "hello there");
        QTRY_VERIFY(ben->ChannelText(hunt).contains("<Ann> hello there"));
        QTRY_VERIFY(ann->ChannelText(hunt).contains("<Ann> hello there"));
        // Text that is not UTF-8, and markup, arrive as plain Windows-1252 text.
        ben->Link().SendLine("/msg #hunt caf\xe9 & <i>Ann</i>");
        QTRY_VERIFY(ann->ChannelText(hunt).contains(QString::fromUtf8("<Ben> caf\u00e9 & <i>Ann</i>")));

        // Op: the operator's mode line relabels the member everywhere.
        ProgramCore::Type(ann->Chat().Channel(hunt)->InputLine(), "/mode #hunt +o Ben");
        QTRY_VERIFY(ben->Members(hunt).contains("@Ben"));
        QTRY_VERIFY(ann->Members(hunt).contains("@Ben"));
        QVERIFY(ben->ChannelText(hunt).contains("Ann sets mode +o  Ben"));

        // Query: "/msg nick" from a channel input opens the conversation at the other end,
        // and the answer typed there opens it at this end.
        ProgramCore::Type(ann->Chat().Channel(hunt)->InputLine(), "/msg Ben psst");
        QTRY_VERIFY(ben->QueryText("Ann").contains("<Ann> psst"));
        ProgramCore::Type(ben->Chat().Query("Ann")->InputLine(), "what?");
        QTRY_VERIFY(ann->QueryText("Ben").contains("<Ben> what?"));
        QVERIFY(ben->QueryText("Ann").contains("<Ben> what?"));

        // A nick change moves the conversation and the user-list row along with the member.
        ben->Link().SendLine("/nick Benny");
        QTRY_VERIFY(ann->Chat().Query("Benny"));
        QTRY_VERIFY(ann->Members(hunt).contains("@Benny"));
        ProgramCore::Type(ben->Chat().Query("Ann")->InputLine(), "renamed");
        QTRY_VERIFY(ann->QueryText("Benny").contains("<Benny> renamed"));
        QVERIFY(!ann->Chat().Query("Ben"));

        // Kick with AutoRejoinOnKick: the victim's window shows who kicked and why, and the
        // rejoin makes the same window live again with a fresh member list.
        QPointer<ChannelWindow> kicked = ben->Chat().Channel(hunt);
        ProgramCore::Type(ann->Chat().Channel(hunt)->InputLine(), "/kick #hunt Benny bye");
        const QString note = "NOTE: Benny has been kicked from #hunt by Ann(bye)";
        QTRY_VERIFY(ann->ChannelText(hunt).contains(note));
        QTRY_VERIFY(ann->Members(hunt).contains("Benny"));
        QVERIFY(ben->Sync());
        QCOMPARE(ben->Chat().Channel(hunt), kicked.data());
        QVERIFY(ben->ChannelText(hunt).contains(note));
        QCOMPARE(ben->Members(hunt).count(), 2);
        QVERIFY(kicked->NameList()->isEnabled());

        // A whois typed in the channel is answered there as well as in the console.
        ProgramCore::Type(kicked->InputLine(), "/whois Ann");
        QTRY_VERIFY(ben->ChannelText(hunt).contains("Ann is "));

        // Without it the window stays to be read; closing it sends no part.
        ben->app->Settings().AutoRejoinOnKick = false;
        ProgramCore::Type(ann->Chat().Channel(hunt)->InputLine(), "/kick #hunt Benny again");
        QTRY_VERIFY(ben->ChannelText(hunt).contains("NOTE: Benny has been kicked from #hunt by Ann(again)"));
        QTRY_VERIFY(!ann->Members(hunt).contains("Benny"));
        QVERIFY(!kicked->NameList()->isEnabled());
        // A refused rejoin is told in the window.
        ProgramCore::Type(ann->Chat().Channel(hunt)->InputLine(), "/mode #hunt +b Benny");
        QVERIFY(ann->Sync());
        ProgramCore::Type(kicked->InputLine(), "/join #hunt");
        QTRY_VERIFY(ben->ChannelText(hunt).contains("You are banned from #hunt"));
        ben->Chat().CloseChannelWindow(hunt);
        QTRY_VERIFY(kicked.isNull());
        QVERIFY(ben->Sync());
        QVERIFY(!ben->Chat().Channel(hunt));
        QVERIFY(!ben->ConsoleText().contains("You are not in #hunt"));
    }

    // corvaned killed under a logged-in player and started again: the program comes back by
    // itself, joins its channels again with their keys, and every window keeps its text.
    void ReconnectAfterServerRestart() {
        CorvaneTestServer restarting;
        QVERIFY(restarting.Start());
        const quint16 port = restarting.Port();
        ProgramCore ann(port);
        QVERIFY(ann.CreateAccount("rc-ann", "RcAnn", "pw5"));
        RawCorvaneClient ben;
        QVERIFY(ben.Connect(port));
        QVERIFY(ben.CreateAccount("rc-ben", "RcBen", "pw6"));
        const QByteArray keyed = "#keyed";
        ann.Link().SendLine("/join #keyed");
        QTRY_VERIFY(ann.Members(keyed).contains("@RcAnn"));
        ann.Link().SendLine("/mode #keyed +k sesame");
        QTRY_COMPARE(ann.Chat().Channel(keyed)->ChannelKey(), "sesame");
        ann.Link().SendLine("/join #open");
        ann.Link().SendLine("/topic #open old news");
        ProgramCore::Type(ann.Chat().Channel(keyed)->InputLine(), "before the loss");
        QTRY_VERIFY(ann.ChannelText(keyed).contains("<RcAnn> before the loss"));
        ben.Send("/msg RcAnn private words");
        QTRY_VERIFY(ann.QueryText("RcBen").contains("private words"));
        QTRY_VERIFY(ann.Chat().Channel("#open")->windowTitle().contains("old news"));

        restarting.Stop(SIGKILL);
        QTRY_VERIFY(!ann.Link().IsConnected());
        QVERIFY(ann.Link().IsReconnecting());
        ChannelWindow* window = ann.Chat().Channel(keyed);
        QVERIFY(window);
        QVERIFY2(window->windowTitle().endsWith(" (not connected)"), qPrintable(window->windowTitle()));
        QVERIFY(!window->NameList()->isEnabled());
        QTRY_VERIFY(ann.app->ShowConsole()->windowTitle().contains("reconnecting in"));

        // The first attempt finds no server and the next waits longer; meanwhile the server is
        // back and Ben keys the channel again, so only a join with its key gets in.
        QTRY_VERIFY_WITH_TIMEOUT(ann.ConsoleText().contains("Could not reconnect"), 10000);
        QVERIFY(restarting.Start({"--port", QString::number(port)}));
        RawCorvaneClient keeper;
        QVERIFY(keeper.Connect(port));
        QVERIFY(keeper.Login("rc-ben", "pw6"));
        keeper.Send("/join #keyed");
        keeper.Send("/mode #keyed +k sesame");
        keeper.Sync();

        QTRY_VERIFY_WITH_TIMEOUT(ann.Link().IsRegistered(), 15000);
        QTRY_COMPARE(ann.Members(keyed), QByteArrayList({"@RcBen", "RcAnn"}));
        QTRY_VERIFY(ann.Members("#open").contains("@RcAnn"));
        // The channel came back empty: what was known of it before the loss is gone.
        QVERIFY(!ann.Chat().Channel("#open")->windowTitle().contains("old news"));
        QVERIFY(!ann.Link().IsReconnecting());
        QVERIFY(window->NameList()->isEnabled());
        QVERIFY2(!window->windowTitle().contains("not connected"), qPrintable(window->windowTitle()));
        QVERIFY(!ann.app->ShowConsole()->windowTitle().contains("reconnecting"));
        const QString text = ann.ChannelText(keyed);
        const qsizetype before = text.indexOf("<RcAnn> before the loss");
        const qsizetype gap = text.indexOf(QString::fromUtf8("\u2014 reconnected \u2014"));
        QVERIFY2(before >= 0 && gap > before, qPrintable(text));
        QCOMPARE(ann.Chat().Channel(keyed), window);
        QVERIFY(ann.QueryText("RcBen").contains("private words"));

        // The channel's log holds the talk on both sides of the gap.
        ann.app->Logs().Flush();
        QFile log(ann.app->Logs().LogPath(ann.Link().ServerText(), keyed));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY(logged.contains("] <RcAnn> before the loss\n"));
        QVERIFY(logged.indexOf("\u2014 reconnected \u2014") > logged.indexOf("before the loss"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
