#pragma once
// The whole application object on the desktop this test runs on, with the real window system
// of the game link, and with its platform report as the program's main makes it. Every
// question is answered "no"; the settings file has already seen this version (no first-run
// questions), reads the position where fakegame keeps it (as a server would have said) and
// draws maps without a map pack.
#include "app/Application.h"
#include "chat/ChatTextView.h"
#include "chat/ChatWindowManager.h"
#include "common/PasswordKeyring.h"
#include "common/ProfileStore.h"
#include "common/ProgramInfo.h"
#include "common/Prompts.h"
#include "console/ServerConsole.h"
#include "map/MapWindow.h"
#include "map/MapWindowManager.h"
#include "net/NetPrompts.h"
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

// Where fakegame keeps its position record unless told otherwise.
constexpr int kFakeGameAddress = 6983668;

class WaylandProgram : public Prompts, public NetPrompts, public PasswordKeyring {
public:
    explicit WaylandProgram(const PlatformReport& report) {
        ProfileStore settings(dir.filePath("Vantor.ini"));
        settings.WriteString("Misc", "VersionInUse", QString::fromLatin1(kProgramVersion));
        settings.WriteInt("Misc", "TrackerSet", kFakeGameAddress);
        settings.WriteInt("Maps", "MapStyle", RelativeStyle);
        app = std::make_unique<Application>(dir.filePath("Vantor.ini"),
                                            DesktopServices{this, this, this, nullptr});
        app->SetPlatformReport(report);
        app->Start();
    }

    QString ConsoleText() const {
        ChatTextView* view = app->ShowConsole()->TextView();
        view->Flush();
        return view->toPlainText();
    }
    // The map window of a channel that was never joined (no server needed) with its radar shown.
    MapWindow* OpenRadar() {
        app->ChatWindows().CreateChannelWindow("#c");
        app->Maps().OpenChannelMap("#c");
        MapWindow* window = app->Maps().FindWindow("*c");
        if (window)
            window->ToggleRadar();
        return window;
    }

    void MessageBox(const QString& text, const QString&) override { boxes << text; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool RunConnectDialog(ConnectDialogFields&) override { return false; }
    bool RunNewUserDialog(const QString&, NewUserFields&) override { return false; }
    std::optional<QString> ReadPassword(const QString&) override { return std::nullopt; }
    bool WritePassword(const QString&, const QString&) override { return false; }
    bool DeletePassword(const QString&) override { return false; }

    QTemporaryDir dir;
    QStringList boxes;
    std::unique_ptr<Application> app;
};
