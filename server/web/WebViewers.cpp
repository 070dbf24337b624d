/*
 * Tracks the web map's WebSocket viewers, each tied to a session key and account. A viewer's
 * "watch" message gets it a snapshot of one channel, shared among watchers until the next change.
 * The Server's observer callbacks (join, leave, nick, position, mark) gather events into
 * per-channel batches, and every 500 ms Flush sends each batch as one update to its watchers.
 * SendEncoded queues messages behind the socket's unsent bytes to keep order, and drops a viewer
 * past 1 MiB. Sweep pings viewers and ends those that are silent or logged out.
 */
#include "WebViewers.h"

#include "Channel.h"
#include "Server.h"
#include "Session.h"
#include "WebSessions.h"

#include <QJsonDocument>
#include <QWebSocket>

namespace {

constexpr int kFlushMs = 500;
constexpr int kSweepMs = 30 * 1000;
constexpr qint64 kSilentMs = 90 * 1000;  // a viewer that answered no ping for so long is gone
constexpr quint64 kMaxIncoming = 1024;   // bytes of one message from the page
// A token bucket per viewer: it refills at 5 per second up to 20, and each message spends one.
constexpr double kMessagesPerSecond = 5; // from the page, after a burst of
constexpr double kMessageBurst = 20;
constexpr qint64 kMaxBacklog = 1 << 20; // unsent bytes before a viewer is dropped
constexpr qsizetype kMaxViewers = 20000;
constexpr qsizetype kMaxViewersPerSession = 8;
// A snapshot part is cut once its members' JSON reaches this many bytes.
constexpr qsizetype kSnapshotPartBytes = 1500;
constexpr qsizetype kMaxMarkText = 200; // bytes of a quick mark's text on the web

QString Text(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

QByteArray Encode(const QJsonObject& message) {
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

bool IsMember(const Channel& channel, const Session& session) {
    return std::any_of(channel.members.begin(), channel.members.end(),
                       [&session](const Member& member) { return member.session == &session; });
}

} // namespace

// A viewer is created and deleted only by this class, and it is listed in viewers, byAccount and
// watching at the same time.
struct WebViewers::Viewer {
    std::unique_ptr<QWebSocket> socket;
    QByteArray sessionKey;
    QByteArray account;
    QByteArray channel; // the channel watched, empty before the first watch
    // The bucket starts full, so a new viewer may send 20 messages at once.
    double tokens = kMessageBurst;
    qint64 tokensAt = 0;
    qint64 lastHeard = 0;
    QList<QByteArray> queued; // messages that wait for the snapshot's parts before them
    qint64 queuedBytes = 0;
};

WebViewers::WebViewers(const Server& server, const WebSessions& sessions, QObject* parent)
    : QObject(parent), server(server), sessions(sessions) {
    clock.start();
    flushTimer.setInterval(kFlushMs);
    connect(&flushTimer, &QTimer::timeout, this, &WebViewers::Flush);
    flushTimer.start();
    sweepTimer.setInterval(kSweepMs);
    connect(&sweepTimer, &QTimer::timeout, this, &WebViewers::Sweep);
    sweepTimer.start();
}

// Each viewer's unique_ptr deletes its socket along with it.
WebViewers::~WebViewers() {
    for (Viewer* viewer : std::as_const(viewers))
        delete viewer;
}

// The viewer is inserted before the checks, so a refusal goes through Close and Remove like any
// other. ofSession is counted before insertion, so the 9th map of one session is refused, as is
// the 20001st viewer overall.
void WebViewers::Add(std::unique_ptr<QWebSocket> socket, const QByteArray& sessionKey,
                     const QJsonObject& extra) {
    const std::optional<QByteArray> account = sessions.Account(sessionKey);
    const qsizetype ofSession =
        std::count_if(viewers.begin(), viewers.end(),
                      [&sessionKey](const Viewer* viewer) { return viewer->sessionKey == sessionKey; });
    auto* viewer = new Viewer;
    viewer->socket = std::move(socket);
    viewer->sessionKey = sessionKey;
    viewer->account = account.value_or(QByteArray());
    viewer->tokensAt = viewer->lastHeard = clock.elapsed();
    viewers.insert(viewer);
    if (!account) {
        Close(viewer, kCloseLoggedOut, QStringLiteral("Please log in"));
        return;
    }
    if (viewers.size() > kMaxViewers || ofSession >= kMaxViewersPerSession) {
        Close(viewer, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many maps open"));
        return;
    }
    // byAccount lets membership changes reach the account's open maps.
    byAccount[viewer->account].append(viewer);
    QWebSocket* ws = viewer->socket.get();
    ws->setMaxAllowedIncomingFrameSize(kMaxIncoming);
    ws->setMaxAllowedIncomingMessageSize(kMaxIncoming);
    connect(ws, &QWebSocket::textMessageReceived, this,
            [this, viewer](const QString& message) { Receive(viewer, message.toUtf8()); });
    connect(ws, &QWebSocket::binaryMessageReceived, this,
            [this, viewer](const QByteArray& message) { Receive(viewer, message); });
    // Only pongs refresh lastHeard between messages, and Sweep relies on this.
    connect(ws, &QWebSocket::pong, this, [this, viewer] { viewer->lastHeard = clock.elapsed(); });
    connect(ws, &QWebSocket::disconnected, this, [this, viewer] { Remove(viewer); });
    // Queued parts go as long as the socket's own buffer stays empty.
    connect(ws, &QWebSocket::bytesWritten, this, [viewer] {
        // Each send may leave bytes in the socket's buffer, which ends the loop. The next
        // bytesWritten then resumes with the following queued message.
        while (!viewer->queued.isEmpty() && viewer->socket->bytesToWrite() == 0) {
            viewer->queuedBytes -= viewer->queued.first().size();
            viewer->socket->sendBinaryMessage(viewer->queued.takeFirst());
        }
    });

    // The greeting carries the server's extra fields (world, tiles) plus type and account, and the
    // channel list follows it.
    QJsonObject hello = extra;
    hello.insert(QStringLiteral("type"), QStringLiteral("hello"));
    hello.insert(QStringLiteral("account"), Text(viewer->account));
    Send(viewer, hello);
    SendChannels(viewer, "channels");
}

// values() copies the set, because Close removes viewers during the loop.
void WebViewers::CloseSession(const QByteArray& sessionKey) {
    for (Viewer* viewer : viewers.values()) {
        if (viewer->sessionKey == sessionKey)
            Close(viewer, kCloseLoggedOut, QStringLiteral("Logged out"));
    }
}

// Example: 0.4 tokens, then a message 200 ms later: 0.4 + 200*5/1000 = 1.4, so it passes and
// leaves 0.4. Under 1 closes the viewer.
void WebViewers::Receive(Viewer* viewer, const QByteArray& message) {
    const qint64 now = clock.elapsed();
    viewer->lastHeard = now;
    viewer->tokens =
        qMin(kMessageBurst, viewer->tokens + (now - viewer->tokensAt) * kMessagesPerSecond / 1000);
    viewer->tokensAt = now;
    if (viewer->tokens < 1) {
        Close(viewer, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many messages"));
        return;
    }
    viewer->tokens -= 1;
    // Anything that is not a JSON object with a string "watch" closes the viewer, and bad JSON
    // yields an empty object.
    const QJsonValue watch = QJsonDocument::fromJson(message).object().value(QStringLiteral("watch"));
    if (!watch.isString()) {
        Close(viewer, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unexpected message"));
        return;
    }
    Watch(viewer, watch.toString().toUtf8());
}

// The viewer's account must have a chat session that is a member of a live channel of that name.
// The channel name in the refusal is cut to 60 bytes.
void WebViewers::Watch(Viewer* viewer, const QByteArray& name) {
    const Channel* channel = server.LiveChannel(name);
    const Session* session = server.LoggedIn(viewer->account);
    if (!channel || !session || !IsMember(*channel, *session)) {
        Close(viewer, kCloseNotMember, QStringLiteral("You are not in %1").arg(Text(name.left(60))));
        return;
    }
    if (!viewer->channel.isEmpty())
        watching[viewer->channel].removeOne(viewer);
    viewer->channel = channel->name;
    watching[channel->name].append(viewer);
    // Updates of the channel watched before wait no longer.
    viewer->queued.clear();
    viewer->queuedBytes = 0;
    // Snapshot parts go through SendEncoded, so they may queue behind bytes still unsent from
    // before.
    for (const QByteArray& part : Snapshot(*channel))
        SendEncoded(viewer, part);
}

// Returns [nick, x, y, z, shard, facet]. It prefers the last tracked position and otherwise uses
// the session's own fields.
QJsonArray WebViewers::PositionOf(const Session& member) const {
    const auto track = tracks.constFind(&member);
    if (track != tracks.constEnd())
        return {Text(member.account.nick), track->x, track->y, track->z, track->shard, track->facet};
    return {Text(member.account.nick), member.x, member.y, member.z, member.account.shard, member.facet};
}

// The snapshot is rebuilt when missing or when the channel's 'p' flag changed. Every Flush and
// most events clear the cache, so it is shared only within one flush interval.
QList<QByteArray> WebViewers::Snapshot(const Channel& channel) {
    const bool positions = !channel.Has('p');
    SharedSnapshot& shared = snapshots[channel.name];
    if (shared.parts.isEmpty() || shared.positions != positions)
        shared = {positions, BuildSnapshot(channel, positions)};
    return shared.parts;
}

// Members at 0,0 get no position, and trail points at 0,0 are skipped. A channel with no members
// still yields one part, so a watcher always gets a first part.
QList<QByteArray> WebViewers::BuildSnapshot(const Channel& channel, bool positions) const {
    const QHash<const Session*, Mark> channelMarks = marks.value(channel.name);
    QList<QByteArray> parts;
    QJsonArray members;
    qsizetype bytes = 0;
    const auto addPart = [&] {
        parts.append(Encode({{QStringLiteral("type"), QStringLiteral("snapshot")},
                             {QStringLiteral("channel"), Text(channel.name)},
                             {QStringLiteral("first"), parts.isEmpty()},
                             {QStringLiteral("positions"), positions},
                             {QStringLiteral("members"), members}}));
        members = {};
        bytes = 0;
    };
    for (const Member& member : channel.members) {
        const Session& session = *member.session;
        QJsonObject entry{{QStringLiteral("nick"), Text(session.account.nick)}};
        if (positions && (session.x || session.y)) {
            const QJsonArray position = PositionOf(session);
            // The nick at index 0 is dropped, since the entry already names it.
            entry.insert(QStringLiteral("pos"),
                         QJsonArray{position[1], position[2], position[3], position[4], position[5]});
            QJsonArray trail;
            for (const auto& [x, y] : tracks.value(&session).trail) {
                if (x || y)
                    trail.append(QJsonArray{x, y});
            }
            entry.insert(QStringLiteral("trail"), trail);
        }
        if (const auto mark = channelMarks.constFind(&session); mark != channelMarks.constEnd())
            entry.insert(QStringLiteral("mark"), QJsonArray{mark->x, mark->y, Text(mark->text)});
        members.append(entry);
        // A part is cut after the entry that reaches 1500 bytes, so it can run over. With 400-byte
        // entries, each part holds 4 entries (1600 bytes).
        bytes += QJsonDocument(entry).toJson(QJsonDocument::Compact).size();
        if (bytes >= kSnapshotPartBytes)
            addPart();
    }
    if (parts.isEmpty() || !members.isEmpty())
        addPart();
    return parts;
}

// Empty when the account has no chat session.
QList<QByteArray> WebViewers::ChannelsOf(const QByteArray& account) const {
    QList<QByteArray> names;
    if (const Session* session = server.LoggedIn(account)) {
        for (const Channel* channel : session->channels)
            names.append(channel->name);
    }
    return names;
}

void WebViewers::SendChannels(Viewer* viewer, const char* type) {
    QJsonArray names;
    for (const QByteArray& name : ChannelsOf(viewer->account))
        names.append(Text(name));
    const Session* session = server.LoggedIn(viewer->account);
    // The nick is empty when the account has no chat session.
    Send(viewer, {{QStringLiteral("type"), QLatin1String(type)},
                  {QStringLiteral("nick"), session ? Text(session->account.nick) : QString()},
                  {QStringLiteral("channels"), names}});
}

void WebViewers::Send(Viewer* viewer, const QJsonObject& message) {
    SendEncoded(viewer, Encode(message));
}

void WebViewers::SendEncoded(Viewer* viewer, const QByteArray& message) {
    // An abort ends in disconnected and then Remove. The message that went over is not sent.
    if (viewer->socket->bytesToWrite() + viewer->queuedBytes > kMaxBacklog) {
        viewer->socket->abort();
        return;
    }
    // While parts of a message wait, later ones wait behind them.
    if (!viewer->queued.isEmpty() || viewer->socket->bytesToWrite() > 0) {
        viewer->queued.append(message);
        viewer->queuedBytes += message.size();
        return;
    }
    viewer->socket->sendBinaryMessage(message);
}

// The socket is released first, so Remove does not delete it. Disconnecting this object's slots
// keeps the viewer's lambdas from firing after it is deleted. The socket then lives until the
// close completes, or for 5 s at most.
void WebViewers::Close(Viewer* viewer, quint16 code, const QString& reason) {
    QWebSocket* socket = viewer->socket.release();
    Remove(viewer);
    socket->disconnect(this);
    // The close frame leaves before the socket goes; a peer that never answers it is cut off.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(5000, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

// A viewer no longer in the set returns at once, so a second removal does not clean up twice.
void WebViewers::Remove(Viewer* viewer) {
    if (!viewers.remove(viewer))
        return;
    if (!viewer->channel.isEmpty()) {
        QList<Viewer*>& list = watching[viewer->channel];
        list.removeOne(viewer);
        if (list.isEmpty())
            watching.remove(viewer->channel);
    }
    if (auto found = byAccount.find(viewer->account); found != byAccount.end()) {
        found->removeOne(viewer);
        if (found->isEmpty())
            byAccount.erase(found);
    }
    // The socket is null here when Close has already taken it.
    if (QWebSocket* socket = viewer->socket.release()) {
        socket->disconnect(this);
        socket->deleteLater();
    }
    delete viewer;
}

// A batch exists only for channels someone watches. operator[] creates it on first use.
WebViewers::Batch* WebViewers::BatchOf(const Channel& channel) {
    return watching.contains(channel.name) ? &batches[channel.name] : nullptr;
}

// A member joining with a known position is also queued to move, unless the channel has 'p'. The
// joining account's open maps get a new channel list.
void WebViewers::MemberJoined(const Channel& channel, const Session& member) {
    snapshots.clear();
    if (Batch* batch = BatchOf(channel)) {
        batch->events.append(QJsonArray{QStringLiteral("join"), Text(member.account.nick)});
        if (!channel.Has('p') && (member.x || member.y) && !batch->moved.contains(&member))
            batch->moved.append(&member);
    }
    for (Viewer* viewer : byAccount.value(member.account.name))
        SendChannels(viewer, "channels");
}

// The member's maps that watch this channel are closed, and its other maps get a new list. The
// member's track goes once it is in no channel, and an emptied channel drops its marks and batch.
void WebViewers::MemberLeft(const Channel& channel, const Session& member) {
    snapshots.clear();
    marks[channel.name].remove(&member);
    if (Batch* batch = BatchOf(channel)) {
        batch->moved.removeOne(&member);
        batch->events.append(QJsonArray{QStringLiteral("left"), Text(member.account.nick)});
    }
    for (Viewer* viewer : byAccount.value(member.account.name)) {
        if (viewer->channel == channel.name)
            Close(viewer, kCloseNotMember, QStringLiteral("You are no longer in %1").arg(Text(channel.name)));
        else
            SendChannels(viewer, "channels");
    }
    if (member.channels.isEmpty())
        tracks.remove(&member);
    if (channel.members.isEmpty()) {
        marks.remove(channel.name);
        batches.remove(channel.name);
    }
}

void WebViewers::NickChanged(const Session& member, const QByteArray& oldNick) {
    snapshots.clear();
    for (const Channel* channel : member.channels) {
        if (Batch* batch = BatchOf(*channel))
            batch->events.append(
                QJsonArray{QStringLiteral("nick"), Text(oldNick), Text(member.account.nick)});
    }
    for (Viewer* viewer : byAccount.value(member.account.name))
        SendChannels(viewer, "channels");
}

// Example with trail [A, B, C] and previous position P: a move gives [P, A, B], and C falls off.
// Nothing shifts when the previous position was 0,0 or the position did not change.
void WebViewers::PositionChanged(const Channel& channel, const Session& member) {
    Track& track = tracks[&member];
    if (track.x != member.x || track.y != member.y || track.z != member.z) {
        if (track.x || track.y) {
            std::move_backward(track.trail.begin(), track.trail.end() - 1, track.trail.end());
            track.trail[0] = {track.x, track.y};
        }
        track.x = member.x;
        track.y = member.y;
        track.z = member.z;
    }
    track.shard = member.account.shard;
    track.facet = member.facet;
    Batch* batch = BatchOf(channel);
    // With no watchers nothing is batched, so only this channel's cached snapshot is discarded.
    if (!batch)
        snapshots.remove(channel.name); // no batch keeps this change for a shared snapshot
    else if (!batch->moved.contains(&member))
        batch->moved.append(&member);
}

// A mark at 0,0 removes the member's mark. The text is cut to 200 bytes both where it is kept and
// in the event.
void WebViewers::MarkPlaced(const Channel& channel, const Session& member, qint32 x, qint32 y,
                            const QByteArray& text) {
    snapshots.clear();
    if (x == 0 && y == 0)
        marks[channel.name].remove(&member);
    else
        marks[channel.name].insert(&member, {x, y, text.left(kMaxMarkText)});
    if (Batch* batch = BatchOf(channel))
        batch->events.append(QJsonArray{QStringLiteral("mark"), Text(member.account.nick), x, y,
                                        Text(text.left(kMaxMarkText))});
}

// Every batch is erased after its turn, including skipped ones. Position events come after the
// other events and carry each member's position at flush time. All watchers share one encoded
// message.
void WebViewers::Flush() {
    snapshots.clear();
    for (auto batch = batches.begin(); batch != batches.end(); batch = batches.erase(batch)) {
        const Channel* channel = server.LiveChannel(batch.key());
        const QList<Viewer*> audience = watching.value(batch.key());
        if (!channel || audience.isEmpty())
            continue;
        QJsonArray events = batch->events;
        for (const Session* member : std::as_const(batch->moved)) {
            QJsonArray position = PositionOf(*member);
            position.prepend(QStringLiteral("pos"));
            events.append(position);
        }
        const QByteArray message = Encode({{QStringLiteral("type"), QStringLiteral("update")},
                                           {QStringLiteral("channel"), Text(channel->name)},
                                           {QStringLiteral("events"), events}});
        for (Viewer* viewer : audience)
            SendEncoded(viewer, message);
    }
}

// Runs every 30 s. A viewer whose login ended is closed. One that answered no ping for 90 s, about
// three sweeps, is aborted. The rest are pinged.
void WebViewers::Sweep() {
    const qint64 now = clock.elapsed();
    for (Viewer* viewer : viewers.values()) {
        if (!sessions.Account(viewer->sessionKey))
            Close(viewer, kCloseLoggedOut, QStringLiteral("Your login has ended"));
        else if (now - viewer->lastHeard > kSilentMs)
            viewer->socket->abort();
        else
            viewer->socket->ping();
    }
}
