#include "chat/ChatLog.h"
#include "common/ColourMarks.h"
#include "common/OwnerOnly.h"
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
constexpr int kHashLength = 8;

// The name ends as a changed name's hash does ("-" and eight hexadecimal digits).
bool EndsLikeHash(const QString& name) {
    if (name.size() <= kHashLength || name[name.size() - kHashLength - 1] != u'-')
        return false;
    for (const QChar c : QStringView(name).last(kHashLength))
        if (!(c.isDigit() || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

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
    if (safe.toUtf8() != name || EndsLikeHash(safe))
        safe +=
            u'-' + QString::fromLatin1(
                       QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(kHashLength));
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
        found->second.server = server;
        found->second.window = window;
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
    const QByteArray lines = std::exchange(log.pending, {});
    if (!log.file) {
        // Private conversations are in these files: a new one is readable by the player only.
        auto file = std::make_unique<QFile>(log.path);
        if (!QDir().mkpath(QFileInfo(log.path).path()) ||
            !file->open(QIODevice::Append | QIODevice::Unbuffered, kOwnerOnly)) {
            Fail(log, file->errorString());
            return;
        }
        log.file = std::move(file);
    }
    // Unbuffered, so the system's reason for a failure is the one reported; what a failed
    // write left is cut off again, so the file never ends in half a line.
    const qint64 size = log.file->size();
    if (log.file->write(lines) != lines.size()) {
        const QString reason = log.file->errorString();
        log.file->resize(size);
        log.file.reset();
        Fail(log, reason);
        return;
    }
    log.failing = false;
}

void ChatLogBook::Fail(Log& log, const QString& reason) {
    qWarning("Cannot write the chat log %s: %s", qPrintable(log.path), qPrintable(reason));
    if (std::exchange(log.failing, true))
        return;
    emit WriteFailed(log.server, log.window, tr("The log %1 could not be written: %2").arg(log.path, reason));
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
