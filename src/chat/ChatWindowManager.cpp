#include "chat/ChatWindowManager.h"
#include "chat/ChannelWindow.h"
#include "chat/ChatLogAction.h"
#include "chat/ChatTextView.h"
#include "chat/MentionList.h"
#include "chat/QueryWindow.h"
#include "common/ChildWindowHost.h"
#include "common/WireText.h"
#include "net/ConnectionInfo.h"
#include <utility>

ChatWindowManager::ChatWindowManager(const ChatWindowServices& services, QObject* parent)
    : QObject(parent), services(services) {
    this->services.channel.queries = this;
}

ChatWindowManager::~ChatWindowManager() {
    CloseAllChannelWindows();
    for (const QPointer<QueryWindow>& query : queries)
        delete query.data();
}

ChannelWindow* ChatWindowManager::Channel(QByteArrayView name) const {
    for (const QPointer<ChannelWindow>& channel : channels)
        if (channel && channel->ChannelName() == name)
            return channel;
    return nullptr;
}

QueryWindow* ChatWindowManager::Query(const QByteArray& nick) const {
    for (const QPointer<QueryWindow>& query : queries)
        if (query && query->Partner() == nick)
            return query;
    return nullptr;
}

ChannelEventTarget* ChatWindowManager::FindChannelWindow(QByteArrayView name) {
    return Channel(name);
}

bool ChatWindowManager::CreateChannelWindow(const QByteArray& name) {
    auto* child = new ChannelWindow(name, services, [this](const QByteArray& nick) { OpenQuery(nick); });
    AttachLog(child->View(), [name] { return name; });
    if (landmarkAdder)
        child->OfferLandmarksTo(landmarkAdder);
    channels.removeAll(nullptr);
    channels.append(child);
    connect(&child->State(), &ChannelState::MessageShown, this,
            [this, child](const QByteArray& sender, const QByteArray& text, const QByteArray& line) {
                // The player's own lines come back from the server; they never count.
                if (sender != services.channel.connection->CurrentNick())
                    CheckMention(child, child->View(), child->ChannelName(), text, line);
            });
    services.host->AddChild(child, DecodeWireText(name), ChildWindowHost::Kind::Channel);
    services.host->SetChildTitle(child, DecodeWireText(name));
    return true;
}

void ChatWindowManager::CloseChannelWindow(const QByteArray& name) {
    if (ChannelWindow* channel = Channel(name))
        services.host->RemoveChild(channel);
}

void ChatWindowManager::CloseAllChannelWindows() {
    for (const QPointer<ChannelWindow>& channel : std::exchange(channels, {}))
        if (channel)
            services.host->RemoveChild(channel);
}

void ChatWindowManager::MarkChannelsOffline() {
    for (const QPointer<ChannelWindow>& channel : std::as_const(channels))
        if (channel)
            channel->MarkOffline();
}

QList<std::pair<QByteArray, QByteArray>> ChatWindowManager::ChannelsToRejoin() const {
    QList<std::pair<QByteArray, QByteArray>> rejoin;
    for (const QPointer<ChannelWindow>& channel : channels)
        if (channel && channel->WantsRejoin())
            rejoin.append({channel->ChannelName(), channel->ChannelKey()});
    return rejoin;
}

QList<std::pair<QByteArray, QByteArray>> ChatWindowManager::MemberChannels() const {
    QList<std::pair<QByteArray, QByteArray>> open;
    for (const QPointer<ChannelWindow>& channel : channels)
        if (channel && channel->IsMember())
            open.append({channel->ChannelName(), channel->ChannelKey()});
    return open;
}

int ChatWindowManager::ChannelWindowCount() const {
    return int(channels.size() - channels.count(nullptr));
}

int ChatWindowManager::QueryWindowCount() const {
    return int(queries.size() - queries.count(nullptr));
}

bool ChatWindowManager::HasQueryWindow(const QByteArray& nick) {
    return Query(nick);
}

// A query that someone else opened stays behind the player's window.
bool ChatWindowManager::CreateQueryWindow(const QByteArray& nick) {
    AddQuery(nick, false);
    return true;
}

QueryWindow* ChatWindowManager::AddQuery(const QByteArray& nick, bool inFront) {
    auto* child = new QueryWindow(nick, services);
    AttachLog(child->View(), [child] { return child->Partner(); });
    queries.removeAll(nullptr);
    queries.append(child);
    services.host->AddChild(child, DecodeWireText(nick), ChildWindowHost::Kind::Query, inFront);
    services.host->SetChildTitle(child, DecodeWireText(nick));
    return child;
}

void ChatWindowManager::AddQueryLine(const QByteArray& nick, const QByteArray& line) {
    // Only lines from the server arrive here: what the player types is shown by the window.
    if (QueryWindow* query = Query(nick)) {
        query->ShowLine(line);
        CheckMention(query, query->View(), nick, line, line);
    }
}

void ChatWindowManager::CheckMention(QWidget* window, ChatTextView* view, const QByteArray& windowName,
                                     const QByteArray& text, const QByteArray& line) {
    if (!mentions || !mentions->IsMention(text))
        return;
    view->HighlightNewestLine();
    services.host->MarkActivity(window, kMentionMark);
    mentions->Add(window, DecodeWireText(windowName), line);
}

void ChatWindowManager::RenameQueryWindow(const QByteArray& oldNick, const QByteArray& newNick) {
    if (QueryWindow* query = Query(oldNick)) {
        query->SetPartner(newNick);
        services.host->RenameChild(query, DecodeWireText(newNick));
    }
}

void ChatWindowManager::OpenQuery(const QByteArray& nick) {
    QueryWindow* query = Query(nick);
    services.host->ActivateChild(query ? query : AddQuery(nick, true));
}

void ChatWindowManager::AttachLog(ChatTextView* view, std::function<QByteArray()> name) {
    if (!logs)
        return;
    ConnectionInfo* connection = services.channel.connection;
    AttachChatLog(*view, *logs, {[connection] { return connection->ServerText(); }, std::move(name)},
                  *services.prompts);
}
