#include "chat/ChatInput.h"
#include "chat/ColourMarks.h"
#include "net/Commands.h"
#include "net/ConnectionInfo.h"
#include "net/ConsoleSink.h"
#include "net/LineSender.h"

void ChatInput::Enter(const QString& text) {
    std::optional<QByteArray> line = QByteArray();
    if (!text.isEmpty())
        line = BuildLine(text);
    history.Trim();
    if (!line)
        return;
    if (targets.connection->IsRegistered())
        targets.sender->SendLine(*line);
    else
        targets.console->ConsoleMessage("You Are not Connected and registered yet!", 0);
}

QByteArray ChannelMessageLines(const QByteArray& channel, const QByteArray& text) {
    const QByteArray command = Commands::Msg(channel, QByteArray());
    QByteArray line = command + text;
    // A line feed followed by more than two characters starts another command. The command
    // before it must end with a carriage return, which a pasted line without one lacks.
    for (qsizetype feed = line.indexOf('\n'); feed >= 0; feed = line.indexOf('\n', feed + 1)) {
        if (line.size() - feed - 1 <= 2)
            continue;
        const bool hasReturn = feed > 0 && line.at(feed - 1) == '\r';
        const QByteArray replacement = (hasReturn ? QByteArray() : QByteArray("\r")) + command;
        line.replace(feed, 1, replacement);
        feed += replacement.size() - 1;
    }
    return line;
}

std::optional<QByteArray> ChannelInput::BuildLine(const QString& text) {
    history.Add(text);
    const QByteArray bytes = text.toUtf8();
    if (!bytes.startsWith('/'))
        return ChannelMessageLines(channel, bytes);
    if (bytes.startsWith("/clear"))
        return std::nullopt;
    if (bytes.startsWith("/me"))
        return Commands::ActMsg(channel, bytes.mid(4));
    return bytes;
}

std::optional<QByteArray> QueryInput::BuildLine(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const QByteArray ownNick = targets.connection->CurrentNick();
    if (!bytes.startsWith('/')) {
        show(*hideNickname ? "> " + bytes : '<' + ownNick + "> " + bytes);
        history.Add(text);
        return Commands::Msg(partner, bytes);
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
