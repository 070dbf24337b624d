/*
 * Checks the chat command helpers directly as plain functions and small input objects. These cover
 * member labels and their stripping, /mode lines batched by nick, member status text, and the
 * /mode line that turns one channel setting into another. They also cover channel and query input
 * with its history, registry reply parsing and registered-mode text. Most cases are data-driven:
 * each _data slot lists rows whose columns the slot of the same name fetches by name. Input
 * objects send through FakeLink, whose sent and console lists are compared after each Enter.
 */
#include "ChatFakes.h"
#include "chat/ChannelState.h"
#include "chat/ChatInput.h"
#include "chat/MemberCommands.h"
#include "chat/Registry.h"
#include "common/ColourMarks.h"
#include <QtTest>

class TestChatCommands : public QObject {
    Q_OBJECT
private slots:
    // Each row is the three member flags and the label they give: @ before the nick for op, +
    // after it for voice, then * for war, so all three give @bob+*.
    void labels_data() {
        QTest::addColumn<bool>("op");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("war");
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("plain") << false << false << false << QByteArray("bob");
        QTest::newRow("op") << true << false << false << QByteArray("@bob");
        QTest::newRow("voice") << false << true << false << QByteArray("bob+");
        QTest::newRow("all") << true << true << true << QByteArray("@bob+*");
        QTest::newRow("war") << false << false << true << QByteArray("bob*");
    }
    void labels() {
        ChannelMember member;
        member.nick = "bob";
        QFETCH(bool, op);
        QFETCH(bool, voice);
        QFETCH(bool, war);
        member.op = op, member.voice = voice, member.war = war;
        // QTEST compares against the row's label column, and stripping that label must give back
        // the bare nick in every row.
        QTEST(MemberLabel(member), "label");
        QCOMPARE(StripMemberLabel(MemberLabel(member)), QByteArray("bob"));
        // Signs inside a nick are stripped by position, not by value.
        QCOMPARE(StripMemberLabel("a@b+c"), QByteArray("@b"));
    }

    // Seven nicks with +o give one line of five and one of two, the mode letter repeated once per
    // nick. An empty list gives no line at all, and exactly five nicks still fit in one line.
    void modeBatches() {
        const QByteArrayList seven{"a", "b", "c", "d", "e", "f", "g"};
        QCOMPARE(ModeBatchLines("#c", '+', 'o', seven),
                 (QByteArrayList{"/mode #c +ooooo a b c d e", "/mode #c +oo f g"}));
        QCOMPARE(ModeBatchLines("#c", '-', 'v', {"a", "b", "c"}), QByteArrayList{"/mode #c -vvv a b c"});
        QVERIFY(ModeBatchLines("#c", '+', 'w', {}).isEmpty());
        QCOMPARE(ModeBatchLines("#c", '+', 'w', seven.mid(0, 5)).size(), 1);
    }

    void statusText() {
        ChannelMember member;
        member.nick = "bob";
        member.description = "mage";
        member.position = {1200, 800, 0};
        // Another member's text is the nick, x and y in brackets (z is left out), the map name,
        // the description in square brackets and a trailing space.
        QCOMPARE(MemberStatusText(member, "Atlantic", false), QByteArray("bob(1200 800) Atlantic [mage] "));
        // With isMe set and the last argument true, position and map name are left out and the
        // text ends with (It's You!) and no trailing space.
        member.isMe = true;
        QCOMPARE(MemberStatusText(member, "Atlantic", true), QByteArray("bob [mage] (It's You!)"));
    }

    // Each row gives the wanted mode bits, key and limit and the expected line; the current state
    // is always the row's modes with key old and limit 5.
    void channelProperties_data() {
        QTest::addColumn<int>("currentModes");
        QTest::addColumn<int>("wantedModes");
        QTest::addColumn<QByteArray>("wantedKey");
        QTest::addColumn<uint>("wantedLimit");
        QTest::addColumn<QByteArray>("line");
        // Removals come before additions, each sign written once: moderated off and invite-only on
        // give -m+i.
        QTest::newRow("-m+i") << int(ModeModerated) << int(ModeInviteOnly) << QByteArray("old") << 5u
                              << QByteArray("/mode #c -m+i");
        // Keyed stays on but the key differs from old, so +k is sent again with the new key.
        QTest::newRow("new key") << int(ModeKeyed) << int(ModeKeyed) << QByteArray("new") << 5u
                                 << QByteArray("/mode #c +k new");
        // Keyed and limit with key old and limit 5 match the current settings, so no line is
        // produced.
        QTest::newRow("nothing") << int(ModeKeyed | ModeLimit) << int(ModeKeyed | ModeLimit)
                                 << QByteArray("old") << 5u << QByteArray();
        // From no modes, s, k and l are turned on, and their arguments follow in letter order: key
        // first, then limit.
        QTest::newRow("key and limit on") << 0 << int(ModeKeyed | ModeLimit | ModeSecret) << QByteArray("pw")
                                          << 9u << QByteArray("/mode #c +skl pw 9");
        // Topic-ops goes and the limit moves from 5 to 7, so -t then +l with the new limit.
        QTest::newRow("-t, new limit") << int(ModeTopicOps | ModeLimit) << int(ModeLimit) << QByteArray("old")
                                       << 7u << QByteArray("/mode #c -t+l 7");
        // Turning the key off sends -k with no argument.
        QTest::newRow("-k") << int(ModeKeyed) << 0 << QByteArray("") << 5u << QByteArray("/mode #c -k");
    }
    void channelProperties() {
        QFETCH(int, currentModes);
        QFETCH(int, wantedModes);
        QFETCH(QByteArray, wantedKey);
        QFETCH(uint, wantedLimit);
        const ChannelModeSettings current{uint8_t(currentModes), "old", 5};
        QTEST(ChannelModeChangeLine("#c", current, {uint8_t(wantedModes), wantedKey, wantedLimit}), "line");
    }

    // Each row is text typed in #c, the lines FakeLink receives and the history size afterwards.
    // Pasted lines split on CR, LF or CRLF are joined with a bare CR into one send, each prefixed
    // /msg #c. A pasted /quit therefore goes out as channel text; only the first line is read as a
    // command.
    void channelInput_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArrayList>("sent");
        QTest::addColumn<int>("history");
        // Empty input still sends one empty line and adds nothing to history.
        QTest::newRow("empty") << "" << QByteArrayList{""} << 0;
        QTest::newRow("me") << "/me waves" << QByteArrayList{"/actmsg #c waves"} << 1;
        // /clear sends nothing but is still kept in history.
        QTest::newRow("clear") << "/clear" << QByteArrayList{} << 1;
        QTest::newRow("command") << "/whois bob" << QByteArrayList{"/whois bob"} << 1;
        QTest::newRow("pasted crlf") << "hello\r\nworld" << QByteArrayList{"/msg #c hello\r/msg #c world"}
                                     << 1;
        QTest::newRow("pasted lf") << "hello\nworld\nagain"
                                   << QByteArrayList{"/msg #c hello\r/msg #c world\r/msg #c again"} << 1;
        QTest::newRow("short last line") << "hello\r\nok" << QByteArrayList{"/msg #c hello\r/msg #c ok"} << 1;
        QTest::newRow("pasted command after cr")
            << "hello\r/quit bye" << QByteArrayList{"/msg #c hello\r/msg #c /quit bye"} << 1;
        // The empty line between the CRLFs is dropped and the NUL inside bye removed.
        QTest::newRow("pasted command after crlf, NUL dropped")
            << QString("/me waves\r\n\r\n/quit b") + QChar(0) + "ye"
            << QByteArrayList{"/actmsg #c waves\r/msg #c /quit bye"} << 1;
    }
    void channelInput() {
        QFETCH(QString, text);
        FakeLink link;
        // The same fake serves as all three links of the input.
        ChannelInput input({&link, &link, &link}, "#c");
        input.Enter(text);
        QTEST(link.sent, "sent");
        QTEST(int(input.History().Entries().size()), "history");
    }

    // When the link is not registered nothing is sent and the console gets one notice, yet the
    // text is still kept in history.
    void unregisteredInputStaysInHistory() {
        FakeLink link;
        link.registered = false;
        ChannelInput input({&link, &link, &link}, "#c");
        input.Enter("hello");
        QVERIFY(link.sent.isEmpty());
        QCOMPARE(link.console, QByteArrayList{"You Are not Connected and registered yet!"});
        QCOMPARE(input.History().Entries(), QStringList{"hello"});
    }

    // Each row adds the hide flag, the lines shown locally through the callback, and the first
    // line sent. Text shows as <me> text, or > text when hidden; /me shows in colour after ACT:.
    // /postn goes out unshown and unrecorded, while /whois is recorded but not shown.
    void queryInput_data() {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArrayList>("shown");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("history");
        QTest::newRow("text") << false << "hi" << QByteArrayList{"<me> hi"} << QByteArray("/msg bob hi") << 1;
        QTest::newRow("hidden nick") << true << "hi" << QByteArrayList{"> hi"} << QByteArray("/msg bob hi")
                                     << 1;
        QTest::newRow("me") << false << "/me waves"
                            << QByteArrayList{Colour(8) + "ACT: " + Colour(1) + "me waves"}
                            << QByteArray("/actmsg bob waves") << 1;
        QTest::newRow("postn") << false << "/postn x" << QByteArrayList{} << QByteArray("/postn x") << 0;
        QTest::newRow("whois") << false << "/whois bob" << QByteArrayList{} << QByteArray("/whois bob") << 1;
        QTest::newRow("pasted command")
            << false << "hello\r/quit bye" << QByteArrayList{"<me> hello", "<me> /quit bye"}
            << QByteArray("/msg bob hello\r/msg bob /quit bye") << 1;
    }
    void queryInput() {
        QFETCH(bool, hide);
        QFETCH(QString, text);
        FakeLink link;
        QByteArrayList shown;
        QueryInput input({&link, &link, &link}, "bob", &hide, [&](const QByteArray& l) { shown.append(l); });
        input.Enter(text);
        QTEST(shown, "shown");
        // value(0) gives an empty array when nothing was sent.
        QTEST(link.sent.value(0), "sent");
        QTEST(int(input.History().Entries().size()), "history");
    }

    // After 25 entries only the last 20, 6 to 25, are kept. Up walks from newest to oldest, and
    // the 21st Up returns 25 again, so the walk wraps instead of failing.
    void historyKeepsTwenty() {
        FakeLink link;
        ChannelInput input({&link, &link, &link}, "#c");
        for (int i = 1; i <= 25; ++i)
            input.Enter(QString::number(i));
        QStringList seen;
        QString entry;
        for (int i = 0; i < 21; ++i) {
            QVERIFY(input.History().Up(entry));
            seen.append(entry);
        }
        QCOMPARE(seen.first(), QStringLiteral("25"));
        QCOMPARE(seen.at(19), QStringLiteral("6"));
        QCOMPARE(seen.last(), QStringLiteral("25"));
    }

    // Each reply line starts with a keyword. Data lines fill info and answer Stored; a user line
    // yields nick, mode and date, with the trailing space dropped. End, notop, unreg and nonop map
    // to their own replies, and an empty line is Unknown.
    void registryReplies() {
        RegistryInfo info;
        const QByteArrayList lines{"creator alice",        "date Mon Jan 1 2001",
                                   "description The hunt", "botname Warden",
                                   "updatedby bob",        "user carol +ov bob 2001-01-02 ",
                                   "updatedat Tue Jan 2"};
        for (const QByteArray& line : lines)
            QCOMPARE(ApplyRegistryLine(info, line), RegistryReply::Stored);
        QCOMPARE(info.creator, QByteArray("alice"));
        QCOMPARE(info.createdAt, QByteArray("Mon Jan 1 2001"));
        QCOMPARE(info.description, QByteArray("The hunt"));
        QCOMPARE(info.botName, QByteArray("Warden"));
        QCOMPARE(info.updatedAt, QByteArray("Tue Jan 2"));
        QCOMPARE(info.users.size(), 1);
        QCOMPARE(info.users[0].nick, QByteArray("carol"));
        QCOMPARE(info.users[0].mode, QByteArray("+ov"));
        QCOMPARE(info.users[0].updatedOn, QByteArray("2001-01-02"));
        QCOMPARE(ApplyRegistryLine(info, "end"), RegistryReply::End);
        QCOMPARE(ApplyRegistryLine(info, "notop"), RegistryReply::NotOp);
        QCOMPARE(ApplyRegistryLine(info, "unreg"), RegistryReply::Unregistered);
        QCOMPARE(ApplyRegistryLine(info, "nonop"), RegistryReply::NonOp);
        QCOMPARE(ApplyRegistryLine(info, ""), RegistryReply::Unknown);
        // A bare user keyword with no fields is still Stored.
        QCOMPARE(ApplyRegistryLine(info, "user"), RegistryReply::Stored);
    }

    // Modes become bits and back: +v gives 2, b adds 8 (as +wovb gives 15), and w with o together
    // give 5. Text always writes w before o, v and b, so +ov with war added becomes +wov, and +
    // alone stays + with value 0.
    void registeredModes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("addWar");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("+ov plus war") << QByteArray("+ov") << true << 7 << QByteArray("+wov");
        QTest::newRow("+v") << QByteArray("+v") << false << 2 << QByteArray("+v");
        QTest::newRow("all") << QByteArray("+wovb") << false << 15 << QByteArray("+wovb");
        QTest::newRow("none") << QByteArray("+") << false << 0 << QByteArray("+");
    }
    void registeredModes() {
        QFETCH(QByteArray, before);
        QFETCH(bool, addWar);
        RegisteredModes modes = RegisteredModes::FromText(before);
        modes.war = modes.war || addWar;
        QTEST(modes.Value(), "value");
        QTEST(modes.Text(), "after");
    }
};

// No widget is made, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestChatCommands)
#include "tst_chatcommands.moc"
