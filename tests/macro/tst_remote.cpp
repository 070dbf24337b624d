#include "MacroFixture.h"

#include <QtTest>

namespace {

const QByteArray kPasswordLine =
    "ATTENTION: Bob has attempted to remotely control you.. but failed the password check (or you have it "
    "disabled).\n";
const QByteArray kDisabledLine =
    "ATTENTION: Bob has attempted to remotely control you.. but failed (you have it disabled).\n";

struct RemoteFixture : MacroFixture {
    RemoteFixture() {
        settings.RemotePassword = "Secret";
        settings.AllowRemoteControl = true;
        Attach();
    }
};

} // namespace

class TestRemote : public QObject {
    Q_OBJECT
private slots:
    void notesBecomeInput_data() {
        QTest::addColumn<QByteArray>("remotePassword");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QByteArray>("console");
        const QStringList none;
        QTest::newRow("key38") << QByteArray("Secret") << true << QByteArray("Secret") << QByteArray("key38")
                               << QStringList{"KeyDown 38 1"} << QByteArray();
        QTest::newRow("password in another case") << QByteArray("Secret") << true << QByteArray("secret")
                                                  << QByteArray("key38") << none << kPasswordLine;
        QTest::newRow("control disabled") << QByteArray("Secret") << false << QByteArray("Secret")
                                          << QByteArray("key38") << none << kDisabledLine;
        QTest::newRow("no password set refuses an empty one")
            << QByteArray() << true << QByteArray() << QByteArray("key38") << none << kPasswordLine;
        QTest::newRow("strhi there") << QByteArray("Secret") << true << QByteArray("Secret")
                                     << QByteArray("strhi there")
                                     << QStringList{"Char 104 1", "Char 105 1", "Char 32 1",
                                                    "Char 116 1", "Char 104 1", "Char 101 1",
                                                    "Char 114 1", "Char 101 1", "KeyDown 13 1"}
                                     << QByteArray();
        // A say text holding "key" also presses key 0, before the text is typed.
        QTest::newRow("strmonkey") << QByteArray("Secret") << true << QByteArray("Secret")
                                   << QByteArray("strmonkey")
                                   << QStringList{"KeyDown 0 1", "Char 109 1", "Char 111 1", "Char 110 1",
                                                  "Char 107 1",  "Char 101 1", "Char 121 1", "KeyDown 13 1"}
                                   << QByteArray();
        // Text arrives as characters whether the sender wrote UTF-8 or Windows-1252.
        QTest::newRow("str UTF-8") << QByteArray("Secret") << true << QByteArray("Secret")
                                   << QByteArray("str\xc3\xa9") << QStringList{"Char 233 1", "KeyDown 13 1"}
                                   << QByteArray();
        QTest::newRow("str Windows-1252")
            << QByteArray("Secret") << true << QByteArray("Secret") << QByteArray("str\xe9\x80")
            << QStringList{"Char 233 1", "Char 8364 1", "KeyDown 13 1"} << QByteArray();
        QTest::newRow("key code cut to 16 bits")
            << QByteArray("Secret") << true << QByteArray("Secret") << QByteArray("key65574")
            << QStringList{"KeyDown 38 1"} << QByteArray();
        QTest::newRow("unknown command") << QByteArray("Secret") << true << QByteArray("Secret")
                                         << QByteArray("reboot") << none << QByteArray();
    }
    void notesBecomeInput() {
        QFETCH(QByteArray, remotePassword);
        QFETCH(bool, allowed);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, command);
        QFETCH(QStringList, input);
        QFETCH(QByteArray, console);
        RemoteFixture f;
        f.settings.RemotePassword = QString::fromUtf8(remotePassword);
        f.settings.AllowRemoteControl = allowed;
        f.control.HandleRemoteNote("Bob", password, command);
        QCOMPARE(f.Input(), input);
        QCOMPARE(f.console.lines.size(), console.isEmpty() ? 0 : 1);
        if (!console.isEmpty())
            QCOMPARE(f.console.lines.value(0), (ConsoleLine{console, 2}));
    }

    void detachedDropsKeysAndTextSilently() {
        RemoteFixture f;
        f.gameLink.ToggleGameAttach();
        f.game.calls.clear();
        f.control.HandleRemoteNote("Bob", "Secret", "key38");
        f.control.HandleRemoteNote("Bob", "Secret", "strhi");
        QCOMPARE(f.Input(), QStringList());
        QVERIFY(f.console.lines.isEmpty());
    }

    void debugModeEchoesTheKeyNeverThePassword() {
        RemoteFixture f;
        f.debugMode = true;
        f.control.HandleRemoteNote("Bob", "Secret", "key38");
        QCOMPARE(f.console.lines, (QList<ConsoleLine>{{"Could You beleive: 38 (38)", 0}}));
    }

    // The toggle works without the game, says who toggled in the console and answers the
    // controller through the server.
    void toggleAnswersOverTheServer() {
        RemoteFixture f;
        f.gameLink.ToggleGameAttach();
        QVERIFY(f.Connect());
        f.settings.RemotePassword = "pw";
        QCOMPARE(f.server.Exchange("$note Bob *REMOTE* pw ToggleMacro\r\n"),
                 QByteArray("/note Bob Macros have been toggled On by you.\r"));
        QVERIFY(f.engine.UseMacros());
        QVERIFY(f.console.Contains("ATTENTION: Bob has toggled On Macro Status\n", 2));
        QCOMPARE(f.server.Exchange("$note Bob *REMOTE* pw ToggleMacro\r\n"),
                 QByteArray("/note Bob Macros have been toggled Off by you.\r"));
        // A wrong password is not answered.
        QCOMPARE(f.server.Exchange("$note Bob *REMOTE* PW ToggleMacro\r\n"), QByteArray());
        QVERIFY(!f.engine.UseMacros());
    }

    // Three wrong passwords from one sender: that sender is ignored for a minute (said once),
    // others are not; the count starts again afterwards.
    void guessingLocksTheSenderOut() {
        RemoteFixture f;
        for (int i = 0; i < 3; ++i)
            f.control.HandleRemoteNote("Bob", "guess", "key38");
        QCOMPARE(f.console.lines.size(), 4);
        QCOMPARE(f.console.lines.last(),
                 (ConsoleLine{
                     "ATTENTION: Bob failed the remote password check three times; remote notes from them "
                     "are ignored for a minute.\n",
                     2}));
        f.control.HandleRemoteNote("Bob", "Secret", "key38");
        f.control.HandleRemoteNote("Bob", "guess", "key38");
        f.control.HandleRemoteNote("Alice", "Secret", "key37");
        QCOMPARE(f.console.lines.size(), 4);
        QCOMPARE(f.Input(), QStringList{"KeyDown 37 1"});

        f.clock.now += RemoteControl::kLockoutMilliseconds;
        f.control.HandleRemoteNote("Bob", "Secret", "key38");
        QCOMPARE(f.Input().last(), "KeyDown 38 1");
        // A right password clears earlier failures.
        f.control.HandleRemoteNote("Bob", "guess", "key38");
        f.control.HandleRemoteNote("Bob", "guess", "key38");
        f.control.HandleRemoteNote("Bob", "Secret", "key39");
        f.control.HandleRemoteNote("Bob", "guess", "key38");
        f.control.HandleRemoteNote("Bob", "Secret", "key40");
        QCOMPARE(f.Input().mid(2), (QStringList{"KeyDown 39 1", "KeyDown 40 1"}));
    }

    // Guesses spread over many made-up nicks: past the budget of all senders every remote note,
    // even one with the right password, is refused for a while, said once; the table of senders
    // stays bounded meanwhile.
    void guessesAcrossNicksShareOneBudget() {
        RemoteFixture f;
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 2000; ++i)
                f.control.HandleRemoteNote("nick" + QByteArray::number(i), "guess", "key38");
        f.control.HandleRemoteNote("nick1", "Secret", "key38");
        f.control.HandleRemoteNote("Bob", "Secret", "key38");
        QCOMPARE(f.Input(), QStringList());
        const auto refusals = [&f] {
            int count = 0;
            for (const ConsoleLine& line : f.console.lines)
                count += line.text.contains("every remote note is refused for the next 10 minutes");
            return count;
        };
        QCOMPARE(refusals(), 1);
        QCOMPARE(f.console.lines.size(), RemoteControl::kAllowedFailuresPerMinute + 2);

        f.clock.now += RemoteControl::kRefuseAllMilliseconds;
        f.control.HandleRemoteNote("Bob", "Secret", "key38");
        QCOMPARE(f.Input(), QStringList{"KeyDown 38 1"});
        // The budget counts a sliding minute: a few wrong passwords now and then never close it.
        for (int i = 0; i < 30; ++i) {
            f.clock.now += 10 * 1000;
            f.control.HandleRemoteNote("nick" + QByteArray::number(i), "guess", "key38");
        }
        f.control.HandleRemoteNote("Bob", "Secret", "key39");
        QCOMPARE(f.Input().last(), "KeyDown 39 1");
        QCOMPARE(refusals(), 1);
    }

    // A password that holds a blank could never arrive whole in a note.
    void blankInPasswordIsRefused_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "Secret" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank inside") << "open sesame" << false;
        QTest::newRow("trailing blank") << "Secret " << false;
    }
    void blankInPasswordIsRefused() {
        QFETCH(QString, password);
        QFETCH(bool, usable);
        QCOMPARE(RemoteControl::PasswordProblem(password).isEmpty(), usable);
    }
};

QTEST_GUILESS_MAIN(TestRemote)
#include "tst_remote.moc"
