#include "chat/ChatLog.h"
#include "common/ColourMarks.h"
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

// Appends line to out as one plain UTF-8 line: colour marks (byte 11 and up to two digits),
// carriage returns and NUL bytes cut out, other control characters made blanks. Bytes that
// are not UTF-8 are read as Windows-1252, as the chat views show them.
void AppendPlainText(QByteArray& out, const QByteArray& line) {
    const qsizetype start = out.size();
    const char* c = line.constData();
    const char* end = c + line.size();
    const char* run = c; // plain bytes not yet copied, copied a run at a time
    while (c < end) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte != 0x7f) {
            ++c;
            continue;
        }
        out.append(run, c - run);
        ++c;
        if (byte == kColourMark) {
            for (int digits = 0; digits < 2 && c < end && *c >= '0' && *c <= '9'; ++digits)
                ++c;
        } else if (byte != '\r' && byte != 0) {
            out += ' ';
        }
        run = c;
    }
    out.append(run, c - run);
    const QByteArrayView added = QByteArrayView(out).sliced(start);
    if (!QUtf8StringView(added).isValidUtf8()) {
        const QByteArray decoded = DecodeWireText(added.toByteArray()).toUtf8();
        out.truncate(start);
        out += decoded;
    }
}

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
    // A burst goes to one window: its log is found again without building the key.
    if (lastLog && server == lastServer && window == lastWindow)
        return *lastLog;
    const QByteArray key = server + '\0' + window;
    auto found = logs.find(key);
    if (found == logs.end()) {
        if (logs.size() >= size_t(kMaxOpenFiles)) {
            Flush();
            logs.clear();
        }
        found = logs.try_emplace(key).first;
        found->second.path = LogPath(server, window);
    }
    lastServer = server;
    lastWindow = window;
    lastLog = &found->second;
    return found->second;
}

void ChatLogBook::Append(const QByteArray& server, const QByteArray& window, const QByteArray& line) {
    if (!enabled || server.isEmpty())
        return;
    Log& log = LogFor(server, window);
    if (log.failed)
        return;
    const qsizetype before = log.pending.size();
    log.pending += Stamp();
    AppendPlainText(log.pending, line);
    log.pending += '\n';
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
        // Private conversations are in these files: a new one is readable by the player only.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (!QDir().mkpath(QFileInfo(log.path).path()) || !log.file->open(QIODevice::Append, ownerOnly)) {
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
