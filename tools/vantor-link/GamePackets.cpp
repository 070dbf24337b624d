#include "GamePackets.h"

namespace {

constexpr uint8_t kGeneralInformation = 0xBF; // server: [id][length:2][subcommand:2]...
constexpr uint16_t kMapChange = 0x0008;       // ...[map:1]
constexpr uint8_t kServerList = 0xA8;         // server: [id][length:2][flags:1][count:2] servers
constexpr uint8_t kSelectServer = 0xA0;       // client: [id][index:2]
constexpr size_t kServerListHead = 6;
// One server: [index:2][name:32][percent full:1][time zone:1][address:4].
constexpr size_t kServerEntry = 40;
constexpr size_t kServerNameBytes = 32;

uint16_t Read16(const uint8_t* data) {
    return uint16_t(data[0] << 8 | data[1]);
}

// A packet with its own length field: the length it declares, if the bytes given hold that many
// and it is at least minimum; else 0.
size_t DeclaredLength(const uint8_t* data, size_t length, size_t minimum) {
    if (length < 3)
        return 0;
    const size_t declared = Read16(data + 1);
    return declared >= minimum && declared <= length ? declared : 0;
}

// A server name: single-byte text up to its NUL, as UTF-8, with control bytes made harmless.
std::string ServerName(const uint8_t* data) {
    std::string name;
    for (size_t i = 0; i < kServerNameBytes && data[i] != 0; ++i) {
        const uint8_t byte = data[i];
        if (byte < 0x20 || byte == 0x7f) {
            name += '?';
        } else if (byte < 0x80) {
            name += char(byte);
        } else {
            name += char(0xC0 | byte >> 6);
            name += char(0x80 | (byte & 0x3F));
        }
    }
    return name;
}

} // namespace

bool GamePackets::FromServer(const uint8_t* data, size_t length) {
    if (!data || length == 0)
        return false;
    if (data[0] == kServerList) {
        ReadServerList(data, length);
        return false;
    }
    if (data[0] != kGeneralInformation)
        return false;
    const size_t declared = DeclaredLength(data, length, 6);
    if (declared == 0 || Read16(data + 3) != kMapChange || data[5] == facet)
        return false;
    facet = data[5];
    return true;
}

bool GamePackets::FromClient(const uint8_t* data, size_t length) {
    if (!data || length < 3 || data[0] != kSelectServer)
        return false;
    const uint16_t index = Read16(data + 1);
    for (const Server& server : servers) {
        if (server.index == index && server.name != shard) {
            shard = server.name;
            return !shard.empty();
        }
    }
    return false;
}

void GamePackets::ReadServerList(const uint8_t* data, size_t length) {
    const size_t declared = DeclaredLength(data, length, kServerListHead);
    if (declared == 0)
        return;
    const size_t count = Read16(data + 4);
    // The count must fit in the packet; a list that claims more than it holds is damaged.
    if (count > (declared - kServerListHead) / kServerEntry)
        return;
    servers.clear();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kServerListHead + i * kServerEntry;
        servers.push_back({Read16(entry), ServerName(entry + 2)});
    }
}
