#include "CorvaneTestServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <sys/resource.h>

CorvaneTestServer::~CorvaneTestServer() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool CorvaneTestServer::Start(const QStringList& options) {
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardError);
    process.setChildProcessModifier([limit = descriptorLimit] {
        if (limit > 0) {
            const rlimit descriptors{rlim_t(limit), rlim_t(limit)};
            setrlimit(RLIMIT_NOFILE, &descriptors);
        }
    });
    process.start(Program(), QStringList{"--listen", "127.0.0.1", "--port", "0", "--database", DatabasePath(),
                                         "--pwhash", "min"} +
                                 options);
    const QRegularExpression listening(QStringLiteral("listening on \\S+ port (\\d+)"));
    QByteArray log;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && process.waitForReadyRead(int(deadline.remainingTime()))) {
        log += process.readAllStandardError();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log));
        if (match.hasMatch()) {
            port = quint16(match.captured(1).toUInt());
            return true;
        }
    }
    qWarning("corvaned did not start: %s", log.constData());
    return false;
}

QString CorvaneTestServer::Program() {
    return QStringLiteral(CORVANED_PATH);
}

bool CorvaneTestServer::Stop(int signal) {
    ::kill(pid_t(process.processId()), signal);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool RawCorvaneClient::Connect(quint16 port, const QHostAddress& from) {
    if (!from.isNull() && !socket.bind(from))
        return false;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(5000);
}

void RawCorvaneClient::Send(const QByteArray& line) {
    SendRaw(line + '\r');
}

void RawCorvaneClient::SendRaw(const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
}

bool RawCorvaneClient::ReadLine(QByteArray* line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n");
        if (end >= 0) {
            *line = buffer.left(end);
            buffer.remove(0, end + 2);
            return true;
        }
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        buffer += socket.readAll();
    }
}

std::optional<QByteArray> RawCorvaneClient::WaitFor(QByteArrayView prefix, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    while (ReadLine(&line, int(qMax<qint64>(0, deadline.remainingTime())))) {
        if (line.startsWith(prefix))
            return line;
    }
    return std::nullopt;
}

QList<QByteArray> RawCorvaneClient::Sync() {
    // The server answers in order, so the reply to a ping of an unknown nick comes after
    // everything that the lines sent before it caused.
    const QByteArray marker = "$badping sync-" + QByteArray::number(++syncCount);
    Send("/sendping sync-" + QByteArray::number(syncCount));
    QList<QByteArray> lines;
    QByteArray line;
    while (ReadLine(&line, 5000) && line != marker)
        lines.append(line);
    return lines;
}

bool RawCorvaneClient::WaitForClose(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        socket.readAll();
    }
    return socket.state() != QAbstractSocket::ConnectedState;
}

bool RawCorvaneClient::Answer(QByteArrayView prompt, const QByteArray& answer) {
    if (!WaitFor(prompt))
        return false;
    Send(answer);
    return true;
}

bool RawCorvaneClient::FinishLogin() {
    return Answer("$menuconsole", "1");
}

bool RawCorvaneClient::AnswerNewAccount(const QByteArray& account, const QByteArray& nick,
                                        const QByteArray& password) {
    return Answer("$login", account) && Answer("$confirmnew", "Y") && Answer("$getnick", nick) &&
           Answer("$getdescription", nick + "-desc") && Answer("$getemail", nick + "@example.org") &&
           Answer("$getserver", "1") && Answer("$enternewpassword", password) &&
           Answer("$confirmpword", password);
}

bool RawCorvaneClient::CreateAccount(const QByteArray& account, const QByteArray& nick,
                                     const QByteArray& password) {
    return AnswerNewAccount(account, nick, password) && FinishLogin();
}

bool RawCorvaneClient::AnswerLogin(const QByteArray& account, const QByteArray& password) {
    return Answer("$login", account) && Answer("$enterpassword", password);
}

bool RawCorvaneClient::Login(const QByteArray& account, const QByteArray& password) {
    return AnswerLogin(account, password) && FinishLogin();
}
