#include "Protocol.h"

QByteArray TakeWord(QByteArrayView text, QByteArray* rest) {
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0) {
        rest->clear();
        return text.toByteArray();
    }
    *rest = text.sliced(blank + 1).toByteArray();
    return text.first(blank).toByteArray();
}

std::optional<qint32> ParseNumber(QByteArrayView text) {
    bool ok = false;
    const int value = text.toByteArray().toInt(&ok, 10);
    if (!ok || text.isEmpty() || text.front() == ' ')
        return std::nullopt;
    return value;
}

static bool IsNameByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != 0x7f && c != ',';
}

bool IsValidNick(QByteArrayView nick) {
    if (nick.isEmpty() || nick.size() > 30 || nick.front() == '#' || nick.front() == '$')
        return false;
    for (char c : nick) {
        if (!IsNameByte(c) || c == '@' || c == '+' || c == '*' || c == '!' || c == ':')
            return false;
    }
    return true;
}

bool IsValidChannelName(QByteArrayView name) {
    if (name.size() < 2 || name.size() > 50 || name.front() != '#')
        return false;
    for (char c : name) {
        if (!IsNameByte(c))
            return false;
    }
    return true;
}

QByteArray CleanText(QByteArrayView text, qsizetype maxLength) {
    QByteArray clean;
    clean.reserve(qMin(text.size(), maxLength));
    for (char c : text) {
        if (clean.size() >= maxLength)
            break;
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= ' ' || byte == 11 || byte == '\t')
            clean.append(c);
    }
    return clean;
}

QByteArray ChannelEvent(QByteArrayView channel, const QList<QByteArrayView>& words) {
    QByteArray line = channel.toByteArray();
    for (QByteArrayView word : words) {
        line.append(' ');
        line.append(word);
    }
    line.append(' ');
    return line;
}
