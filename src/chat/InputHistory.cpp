#include "chat/InputHistory.h"

void InputHistory::Add(const QString& line) {
    entries.prepend(line);
    cursor = 0;
}

void InputHistory::Trim() {
    while (entries.size() > kLimit)
        entries.removeLast();
    if (cursor > entries.size())
        cursor = entries.size();
}

bool InputHistory::Up(QString& entry) {
    if (entries.isEmpty())
        return false;
    if (cursor >= entries.size())
        cursor = 0; // after the oldest the walk starts again at the newest
    entry = entries.at(cursor);
    ++cursor;
    return true;
}
