#include "chat/ColourText.h"
#include "common/ColourMarks.h"
#include "common/WireText.h"

namespace {

void AddRun(ColourText& out, int length, int colour) {
    if (length <= 0)
        return;
    if (!out.runs.isEmpty() && out.runs.last().colour == colour)
        out.runs.last().length += length;
    else
        out.runs.append({length, colour});
}

// Gives the last shown character (both halves of a surrogate pair) a new colour.
void RecolourLast(ColourText& out, int colour) {
    const qsizetype size = out.text.size();
    if (size == 0)
        return;
    const int count =
        size >= 2 && out.text.at(size - 1).isLowSurrogate() && out.text.at(size - 2).isHighSurrogate() ? 2
                                                                                                       : 1;
    out.runs.last().length -= count;
    if (out.runs.last().length == 0)
        out.runs.removeLast();
    AddRun(out, count, colour);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

ColourText ParseColourText(const QByteArray& line) {
    ColourText out;
    int colour = 0;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype mark = line.indexOf(kColourMark, pos);
        const qsizetype end = mark < 0 ? line.size() : mark;
        RecolourLast(out, colour);
        if (end > pos) {
            // Protocol arguments often keep the line's carriage return; it is not shown.
            QString segment = DecodeWireText(line.mid(pos, end - pos));
            segment.remove(QLatin1Char('\r'));
            out.text += segment;
            AddRun(out, segment.size(), colour);
        }
        if (mark < 0)
            return out;
        pos = mark + 1;
        colour = 0;
        for (int digits = 0; digits < 2 && pos < line.size() && IsDigit(line.at(pos)); ++digits, ++pos)
            colour = colour * 10 + (line.at(pos) - '0');
    }
}

QColor MarkColour(int number, ColourTable table) {
    static constexpr QRgb kColours[16] = {
        qRgb(0, 0, 0),     qRgb(0, 0, 128), qRgb(0, 128, 128), qRgb(0, 128, 0),
        qRgb(128, 128, 0), qRgb(128, 0, 0), qRgb(128, 0, 128), qRgb(128, 128, 128),
        qRgb(80, 80, 80),  qRgb(0, 0, 255), qRgb(0, 255, 255), qRgb(0, 255, 0),
        qRgb(255, 255, 0), qRgb(255, 0, 0), qRgb(255, 0, 255), qRgb(255, 255, 255)};
    if (number < 0 || number > 15)
        return QColor(kColours[0]);
    if (table == ColourTable::Console && (number == 12 || number == 14))
        number = 26 - number;
    return QColor(kColours[number]);
}
