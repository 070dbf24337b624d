#pragma once
#include "game/PluginLinkListener.h"

#include <QHash>
#include <QObject>
#include <QString>

class ConsoleSink;

// What one game client with the plugin last told: the latest of each report.
struct PluginClientState {
    quint32 processId = 0;
    QString shard;
    WorldPosition position;
    int facet = 0;
    bool hasPosition = false;
    int greetedOrder = 0; // later greetings count higher
};

// The game clients that run the plugin, as a source of the game link: keeps each client's latest
// state, names the one to attach to and passes titles on to it.
class PluginGameSource : public QObject {
    Q_OBJECT
public:
    explicit PluginGameSource(ConsoleSink& console, QObject* parent = nullptr);

    bool Listen() { return listener.Listen(); }
    QString SocketPath() const { return listener.SocketPath(); }

    // The most recently greeted client that has reported a position; 0 when there is none.
    int AttachableClient() const;
    // The client's state; nullptr once it has closed or its connection has ended.
    const PluginClientState* Client(int client) const;
    void SetTitle(int client, const QString& title) { listener.SetTitle(client, title.toUtf8()); }

signals:
    // A client reported the game's folder.
    void GameFolderReported(const QString& folder);

private:
    void Take(int client, const LinkEvent& event);

    PluginLinkListener listener;
    QHash<int, PluginClientState> clients;
    int greetings = 0;
};
