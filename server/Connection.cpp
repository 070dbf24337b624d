#include "Connection.h"

#include "ConnectionLoop.h"

#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Positions wait while this much is still unsent, so that newer ones can replace them.
constexpr qsizetype kReplaceableHold = 64 * 1024;
// Output capacity kept between passes; more, as after a join's member list, is given back.
constexpr qsizetype kKeptOutputCapacity = 1024;
// Received bytes pass through one buffer that all connections share; each keeps only the
// lines it has not handled yet.
constexpr qsizetype kReadSize = 64 * 1024;
char readBuffer[kReadSize];

} // namespace

Connection::Connection(int descriptor, ConnectionLoop& loop, const ConnectionLimits& limits)
    : QObject(&loop), descriptor(descriptor), loop(loop), limits(limits), framer(limits.maxLineLength),
      tokens(limits.lineBurst) {
    loop.AddOpen();
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        peerAddress.setAddress(reinterpret_cast<const sockaddr*>(&address));
        peerPort =
            ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                                                : reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    }
    tokenClock.start();
    watchedRead = true;
    if (!loop.Watch(descriptor, this, true, false))
        Drop("cannot watch the socket");
}

Connection::~Connection() {
    if (flushQueued)
        loop.CancelFlush(this);
    if (descriptor >= 0) {
        loop.Unwatch(descriptor);
        close(descriptor);
    }
    if (!closedSignalled)
        loop.RemoveOpen();
}

QString Connection::PeerText() const {
    return peerAddress.toString() + ':' + QString::number(peerPort);
}

void Connection::SetPaused(bool pause) {
    paused = pause;
    UpdateWatch();
    // Lines that arrived with earlier ones wait in the framer, where no socket event finds them.
    if (!paused)
        QMetaObject::invokeMethod(this, &Connection::ReadInput, Qt::QueuedConnection);
}

void Connection::HandleReady(quint32 events) {
    if (events & EPOLLOUT)
        WriteOutput();
    if (descriptor < 0)
        return;
    const bool failed = events & (EPOLLERR | EPOLLHUP);
    // A socket that is not read reports a failure at every pass until it is closed.
    if (failed && (paused || throttled || closing))
        Drop(nullptr);
    else if (failed || (events & EPOLLIN))
        ReadInput();
}

void Connection::ReadInput() {
    if (throttled)
        return;
    QByteArray line;
    // One read per call: a client that keeps sending cannot hold the loop, as the socket is
    // reported again in the next pass while it has more.
    bool read = false;
    while (!closing && !paused) {
        if (limits.linesPerSecond > 0) {
            tokens = qMin(limits.lineBurst, tokens + tokenClock.restart() / 1000.0 * limits.linesPerSecond);
            if (tokens < 1) {
                const int wait = int((1 - tokens) / limits.linesPerSecond * 1000) + 1;
                throttled = true;
                UpdateWatch();
                QTimer::singleShot(wait, this, [this] {
                    throttled = false;
                    UpdateWatch();
                    ReadInput();
                });
                return;
            }
        }
        switch (framer.Next(&line)) {
        case LineFramer::Result::NeedMore:
            if (read || !ReadAvailable())
                return;
            read = true;
            break;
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

bool Connection::ReadAvailable() {
    const ssize_t got = recv(descriptor, readBuffer, sizeof readBuffer, 0);
    if (got > 0) {
        framer.Append(QByteArrayView(readBuffer, got));
        return true;
    }
    if (got == 0)
        Finish(); // the peer has closed
    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        Drop(nullptr);
    return false;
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

void Connection::ScheduleFlush() {
    if (flushQueued)
        return;
    flushQueued = true;
    loop.ScheduleFlush(this);
}

void Connection::Flush() {
    if (flushQueued) {
        flushQueued = false;
        loop.CancelFlush(this);
    }
    if (closedSignalled)
        return;
    if (!backlogged)
        AppendReplaceable();
    if (output.size() - outputStart > limits.maxPendingOutput) {
        Drop("client does not read its output");
        return;
    }
    // Waiting for room: the socket's next writable report sends it.
    if (!waitingWritable)
        WriteOutput();
}

void Connection::WriteOutput() {
    const qsizetype unsent = output.size() - outputStart;
    if (unsent > 0) {
        const ssize_t sent =
            send(descriptor, output.constData() + outputStart, size_t(unsent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Drop(nullptr);
            return;
        }
        outputStart += qMax<qsizetype>(0, sent);
    }
    if (outputStart == output.size()) {
        // Reusing the buffer spares an allocation per pass; a large or shared one is let go.
        if (output.capacity() > kKeptOutputCapacity || !output.isDetached())
            output = QByteArray();
        else
            output.resize(0);
        outputStart = 0;
    } else if (outputStart > output.size() / 2) {
        output.remove(0, outputStart); // the sent part, once it is most of the buffer
        outputStart = 0;
    }
    const qsizetype left = output.size() - outputStart;
    waitingWritable = left > 0;
    backlogged = left >= kReplaceableHold;
    if (!backlogged && !replaceable.isEmpty())
        ScheduleFlush();
    if (closing && !waitingWritable)
        Finish();
    else
        UpdateWatch();
}

void Connection::UpdateWatch() {
    if (descriptor < 0)
        return;
    const bool read = !closing && !paused && !throttled;
    if (read == watchedRead && waitingWritable == watchedWrite)
        return;
    watchedRead = read;
    watchedWrite = waitingWritable;
    if (!loop.Watch(descriptor, this, watchedRead, watchedWrite))
        Drop("cannot watch the socket");
}

void Connection::Close() {
    if (closing)
        return;
    Flush();
    if (closing)
        return; // dropped
    closing = true;
    if (!waitingWritable) {
        Finish();
        return;
    }
    UpdateWatch();
    // A peer that never reads would keep the unsent rest, and the socket, forever.
    QTimer::singleShot(5000, this, [this] { Drop(nullptr); });
}

void Connection::Drop(const char* reason) {
    if (reason)
        qInfo("%s: %s, disconnecting", qPrintable(PeerText()), reason);
    output.clear();
    outputStart = 0;
    replaceable.clear();
    replaceableIndex.clear();
    Finish();
}

void Connection::Finish() {
    closing = true;
    if (descriptor >= 0) {
        loop.Unwatch(descriptor);
        close(descriptor);
        descriptor = -1;
    }
    SignalClosed();
}

void Connection::SignalClosed() {
    if (closedSignalled)
        return;
    closedSignalled = true;
    loop.RemoveOpen();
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
