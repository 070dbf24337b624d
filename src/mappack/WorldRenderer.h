#pragma once
#include "mappack/MapPackProgress.h"

#include <QtGlobal>
#include <vector>

class MapBlocks;
class RadarColours;
class Statics;

// 15-bit colours (5 bits each of red, green, blue, red highest) as the game's radar colours are.
constexpr int kColours15 = 1 << 15;

// A facet at 1:1, one 15-bit colour per cell, rows top-down, plus how often each colour occurs.
struct WorldPicture {
    int width = 0;
    int height = 0;
    std::vector<quint16> pixels;
    std::vector<quint32> histogram;

    quint16 At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct RenderOptions {
    bool shading = true;
};

// Draws each cell in the radar colour of its land tile, or of its highest static item when
// `statics` is given, optionally shaded by the slope towards the upper left, at the size of the
// open map. Uses every core; reports progress from `from` to `to`
// percent. Returns false when cancelled.
bool RenderWorld(const MapBlocks& blocks, const RadarColours& colours, const Statics* statics,
                 const RenderOptions& options, const MapPackProgress& progress, int from, int to,
                 WorldPicture& picture);
