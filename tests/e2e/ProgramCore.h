#pragma once
// One program as the player runs it, with its modal dialogs answered from a script.
#include "app/Application.h"
#include "chat/ChannelWindow.h"
#include "chat/ChatTextView.h"
#include "chat/ChatWindowManager.h"
#include "chat/QueryWindow.h"
#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "console/ServerConsole.h"
#include "net/NetPrompts.h"
#include "net/ServerLink.h"
#include "platform/FakeGameWindowSystem.h"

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

// The whole application object with the desktop answered by scripts: no game running, no
// keyring, and a settings file of its own that has already seen this version (no first-run
// questions).
class ProgramCore {
public:
    explicit ProgramCore(quint16 port) {
        dialogs.serverField = "127.0.0.1:" + QString::number(port);
        ProfileStore(SettingsPath())
            .WriteString("Misc", "VersionInUse", QString::fromLatin1(kProgramVersion));
        app = std::make_unique<Application>(SettingsPath(),
                                            DesktopServices{&dialogs, &dialogs, &keyring, &windows});
        app->Start();
    }

    ServerLink& Link() const { return app->Link(); }
    ChatWindowManager& Chat() const { return app->ChatWindows(); }

    // Connects with the Connect dialog answered by account and password; true once the server
    // has accepted the login.
    bool Connect(const QString& account, const QString& password) {
        dialogs.logins.push_back({account, password});
        Link().ToggleConnection();
        return QTest::qWaitFor([this] { return Link().IsRegistered(); }, 5000);
    }
    // The new-account exchange: an empty password in the Connect dialog, then the New User dialog.
    bool CreateAccount(const QString& account, const QString& nick, const QString& password) {
        dialogs.newUsers.push_back({nick, QString(), QString(), password, password, 0});
        return Connect(account, QString()) && Link().CurrentNick() == nick.toUtf8();
    }
    // Waits until the server has handled every line this core sent before: a whois of the own
    // nick is answered in the console after them.
    bool Sync() {
        const QByteArray reply = Link().CurrentNick() + " is ";
        const int before = ConsoleText().count(QString::fromUtf8(reply));
        Link().SendLine("/whois " + Link().CurrentNick());
        return QTest::qWaitFor([&] { return ConsoleText().count(QString::fromUtf8(reply)) > before; }, 5000);
    }

    QString ConsoleText() const { return ViewText(app->ShowConsole()->TextView()); }
    QString ChannelText(const QByteArray& name) const {
        ChannelWindow* channel = Chat().Channel(name);
        return channel ? ViewText(channel->View()) : QString();
    }
    QString QueryText(const QByteArray& nick) const {
        QueryWindow* query = Chat().Query(nick);
        return query ? ViewText(query->View()) : QString();
    }
    // Views take lines in at the end of an event-loop pass; the text includes those waiting.
    static QString ViewText(ChatTextView* view) {
        view->Flush();
        return view->toPlainText();
    }
    QByteArrayList Members(const QByteArray& name) const {
        ChannelWindow* channel = Chat().Channel(name);
        return channel ? channel->State().MemberList()->Labels() : QByteArrayList();
    }
    // Types a line into an input line and presses Enter.
    static void Type(QWidget* input, const QString& text) {
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    NoKeyring keyring;
    FakeGameWindowSystem windows;
    std::unique_ptr<Application> app;

private:
    QString SettingsPath() const { return dir.filePath(QStringLiteral("Vantor.ini")); }
};
