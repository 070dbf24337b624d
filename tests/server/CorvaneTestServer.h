#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <optional>

// A corvaned process on 127.0.0.1 with an ephemeral port and a database in a temporary
// folder that outlives restarts. Passwords use the cheapest hash so that tests stay quick.
class CorvaneTestServer {
public:
    CorvaneTestServer() = default;
    ~CorvaneTestServer();

    // Limits the descriptors of the next start (0: inherited).
    void SetDescriptorLimit(int limit) { descriptorLimit = limit; }
    // Starts the server with extra options; true once it listens.
    bool Start(const QStringList& options = {});
    // Stops it with the signal; true when it exited cleanly with status 0.
    bool Stop(int signal = SIGTERM);
    // The corvaned program, for tests that run it by themselves.
    static QString Program();
    quint16 Port() const { return port; }
    qint64 ProcessId() const { return process.processId(); }
    QString DatabasePath() const { return folder.filePath(QStringLiteral("corvaned.db")); }
    // A file in the server's temporary folder, for configuration and message files.
    QString FilePath(const QString& name) const { return folder.filePath(name); }

private:
    QTemporaryDir folder;
    QProcess process;
    quint16 port = 0;
    int descriptorLimit = 0;
};

// One client speaking the raw line protocol: lines go out with a carriage return and come in
// without their CR LF.
class RawCorvaneClient {
public:
    // Connects from the given loopback address (127.0.0.1 when null), so that tests can act
    // as several hosts.
    bool Connect(quint16 port, const QHostAddress& from = {});
    void Send(const QByteArray& line);
    void SendRaw(const QByteArray& bytes);
    // The first line that begins with prefix, within the timeout; earlier lines are dropped.
    std::optional<QByteArray> WaitFor(QByteArrayView prefix, int timeoutMs = 5000);
    // Every line that arrives before the server has handled all that this client sent so far.
    QList<QByteArray> Sync();
    // True when the server closes the connection within the timeout.
    bool WaitForClose(int timeoutMs = 5000);

    // The whole new-account exchange, then the menu; true once in chat.
    bool CreateAccount(const QByteArray& account, const QByteArray& nick, const QByteArray& password);
    // The new-account exchange up to the last answer; what the server sends on acceptance is
    // left unread.
    bool AnswerNewAccount(const QByteArray& account, const QByteArray& nick, const QByteArray& password);
    // A login with an existing account; true once in chat.
    bool Login(const QByteArray& account, const QByteArray& password);
    // The login answers alone; what the server sends on acceptance is left unread.
    bool AnswerLogin(const QByteArray& account, const QByteArray& password);

    QTcpSocket socket;

private:
    // Answers prompt after waiting for it.
    bool Answer(QByteArrayView prompt, const QByteArray& answer);
    bool ReadLine(QByteArray* line, int timeoutMs);
    bool FinishLogin();

    QByteArray buffer;
    int syncCount = 0;
};
