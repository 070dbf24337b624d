#pragma once
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

// A stretch of shown text in one colour number (0 to 99, as the mark gave it).
struct ColourRun {
    int length = 0;
    int colour = 0;
};

// A chat line with its colour marks cut out: the text to show and runs that cover it.
struct ColourText {
    QString text;
    QList<ColourRun> runs;
    bool highlighted = false; // set by a view for a line that named the player
};

// Cuts the colour marks out of a line of wire bytes. A mark takes up to two following
// digits; without a digit it selects colour 0. The character just before a mark takes the
// colour that the mark selects, as chat views have always drawn it. Each stretch between
// marks is decoded with DecodeWireText; carriage returns left on protocol arguments are dropped.
ColourText ParseColourText(const QByteArray& line);

// The console draws colour 12 as magenta and 14 as yellow; channels and queries the reverse.
enum class ColourTable { Chat, Console };

// The colour of a mark's number; numbers outside 0 to 15 are black.
QColor MarkColour(int number, ColourTable table);
