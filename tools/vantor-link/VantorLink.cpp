// libvantor-link.so: loaded by the open-source game client, it tells Vantor where the player is.
// Every callback runs inside the game, so none may block, throw or crash: the socket never waits,
// what is kept is bounded, and every packet is checked against its length.
#include "GamePackets.h"
#include "LinkChannel.h"
#include "PluginHeader.h"
#include "game/LinkProtocol.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// At most ten positions a second reach Vantor; the last one of a burst always does.
constexpr int64_t kPositionIntervalMs = 100;
// Room left in a line for a word before its text.
constexpr size_t kMaxText = LinkProtocol::kMaxLine - 32;

int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A text from the client as one line's worth: control bytes would end or break the line, so a
// text with any is not passed on at all (a folder with one changed is another folder).
std::string LineText(const char* text) {
    if (!text)
        return {};
    std::string line;
    for (size_t i = 0; text[i] != 0; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f || i == kMaxText)
            return {};
        line += char(byte);
    }
    return line;
}

std::string Line(const char* word, const std::string& text) {
    return std::string(word) + ' ' + text;
}

// Everything the plugin knows of the game, kept so that a Vantor that starts later, or again,
// learns all of it when it connects.
class VantorLink {
public:
    void Install(PluginHeader& header);
    void PositionChanged(int32_t x, int32_t y, int32_t z);
    void FromServer(const uint8_t* data, int32_t length);
    void FromClient(const uint8_t* data, int32_t length);
    void GameConnected(bool connected);
    void Closing();
    // Called by the game every frame: connects, sends a held-back position, and applies the title
    // Vantor sent last.
    void Tick();

private:
    // Connects when due; a new connection hears everything known, and true says so. Called
    // with the lock held.
    bool Connect(int64_t now);
    void SendPosition(int64_t now);
    void PositionDue(int64_t now);

    std::mutex lock; // some clients call from more than one thread
    LinkChannel channel;
    GamePackets packets;
    SetTitleFunction setTitle = nullptr;
    std::string folder;
    bool gameConnected = false;
    bool closed = false;
    bool havePosition = false;
    int32_t x = 0, y = 0, z = 0;
    bool positionHeld = false;
    int64_t lastPositionMs = 0;
};

void VantorLink::Install(PluginHeader& header) {
    std::lock_guard guard(lock);
    // The client hands over a copy of the text that stays the plugin's; it is asked once.
    folder = LineText(header.GetUOFilePath ? header.GetUOFilePath() : nullptr);
    setTitle = header.SetTitle;
    closed = false;
    Connect(NowMs());
}

bool VantorLink::Connect(int64_t now) {
    if (closed || !channel.Connect(now))
        return false;
    channel.Send(Line(LinkProtocol::kGreeting, std::to_string(LinkProtocol::kVersion)));
    channel.Send(Line(LinkProtocol::kProcessId, std::to_string(getpid())));
    if (!folder.empty())
        channel.Send(Line(LinkProtocol::kFolder, folder));
    if (gameConnected)
        channel.Send(LinkProtocol::kConnected);
    if (!packets.Shard().empty())
        channel.Send(Line(LinkProtocol::kShard, packets.Shard()));
    if (havePosition)
        SendPosition(now);
    return true;
}

void VantorLink::SendPosition(int64_t now) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d %d %d", LinkProtocol::kPosition, int(x), int(y), int(z),
                  packets.Facet());
    channel.Send(line);
    lastPositionMs = now;
    positionHeld = false;
}

void VantorLink::PositionDue(int64_t now) {
    if (now - lastPositionMs >= kPositionIntervalMs)
        SendPosition(now);
    else
        positionHeld = true;
}

void VantorLink::PositionChanged(int32_t newX, int32_t newY, int32_t newZ) {
    std::lock_guard guard(lock);
    x = newX;
    y = newY;
    z = newZ;
    havePosition = true;
    const int64_t now = NowMs();
    if (!Connect(now))
        PositionDue(now);
}

void VantorLink::FromServer(const uint8_t* data, int32_t length) {
    std::lock_guard guard(lock);
    if (length > 0 && packets.FromServer(data, size_t(length)) && havePosition)
        PositionDue(NowMs());
}

void VantorLink::FromClient(const uint8_t* data, int32_t length) {
    std::lock_guard guard(lock);
    if (length > 0 && packets.FromClient(data, size_t(length)))
        channel.Send(Line(LinkProtocol::kShard, packets.Shard()));
}

void VantorLink::GameConnected(bool connected) {
    std::lock_guard guard(lock);
    gameConnected = connected;
    if (!Connect(NowMs()))
        channel.Send(connected ? LinkProtocol::kConnected : LinkProtocol::kDisconnected);
}

void VantorLink::Closing() {
    std::lock_guard guard(lock);
    channel.Send(LinkProtocol::kClosing);
    // What is sent is delivered before the end of the connection.
    channel.Close();
    closed = true;
}

void VantorLink::Tick() {
    std::string title;
    bool titleSent = false;
    SetTitleFunction apply = nullptr;
    {
        std::lock_guard guard(lock);
        const int64_t now = NowMs();
        Connect(now);
        if (positionHeld && now - lastPositionMs >= kPositionIntervalMs)
            SendPosition(now);
        const std::string titleWord = std::string(LinkProtocol::kTitle) + ' ';
        for (const std::string& line : channel.Receive()) {
            if (line.compare(0, titleWord.size(), titleWord) == 0) {
                title = line.substr(titleWord.size());
                titleSent = true;
            }
        }
        apply = setTitle;
    }
    // Outside the lock: the client may call back into the plugin from SetTitle.
    if (titleSent && apply)
        apply(title.c_str());
}

VantorLink vantorLink;

// Nothing may unwind into the client: a failed allocation loses one report, not the game.
template <typename Work> void Guarded(Work work) noexcept {
    try {
        work();
    } catch (...) {
    }
}

void OnPlayerPositionChanged(int32_t x, int32_t y, int32_t z) {
    Guarded([&] { vantorLink.PositionChanged(x, y, z); });
}

int32_t OnRecv(uint8_t* data, int32_t* length) {
    Guarded([&] { vantorLink.FromServer(data, length ? *length : 0); });
    return 1;
}

int32_t OnSend(uint8_t* data, int32_t* length) {
    Guarded([&] { vantorLink.FromClient(data, length ? *length : 0); });
    return 1;
}

void OnConnected() {
    Guarded([] { vantorLink.GameConnected(true); });
}

void OnDisconnected() {
    Guarded([] { vantorLink.GameConnected(false); });
}

void OnClientClosing() {
    Guarded([] { vantorLink.Closing(); });
}

void OnTick() {
    Guarded([] { vantorLink.Tick(); });
}

} // namespace

extern "C" __attribute__((visibility("default"))) void Install(PluginHeader* header) {
    if (!header)
        return;
    header->OnPlayerPositionChanged = OnPlayerPositionChanged;
    header->OnRecv_new = OnRecv;
    header->OnSend_new = OnSend;
    header->OnConnected = OnConnected;
    header->OnDisconnected = OnDisconnected;
    header->OnClientClosing = OnClientClosing;
    header->Tick = OnTick;
    Guarded([header] { vantorLink.Install(*header); });
}
