#pragma once
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

class Connection;

// Watches every client socket through one epoll set, which the Qt event loop sees as a single
// descriptor: each pass of that loop then costs the same with ten clients or thousands, where a
// notifier per socket would have it poll all of them every time. It also gathers the
// connections with output, so that each is written once per pass.
class ConnectionLoop : public QObject {
    Q_OBJECT
public:
    explicit ConnectionLoop(QObject* parent = nullptr);
    // Deletes the connections that are still there.
    ~ConnectionLoop() override;

    // Starts or changes the watch of a connection's socket; false when epoll refuses it.
    bool Watch(int descriptor, Connection* connection, bool read, bool write);
    void Unwatch(int descriptor);
    // Has the connection written in this pass (or, under load, a few milliseconds later).
    void ScheduleFlush(Connection* connection);
    void CancelFlush(Connection* connection);
    // Has the output written in this pass (or a few milliseconds later, under load) even when
    // no connection has any yet: AboutToFlush then gathers what waits elsewhere.
    void RequestFlush();
    // Connections whose socket is open, so that descriptors can be counted.
    qsizetype OpenCount() const { return openCount; }
    void AddOpen() { ++openCount; }
    void RemoveOpen() { --openCount; }

signals:
    // Output is about to be written: the last chance to add to it in this pass.
    void AboutToFlush();

private:
    void Dispatch();
    void FlushAll();

    int epoll = -1;
    QSocketNotifier* notifier = nullptr;
    QList<Connection*> pendingFlushes;
    QTimer flushTimer;
    int passDelay = 0;
    qsizetype openCount = 0;
};
