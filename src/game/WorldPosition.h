#pragma once
#include <cstdint>

// A place in the game world; x 0, y 0 means no position.
struct WorldPosition {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    friend bool operator==(const WorldPosition&, const WorldPosition&) = default;
};
