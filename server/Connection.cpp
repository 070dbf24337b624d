#include "Connection.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <sys/socket.h>

namespace {

qsizetype openConnections = 0;

// Connections with output to write. One timer for all of them: a timer per connection costs a
// timer registration per client and pass, which dominates with many clients in one channel.
QList<Connection*> pendingFlushes;

// Under load, output waits a few milliseconds so that one write per connection carries the
// lines of several passes: fewer writes, and fewer passes over every socket.
constexpr qsizetype kBusyFlushes = 64; // connections written in one pass that mean load
constexpr int kCoalesceMs = 5;
int passDelay = 0;

QTimer* FlushTimer() {
    static QTimer* timer = [] {
        auto* shared = new QTimer(QCoreApplication::instance());
        shared->setSingleShot(true);
        shared->setInterval(0);
        QObject::connect(shared, &QTimer::timeout, [] {
            const QList<Connection*> due = std::exchange(pendingFlushes, {});
            passDelay = due.size() >= kBusyFlushes ? kCoalesceMs : 0;
            for (Connection* connection : due)
                connection->Flush();
        });
        return shared;
    }();
    return timer;
}

} // namespace

// Positions wait while this much is still unsent, so that newer ones can replace them.
static constexpr qint64 kReplaceableHold = 64 * 1024;
static constexpr qint64 kReadBufferSize = 64 * 1024;
// Output capacity kept between passes; more, as after a join's member list, is given back.
static constexpr qsizetype kKeptOutputCapacity = 2048;

Connection::Connection(QTcpSocket* socket, const ConnectionLimits& limits, QObject* parent)
    : QObject(parent), socket(socket), limits(limits), framer(limits.maxLineLength), tokens(limits.lineBurst),
      peer(socket->peerAddress().toString() + ':' + QString::number(socket->peerPort())) {
    ++openConnections;
    socket->setParent(this);
    tokenClock.start();
    resumeTimer.setSingleShot(true);
    connect(&resumeTimer, &QTimer::timeout, this, &Connection::ReadInput);
    connect(socket, &QTcpSocket::readyRead, this, &Connection::ReadInput);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        backlogged = this->socket->bytesToWrite() >= kReplaceableHold;
        if (!replaceable.isEmpty())
            ScheduleFlush();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        closing = true;
        SignalClosed();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (this->socket->state() != QAbstractSocket::ConnectedState)
            Drop(nullptr);
    });
}

void Connection::SetPaused(bool pause) {
    paused = pause;
    if (!paused)
        QMetaObject::invokeMethod(this, &Connection::ReadInput, Qt::QueuedConnection);
}

void Connection::ReadInput() {
    QByteArray line;
    while (!closing && !paused) {
        if (limits.linesPerSecond > 0) {
            tokens = qMin(limits.lineBurst, tokens + tokenClock.restart() / 1000.0 * limits.linesPerSecond);
            if (tokens < 1) {
                const int wait = int((1 - tokens) / limits.linesPerSecond * 1000) + 1;
                resumeTimer.start(wait);
                return;
            }
        }
        switch (framer.Next(&line)) {
        case LineFramer::Result::NeedMore: {
            // Only what has arrived, and at least a byte, so that a closed peer is noticed: a read
            // of a fixed size would allocate all of that size every time.
            const QByteArray more =
                socket->read(qBound<qint64>(1, socket->bytesAvailable(), kReadBufferSize));
            if (more.isEmpty())
                return;
            framer.Append(more);
            break;
        }
        case LineFramer::Result::TooLong:
            emit LineTooLong();
            break;
        case LineFramer::Result::Line:
            tokens -= 1;
            emit LineReceived(line);
            break;
        }
    }
}

void Connection::Send(const QByteArray& line) {
    if (closing)
        return;
    AppendReplaceable();
    output.append(line);
    output.append("\r\n");
    ScheduleFlush();
}

void Connection::SendPositions(const QByteArray& block, const QList<KeyedLine>& lines) {
    if (closing || lines.isEmpty())
        return;
    // A reader that keeps up gets the block that all readers share (an empty output takes it
    // without a copy); only behind a backlog do positions wait where newer ones replace them.
    if (replaceable.isEmpty() && !backlogged) {
        output.append(block);
        ScheduleFlush();
        return;
    }
    for (const auto& [key, line] : lines)
        SendReplaceable(key, line);
}

void Connection::SendReplaceable(quintptr key, const QByteArray& line) {
    const auto found = replaceableIndex.constFind(key);
    if (found != replaceableIndex.constEnd()) {
        replaceable[*found] = line;
    } else {
        replaceableIndex.insert(key, replaceable.size());
        replaceable.append(line);
    }
    ScheduleFlush();
}

void Connection::AppendReplaceable() {
    if (replaceable.isEmpty())
        return;
    for (const QByteArray& line : std::as_const(replaceable)) {
        output.append(line);
        output.append("\r\n");
    }
    replaceable.clear();
    replaceableIndex.clear();
}

Connection::~Connection() {
    if (flushQueued)
        pendingFlushes.removeOne(this);
    if (!closedSignalled)
        --openConnections;
}

int Connection::PassDelay() {
    return passDelay;
}

qsizetype Connection::OpenCount() {
    return openConnections;
}

void Connection::ScheduleFlush() {
    if (flushQueued)
        return;
    flushQueued = true;
    pendingFlushes.append(this);
    QTimer* timer = FlushTimer();
    if (!timer->isActive())
        timer->start(passDelay);
}

void Connection::Flush() {
    if (flushQueued) {
        flushQueued = false;
        pendingFlushes.removeOne(this);
    }
    if (closedSignalled)
        return;
    if (!backlogged)
        AppendReplaceable();
    if (socket->bytesToWrite() + output.size() > limits.maxPendingOutput) {
        Drop("client does not read its output");
        return;
    }
    if (output.isEmpty())
        return;
    qsizetype sent = 0;
    // With nothing queued in the socket the bytes go straight to the kernel: this spares
    // copying them into the socket's buffer and arming its write notifier on every pass.
    if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState) {
        sent = qMax<qsizetype>(0, ::send(socket->socketDescriptor(), output.constData(),
                                         size_t(output.size()), MSG_NOSIGNAL | MSG_DONTWAIT));
    }
    if (sent < output.size()) {
        socket->write(output.constData() + sent, output.size() - sent);
        backlogged = socket->bytesToWrite() >= kReplaceableHold;
    }
    // Reusing the buffer spares an allocation per pass; a large one from a burst is let go.
    if (output.capacity() > kKeptOutputCapacity)
        output.clear();
    else
        output.resize(0);
}

void Connection::Close() {
    if (closing)
        return;
    Flush();
    closing = true;
    socket->disconnectFromHost();
    // A peer that never reads would keep the unsent rest, and the socket, forever.
    QTimer::singleShot(5000, this, [this] { socket->abort(); });
}

void Connection::Drop(const char* reason) {
    if (reason)
        qInfo("%s: %s, disconnecting", qPrintable(PeerText()), reason);
    closing = true;
    output.clear();
    replaceable.clear();
    replaceableIndex.clear();
    socket->abort();
    SignalClosed();
}

void Connection::SignalClosed() {
    if (closedSignalled)
        return;
    closedSignalled = true;
    --openConnections;
    // Queued, so that a connection that fails inside a broadcast or a command handler is
    // removed from the event loop, never from under its caller.
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit Closed();
            deleteLater();
        },
        Qt::QueuedConnection);
}
