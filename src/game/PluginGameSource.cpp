/*
 * Keeps one PluginClientState per plugin client, fed by the listener's events. A greeting creates
 * or resets a client's entry and stamps it with a rising order, later reports update it, and
 * Closing or ClientGone removes it. AttachableClient and Client read this table for the game link,
 * and SetTitle passes titles back through the listener. Events from a client without an entry are
 * ignored.
 */
#include "game/PluginGameSource.h"

PluginGameSource::PluginGameSource(ConsoleSink& console, QObject* parent)
    : QObject(parent), listener(console) {
    connect(&listener, &PluginLinkListener::EventReceived, this, &PluginGameSource::Take);
    connect(&listener, &PluginLinkListener::ClientGone, this, [this](int client) { clients.remove(client); });
}

int PluginGameSource::AttachableClient() const {
    int chosen = 0;
    int latest = 0;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        // greetedOrder starts at 1, so any client with a position beats the initial 0, and the
        // most recent greeting wins among positioned clients.
        if (it->hasPosition && it->greetedOrder > latest) {
            chosen = it.key();
            latest = it->greetedOrder;
        }
    }
    return chosen;
}

const PluginClientState* PluginGameSource::Client(int client) const {
    const auto found = clients.constFind(client);
    return found == clients.cend() ? nullptr : &*found;
}

void PluginGameSource::Take(int client, const LinkEvent& event) {
    using Kind = LinkEvent::Kind;
    if (event.kind == Kind::Greeting) {
        // A repeated greeting on the same client number starts its state afresh with a new, higher
        // order.
        clients[client] = PluginClientState{};
        clients[client].greetedOrder = ++greetings;
        return;
    }
    const auto found = clients.find(client);
    // Reports that arrive before the greeting or after Closing are ignored.
    if (found == clients.end())
        return;
    PluginClientState& state = *found;
    switch (event.kind) {
    case Kind::Greeting:
    case Kind::Connected:
    case Kind::Disconnected:
        break;
    case Kind::ProcessId:
        state.processId = event.processId;
        break;
    case Kind::Folder:
        emit GameFolderReported(event.text);
        break;
    case Kind::Shard:
        state.shard = event.text;
        break;
    case Kind::Position:
        state.position = event.position;
        state.facet = event.facet;
        state.hasPosition = true;
        break;
    case Kind::Closing:
        // The connection ends next; from now on the client is no longer there to follow.
        clients.erase(found);
        break;
    }
}
