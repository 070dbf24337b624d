/*
 * Records what the chat code hands to the link and to the map and query windows, so a test can
 * compare lists of sent lines, console text and map calls without a server or any window. FakeLink
 * always reports a live connection, the server "localhost" and the nick "me". FakeMaps turns each
 * map request and each query rename into one text entry in calls.
 */
#pragma once
#include "chat/ChatServices.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"
#include "net/MapWindows.h"
#include "net/QueryWindows.h"
#include <QByteArrayList>

// Stand-ins that record what the chat code sends, shows and asks of the rest of the program.
struct FakeLink : LineSender, ConsoleSink, ConnectionInfo {
    QByteArrayList sent, console;
    bool registered = true;
    QByteArray nick = "me";
    // Accepts every line and appends it to sent in order, so a test can compare the whole
    // sequence.
    bool SendLine(const QByteArray& text) override {
        sent.append(text);
        return true;
    }
    bool ConsoleMessage(const QByteArray& text, int) override {
        console.append(text);
        return true;
    }
    bool IsConnected() const override { return true; }
    bool IsRegistered() const override { return registered; }
    QByteArray ServerText() const override { return "localhost"; }
    QByteArray CurrentNick() const override { return nick; }
};

struct FakeMaps : MapWindows, QueryWindows, ChatEnvironment {
    QByteArrayList calls; // "open #c", "close #c", "overlay *c text", "rename a b"
    bool debug = false;
    int positionReports = 0;
    void OpenChannelMap(const QByteArray& name) override { calls.append("open " + name); }
    void CloseChannelMaps(const QByteArray& name) override { calls.append("close " + name); }
    void ShowOverlay(const QByteArray& title, const QByteArray& text) override {
        calls.append("overlay " + title + ' ' + text);
    }
    // Query calls record nothing: no query window ever exists, and creating one always succeeds.
    bool HasQueryWindow(const QByteArray&) override { return false; }
    bool CreateQueryWindow(const QByteArray&) override { return true; }
    void AddQueryLine(const QByteArray&, const QByteArray&) override {}
    void RenameQueryWindow(const QByteArray& a, const QByteArray& b) override {
        calls.append("rename " + a + ' ' + b);
    }
    bool DebugMode() const override { return debug; }
    void ForcePositionReport() override { ++positionReports; }
    // Only shard 1 has a name; any other number yields an empty one.
    QByteArray ShardName(int shard) const override { return shard == 1 ? "Atlantic" : ""; }
};
