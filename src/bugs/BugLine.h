#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// One reported bug as a "$bugs" line carries it: "Bob (1523 1670 door does not open)".
struct BugEntry {
    QByteArray nick;
    QByteArray x;
    QByteArray y;
    QByteArray description;
};

// Cuts the text after "$bugs ": the nick up to the first blank, one opening character skipped,
// x and y each up to the next blank, the rest less its closing character. The line's own end
// (carriage return, line feed) is dropped first. None when one of the three blanks is missing.
std::optional<BugEntry> ParseBugLine(QByteArray text);

// What "Go to Bug Location" types into the game: the goto command, a blank and the place
// ("x y"). None unless the place is two whole numbers, so that text from the server never
// reaches the game's command line.
std::optional<QByteArray> BugGotoText(const QString& gotoCommand, const QString& place);
