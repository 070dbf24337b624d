#pragma once
// One program core as the application object wires it: the server link, the real chat
// windows and the server console in a main frame, with the modal dialogs answered from a
// script and a settings file of its own.
#include "app/AppSettings.h"
#include "app/CMainFrame.h"
#include "app/Clock.h"
#include "app/ProfileStore.h"
#include "app/Prompts.h"
#include "chat/CChannelChild.h"
#include "chat/CQueryChild.h"
#include "chat/ChatServices.h"
#include "chat/ChatTextView.h"
#include "chat/ChatWindowManager.h"
#include "map/NoMapWindows.h"
#include "net/CServerChild.h"
#include "net/LinkStandIns.h"
#include "net/NetPrompts.h"
#include "net/PasswordKeyring.h"
#include "net/ServerLink.h"

#include <QTemporaryDir>
#include <QTest>
#include <deque>

// Answers every modal question. Each Connect dialog takes the next account and password
// (and the server field while it is editable); with none left it is cancelled. Each New User
// dialog takes the next fields.
struct ScriptedDialogs : Prompts, NetPrompts {
    struct Login {
        QString account;
        QString password;
    };
    QString serverField;
    std::deque<Login> logins;
    std::deque<NewUserFields> newUsers;
    QList<ConnectDialogFields> connectShown;
    QStringList boxes;

    void MessageBox(const QString& text, const QString&) override { boxes.append(text); }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool RunConnectDialog(ConnectDialogFields& fields) override {
        connectShown.append(fields);
        if (logins.empty())
            return false;
        fields.account = logins.front().account;
        fields.password = logins.front().password;
        if (fields.serverEditable)
            fields.server = serverField;
        logins.pop_front();
        return true;
    }
    bool RunNewUserDialog(const QString&, NewUserFields& fields) override {
        if (newUsers.empty())
            return false;
        fields = newUsers.front();
        newUsers.pop_front();
        return true;
    }
};

struct NoKeyring : PasswordKeyring {
    std::optional<QString> ReadPassword(const QString&) override { return std::nullopt; }
    bool WritePassword(const QString&, const QString&) override { return false; }
    bool DeletePassword(const QString&) override { return false; }
};

struct NoGameEnvironment : ChatEnvironment, MemberActionHandlers {
    bool DebugMode() const override { return false; }
    void ForcePositionReport() override {}
    QByteArray ShardName(int) const override { return {}; }
    void OpenRemoteControl(const QByteArray&) override {}
    void GotoLocation(int, int) override {}
};

// The chat windows are made before the link they talk through, so they reach it through this.
struct LinkForwarder : LineSender, ConnectionInfo, StateListenerRegistry {
    ServerLink* link = nullptr;
    bool SendLine(const QByteArray& text) override { return link->SendLine(text); }
    bool IsConnected() const override { return link->IsConnected(); }
    bool IsRegistered() const override { return link->IsRegistered(); }
    QByteArray ServerText() const override { return link->ServerText(); }
    QByteArray CurrentNick() const override { return link->CurrentNick(); }
    void AddStateListener(StateListener* listener) override { link->AddStateListener(listener); }
    void RemoveStateListener(StateListener* listener) override { link->RemoveStateListener(listener); }
};

class ProgramCore {
public:
    explicit ProgramCore(quint16 port) {
        dialogs.serverField = "127.0.0.1:" + QString::number(port);
        forwarder.link = &link;
        frame.AddChildWindow(console, QStringLiteral("Server"), ChildKind::Console);
        console->SetServerLink(&link, &link);
        frame.show();
    }
    // Channel windows send their part on closing, so they go while the link still exists.
    ~ProgramCore() {
        chat.CloseAllChannelWindows();
        console->AllowClose();
    }

    // Connects with the Connect dialog answered by account and password; true once the server
    // has accepted the login.
    bool Connect(const QString& account, const QString& password) {
        dialogs.logins.push_back({account, password});
        link.ToggleConnection();
        return QTest::qWaitFor([this] { return link.IsRegistered(); }, 5000);
    }
    // The new-account exchange: an empty password in the Connect dialog, then the New User dialog.
    bool CreateAccount(const QString& account, const QString& nick, const QString& password) {
        dialogs.newUsers.push_back({nick, QString(), QString(), password, password, 0});
        return Connect(account, QString()) && link.CurrentNick() == nick.toUtf8();
    }
    // Waits until the server has handled every line this core sent before: a whois of the own
    // nick is answered in the console after them.
    bool Sync() {
        const QByteArray reply = link.CurrentNick() + " is ";
        const int before = ConsoleText().count(QString::fromUtf8(reply));
        link.SendLine("/whois " + link.CurrentNick());
        return QTest::qWaitFor([&] { return ConsoleText().count(QString::fromUtf8(reply)) > before; }, 5000);
    }

    QString ConsoleText() const { return ViewText(console->TextView()); }
    QString ChannelText(const QByteArray& name) const {
        CChannelChild* channel = chat.Channel(name);
        return channel ? ViewText(channel->View()) : QString();
    }
    QString QueryText(const QByteArray& nick) const {
        CQueryChild* query = chat.Query(nick);
        return query ? ViewText(query->View()) : QString();
    }
    // Views take lines in at the end of an event-loop pass; the text includes those waiting.
    static QString ViewText(ChatTextView* view) {
        view->Flush();
        return view->toPlainText();
    }
    QByteArrayList Members(const QByteArray& name) const {
        CChannelChild* channel = chat.Channel(name);
        return channel ? channel->State().MemberList()->Labels() : QByteArrayList();
    }
    // Types a line into an input line and presses Enter.
    static void Type(QWidget* input, const QString& text) {
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }

    QTemporaryDir dir;
    ProfileStore profile{dir.filePath(QStringLiteral("Vantor.ini"))};
    AppSettings settings;
    SystemClock clock;
    ScriptedDialogs dialogs;
    NoKeyring keyring;
    NoGameEnvironment environment;
    NoMapWindows maps;
    NoBugSink bugs;
    NoRemoteReceiver remote;
    LinkForwarder forwarder;
    CMainFrame frame;
    CServerChild* console = new CServerChild(frame, settings, clock); // owned by the frame
    ChatWindowManager chat{ChatWindowServices{
        ChannelServices{&forwarder, &maps, nullptr, &forwarder, &environment, &settings, &profile}, console,
        &frame, &environment, &forwarder, &dialogs, &clock}};
    ServerLink link{
        {settings, profile, *console, dialogs, dialogs, keyring, chat, chat, bugs, remote, clock}};
};
