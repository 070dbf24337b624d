#include "ConnectionLoop.h"

#include "Connection.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace {

// Under load, output waits a few milliseconds so that one write per connection carries the
// lines of several passes: fewer writes, and fewer passes over the sockets.
constexpr qsizetype kBusyFlushes = 64; // connections written in one pass that mean load
constexpr int kCoalesceMs = 10;
// Events taken per pass; the rest wait for the next pass, so timers and logins keep their turn.
constexpr int kEventsPerPass = 256;

} // namespace

ConnectionLoop::ConnectionLoop(QObject* parent) : QObject(parent), epoll(epoll_create1(EPOLL_CLOEXEC)) {
    if (epoll < 0)
        qFatal("cannot create the epoll set");
    notifier = new QSocketNotifier(epoll, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ConnectionLoop::Dispatch);
    flushTimer.setSingleShot(true);
    connect(&flushTimer, &QTimer::timeout, this, &ConnectionLoop::FlushAll);
}

ConnectionLoop::~ConnectionLoop() {
    // Before the members go: a connection's destructor still reaches the loop.
    qDeleteAll(findChildren<Connection*>(Qt::FindDirectChildrenOnly));
    close(epoll);
}

bool ConnectionLoop::Watch(int descriptor, Connection* connection, bool read, bool write) {
    epoll_event event{};
    event.events = (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
    event.data.ptr = connection;
    if (epoll_ctl(epoll, EPOLL_CTL_MOD, descriptor, &event) == 0)
        return true;
    return errno == ENOENT && epoll_ctl(epoll, EPOLL_CTL_ADD, descriptor, &event) == 0;
}

void ConnectionLoop::Unwatch(int descriptor) {
    epoll_ctl(epoll, EPOLL_CTL_DEL, descriptor, nullptr);
}

void ConnectionLoop::Dispatch() {
    epoll_event events[kEventsPerPass];
    const int ready = epoll_wait(epoll, events, kEventsPerPass, 0);
    // A connection is deleted only from the event loop, never during this pass, so every
    // pointer taken here stays valid until the pass ends.
    for (int i = 0; i < ready; ++i)
        static_cast<Connection*>(events[i].data.ptr)->HandleReady(events[i].events);
}

void ConnectionLoop::ScheduleFlush(Connection* connection) {
    pendingFlushes.append(connection);
    RequestFlush();
}

void ConnectionLoop::RequestFlush() {
    if (!flushTimer.isActive())
        flushTimer.start(passDelay);
}

void ConnectionLoop::CancelFlush(Connection* connection) {
    pendingFlushes.removeOne(connection);
}

void ConnectionLoop::FlushAll() {
    emit AboutToFlush();
    flushTimer.stop(); // what AboutToFlush added goes in this pass
    const QList<Connection*> due = std::exchange(pendingFlushes, {});
    passDelay = due.size() >= kBusyFlushes ? kCoalesceMs : 0;
    for (Connection* connection : due)
        connection->Flush();
}
