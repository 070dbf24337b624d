#pragma once
#include <cstddef>

// The words of the line protocol between the game-client plugin (libvantor-link.so) and Vantor,
// written down in docs/game-link.md. Plain C++ with no Qt, as the plugin includes it too.
namespace LinkProtocol {

// The socket's name in the user's runtime folder.
inline constexpr char kSocketName[] = "vantor-link";

// The plugin's first line: "vantor-link 1".
inline constexpr char kGreeting[] = "vantor-link";
inline constexpr int kVersion = 1;

// From the plugin.
inline constexpr char kProcessId[] = "pid";
inline constexpr char kFolder[] = "folder";
inline constexpr char kConnected[] = "connected";
inline constexpr char kDisconnected[] = "disconnected";
inline constexpr char kShard[] = "shard";
inline constexpr char kPosition[] = "pos";
inline constexpr char kClosing[] = "closing";

// From Vantor.
inline constexpr char kTitle[] = "title";

// The longest line either side sends or accepts, its newline included.
inline constexpr std::size_t kMaxLine = 1024;

} // namespace LinkProtocol
