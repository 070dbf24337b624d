#pragma once
#include <algorithm>
#include <cmath>

// The smallest map scale (view pixels per world unit) at which a marker of `zoom` shows: zoom 3
// from half the 1:1 scale on, each level below from half the scale of the level above it.
// Zoom 7 and above shows only at the largest scale.
inline double LandmarkMinScale(int zoom) {
    return std::ldexp(1.0, std::clamp(zoom, 0, 7) - 4);
}
