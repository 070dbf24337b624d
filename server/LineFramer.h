#pragma once
#include <QByteArray>
#include <QByteArrayView>

// Cuts received bytes into lines ended by a carriage return; line feeds at either end of a line
// are dropped (so CR LF and LF CR also work). A line longer than the limit is discarded whole,
// and reported once, without holding more than the limit meanwhile.
class LineFramer {
public:
    explicit LineFramer(qsizetype maxLineLength) : maxLineLength(maxLineLength) {}

    enum class Result { Line, TooLong, NeedMore };
    // Appends received bytes. Call only when Next has returned NeedMore.
    void Append(QByteArrayView bytes);
    // The next line, TooLong once for each discarded line, or NeedMore.
    Result Next(QByteArray* line);

private:
    qsizetype maxLineLength;
    QByteArray input;
    qsizetype start = 0;     // input before this has been handed out
    bool discarding = false; // within a line that is too long
};
