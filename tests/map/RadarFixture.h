#pragma once
// A channel with its map window on a relative-style map (no map pack needed), a clock that tests
// set, and a map window manager around it; shared by the radar and overlay tests. The filter
// tests use its window host and prompt stand-ins.
#include "../common/NullWindowHost.h"
#include "ChatFakes.h"
#include "chat/ChannelState.h"
#include "common/AppSettings.h"
#include "common/Clock.h"
#include "common/ProfileStore.h"
#include "common/Prompts.h"
#include "map/MapServices.h"
#include "map/MapWindow.h"
#include "map/MapWindowManager.h"
#include "map/MapView.h"
#include <QTemporaryDir>
#include <memory>

struct SetClock : Clock {
    int64_t now = 1'000'000;
    QTime TimeOfDay() const override { return QTime(12, 0); }
    int64_t Milliseconds() const override { return now; }
};

struct StatusHost : NullWindowHost {
    QString status;
    void SetStatusText(const QString& text) override { status = text; }
};

struct SilentPrompts : Prompts {
    void MessageBox(const QString&, const QString&) override {}
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

struct RadarFixture {
    QTemporaryDir dir;
    FakeLink link;
    FakeMaps maps;
    AppSettings settings;
    StatusHost host;
    SilentPrompts prompts;
    SetClock clock;
    quint64 gameWindow = 0;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ChannelState> channel;
    MapServices services;
    std::unique_ptr<MapWindowManager> manager;

    RadarFixture() {
        profile = std::make_unique<ProfileStore>(dir.filePath("Vantor.ini"));
        profile->WriteInt("Maps", "MapStyle", RelativeStyle);
        channel = std::make_unique<ChannelState>(
            "#c", ChannelServices{&link, &maps, &maps, &link, &maps, &settings, profile.get()});
        services = MapServices{&settings,
                               profile.get(),
                               &prompts,
                               &host,
                               [] { return 0; },
                               [](int) {},
                               [](int, int) {},
                               [](QWidget*) { return QString(); },
                               [](QWidget*, QString&) { return false; },
                               &clock,
                               [this] { return gameWindow; }};
        NewManager();
    }
    ~RadarFixture() { manager.reset(); }

    // A manager as the program makes it: its windows are shown top-level at 400 x 300.
    void NewManager() {
        manager.reset();
        manager = std::make_unique<MapWindowManager>(
            services, MapWindowManager::Shell{
                          [this](const QByteArray& name) { return name == "#c" ? channel.get() : nullptr; },
                          [](QWidget* window, const QString&) {
                              window->resize(400, 300);
                              window->show();
                          },
                          [](QWidget*) {}});
    }
    MapWindow* OpenWindow() {
        manager->OpenChannelMap("#c");
        return manager->FindWindow("*c");
    }
};
