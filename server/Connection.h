#pragma once
#include "LineFramer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// Limits that keep one client from growing the server's memory or starving the others.
struct ConnectionLimits {
    qsizetype maxLineLength = 2048;    // bytes of one received line, without its end
    qint64 maxPendingOutput = 1 << 20; // unsent bytes before a slow reader is dropped
    double linesPerSecond = 10;        // sustained command rate; 0 means unlimited
    double lineBurst = 100;            // lines accepted at once before the rate applies
};

// One client's TCP stream: received bytes become lines ended by a carriage return (line
// feeds around it are dropped), outgoing lines are gathered and written once per pass of the
// event loop, and a position line waiting for a busy reader is replaced by the sender's
// next one instead of queuing both.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QTcpSocket* socket, const ConnectionLimits& limits, QObject* parent = nullptr);
    ~Connection() override;

    // Sends one line; the line end is added here.
    void Send(const QByteArray& line);
    // A line and the key of what it reports: a newer line with the same key supersedes it.
    using KeyedLine = std::pair<quintptr, QByteArray>;
    // Sends position lines, given both as one block of ended lines and one by one with their
    // keys, for readers so far behind that unsent positions are replaced.
    void SendPositions(const QByteArray& block, const QList<KeyedLine>& lines);
    // Sends what is queued and closes; no more lines are received. Closed follows.
    void Close();
    bool IsOpen() const { return !closing; }
    // While paused, received lines wait (and, past the read buffer, TCP holds the rest back).
    void SetPaused(bool paused);
    const QString& PeerText() const { return peer; }
    // Milliseconds that output waits before it is written: 0, or a few under load.
    static int PassDelay();
    // Connections whose socket has not closed yet, across the process.
    static qsizetype OpenCount();
    // Writes what was gathered; called once per pass for every connection with output.
    void Flush();

signals:
    void LineReceived(const QByteArray& line);
    void LineTooLong();
    // Emitted once, from the event loop, when the connection is gone; the object then
    // deletes itself.
    void Closed();

private:
    void ReadInput();
    void SendReplaceable(quintptr key, const QByteArray& line);
    void ScheduleFlush();
    void AppendReplaceable();
    void Drop(const char* reason);
    void SignalClosed();

    QTcpSocket* socket;
    ConnectionLimits limits;
    LineFramer framer;
    bool paused = false;
    bool closing = false;
    bool closedSignalled = false;
    double tokens;
    QString peer;
    QElapsedTimer tokenClock;
    QTimer resumeTimer;
    bool flushQueued = false;
    QByteArray output;
    bool backlogged = false; // the socket holds so much unsent output that positions wait
    QList<QByteArray> replaceable;
    QHash<quintptr, qsizetype> replaceableIndex;
};
