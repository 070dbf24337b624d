#include "net/CServerChild.h"
#include "app/AppSettings.h"
#include "app/CMainFrame.h"
#include "app/QuickSwitch.h"
#include "app/WireText.h"
#include "chat/ColourMarks.h"
#include "map/MapWindows.h"
#include "net/ConnectionInfo.h"
#include "net/LineSender.h"
#include <QCloseEvent>
#include <QFontDialog>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

CKelvorView::CKelvorView(AppSettings& settings, Clock& clock, QWidget* parent)
    : ChatTextView(ChatTextView::Mode::Console, settings, clock, parent) {}

QString ConsoleTitle(const ConnectionInfo* connection) {
    if (!connection || !connection->IsConnected())
        return QStringLiteral("Server Control Panel: Not Connected");
    const QByteArray nick = connection->CurrentNick();
    return DecodeWireText(connection->ServerText() + (nick.isEmpty() ? ' ' : ':') + nick);
}

CServerChild::CServerChild(CMainFrame& frame, AppSettings& settings, Clock& clock, QWidget* parent)
    : QWidget(parent), frame(frame), settings(settings) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar = new QToolBar(tr("Server Toolbar"), this);
    toolBar->addAction(frame.connectAction);
    toolBar->addAction(frame.attachAction);
    toolBar->addAction(frame.preferencesAction);
    layout->addWidget(toolBar);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    textView = new CKelvorView(settings, clock, splitter);
    inputView = new CServerInputView(splitter);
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
    connect(inputView, &CServerInputView::LineEntered, this, &CServerChild::OnLineEntered);
    connect(textView, &ChatTextView::LineAdded, this, [this, &frame] { frame.MarkActivity(this, 0); });

    ShowBanner();
}

void CServerChild::SetServerLink(LineSender* lineSender, const ConnectionInfo* info) {
    sender = lineSender;
    connection = info;
}

void CServerChild::ShowBanner() {
    setWindowTitle(QStringLiteral("Server Control"));
    textView->AddLine(QByteArray("Vantor Version ") + kProgramVersion + " by the Vantor developers");
    textView->AddLine("Test release... Please do not distribute.");
    textView->AddLine(QByteArray("News and updates: ") + kWebPage);
    textView->AddLine("Click Connect to get started.");
}

bool CServerChild::ConsoleMessage(const QByteArray& text, int level) {
    textView->AddLine(text);
    UpdateTitle();
    if (level > 0)
        frame.MarkTab(this, level);
    if (level == 1 && mapWindows)
        mapWindows->ShowOverlay(QByteArray(), text);
    return true;
}

void CServerChild::UpdateTitle() {
    setWindowTitle(EscapeWindowTitle(ConsoleTitle(connection)));
}

void CServerChild::OnLineEntered(const QString& typed) {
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

void CServerChild::ShowTextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    menu.addAction(textView->CopyAction());
    menu.addAction(textView->ClearAction());
    QAction* bar = toolBar->toggleViewAction();
    bar->setText(tr("Server Tool&bar"));
    menu.addAction(bar);
    menu.addAction(tr("Set &Font..."), this, &CServerChild::ChooseFont);
    QAction* connectItem = menu.addAction(tr("C&onnect"));
    connect(connectItem, &QAction::triggered, frame.connectAction, &QAction::trigger);
    QAction* macros = menu.addAction(tr("Use &Macros\tF7"));
    macros->setCheckable(true);
    macros->setChecked(frame.useMacrosAction->isChecked());
    connect(macros, &QAction::triggered, frame.useMacrosAction, &QAction::trigger);
    menu.exec(globalPos);
}

void CServerChild::ChooseFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, textView->ViewFont(), this, tr("Set Font"));
    if (ok) {
        textView->SetViewFont(chosen.family(), qRound(chosen.pointSizeF() * 20));
        textView->AddLine(QByteArray());
    }
    textView->viewport()->update();
}

bool CServerChild::eventFilter(QObject* watched, QEvent* event) {
    // The text pane's own menu has only Copy and Clear; the console adds its commands.
    switch (event->type()) {
    case QEvent::MouseMove:
        frame.SetStatusText(connection && connection->IsConnected()
                                ? QStringLiteral("You Are Connected to: %1")
                                      .arg(DecodeWireText(connection->ServerText()))
                                : QStringLiteral("You are not Connected, use File->Connect to connect to "
                                                 "the server."));
        break;
    case QEvent::ContextMenu:
        ShowTextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CServerChild::closeEvent(QCloseEvent* event) {
    if (closeAllowed) {
        event->accept();
        return;
    }
    textView->Clear();
    event->ignore();
}
