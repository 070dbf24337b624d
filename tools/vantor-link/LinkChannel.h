#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The plugin's end of the socket to Vantor. It never blocks the game: the socket is non-blocking,
// lines the socket can't take yet wait in a bounded queue that drops the oldest, and while Vantor
// is away a connection is tried at most once a second.
class LinkChannel {
public:
    LinkChannel() = default;
    LinkChannel(const LinkChannel&) = delete;
    LinkChannel& operator=(const LinkChannel&) = delete;
    ~LinkChannel() { Close(); }

    // Tries to connect when not connected and the last try is a second old. True when a new
    // connection is up: Vantor knows nothing of this client yet, so the caller tells it all.
    bool Connect(int64_t nowMs);
    // Queues one line (without its newline) and sends what the socket takes. While Vantor is away
    // nothing is kept: the caller states what it knows on the next connection.
    void Send(const std::string& line);
    // The complete lines Vantor sent since the last call; too long ones are skipped.
    std::vector<std::string> Receive();
    void Close();

private:
    void Flush();

    int socket = -1;
    bool tried = false;
    int64_t lastTryMs = 0;
    std::deque<std::string> queue;
    size_t sentOfFront = 0; // bytes of the first queued line already sent
    std::string incoming;
    bool skippingLongLine = false;
};
