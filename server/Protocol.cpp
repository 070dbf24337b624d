#include "Protocol.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

QByteArray TakeWord(QByteArrayView text, QByteArray* rest) {
    // `text` may view `*rest` itself: copy the word out before `*rest` is replaced.
    const qsizetype blank = text.indexOf(' ');
    QByteArray word = (blank < 0 ? text : text.first(blank)).toByteArray();
    *rest = blank < 0 ? QByteArray() : text.sliced(blank + 1).toByteArray();
    return word;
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

bool IsLegacyNick(QByteArrayView nick) {
    if (nick.isEmpty() || nick.size() > 30 || nick.front() == '#' || nick.front() == '$')
        return false;
    for (char c : nick) {
        if (!IsNameByte(c) || c == '@' || c == '+' || c == '*' || c == '!' || c == ':')
            return false;
    }
    return true;
}

bool IsLegacyChannelName(QByteArrayView name) {
    if (name.size() < 2 || name.size() > 50 || name.front() != '#')
        return false;
    for (char c : name) {
        if (!IsNameByte(c))
            return false;
    }
    return true;
}

bool IsCleanUtf8Name(QByteArrayView name) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = int32_t(name.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0)
            return false;
        switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR: // includes the bidirectional overrides, marks and isolates
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        default:
            break;
        }
        // Bidirectional controls outside the format category (the Arabic letter mark is one).
        if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) ||
            u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            return false;
    }
    return true;
}

bool IsValidNick(QByteArrayView nick) {
    return IsLegacyNick(nick) && IsCleanUtf8Name(nick);
}

bool IsValidChannelName(QByteArrayView name) {
    return IsLegacyChannelName(name) && IsCleanUtf8Name(name);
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
