#include "app/Application.h"
#include "app/AboutDialog.h"
#include "app/AgreementDialog.h"
#include "app/GameLaunchDialog.h"
#include "app/MentionAlerts.h"
#include "app/OpenChannels.h"
#include "app/PreferencesDialog.h"
#include "app/QuickSwitch.h"
#include "app/SplashScreen.h"
#include "bugs/AddBugDialog.h"
#include "bugs/BugLists.h"
#include "chat/ChannelWindow.h"
#include "chat/ChatLog.h"
#include "chat/ChatLogAction.h"
#include "chat/ChatWindowManager.h"
#include "chat/MentionList.h"
#include "chat/MentionsWindow.h"
#include "common/QtPrompts.h"
#include "common/WindowPlacement.h"
#include "common/WireText.h"
#include "console/ServerConsole.h"
#include "game/GameClientChoice.h"
#include "game/PositionTimer.h"
#include "game/ShardNames.h"
#include "landmarks/LandmarkStore.h"
#include "macro/MacroEngine.h"
#include "macro/MacroPanel.h"
#include "macro/MacroTable.h"
#include "macro/RemoteControl.h"
#include "macro/RemoteControlDialog.h"
#include "map/LandmarkCommands.h"
#include "map/MapPackDialog.h"
#include "map/MapWindowManager.h"
#include "mappack/MapPackMakerDialog.h"
#include "net/DesktopKeyring.h"
#include "net/QtNetPrompts.h"
#include "net/ServerLink.h"
#include "platform/DesktopNotifier.h"
#include "platform/GameWindowSystem.h"
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>

namespace {
// Where the main window's size and place are kept between runs.
const QString kPlacementSection = QStringLiteral("Misc");
const QString kPlacementKey = QStringLiteral("MainWindowPlacement");
} // namespace

Application::Application(const QString& profilePath, DesktopServices services)
    : profile(profilePath), desktop(services) {
    if (!desktop.keyring) {
        ownKeyring = std::make_unique<DesktopKeyring>();
        desktop.keyring = ownKeyring.get();
    }
    settings.LoadSettings(profile, desktop.keyring);
}

Application::~Application() {
    // The table is saved as the panel goes, which it does with the main window.
    if (macroPanel)
        macroTable->SaveMacros(profile);
    if (console)
        console->AllowClose();
    if (chatWindows && link)
        SaveOpenChannels(profile, *desktop.keyring, ChannelKeysEntry(profile.Path()),
                         settings.RejoinAtStart ? chatWindows->MemberChannels() : ChannelList());
    // The channels' parts and the quit reach the server before the socket closes; a dead
    // server holds up the exit for a second at most.
    if (chatWindows)
        chatWindows->CloseAllChannelWindows();
    if (link)
        link->CloseForExit(1000);
    if (mainWindow)
        profile.WriteString(kPlacementSection, kPlacementKey,
                            QString::fromLatin1(mainWindow->saveGeometry().toBase64()));
    delete mainWindow;
    positionTimer.reset();
    bugLists.reset();
    remoteControl.reset();
    macroEngine.reset();
    gameLink.reset();
    link.reset();
    chatWindows.reset();
    settings.SaveSettings(profile, desktop.keyring);
}

bool Application::Start() {
    mainWindow = new MainWindow;
    mainWindow->RestorePlacement(profile.GetString(kPlacementSection, kPlacementKey).toLatin1());
    SplashScreen::ShowSplash(mainWindow, profile);
    if (!desktop.prompts) {
        ownPrompts = std::make_unique<QtPrompts>(mainWindow);
        desktop.prompts = ownPrompts.get();
    }
    if (!desktop.netPrompts) {
        ownNetPrompts = std::make_unique<QtNetPrompts>(mainWindow);
        desktop.netPrompts = ownNetPrompts.get();
    }
    if (!desktop.windows) {
        ownWindows = CreateGameWindowSystem();
        desktop.windows = ownWindows.get();
    }
    Prompts& prompts = *desktop.prompts;
    landmarks = std::make_unique<LandmarkStore>(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/landmarks"));
    connect(landmarks.get(), &LandmarkStore::Problem, this,
            [this](const QString& text) { ConsoleMessage(text.toUtf8(), 2); });
    // A folder named without a path lies beside Vantor.ini, as other files of the settings do.
    if (!settings.MarkerFolder.isEmpty())
        landmarks->SetMarkerFolder(QFileInfo(profile.Path()).dir().absoluteFilePath(settings.MarkerFolder));

    MapServices mapServices{&settings,
                            &profile,
                            &prompts,
                            mainWindow,
                            [this] { return gameLink ? gameLink->ShardIndex() : 0; },
                            [this](int shard) {
                                if (gameLink)
                                    gameLink->SetShardIndex(shard);
                            },
                            [this](int x, int y) { GotoLocation(x, y); },
                            &MapPackDialog::Ask,
                            [](QWidget* parent, QString& text) {
                                const std::optional<QString> description = AddBugDialog::Ask(parent);
                                text = description.value_or(QString());
                                return description.has_value();
                            }};
    mapServices.clock = &clock;
    mapServices.gameWindow = [this]() -> quint64 {
        return gameLink && gameLink->IsAttached() ? gameLink->Window() : 0;
    };
    mapServices.ownFacet = [this] { return gameLink && gameLink->IsAttached() ? gameLink->Facet() : -1; };
    mapServices.channelInput = [this](const QByteArray& name) -> ChatInput* {
        ChannelWindow* channel = chatWindows->Channel(name);
        return channel ? &channel->Input() : nullptr;
    };
    MapWindowManager::Shell mapShell{[this](const QByteArray& name) {
                                         ChannelWindow* channel = chatWindows->Channel(name);
                                         return channel ? &channel->State() : nullptr;
                                     },
                                     [this](QWidget* window, const QString& tabName) {
                                         mainWindow->AddChildWindow(window, tabName, ChildKind::Map);
                                     },
                                     [this](QWidget* window) { mainWindow->ActivateChild(window); }};
    ApplyLandmarkSettings(*landmarks, profile);
    mapServices.landmarks = landmarks.get();
    maps = std::make_unique<MapWindowManager>(mapServices, mapShell);
    // Where click-through is turned off again: a radar that lets clicks pass can't be clicked.
    mainWindow->viewMenu->insertAction(mainWindow->preferencesAction, maps->ClickThroughAction());
    ChatWindowServices chat{ChannelServices{this, maps.get(), nullptr, this, this, &settings, &profile},
                            this,
                            mainWindow,
                            this,
                            this,
                            &prompts,
                            &clock};
    chatWindows = std::make_unique<ChatWindowManager>(chat);
    chatWindows->SetLandmarkAdder([this](const Landmark& landmark) { return landmarks->Add(landmark) != 0; });
    logBook = std::make_unique<ChatLogBook>(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs"),
        settings.Logging);
    chatWindows->SetLogBook(logBook.get());
    link = std::make_unique<ServerLink>(ServerLinkServices{settings, profile, *this, prompts,
                                                           *desktop.netPrompts, *desktop.keyring,
                                                           *chatWindows, *chatWindows, *this, *this, clock});
    if (settings.RejoinAtStart)
        link->JoinAfterNextLogin(
            LoadOpenChannels(profile, *desktop.keyring, ChannelKeysEntry(profile.Path())));
    gameLink = std::make_unique<GameLink>(*desktop.windows, settings, *link, *this, *link, *this);
    gamePlugin = std::make_unique<PluginGameSource>(*this);
    connect(gamePlugin.get(), &PluginGameSource::GameFolderReported, this,
            &MapPackMakerDialog::OfferGameFolder);
    gamePlugin->Listen();
    gameLink->SetPluginSource(gamePlugin.get());
    gameLink->SetClientChooser(
        [this](const QStringList& titles) { return ChooseGameClient(titles, mainWindow); });
    positionTimer = std::make_unique<PositionTimer>(*gameLink);
    mentions = std::make_unique<MentionList>(settings, *this, clock);
    chatWindows->SetMentions(mentions.get());
    notifier = CreateDesktopNotifier();
    mentionAlerts = std::make_unique<MentionAlerts>(settings, *notifier, mainWindow,
                                                    [this] { return gameLink->IsGameInFrontFullScreen(); });
    connect(mentions.get(), &MentionList::Mentioned, mentionAlerts.get(), &MentionAlerts::OnMention);
    bugLists = std::make_unique<BugLists>(
        BugListServices{*mainWindow, *this, settings, clock, [this] { return gameLink->Position(); },
                        [this](const QByteArray& text) { gameLink->TypeIntoGame(text); },
                        [this](const QByteArray& nick) { chatWindows->OpenQuery(nick); }});
    macroTable = std::make_unique<MacroTable>();
    macroEngine = std::make_unique<MacroEngine>(*macroTable, *gameLink, *desktop.windows, settings);
    remoteControl = std::make_unique<RemoteControl>(
        RemoteControlServices{settings, *this, *this, *gameLink, *desktop.windows, *macroEngine, clock,
                              [this] { return DebugMode(); }});
    positionTimer->SetFirstTickHook(
        [this] { return RunFirstTick(settings, *desktop.prompts, *this, connectRequested); });

    WireCommands();
    ShowConsole();
    SayPlatformReport();
    mainWindow->show();
    positionTimer->Start();
    return true;
}

void Application::WireCommands() {
    MainWindow& frame = *mainWindow;
    connect(frame.startupClientAction, &QAction::triggered, this, &Application::ShowConsole);
    connect(frame.connectAction, &QAction::triggered, link.get(), &ServerLink::ToggleConnection);
    connect(frame.attachAction, &QAction::triggered, gameLink.get(), &GameLink::ToggleGameAttach);
    connect(frame.debugModeAction, &QAction::toggled, link.get(), &ServerLink::SetDebugEcho);
    connect(frame.preferencesAction, &QAction::triggered, this, &Application::ShowPreferences);
    connect(frame.showBugListAction, &QAction::triggered, this, &Application::ShowBugList);
    connect(frame.mentionsAction, &QAction::triggered, this, &Application::ShowMentions);
    connect(frame.aboutAction, &QAction::triggered, &frame, [&frame] { AboutDialog(&frame).exec(); });
    connect(link.get(), &ServerLink::ConnectionStateChanged, this, &Application::UpdateCommandTexts);
    connect(link.get(), &ServerLink::ConsoleWanted, this, &Application::ShowConsole);
    connect(link.get(), &ServerLink::ReconnectCountdown, this, [this](int seconds) {
        if (console)
            console->SetReconnectCountdown(seconds);
    });
    connect(link.get(), &ServerLink::ShardConfirmed, gameLink.get(), &GameLink::SetShardIndex);
    connect(gameLink.get(), &GameLink::AttachedChanged, this, &Application::UpdateCommandTexts);
    connect(frame.launchGameAction, &QAction::triggered, this, &Application::LaunchGame);
    connect(frame.gameCommandAction, &QAction::triggered, this, [this] { ChooseGameCommand(); });
    connect(frame.useMacrosAction, &QAction::triggered, macroEngine.get(), &MacroEngine::ToggleUseMacros);
    connect(macroEngine.get(), &MacroEngine::UseMacrosChanged, frame.useMacrosAction, &QAction::setChecked);
    connect(frame.macroPanelAction, &QAction::triggered, this, [this](bool visible) {
        if (macroPanel)
            macroPanel->setVisible(visible);
        else
            mainWindow->macroPanelAction->setChecked(false);
    });
    UpdateCommandTexts();
}

void Application::SayPlatformReport() {
    if (!platformReport.text.isEmpty())
        ConsoleMessage(platformReport.text.toUtf8(), platformReport.withoutX ? 1 : 0);
    if (!platformReport.withoutX)
        return;
    for (QAction* action : {mainWindow->attachAction, mainWindow->useMacrosAction}) {
        action->setEnabled(false);
        action->setToolTip(XwaylandNeeded());
        // A menu shows no status tip for a command that is off, but it can show its tool tip.
        for (QObject* shownIn : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(shownIn))
                menu->setToolTipsVisible(true);
    }
}

void Application::LaunchGame() {
    if (settings.LaunchCommand.isEmpty() && !ChooseGameCommand(true))
        return;
    const QString error = gameLauncher.Launch(settings.LaunchCommand);
    if (!error.isEmpty()) {
        ConsoleMessage(error.toUtf8(), 2);
        desktop.prompts->MessageBox(error, QStringLiteral("Launch Game"));
        return;
    }
    ConsoleMessage("Starting the game: " + settings.LaunchCommand.toUtf8(), 0);
}

bool Application::ChooseGameCommand(bool launching) {
    GameLaunchDialog dialog(
        settings.LaunchCommand,
        GameLauncher::WineCandidates(QDir::homePath(), qEnvironmentVariable("WINEPREFIX")), launching,
        mainWindow);
    if (dialog.exec() != QDialog::Accepted || dialog.Command().isEmpty())
        return false;
    settings.LaunchCommand = dialog.Command();
    settings.SaveSettings(profile, desktop.keyring);
    return true;
}

void Application::RaiseMainWindow() {
    mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
}

void Application::RequestConnect(const QString& server) {
    connectRequested = true;
    if (!server.isEmpty())
        profile.WriteString(QStringLiteral("UserInfo"), QStringLiteral("LastServerUsed"), server);
}

void Application::UpdateCommandTexts() {
    mainWindow->connectAction->setText(link->ConnectCommandText());
    mainWindow->attachAction->setText(gameLink->ToggleMenuText());
    mainWindow->attachAction->setIconText(gameLink->ToggleButtonText());
    mainWindow->SetStatusText(ConnectionStatusText(link.get()));
    if (!link->IsConnected())
        chatWindows->MarkChannelsOffline();
}

ServerConsole* Application::ShowConsole() {
    if (!console) {
        console = new ServerConsole(*mainWindow, mainWindow->ConsoleCommands(), settings, clock);
        console->SetServerLink(link.get(), link.get());
        console->SetMapWindows(maps.get());
        mainWindow->AddChildWindow(console, QStringLiteral("Server"), ChildKind::Console);
        console->AddTextMenuAction(AttachChatLog(
            *console->TextView(), *logBook,
            {[this] { return link->ServerText(); }, [] { return QByteArray(ChatLogBook::kConsoleName); }},
            *desktop.prompts));
    }
    mainWindow->ActivateChild(console);
    return console;
}

bool Application::ConsoleMessage(const QByteArray& text, int level) {
    return console && console->ConsoleMessage(text, level);
}

bool Application::SendLine(const QByteArray& text) {
    return link && link->SendLine(text);
}

bool Application::SendLineFrom(const QByteArray& text, const QByteArray& window) {
    return link && link->SendLineFrom(text, window);
}

bool Application::IsConnected() const {
    return link && link->IsConnected();
}

bool Application::IsRegistered() const {
    return link && link->IsRegistered();
}

QByteArray Application::ServerText() const {
    return link ? link->ServerText() : QByteArray();
}

QByteArray Application::CurrentNick() const {
    return link ? link->CurrentNick() : QByteArray();
}

void Application::AddStateListener(StateListener* listener) {
    link->AddStateListener(listener);
}

void Application::RemoveStateListener(StateListener* listener) {
    if (link)
        link->RemoveStateListener(listener);
}

void Application::SetMainWindowTitle(const QString& title) {
    if (mainWindow)
        mainWindow->setWindowTitle(EscapeWindowTitle(title));
}

bool Application::DebugMode() const {
    return link && link->DebugEcho();
}

void Application::ForcePositionReport() {
    // Tick 0 counts as a reporting tick: the position goes out now, not up to 4 s later.
    if (gameLink && gameLink->IsAttached())
        gameLink->ReportPosition(0);
}

QByteArray Application::ShardName(int shard) const {
    const int count = int(std::size(ShardNames));
    return shard >= 0 && shard < count ? QByteArray(ShardNames[shard]) : QByteArray();
}

void Application::OpenRemoteControl(const QByteArray& nick) {
    RemoteControlDialog(nick, *this, mainWindow).exec();
}

void Application::HandleRemoteNote(const QByteArray& sender, const QByteArray& password,
                                   const QByteArray& command) {
    if (remoteControl)
        remoteControl->HandleRemoteNote(sender, password, command);
}

void Application::CreateMacroPanel() {
    firstTickDone = true;
    macroTable->LoadMacros(profile);
    macroEngine->Start();
    macroPanel = new MacroPanel({*macroTable, *macroEngine, settings, *gameLink, *desktop.windows,
                                 *desktop.prompts, *desktop.keyring},
                                mainWindow);
    connect(macroPanel, &MacroPanel::VisibleChanged, mainWindow->macroPanelAction, &QAction::setChecked);
}

void Application::GotoLocation(int x, int y) {
    gameLink->SendGotoCommand(x, y);
}

void Application::FollowOnMap(const QByteArray& channel, const QByteArray& nick) {
    maps->FollowMember(channel, nick);
}

bool Application::AcceptAgreement() {
    return AgreementDialog::Ask(mainWindow);
}

void Application::AutoConnect() {
    link->AutoConnect();
}

void Application::CloseMainWindow() {
    // Called inside the timer tick: close once the tick has returned.
    QMetaObject::invokeMethod(mainWindow, &QWidget::close, Qt::QueuedConnection);
}

void Application::AddBugLine(const QByteArray& text) {
    if (bugLists)
        bugLists->AddBugLine(text);
}

void Application::ShowPreferences() {
    PreferencesDialog sheet({settings, profile, *desktop.prompts, *this,
                             [this] {
                                 return AccountState{link->IsRegistered(),
                                                     DecodeWireText(link->CurrentNick()),
                                                     DecodeWireText(link->Description()),
                                                     DecodeWireText(link->Email()), gameLink->ShardIndex()};
                             }},
                            mainWindow);
    sheet.exec();
}

void Application::ShowBugList() {
    if (BugListWindow* open = bugLists->OpenWindow()) {
        mainWindow->ActivateChild(open);
        return;
    }
    BugListWindow* window = bugLists->CreateWindow();
    mainWindow->AddChildWindow(window, QStringLiteral("Bugs"), ChildKind::Bugs);
    mainWindow->SetChildTitle(window, QStringLiteral("Bugs"));
}

void Application::ShowMentions() {
    if (!mentionsWindow) {
        mentionsWindow = new MentionsWindow(
            *mentions,
            [this](QWidget* window) {
                RaiseMainWindow();
                mainWindow->ActivateChild(window);
            },
            mainWindow);
        if (const QScreen* screen = mainWindow->screen())
            mentionsWindow->move(
                PlaceBeside(mentionsWindow->size(), mainWindow->frameGeometry(), screen->availableGeometry())
                    .topLeft());
    }
    mentionsWindow->show();
    mentionsWindow->raise();
    mentionsWindow->activateWindow();
}
