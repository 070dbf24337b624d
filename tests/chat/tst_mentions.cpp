#include "../common/PrivateSessionBus.h"
#include "ChatFakes.h"
#include "app/MainWindow.h"
#include "app/MentionAlerts.h"
#include "app/QuickSwitch.h"
#include "chat/ChannelWindow.h"
#include "chat/ChatColours.h"
#include "chat/ChatInputLine.h"
#include "chat/ChatTextView.h"
#include "chat/ChatWindowManager.h"
#include "chat/MentionList.h"
#include "chat/MentionsWindow.h"
#include "chat/QueryWindow.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "net/StateListener.h"
#include "platform/FreedesktopNotifier.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// The time is fixed at 21:05, which is the time the channel test expects on a filed mention.
struct FixedClock : Clock {
    QTime TimeOfDay() const override { return QTime(21, 5); }
    int64_t Milliseconds() const override { return 0; }
};

// Answers every listener, prompt and member action with nothing, and every yes-or-no question with
// no, so no test waits on a dialog.
struct QuietShell : StateListenerRegistry, Prompts, MemberActionHandlers {
    void AddStateListener(StateListener*) override {}
    void RemoveStateListener(StateListener*) override {}
    void MessageBox(const QString&, const QString&) override {}
    bool AskYesNo(const QString&, const QString&) override { return false; }
    void OpenRemoteControl(const QByteArray&) override {}
    void GotoLocation(int, int) override {}
    void FollowOnMap(const QByteArray&, const QByteArray&) override {}
};

// The notification service as a desktop runs it: it says it reads markup in bodies and records
// every notification.
class NotificationStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call: the id it asked to replace, and the summary and body it was given.
    struct Shown {
        uint replaces;
        QString summary, body;
    };
    QList<Shown> shown;
public slots:
    // Listing body-markup is what makes the notifier escape bodies; the background row checks for
    // that escaping.
    QStringList GetCapabilities() { return {"body", "body-markup"}; }
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown.append({replaces, summary, body});
        // The returned ids are 41 for the first call, 42 for the second, and so on. A later
        // notification is expected to pass the earlier one's id back as replaces.
        return 40 + uint(shown.size());
    }
};

} // namespace

class TestMentions : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakeLink link;
    FakeMaps maps;
    QuietShell shell;
    AppSettings settings;
    FixedClock clock;
    // These are held by pointer so that init can build fresh ones for every test, and cleanup can
    // release the manager before the frame it was given.
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<MainWindow> frame;
    std::unique_ptr<MentionList> mentions;
    std::unique_ptr<ChatWindowManager> manager;

    // #chan behind #front, so that new lines in #chan mark its tab.
    ChannelWindow* BackgroundChannel() {
        // Opening #front last leaves #chan behind it, so #chan's tab gets marks; the window is
        // then looked up again by name.
        manager->CreateChannelWindow("#chan");
        manager->CreateChannelWindow("#front");
        return manager->Channel("#chan");
    }

private slots:
    void init() {
        // Resetting link and settings here drops any nick, MentionWords or Mentions change a test
        // row made.
        link = FakeLink();
        link.nick = "alice";
        settings = AppSettings();
        profile = std::make_unique<ProfileStore>(dir.filePath("Vantor.ini"));
        frame = std::make_unique<MainWindow>();
        mentions = std::make_unique<MentionList>(settings, link, clock);
        // The shell fills three service roles at once; the link and maps fakes fill the slots of
        // the inner group.
        manager = std::make_unique<ChatWindowManager>(
            ChatWindowServices{{&link, &maps, nullptr, &link, &maps, &settings, profile.get()},
                               &link,
                               frame.get(),
                               &shell,
                               &shell,
                               &shell,
                               &clock});
        // Without this call, channel and query lines would never be checked against the mention
        // list.
        manager->SetMentions(mentions.get());
    }
    void cleanup() {
        // The manager goes before the frame that its windows were given.
        manager.reset();
        frame.reset();
    }

    // The words column is a comma-separated list whose entries are trimmed and matched in any
    // case, as whole words or whole phrases, just like the nick.
    void mentionTable_data() {
        QTest::addColumn<QByteArray>("nick");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("mention");
        QTest::newRow("whole word") << QByteArray("alice") << "" << QByteArray("hi alice!") << true;
        QTest::newRow("any case") << QByteArray("alice") << "" << QByteArray("ALICE: look") << true;
        QTest::newRow("in parentheses") << QByteArray("alice") << "" << QByteArray("(alice)") << true;
        // The colour mark and its digit do not join the nick into a longer word.
        QTest::newRow("after a colour mark") << QByteArray("alice") << ""
                                             << QByteArray("\x0b"
                                                           "4alice")
                                             << true;
        QTest::newRow("inside a word") << QByteArray("alice") << "" << QByteArray("malice") << false;
        QTest::newRow("word goes on") << QByteArray("alice") << "" << QByteArray("alices here") << false;
        QTest::newRow("another nick") << QByteArray("bob") << "" << QByteArray("bob_ is here") << false;
        // Square brackets in a nick are matched literally and in any case; a letter right before
        // the bracket, as in x[GM]Bob, makes it part of a longer word.
        QTest::newRow("brackets in nick")
            << QByteArray("[GM]Bob") << "" << QByteArray("hey [gm]bob, hi") << true;
        QTest::newRow("brackets, longer nick")
            << QByteArray("[GM]Bob") << "" << QByteArray("x[GM]Bob") << false;
        QTest::newRow("nick ends in bracket") << QByteArray("Bob]") << "" << QByteArray("Bob] there") << true;
        QTest::newRow("word of the list")
            << QByteArray("alice") << " healer ,guild raid" << QByteArray("need a HEALER now") << true;
        QTest::newRow("phrase of the list")
            << QByteArray("alice") << "healer,guild raid" << QByteArray("guild raid at 9") << true;
        QTest::newRow("list word inside a word")
            << QByteArray("alice") << "healer" << QByteArray("healers") << false;
        // An empty nick and blank list entries never match, even though the text holds a comma.
        QTest::newRow("empty entries") << QByteArray("") << ", ," << QByteArray("hi , all") << false;
        // A character outside the BMP right after the nick counts as a word character, so bob is
        // not a whole word here.
        QTest::newRow("letters past the BMP")
            << QByteArray("bob") << "" << QByteArray("bob\xf0\x9d\x90\x80") << false;
    }
    // After the table's answer, switching Mentions off must make every row false, including the
    // rows expected to match.
    void mentionTable() {
        QFETCH(QByteArray, nick);
        QFETCH(QString, words);
        QFETCH(QByteArray, text);
        QFETCH(bool, mention);
        link.nick = nick;
        settings.MentionWords = words;
        QCOMPARE(mentions->IsMention(text), mention);
        settings.Mentions = false;
        QVERIFY(!mentions->IsMention(text));
    }

    // A channel line naming the player is highlighted, marks the tab in the mention colour above
    // every other mark and is filed; the player's own lines never count.
    void channelMentionHighlightsMarksAndFiles() {
        ChannelWindow* channel = BackgroundChannel();
        // Only bob's line names alice and comes from someone else. Carol's line does not name her,
        // and alice's own line and action are skipped.
        channel->HandleChannelEvent("t bob hi alice \r");
        channel->HandleChannelEvent("t carol hello \r");
        channel->HandleChannelEvent("t alice alice here \r");
        channel->HandleChannelEvent("a alice waves at alice \r");
        ChatTextView* view = channel->View();
        QCOMPARE(view->LineCount(), 4);
        QCOMPARE(QList<bool>({view->IsHighlighted(0), view->IsHighlighted(1), view->IsHighlighted(2),
                              view->IsHighlighted(3)}),
                 QList<bool>({true, false, false, false}));
        QCOMPARE(mentions->rowCount(), 1);
        const Mention& mention = mentions->At(0);
        QCOMPARE(mention.window.data(), channel);
        QCOMPARE(mention.windowName, "#chan");
        // The filed line is the display form, with the sender in angle brackets and the trailing
        // space and carriage return gone.
        QCOMPARE(mention.line, "<bob> hi alice");
        QCOMPARE(mention.time, QTime(21, 5));

        QuickSwitch* tabs = frame->Tabs();
        QCOMPARE(tabs->Mark(channel), kMentionMark);
        // A mark of 2 set later does not replace the mention mark, which ranks above it.
        frame->MarkTab(channel, 2); // an alert afterwards does not hide the mention
        QCOMPARE(tabs->Mark(channel), kMentionMark);
        int index = 0;
        // Tab order is not fixed, so the tab is found by the window stored in its data.
        while (tabs->tabData(index).value<QWidget*>() != channel)
            ++index;
        QCOMPARE(tabs->tabTextColor(index), QColor::fromRgb(kMentionColour));
        const QImage icon = tabs->tabIcon(index).pixmap(14, 14).toImage();
        // The tab icon is a dot in the mention colour; the centre pixel of a 14x14 pixmap is
        // sampled.
        QCOMPARE(icon.pixelColor(7, 7), QColor::fromRgb(kMentionColour));

        // Bringing the window to the front clears the mark: no mark (-1), no icon and no text
        // colour.
        frame->ActivateChild(channel);
        QCOMPARE(tabs->Mark(channel), -1);
        QVERIFY(tabs->tabIcon(index).isNull());
        QVERIFY(!tabs->tabTextColor(index).isValid());
    }

    // Lines from a query partner can name the player; what he types into the query cannot.
    void queryMentionsAndOwnTypedLines() {
        manager->CreateQueryWindow("bob");
        QueryWindow* query = manager->Query("bob");
        query->InputLine()->setText("alice is me");
        QTest::keyClick(query->InputLine(), Qt::Key_Return);
        QCOMPARE(link.sent.value(0), "/msg bob alice is me");
        QCOMPARE(mentions->rowCount(), 0);
        manager->AddQueryLine("bob", "<bob> alice?");
        QCOMPARE(mentions->rowCount(), 1);
        QCOMPARE(mentions->At(0).windowName, "bob");
        QVERIFY(query->View()->IsHighlighted(1) && !query->View()->IsHighlighted(0));
    }

    // The list keeps the newest lines, newest first; a double-click brings the window back, and a
    // closed window's line stays without doing anything.
    void mentionsListIsBoundedAndGoesToTheWindow() {
        ChannelWindow* channel = BackgroundChannel();
        for (int i = 0; i < MentionList::kMaxMentions + 5; ++i)
            channel->HandleChannelEvent("t bob alice " + QByteArray::number(i) + " \r");
        QCOMPARE(mentions->rowCount(), MentionList::kMaxMentions);
        QCOMPARE(mentions->At(0).line, "<bob> alice 204");
        QCOMPARE(mentions->At(MentionList::kMaxMentions - 1).line, "<bob> alice 5");

        QList<QWidget*> activated;
        // The window reports activations through this callback, which the test records instead of
        // switching windows.
        MentionsWindow window(*mentions, [&activated](QWidget* w) { activated.append(w); });
        // Column 2 of the window's model holds the line text.
        QCOMPARE(window.List()->model()->data(window.List()->model()->index(0, 2)).toString(),
                 "<bob> alice 204");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect row = window.List()->visualRect(window.List()->model()->index(3, 1));
        QTest::mouseClick(window.List()->viewport(), Qt::LeftButton, {}, row.center());
        // A single click comes first, then a double-click on the same row; every activation
        // reported must be the channel.
        QTest::mouseDClick(window.List()->viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(!activated.isEmpty() && activated.count(channel) == activated.size());
        activated.clear();
        manager->CloseChannelWindow("#chan");
        // Once the channel is closed, GoTo on its entry reports nothing, and the entry is kept in
        // the list.
        window.GoTo(0);
        QVERIFY(activated.isEmpty());
        QCOMPARE(mentions->rowCount(), MentionList::kMaxMentions);
    }

    void notificationText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("expected");
        // The cap counts the ellipsis: "abcdefgh" with 5 keeps "abcd" and adds the ellipsis, which
        // makes 5. The emoji takes two UTF-16 units, so with a cap of 4 only "ab" fits whole, and
        // the pair is dropped rather than cut in half.
        QTest::newRow("markup escaped")
            << "<b>hi</b> & co" << 300 << true << "&lt;b&gt;hi&lt;/b&gt; &amp; co";
        QTest::newRow("plain service") << "<b>hi</b>" << 300 << false << "<b>hi</b>";
        QTest::newRow("bounded") << "abcdefgh" << 5 << false << QString("abcd") + QChar(0x2026);
        QTest::newRow("pair not split") << QString("ab") + QString::fromUcs4(U"\U0001F600") + "cd" << 4
                                        << false << QString("ab") + QChar(0x2026);
        // A newline and a tab each become one space.
        QTest::newRow("controls") << "a\nb\tc" << 300 << false << "a b c";
    }
    void notificationText() {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(bool, markup);
        QFETCH(QString, expected);
        QCOMPARE(FreedesktopNotifier::PlainText(text, maxLength, markup), expected);
    }

    // A mention while the main window is in the background raises one notification, its body
    // escaped for the service's markup; none when notifications are off or the game is in front
    // full screen.
    void mentionRaisesOneNotification_data() {
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<bool>("gameFullScreen");
        QTest::addColumn<int>("expected");
        QTest::newRow("in the background") << true << false << 1;
        QTest::newRow("notifications off") << false << false << 0;
        QTest::newRow("game full screen") << true << true << 0;
    }
    // The service and the notifier use separate connections to the private bus, as two programs on
    // a desktop would.
    void mentionRaisesOneNotification() {
        QFETCH(bool, notifications);
        QFETCH(bool, gameFullScreen);
        QFETCH(int, expected);
        PrivateSessionBus bus;
        if (!bus.Start())
            QSKIP("dbus-run-session could not start a private session bus (package dbus)");
        QDBusConnection service = bus.Connect("stand-in");
        NotificationStandIn standIn;
        QVERIFY(service.registerObject("/org/freedesktop/Notifications", &standIn,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.Notifications"));
        FreedesktopNotifier notifier(bus.Connect("vantor"));
        settings.Notifications = notifications;
        // The lambda tells MentionAlerts whether the game is in front full screen; in that case it
        // raises no notification.
        MentionAlerts alerts(settings, notifier, frame.get(), [gameFullScreen] { return gameFullScreen; });
        connect(mentions.get(), &MentionList::Mentioned, &alerts, &MentionAlerts::OnMention);

        // The line has markup and an ampersand in it. The body must show them escaped, together
        // with the <bob> prefix.
        BackgroundChannel()->HandleChannelEvent("t bob <i>alice</i> & co \r");
        QTRY_COMPARE(standIn.shown.size(), expected);
        // QTRY_COMPARE returns as soon as the count matches, so this wait checks that no second
        // notification follows.
        QTest::qWait(200); // and no second one
        QCOMPARE(standIn.shown.size(), expected);
        if (expected) {
            QCOMPARE(standIn.shown[0].summary, "#chan");
            QCOMPARE(standIn.shown[0].body, "&lt;bob&gt; &lt;i&gt;alice&lt;/i&gt; &amp; co");
            // The next one replaces it rather than piling up.
            manager->Channel("#chan")->HandleChannelEvent("t bob alice again \r");
            QTRY_COMPARE(standIn.shown.size(), 2);
            QCOMPARE(standIn.shown[1].replaces, 41u);
        }
    }

    // Without a notification service nothing is shown and nothing complains; a service that
    // starts later is used.
    void noServiceIsNoError() {
        PrivateSessionBus bus;
        if (!bus.Start())
            QSKIP("dbus-run-session could not start a private session bus (package dbus)");
        // Any warning fails the test, so a missing service or an unusable connection must pass
        // silently.
        QTest::failOnWarning(QRegularExpression(".*"));
        // This connection is never opened, so Notify has nothing to send on.
        FreedesktopNotifier unconnected(QDBusConnection(QStringLiteral("no such bus")));
        unconnected.Notify("#chan", "alice");
        FreedesktopNotifier notifier(bus.Connect("vantor"));
        // The bus is up but no service is registered yet; this call must not warn, and the wait
        // gives a late reply or error time to arrive.
        notifier.Notify("#chan", "alice");
        QTest::qWait(300);

        QDBusConnection service = bus.Connect("stand-in");
        NotificationStandIn standIn;
        QVERIFY(service.registerObject("/org/freedesktop/Notifications", &standIn,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.Notifications"));
        // The same notifier, once the service has appeared, delivers its next notification to it.
        notifier.Notify("#chan", "alice again");
        QTRY_COMPARE(standIn.shown.size(), 1);
        QCOMPARE(standIn.shown[0].body, "alice again");
    }
};

// The tests create widgets, so the full application is needed rather than a core one.
QTEST_MAIN(TestMentions)
#include "tst_mentions.moc"
