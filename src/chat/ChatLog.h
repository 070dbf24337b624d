#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <unordered_map>

class QFile;

// The plain-text logs of the chat windows: one UTF-8 file per server and window,
// root/<server>/<window>.log, each line with its date and time and without colour marks.
// Lines are gathered in memory and written once a second, when much has gathered, by Flush
// and when the book goes, so a burst never waits for the disk.
class ChatLogBook : public QObject {
    Q_OBJECT
public:
    // enabled is read at each line, so switching it takes effect at once.
    ChatLogBook(const QString& root, const bool& enabled, QObject* parent = nullptr);
    ~ChatLogBook() override;

    // Appends a line of wire bytes with colour marks to the log of window on server. Nothing
    // is kept while logging is off or the server is not known yet.
    void Append(const QByteArray& server, const QByteArray& window, const QByteArray& line);
    // The file of window on server; it always lies in a folder of root.
    QString LogPath(const QByteArray& server, const QByteArray& window) const;
    // Writes every gathered line.
    void Flush();
    // Writes what is gathered and hands the log of window on server to the desktop's viewer.
    // Returns what went wrong for the player to read (no log yet, no viewer), else empty.
    QString OpenLog(const QByteArray& server, const QByteArray& window);

    QString Root() const { return root; }
    // The window name of the console's log; no nick or channel can be named so.
    static constexpr char kConsoleName[] = "Server Console";
    static constexpr int kFlushIntervalMs = 1000;
    // Past this many gathered bytes the lines are written at once.
    static constexpr qsizetype kMaxPendingBytes = 1024 * 1024;
    // Open files kept; past it all are closed and opened again as lines come.
    static constexpr int kMaxOpenFiles = 64;

signals:
    // A log could not be written, with the system's reason; said once until a write succeeds.
    void WriteFailed(const QByteArray& server, const QByteArray& window, const QString& reason);

private:
    struct Log {
        QByteArray server, window;
        QString path;
        std::unique_ptr<QFile> file;
        QByteArray pending;
        // The last write failed: said once; the lines of a failed write are dropped, and each
        // later write tries again.
        bool failing = false;
    };
    void Fail(Log& log, const QString& reason);
    Log& LogFor(const QByteArray& server, const QByteArray& window);
    void Write(Log& log);
    QByteArray Stamp();

    QString root;
    const bool& enabled;
    std::unordered_map<QByteArray, Log> logs; // by server, NUL, window
    QByteArray lastServer, lastWindow;        // the log of the last line, found again at once
    Log* lastLog = nullptr;
    qsizetype pendingBytes = 0;
    QTimer flushTimer;
    qint64 stampSecond = -1;
    QByteArray stamp;
};

// A name from the network made safe as one file name: no '/', '\', control or other unprintable
// characters, no leading dot (so neither "." nor ".."), at most 80 characters. A name that had
// to change, or that ends as such a hash does, gets a short hash of the original, so two
// hostile names do not share a file.
QString SafeFileName(const QByteArray& name);
