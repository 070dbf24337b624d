#include "chat/QueryWindow.h"
#include "chat/ChatInputLine.h"
#include "chat/ChatTextView.h"
#include "chat/ChatWindowManager.h"
#include "common/AppSettings.h"
#include "common/ChildWindowHost.h"
#include "common/WireText.h"
#include "net/ConnectionInfo.h"
#include <QSplitter>
#include <QVBoxLayout>

QueryWindow::QueryWindow(const QByteArray& partner, const ChatWindowServices& services, QWidget* parent)
    : QWidget(parent), services(services),
      input({services.channel.sender, services.console, services.channel.connection}, partner,
            &services.channel.settings->HideNickname, [this](const QByteArray& line) { ShowLine(line); }),
      view(new ChatTextView(ChatTextView::Mode::Query, *services.channel.settings, *services.clock)),
      inputLine(new QueryInputLine(input)) {
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(view);
    splitter->addWidget(inputLine);
    splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);
    inputLine->setMinimumHeight(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    view->SetInputLine(inputLine);
    setFocusProxy(inputLine);
    inputLine->SetNickSource([this] {
        return QStringList{DecodeWireText(Partner()),
                           DecodeWireText(this->services.channel.connection->CurrentNick())};
    });
    connect(view, &ChatTextView::LineAdded, this, [this] { this->services.host->MarkActivity(this, 0); });
}

void QueryWindow::SetPartner(const QByteArray& nick) {
    input.SetPartner(nick);
    services.host->SetChildTitle(this, DecodeWireText(nick));
}

void QueryWindow::ShowLine(const QByteArray& text) {
    view->AddLine(text);
    services.host->SetChildTitle(this, DecodeWireText(Partner()));
}
