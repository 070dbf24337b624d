#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the link learns from the game's packets: the facet from the server's map change, and the
// shard from the server list and the client's choice in it. The client hands over one whole
// packet at a time, but every packet is checked against its length before a byte of it is read.
class GamePackets {
public:
    // A packet from the server; true when the facet changed.
    bool FromServer(const uint8_t* data, size_t length);
    // A packet the client sends; true when the chosen shard changed.
    bool FromClient(const uint8_t* data, size_t length);

    // The game's map number (0 Felucca ... 5 Ter Mur).
    int Facet() const { return facet; }
    // UTF-8 with control bytes replaced; empty until the player chooses a shard.
    const std::string& Shard() const { return shard; }

private:
    struct Server {
        uint16_t index;
        std::string name;
    };

    void ReadServerList(const uint8_t* data, size_t length);

    std::vector<Server> servers;
    int facet = 0;
    std::string shard;
};
