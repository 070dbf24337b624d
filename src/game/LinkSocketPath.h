#pragma once
#include <string>

// Where Vantor listens for the game-client plugin: a socket in the user's runtime folder
// ($XDG_RUNTIME_DIR). That folder must belong to this user and be closed to everyone else, so that
// no other user can listen in Vantor's place or reach its socket. Otherwise the path is empty and
// problem says why. Plain C++ with no Qt, as the plugin finds Vantor the same way.
std::string LinkSocketPath(std::string& problem);
