#include "app/Application.h"
#include "app/AboutDialog.h"
#include "app/AgreementDialog.h"
#include "app/QuickSwitch.h"
#include "app/SplashScreen.h"
#include "chat/ChatWindowManager.h"
#include "common/QtPrompts.h"
#include "common/WireText.h"
#include "game/PositionTimer.h"
#include "game/ShardNames.h"
#include "net/DesktopKeyring.h"
#include "net/QtNetPrompts.h"
#include "net/ServerConsole.h"
#include "net/ServerLink.h"
#include "platform/GameWindowSystem.h"
#include <QAction>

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
    if (console)
        console->AllowClose();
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

    ChatWindowServices chat{ChannelServices{this, &maps, nullptr, this, this, &settings, &profile},
                            this,
                            mainWindow,
                            this,
                            this,
                            &prompts,
                            &clock};
    chatWindows = std::make_unique<ChatWindowManager>(chat);
    link = std::make_unique<ServerLink>(ServerLinkServices{settings, profile, *this, prompts,
                                                           *desktop.netPrompts, *desktop.keyring,
                                                           *chatWindows, *chatWindows, bugs, remote, clock});
    gameLink = std::make_unique<GameLink>(*desktop.windows, settings, *link, *this, *link, *this);
    positionTimer = std::make_unique<PositionTimer>(*gameLink);
    positionTimer->SetFirstTickHook([this] { return RunFirstTick(settings, *desktop.prompts, *this); });

    WireCommands();
    ShowConsole();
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
    connect(frame.aboutAction, &QAction::triggered, &frame, [&frame] { AboutDialog(&frame).exec(); });
    connect(link.get(), &ServerLink::ConnectionStateChanged, this, &Application::UpdateCommandTexts);
    connect(link.get(), &ServerLink::ConsoleWanted, this, &Application::ShowConsole);
    connect(link.get(), &ServerLink::ShardConfirmed, gameLink.get(), &GameLink::SetShardIndex);
    connect(gameLink.get(), &GameLink::AttachedChanged, this, &Application::UpdateCommandTexts);
    UpdateCommandTexts();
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
        console->SetMapWindows(&maps);
        mainWindow->AddChildWindow(console, QStringLiteral("Server"), ChildKind::Console);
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

void Application::OpenRemoteControl(const QByteArray&) {
    ConsoleMessage("Remote control is not available in this version.", 0);
}

void Application::GotoLocation(int x, int y) {
    gameLink->SendGotoCommand(x, y);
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
