#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <optional>

class Clock;

// One line of the chat overlay and the clock time (milliseconds) after which it is gone.
struct OverlayLine {
    QString text;
    int64_t expiry = 0;
};

// A wire text as overlay pieces: colour marks removed, cut at carriage returns and line feeds,
// and every line longer than maxChars characters cut into pieces of that many. Empty lines give
// no piece.
QStringList OverlayPieces(const QByteArray& text, int maxChars);

// The chat text laid over a map view, newest line first.
class OverlayLines {
public:
    // More lines than any screen shows; the oldest go first.
    static constexpr size_t kMaxLines = 256;

    explicit OverlayLines(const Clock& clock) : clock(clock) {}

    // Adds the pieces of a text in reading order, so that the last piece is the newest; each
    // stays for timeoutSeconds.
    void Add(const QByteArray& text, int maxChars, int timeoutSeconds);
    // Removes the lines whose expiry has passed; true when any went.
    bool DropExpired();
    // Milliseconds until the next line expires; none while there are no lines.
    std::optional<int64_t> NextExpiryIn() const;
    const std::deque<OverlayLine>& Lines() const { return lines; }

private:
    const Clock& clock;
    std::deque<OverlayLine> lines;
};
