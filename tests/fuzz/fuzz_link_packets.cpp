#include "../../tools/vantor-link/GamePackets.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The game-client plugin's packet reading. The input is a run of packets, each led by three
// bytes: which way it goes (odd: from the client) and its length, big-endian. Each packet sits in
// a buffer of exactly its length, so a read past its end is caught.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GamePackets packets;
    while (size >= 3) {
        const bool fromClient = data[0] & 1;
        const size_t length = std::min(size_t(data[1] << 8 | data[2]), size - 3);
        const std::vector<uint8_t> packet(data + 3, data + 3 + length);
        if (fromClient)
            packets.FromClient(packet.data(), packet.size());
        else
            packets.FromServer(packet.data(), packet.size());
        // What goes into a line of the link never holds a byte that would end or break it.
        for (const char byte : packets.Shard()) {
            if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f)
                std::abort();
        }
        if (packets.Facet() < 0 || packets.Facet() > 255)
            std::abort();
        data += 3 + length;
        size -= 3 + length;
    }
    return 0;
}
