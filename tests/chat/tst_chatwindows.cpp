/*
 * Drives the chat windows through a ChatWindowManager built fresh for every test. FakeLink stands
 * in for the server connection, and FakeHost for the window host, prompts, state listener registry
 * and member actions. Tests feed raw channel events such as joini, topic, modei and pos, each
 * ending in a space and CR. They then check the lines sent through the link, the titles and status
 * text the host received, and the dialogs' outputs. Modal dialogs are answered from zero-delay
 * timers, which fire once the dialog's own event loop runs.
 */
#include "../common/NullWindowHost.h"
#include "ChatFakes.h"
#include "chat/ChannelPropertiesDialog.h"
#include "chat/ChannelRegistrationDialog.h"
#include "chat/ChannelWindow.h"
#include "chat/ChatInputLine.h"
#include "chat/ChatWindowManager.h"
#include "chat/MemberListView.h"
#include "chat/QueryWindow.h"
#include "common/AppSettings.h"
#include "common/ChildWindowHost.h"
#include "common/Clock.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "net/StateListener.h"
#include <QCheckBox>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Records what the windows ask of the host instead of showing it: added children, titles per
// widget, the last status text, every message box text and the registered state listeners.
// AskYesNo logs its question like a message box and returns answerYes.
struct FakeHost : NullWindowHost, StateListenerRegistry, Prompts, MemberActionHandlers {
    QList<QWidget*> children;
    QHash<QWidget*, QString> titles;
    QString status;
    QStringList messages;
    bool answerYes = false;
    QList<StateListener*> listeners;
    void AddChild(QWidget* child, const QString&, Kind, bool) override { children.append(child); }
    void SetChildTitle(QWidget* child, const QString& title) override { titles[child] = title; }
    void SetStatusText(const QString& text) override { status = text; }
    void AddStateListener(StateListener* l) override { listeners.append(l); }
    void RemoveStateListener(StateListener* l) override { listeners.removeAll(l); }
    // Runs inside every message box, so a test can change state while a prompt is open, as a real
    // modal box's event loop would allow.
    std::function<void()> whilePrompting;
    void MessageBox(const QString& text, const QString&) override {
        messages.append(text);
        if (whilePrompting)
            whilePrompting();
    }
    bool AskYesNo(const QString& text, const QString& caption) override {
        MessageBox(text, caption);
        return answerYes;
    }
    // Member actions not checked here do nothing.
    void OpenRemoteControl(const QByteArray&) override {}
    void GotoLocation(int, int) override {}
    void FollowOnMap(const QByteArray&, const QByteArray&) override {}
};
} // namespace

class TestChatWindows : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakeLink link;
    FakeMaps maps;
    FakeHost host;
    AppSettings settings;
    SystemClock clock;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ChatWindowManager> manager;

    // Opens #chan and joins seven members out of alphabetical order, then sorts at once. Rows 0 to
    // 6 are then alice, bob, carol, dave, erin, fay and gus, as the mode batch test shows. The
    // sent list is cleared so only the test's own lines remain.
    ChannelWindow* JoinedChannel() {
        manager->CreateChannelWindow("#chan");
        ChannelWindow* channel = manager->Channel("#chan");
        for (const char* nick : {"carol", "alice", "bob", "dave", "erin", "fay", "gus"})
            channel->HandleChannelEvent(QByteArray("joini ") + nick + " x \r");
        channel->State().MemberList()->SortNow();
        link.sent.clear();
        return channel;
    }
    // Adds rows to the selection without clearing it, so repeated calls accumulate; tests call
    // clearSelection first to start over.
    void Select(MemberListView* list, const QList<int>& rows) {
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    }

private slots:
    // Each test gets a new link, host, profile store and manager, so no window, listener or sent
    // line carries over. The same fakes fill several roles in the services, with null where none
    // is given.
    void init() {
        link = FakeLink();
        host = FakeHost();
        profile = std::make_unique<ProfileStore>(dir.filePath("Vantor.ini"));
        manager = std::make_unique<ChatWindowManager>(
            ChatWindowServices{{&link, &maps, nullptr, &link, &maps, &settings, profile.get()},
                               &link,
                               &host,
                               &host,
                               &host,
                               &host,
                               &clock});
    }
    void cleanup() { manager.reset(); }

    // #b has part on close turned off, so closing all windows sends /part only for #a. Lookup is
    // case sensitive: #A does not find #a.
    void closingPartsUnlessTheServerDid() {
        manager->CreateChannelWindow("#a");
        manager->CreateChannelWindow("#b");
        QVERIFY(manager->FindChannelWindow("#a") && !manager->FindChannelWindow("#A"));
        manager->FindChannelWindow("#b")->SetPartOnClose(false);
        manager->CloseAllChannelWindows();
        QCOMPARE(link.sent, QByteArrayList{"/part #a"});
        QVERIFY(!manager->FindChannelWindow("#a"));
    }

    // A topic event sets the title to the channel name, two spaces and the topic with its trailing
    // space dropped; the list shows all seven members.
    void channelEventsReachTheWindow() {
        ChannelWindow* channel = JoinedChannel();
        channel->HandleChannelEvent("topic alice hunting \r");
        QCOMPARE(host.titles[channel], QStringLiteral("#chan  Topic: hunting"));
        QCOMPARE(channel->NameList()->model()->rowCount(), 7);
    }

    // command picks properties, registration or font. A non-empty reply is fed to the registration
    // dialog's listener, so that reply's message box is open when the window closes.
    void windowClosedWhileItsDialogRuns_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("reply"); // the registry reply whose message box is open
        QTest::newRow("properties") << 0 << QByteArray();
        QTest::newRow("registration") << 1 << QByteArray();
        QTest::newRow("font") << 2 << QByteArray();
        QTest::newRow("registration notop") << 1 << QByteArray("notop");
        QTest::newRow("registration unreg") << 1 << QByteArray("unreg");
    }
    // The window is closed from a timer while the command's dialog runs, or, for a reply row, from
    // inside the message box that reply opens. The command must still return, leaving the manager
    // without #chan and the host without listeners.
    void windowClosedWhileItsDialogRuns() {
        QFETCH(int, command);
        QFETCH(QByteArray, reply);
        ChannelWindow* channel = JoinedChannel();
        // Part on close is off, so the close itself sends no /part line.
        channel->SetPartOnClose(false);
        // A kick closes the window while the dialog, or a message box over it, waits for the user.
        auto kick = [this] { manager->CloseChannelWindow("#chan"); };
        if (reply.isEmpty()) {
            QTimer::singleShot(0, this, kick);
        } else {
            host.whilePrompting = kick;
            QTimer::singleShot(0, this, [this, reply] {
                // The open dialog is the first listener; passing its own identifier keeps the
                // reply from being ignored.
                StateListener* dialog = host.listeners.value(0);
                QVERIFY(dialog);
                dialog->HandleState(reply, dialog->StateIdentifier());
            });
        }
        // Member function pointers let the row's number choose the command to run.
        void (ChannelWindow::*const commands[])() = {
            &ChannelWindow::ChannelProperties, &ChannelWindow::ChannelRegistration, &ChannelWindow::SetFont};
        (channel->*commands[command])();
        QVERIFY(!manager->Channel("#chan"));
        QVERIFY(host.listeners.isEmpty());
    }

    // Seven selected members with +o go out as five then two, in list order. Ban-kick sends
    // /adduser, /edituser with mode 8 and /kick with the asked message, in turn for each selected
    // member. When the asker returns no message, the kick is cancelled and nothing is sent.
    void modeBatchesAndBanKick() {
        ChannelWindow* channel = JoinedChannel();
        MemberListView* list = channel->NameList();
        Select(list, {0, 1, 2, 3, 4, 5, 6});
        list->ModeBatch('+', 'o');
        QCOMPARE(link.sent,
                 (QByteArrayList{"/mode #chan +ooooo alice bob carol dave erin", "/mode #chan +oo fay gus"}));
        link.sent.clear();
        list->clearSelection();
        Select(list, {1, 3});
        list->SetKickAsker([](const QByteArrayList&) { return std::optional<QByteArray>("bye"); });
        list->BanKick();
        QCOMPARE(link.sent,
                 (QByteArrayList{"/adduser #chan bob", "/edituser #chan bob 8", "/kick #chan bob bye",
                                 "/adduser #chan dave", "/edituser #chan dave 8", "/kick #chan dave bye"}));
        link.sent.clear();
        list->SetKickAsker([](const QByteArrayList&) { return std::nullopt; });
        list->Kick();
        QVERIFY(link.sent.isEmpty());
    }

    // The x given after each nick in joini shows as the description in brackets. After the pos
    // event, bob's row shows his position and map name. Once +p is set, the same row shows
    // neither.
    void statusTextHidesPositionsInPrivateChannels() {
        ChannelWindow* channel = JoinedChannel();
        channel->HandleChannelEvent("pos bob 1200 800 0 1 \r");
        MemberListView* list = channel->NameList();
        emit list->entered(list->model()->index(1, 0));
        QCOMPARE(host.status, QStringLiteral("bob(1200 800) Atlantic [x] "));
        channel->HandleChannelEvent("modei a +p \r");
        emit list->entered(list->model()->index(1, 0));
        QCOMPARE(host.status, QStringLiteral("bob [x] "));
    }

    // Pasted text with a newline is sent as one CR-joined message on Return and the line is
    // cleared. Up then shows hello, and Down returns to the empty line.
    void channelInputLine() {
        ChannelWindow* channel = JoinedChannel();
        ChatInputLine* input = channel->InputLine();
        QApplication::clipboard()->setText(QStringLiteral("hello\nworld"));
        QTest::keySequence(input, QKeySequence::Paste);
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(link.sent, QByteArrayList{"/msg #chan hello\r/msg #chan world"});
        QVERIFY(input->text().isEmpty());
        QTest::keyClick(input, Qt::Key_Up);
        QCOMPARE(input->text(), QStringLiteral("hello"));
        QTest::keyClick(input, Qt::Key_Down);
        QVERIFY(input->text().isEmpty());
    }

    // Tab completes the nick before the cursor and keeps the focus in the line, in a channel
    // (the last speaker first) and in a query (the partner, then the user).
    void tabCompletesNicks() {
        // dave spoke last, so Tab on an empty line gives dave with a colon. After hi e, Tab
        // completes to erin with a space instead. Ctrl+Z undoes the completion in one step and
        // leaves no selection.
        ChannelWindow* channel = JoinedChannel();
        channel->HandleChannelEvent("t dave hi \r");
        // The window is shown and active so the focus check means something.
        channel->show();
        QVERIFY(QTest::qWaitForWindowActive(channel));
        ChatInputLine* input = channel->InputLine();
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Tab);
        QCOMPARE(input->text(), QStringLiteral("dave: "));
        QTest::keyClicks(input, "hi e");
        QTest::keyClick(input, Qt::Key_Tab);
        QCOMPARE(input->text(), QStringLiteral("dave: hi erin "));
        QVERIFY(input->hasFocus());
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input->text(), QStringLiteral("dave: hi e"));
        QVERIFY(!input->hasSelectedText());

        manager->OpenQuery("bob");
        ChatInputLine* queryInput = manager->Query("bob")->InputLine();
        QTest::keyClick(queryInput, Qt::Key_Tab);
        QCOMPARE(queryInput->text(), QStringLiteral("bob: "));
        QTest::keyClick(queryInput, Qt::Key_Tab);
        QCOMPARE(queryInput->text(), QStringLiteral("me: "));
    }

    // Opening the same query twice adds one child window. A nick change seen in a channel renames
    // the open query: it is then found only under the new nick, and its title follows.
    void queries() {
        manager->OpenQuery("bob");
        manager->OpenQuery("bob");
        QCOMPARE(host.children.size(), 1);
        QueryWindow* query = manager->Query("bob");
        QTest::keyClicks(query->InputLine(), "hi");
        QTest::keyClick(query->InputLine(), Qt::Key_Return);
        QCOMPARE(link.sent, QByteArrayList{"/msg bob hi"});
        manager->CreateChannelWindow("#c");
        manager->Channel("#c")->HandleChannelEvent("joini bob x \r");
        manager->Channel("#c")->HandleChannelEvent("nick bob rob \r");
        QVERIFY(!manager->HasQueryWindow("bob"));
        QCOMPARE(manager->Query("rob"), query);
        QCOMPARE(host.titles[query], QStringLiteral("rob"));
    }

    void channelProperties() {
        ChannelWindow* channel = JoinedChannel();
        // Text that is not UTF-8 and a limit above 65535 come back unchanged.
        channel->HandleChannelEvent("modei a +mkl p\xe4ss 100000 \r");
        channel->HandleChannelEvent("topici a caf\xe9 \r");
        // A dialog opened on unchanged state gives no lines, even with the non-UTF-8 key and topic
        // and the limit of 100000.
        ChannelPropertiesDialog dialog(channel->State());
        QVERIFY(dialog.ChangeLines().isEmpty());
        // Leaving only invite-only, keyed and limit checked drops moderated and adds invite-only;
        // key and limit are untouched, so only -m+i results.
        for (const auto& [bit, box] : dialog.flags)
            box->setChecked(bit == ModeInviteOnly || bit == ModeKeyed || bit == ModeLimit);
        QCOMPARE(dialog.ChangeLines(), QByteArrayList{"/mode #chan -m+i"});
        dialog.topic->setText(QStringLiteral("new"));
        // A changed topic puts its /topic line first, ahead of the mode line.
        QCOMPARE(dialog.ChangeLines().value(0), QByteArray("/topic #chan new"));

        // A limit beyond the spin box's range, left alone, is not sent back.
        channel->HandleChannelEvent("modei a +l 4294967295 \r");
        ChannelPropertiesDialog unchanged(channel->State());
        QVERIFY(unchanged.ChangeLines().isEmpty());
        // The title names the channel and fits the dialog.
        QCOMPARE(unchanged.windowTitle(), QStringLiteral("Channel Mode Properties: #chan"));
        QVERIFY(unchanged.minimumWidth() >
                unchanged.fontMetrics().horizontalAdvance(unchanged.windowTitle()));
    }

    // The kick prompt is a QInputDialog answered from a timer. Its label lists the selected nicks
    // separated by commas, and each member is kicked in a line of its own with the same message.
    void kickPromptNamesTheMembers() {
        ChannelWindow* channel = JoinedChannel();
        MemberListView* list = channel->NameList();
        Select(list, {1, 3});
        QString label;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            label = dialog->labelText();
            dialog->setTextValue(QStringLiteral("bye"));
            dialog->accept();
        });
        list->Kick();
        QCOMPARE(label, QStringLiteral("&Kick Message for bob, dave:"));
        QCOMPARE(link.sent, (QByteArrayList{"/kick #chan bob bye", "/kick #chan dave bye"}));
    }

    // Creating the dialog sends /clientstate with identifier 77 and registers it as a listener.
    // With answerYes set, an unreg reply offers registration, sends /register and asks again.
    // Replies carrying another identifier, such as 78, are ignored.
    void registration() {
        ChannelRegistrationDialog dialog("#chan", link, host, host, nullptr, 77);
        QCOMPARE(link.sent, QByteArrayList{"/clientstate 77 registry #chan"});
        QCOMPARE(host.listeners.size(), 1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Channel Registration: #chan"));
        host.answerYes = true;
        dialog.HandleState("unreg", 77);
        QCOMPARE(link.sent.mid(1), (QByteArrayList{"/register #chan", "/clientstate 77 registry #chan"}));
        link.sent.clear();
        // The botname literal is split so the hex escape does not swallow the c that follows.
        for (const char* line : {"description old",
                                 "botname W\xe4"
                                 "chter",
                                 "user carol +ov bob today ", "user dan +v bob today ", "end"})
            dialog.HandleState(line, 77);
        dialog.HandleState("description other", 78);
        QCOMPARE(dialog.description->text(), QStringLiteral("old"));
        QCOMPARE(dialog.users->topLevelItemCount(), 2);

        // dan's +v reaches askModes; the empty modes returned turn his text into + and send
        // edituser with 0.
        dialog.users->setCurrentItem(dialog.users->topLevelItem(1));
        RegisteredModes seen;
        dialog.askModes = [&](const RegisteredModes& modes) {
            seen = modes;
            return std::optional(RegisteredModes{});
        };
        dialog.EditUserMode();
        QVERIFY(seen.voice && !seen.op && !seen.war && !seen.ban);
        QCOMPARE(dialog.users->topLevelItem(1)->text(1), QStringLiteral("+"));
        // Adding war to carol's +ov gives +wov, sent as value 7.
        dialog.users->setCurrentItem(dialog.users->topLevelItem(0));
        dialog.askModes = [](const RegisteredModes& modes) {
            RegisteredModes changed = modes;
            changed.war = true;
            return std::optional(changed);
        };
        dialog.EditUserMode();
        QCOMPARE(dialog.users->topLevelItem(0)->text(1), QStringLiteral("+wov"));
        // The first removal takes carol. The second, on the last remaining user, sends nothing and
        // shows the unregister message instead.
        dialog.RemoveUser();
        dialog.RemoveUser();
        QCOMPARE(host.messages.last(),
                 QStringLiteral("To Remove final user, you must unregister the channel!"));
        QCOMPARE(link.sent, (QByteArrayList{"/edituser #chan dan 0", "/edituser #chan carol 7",
                                            "/removeuser #chan carol"}));
        link.sent.clear();
        // accept sends only what changed, here the description.
        dialog.description->setText(QStringLiteral("new"));
        dialog.accept();
        QCOMPARE(link.sent, QByteArrayList{"/chandescription #chan new"});
    }

    // Unregister asks in a warning box whose default is No. Return keeps the dialog open and sends
    // nothing; Yes sends /unregister and closes the dialog as rejected.
    void unregisterAsksWithNoAsDefault() {
        ChannelRegistrationDialog dialog("#chan", link, host, host, nullptr, 5);
        dialog.open();
        dialog.description->setText(QStringLiteral("changed"));
        link.sent.clear();
        // Queues an answer for the next modal box; NoButton presses Return to take the box's
        // default.
        auto answer = [](QMessageBox::StandardButton button) {
            QTimer::singleShot(0, [button] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                QCOMPARE(box->icon(), QMessageBox::Warning);
                if (button == QMessageBox::NoButton)
                    QTest::keyClick(box, Qt::Key_Return);
                else
                    box->button(button)->click();
            });
        };
        answer(QMessageBox::NoButton);
        dialog.Unregister();
        QVERIFY(link.sent.isEmpty());
        QVERIFY(dialog.isVisible());
        answer(QMessageBox::Yes);
        dialog.Unregister();
        QCOMPARE(link.sent, QByteArrayList{"/unregister #chan"});
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    // With answerYes false, declining registration closes the dialog and sends nothing beyond the
    // first registry request.
    void registrationDeclined() {
        ChannelRegistrationDialog dialog("#chan", link, host, host, nullptr, 5);
        dialog.open();
        dialog.HandleState("unreg", 5);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(link.sent.size(), 1);
    }
};

// A full application is needed because the tests show widgets and use the clipboard.
QTEST_MAIN(TestChatWindows)
#include "tst_chatwindows.moc"
