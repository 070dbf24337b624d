#include "chat/ChatInput.h"
#include "common/ColourMarks.h"
#include "net/Commands.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"
#include <QRegularExpression>

// Pasted text is cut at CR, LF and CRLF, and NUL bytes are dropped, so that no line leaves with
// a line break inside it: a pasted "/quit" is text, not a command the server would run. The
// first line is taken as typed; each further line is plain text, and all go in one send.
void ChatInput::Enter(const QString& text) {
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    QString clean = text;
    clean.remove(QChar(0));
    const QStringList lines = clean.split(kLineBreak, Qt::SkipEmptyParts);
    std::optional<QByteArray> line = QByteArray();
    if (!lines.isEmpty())
        line = BuildLine(lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray more = BuildTextLine(lines[i].toUtf8());
        line = line ? *line + '\r' + more : more;
    }
    history.Trim();
    if (!line)
        return;
    if (targets.connection->IsRegistered())
        targets.sender->SendLineFrom(*line, WindowName());
    else
        targets.console->ConsoleMessage("You Are not Connected and registered yet!", 0);
}

QByteArray ChannelInput::BuildTextLine(const QByteArray& text) {
    return Commands::Msg(channel, text);
}

std::optional<QByteArray> ChannelInput::BuildLine(const QString& text) {
    history.Add(text);
    const QByteArray bytes = text.toUtf8();
    if (!bytes.startsWith('/'))
        return BuildTextLine(bytes);
    if (bytes.startsWith("/clear"))
        return std::nullopt;
    if (bytes.startsWith("/me"))
        return Commands::ActMsg(channel, bytes.mid(4));
    return bytes;
}

QByteArray QueryInput::BuildTextLine(const QByteArray& text) {
    show(*hideNickname ? "> " + text : '<' + targets.connection->CurrentNick() + "> " + text);
    return Commands::Msg(partner, text);
}

std::optional<QByteArray> QueryInput::BuildLine(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const QByteArray ownNick = targets.connection->CurrentNick();
    if (!bytes.startsWith('/')) {
        history.Add(text);
        return BuildTextLine(bytes);
    }
    // "/postn" lines are never kept for recall.
    if (!bytes.startsWith("/postn"))
        history.Add(text);
    if (bytes.startsWith("/me")) {
        show(Colour(8) + "ACT: " + Colour(1) + ownNick + ' ' + bytes.mid(4));
        return Commands::ActMsg(partner, bytes.mid(4));
    }
    return bytes;
}
