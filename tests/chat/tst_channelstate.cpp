/*
 * Drives a ChannelState with channel events written as text and checks four things: the lines it
 * shows (LineShown), the lines it sends through FakeLink, the calls it makes on FakeMaps, and the
 * labels and caption of its member list. init builds fresh fakes, settings, an empty profile file
 * and a new channel before every test. Feed hands events over one by one and then forces the
 * member sort, which the channel otherwise defers. Join adds members and then wipes everything
 * recorded, so the checks that follow see only the events under test.
 */
#include "ChatFakes.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/ColourMarks.h"
#include "common/ProfileStore.h"
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Events end with a space and the carriage return on the wire.
QByteArray Ev(const QByteArray& text) {
    // For example, Ev("part bob") gives "part bob \r". Rows that pass text without Ev, such as
    // "mode\r", check parsing when that trailing blank is absent.
    return text + " \r";
}
} // namespace

class TestChannelState : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakeLink link;
    FakeMaps maps;
    AppSettings settings;
    // The profile is rebuilt in init, over a file in the temporary folder, so Maps keys written by
    // one data row cannot reach the next.
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ChannelState> channel;
    // Every text carried by LineShown, in the order shown.
    QByteArrayList shown;

    // Without SortNow the labels would still be in arrival order, since sorting otherwise waits
    // for the end of the event-loop pass.
    void Feed(const QByteArrayList& events) {
        for (const QByteArray& event : events)
            channel->HandleChannelEvent(event);
        channel->MemberList()->SortNow();
    }
    // Each "joini" line carries the text "desc" as its description. Clearing the recorded output
    // afterwards means the checks that follow start from empty lists.
    void Join(const QByteArrayList& nicks) {
        for (const QByteArray& nick : nicks)
            channel->HandleChannelEvent(Ev("joini " + nick + " desc"));
        channel->MemberList()->SortNow();
        shown.clear();
        link.sent.clear();
        maps.calls.clear();
    }

private slots:
    // Qt Test runs init before every test function and every data row. Assigning
    // default-constructed fakes also drops their recorded lists. The old channel is destroyed when
    // the new one replaces it, and the model tester goes with it because the channel is its
    // parent. The tester makes any breach of the item-model rules fail the running test.
    void init() {
        link = FakeLink();
        maps = FakeMaps();
        settings = AppSettings();
        profile = std::make_unique<ProfileStore>(dir.filePath("Vantor.ini"));
        // Deleting the file makes every test start with no stored profile keys.
        QFile::remove(profile->Path());
        channel = std::make_unique<ChannelState>(
            "#chan", ChannelServices{&link, &maps, &maps, &link, &maps, &settings, profile.get()});
        new QAbstractItemModelTester(channel->MemberList(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, channel.get());
        shown.clear();
        connect(channel.get(), &ChannelState::LineShown, this,
                [this](const QByteArray& l) { shown.append(l); });
    }

    // Columns are the events, the lines shown, the caption, the lines sent and the final labels,
    // where '@', '+' and '*' mark op, voice and +w. Shown mode lines put two blanks between the
    // mode letters and their arguments.
    void modes_data() {
        QTest::addColumn<QByteArrayList>("events");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<QByteArrayList>("sent");
        QTest::addColumn<QByteArrayList>("labels");
        const QByteArray mode = Colour(8) + "MODE: " + Colour(1);
        const QByteArrayList plain{"alice", "bob", "carol"};
        // The silent modei gives carol a voice; the shown mode then ops bob and takes carol's
        // voice away, so "@bob" sorts ahead of the plain nicks.
        QTest::newRow("+o-v") << QByteArrayList{Ev("modei x +v carol"), Ev("mode alice +o-v bob carol")}
                              << QByteArrayList{mode + "alice sets mode +o-v  bob carol"}
                              << QByteArray("#chan ") << QByteArrayList{}
                              << QByteArrayList{"@bob", "alice", "carol"};
        QTest::newRow("+kl") << QByteArrayList{Ev("mode alice +kl secret 25")}
                             << QByteArrayList{mode + "alice sets mode +kl  secret 25"}
                             << QByteArray("#chan [+kl secret 25]") << QByteArrayList{} << plain;
        // A limit of 0 adds no bracket to the caption.
        QTest::newRow("+l 0") << QByteArrayList{Ev("mode alice +l 0")}
                              << QByteArrayList{mode + "alice sets mode +l  0"} << QByteArray("#chan ")
                              << QByteArrayList{} << plain;
        // Removing the key clears "[+k pw]" from the caption, and +w marks bob with '*'.
        QTest::newRow("-k") << QByteArrayList{Ev("modei a +k pw"), Ev("mode a -k+w bob")}
                            << QByteArrayList{mode + "a sets mode -k+w  bob"} << QByteArray("#chan ")
                            << QByteArrayList{} << QByteArrayList{"alice", "bob*", "carol"};
        // zed is not in the list, so its +o is dropped from the shown line and a refresh is asked
        // for, while bob still gets his voice.
        QTest::newRow("unknown member")
            << QByteArrayList{Ev("mode alice +ov zed bob")}
            << QByteArrayList{mode + "alice sets mode +v  bob"} << QByteArray("#chan ")
            << QByteArrayList{"/refresh #chan"} << QByteArrayList{"alice", "bob+", "carol"};
        // Only this row expects "#chan" with no trailing blank, the value the caption keeps when
        // the modes test falls back to Caption().
        QTest::newRow("mode alone") << QByteArrayList{"mode\r"}
                                    << QByteArrayList{"Client Error: Illegal Mode received"}
                                    << QByteArray("#chan") << QByteArrayList{} << plain;
        QTest::newRow("setter only") << QByteArrayList{Ev("mode x")} << QByteArrayList{mode + "x sets mode  "}
                                     << QByteArray("#chan ") << QByteArrayList{} << plain;
        // Nothing is shown, only +m reaches the caption, and -b leaves no trace in it.
        QTest::newRow("silent") << QByteArrayList{Ev("modei alice +m-b+o alice")} << QByteArrayList{}
                                << QByteArray("#chan [+m]") << QByteArrayList{}
                                << QByteArrayList{"@alice", "bob", "carol"};
        QTest::newRow("+tl and topic")
            << QByteArrayList{Ev("modei a +tl 10"), Ev("topici a hunt")} << QByteArrayList{}
            << QByteArray("#chan [+tl  10] Topic: hunt") << QByteArrayList{} << plain;
        // A topic of one letter adds nothing to the caption.
        QTest::newRow("one-letter topic") << QByteArrayList{Ev("topici a h")} << QByteArrayList{}
                                          << QByteArray("#chan ") << QByteArrayList{} << plain;
        // Letters set in the order s p t n i m k come out as "mintkps", so the caption uses its
        // own fixed order.
        QTest::newRow("all letters in caption order")
            << QByteArrayList{Ev("modei a +sptnimk key")} << QByteArrayList{}
            << QByteArray("#chan [+mintkps key]") << QByteArrayList{} << plain;
    }
    // Join runs first, so every row starts from the three plain members. The lambda keeps only the
    // last caption emitted, and Caption() is read when none was emitted.
    void modes() {
        QFETCH(QByteArrayList, events);
        Join({"alice", "bob", "carol"});
        QByteArray caption;
        connect(channel.get(), &ChannelState::CaptionChanged, this,
                [&](const QByteArray& c) { caption = c; });
        Feed(events);
        QTEST(shown, "lines");
        QTEST(caption.isEmpty() ? channel->Caption() : caption, "caption");
        QTEST(link.sent, "sent");
        QTEST(channel->MemberList()->Labels(), "labels");
    }

    // The first openmap opens the map and sends an overlay titled "*chan" with empty text. Once +p
    // is set, the maps are closed and a second openmap neither opens a map nor raises MapCounter;
    // mid(2) skips the two calls from before.
    void privateModeClosesMapsAndBlocksOpening() {
        Feed({Ev("openmap")});
        QCOMPARE(maps.calls, (QByteArrayList{"open #chan", "overlay *chan "}));
        QCOMPARE(channel->MapCounter(), 1);
        Feed({Ev("modei a +p"), Ev("openmap")});
        QCOMPARE(maps.calls.mid(2), QByteArrayList{"close #chan"});
        QCOMPARE(channel->MapCounter(), 1);
    }

    // Without the Maps keys the attrib line uses 16777215 for the foreground, 0 for the background
    // and Comic Sans MS as the font. An empty PlayerFont value falls back to that font.
    void ownJoinSendsAttrib_data() {
        QTest::addColumn<QByteArrayList>("keys");
        QTest::addColumn<QByteArray>("attrib");
        QTest::newRow("no keys") << QByteArrayList{} << QByteArray("/attrib #chan 16777215 0 Comic Sans MS");
        QTest::newRow("all keys") << QByteArrayList{"PlayerFGColor=255", "PlayerBGColor=65280",
                                                    "PlayerFont=Arial"}
                                  << QByteArray("/attrib #chan 255 65280 Arial");
        QTest::newRow("empty font") << QByteArrayList{"PlayerFont=", "PlayerBGColor=7"}
                                    << QByteArray("/attrib #chan 16777215 7 Comic Sans MS");
    }
    // "PlayerFont=" splits into two parts, the second empty, so parts[1] always exists for these
    // rows.
    void ownJoinSendsAttrib() {
        QFETCH(QByteArrayList, keys);
        for (const QByteArray& key : keys) {
            const QList<QByteArray> parts = key.split('=');
            profile->WriteString("Maps", QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]));
        }
        // bob's join sends nothing. The join of "me", FakeLink's nick, sends the single attrib
        // line, asks for one position report and marks that record as own and tracked.
        Feed({Ev("join bob x"), Ev("join me hunter")});
        QTEST(link.sent.value(0), "attrib");
        QCOMPARE(link.sent.size(), 1);
        QCOMPARE(maps.positionReports, 1);
        ChannelMember* me = channel->OwnMember();
        QVERIFY(me && me->isMe && me->tracked && me->mapFlag2);
        QCOMPARE(me->mapState, 1);
        QVERIFY(!channel->FindMember("bob")->isMe && !channel->FindMember("bob")->tracked);
        QCOMPARE(shown.last(),
                 Colour(13) + Colour(13) + "JOIN: " + Colour(3) + " me [hunter] has joined #chan");
    }

    // With joins, parts and quits hidden, only the kick and nick-change notes are shown. The
    // rename still reaches the maps, and the departed members are gone from the labels.
    void hiddenJoinsPartsQuits() {
        settings.HideJoinsPartsQuits = true;
        Feed({Ev("join bob x"), Ev("join carol y"), Ev("join dave z"), Ev("part bob"), Ev("quit carol gone"),
              Ev("kick dave me flood"), Ev("join erin w"), Ev("nick erin fay")});
        QCOMPARE(shown, (QByteArrayList{Colour(5) + "NOTE: dave has been kicked from #chan by me(flood)",
                                        Colour(3) + "NOTE: erin is now known as fay"}));
        QCOMPARE(channel->MemberList()->Labels(), QByteArrayList{"fay"});
        QVERIFY(link.sent.isEmpty());
        QVERIFY(maps.calls.contains("rename erin fay"));
    }

    // The returning bob gets mapState 1 and the departed carol 2. The part line is also sent to
    // the map overlay as its text.
    void leavingAndRenaming() {
        Join({"bob", "carol"});
        Feed({Ev("part bob"), Ev("quit carol"), Ev("join bob again")});
        QCOMPARE(shown, (QByteArrayList{Colour(13) + "PART:" + Colour(3) + " bob has left #chan",
                                        Colour(1) + "QUIT: carol has quit Corvane ()",
                                        Colour(13) + Colour(13) + "JOIN: " + Colour(3) +
                                            " bob [again] has joined #chan"}));
        // A returning member gets a new record, found before the old one.
        QCOMPARE(channel->Members().size(), size_t(3));
        QCOMPARE(channel->FindMember("bob")->description, QByteArray("again"));
        QCOMPARE(channel->FindMember("bob")->mapState, 1);
        QCOMPARE(channel->FindMember("carol")->mapState, 2);
        QVERIFY(maps.calls.contains("overlay *chan " + shown[0]));
    }

    // Records of members who left go at the end of the event-loop pass, map or no map, each
    // announced while it still exists; join and part cycles do not grow the channel.
    void leftMembersAreFreed() {
        // The slot checks that each record is still held by the channel when MemberRemoved fires.
        // Events are processed every 100 rounds so that removal runs during the loop; QTRY then
        // waits for the records still pending.
        Join({"bob"});
        QList<QByteArray> removed;
        connect(channel.get(), &ChannelState::MemberRemoved, this, [&](const ChannelMember* member) {
            const auto& members = channel->Members();
            QVERIFY(std::any_of(members.begin(), members.end(),
                                [&](const auto& m) { return m.get() == member; }));
            removed.append(member->nick);
        });
        for (int i = 0; i < 2000; ++i) {
            Feed({Ev("join carol x"), Ev("part carol")});
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        QTRY_COMPARE(channel->Members().size(), size_t(1));
        QCOMPARE(removed.size(), 2000);
        QCOMPARE(channel->FindMember("bob")->nick, QByteArray("bob"));
        QVERIFY(!channel->FindMember("carol"));
        // A refresh drops every record; the silent joins after it make new ones.
        Feed({Ev("refresh"), Ev("joini bob desc")});
        QTRY_COMPARE(channel->Members().size(), size_t(1));
        QCOMPARE(channel->MemberList()->Labels(), QByteArrayList{"bob"});
    }

    // Rows are found by their labels while some are sorted and others wait for the sort.
    void rowsFoundInAMixOfSortedAndNew() {
        QByteArrayList nicks;
        for (int i = 0; i < 200; ++i)
            nicks.append("n" + QByteArray::number(i));
        Join(nicks);
        Feed({Ev("mode me +o n5"), Ev("join a1 x"), Ev("join zz x"), Ev("mode me +v n7"), Ev("quit n5 x"),
              Ev("quit a1 x"), Ev("nick n7 b7"), Ev("quit n199 x"), Ev("part zz")});
        QVERIFY(link.sent.isEmpty());
        const QByteArrayList labels = channel->MemberList()->Labels();
        QCOMPARE(labels.size(), 198);
        QVERIFY(labels.contains("b7+") && !labels.contains("@n5") && !labels.contains("zz"));
        QVERIFY(std::is_sorted(labels.begin(), labels.end()));
    }

    // Each event names zed, whom the channel does not know.
    void missingMembersAskForRefresh_data() {
        QTest::addColumn<QByteArray>("event");
        for (const char* e : {"part zed", "quit zed bye", "kick zed me x", "nick zed zod",
                              "attrib zed 1 2 Arial", "op zed me", "pos zed 1 2 3 0", "a zed MARK: 1 2 x"})
            QTest::newRow(e) << Ev(e);
    }
    // Each unknown nick asks for one refresh, shows nothing and leaves the labels alone.
    void missingMembersAskForRefresh() {
        QFETCH(QByteArray, event);
        Join({"bob"});
        Feed({event});
        QCOMPARE(link.sent, QByteArrayList{"/refresh #chan"});
        QVERIFY(shown.isEmpty());
        QCOMPARE(channel->MemberList()->Labels(), QByteArrayList{"bob"});
    }

    // After the first part, the op event still sets op on bob's record. Across the op and the
    // second part, only one refresh goes out.
    void memberWithoutRowAsksForRefresh() {
        // A left member keeps its record but has no row.
        Join({"bob"});
        Feed({Ev("part bob"), Ev("op bob me"), Ev("part bob")});
        QCOMPARE(link.sent, (QByteArrayList{"/refresh #chan"}));
        QVERIFY(channel->FindMember("bob")->op);
    }

    // A flood of events naming members the list does not know asks for one refresh, and for
    // one more once the interval has passed, not one each.
    void refreshesAreSpaced() {
        Join({"bob"});
        QByteArrayList flood;
        for (int i = 0; i < 20000; ++i)
            flood.append(Ev("pos ghost" + QByteArray::number(i) + " 1 2 3 0"));
        Feed(flood);
        QCOMPARE(link.sent, (QByteArrayList{"/refresh #chan"}));
        Feed({Ev("attrib ghost 1 2 Arial"), Ev("op ghost me"), Ev("mode me +o ghost")});
        QCOMPARE(link.sent.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(link.sent.size(), 2, 4 * ChannelState::kRefreshIntervalMs);
        QCOMPARE(link.sent.last(), QByteArray("/refresh #chan"));
        QTest::qWait(200);
        QCOMPARE(link.sent.size(), 2);
    }

    // Each row without Ev has too few words for its event. kick, pos and unknown words are dropped
    // without a line.
    void malformedEvents_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("join") << QByteArray("join\r") << QByteArray("Ghost tried to join channel");
        QTest::newRow("part") << QByteArray("part\r") << QByteArray("Invalid part Received");
        QTest::newRow("quit") << QByteArray("quit\r") << QByteArray("Invalid quit Received");
        QTest::newRow("nick") << QByteArray("nick bob\r") << QByteArray("Invalid Nick Change Received");
        QTest::newRow("topic") << QByteArray("topic\r") << QByteArray("Invalid topic Received");
        QTest::newRow("attrib") << QByteArray("attrib bob 1\r") << QByteArray("Invalid attrib Received");
        QTest::newRow("op") << QByteArray("op bob\r") << QByteArray("Invalid Op Received");
        QTest::newRow("kick ignored") << QByteArray("kick\r") << QByteArray();
        QTest::newRow("pos ignored") << QByteArray("pos\r") << QByteArray();
        QTest::newRow("unknown word") << Ev("zap bob") << QByteArray();
    }
    // A malformed event may show an error line, but it never sends anything or changes the list.
    void malformedEvents() {
        QFETCH(QByteArray, event);
        QFETCH(QByteArray, line);
        Join({"bob"});
        Feed({event});
        QCOMPARE(shown, line.isEmpty() ? QByteArrayList{} : QByteArrayList{line});
        QVERIFY(link.sent.isEmpty());
        QCOMPARE(channel->MemberList()->Labels(), QByteArrayList{"bob"});
    }

    // HideNickname changes only the user's own lines, "<me> hi" becoming "> hi". A bare "t" still
    // gives "<> ".
    void messages_data() {
        QTest::addColumn<bool>("hideNickname");
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("t") << false << Ev("t alice hi there") << QByteArray("<alice> hi there");
        QTest::newRow("t own") << false << Ev("t me hi") << QByteArray("<me> hi");
        QTest::newRow("t own hidden") << true << Ev("t me hi") << QByteArray("> hi");
        QTest::newRow("t other hidden") << true << Ev("t bob hi") << QByteArray("<bob> hi");
        QTest::newRow("a") << false << Ev("a bob waves") << Colour(8) + "ACT:" + Colour(2) + " bob waves";
        QTest::newRow("o") << false << Ev("o bob hi") << Colour(1) + "OUT: <bob> hi";
        QTest::newRow("n") << false << Ev("n bob hi") << Colour(8) + "NOTICE: bob hi";
        QTest::newRow("topic") << false << Ev("topic alice") << Colour(8) + "NOTE:alice sets Topic:";
        QTest::newRow("op") << false << Ev("op bob alice") << Colour(3) + "NOTE: alice sets mode +o bob";
        QTest::newRow("t without text") << false << QByteArray("t bob") << QByteArray("<bob> ");
        QTest::newRow("t alone") << false << QByteArray("t") << QByteArray("<> ");
    }
    void messages() {
        QFETCH(bool, hideNickname);
        QFETCH(QByteArray, event);
        settings.HideNickname = hideNickname;
        Join({"bob"});
        Feed({event});
        QCOMPARE(shown.size(), 1);
        QTEST(shown[0], "line");
    }

    // The action text after "MARK:" gives x, y and a text that keeps the blank from Ev, here "Gate
    // ". In the second action "MARK:" does not lead and no numbers follow, and both coordinates
    // are left at 0. Neither action shows a line or sends anything.
    void markers() {
        Join({"bob"});
        Feed({Ev("a bob MARK: 1200 800 Gate")});
        ChannelMember* bob = channel->FindMember("bob");
        QCOMPARE(bob->markerX, 1200);
        QCOMPARE(bob->markerY, 800);
        QCOMPARE(bob->markerText, QByteArray("Gate "));
        Feed({Ev("a bob waves MARK: here")});
        QCOMPARE(bob->markerX, 0);
        QCOMPARE(bob->markerY, 0);
        QVERIFY(shown.isEmpty());
        QVERIFY(link.sent.isEmpty());
    }

    // After six positions at x = 10 to 60, position holds 60 and trail keeps the earlier ones
    // newest first: trail[0] is 50 and trail[4] is 10. X is stored as int16_t, so 70000 becomes
    // 4464, and the non-numeric y becomes 0. When the shard moves from 0 to 3, mapState goes from
    // 0 to 1; a later shard change leaves a mapState of 2 alone and sends an overlay.
    void positionsKeepTrailAndShard() {
        Join({"bob"});
        ChannelMember* bob = channel->FindMember("bob");
        bob->mapState = 0;
        for (int i = 1; i <= 6; ++i)
            Feed({Ev("pos bob " + QByteArray::number(i * 10) + " " + QByteArray::number(i) + " 5 0")});
        QCOMPARE(bob->position.x, int16_t(60));
        QCOMPARE(bob->trail[0].x, int16_t(50));
        QCOMPARE(bob->trail[4].x, int16_t(10));
        QCOMPARE(bob->mapState, 0);
        Feed({Ev("pos bob 70000 x -1 3")});
        QCOMPARE(bob->position.x, int16_t(70000 - 65536));
        QCOMPARE(bob->position.y, int16_t(0));
        QCOMPARE(bob->shard, int16_t(3));
        QCOMPARE(bob->mapState, 1);
        bob->mapState = 2;
        Feed({Ev("pos bob 1 1 1 4")});
        QCOMPARE(bob->mapState, 2);
        QCOMPARE(maps.calls.last(), QByteArray("overlay *chan "));
    }

    // "pos NICK X Y Z SHARD [FACET]": servers that know only Felucca send no facet.
    void positionFacet_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<int>("shard");
        QTest::addColumn<int>("facet");
        QTest::newRow("no facet") << QByteArray("pos bob 10 20 0 3") << 3 << 0;
        QTest::newRow("Ilshenar") << QByteArray("pos bob 10 20 0 3 2") << 3 << 2;
        QTest::newRow("Ter Mur") << QByteArray("pos bob 10 20 0 1 5") << 1 << 5;
        QTest::newRow("not a number") << QByteArray("pos bob 10 20 0 1 x") << 1 << 0;
        QTest::newRow("more words") << QByteArray("pos bob 10 20 0 1 4 9") << 1 << 4;
    }
    void positionFacet() {
        QFETCH(QByteArray, event);
        QFETCH(int, shard);
        QFETCH(int, facet);
        Join({"bob"});
        ChannelMember* bob = channel->FindMember("bob");
        bob->facet = 1;
        Feed({Ev(event)});
        QCOMPARE(bob->position.x, int16_t(10));
        QCOMPARE(bob->shard, int16_t(shard));
        QCOMPARE(bob->facet, int16_t(facet));
    }

    // The font name is the rest of the line after the two numbers and may hold blanks. Unlike a
    // marker text, it ends without the trailing blank from Ev.
    void attribSetsAppearance() {
        Join({"bob"});
        Feed({Ev("attrib bob 255 16 Times New Roman")});
        ChannelMember* bob = channel->FindMember("bob");
        QCOMPARE(bob->foreground, 255u);
        QCOMPARE(bob->shadow, 16u);
        QCOMPARE(bob->fontName, QByteArray("Times New Roman"));
    }

    // Speakers come first, the latest first; a refresh keeps the order; leavers and marks drop out.
    void completionNicksByActivity() {
        Join({"me", "carol", "Alice", "bob", "dave"});
        Feed({Ev("t bob hi"), Ev("t me hello"), Ev("a carol waves"), Ev("a dave MARK: 1 2 here"),
              Ev("t stranger hey"), Ev("part dave")});
        QCOMPARE(channel->CompletionNicks(), (QByteArrayList{"carol", "bob", "Alice", "me"}));
        Feed({Ev("refresh"), Ev("joini bob x"), Ev("joini carol y"), Ev("joini me z"), Ev("join erin w"),
              Ev("nick bob rob")});
        QCOMPARE(channel->CompletionNicks(), (QByteArrayList{"erin", "carol", "rob", "me"}));
    }

    // A record that a map view has dropped is no longer found: a late position or a return
    // under the same nick does not reach the deleted record.
    void droppedRecordIsForgotten() {
        Join({"bob"});
        Feed({Ev("t bob hi"), Ev("part bob")});
        channel->RemoveMember(channel->FindMember("bob"));
        QVERIFY(!channel->FindMember("bob"));
        Feed({Ev("pos bob 1 2 3 0")});
        QCOMPARE(link.sent, QByteArrayList{"/refresh #chan"});
        Feed({Ev("joini bob back")});
        QCOMPARE(channel->FindMember("bob")->description, QByteArray("back"));
        QCOMPARE(channel->CompletionNicks(), QByteArrayList{"bob"});
    }

    // "/clear" fires TextCleared once. After the refresh only carol rejoins; bob's record stays,
    // with mapState 2 against carol's 1.
    void refreshRebuildsTheList() {
        Join({"bob", "carol"});
        QSignalSpy cleared(channel.get(), &ChannelState::TextCleared);
        Feed({Ev("refresh"), Ev("/clear"), Ev("joini carol y")});
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(channel->MemberList()->Labels(), QByteArrayList{"carol"});
        QCOMPARE(channel->FindMember("bob")->mapState, 2);
        QCOMPARE(channel->FindMember("carol")->mapState, 1);
    }

    // Events passed straight to HandleChannelEvent are not followed by SortNow. The new AAA row
    // stays last until the deferred sort puts "@@" first. The persistent index taken at row 1,
    // which is Bob's, still reads "Bob" after the rows move.
    void sortIsDeferredToTheEndOfThePass() {
        Feed({Ev("joini zed a"), Ev("joini Bob b"), Ev("joini amy c"), Ev("opi zed x")});
        QCOMPARE(channel->MemberList()->Labels(), (QByteArrayList{"@zed", "Bob", "amy"}));
        channel->HandleChannelEvent(Ev("joini @@ x"));
        QPersistentModelIndex bob = channel->MemberList()->index(1);
        channel->HandleChannelEvent(Ev("joini AAA x"));
        QCOMPARE(channel->MemberList()->Labels().last(), QByteArray("AAA"));
        QTRY_COMPARE(channel->MemberList()->Labels().first(), QByteArray("@@"));
        QCOMPARE(bob.data().toString(), QStringLiteral("Bob"));
    }

    // In debug mode the raw event is shown before the "Rec:" line, which leaves out the shard.
    void debugModeShowsRawEvents() {
        maps.debug = true;
        Join({"bob"});
        Feed({Ev("pos bob 1 2 3 0")});
        QCOMPARE(shown, (QByteArrayList{Ev("pos bob 1 2 3 0"), "Rec: bob 1 2 3"}));
    }

    // /me becomes /actmsg to the channel, other slash commands go out unchanged, and plain text
    // goes out as /msg to the channel.
    void sendChannelText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("me") << QByteArray("/me waves") << QByteArray("/actmsg #chan waves");
        QTest::newRow("command") << QByteArray("/whois bob") << QByteArray("/whois bob");
        QTest::newRow("text") << QByteArray("hello") << QByteArray("/msg #chan hello");
    }
    // No Join has run, so sent holds only this line, and nothing is echoed into the channel text.
    void sendChannelText() {
        QFETCH(QByteArray, text);
        channel->SendChannelText(text);
        QCOMPARE(link.sent.size(), 1);
        QTEST(link.sent.value(0), "line");
        QVERIFY(shown.isEmpty());
    }
};

// A QCoreApplication is enough here. Its event loop runs the deferred sorts and removals and the
// refresh timer that QTRY and qWait wait for.
QTEST_GUILESS_MAIN(TestChannelState)
#include "tst_channelstate.moc"
