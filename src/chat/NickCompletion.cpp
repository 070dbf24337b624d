#include "chat/NickCompletion.h"
#include <algorithm>

std::optional<TextEdit> NickCompletion::Complete(const QString& text, int cursor,
                                                 const std::function<QStringList()>& candidates,
                                                 bool backward) {
    cursor = std::clamp(cursor, 0, int(text.size()));
    const bool cycling = !matches.isEmpty() && cursor == lastCursor && text == lastText;
    int length;
    if (cycling) {
        const int count = int(matches.size());
        current = (current + (backward ? count - 1 : 1)) % count;
        length = insertedLength;
    } else {
        wordStart = cursor;
        while (wordStart > 0 && !text.at(wordStart - 1).isSpace())
            --wordStart;
        const QString word = text.mid(wordStart, cursor - wordStart);
        matches.clear();
        for (const QString& nick : candidates())
            if (!nick.isEmpty() && nick.startsWith(word, Qt::CaseInsensitive) && !matches.contains(nick))
                matches.append(nick);
        if (matches.isEmpty()) {
            lastCursor = -1;
            return std::nullopt;
        }
        current = backward ? int(matches.size()) - 1 : 0;
        length = cursor - wordStart;
        // White space already after the cursor is not doubled.
        const bool spaceFollows = cursor < text.size() && text.at(cursor).isSpace();
        suffix = wordStart == 0 ? (spaceFollows ? ":" : ": ") : (spaceFollows ? "" : " ");
    }
    TextEdit edit{wordStart, length, matches.at(current) + suffix};
    insertedLength = int(edit.replacement.size());
    lastText = text.left(edit.start) + edit.replacement + text.mid(edit.start + edit.length);
    lastCursor = edit.start + insertedLength;
    return edit;
}
