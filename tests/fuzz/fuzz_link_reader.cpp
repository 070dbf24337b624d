#include "game/LinkReader.h"

#include <algorithm>
#include <cstdlib>

// Vantor's reading of the game-client plugin's lines. The first byte sets the size of the pieces
// the rest arrives in, as a socket may cut a stream anywhere.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t piece = data[0] + 1;
    LinkReader reader;
    for (size_t at = 1; at < size; at += piece) {
        const LinkInput input = reader.Read(
            QByteArrayView(reinterpret_cast<const char*>(data + at), qsizetype(std::min(piece, size - at))));
        // Problems go to the console as they are: no control bytes from the stream.
        for (const QByteArray& problem : input.problems) {
            for (const char byte : problem) {
                if (uchar(byte) < 0x20)
                    std::abort();
            }
        }
        for (const LinkEvent& event : input.events) {
            if (event.kind == LinkEvent::Kind::Position &&
                (event.position.x < 0 || event.position.x > 65535 || event.facet < 0 || event.facet > 255))
                std::abort();
        }
        if (input.hangUp)
            break;
    }
    return 0;
}
