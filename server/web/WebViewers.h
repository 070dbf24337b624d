#pragma once
#include "ChannelObserver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <array>
#include <memory>

class QWebSocket;
class Server;
class WebSessions;

// The browsers watching channels' maps over WebSockets. Each viewer belongs to a web session
// and sees only a channel that the session's account is a member of now: when the account
// leaves, is kicked or quits, its viewers of that channel are closed at once. Changes are
// gathered per channel and go out twice a second as one message shared by all its viewers.
//
// Messages are JSON in binary frames. To the page: "hello" (nick, channels), "channels" (the
// list changed), "snapshot" (a channel's members with positions, trails and quick marks, in
// parts: each part goes once the one before has left, so that no socket's buffer grows) and
// "update" (events in order: join, left, nick, mark, then the newest positions). From the page
// only {"watch": "#channel"}, small and rate-limited.
class WebViewers : public QObject, public ChannelObserver {
    Q_OBJECT
public:
    WebViewers(const Server& server, const WebSessions& sessions, QObject* parent = nullptr);
    ~WebViewers() override;

    // Takes a socket whose login was checked; extra goes into its hello message.
    void Add(std::unique_ptr<QWebSocket> socket, const QByteArray& sessionKey, const QJsonObject& extra);
    // Closes the viewers of a session that ended.
    void CloseSession(const QByteArray& sessionKey);
    qsizetype Count() const { return viewers.size(); }

    void MemberJoined(const Channel& channel, const Session& member) override;
    void MemberLeft(const Channel& channel, const Session& member) override;
    void NickChanged(const Session& member, const QByteArray& oldNick) override;
    void PositionChanged(const Channel& channel, const Session& member) override;
    void MarkPlaced(const Channel& channel, const Session& member, qint32 x, qint32 y,
                    const QByteArray& text) override;

    // Close codes the page tells apart.
    static constexpr quint16 kCloseLoggedOut = 4001; // session ended: log in again
    static constexpr quint16 kCloseNotMember = 4003; // not (or no longer) in the channel

private:
    struct Viewer;
    struct Track {
        qint32 x = 0, y = 0, z = 0, shard = 0, facet = 0;
        std::array<std::pair<qint32, qint32>, 5> trail{}; // earlier places, newest first
    };
    struct Mark {
        qint32 x = 0, y = 0;
        QByteArray text;
    };
    struct Batch {
        QJsonArray events;
        QList<const Session*> moved;
    };
    struct SharedSnapshot {
        bool positions = false;
        QList<QByteArray> parts;
    };

    void Receive(Viewer* viewer, const QByteArray& message);
    void Watch(Viewer* viewer, const QByteArray& name);
    void Send(Viewer* viewer, const QJsonObject& message);
    void SendEncoded(Viewer* viewer, const QByteArray& message);
    void SendChannels(Viewer* viewer, const char* type);
    void Close(Viewer* viewer, quint16 code, const QString& reason);
    void Remove(Viewer* viewer);
    void Flush();
    void Sweep();
    // The channel's members in parts of a few KiB, the first marked as such; built once for
    // all the viewers that start watching it before the next flush.
    QList<QByteArray> Snapshot(const Channel& channel);
    QList<QByteArray> BuildSnapshot(const Channel& channel, bool positions) const;
    QJsonArray PositionOf(const Session& member) const;
    Batch* BatchOf(const Channel& channel);
    QList<QByteArray> ChannelsOf(const QByteArray& account) const;

    const Server& server;
    const WebSessions& sessions;
    QSet<Viewer*> viewers;
    QHash<QByteArray, QList<Viewer*>> watching; // channel → its viewers
    QHash<QByteArray, QList<Viewer*>> byAccount;
    QHash<const Session*, Track> tracks;
    QHash<QByteArray, QHash<const Session*, Mark>> marks; // channel → member → its quick mark
    QHash<QByteArray, Batch> batches;                     // channel → changes not sent yet
    // Channel → its snapshot since the last flush. Only positions may have changed since it
    // was built, and those are in the channel's batch; any other change drops it.
    QHash<QByteArray, SharedSnapshot> snapshots;
    QTimer flushTimer;
    QTimer sweepTimer;
    QElapsedTimer clock;
};
