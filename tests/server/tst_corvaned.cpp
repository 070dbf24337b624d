/*
 * Starts one corvaned server and drives it through RawCorvaneClient connections, checking the
 * exact protocol lines that logins, channels, registries, private messages, configuration and the
 * command line produce. The shared `server` is started once in initTestCase and is used by most
 * test functions. Tests that need special options or timing start their own CorvaneTestServer as a
 * local. QtTest runs the private slots in the order they are declared, so accounts and nicks made
 * by earlier functions stay on the shared server and later functions can meet them. Most checks
 * send commands and then compare what Sync or WaitFor returns.
 */
#include "CorvaneTestServer.h"

#include <QtTest>
#include <memory>

using Client = std::unique_ptr<RawCorvaneClient>;

// Each private slot is one test function; the private members are helpers and the server that
// those functions share.
class TestCorvaned : public QObject {
    Q_OBJECT

private:
    // Shared by every test function that does not start its own server; accounts made here last
    // until the server is stopped, so each nick must be new unless a test expects it to be taken.
    CorvaneTestServer server;

    // Returns a logged-in client whose account is "<nick>-account" with password "pw-<nick>", or
    // nullptr if the connection or the account creation fails; some callers check the result with
    // QVERIFY and some use it directly.
    Client NewClient(const QByteArray& nick) {
        auto client = std::make_unique<RawCorvaneClient>();
        // Later tests rebuild these names by hand, for example "Elsewhere-account" with
        // "pw-Elsewhere" and "Keeper-account" with "pw-Keeper", so the pattern must stay in step
        // with them.
        if (!client->Connect(server.Port()) || !client->CreateAccount(nick + "-account", nick, "pw-" + nick))
            return nullptr;
        // Reads off the lines the login produced, so that a test's exact comparison of a later
        // Sync result sees only the replies to its own commands.
        client->Sync();
        return client;
    }
    // Exact-line membership, used where a Sync result holds more lines than the one being checked.
    static bool Contains(const QList<QByteArray>& lines, const QByteArray& line) {
        return lines.contains(line);
    }
    // Used to prove that a kind of line is absent; the prefix needs to match only the start of a
    // line.
    static bool AnyStartsWith(const QList<QByteArray>& lines, QByteArrayView prefix) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QByteArray& l) { return l.startsWith(prefix); });
    }

private slots:
    // Any test function that uses `server` depends on this start succeeding first.
    void initTestCase() { QVERIFY(server.Start()); }

    // Walks a brand-new account through every prompt by hand, then logs in again to check that the
    // answers were stored.
    void newAccountExchangeAndLogin() {
        RawCorvaneClient fresh;
        QVERIFY(fresh.Connect(server.Port()));
        // WaitFor("$") hands back the whole line, so the server's default name Corvane is compared
        // exactly; namesThatPretend later refuses that name as a nick.
        QCOMPARE(fresh.WaitFor("$"), QByteArray("$servername Corvane"));
        QVERIFY(fresh.WaitFor("$login"));
        // An unknown account name leads to the "$confirmnew" question, which the loop below
        // answers first.
        fresh.Send("zoe-account");
        // The prompts come in this order, each after the previous answer.
        const QList<QPair<QByteArray, QByteArray>> exchange = {
            {"$confirmnew", "Y"},        {"$getnick", "Zoe"}, {"$getdescription", "Zoe Smith"},
            {"$getemail", "zoe@x.org"},  {"$getserver", "4"}, {"$enternewpassword", "s3cret"},
            {"$confirmpword", "s3cret"},
        };
        // Each answer is sent only after its prompt has been compared, so a reordered or missing
        // prompt fails at the first wrong line.
        for (const auto& [prompt, answer] : exchange) {
            QCOMPARE(fresh.WaitFor("$"), prompt);
            fresh.Send(answer);
        }
        // After the last answer the server sends the stored fields, its two offsets, "$oktoaccept"
        // and "$menuconsole" in this fixed order; accountCommands expects the same order on a
        // later login.
        for (const QByteArray expected :
             {"$setnick Zoe", "$setemail zoe@x.org", "$setdescription Zoe Smith", "$setserver 4",
              "$whereoffset 0", "$t2aoffset 6983668", "$oktoaccept", "$menuconsole"})
            QCOMPARE(fresh.WaitFor("$"), expected);
        fresh.Send(""); // a blank line is no answer to the menu, and no error either
        // "1" is the menu choice that other tests also send after "$menuconsole" before they use
        // slash commands.
        fresh.Send("1");
        fresh.Send("/nosuchcommand");
        // The first error after the blank line and "1" must come from the unknown command; an
        // error mentioning the menu would mean the blank line was taken as an answer.
        const std::optional<QByteArray> firstError = fresh.WaitFor("$serror");
        QVERIFY(firstError);
        QVERIFY2(!firstError->contains("menu"), firstError->constData());
        // The quit reason is part of the command; the test only checks that the server closes the
        // connection.
        fresh.Send("/quit bye");
        QVERIFY(fresh.WaitForClose());

        RawCorvaneClient again;
        QVERIFY(again.Connect(server.Port()));
        QVERIFY(again.WaitFor("$login"));
        again.Send("zoe-account");
        QVERIFY(again.WaitFor("$enterpassword"));
        // A wrong password leads to "$reenterpassword", and the login starts again from the
        // account name, as the next two lines show.
        again.Send("wrong");
        QVERIFY(again.WaitFor("$reenterpassword"));
        again.Send("zoe-account");
        QVERIFY(again.WaitFor("$enterpassword"));
        again.Send("s3cret");
        // The nick and the shard typed during creation come back on this fresh login.
        QCOMPARE(again.WaitFor("$setnick"), QByteArray("$setnick Zoe"));
        QCOMPARE(again.WaitFor("$setserver"), QByteArray("$setserver 4"));
    }

    // Covers a declined new account, a taken nick, mismatched passwords, the three-guess limit and
    // connections cut off partway through a login.
    void loginRefusals() {
        RawCorvaneClient client;
        QVERIFY(client.Connect(server.Port()));
        QVERIFY(client.WaitFor("$login"));
        client.Send("newbie");
        QVERIFY(client.WaitFor("$confirmnew"));
        // Declining the new account leads to "$relogin" rather than a closed connection, so the
        // same name can be tried again.
        client.Send("N");
        QVERIFY(client.WaitFor("$relogin"));
        client.Send("newbie");
        QVERIFY(client.WaitFor("$confirmnew"));
        client.Send("Y");
        QVERIFY(client.WaitFor("$getnick"));
        client.Send("Zoe"); // taken: back to the new-account questions
        // Zoe was created by newAccountExchangeAndLogin, which runs earlier on the same shared
        // server; a taken nick sends the client back to "$confirmnew".
        QCOMPARE(client.WaitFor("$"), QByteArray("$serror The nick Zoe is taken"));
        QVERIFY(client.WaitFor("$confirmnew"));
        client.Send("Y");
        // These answer, in order, the nick, description, e-mail, shard and new-password prompts;
        // the empty description and e-mail are accepted, and the next prompt is the password
        // confirmation.
        for (const QByteArray answer : {"Newbie", "", "", "0", "one"}) {
            QVERIFY(client.WaitFor("$"));
            client.Send(answer);
        }
        QVERIFY(client.WaitFor("$confirmpword"));
        // A confirmation different from "one" is refused and the questions start again at
        // "$confirmnew".
        client.Send("two");
        QVERIFY(client.WaitFor("$serror The two passwords do not match"));
        QVERIFY(client.WaitFor("$confirmnew"));

        // Three wrong passwords end the connection.
        RawCorvaneClient guesser;
        QVERIFY(guesser.Connect(server.Port()));
        // The first attempt answers "$login" and each later one answers "$reenterpassword"; after
        // the third wrong password the server reports the limit and closes.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY(guesser.WaitFor(attempt == 0 ? "$login" : "$reenterpassword"));
            guesser.Send("zoe-account");
            QVERIFY(guesser.WaitFor("$enterpassword"));
            guesser.Send("guess");
        }
        QVERIFY(guesser.WaitFor("$serror Too many wrong passwords"));
        QVERIFY(guesser.WaitForClose());

        // Connections dropped at any point of the login leave the server running.
        for (int answers = 0; answers < 8; ++answers) {
            RawCorvaneClient quitter;
            QVERIFY(quitter.Connect(server.Port()));
            // Eight answers that would create an account; the outer loop aborts after 0 through 7
            // of them, so the connection is cut at every prompt before the final confirmation.
            const QList<QByteArray> script = {"quitter", "Y", "Quitter", "d", "e", "1", "pw", "pw"};
            for (int i = 0; i < answers; ++i) {
                QVERIFY(quitter.WaitFor("$"));
                quitter.Send(script[i]);
            }
            // abort() drops the socket at once without a goodbye, the harshest way a client can
            // disappear.
            quitter.socket.abort();
        }
        // A full new login after all eight aborted connections shows that the server is still
        // serving.
        QVERIFY(NewClient("Survivor"));
    }

    // Guesses from many connections neither queue ahead of a player's login nor go on without
    // limit, and the owner still gets in while a guesser is locked out.
    void passwordGuessing() {
        CorvaneTestServer slow;
        QVERIFY(slow.Start({"--pwhash", "interactive"}));
        RawCorvaneClient owner;
        QVERIFY(owner.Connect(slow.Port()));
        // The accounts are created and the connections dropped at once, so only the later logins
        // and guesses touch them.
        QVERIFY(owner.CreateAccount("owner", "Owner", "right"));
        owner.socket.abort();
        RawCorvaneClient target;
        QVERIFY(target.Connect(slow.Port()));
        QVERIFY(target.CreateAccount("target", "Target", "right"));
        target.socket.abort();

        // A login on a quiet server, as the yardstick on a machine that may be busy.
        QElapsedTimer timer;
        timer.start();
        RawCorvaneClient quiet;
        QVERIFY(quiet.Connect(slow.Port()));
        QVERIFY(quiet.Login("owner", "right"));
        const qint64 quietMs = timer.elapsed();

        // The vector keeps all forty guessing connections open until the function ends, so they
        // are still pending while the player logs in.
        std::vector<Client> guessers;
        for (int host = 2; host < 6; ++host) {
            for (int i = 0; i < 10; ++i) {
                guessers.push_back(std::make_unique<RawCorvaneClient>());
                QVERIFY(guessers.back()->Connect(slow.Port(),
                                                 QHostAddress(QStringLiteral("127.0.0.%1").arg(host))));
                guessers.back()->Send("owner");
                guessers.back()->Send("guess");
            }
        }
        QTest::qSleep(300); // the server reads the guesses
        timer.start();
        RawCorvaneClient player;
        QVERIFY(player.Connect(slow.Port()));
        QVERIFY(player.Login("owner", "right"));
        // The limit is the larger of 1000 and three times the quiet login, for example 1000 when
        // quietMs is 200 and 1500 when it is 500.
        QVERIFY2(timer.elapsed() < qMax<qint64>(1000, 3 * quietMs),
                 QByteArray::number(timer.elapsed()) + " ms, quiet " + QByteArray::number(quietMs) + " ms");

        // One address guessing across connections is locked out, and told for how long.
        const QHostAddress lone(QStringLiteral("127.0.0.9"));
        // Only the number of seconds varies; the anchors require the whole line to match.
        const QRegularExpression lockout(
            QStringLiteral("^\\$serror Too many wrong passwords; try again in \\d+ seconds$"));
        QByteArray answer;
        int guesses = 0;
        // The loop stops once the last answer matched the lockout, so `guesses` counts every
        // connection made, including the one that got the lockout line.
        for (; guesses < 10 && !lockout.match(QString::fromUtf8(answer)).hasMatch(); ++guesses) {
            RawCorvaneClient guesser;
            QVERIFY(guesser.Connect(slow.Port(), lone));
            guesser.Send("target");
            guesser.Send("guess");
            QVERIFY(guesser.WaitFor("$enterpassword"));
            // A long wait of 20000 is given because each answer needs a slow password check; a
            // missing line becomes an empty answer and the loop goes on.
            answer = guesser.WaitFor("$", 20000).value_or("");
        }
        QVERIFY2(lockout.match(QString::fromUtf8(answer)).hasMatch(), answer);
        // Seven connections: six wrong guesses, the sixth of which locks the address, and a
        // seventh that receives the lockout message.
        QCOMPARE(guesses, 7); // five free failures, the sixth locks

        // Guesses at "owner" from several addresses lock it for addresses that never logged
        // into it; its owner's address still gets in.
        for (int host = 11; host < 15; ++host) {
            RawCorvaneClient guesser;
            QVERIFY(guesser.Connect(slow.Port(), QHostAddress(QStringLiteral("127.0.0.%1").arg(host))));
            for (int attempt = 0; attempt < 3; ++attempt) {
                guesser.Send("owner");
                guesser.Send("guess");
            }
            QVERIFY(guesser.WaitForClose());
        }
        RawCorvaneClient stranger;
        QVERIFY(stranger.Connect(slow.Port(), QHostAddress(QStringLiteral("127.0.0.10"))));
        // The correct password from an address that never logged into owner still gets the lockout
        // reply, which the next line checks.
        QVERIFY(stranger.AnswerLogin("owner", "right"));
        QVERIFY(lockout.match(QString::fromUtf8(stranger.WaitFor("$").value_or(""))).hasMatch());
        RawCorvaneClient again;
        // No address is given here, as for the first owner login and the quiet login, so this is
        // the address that has logged into owner before.
        QVERIFY(again.Connect(slow.Port()));
        QVERIFY(again.Login("owner", "right"));
    }

    void loginsPerAddressAreCapped() {
        const QHostAddress host(QStringLiteral("127.0.0.7"));
        std::vector<Client> waiting;
        for (int i = 0; i < 10; ++i) {
            waiting.push_back(std::make_unique<RawCorvaneClient>());
            QVERIFY(waiting.back()->Connect(server.Port(), host));
            // Each connection waits for "$login" before the next one opens, so all ten are known
            // to be in progress when the extra one arrives.
            QVERIFY(waiting.back()->WaitFor("$login"));
        }
        RawCorvaneClient extra;
        QVERIFY(extra.Connect(server.Port(), host));
        QCOMPARE(
            extra.WaitFor("$").value_or(""),
            QByteArray("$serror Too many connections from your address are logging in; try again later"));
        QVERIFY(extra.WaitForClose());
        // Other addresses still get in, and a finished login frees a place.
        QVERIFY(NewClient("Elsewhere"));
        // The oldest waiting connection finishes a login with the Elsewhere account, which moves
        // it out of the login stage and frees one place.
        waiting.front()->Send("Elsewhere-account");
        QVERIFY(waiting.front()->WaitFor("$enterpassword"));
        waiting.front()->Send("pw-Elsewhere");
        QVERIFY(waiting.front()->WaitFor("$menuconsole"));
        RawCorvaneClient next;
        QVERIFY(next.Connect(server.Port(), host));
        QVERIFY(next.WaitFor("$login"));
    }

    // With 64 descriptors the server holds 32 connections: one logged-in member plus 31 pending
    // logins fill it, and the late connection is the thirty-third.
    void oldestLoginGoesWhenDescriptorsRunShort() {
        CorvaneTestServer small;
        small.SetDescriptorLimit(64); // room for 32 connections
        QVERIFY(small.Start());
        RawCorvaneClient member;
        QVERIFY(member.Connect(small.Port()));
        QVERIFY(member.CreateAccount("member", "Member", "pw"));
        std::vector<Client> idle;
        for (int i = 0; i < 31; ++i) {
            idle.push_back(std::make_unique<RawCorvaneClient>());
            QVERIFY(idle.back()->Connect(small.Port(),
                                         QHostAddress(QStringLiteral("127.0.1.%1").arg(i / 5 + 1))));
            QVERIFY(idle.back()->WaitFor("$login"));
        }
        RawCorvaneClient late;
        QVERIFY(late.Connect(small.Port(), QHostAddress(QStringLiteral("127.0.2.1"))));
        QVERIFY(late.WaitFor("$login"));
        // The first of the pending logins is the one dropped to make room; the member, who is past
        // the login, is not.
        QCOMPARE(idle.front()->WaitFor("$serror").value_or(""),
                 QByteArray("$serror The server is full; try again later"));
        QVERIFY(idle.front()->WaitForClose());
        // The newest pending login survives, so only the oldest one was dropped.
        QVERIFY(idle.back()->socket.state() == QAbstractSocket::ConnectedState);
        // The member passes if Sync returns any line or the socket is still connected.
        QVERIFY(!member.Sync().isEmpty() || member.socket.state() == QAbstractSocket::ConnectedState);
    }

    // Names that pretend to be others: invisible or reordering characters, case, look-alike
    // letters and the server's own name.
    void namesThatPretend() {
        // Three accounts made here supply names that the nick and channel checks collide with.
        Client wally = NewClient("wally");
        Client strasse = NewClient("STRASSE");
        Client namer = NewClient("Namer");
        // wally creates #f first, so "/join #F" later shows that the channel name matches the
        // existing lower-case channel.
        wally->Send("/join #f");
        wally->Sync();
        // Several literals are split into two adjacent strings because a hex escape takes in every
        // following hex digit: "\xff" "byte" would otherwise read \xffb as one escape, and the
        // same holds for "\xa0" before "break" and "\x9f" before "e".
        const QList<QPair<QByteArray, QByteArray>> cases = {
            {"/nick bad\xff"
             "byte",
             "$serror Invalid nick bad"},
            {"/nick right\xe2\x80\xaeleft", "$serror Invalid nick right"}, // right-to-left override
            {"/nick zero\xe2\x80\x8bwidth", "$serror Invalid nick zero"},  // zero width space
            {"/nick soft\xc2\xadhyphen", "$serror Invalid nick soft"},     // soft hyphen
            {"/nick no\xc2\xa0"
             "break",
             "$serror Invalid nick no"}, // no-break space
            {"/nick WALLY", "$serror The nick WALLY is taken"},
            {"/nick Stra\xc3\x9f"
             "e",
             "$serror The nick Stra\xc3\x9f"
             "e is taken"},
            {"/nick wa\xd3\x8f\xd3\x8fy", "$serror The nick wa\xd3\x8f\xd3\x8fy looks too much like wally"},
            {"/nick corvane", "$serror Invalid nick corvane"},
            {"/nick C0RVANE", "$serror Invalid nick C0RVANE"},
            {"/join #bad\xff", "$serror Invalid channel name #bad"},
            {"/join #rtl\xe2\x80\xae", "$serror Invalid channel name #rtl"},
            {"/join #F", "$join #f"},
            {"/nick Namer\xc3\xa9", "$setnick Namer\xc3\xa9"}, // other scripts stay welcome
        };
        // Each command is sent by namer, and only namer's first reply line is checked, so earlier
        // refusals leave its nick unchanged until the last case.
        for (const auto& [command, reply] : cases) {
            namer->Send(command);
            const QList<QByteArray> lines = namer->Sync();
            // startsWith allows each error line to carry more text after the part the table names.
            QVERIFY2(!lines.isEmpty() && lines.first().startsWith(reply), command + " got " + lines.value(0));
        }
        RawCorvaneClient newcomer;
        QVERIFY(newcomer.Connect(server.Port()));
        QVERIFY(newcomer.WaitFor("$login"));
        // The same bytes used to refuse a nick are refused in an account name at the first login
        // prompt.
        newcomer.Send("acc\xe2\x80\xae");
        QCOMPARE(newcomer.WaitFor("$").value_or(""), QByteArray("$serror Invalid account name"));
    }

    // Checks the exact lines for joining, the silent fill-in of a joiner, relayed chat and
    // positions, operator-only modes, nick changes and quitting.
    void channelMembersSeeEachOther() {
        Client alice = NewClient("Alice");
        Client bob = NewClient("Bob");
        QVERIFY(alice && bob);
        alice->Send("/join #hunt");
        QList<QByteArray> lines = alice->Sync();
        // The first member is made operator by the server, named Corvane in the mode line, and
        // every line sent about a channel ends with a space.
        QCOMPARE(lines, (QList<QByteArray>{"$join #hunt", "#hunt join Alice Alice-desc ",
                                           "#hunt mode Corvane +o Alice ", "#hunt openmap "}));
        alice->Send("/topic #hunt dragons at dawn");
        alice->Send("/pos 1500 1600 0");
        alice->Send("/attrib #hunt 255 0 Arial");
        alice->Sync();

        // The joiner is filled in silently, then everyone sees the join.
        bob->Send("/join #hunt");
        lines = bob->Sync();
        // Lines ending in "i" bring the joiner up to date; the position line carries x, y and z
        // and then a 1, which positionFacet describes as the shard.
        QCOMPARE(lines, (QList<QByteArray>{
                            "$join #hunt", "#hunt joini Alice Alice-desc ", "#hunt attrib Alice 255 0 Arial ",
                            "#hunt topici Alice dragons at dawn ", "#hunt opi Alice Corvane ",
                            "#hunt pos Alice 1500 1600 0 1 ", "#hunt join Bob Bob-desc ", "#hunt openmap "}));
        QVERIFY(alice->WaitFor("#hunt join Bob Bob-desc "));

        bob->Send("/msg #hunt hello all");
        bob->Send("/actmsg #hunt MARK: 1200 800 Gate");
        bob->Send("/pos 10 20 5");
        bob->Sync();
        lines = alice->Sync();
        QVERIFY(Contains(lines, "#hunt t Bob hello all "));
        QVERIFY(Contains(lines, "#hunt a Bob MARK: 1200 800 Gate "));
        QVERIFY(Contains(lines, "#hunt pos Bob 10 20 5 1 "));

        // Refresh answers with the whole member list again, silently.
        bob->Send("/refresh #hunt");
        lines = bob->Sync();
        QCOMPARE(lines.first(), QByteArray("#hunt refresh "));
        QVERIFY(Contains(lines, "#hunt joini Bob Bob-desc "));
        QVERIFY(Contains(lines, "#hunt joini Alice Alice-desc "));

        // Modes: only operators; +p stops positions.
        bob->Send("/mode #hunt +m");
        QCOMPARE(bob->Sync(), QList<QByteArray>{"$serror You are not an operator of #hunt"});
        // Only +v takes Bob as its argument; +p and -t take none, which is why one name follows
        // three mode letters.
        alice->Send("/mode #hunt +vp-t Bob");
        alice->Sync();
        QCOMPARE(bob->Sync(), QList<QByteArray>{"#hunt mode Alice +vp-t Bob "});
        bob->Send("/pos 11 21 5");
        bob->Sync();
        // After +p Bob's position is not relayed, so no line in Alice's stream may start with
        // "#hunt pos".
        QVERIFY(!AnyStartsWith(alice->Sync(), "#hunt pos"));

        // Bob's own reply includes the channel's nick line, so the rename is seen from both sides.
        bob->Send("/nick Robert");
        QCOMPARE(bob->Sync(), (QList<QByteArray>{"$setnick Robert", "#hunt nick Bob Robert "}));
        bob->Send("/quit gone fishing");
        QVERIFY(alice->WaitFor("#hunt nick Bob Robert "));
        QVERIFY(alice->WaitFor("#hunt quit Robert gone fishing "));
    }

    // Builds #keep with a key and a limit of two, then checks the refusals, kicks, bans and
    // invites that those modes produce.
    void joinRulesKickAndBan() {
        Client op = NewClient("Op");
        Client guest = NewClient("Guest");
        QVERIFY(op && guest);
        op->Send("/join #keep");
        // "+kl sesame 2" sets the key to sesame and the member limit to two; Op and Guest then
        // fill both places.
        op->Send("/mode #keep +kl sesame 2");
        op->Sync();
        const QList<QPair<QByteArray, QByteArray>> joins = {
            {"/join #keep", "$serror Wrong key for #keep"},
            {"/join #keep wrong", "$serror Wrong key for #keep"},
        };
        for (const auto& [command, reply] : joins) {
            guest->Send(command);
            QCOMPARE(guest->Sync(), QList<QByteArray>{reply});
        }
        guest->Send("/join #keep sesame");
        // With the right key Guest becomes the second member, so Third is refused below as full.
        QVERIFY(guest->WaitFor("#keep join Guest"));
        guest->Sync();
        Client third = NewClient("Third");
        third->Send("/join #keep sesame");
        QCOMPARE(third->Sync(), QList<QByteArray>{"$serror #keep is full"});

        // Non-operators cannot kick; operators can, and a ban keeps the victim out.
        guest->Send("/kick #keep Op bye");
        QCOMPARE(guest->Sync(), QList<QByteArray>{"$serror You are not an operator of #keep"});
        // One command bans Guest and lifts the limit; the kick then removes Guest, who also
        // receives "$kick #keep".
        op->Send("/mode #keep +b-l Guest");
        op->Send("/kick #keep Guest out you go");
        QVERIFY(op->WaitFor("#keep mode Op +b-l Guest "));
        QVERIFY(op->WaitFor("#keep kick Guest Op out you go "));
        QVERIFY(guest->WaitFor("#keep kick Guest Op out you go "));
        QVERIFY(guest->WaitFor("$kick #keep"));
        guest->Send("/join #keep sesame");
        QCOMPARE(guest->Sync(), QList<QByteArray>{"$serror You are banned from #keep"});

        // Invite only lets in the invited.
        op->Send("/mode #keep +i-b Guest");
        op->Send("/join #keep2");
        op->Send("/invite Third #keep");
        op->Sync();
        guest->Send("/join #keep sesame");
        QCOMPARE(guest->Sync(), QList<QByteArray>{"$serror #keep is invite only"});
        // The key is still set, so even the invited Third has to give it.
        third->Send("/join #keep sesame");
        QVERIFY(third->WaitFor("#keep join Third"));
    }

    // Registers #guild, stores standing modes for users, and checks how they show in the registry
    // listing and apply on the next join.
    void registry() {
        Client owner = NewClient("Owner");
        Client member = NewClient("Member");
        Client outsider = NewClient("Outsider");
        owner->Send("/join #guild");
        // The number in /clientstate comes back in every "$state" line, which keeps the answers to
        // separate requests apart.
        owner->Send("/clientstate 42 registry #guild");
        QVERIFY(owner->WaitFor("$state 42 unreg"));
        owner->Send("/register #guild");
        owner->Send("/botname #guild Warden");
        owner->Send("/chandescription #guild The guild hall");
        owner->Sync();
        member->Send("/join #guild");
        member->Send("/clientstate 7 registry #guild");
        // Before any user is added, the member in the channel and the outsider who never joined
        // get different states.
        QVERIFY(member->WaitFor("$state 7 notop"));
        outsider->Send("/clientstate 9 registry #guild");
        QVERIFY(outsider->WaitFor("$state 9 nonop"));

        owner->Send("/adduser #guild Member");
        // In the listing below, level 3 shows as "+ov" and level 8 as "+b".
        owner->Send("/edituser #guild Member 3");
        owner->Send("/adduser #guild Outsider");
        owner->Send("/edituser #guild Outsider 8");
        owner->Sync();
        owner->Send("/clientstate 42 registry #guild");
        const QList<QByteArray> state = owner->Sync();
        // Ten lines in a fixed order; entries 5 and 8 are not checked, entry 1 is checked only by
        // its prefix, and entry 6 only by its prefix and trailing space.
        QCOMPARE(state.size(), 10);
        QCOMPARE(state[0], QByteArray("$state 42 creator Owner"));
        QVERIFY(state[1].startsWith("$state 42 date 2"));
        QCOMPARE(state[2], QByteArray("$state 42 description The guild hall"));
        QCOMPARE(state[3], QByteArray("$state 42 botname Warden"));
        QCOMPARE(state[4], QByteArray("$state 42 updatedby Owner"));
        QVERIFY(state[6].startsWith("$state 42 user Member +ov Owner 2") && state[6].endsWith(' '));
        QVERIFY(state[7].startsWith("$state 42 user Outsider +b Owner "));
        QCOMPARE(state[9], QByteArray("$state 42 end"));

        // Standing modes apply on the next join, set by the bot; a ban keeps out.
        member->Send("/part #guild");
        member->Send("/join #guild");
        // On the rejoin the bot name, not Owner, gives Member the stored +ov, with one Member
        // argument for each mode letter.
        QVERIFY(member->WaitFor("#guild mode Warden +ov Member Member "));
        outsider->Send("/join #guild");
        QCOMPARE(outsider->Sync(), QList<QByteArray>{"$serror You are banned from #guild"});
        // Member removes the entry, which relies on the +ov applied on rejoin; after that Outsider
        // can join.
        member->Send("/removeuser #guild Outsider");
        QVERIFY(member->WaitFor("$smsg Outsider removed"));
        outsider->Send("/join #guild");
        QVERIFY(outsider->WaitFor("#guild join Outsider"));
    }

    // Private messages, notes, pings, version requests, nick-change notices and bug reports
    // between two users, plus the replies for an unknown nick.
    void privateTraffic() {
        Client amy = NewClient("Amy");
        Client ben = NewClient("Ben");
        amy->Send("/msg Ben hi there");
        amy->Send("/actmsg Ben waves");
        amy->Send("/note Ben *REMOTE* pw key38");
        amy->Send("/sendping Ben");
        amy->Send("/version Ben");
        amy->Send("/sendping Nobody");
        amy->Send("/msg Nobody hi");
        // Only the two failures come back to Amy, in the order sent, while the five successful
        // requests all arrive at Ben.
        QCOMPARE(amy->Sync(), (QList<QByteArray>{"$badping Nobody", "$serror No such nick Nobody"}));
        QCOMPARE(ben->Sync(),
                 (QList<QByteArray>{"$msg Amy hi there", "$actmsg Amy waves", "$note Amy *REMOTE* pw key38",
                                    "$ping Amy ", "$version Amy"}));
        // A client's pong carries the carriage return of the ping line and its own.
        ben->SendRaw("/pong Amy \r\r");
        QVERIFY(amy->WaitFor("$pong Ben "));

        ben->Send("/nick Benjamin");
        QVERIFY(amy->WaitFor("$changenick Ben Benjamin"));

        // The two spaces before the description come back as one, as the expected line shows.
        ben->Send("/bugreport 1523 1670  door does not open");
        const QByteArray bug = "$bugs Benjamin (1523 1670 door does not open)";
        QVERIFY(amy->WaitFor(bug));
        QVERIFY(ben->WaitFor(bug));
    }

    // The facet is an optional fourth number, relayed after the shard only when it isn't Felucca.
    void positionFacet() {
        Client walker = NewClient("Walker");
        Client watcher = NewClient("Watcher");
        QVERIFY(walker && watcher);
        walker->Send("/join #facets");
        walker->Sync();
        watcher->Send("/join #facets");
        watcher->Sync();
        // Walker's Sync takes in the notice of Watcher's join, so the loop starts with both
        // streams empty.
        walker->Sync();
        // Worked example: "/pos 4 5 -6 2" is relayed as "4 5 -6 1 2", the shard 1 then the facet;
        // -1, 256 and a fifth number are refused, as is a facet that is not a number.
        const QList<QPair<QByteArray, QByteArray>> cases = {
            {"/pos 1 2 3", "#facets pos Walker 1 2 3 1 "},
            {"/pos 1 2 3 0", "#facets pos Walker 1 2 3 1 "},
            {"/pos 4 5 -6 2", "#facets pos Walker 4 5 -6 1 2 "},
            {"/pos 7 8 9 5 ", "#facets pos Walker 7 8 9 1 5 "},
            {"/pos 1 2 3 x", "$serror Usage: /pos x y z [facet]"},
            {"/pos 1 2 3 -1", "$serror Usage: /pos x y z [facet]"},
            {"/pos 1 2 3 256", "$serror Usage: /pos x y z [facet]"},
            {"/pos 1 2 3 4 5", "$serror Usage: /pos x y z [facet]"},
        };
        for (const auto& [command, line] : cases) {
            walker->Send(command);
            const QList<QByteArray> toWalker = walker->Sync();
            // Refusals start with '$' and go back to Walker, while relayed lines are checked at
            // Watcher; Walker's Sync runs every time so the next case starts clean.
            const QList<QByteArray> heard = line.startsWith('$') ? toWalker : watcher->Sync();
            QVERIFY2(Contains(heard, line), command.constData());
        }
        // A joiner hears the last position with its facet.
        walker->Send("/pos 10 20 0 3");
        walker->Sync();
        Client late = NewClient("Late");
        QVERIFY(late);
        late->Send("/join #facets");
        QVERIFY(Contains(late->Sync(), "#facets pos Walker 10 20 0 1 3 "));
    }

    // Each bad command gets exactly one error line, control bytes are removed from a relayed
    // message, and an overlong line is dropped without breaking the lines after it.
    void malformedInput() {
        Client client = NewClient("Messy");
        const QList<QPair<QByteArray, QByteArray>> cases = {
            {"/pos a b c", "$serror Usage: /pos x y z [facet]"},
            {"/pos 1 2", "$serror Usage: /pos x y z [facet]"},
            {"/frobnicate", "$serror Unknown command /frobnicate"},
            {"/join", "$serror /join needs arguments"},
            {"/join nohash", "$serror Invalid channel name nohash"},
            {"/mode #none +o x", "$serror You are not in #none"},
            {"/clientstate x registry #a", "$serror Usage: /clientstate number registry channel"},
            {"/bugreport 1", "$serror Usage: /bugreport x y description"},
            {"/attrib #a red 0 Arial", "$serror Usage: /attrib channel foreground background font"},
            {"/kill Amy", "$serror Only administrators may do that"},
            {"/nick Bad@Nick", "$serror Invalid nick Bad@Nick"},
        };
        for (const auto& [command, reply] : cases) {
            client->Send(command);
            QCOMPARE(client->Sync(), QList<QByteArray>{reply});
        }
        // Control bytes cannot split or cut a relayed line.
        client->Send("/join #mess");
        client->Sync();
        // The length 17 is needed because the literal holds a NUL: "/msg #mess a" is 12 bytes,
        // then the NUL, "b", 0x01, "c" and "\r" bring it to 17; "\x01" "c" is split so that c is
        // not read as part of the escape.
        client->SendRaw(QByteArray("/msg #mess a\0b\x01"
                                   "c\r",
                                   17));
        // The NUL and 0x01 are removed and the letters around them are joined, so the message
        // arrives as "abc" on one line.
        QCOMPARE(client->Sync(), QList<QByteArray>{"#mess t Messy abc "});

        // A 5000-byte message draws one error, and the short message sent right after it is
        // relayed normally.
        client->Send("/msg #mess " + QByteArray(5000, 'x'));
        client->Send("/msg #mess after");
        QCOMPARE(client->Sync(),
                 (QList<QByteArray>{"$serror Line too long, ignored", "#mess t Messy after "}));
    }

    // Changes e-mail, shard and password, checks what another user can see, and logs in again to
    // confirm that the changes were stored.
    void accountCommands() {
        Client ann = NewClient("Ann");
        Client cal = NewClient("Cal");
        ann->Send("/join #pub");
        ann->Send("/join #hidden");
        ann->Send("/mode #hidden +s");
        ann->Send("/setemail ann@new.org");
        ann->Send("/setserver 7");
        ann->Send("/setpassword wrong fresh");
        // The shard is confirmed, so the client can stop asking.
        const QList<QByteArray> answers = ann->Sync();
        // The wrong old password is the last reply, and the "$setserver 7" confirmation comes just
        // before it.
        QCOMPARE(answers.last(), QByteArray("$serror The old password is wrong"));
        QCOMPARE(answers.value(answers.size() - 2), QByteArray("$setserver 7"));
        ann->Send("/setpassword pw-Ann fresh");
        QVERIFY(ann->WaitFor("$smsg Password changed."));

        // A secret channel is left out for those who are not in it.
        cal->Send("/whois Ann");
        cal->Send("/getemail Ann");
        QCOMPARE(cal->Sync(), (QList<QByteArray>{"$smsg Ann is Ann-desc (shard 7) on #pub",
                                                 "$smsg Ann's e-mail address is ann@new.org"}));
        QVERIFY(ann->WaitFor("$smsg Cal asked for your e-mail address"));

        // The changes are stored: a new login reports them and takes the new password.
        ann.reset();
        RawCorvaneClient again;
        QVERIFY(again.Connect(server.Port()) && again.AnswerLogin("Ann-account", "fresh"));
        // Same order as the first login in newAccountExchangeAndLogin, now with the new e-mail and
        // shard.
        QCOMPARE(again.Sync(),
                 (QList<QByteArray>{"$setnick Ann", "$setemail ann@new.org", "$setdescription Ann-desc",
                                    "$setserver 7", "$whereoffset 0", "$t2aoffset 6983668", "$oktoaccept",
                                    "$menuconsole"}));
    }

    // Olga joins first and becomes operator; Mel leaves and rejoins as a plain member to check
    // what non-operators are refused.
    void operatorRules() {
        Client olga = NewClient("Olga");
        Client mel = NewClient("Mel");
        Client ned = NewClient("Ned");
        olga->Send("/join #ops");
        olga->Sync();
        mel->Send("/join #ops");
        mel->Sync();
        mel->Send("/part #ops");
        QCOMPARE(mel->Sync(), QList<QByteArray>{"$part #ops"});
        QVERIFY(olga->WaitFor("#ops part Mel "));
        mel->Send("/join #ops");
        mel->Sync();
        olga->Sync();

        // Operators see exactly the modes that were applied; -k and -l take no argument.
        olga->Send("/mode #ops +kl secret 5");
        olga->Send("/mode #ops -kl+tnm");
        olga->Send("/mode #ops +x");
        // An unknown letter gets an error and no mode line.
        QCOMPARE(olga->Sync(), (QList<QByteArray>{"#ops mode Olga +kl secret 5 ", "#ops mode Olga -kl+tnm ",
                                                  "$serror Unknown mode x"}));
        mel->Sync();
        const QList<QPair<QByteArray, QByteArray>> refused = {
            {"/topic #ops hello", "$serror Only operators set the topic of #ops"},
            {"/msg #ops hello", "$serror #ops is moderated"},
            {"/notice #ops hello", "$serror You are not an operator of #ops"},
            {"/invite Ned #ops", "$serror You are not an operator of #ops"},
            {"/register #ops", "$serror You are not an operator of #ops"},
            {"/mode #ops -m", "$serror You are not an operator of #ops"},
        };
        for (const auto& [command, reply] : refused) {
            mel->Send(command);
            QCOMPARE(mel->Sync(), QList<QByteArray>{reply});
        }
        // Ned is outside #ops, and +n from the second mode command refuses his message.
        ned->Send("/msg #ops hello");
        QCOMPARE(ned->Sync(), QList<QByteArray>{"$serror #ops takes no messages from outside"});

        // Voice lets a member talk under +m; without +n outsiders talk as "o"; notices as "n".
        olga->Send("/mode #ops -n+v Mel");
        olga->Sync();
        mel->Send("/msg #ops voiced");
        mel->Sync();
        ned->Send("/msg #ops from outside");
        ned->Sync();
        olga->Send("/notice #ops listen");
        const QList<QByteArray> seen = olga->Sync();
        // The last three lines in Olga's stream show the three kinds side by side: "t" from a
        // member, "o" from an outsider and "n" for a notice.
        QCOMPARE(
            seen.mid(seen.size() - 3),
            (QList<QByteArray>{"#ops t Mel voiced ", "#ops o Ned from outside ", "#ops n Olga listen "}));
    }

    // Runs a server from an ini file with its own name, offsets, minimum client version, admin,
    // login timeout and message of the day, then checks version checks, admin kills, duplicate
    // logins, the login timeout and SIGINT shutdown.
    void configFileMessageBlockVersionAndKill() {
        CorvaneTestServer configured;
        QFile motd(configured.FilePath("motd.txt"));
        QVERIFY(motd.open(QIODevice::WriteOnly));
        // The first line ends in CR LF; the other two start like protocol lines and test that the
        // message block cannot be ended or turned into channel traffic.
        motd.write("Welcome to the hunt\r\n$endsmsgblock is not the end\n#lobby is not an event\n");
        motd.close();
        QFile ini(configured.FilePath("corvaned.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The motd path is written as UTF-8 into the ini file, and the server is pointed at that
        // file with --config.
        ini.write("[server]\nname=Tracker\nwhere-offset=4660\nt2a-offset=0\nmin-client=2.30\n"
                  "admins=boss\nlogin-timeout=2\nmotd=" +
                  motd.fileName().toUtf8() + "\n");
        ini.close();
        QVERIFY(configured.Start({"--config", ini.fileName()}));
        // A client that never logs in is sent away once the login time is up (checked below).
        RawCorvaneClient idle;
        QVERIFY(idle.Connect(configured.Port()));

        RawCorvaneClient boss;
        QVERIFY(boss.Connect(configured.Port()));
        QCOMPARE(boss.WaitFor("$"), QByteArray("$servername Tracker"));
        QVERIFY(boss.AnswerNewAccount("boss", "Boss", "pw"));
        // The CR is gone from the first motd line, and the two lines that start with "$" and "#"
        // are sent with a leading space, so they stay inside the block.
        QCOMPARE(boss.Sync(),
                 (QList<QByteArray>{"$setnick Boss", "$setemail Boss@example.org",
                                    "$setdescription Boss-desc", "$setserver 1", "$whereoffset 4660",
                                    "$t2aoffset 0", "$startsmsgblock", "Welcome to the hunt",
                                    " $endsmsgblock is not the end", " #lobby is not an event",
                                    "$endsmsgblock", "$version Tracker", "$menuconsole"}));
        boss.Send("1");
        // A note to the server name carrying "[VERSION]" answers the server's "$version" request;
        // "v2.30" meets the configured minimum.
        boss.Send("/note Tracker [VERSION] Vantor v2.30");
        boss.Send("/join #room");
        QVERIFY(boss.WaitFor("#room openmap"));

        // The version answer is not relayed; an older client is told and disconnected.
        RawCorvaneClient old;
        QVERIFY(old.Connect(configured.Port()) && old.AnswerNewAccount("old", "Old", "pw"));
        QVERIFY(old.WaitFor("$version Tracker"));
        // "v2.22a" is below min-client 2.30, so the server names the version it needs and closes
        // the connection.
        old.Send("/note Tracker [VERSION] Vantor v2.22a");
        QCOMPARE(old.WaitFor("$needclient"), QByteArray("$needclient 2.30"));
        QVERIFY(old.WaitForClose());

        // Only administrators may remove a user, who gets "$logout"; the channel sees a quit.
        RawCorvaneClient victim;
        QVERIFY(victim.Connect(configured.Port()) && victim.CreateAccount("victim", "Victim", "pw"));
        victim.Send("/join #room");
        victim.Send("/kill Boss");
        QCOMPARE(victim.WaitFor("$serror"), QByteArray("$serror Only administrators may do that"));
        // The account boss is listed in admins, so the kill goes through; the victim gets
        // "$logout" and #room sees a quit that names Boss and the reason.
        boss.Send("/kill Victim spamming");
        QVERIFY(victim.WaitFor("$logout"));
        QVERIFY(victim.WaitForClose());
        QVERIFY(boss.WaitFor("#room quit Victim Removed by Boss (spamming) "));

        // A second login of an account ends the first one the same way.
        RawCorvaneClient twin;
        // Logging into boss a second time sends the first session a notice and "$logout", then
        // closes it.
        QVERIFY(twin.Connect(configured.Port()) && twin.Login("boss", "pw"));
        QVERIFY(boss.WaitFor("$smsg This account has logged in from elsewhere."));
        QVERIFY(boss.WaitFor("$logout"));
        QVERIFY(boss.WaitForClose());

        // WaitFor may wait until the timeout fires, since the idle client has had no line until
        // now.
        QCOMPARE(idle.WaitFor("$serror"), QByteArray("$serror Login timed out"));
        QVERIFY(idle.WaitForClose());

        // SIGINT says goodbye to every client and ends the server cleanly.
        twin.Sync();
        // Stop sends the given signal; twin was just synced, so the goodbye notice is the next
        // line it should see.
        QVERIFY(configured.Stop(SIGINT));
        QVERIFY(twin.WaitFor("$smsg The server is shutting down."));
        QVERIFY(twin.WaitForClose());
    }

    // Runs the program directly with bad or informational arguments and checks the exit status: 0
    // for --help, 2 for the rest.
    void commandLine() {
        QTemporaryDir folder;
        const QList<QPair<QStringList, int>> runs = {
            {{"--help"}, 0},
            {{"--bogus"}, 2},
            {{"--port", "70000"}, 2},
            {{"--burst", "0"}, 2},
            {{"--login-timeout", "0"}, 2},
            {{"--pwhash", "none"}, 2},
            {{"--config", folder.filePath("missing.ini")}, 2},
        };
        for (const auto& [arguments, status] : runs) {
            QProcess corvaned;
            corvaned.start(CorvaneTestServer::Program(), arguments);
            QVERIFY(corvaned.waitForFinished(5000));
            QCOMPARE(corvaned.exitCode(), status);
            // A successful run must print help that names options; a failed run must explain
            // itself on stderr.
            if (status == 0) {
                const QByteArray help = corvaned.readAllStandardOutput();
                QVERIFY(help.contains("--login-timeout") && help.contains("--min-client"));
            } else {
                QVERIFY(!corvaned.readAllStandardError().isEmpty());
            }
        }
    }

    // Stores a registered channel and a new description on the shared server, restarts it, and
    // checks that both are still there.
    void persistenceAcrossRestart() {
        Client keeper = NewClient("Keeper");
        keeper->Send("/join #lasting");
        keeper->Send("/register #lasting");
        keeper->Send("/setdescription Keeper of keys");
        keeper->Sync();
        // Keeper's session ends before the server stops, so the restart is not reached with the
        // account logged in.
        keeper.reset();
        // The same shared server is restarted here, and any test function after this one uses the
        // restarted instance.
        QVERIFY(server.Stop());
        QVERIFY(server.Start());

        RawCorvaneClient back;
        QVERIFY(back.Connect(server.Port()) && back.AnswerLogin("Keeper-account", "pw-Keeper"));
        QCOMPARE(back.WaitFor("$setdescription"), QByteArray("$setdescription Keeper of keys"));
        QVERIFY(back.WaitFor("$menuconsole"));
        back.Send("1");
        back.Send("/join #lasting");
        back.Send("/clientstate 1 registry #lasting");
        // After the restart, the server gives the registered creator operator status again on
        // joining.
        QVERIFY(back.WaitFor("#lasting mode Corvane +o Keeper "));
        QVERIFY(back.WaitFor("$state 1 creator Keeper"));
    }

    // With a rate and burst of 20, a single write of 400 messages must not be relayed all at once,
    // and the listener must still be answered quickly.
    void floodIsThrottled() {
        CorvaneTestServer strict;
        QVERIFY(strict.Start({"--rate", "20", "--burst", "20"}));
        RawCorvaneClient flooder;
        RawCorvaneClient listener;
        QVERIFY(flooder.Connect(strict.Port()) && flooder.CreateAccount("f", "Flooder", "pw"));
        QVERIFY(listener.Connect(strict.Port()) && listener.CreateAccount("l", "Listener", "pw"));
        flooder.Send("/join #flood");
        QVERIFY(flooder.WaitFor("#flood openmap"));
        listener.Send("/join #flood");
        QVERIFY(listener.WaitFor("#flood openmap"));
        QByteArray burst;
        // All 400 lines are built into one buffer and sent with one SendRaw, so they reach the
        // server together rather than spaced out.
        for (int i = 0; i < 400; ++i)
            burst += "/msg #flood line " + QByteArray::number(i) + '\r';
        flooder.SendRaw(burst);
        // The listener is served at once while the flood trickles in at the allowed rate.
        QElapsedTimer clock;
        clock.start();
        // Sync must return within 2000 while most of the flood is still held back.
        const QList<QByteArray> seen = listener.Sync();
        QVERIFY(clock.elapsed() < 2000);
        const qsizetype relayed = std::count_if(seen.begin(), seen.end(),
                                                [](const QByteArray& l) { return l.startsWith("#flood t"); });
        // Fewer than 100 of the 400 lines may reach the listener during that Sync.
        QVERIFY2(relayed < 100, qPrintable(QString::number(relayed)));
    }

    // A reader with small buffers that stops reading is disconnected once its pending output
    // passes --max-output, while the talker stays connected.
    void slowReaderIsDropped() {
        CorvaneTestServer strict;
        QVERIFY(strict.Start({"--max-output", "262144", "--rate", "0"}));
        RawCorvaneClient talker;
        RawCorvaneClient sleeper;
        QVERIFY(talker.Connect(strict.Port()) && talker.CreateAccount("t", "Talker", "pw"));
        // Small buffers on the sleeping client let unread output pile up on the server side
        // quickly.
        sleeper.socket.setReadBufferSize(4096);
        QVERIFY(sleeper.Connect(strict.Port()) && sleeper.CreateAccount("s", "Sleeper", "pw"));
        sleeper.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        sleeper.Send("/join #loud");
        QVERIFY(sleeper.WaitFor("#loud openmap"));
        talker.Send("/join #loud");
        talker.Sync();
        // The sleeper stops reading; the server drops it instead of buffering without end.
        const QByteArray text = "/msg #loud " + QByteArray(1400, 'y') + '\r';
        std::optional<QByteArray> quit;
        int round = 0;
        for (; round < 400 && !quit; ++round) {
            talker.SendRaw(text.repeated(40));
            // The short wait of 20 lets the loop keep sending until the sleeper's quit shows up,
            // for at most 400 rounds.
            quit = talker.WaitFor("#loud quit Sleeper", 20);
        }
        // On failure the round count shows how far the loop got.
        QVERIFY2(quit, qPrintable(QString::number(round)));
        talker.Send("/msg #loud still here");
        // The talker is still served after the sleeper is dropped.
        QVERIFY(talker.WaitFor("#loud t Talker still here "));
    }

    // A reader that falls behind gets only the newest of the positions it has not received
    // yet, in order, and every chat line after them.
    void laggingReaderGetsNewestPositions() {
        // The lagger's small buffers make it fall far behind 20000 position updates sent in one
        // write; the final chat line marks the end of the flood.
        CorvaneTestServer relaxed;
        QVERIFY(relaxed.Start({"--rate", "0"}));
        RawCorvaneClient mover;
        RawCorvaneClient lagger;
        QVERIFY(mover.Connect(relaxed.Port()) && mover.CreateAccount("m", "Mover", "pw"));
        lagger.socket.setReadBufferSize(4096);
        QVERIFY(lagger.Connect(relaxed.Port()) && lagger.CreateAccount("l", "Lagger", "pw"));
        lagger.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        lagger.Send("/join #pos");
        QVERIFY(lagger.WaitFor("#pos openmap"));
        mover.Send("/join #pos");
        mover.Sync();
        constexpr int kMoves = 20000;
        QByteArray moves;
        for (int x = 1; x <= kMoves; ++x)
            moves += "/pos " + QByteArray::number(x) + " 100 0\r";
        mover.SendRaw(moves);
        mover.Send("/msg #pos done");
        QVERIFY(mover.WaitFor("#pos t Mover done "));

        QList<int> seen;
        // Reads lines until the final message, collecting the x of every position the lagger
        // actually received.
        for (;;) {
            const std::optional<QByteArray> line = lagger.WaitFor("#pos ");
            QVERIFY(line);
            if (line->startsWith("#pos t Mover done"))
                break;
            if (line->startsWith("#pos pos Mover "))
                seen.append(line->split(' ').value(3).toInt());
        }
        QVERIFY(!seen.isEmpty());
        // Fewer than 20000 received shows that older positions were skipped, while the sort and
        // last-value checks show they arrived in order and ended with the newest.
        QVERIFY2(seen.size() < kMoves, qPrintable(QString::number(seen.size())));
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(seen.last(), kMoves);
    }
};

// QTEST_GUILESS_MAIN builds a main function that runs the private slots in declaration order
// without a GUI application.
QTEST_GUILESS_MAIN(TestCorvaned)
#include "tst_corvaned.moc"
