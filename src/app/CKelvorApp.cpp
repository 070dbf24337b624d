#include "app/CKelvorApp.h"
#include "app/AboutDialog.h"
#include "app/AgreementDialog.h"
#include "app/QtPrompts.h"
#include "app/QuickSwitch.h"
#include "app/SplashScreen.h"
#include "chat/ChatWindowManager.h"
#include "game/PositionTimer.h"
#include "game/ShardNames.h"
#include "net/CServerChild.h"
#include "net/DesktopKeyring.h"
#include "net/QtNetPrompts.h"
#include "net/ServerLink.h"
#include "platform/GameWindowSystem.h"
#include <QAction>

CKelvorApp::CKelvorApp(const QString& profilePath, DesktopServices services)
    : profile(profilePath), desktop(services) {
    if (!desktop.keyring) {
        ownKeyring = std::make_unique<DesktopKeyring>();
        desktop.keyring = ownKeyring.get();
    }
    settings.LoadSettings(profile, desktop.keyring);
}

CKelvorApp::~CKelvorApp() {
    if (console)
        console->AllowClose();
    delete mainFrame;
    positionTimer.reset();
    gameLink.reset();
    link.reset();
    chatWindows.reset();
    settings.SaveSettings(profile, desktop.keyring);
}

bool CKelvorApp::Start() {
    mainFrame = new CMainFrame;
    SplashScreen::ShowSplash(mainFrame, profile);
    if (!desktop.prompts) {
        ownPrompts = std::make_unique<QtPrompts>(mainFrame);
        desktop.prompts = ownPrompts.get();
    }
    if (!desktop.netPrompts) {
        ownNetPrompts = std::make_unique<QtNetPrompts>(mainFrame);
        desktop.netPrompts = ownNetPrompts.get();
    }
    if (!desktop.windows) {
        ownWindows = CreateGameWindowSystem();
        desktop.windows = ownWindows.get();
    }
    Prompts& prompts = *desktop.prompts;

    ChatWindowServices chat{
        ChannelServices{this, &maps, nullptr, this, this, &settings, &profile},
        this, mainFrame, this, this, &prompts, &clock};
    chatWindows = std::make_unique<ChatWindowManager>(chat);
    link = std::make_unique<ServerLink>(ServerLinkServices{settings, profile, *this, prompts, *desktop.netPrompts,
                                                           *desktop.keyring, *chatWindows, *chatWindows, bugs,
                                                           remote, clock});
    gameLink = std::make_unique<GameLink>(*desktop.windows, settings, *link, *this, *link, *this);
    positionTimer = std::make_unique<PositionTimer>(*gameLink);
    positionTimer->SetFirstTickHook([this] { return RunFirstTick(settings, *desktop.prompts, *this); });

    WireCommands();
    ShowConsole();
    mainFrame->show();
    positionTimer->Start();
    return true;
}

void CKelvorApp::WireCommands() {
    CMainFrame& frame = *mainFrame;
    connect(frame.startupClientAction, &QAction::triggered, this, &CKelvorApp::ShowConsole);
    connect(frame.connectAction, &QAction::triggered, link.get(), &ServerLink::ToggleConnection);
    connect(frame.attachAction, &QAction::triggered, gameLink.get(), &GameLink::ToggleGameAttach);
    connect(frame.debugModeAction, &QAction::toggled, link.get(), &ServerLink::SetDebugEcho);
    connect(frame.aboutAction, &QAction::triggered, &frame, [&frame] { AboutDialog(&frame).exec(); });
    connect(link.get(), &ServerLink::ConnectionStateChanged, this, &CKelvorApp::UpdateCommandTexts);
    connect(link.get(), &ServerLink::ConsoleWanted, this, &CKelvorApp::ShowConsole);
    connect(link.get(), &ServerLink::ShardConfirmed, gameLink.get(), &GameLink::SetShardIndex);
    connect(gameLink.get(), &GameLink::AttachedChanged, this, &CKelvorApp::UpdateCommandTexts);
    UpdateCommandTexts();
}

void CKelvorApp::UpdateCommandTexts() {
    mainFrame->connectAction->setText(link->ConnectCommandText());
    mainFrame->attachAction->setText(gameLink->ToggleMenuText());
    mainFrame->attachAction->setIconText(gameLink->ToggleButtonText());
}

CServerChild* CKelvorApp::ShowConsole() {
    if (!console) {
        console = new CServerChild(*mainFrame, settings, clock);
        console->SetServerLink(link.get(), link.get());
        console->SetMapWindows(&maps);
        mainFrame->AddChildWindow(console, QStringLiteral("Server"), ChildKind::Console);
    }
    mainFrame->ActivateChild(console);
    return console;
}

bool CKelvorApp::ConsoleMessage(const QByteArray& text, int level) {
    return console && console->ConsoleMessage(text, level);
}

bool CKelvorApp::SendLine(const QByteArray& text) {
    return link && link->SendLine(text);
}

bool CKelvorApp::IsConnected() const {
    return link && link->IsConnected();
}

bool CKelvorApp::IsRegistered() const {
    return link && link->IsRegistered();
}

QByteArray CKelvorApp::ServerText() const {
    return link ? link->ServerText() : QByteArray();
}

QByteArray CKelvorApp::CurrentNick() const {
    return link ? link->CurrentNick() : QByteArray();
}

void CKelvorApp::AddStateListener(StateListener* listener) {
    link->AddStateListener(listener);
}

void CKelvorApp::RemoveStateListener(StateListener* listener) {
    if (link)
        link->RemoveStateListener(listener);
}

void CKelvorApp::SetMainWindowTitle(const QString& title) {
    if (mainFrame)
        mainFrame->setWindowTitle(EscapeWindowTitle(title));
}

bool CKelvorApp::DebugMode() const {
    return link && link->DebugEcho();
}

void CKelvorApp::ForcePositionReport() {
    // Tick 0 counts as a reporting tick: the position goes out now, not up to 4 s later.
    if (gameLink && gameLink->IsAttached())
        gameLink->ReportPosition(0);
}

QByteArray CKelvorApp::ShardName(int shard) const {
    const int count = int(std::size(ShardNames));
    return shard >= 0 && shard < count ? QByteArray(ShardNames[shard]) : QByteArray();
}

void CKelvorApp::OpenRemoteControl(const QByteArray&) {
    ConsoleMessage("Remote control is not available in this version.", 0);
}

void CKelvorApp::GotoLocation(int x, int y) {
    gameLink->SendGotoCommand(x, y);
}

bool CKelvorApp::AcceptAgreement() {
    return AgreementDialog::Ask(mainFrame);
}

void CKelvorApp::AutoConnect() {
    link->AutoConnect();
}

void CKelvorApp::CloseMainFrame() {
    // Called inside the timer tick: close once the tick has returned.
    QMetaObject::invokeMethod(mainFrame, &QWidget::close, Qt::QueuedConnection);
}
