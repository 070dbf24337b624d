#pragma once
// The whole program, started on scripted desktop services with this version's first-run
// questions already answered, in a settings folder of its own.
#include "app/Application.h"
#include "net/LinkFixture.h"
#include "platform/FakeGameWindowSystem.h"

#include <QTemporaryDir>

struct StartedProgram {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ScriptedDialogs dialogs;
    MemoryKeyring keyring;
    FakeGameWindowSystem game;
    std::unique_ptr<Application> app;

    // Start() tells whether the program came up.
    bool Start() {
        const QString ini = dir.filePath("Vantor.ini");
        ProfileStore(ini).WriteString("Misc", "VersionInUse", "2.22a");
        app = std::make_unique<Application>(ini, DesktopServices{&prompts, &dialogs, &keyring, &game});
        return app->Start();
    }
};
