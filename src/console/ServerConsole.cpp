#include "console/ServerConsole.h"
#include "common/AppSettings.h"
#include "common/ChildWindowHost.h"
#include "common/ColourMarks.h"
#include "common/WireText.h"
#include "net/ConnectionInfo.h"
#include "net/LineSender.h"
#include "net/MapWindows.h"
#include <QCloseEvent>
#include <QFontDialog>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

ConsoleView::ConsoleView(AppSettings& settings, Clock& clock, QWidget* parent)
    : ChatTextView(ChatTextView::Mode::Console, settings, clock, parent) {}

QString ConsoleTitle(const ConnectionInfo* connection) {
    if (!connection || !connection->IsConnected())
        return QStringLiteral("Server Control Panel: Not Connected");
    const QByteArray nick = connection->CurrentNick();
    return DecodeWireText(connection->ServerText() + (nick.isEmpty() ? ' ' : ':') + nick);
}

QString ConnectionStatusText(const ConnectionInfo* connection) {
    if (connection && connection->IsConnected())
        return QStringLiteral("You Are Connected to: ") + DecodeWireText(connection->ServerText());
    return QStringLiteral("You are not Connected, use File->Connect to connect to the server.");
}

ServerConsole::ServerConsole(ChildWindowHost& host, const ConsoleActions& actions, AppSettings& settings,
                             Clock& clock, QWidget* parent)
    : QWidget(parent), host(host), actions(actions), settings(settings) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar = new QToolBar(tr("Server Toolbar"), this);
    toolBar->addAction(actions.connect);
    toolBar->addAction(actions.attach);
    toolBar->addAction(actions.preferences);
    layout->addWidget(toolBar);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    textView = new ConsoleView(settings, clock, splitter);
    inputView = new ConsoleInput(splitter);
    inputView->setMinimumHeight(10);
    splitter->addWidget(textView);
    splitter->addWidget(inputView);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    setFocusProxy(inputView);
    textView->SetInputLine(inputView);
    textView->viewport()->installEventFilter(this);
    textView->viewport()->setMouseTracking(true);
    connect(inputView, &ConsoleInput::LineEntered, this, &ServerConsole::OnLineEntered);
    connect(textView, &ChatTextView::LineAdded, this, [this] { this->host.MarkActivity(this, 0); });

    ShowBanner();
}

void ServerConsole::SetServerLink(LineSender* lineSender, const ConnectionInfo* info) {
    sender = lineSender;
    connection = info;
}

void ServerConsole::ShowBanner() {
    setWindowTitle(QStringLiteral("Server Control"));
    textView->AddLine(QByteArray("Vantor Version ") + kProgramVersion + " by the Vantor developers");
    textView->AddLine("Test release... Please do not distribute.");
    textView->AddLine(QByteArray("News and updates: ") + kWebPage);
    textView->AddLine("Click Connect to get started.");
}

bool ServerConsole::ConsoleMessage(const QByteArray& text, int level) {
    textView->AddLine(text);
    UpdateTitle();
    if (level > 0)
        host.MarkTab(this, level);
    if (level == 1 && mapWindows)
        mapWindows->ShowOverlay(QByteArray(), text);
    return true;
}

void ServerConsole::UpdateTitle() {
    QString title = ConsoleTitle(connection);
    if (reconnectSeconds >= 0 && !(connection && connection->IsConnected()))
        title += tr(" \u2014 reconnecting in %n s", nullptr, reconnectSeconds);
    setWindowTitle(EscapeWindowTitle(title));
}

void ServerConsole::SetReconnectCountdown(int seconds) {
    reconnectSeconds = seconds;
    UpdateTitle();
}

void ServerConsole::OnLineEntered(const QString& typed) {
    const QByteArray line = typed.toUtf8();
    if (connection && connection->IsRegistered() && sender) {
        if (line.startsWith("/msg"))
            ConsoleMessage(Colour(12) + " *msg* " + line, 0);
        sender->SendLine(line);
    } else {
        ConsoleMessage("You Are not Connected and registered yet!", 2);
    }
    InputHistory& history = inputView->History();
    if (typed.size() > 1)
        history.Add(typed);
    history.ResetBrowsing();
    history.Trim();
}

void ServerConsole::ShowTextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    menu.addAction(textView->CopyAction());
    menu.addAction(textView->ClearAction());
    QAction* bar = toolBar->toggleViewAction();
    bar->setText(tr("Server Tool&bar"));
    menu.addAction(bar);
    menu.addAction(tr("Set &Font..."), this, &ServerConsole::ChooseFont);
    QAction* connectItem = menu.addAction(tr("C&onnect"));
    connect(connectItem, &QAction::triggered, actions.connect, &QAction::trigger);
    QAction* macros = menu.addAction(tr("Use &Macros\tF7"));
    macros->setCheckable(true);
    macros->setChecked(actions.useMacros->isChecked());
    connect(macros, &QAction::triggered, actions.useMacros, &QAction::trigger);
    menu.addActions(textMenuExtras);
    menu.exec(globalPos);
}

void ServerConsole::ChooseFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, textView->ViewFont(), this, tr("Set Font"));
    if (ok) {
        textView->SetViewFont(chosen.family(), qRound(chosen.pointSizeF() * 20));
        textView->AddLine(QByteArray());
    }
    textView->viewport()->update();
}

bool ServerConsole::eventFilter(QObject* watched, QEvent* event) {
    // The text pane's own menu has only Copy and Clear; the console adds its commands.
    switch (event->type()) {
    case QEvent::MouseMove:
        host.SetStatusText(ConnectionStatusText(connection));
        break;
    case QEvent::ContextMenu:
        ShowTextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ServerConsole::closeEvent(QCloseEvent* event) {
    if (closeAllowed) {
        event->accept();
        return;
    }
    textView->Clear();
    event->ignore();
}
