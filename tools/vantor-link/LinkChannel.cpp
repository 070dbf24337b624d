#include "LinkChannel.h"

#include "game/LinkProtocol.h"
#include "game/LinkSocketPath.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int64_t kRetryMs = 1000;
// Lines waiting while Vantor doesn't read; a position line is about 25 bytes.
constexpr size_t kMaxQueuedLines = 256;
// Reads per call, so that a Vantor that keeps sending can't hold the game's frame.
constexpr int kMaxReads = 8;

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

bool LinkChannel::Connect(int64_t nowMs) {
    if (socket >= 0 || (tried && nowMs - lastTryMs < kRetryMs))
        return false;
    tried = true;
    lastTryMs = nowMs;
    std::string problem;
    const std::string path = LinkSocketPath(problem);
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int candidate = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (candidate < 0)
        return false;
    // A Unix socket connects at once or not at all (EAGAIN when Vantor's backlog is full).
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::connect(candidate, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        getsockopt(candidate, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        ::close(candidate);
        return false;
    }
    socket = candidate;
    queue.clear();
    sentOfFront = 0;
    incoming.clear();
    skippingLongLine = false;
    return true;
}

void LinkChannel::Send(const std::string& line) {
    if (socket < 0)
        return;
    if (queue.size() >= kMaxQueuedLines) {
        // A line that is partly on its way must be finished, or the stream would break.
        queue.erase(sentOfFront > 0 ? queue.begin() + 1 : queue.begin());
    }
    queue.push_back(line + '\n');
    Flush();
}

void LinkChannel::Flush() {
    while (socket >= 0 && !queue.empty()) {
        const std::string& front = queue.front();
        const ssize_t sent = ::send(socket, front.data() + sentOfFront, front.size() - sentOfFront,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (!WouldBlock(errno))
                Close();
            return;
        }
        sentOfFront += size_t(sent);
        if (sentOfFront == front.size()) {
            queue.pop_front();
            sentOfFront = 0;
        }
    }
}

std::vector<std::string> LinkChannel::Receive() {
    std::vector<std::string> lines;
    Flush();
    char buffer[LinkProtocol::kMaxLine];
    for (int reads = 0; socket >= 0 && reads < kMaxReads; ++reads) {
        const ssize_t received = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received == 0 || (received < 0 && !WouldBlock(errno))) {
            Close(); // Vantor has gone; the next Connect finds it again
            break;
        }
        if (received < 0)
            break;
        for (ssize_t i = 0; i < received; ++i) {
            if (buffer[i] == '\n') {
                if (!skippingLongLine)
                    lines.push_back(incoming);
                incoming.clear();
                skippingLongLine = false;
            } else if (incoming.size() + 1 >= LinkProtocol::kMaxLine) {
                incoming.clear();
                skippingLongLine = true;
            } else if (!skippingLongLine) {
                incoming += buffer[i];
            }
        }
    }
    return lines;
}

void LinkChannel::Close() {
    if (socket >= 0)
        ::close(socket);
    socket = -1;
    queue.clear();
    sentOfFront = 0;
}
