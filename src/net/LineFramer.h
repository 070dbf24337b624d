#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts the byte stream from the server into lines that end with their carriage return.
// A line split over several reads is joined; the line feed after a carriage return is
// dropped, also when it arrives with the next read; NUL bytes are dropped so that they
// cannot end the data early. A line longer than the cap keeps its first bytes and the
// excess is dropped, so a peer that never sends a carriage return cannot grow memory.
class LineFramer {
public:
    static constexpr qsizetype kMaxLineLength = 64 * 1024;

    explicit LineFramer(qsizetype maxLineLength = kMaxLineLength) : maxLength(maxLineLength) {}

    // Appends the complete lines of data to lines. Returns how many lines were cut
    // to the cap for the first time during this call.
    int Feed(QByteArrayView data, QList<QByteArray>& lines);
    // Forgets a partial line, as when the connection closes.
    void Reset();

private:
    int AppendPartial(QByteArrayView piece);

    qsizetype maxLength;
    QByteArray partial;
    bool partialCut = false;
    bool skipLineFeed = false;
};
