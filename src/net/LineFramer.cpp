#include "net/LineFramer.h"

#include <cstring>

int LineFramer::Feed(QByteArrayView data, QList<QByteArray>& lines) {
    const char* bytes = data.data();
    const qsizetype size = data.size();
    qsizetype pos = 0;
    int cut = 0;
    if (skipLineFeed && size > 0) {
        skipLineFeed = false;
        if (bytes[0] == '\n')
            pos = 1;
    }
    while (pos < size) {
        const void* found = std::memchr(bytes + pos, '\r', size_t(size - pos));
        if (!found) {
            cut += AppendPartial(data.sliced(pos));
            break;
        }
        const qsizetype end = static_cast<const char*>(found) - bytes;
        const QByteArrayView piece = data.sliced(pos, end - pos);
        if (partial.isEmpty() && !partialCut && piece.size() <= maxLength && !piece.contains('\0')) {
            lines.append(QByteArray(bytes + pos, end - pos + 1)); // the common case: one copy
        } else {
            cut += AppendPartial(piece);
            partial += '\r';
            lines.append(std::move(partial));
            partial = QByteArray();
            partialCut = false;
        }
        pos = end + 1;
        if (pos == size)
            skipLineFeed = true;
        else if (bytes[pos] == '\n')
            ++pos;
    }
    return cut;
}

int LineFramer::AppendPartial(QByteArrayView piece) {
    QByteArray clean = piece.toByteArray();
    clean.removeIf([](char c) { return c == '\0'; });
    const qsizetype room = maxLength - partial.size();
    if (clean.size() <= room) {
        partial += clean;
        return 0;
    }
    partial += QByteArrayView(clean).first(room);
    if (partialCut)
        return 0;
    partialCut = true;
    return 1;
}

void LineFramer::Reset() {
    partial.clear();
    partialCut = false;
    skipLineFeed = false;
}
