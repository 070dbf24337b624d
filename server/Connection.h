#pragma once
#include "LineFramer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

class ConnectionLoop;

// Limits that keep one client from growing the server's memory or starving the others.
struct ConnectionLimits {
    qsizetype maxLineLength = 2048;    // bytes of one received line, without its end
    qint64 maxPendingOutput = 1 << 20; // unsent bytes before a slow reader is dropped
    double linesPerSecond = 10;        // sustained command rate; 0 means unlimited
    double lineBurst = 100;            // lines accepted at once before the rate applies
};

// One client's TCP stream on a non-blocking socket that the loop watches: received bytes
// become lines ended by a carriage return (line feeds around it are dropped), outgoing lines
// are gathered and written once per pass of the event loop, and a position line waiting for a
// busy reader is replaced by the sender's next one instead of queuing both. Only unread
// input and unsent output are held, so an idle client costs little.
class Connection : public QObject {
    Q_OBJECT
public:
    // Takes over the connected socket's descriptor, closing it when the connection ends.
    Connection(int descriptor, ConnectionLoop& loop, const ConnectionLimits& limits);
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
    bool IsPaused() const { return paused; }
    const QHostAddress& PeerAddress() const { return peerAddress; }
    QString PeerText() const;
    // Writes what was gathered; the loop calls it once per pass for every connection with output.
    void Flush();
    // The loop reports the socket readable, writable, closed or failed (epoll event bits).
    void HandleReady(quint32 events);

signals:
    void LineReceived(const QByteArray& line);
    void LineTooLong();
    // Emitted once, from the event loop, when the connection is gone; the object then
    // deletes itself.
    void Closed();

private:
    void ReadInput();
    // Reads what has arrived into the framer; false when nothing was there or the socket has
    // ended.
    bool ReadAvailable();
    void WriteOutput();
    void UpdateWatch();
    void SendReplaceable(quintptr key, const QByteArray& line);
    void ScheduleFlush();
    void AppendReplaceable();
    void Drop(const char* reason);
    void Finish();
    void SignalClosed();

    int descriptor;
    ConnectionLoop& loop;
    ConnectionLimits limits;
    LineFramer framer;
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    bool paused = false;
    bool throttled = false; // out of tokens; reading resumes on a timer
    bool closing = false;
    bool closedSignalled = false;
    bool flushQueued = false;
    bool waitingWritable = false; // the kernel's send buffer is full; output waits for room
    bool watchedRead = false;
    bool watchedWrite = false;
    bool backlogged = false; // so much output is unsent that positions wait
    double tokens;
    QElapsedTimer tokenClock;
    QByteArray output; // in order; the first outputStart bytes have been sent
    qsizetype outputStart = 0;
    QList<QByteArray> replaceable;
    QHash<quintptr, qsizetype> replaceableIndex;
};
