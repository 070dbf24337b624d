#pragma once
#include "chat/ColourText.h"
#include <vector>

// The lines of a chat view, oldest first, each parsed once into its text and colour runs.
// It holds at most the limit given with each append and drops the oldest lines beyond it.
// Every line has a serial number counted from the first line ever appended, so a place in
// the text (the ends of a selection) keeps pointing at the same line while older lines go.
class ChatLineRing {
public:
    void Append(ColourText line, int limit);
    // Drops the oldest lines until at most limit remain.
    void Trim(int limit);
    void Clear();

    int Size() const { return count; }
    // The line at index 0 (the oldest) to Size() - 1 (the newest).
    const ColourText& At(int index) const { return storage[(head + index) % storage.size()]; }
    ColourText& At(int index) { return storage[(head + index) % storage.size()]; }
    qint64 FirstSerial() const { return firstSerial; }
    qint64 EndSerial() const { return firstSerial + count; }

private:
    std::vector<ColourText> storage; // grows to the limit, then the oldest slot is reused
    size_t head = 0;
    int count = 0;
    qint64 firstSerial = 0;
};
