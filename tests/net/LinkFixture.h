/*
 * Recording implementations of every dependency a ServerLink takes, plus a fixture that owns them
 * together with a ScriptedServer. LinkFixture builds the link last from references to the rest, so
 * member order constructs every dependency before the link and destroys the link before them.
 * Tests queue answers for the Connect dialog, set prompt answers or an autoexec script, call
 * Connect, then inspect what each implementation recorded.
 */
#pragma once
// A ServerLink wired to recording stand-ins, and a scripted server on 127.0.0.1.
#include "ScriptedServer.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "net/BugSink.h"
#include "net/ChannelWindows.h"
#include "net/ConsoleSink.h"
#include "net/NetPrompts.h"
#include "net/QueryWindows.h"
#include "net/RemoteReceiver.h"
#include "net/ServerLink.h"

#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <utility>

struct ConsoleLine {
    QByteArray text;
    int level;
    bool operator==(const ConsoleLine&) const = default;
};

struct RecordingConsole : ConsoleSink {
    QList<ConsoleLine> lines;
    // Records each line with its level and reports it as taken.
    bool ConsoleMessage(const QByteArray& text, int level) override {
        lines.append({text, level});
        return true;
    }
    bool Contains(const QByteArray& text, int level) const {
        return lines.contains(ConsoleLine{text, level});
    }
};

struct ScriptedPrompts : Prompts {
    QStringList boxes;
    QStringList questions;
    bool answer = false;
    std::function<void()> whileBoxOpen; // runs while a message box is "open"
    void MessageBox(const QString& text, const QString& caption) override {
        // Caption and text are joined by a bar, so one string check covers both.
        boxes.append(caption + '|' + text);
        if (whileBoxOpen)
            whileBoxOpen();
    }
    // The caption is ignored; every question gets the same scripted answer.
    bool AskYesNo(const QString& text, const QString&) override {
        questions.append(text);
        return answer;
    }
};

struct ScriptedDialogs : NetPrompts {
    // Each answers one dialog; with none left the dialog is cancelled.
    std::deque<std::function<bool(ConnectDialogFields&)>> connectAnswers;
    std::deque<std::function<bool(NewUserFields&)>> newUserAnswers;
    QList<ConnectDialogFields> shown;
    bool RunConnectDialog(ConnectDialogFields& fields) override {
        // Recorded as the link filled them, before the answer changes them.
        shown.append(fields);
        if (connectAnswers.empty())
            return false;
        auto answer = connectAnswers.front();
        connectAnswers.pop_front();
        return answer(fields);
    }
    bool RunNewUserDialog(const QString&, NewUserFields& fields) override {
        if (newUserAnswers.empty())
            return false;
        auto answer = newUserAnswers.front();
        newUserAnswers.pop_front();
        return answer(fields);
    }
};

// With available false, reads give no value, writes store nothing and fail, and deletes fail; with
// it true, an unknown account reads as an empty string, not as no value.
struct MemoryKeyring : PasswordKeyring {
    bool available = true;
    QHash<QString, QString> passwords;
    std::optional<QString> ReadPassword(const QString& account) override {
        if (!available)
            return std::nullopt;
        return passwords.value(account);
    }
    bool WritePassword(const QString& account, const QString& password) override {
        if (available)
            passwords[account] = password;
        return available;
    }
    bool DeletePassword(const QString& account) override {
        return available && passwords.remove(account) > 0;
    }
};

struct FakeChannel : ChannelEventTarget {
    QByteArray name;
    QByteArrayList events;
    bool partOnClose = true;
    void HandleChannelEvent(QByteArrayView event) override { events.append(event.toByteArray()); }
    QByteArray ChannelName() const override { return name; }
    QByteArray ChannelKey() const override { return "key"; }
    void SetPartOnClose(bool on) override { partOnClose = on; }
    void MarkLeft() override { left = true; }
    // Returns the left mark and clears it, so a second Rejoin without another MarkLeft returns
    // false.
    bool Rejoin() override { return std::exchange(left, false); }
    bool left = false;
    QByteArrayList shown;
    void ShowLine(const QByteArray& line) override { shown.append(line); }
};

struct FakeChannels : ChannelWindows {
    std::map<QByteArray, FakeChannel> open;
    QByteArrayList closed;
    ChannelEventTarget* FindChannelWindow(QByteArrayView name) override {
        auto it = open.find(name.toByteArray());
        // Points into the map; std::map keeps the pointer valid until that channel is erased by a
        // close.
        return it == open.end() ? nullptr : &it->second;
    }
    bool CreateChannelWindow(const QByteArray& name) override {
        // Always succeeds; a window already open under the name keeps its recorded events.
        open[name].name = name;
        return true;
    }
    void CloseChannelWindow(const QByteArray& name) override {
        closed.append(name);
        open.erase(name);
    }
    // Unlike closing one window, closing all records nothing in closed.
    void CloseAllChannelWindows() override { open.clear(); }
    int ChannelWindowCount() const override { return int(open.size()); }
    QList<std::pair<QByteArray, QByteArray>> rejoin;
    QList<std::pair<QByteArray, QByteArray>> ChannelsToRejoin() const override { return rejoin; }
};

struct FakeQueries : QueryWindows {
    QHash<QByteArray, QByteArrayList> windows;
    bool HasQueryWindow(const QByteArray& nick) override { return windows.contains(nick); }
    bool CreateQueryWindow(const QByteArray& nick) override {
        windows[nick];
        return true;
    }
    void AddQueryLine(const QByteArray& nick, const QByteArray& line) override { windows[nick].append(line); }
    void RenameQueryWindow(const QByteArray& oldNick, const QByteArray& newNick) override {
        // Moves the lines to the new nick, replacing any window already there; an unknown old nick
        // leaves the new nick an empty window.
        windows[newNick] = windows.take(oldNick);
    }
    int QueryWindowCount() const override { return int(windows.size()); }
};

struct FakeBugs : BugSink {
    QByteArrayList lines;
    void AddBugLine(const QByteArray& text) override { lines.append(text); }
};

struct FakeRemote : RemoteReceiver {
    QByteArrayList notes;
    RemoteReceiver* next = nullptr; // gets every note as well, when set
    void HandleRemoteNote(const QByteArray& sender, const QByteArray& password,
                          const QByteArray& command) override {
        notes.append(sender + '|' + password + '|' + command);
        if (next)
            next->HandleRemoteNote(sender, password, command);
    }
};

struct FixedClock : Clock {
    // Time moves only when a test changes now; the time of day is always noon.
    int64_t now = 1000;
    QTime TimeOfDay() const override { return QTime(12, 0); }
    int64_t Milliseconds() const override { return now; }
};

struct LinkFixture {
    QTemporaryDir dir;
    // dir is declared first, so the folder exists before the profile is given a path inside it.
    ProfileStore profile{dir.filePath("Vantor.ini")};
    AppSettings settings;
    RecordingConsole console;
    ScriptedPrompts prompts;
    ScriptedDialogs dialogs;
    MemoryKeyring keyring;
    FakeChannels channels;
    FakeQueries queries;
    FakeBugs bugs;
    FakeRemote remote;
    FixedClock clock;
    ScriptedServer server;
    ServerLink link{
        {settings, profile, console, prompts, dialogs, keyring, channels, queries, bugs, remote, clock}};

    // The next Connect dialog is confirmed with these values.
    void AnswerConnect(const QString& account, const QString& password, const QString& server) {
        // Captured by value because the answer runs after this call returns; the server is filled
        // in only when the dialog lets it be edited.
        dialogs.connectAnswers.push_back([=](ConnectDialogFields& f) {
            f.account = account;
            f.password = password;
            if (f.serverEditable)
                f.server = server;
            return true;
        });
    }
    // The autoexec script, run after each login.
    void UseAutoexec(const QByteArray& script) {
        const QString path = dir.filePath("script.vtr");
        QFile file(path);
        // A failed QVERIFY returns from this helper only, so the calling test carries on.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(script) == script.size());
        profile.WriteString("Misc", "AutoExecFile", path);
        settings.RunAutoexecOnConnect = true;
    }
    bool Connect(const QString& password = QString()) {
        AnswerConnect("acct", password, server.Field());
        link.ToggleConnection();
        // True only if the link reports a connection and the scripted server sees a client within
        // 5 seconds.
        return link.IsConnected() && QTest::qWaitFor([&] { return server.client != nullptr; }, 5000);
    }
};
