#pragma once
// The macro engine and the remote control on the fake game, with the real server link of the
// network tests (and its scripted server on 127.0.0.1) delivering notes and taking answers.
#include "LinkFixture.h"
#include "game/GameLink.h"
#include "macro/MacroEngine.h"
#include "macro/MacroTable.h"
#include "macro/RemoteControl.h"
#include "platform/FakeGameWindowSystem.h"

struct NoMainTitle : MainTitleSink {
    void SetMainWindowTitle(const QString&) override {}
};

struct MacroFixture : LinkFixture {
    FakeGameWindowSystem game;
    GameWindowSystem& system; // the fake game unless a real window system is given
    NoMainTitle mainTitle;
    bool debugMode = false;
    GameLink gameLink{system, settings, link, console, link, mainTitle};
    MacroTable table;
    MacroEngine engine{table, gameLink, system, settings};
    RemoteControl control{
        {settings, console, link, gameLink, system, engine, clock, [this] { return debugMode; }}};

    explicit MacroFixture(GameWindowSystem* real = nullptr) : system(real ? *real : game) {
        remote.next = &control;
        game.window = 7;
        game.processId = 1234;
    }
    void Attach() {
        gameLink.AttachToGame();
        console.lines.clear();
    }
    // The calls that reached the game, without the attachment's own.
    QStringList Input() const {
        QStringList input;
        for (const QString& call : game.calls)
            if (call.startsWith("Key") || call.startsWith("Char") || call.startsWith("Button"))
                input << call;
        return input;
    }
};
