#include "chat/ChatWindowManager.h"
#include "app/WireText.h"
#include "chat/CChannelChild.h"
#include "chat/CQueryChild.h"
#include "chat/ChildWindowHost.h"

ChatWindowManager::ChatWindowManager(const ChatWindowServices& services, QObject* parent)
    : QObject(parent), services(services) {
    this->services.channel.queries = this;
}

ChatWindowManager::~ChatWindowManager() {
    CloseAllChannelWindows();
    for (const QPointer<CQueryChild>& query : queries)
        delete query.data();
}

CChannelChild* ChatWindowManager::Channel(const QByteArray& name) const {
    for (const QPointer<CChannelChild>& channel : channels)
        if (channel && channel->ChannelName() == name)
            return channel;
    return nullptr;
}

CQueryChild* ChatWindowManager::Query(const QByteArray& nick) const {
    for (const QPointer<CQueryChild>& query : queries)
        if (query && query->Partner() == nick)
            return query;
    return nullptr;
}

ChannelEventTarget* ChatWindowManager::FindChannelWindow(const QByteArray& name) {
    return Channel(name);
}

bool ChatWindowManager::CreateChannelWindow(const QByteArray& name) {
    auto* child = new CChannelChild(name, services, [this](const QByteArray& nick) { OpenQuery(nick); });
    channels.removeAll(nullptr);
    channels.append(child);
    services.host->AddChild(child, DecodeWireText(name), ChildWindowHost::Kind::Channel);
    services.host->SetChildTitle(child, DecodeWireText(name));
    return true;
}

void ChatWindowManager::CloseChannelWindow(const QByteArray& name) {
    delete Channel(name);
}

void ChatWindowManager::CloseAllChannelWindows() {
    for (const QPointer<CChannelChild>& channel : channels)
        delete channel.data();
    channels.clear();
}

bool ChatWindowManager::HasQueryWindow(const QByteArray& nick) {
    return Query(nick);
}

bool ChatWindowManager::CreateQueryWindow(const QByteArray& nick) {
    auto* child = new CQueryChild(nick, services);
    queries.removeAll(nullptr);
    queries.append(child);
    services.host->AddChild(child, DecodeWireText(nick), ChildWindowHost::Kind::Query);
    services.host->SetChildTitle(child, DecodeWireText(nick));
    return true;
}

void ChatWindowManager::AddQueryLine(const QByteArray& nick, const QByteArray& line) {
    if (CQueryChild* query = Query(nick))
        query->ShowLine(line);
}

void ChatWindowManager::RenameQueryWindow(const QByteArray& oldNick, const QByteArray& newNick) {
    if (CQueryChild* query = Query(oldNick)) {
        query->SetPartner(newNick);
        services.host->RenameChild(query, DecodeWireText(newNick));
    }
}

void ChatWindowManager::OpenQuery(const QByteArray& nick) {
    if (!Query(nick))
        CreateQueryWindow(nick);
    services.host->ActivateChild(Query(nick));
}
