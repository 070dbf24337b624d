#pragma once
#include "common/AppSettings.h"
#include "game/GameLink.h"
#include "game/PositionTimer.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"

#include <QList>
#include <QPair>
#include <QStringList>

struct RecordingSender : LineSender {
    QList<QByteArray> lines;
    bool SendLine(const QByteArray& text) override {
        lines << text;
        return true;
    }
};

struct RecordingConsole : ConsoleSink {
    QList<QPair<QByteArray, int>> messages;
    bool ConsoleMessage(const QByteArray& text, int level) override {
        messages << qMakePair(text, level);
        return true;
    }
};

struct FixedConnection : ConnectionInfo {
    bool registered = true;
    bool IsConnected() const override { return true; }
    bool IsRegistered() const override { return registered; }
    QByteArray ServerText() const override { return "localhost"; }
    QByteArray CurrentNick() const override { return "me"; }
};

struct RecordingTitle : MainTitleSink {
    QStringList titles;
    void SetMainWindowTitle(const QString& title) override { titles << title; }
};

// A game link on the given window system with recording stand-ins for everything else, reading
// the Second Age address, as a registered user.
struct RecordedLink {
    AppSettings settings;
    RecordingSender sender;
    RecordingConsole console;
    FixedConnection connection;
    RecordingTitle mainTitle;
    GameLink link;
    PositionTimer timer{link};

    explicit RecordedLink(GameWindowSystem& system)
        : link(system, settings, sender, console, connection, mainTitle) {
        settings.UsingUOT2A = true;
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i)
            timer.OnPositionTick();
    }
};
