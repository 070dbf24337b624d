#include "LineFramer.h"

// Capacity kept for the partial line between reads; a larger one from a burst is let go, so
// that an idle client holds little.
static constexpr qsizetype kKeptCapacity = 512;

void LineFramer::Append(QByteArrayView bytes) {
    if (start > 0) {
        input.remove(0, start);
        start = 0;
    }
    if (input.isEmpty() && input.capacity() > kKeptCapacity)
        input = QByteArray();
    input.append(bytes);
}

LineFramer::Result LineFramer::Next(QByteArray* line) {
    for (;;) {
        const qsizetype end = input.indexOf('\r', start);
        if (end < 0) {
            if (input.size() - start > maxLineLength) {
                input.clear();
                start = 0;
                if (!discarding) {
                    discarding = true;
                    return Result::TooLong;
                }
            }
            return Result::NeedMore;
        }
        qsizetype first = start;
        qsizetype last = end;
        start = end + 1;
        if (discarding || last - first > maxLineLength) {
            const bool reported = discarding;
            discarding = false;
            if (reported)
                continue;
            return Result::TooLong;
        }
        while (first < last && input.at(first) == '\n')
            ++first;
        while (last > first && input.at(last - 1) == '\n')
            --last;
        *line = input.sliced(first, last - first);
        return Result::Line;
    }
}
