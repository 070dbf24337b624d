#include "LinkFixture.h"

#include "common/ColourMarks.h"
#include "net/Commands.h"

#include <QFile>
#include <QTimer>

class TestServerLink : public QObject {
    Q_OBJECT
private slots:
    void serverField_data();
    void serverField();
    void connectsAndSplitsLinesAcrossReads();
    void sendLine();
    void dispatch_data();
    void dispatch();
    void messageBlockCopiesAndDispatches();
    void channelErrorsAndWhoisReachTheirWindows();
    void linesFlowWhileAnAlertIsOpen();
    void alertStorm();
    void serverCloses_data();
    void serverCloses();
    void windowCaps();
    void dispatchInPasses();
    void pingAnsweredAfterABurst();
    void needClient();
    void autoexecRunsOnEveryLogin();
    void channelsOpenAtExitJoinedAfterTheNextLogin();
    void pingLimitAndResponse();
    void remoteNoteHidesPasswords();
    void stateReplies();
    void emptyPasswordLogin();
    void autoConnectAsksForAMissingPassword_data();
    void autoConnectAsksForAMissingPassword();
    void newAccount_data();
    void newAccount();
    void reloginClearsAccountValues();
    void reenterPasswordFillsAccount();
    void cancelWhileConnectedDisconnects();
    void refusedConnectionAnsweredNo();
    void connectCommandWhileConnecting();
    void lostConnection();
    void rememberedPasswordGoesToKeyring();
    void rememberedPasswordWithoutKeyring();
    void commandFormats();
};

void TestServerLink::serverField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("port") << "h.example:7000"
                          << "h.example" << 7000;
    QTest::newRow("none") << "h.example"
                          << "h.example" << 700;
    QTest::newRow("bare colon") << "h.example:"
                                << "h.example" << 700;
    QTest::newRow("letters") << "h.example:ab"
                             << "h.example" << 700;
    QTest::newRow("two colons") << "h.example:12:34"
                                << "h.example" << 12;
    QTest::newRow("out of range") << "h.example:70000"
                                  << "h.example" << 700;
}

void TestServerLink::serverField() {
    QFETCH(QString, field);
    const ServerAddress address = ParseServerField(field);
    QTEST(address.host, "host");
    QTEST(int(address.port), "port");
}

void TestServerLink::connectsAndSplitsLinesAcrossReads() {
    LinkFixture f;
    QVERIFY(f.Connect());
    QVERIFY(f.console.Contains(
        "Trying to connect to 127.0.0.1 on port " + QByteArray::number(f.server.server.serverPort()), 0));
    QVERIFY(f.console.Contains("Connected to " + f.server.Field().toUtf8(), 0));
    QCOMPARE(f.link.ServerText(), f.server.Field().toUtf8());
    f.server.Send("$smsg hel");
    QTest::qWait(50);
    QCOMPARE(f.server.Exchange("lo\r\n"), QByteArray());
    QVERIFY(f.console.Contains(Colour(1) + "hello\r", 0));
}

void TestServerLink::sendLine() {
    LinkFixture f;
    QVERIFY(!f.link.SendLine("early")); // not connected: dropped
    QVERIFY(f.Connect());
    QVERIFY(f.link.SendLine("/PING bob"));
    QVERIFY(f.link.SendLine("abcde"));
    QCOMPARE(f.server.Exchange(""), QByteArray("/sendping bob\rabcde\r"));
}

void TestServerLink::dispatch_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("console");
    QTest::addColumn<int>("level");
    const QByteArray none;
    QTest::newRow("$msgbox is not $msg") << QByteArray("$msgbox hi\r\n") << QByteArray("Ok\r") << none << 0;
    QTest::newRow("$smsg without a blank")
        << QByteArray("$smsgXtext\r\n") << none << Colour(1) + "text\r" << 0;
    QTest::newRow("$serror") << QByteArray("$serror bad\r\n") << none
                             << Colour(13) + "Error: " + Colour(5) + " bad\r" << 2;
    QTest::newRow("$note sender only")
        << QByteArray("$note bob\r\n") << none << QByteArray("NOTICE: bob\r") << 0;
    QTest::newRow("$note news alert") << QByteArray("$note x!NewsAlert! big news\r\n") << none
                                      << QByteArray("NOTICE: x!NewsAlert! big news\r") << 1;
    QTest::newRow("$ping keeps its carriage return")
        << QByteArray("$ping abc\r\n") << QByteArray("/pong abc\r\r") << Colour(1) + "[ab PING]" << 0;
    QTest::newRow("$pong cuts two characters")
        << QByteArray("$pong bobX\r\n") << none << QByteArray("Ping List bob:Not Found") << 0;
    QTest::newRow("$badping") << QByteArray("$badping bob extra\r\n") << none
                              << QByteArray("Ping List bob:Not Found") << 0;
    QTest::newRow("$servername") << QByteArray("$servername Alpha\r\n") << none
                                 << Colour(9) + "Connection to Alpha\r acknowledged" << 0;
    QTest::newRow("$setserver then $getserver")
        << QByteArray("$setserver 5x\r\n$getserver\r\n") << QByteArray("5\r") << none << 0;
    QTest::newRow("$setemail trimmed")
        << QByteArray("$setemail  a@b \r\n$getemail\r\n") << QByteArray("a@b\r") << none << 0;
    QTest::newRow("$setnick") << QByteArray("$setnick Bob\r\n$getnick\r\n") << QByteArray("Bob\r")
                              << QByteArray("Nickname Changed to Bob") << 0;
    QTest::newRow("$getnick before any nick") << QByteArray("$getnick\r\n") << QByteArray("\r") << none << 0;
    QTest::newRow("channel event without window")
        << QByteArray("#chan hello\r\n") << none
        << QByteArray("Error Apparently Not a member of Channel #chan") << 2;
    QTest::newRow("$msg opens a query")
        << QByteArray("$msg bob hi there\r\n") << QByteArray("/whois bob\r") << none << 0;
    QTest::newRow("$kick without window sends nothing") << QByteArray("$kick #gone\r\n") << none << none << 0;
    QTest::newRow("unknown word") << QByteArray("$nosuchword\r\nplain text\r\n") << none << none << 0;
    QTest::newRow("too short for its argument")
        << QByteArray("$ping\r\n$servername\r\n") << QByteArray("/pong \r")
        << Colour(9) + "Connection to  acknowledged" << 0;
}

void TestServerLink::dispatch() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, console);
    QFETCH(int, level);
    LinkFixture f;
    QVERIFY(f.Connect());
    f.console.lines.clear();
    QTEST(f.server.Exchange(input), "sent");
    if (!console.isEmpty())
        QVERIFY2(f.console.Contains(console, level), console.constData());
}

void TestServerLink::messageBlockCopiesAndDispatches() {
    LinkFixture f;
    QVERIFY(f.Connect());
    QVERIFY(!f.link.IsRegistered());
    QCOMPARE(f.server.Exchange("$startsmsgblock\r\n$getnick\r\n$endsmsgblock\r\n$smsg x\r\n"),
             QByteArray("\r"));
    QVERIFY(f.link.IsRegistered());
    QVERIFY(f.console.Contains("$getnick\r", 0));
    QVERIFY(!f.console.Contains("$endsmsgblock\r", 0));
    QVERIFY(!f.console.Contains("$smsg x\r", 0)); // the block has ended
}

// An error naming an open channel shows in its window too; a whois answer goes to the window
// that asked (matched without regard to case), once, and answers nobody asked for stay in the
// console.
void TestServerLink::channelErrorsAndWhoisReachTheirWindows() {
    LinkFixture f;
    QVERIFY(f.Connect());
    f.channels.CreateChannelWindow("#c");
    f.queries.CreateQueryWindow("ann");
    QVERIFY(f.link.SendLineFrom("/whois bob", "#c"));
    QVERIFY(f.link.SendLineFrom("/WHOIS ann", "ann"));
    QVERIFY(f.link.SendLineFrom("/whois zed", "#c"));
    QCOMPARE(f.server.Exchange("$serror Wrong key for #c\r\n$serror You are banned from #c\r\n"
                               "$serror #other is full\r\n$serror Unknown command X\r\n"
                               "$smsg Bob is hunter (shard 1) on #c\r\n$smsg Bob is again (shard 1)\r\n"
                               "$smsg Ann is archer (shard 2)\r\n$smsg Carl is nobody (shard 0)\r\n"
                               "$serror No such nick zed\r\n"),
             QByteArray("/whois bob\r/WHOIS ann\r/whois zed\r"));
    const auto error = [](const QByteArray& text) {
        return Colour(13) + "Error: " + Colour(5) + ' ' + text + '\r';
    };
    QCOMPARE(f.channels.open["#c"].shown,
             QByteArrayList({error("Wrong key for #c"), error("You are banned from #c"),
                             Colour(1) + "Bob is hunter (shard 1) on #c\r", error("No such nick zed")}));
    QCOMPARE(f.queries.windows["ann"], QByteArrayList{Colour(1) + "Ann is archer (shard 2)\r"});
    QVERIFY(f.console.Contains(error("#other is full"), 2));
    QVERIFY(f.console.Contains(error("Wrong key for #c"), 2));
    QVERIFY(f.console.Contains(Colour(1) + "Carl is nobody (shard 0)\r", 0));
    QVERIFY(f.console.Contains(Colour(1) + "Bob is again (shard 1)\r", 0));
}

// Lines keep being dispatched while "$msgbox" waits for the player: pings are answered, and
// "Ok" follows when the box is closed.
void TestServerLink::linesFlowWhileAnAlertIsOpen() {
    LinkFixture f;
    QVERIFY(f.Connect());
    bool answeredDuringBox = false;
    f.prompts.whileBoxOpen = [&] {
        f.server.Send("$ping during\r\n");
        answeredDuringBox = QTest::qWaitFor([&] { return f.server.received.contains("/pong during"); }, 5000);
    };
    f.server.Send("$msgbox hold on\r\n");
    QTRY_COMPARE(f.server.received, QByteArray("/pong during\r\rOk\r"));
    QVERIFY(answeredDuringBox);
    QCOMPARE(f.prompts.boxes, QStringList{"Server Alert|hold on"});
}

// A storm of alerts: one box at a time, ten waiting behind it, the rest in the console; every
// one is answered.
void TestServerLink::alertStorm() {
    LinkFixture f;
    QVERIFY(f.Connect());
    constexpr int kStorm = 1000;
    qsizetype boxesDuringFirst = -1;
    f.prompts.whileBoxOpen = [&] {
        if (boxesDuringFirst >= 0)
            return;
        boxesDuringFirst = 0;
        QByteArray storm;
        for (int i = 0; i < kStorm; ++i)
            storm += "$msgbox alert " + QByteArray::number(i) + "\r\n";
        f.server.Send(storm);
        QVERIFY(QTest::qWaitFor([&] { return f.server.received.count("Ok\r") == kStorm - 10; }, 10000));
        boxesDuringFirst = f.prompts.boxes.size();
    };
    f.server.Send("$msgbox first\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(f.server.received.count("Ok\r"), kStorm + 1, 10000);
    QCOMPARE(boxesDuringFirst, 1); // nothing nested inside the first box
    QCOMPARE(f.prompts.boxes.size(), 11);
    QCOMPARE(f.prompts.boxes.last(), QString("Server Alert|alert 9"));
    QVERIFY(f.console.Contains(Colour(13) + "Server Alert: " + Colour(1) + "alert 999", 2));
}

// The server closes the connection, announced or not, or while a handler's dialog is open:
// nothing is freed under the handler, the close is handled once, after it, and it is not a
// lost connection.
void TestServerLink::serverCloses_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("$msgbox") << QByteArray("$msgbox bye\r\n") << true;
    QTest::newRow("$needclient") << QByteArray("$needclient 3.0\r\n") << true;
    QTest::newRow("$confirmnew") << QByteArray("$confirmnew\r\n") << true;
    QTest::newRow("$relogin") << QByteArray("$relogin\r\n") << true;
    QTest::newRow("$reenterpassword") << QByteArray("$reenterpassword\r\n") << true;
    QTest::newRow("$logout") << QByteArray("$logout\r\n") << false;
    QTest::newRow("shutting down") << QByteArray("$smsg The server is shutting down.\r\n") << false;
}

void TestServerLink::serverCloses() {
    QFETCH(QByteArray, line);
    QFETCH(bool, dialog);
    LinkFixture f;
    QVERIFY(f.Connect());
    f.server.Exchange("$oktoaccept\r\n");
    bool openAfterClose = false;
    const auto closeMeanwhile = [&] {
        f.server.client->disconnectFromHost();
        QTest::qWait(200);
        openAfterClose = f.link.IsConnected();
    };
    f.prompts.whileBoxOpen = closeMeanwhile;
    const auto cancelAfterClose = [&](auto&) {
        closeMeanwhile();
        return false;
    };
    f.dialogs.newUserAnswers.push_back(cancelAfterClose);
    f.dialogs.connectAnswers.push_back(cancelAfterClose);
    f.server.Send(line);
    if (!dialog)
        f.server.client->disconnectFromHost();
    QTRY_VERIFY(!f.link.IsConnected());
    QCOMPARE(openAfterClose, dialog);
    QStringList shown;
    for (const ConsoleLine& consoleLine : f.console.lines)
        shown.append(QString::fromUtf8(consoleLine.text));
    QCOMPARE(shown.count("Connection to " + f.server.Field() + " closed"), 1);
    QVERIFY(shown.count("Connection to " + f.server.Field() + " has been terminated by the host.") <= 1);
    QCOMPARE(shown.filter("Unexpectedly Lost").size(), 0);
}

// A server that opens windows without end meets a cap: joins past it are parted at once, and
// messages from new senders past it go to the console; "/whois" goes out a few per second.
void TestServerLink::windowCaps() {
    LinkFixture f;
    QVERIFY(f.Connect());
    const auto numbered = [](const QByteArray& word, const QByteArray& text, int count) {
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += word + QByteArray::number(i) + text + "\r\n";
        return lines;
    };
    QCOMPARE(f.server.Exchange(numbered("$join #c", "", ServerLink::kMaxChannelWindows + 3)),
             QByteArray("/part #c100\r/part #c101\r/part #c102\r"));
    QCOMPARE(f.channels.ChannelWindowCount(), ServerLink::kMaxChannelWindows);
    QVERIFY(f.console.Contains("Too many channel windows are open (100): left #c102", 2));

    QCOMPARE(f.server.Exchange(numbered("$msg s", " hi", ServerLink::kMaxQueryWindows + 2)),
             QByteArray("/whois s0\r"));
    QCOMPARE(f.queries.QueryWindowCount(), ServerLink::kMaxQueryWindows);
    QVERIFY(f.console.Contains("<s51> hi\r", 0));
    QTRY_VERIFY(f.server.received.contains("/whois s2\r"));
    QVERIFY(!f.server.received.contains("/whois s10\r"));
}

// Dispatch runs in short passes: timers run while a long burst is handled.
void TestServerLink::dispatchInPasses() {
    LinkFixture f;
    constexpr int kLines = 200000;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (f.console.lines.size() < kLines)
            ++ticks;
    });
    timer.start(1);
    f.link.ReceiveBytes(QByteArray("$smsg x\r\n").repeated(kLines));
    QVERIFY(f.console.lines.size() < kLines);
    QTRY_COMPARE_WITH_TIMEOUT(f.console.lines.size(), kLines, 20000);
    QVERIFY2(ticks > 2, QByteArray::number(ticks).constData());
}

// After a burst of 100,000 private messages from distinct senders a ping is still answered.
void TestServerLink::pingAnsweredAfterABurst() {
    LinkFixture f;
    QVERIFY(f.Connect());
    QByteArray burst;
    for (int i = 0; i < 100000; ++i)
        burst += "$msg s" + QByteArray::number(i) + " hello\r\n";
    f.server.Send(burst + "$ping end\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(f.server.received.contains("/pong end"), 20000);
    QCOMPARE(f.queries.QueryWindowCount(), ServerLink::kMaxQueryWindows);
}

void TestServerLink::needClient() {
    LinkFixture f;
    QVERIFY(f.Connect());
    f.server.Exchange("$needclient 2.02b\r\n");
    QVERIFY(f.link.IsConnected());
    f.server.Send("$needclient 3.1 \r\n");
    QTRY_VERIFY(!f.link.IsConnected());
    QCOMPARE(f.prompts.boxes.size(), 1);
    QVERIFY(f.prompts.boxes[0].contains("You need at least Version 3.1 -- Download from "));
    QVERIFY(f.console.Contains("Connection to " + f.server.Field().toUtf8() + " closed", 0));
}

// Every login runs the script once, whatever came before it in the program's life; a repeated
// "$menuconsole" of the same login does not run it again.
void TestServerLink::autoexecRunsOnEveryLogin() {
    LinkFixture f;
    f.UseAutoexec("/join #a\n/ping bob\n");
    const QByteArray run = "1\r/join #a\n\r/sendping bob\n\r";
    for (int login = 0; login < 3; ++login) {
        QVERIFY(f.Connect());
        QCOMPARE(f.server.Exchange("$oktoaccept\r\n$menuconsole\r\n$menuconsole\r\n"), run + "1\r");
        f.link.ToggleConnection();
        QVERIFY(!f.link.IsConnected());
        f.server.client = nullptr;
        f.server.received.clear();
    }
}

// The channels open when the program last ended are joined, with their keys, once the first
// login is accepted; the script does not join them again, and later logins do not either.
void TestServerLink::channelsOpenAtExitJoinedAfterTheNextLogin() {
    LinkFixture f;
    f.UseAutoexec("/join #Keyed\n/join #new\n");
    f.link.JoinAfterNextLogin({{"#keyed", "sesame"}, {"#open", ""}});
    QVERIFY(f.Connect());
    QCOMPARE(f.server.Exchange("$login\r\n$enterpassword\r\n"), QByteArray("acct\rFirstIn\r"));
    QCOMPARE(f.server.Exchange("$oktoaccept\r\n$menuconsole\r\n"),
             QByteArray("/join #keyed sesame\r/join #open \r1\r/join #new\n\r"));
    f.link.ToggleConnection();
    f.server.client = nullptr;
    f.server.received.clear();
    QVERIFY(f.Connect());
    QCOMPARE(f.server.Exchange("$oktoaccept\r\n"), QByteArray());
}

void TestServerLink::pingLimitAndResponse() {
    LinkFixture f;
    QVERIFY(f.Connect());
    QByteArray expected;
    for (int i = 0; i < 31; ++i) {
        QVERIFY(f.link.StartPing(" n" + QByteArray::number(i)));
        expected += "/sendping n" + QByteArray::number(i) + '\r';
    }
    QVERIFY(!f.link.StartPing(" late")); // the 32nd makes room and sends nothing
    QVERIFY(f.link.StartPing(" later"));
    expected += "/sendping later\r";
    QCOMPARE(f.server.Exchange(""), expected);
    f.clock.now += 1500;
    f.server.Exchange("$pong N5 \r\n$pong n0 \r\n");
    QVERIFY(f.console.Contains(Colour(4) + "[N5 Ping Response]: 1.500 seconds", 0));
    QVERIFY(f.console.Contains("Ping List n0:Not Found", 0)); // the oldest was dropped
}

void TestServerLink::remoteNoteHidesPasswords() {
    LinkFixture f;
    f.settings.RemotePassword = "secret";
    QVERIFY(f.Connect());
    f.link.SetDebugEcho(true);
    // The sender knows the password: it reaches the receiver, but neither echo shows it.
    f.server.Exchange("$note bob *REMOTE* secret key33\r\n$note ann hi secret there\r\n");
    QCOMPARE(f.remote.notes, QByteArrayList{"bob|secret|key33"});
    QVERIFY(f.console.Contains(Colour(9) + "$note bob *REMOTE* ******** key33\r", 0));
    QVERIFY(f.console.Contains("bob!*REMOTE*!********!key33!", 0));
    QVERIFY(f.console.Contains("QZRK!!", 0));
    QVERIFY(f.console.Contains("NOTICE: ann hi secret there\r", 0)); // an ordinary note is shown as sent
    f.console.lines.removeIf([](const ConsoleLine& line) { return line.text.contains("ann"); });
    for (const ConsoleLine& line : f.console.lines)
        QVERIFY2(!line.text.contains("secret"), line.text.constData());
}

struct RecordingListener : StateListener {
    QByteArrayList replies;
    uint32_t StateIdentifier() const override { return 42; }
    void HandleState(const QByteArray& reply, uint32_t identifier) override {
        replies.append(QByteArray::number(identifier) + ':' + reply);
    }
};

void TestServerLink::stateReplies() {
    LinkFixture f;
    RecordingListener listener;
    f.link.AddStateListener(&listener);
    QVERIFY(f.Connect());
    f.server.Exchange("$state 42 registry #a on\r\n$state 7 other\r\n$state 99999999999999 x\r\n");
    QCOMPARE(listener.replies, QByteArrayList{"42:registry #a on"});
    f.link.RemoveStateListener(&listener);
    f.server.Exchange("$state 42 again\r\n");
    QCOMPARE(listener.replies.size(), 1);
}

void TestServerLink::emptyPasswordLogin() {
    LinkFixture f;
    QVERIFY(f.Connect(QString()));
    QCOMPARE(f.server.Exchange("$login\r\n$enterpassword\r\n"), QByteArray("acct\rFirstIn\r"));
}

void TestServerLink::autoConnectAsksForAMissingPassword_data() {
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<bool>("confirmedAtOnce");
    QTest::newRow("remembered") << "pw" << true;
    QTest::newRow("none") << "" << false;
}

// The start-up auto-connect confirms the dialog by itself only with a password to send.
void TestServerLink::autoConnectAsksForAMissingPassword() {
    QFETCH(QString, remembered);
    LinkFixture f;
    f.profile.WriteString("UserInfo", "UserName", "acct");
    f.keyring.passwords["acct"] = remembered;
    f.link.AutoConnect(); // no answer: the dialog is cancelled
    QCOMPARE(f.dialogs.shown.size(), 1);
    QTEST(f.dialogs.shown[0].confirmAtOnce, "confirmedAtOnce");
    QCOMPARE(f.dialogs.shown[0].notice.isEmpty(), !remembered.isEmpty());
    QCOMPARE(f.dialogs.shown[0].focusPassword, remembered.isEmpty());
}

void TestServerLink::newAccount_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("OK") << true << QByteArray("Y\rNick\r3\rchosen\rchosen\rme@x\r");
    QTest::newRow("Oops") << false << QByteArray("N\r\r0\rFirstIn\r\r\r");
}

void TestServerLink::newAccount() {
    QFETCH(bool, confirmed);
    LinkFixture f;
    QVERIFY(f.Connect(QString()));
    f.dialogs.newUserAnswers.push_back([&](NewUserFields& fields) {
        fields = {"Nick", "me@x", "Someone", "chosen", "chosen", 3};
        return confirmed;
    });
    QTEST(f.server.Exchange(
              "$confirmnew\r\n$getnick\r\n$getserver\r\n$enternewpassword\r\n$confirmpword\r\n$getemail\r\n"),
          "sent");
    QVERIFY(f.console.Contains("Account acct not found in database.", 2));
}

void TestServerLink::reloginClearsAccountValues() {
    LinkFixture f;
    QVERIFY(f.Connect("pw"));
    f.server.Exchange("$setnick Bob\r\n$setdescription  Me \r\n");
    f.AnswerConnect("other", "pw2", "ignored");
    QCOMPARE(f.server.Exchange("$relogin\r\n$getnick\r\n$getdescription\r\n$enterpassword\r\n"),
             QByteArray("other\r\r\rpw2\r"));
    const ConnectDialogFields& shown = f.dialogs.shown.last();
    QVERIFY(shown.account.isEmpty());
    QVERIFY(!shown.serverEditable);
    QCOMPARE(shown.server, f.server.Field());
    QVERIFY(f.link.IsConnected());
}

void TestServerLink::reenterPasswordFillsAccount() {
    LinkFixture f;
    QVERIFY(f.Connect("wrong"));
    f.AnswerConnect("acct", "right", "ignored");
    QCOMPARE(f.server.Exchange("$reenterpassword\r\n$enterpassword\r\n"), QByteArray("acct\rright\r"));
    QCOMPARE(f.dialogs.shown.last().account, QString("acct"));
    QVERIFY(f.dialogs.shown.last().focusPassword);
    // The player is told why the dialog is back, in it and in the console.
    QVERIFY(
        f.dialogs.shown.last().notice.startsWith("The server did not accept the password for account acct."));
    QVERIFY(f.console.Contains("The server did not accept the password for account acct.", 2));
}

void TestServerLink::cancelWhileConnectedDisconnects() {
    LinkFixture f;
    QVERIFY(f.Connect());
    f.server.Send("$oktoaccept\r\n$relogin\r\n"); // no answer queued: the dialog is cancelled
    QTRY_VERIFY(!f.link.IsConnected());
    QVERIFY(f.console.Contains("Connection Cancelled", 2));
    QTRY_COMPARE(f.server.received, QByteArray("/quit Bye\r"));
    QTRY_COMPARE(f.server.client->state(), QAbstractSocket::UnconnectedState);
}

void TestServerLink::refusedConnectionAnsweredNo() {
    LinkFixture f;
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString field = "127.0.0.1:" + QString::number(closed.serverPort());
    closed.close();
    f.AnswerConnect("acct", "", field);
    f.link.ToggleConnection();
    QVERIFY(!f.link.IsConnected());
    QCOMPARE(
        f.prompts.questions,
        QStringList{"Could not Connect! (Unhandled Error: 0x274d: Connection refused)  Retry Connection?"});
    QVERIFY(f.console.Contains("Failed to connect to " + field.toUtf8(), 2));
    QCOMPARE(f.profile.GetString("UserInfo", "LastServerUsed"), QString()); // not the next default
    QVERIFY(!f.link.SendLine("x"));
}

void TestServerLink::connectCommandWhileConnecting() {
    LinkFixture f;
    f.dialogs.connectAnswers.push_back([&](ConnectDialogFields& fields) {
        fields.account = "acct";
        fields.server = "localhost:" + QString::number(f.server.server.serverPort());
        QTimer::singleShot(0, &f.link, &ServerLink::ToggleConnection); // runs during the connect wait
        return true;
    });
    f.link.ToggleConnection();
    QVERIFY(f.link.IsConnected());
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.server.Exchange("$login\r\n"), QByteArray("acct\r"));
}

void TestServerLink::lostConnection() {
    LinkFixture f;
    QVERIFY(f.Connect());
    f.server.Send("$smsg last words\r\n");
    f.server.client->disconnectFromHost();
    QTRY_VERIFY(!f.link.IsConnected());
    QVERIFY(f.console.Contains(Colour(1) + "last words\r", 0));
    QVERIFY(f.console.Contains(
        "Connection to " + f.server.Field().toUtf8() + " has been terminated by the host.", 2));
}

void TestServerLink::rememberedPasswordGoesToKeyring() {
    LinkFixture f;
    f.profile.WriteString("UserInfo", "Password", "old clear text");
    f.dialogs.connectAnswers.push_back([&](ConnectDialogFields& fields) {
        if (fields.password != "old clear text" || !fields.rememberPassword)
            return false;
        fields.account = "acct";
        fields.password = "pw";
        fields.server = f.server.Field();
        return true;
    });
    f.link.ToggleConnection();
    QVERIFY(f.link.IsConnected());
    QCOMPARE(f.keyring.passwords.value("acct"), QString("pw"));
    QCOMPARE(f.profile.GetString("UserInfo", "Password"), QString());
    QCOMPARE(f.profile.GetString("UserInfo", "UserName"), QString("acct"));

    // Next time the dialog offers it again; without a keyring it is not remembered.
    f.link.ToggleConnection();
    QVERIFY(!f.link.IsConnected());
    f.dialogs.connectAnswers.push_back([](ConnectDialogFields& fields) { return fields.password == "pw"; });
    f.link.ToggleConnection();
    QVERIFY(f.link.IsConnected());
    f.link.ToggleConnection();
    f.keyring.available = false;
    f.dialogs.connectAnswers.push_back([](ConnectDialogFields& fields) {
        fields.password = "pw";
        fields.rememberPassword = true;
        return true;
    });
    f.link.ToggleConnection();
    QVERIFY(f.link.IsConnected());
    QVERIFY(
        f.console.Contains("No keyring is available on this desktop, so the password cannot be remembered "
                           "safely.",
                           2));
    QCOMPARE(f.profile.GetString("UserInfo", "Password"), QString());
}

// Without a keyring, a password that the settings file holds stays there for the next
// auto-connect, and the player is told once.
void TestServerLink::rememberedPasswordWithoutKeyring() {
    LinkFixture f;
    f.keyring.available = false;
    f.profile.WriteString("UserInfo", "Password", "old clear text");
    for (int i = 0; i < 2; ++i) {
        f.dialogs.connectAnswers.push_back([&](ConnectDialogFields& fields) {
            fields.account = "acct";
            fields.server = f.server.Field();
            return fields.password == "old clear text" && fields.rememberPassword;
        });
        f.link.ToggleConnection();
        QVERIFY(f.link.IsConnected());
        f.link.ToggleConnection();
    }
    QCOMPARE(f.profile.GetString("UserInfo", "Password"), QString("old clear text"));
    QCOMPARE(std::count_if(f.console.lines.cbegin(), f.console.lines.cend(),
                           [](const ConsoleLine& line) { return line.text.startsWith("No keyring"); }),
             1);
}

void TestServerLink::commandFormats() {
    QCOMPARE(Commands::BugReport(1, -2, "a b"), QByteArray("/bugreport 1 -2 a b"));
    QCOMPARE(Commands::BugListReport(1, -2, "a b"), QByteArray("/bugreport 1 -2  a b"));
    QCOMPARE(Commands::Mode("#c", "+oo", " a b"), QByteArray("/mode #c +oo a b"));
    QCOMPARE(Commands::Join("#c", ""), QByteArray("/join #c "));
    QCOMPARE(Commands::ClientState(4000000000u, "#c"), QByteArray("/clientstate 4000000000 registry #c"));
    QCOMPARE(Commands::RemoteChar("n", "p", 'x'), QByteArray("/note n *REMOTE* p strx"));
    QCOMPARE(Commands::MacrosToggledNote("n", false),
             QByteArray("/note n Macros have been toggled Off by you."));
    QCOMPARE(Commands::VersionNote("n"), QByteArray("/note n [VERSION] Vantor v2.22a"));
}

QTEST_GUILESS_MAIN(TestServerLink)
#include "tst_serverlink.moc"
