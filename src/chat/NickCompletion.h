#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A replacement of text[start, start + length) by replacement; the cursor goes after it.
struct TextEdit {
    int start = 0;
    int length = 0;
    QString replacement;
};

// Tab completion of nicks in an input line. The word before the cursor (everything back to
// the last white space, so brackets and other marks belong to it) is completed against the
// candidates, compared case-insensitively as a prefix, in the order given. A nick that
// starts the line gets ": " after it, one elsewhere a space. Pressing Tab again, with the
// line as the last completion left it, puts the next candidate in its place and wraps round.
class NickCompletion {
public:
    // The edit to make, or nullopt when no candidate fits (the text stays as typed).
    // candidates is asked only when a new completion starts.
    std::optional<TextEdit> Complete(const QString& text, int cursor,
                                     const std::function<QStringList()>& candidates, bool backward = false);

private:
    QStringList matches;
    int current = 0;
    int wordStart = 0;
    int insertedLength = 0;
    QString suffix;
    // The line and cursor as the last completion left them; anything else starts anew.
    QString lastText;
    int lastCursor = -1;
};
