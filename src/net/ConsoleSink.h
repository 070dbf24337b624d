#pragma once
#include <QByteArray>

// Writes a line to the server console. The text is wire bytes with colour marks
// (see chat/ColourMarks.h). Level 0 plain, 1 notice (tab mark and map overlay), 2 alert (tab mark).
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual bool ConsoleMessage(const QByteArray& text, int level) = 0;
};
