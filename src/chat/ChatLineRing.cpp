#include "chat/ChatLineRing.h"
#include <algorithm>

void ChatLineRing::Append(ColourText line, int limit) {
    if (limit <= 0) {
        Clear();
        ++firstSerial; // the line came and went
        return;
    }
    Trim(limit - 1);
    if (size_t(count) < storage.size()) {
        storage[(head + count) % storage.size()] = std::move(line);
    } else {
        std::rotate(storage.begin(), storage.begin() + head, storage.end());
        head = 0;
        storage.push_back(std::move(line));
    }
    ++count;
}

void ChatLineRing::Trim(int limit) {
    while (count > std::max(limit, 0)) {
        storage[head] = ColourText();
        head = (head + 1) % storage.size();
        --count;
        ++firstSerial;
    }
}

void ChatLineRing::Clear() {
    firstSerial += count;
    storage = {};
    head = 0;
    count = 0;
}
