#include "chat/ChatLog.h"
#include "chat/ColourText.h"
#include "common/WireText.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
constexpr int kMaxNameLength = 80;
} // namespace

QString SafeFileName(const QByteArray& name) {
    const QString decoded = DecodeWireText(name);
    QString safe;
    safe.reserve(decoded.size());
    for (const QChar c : decoded)
        safe.append(c == u'/' || c == u'\\' || !c.isPrint() ? QChar(u'_') : c);
    if (safe.startsWith(u'.'))
        safe[0] = u'_';
    if (safe.isEmpty())
        safe = QStringLiteral("_");
    if (safe.size() > kMaxNameLength) {
        safe.truncate(kMaxNameLength);
        // A surrogate pair is not cut in two.
        if (safe.back().isHighSurrogate())
            safe.chop(1);
    }
    if (safe.toUtf8() != name)
        safe += u'-' +
                QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(8));
    return safe;
}

ChatLogBook::ChatLogBook(const QString& root, const bool& enabled, QObject* parent)
    : QObject(parent), root(root), enabled(enabled) {
    flushTimer.setInterval(kFlushIntervalMs);
    connect(&flushTimer, &QTimer::timeout, this, &ChatLogBook::Flush);
}

ChatLogBook::~ChatLogBook() {
    Flush();
}

QString ChatLogBook::LogPath(const QByteArray& server, const QByteArray& window) const {
    return root + u'/' + SafeFileName(server) + u'/' + SafeFileName(window) + QStringLiteral(".log");
}

// The date and time of the lines of one second, made once for all of them.
QByteArray ChatLogBook::Stamp() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now / 1000 != stampSecond) {
        stampSecond = now / 1000;
        stamp =
            QDateTime::fromMSecsSinceEpoch(now).toString(QStringLiteral("[yyyy-MM-dd HH:mm:ss] ")).toUtf8();
    }
    return stamp;
}

ChatLogBook::Log& ChatLogBook::LogFor(const QByteArray& server, const QByteArray& window) {
    const QByteArray key = server + '\0' + window;
    auto found = logs.find(key);
    if (found != logs.end())
        return found->second;
    if (logs.size() >= size_t(kMaxOpenFiles)) {
        Flush();
        logs.clear();
    }
    Log& log = logs[key];
    log.path = LogPath(server, window);
    return log;
}

void ChatLogBook::Append(const QByteArray& server, const QByteArray& window, const QByteArray& line) {
    if (!enabled || server.isEmpty())
        return;
    Log& log = LogFor(server, window);
    if (log.failed)
        return;
    // One line per line: line breaks and other control characters inside become blanks.
    QString text = ParseColourText(line).text;
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    const qsizetype before = log.pending.size();
    log.pending += Stamp() + text.toUtf8() + '\n';
    pendingBytes += log.pending.size() - before;
    if (pendingBytes > kMaxPendingBytes)
        Flush();
    else if (!flushTimer.isActive())
        flushTimer.start();
}

void ChatLogBook::Write(Log& log) {
    if (log.pending.isEmpty())
        return;
    if (!log.file) {
        log.file = std::make_unique<QFile>(log.path);
        if (!QDir().mkpath(QFileInfo(log.path).path()) || !log.file->open(QIODevice::Append)) {
            qWarning("Cannot write the chat log %s: %s", qPrintable(log.path),
                     qPrintable(log.file->errorString()));
            log.failed = true;
        }
    }
    if (!log.failed && log.file->write(log.pending) != log.pending.size()) {
        qWarning("Cannot write the chat log %s: %s", qPrintable(log.path),
                 qPrintable(log.file->errorString()));
        log.failed = true;
    }
    if (!log.failed)
        log.file->flush();
    log.pending.clear();
}

void ChatLogBook::Flush() {
    for (auto& [key, log] : logs)
        Write(log);
    pendingBytes = 0;
    flushTimer.stop();
}

QString ChatLogBook::OpenLog(const QByteArray& server, const QByteArray& window) {
    Flush();
    const QString path = LogPath(server, window);
    if (server.isEmpty() || !QFileInfo::exists(path))
        return tr("This window has no log yet: logging is switched off in Preferences, or nothing has "
                  "been written here.");
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return tr("No program to show text files was found. The log is %1").arg(path);
    return {};
}
