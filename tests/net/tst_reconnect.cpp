// Reconnecting after a lost connection: the pauses, what starts and stops it, and the rejoin.
#include "LinkFixture.h"
#include "net/Reconnector.h"

#include <QSignalSpy>
#include <QTest>

class TestReconnect : public QObject {
    Q_OBJECT

    // Logs in with "acct" and password "pw"; the server then accepts the login.
    static bool LoggedIn(LinkFixture& f) {
        return f.Connect("pw") && f.server.Exchange("$oktoaccept\r\n").isEmpty() && f.link.IsRegistered();
    }
    // Lets the clock reach the next attempt and waits for its connection to arrive.
    static bool NextAttemptConnects(LinkFixture& f) {
        f.server.client = nullptr;
        f.clock.now += Reconnector::kLongestPauseMs;
        f.link.ReconnectTimer().Tick();
        return f.link.IsConnected() && QTest::qWaitFor([&] { return f.server.client != nullptr; }, 5000);
    }

private slots:
    void pausesDoubleToAMinuteWithJitter_data() {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("baseMs");
        QTest::newRow("first") << 0 << 2000;
        QTest::newRow("second") << 1 << 4000;
        QTest::newRow("third") << 2 << 8000;
        QTest::newRow("fifth") << 4 << 32000;
        QTest::newRow("sixth reaches the cap") << 5 << 60000;
        QTest::newRow("far on") << 40 << 60000;
    }
    void pausesDoubleToAMinuteWithJitter() {
        QFETCH(int, attempt);
        QFETCH(int, baseMs);
        QCOMPARE(int(Reconnector::BasePauseMs(attempt)), baseMs);
        QCOMPARE(int(Reconnector::PauseMs(attempt, 0.0)), baseMs);
        for (const double random : {0.25, 0.5, 0.999999}) {
            const int64_t pause = Reconnector::PauseMs(attempt, random);
            QVERIFY2(pause >= baseMs * 4 / 5 && pause < baseMs, qPrintable(QString::number(pause)));
        }
    }

    // The countdown follows the clock; the attempt comes once, at its time; Stop starts over.
    void countsDownThenAttemptsOnce() {
        FixedClock clock;
        Reconnector reconnector(clock, [] { return 0.5; });
        QSignalSpy countdown(&reconnector, &Reconnector::Countdown);
        QSignalSpy attempts(&reconnector, &Reconnector::Attempt);
        const int64_t start = clock.now;
        reconnector.Schedule(); // 2 s less a tenth: 1.8 s
        QVERIFY(reconnector.IsActive());
        QCOMPARE(reconnector.SecondsLeft(), 2);
        clock.now = start + 800;
        reconnector.Tick();
        clock.now = start + 1799;
        reconnector.Tick();
        QCOMPARE(attempts.size(), 0);
        clock.now = start + 1800;
        reconnector.Tick();
        reconnector.Tick();
        QCOMPARE(attempts.size(), 1);
        QList<int> shown;
        for (const QList<QVariant>& signal : countdown)
            shown.append(signal.at(0).toInt());
        QCOMPARE(shown, QList<int>({2, 1, -1}));
        QVERIFY(reconnector.IsActive()); // until the player or a login ends it

        reconnector.Schedule(); // the second pause: 3.6 s
        QCOMPARE(reconnector.SecondsLeft(), 4);
        reconnector.Stop();
        QVERIFY(!reconnector.IsActive());
        QCOMPARE(reconnector.SecondsLeft(), -1);
        clock.now += 100000;
        reconnector.Tick();
        QCOMPARE(attempts.size(), 1);
        reconnector.Schedule();
        QCOMPARE(reconnector.SecondsLeft(), 2); // the first pause again
    }

    // A lost login comes back by itself, answers the login from the account it had, and joins
    // the channels that were open with their keys.
    void lostLoginReconnectsAndRejoins() {
        LinkFixture f;
        QVERIFY(LoggedIn(f));
        f.channels.rejoin = {{"#keyed", "sesame"}, {"#open", ""}};
        f.server.client->abort();
        QTRY_VERIFY(!f.link.IsConnected());
        QVERIFY(f.link.IsReconnecting());
        QCOMPARE(f.link.ReconnectSecondsLeft(), 2);
        QVERIFY(f.console.Contains("Trying to connect again in 2 s (Connect or Disconnect stops this).", 0));

        // Not before the shortest pause, jitter included.
        f.server.client = nullptr;
        f.clock.now += 1599;
        f.link.ReconnectTimer().Tick();
        QVERIFY(!f.link.IsConnected());

        QVERIFY(NextAttemptConnects(f));
        QVERIFY(f.console.Contains("Connected to " + f.server.Field().toUtf8(), 0));
        QCOMPARE(f.server.Exchange("$login\r\n$enterpassword\r\n"), QByteArray("acct\rpw\r"));
        QCOMPARE(f.server.Exchange("$oktoaccept\r\n"), QByteArray("/join #keyed sesame\r/join #open \r"));
        QVERIFY(!f.link.IsReconnecting());
        // A later login of the same connection joins nothing more.
        QCOMPARE(f.server.Exchange("$startsmsgblock\r\n$endsmsgblock\r\n"), QByteArray());
    }

    // The autoexec script runs after the reconnected login too, without joining again the
    // channels the reconnect has just joined (in any case), which would answer "already in".
    void reconnectRunsAutoexecWithoutRejoinedChannels() {
        LinkFixture f;
        f.UseAutoexec("/join #OPEN\n/JOIN #keyed sesame\n/join #other\n/me waves\n");
        QVERIFY(LoggedIn(f));
        f.server.Exchange("$menuconsole\r\n");
        f.channels.rejoin = {{"#keyed", "sesame"}, {"#open", ""}};
        f.server.client->abort();
        QTRY_VERIFY(f.link.IsReconnecting());
        f.server.client = nullptr;
        QVERIFY(NextAttemptConnects(f));
        QCOMPARE(f.server.Exchange("$login\r\n$enterpassword\r\n$oktoaccept\r\n$menuconsole\r\n"),
                 QByteArray("acct\rpw\r/join #keyed sesame\r/join #open \r1\r/join #other\n\r/me waves\n\r"));
    }

    // A password changed while logged in is the one the reconnect logs in with, and the one the
    // keyring keeps; a refused change keeps the old one.
    void reconnectUsesChangedPassword() {
        LinkFixture f;
        f.profile.WriteString("UserInfo", "UserName", "acct");
        f.keyring.passwords["acct"] = "pw"; // "Remember Password" was ticked
        QVERIFY(LoggedIn(f));
        f.link.SendLine("/setpassword pw guess");
        f.link.SendLine("/SETPASSWORD pw fresh");
        f.server.Exchange("$serror The old password is wrong\r\n$smsg Password changed.\r\n");
        QCOMPARE(f.keyring.passwords.value("acct"), QString("fresh"));
        f.server.client->abort();
        QTRY_VERIFY(f.link.IsReconnecting());
        QVERIFY(NextAttemptConnects(f));
        QCOMPARE(f.server.Exchange("$login\r\n$enterpassword\r\n"), QByteArray("acct\rfresh\r"));
    }

    // An attempt that finds no server waits twice as long; the player's Connect ends it all.
    void failedAttemptWaitsLongerUntilConnectStopsIt() {
        LinkFixture f;
        QVERIFY(LoggedIn(f));
        f.server.client->abort();
        QTRY_VERIFY(f.link.IsReconnecting());
        f.server.server.close();
        f.clock.now += 2000;
        f.link.ReconnectTimer().Tick();
        QVERIFY(!f.link.IsConnected());
        QVERIFY(f.link.IsReconnecting());
        QVERIFY(f.link.ReconnectSecondsLeft() >= 3 && f.link.ReconnectSecondsLeft() <= 4);

        f.link.ToggleConnection(); // Connect, then the dialog is cancelled
        QVERIFY(!f.link.IsReconnecting());
        QCOMPARE(f.link.ReconnectSecondsLeft(), -1);
        QVERIFY(f.server.server.listen(QHostAddress::LocalHost, 0));
        f.clock.now += 100000;
        f.link.ReconnectTimer().Tick();
        QVERIFY(!f.link.IsConnected());
    }

    // Ends of a connection that are not a loss: the player's Disconnect, the server's "$logout"
    // (an account logged in elsewhere), a connection that never logged in, the setting off.
    void endsThatAreNotLosses_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("player disconnects") << "disconnect";
        QTest::newRow("logged in elsewhere") << "logout";
        QTest::newRow("never logged in") << "unregistered";
        QTest::newRow("reconnect switched off") << "off";
    }
    void endsThatAreNotLosses() {
        QFETCH(QString, end);
        LinkFixture f;
        f.settings.Reconnect = end != "off";
        if (end == "unregistered")
            QVERIFY(f.Connect("pw"));
        else
            QVERIFY(LoggedIn(f));
        if (end == "disconnect")
            f.link.ToggleConnection();
        else if (end == "logout")
            f.server.Send("$smsg This account has logged in from elsewhere.\r\n$logout\r\n");
        else
            f.server.client->abort();
        QTRY_VERIFY(!f.link.IsConnected());
        QTest::qWait(50);
        QVERIFY(!f.link.IsReconnecting());
        QCOMPARE(f.link.ReconnectSecondsLeft(), -1);
    }

    // A reconnected connection that the server closes before the login is tried again, with
    // the next, longer pause.
    void lossDuringTheLoginGoesOnReconnecting() {
        LinkFixture f;
        QVERIFY(LoggedIn(f));
        f.server.client->abort();
        QTRY_VERIFY(f.link.IsReconnecting());
        QVERIFY(NextAttemptConnects(f));
        f.server.client->abort();
        QTRY_VERIFY(!f.link.IsConnected());
        QVERIFY(f.link.IsReconnecting());
        QVERIFY(f.link.ReconnectSecondsLeft() >= 3);
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
