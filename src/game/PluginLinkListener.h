#pragma once
#include "game/LinkReader.h"

#include <QHash>
#include <QLocalServer>
#include <QObject>

class ConsoleSink;
class QLocalSocket;

// Vantor's end of the link to the game-client plugin: listens on the user's link socket, where
// every running game client with the plugin connects, and turns what each sends into events.
// One Vantor listens; a socket file left by one that died is taken over, a live one is left alone.
// Whatever a client sends that can't be read is dropped with a console line.
class PluginLinkListener : public QObject {
    Q_OBJECT
public:
    explicit PluginLinkListener(ConsoleSink& console, QObject* parent = nullptr);
    ~PluginLinkListener() override;

    // Starts listening; false (and a console line saying why) when it can't.
    bool Listen();
    bool IsListening() const { return server.isListening(); }
    QString SocketPath() const { return server.fullServerName(); }
    int ClientCount() const { return int(clients.size()); }

    // Has the client set its game window's title. Dropped while the client isn't reading.
    void SetTitle(int client, const QByteArray& title);

signals:
    // client numbers each connection; the first event of a client is its Greeting.
    void EventReceived(int client, const LinkEvent& event);
    // The connection of a client that had greeted has ended.
    void ClientGone(int client);

private:
    struct Client {
        QLocalSocket* socket = nullptr;
        LinkReader reader;
        bool greeted = false;
    };

    void Accept();
    void ReadFrom(int number);
    void Forget(int number);
    // A plugin that is refused or hung up on tries again every second: its reason is said once.
    bool IsRepeatedRefusal(const QByteArray& reason);
    void Say(const QByteArray& text, int level);

    ConsoleSink& console;
    QLocalServer server;
    QHash<int, Client> clients;
    int lastNumber = 0;
    QByteArray lastRefusal;
};
