#include "mappack/WorldRenderer.h"

#include "mappack/MapBlocks.h"
#include "mappack/RadarColours.h"
#include "mappack/Statics.h"

#include <QtEndian>
#include <algorithm>
#include <climits>
#include <thread>

namespace {

// Slopes steeper than this many height units per cell shade no further.
constexpr int kShadeSteps = 8;
// Brightness change per height unit of slope: 4 %, at most 32 %: hills read, colours stay.
constexpr double kShadePerStep = 0.04;

// For each clamped slope and 5-bit channel value, the shaded channel value.
struct ShadeTable {
    quint8 channel[2 * kShadeSteps + 1][32];

    ShadeTable() {
        for (int s = -kShadeSteps; s <= kShadeSteps; ++s)
            for (int v = 0; v < 32; ++v)
                channel[s + kShadeSteps][v] =
                    quint8(std::clamp(int(v * (1.0 + s * kShadePerStep) + 0.5), 0, 31));
    }

    quint16 Shade(quint16 colour, int slope) const {
        const quint8* c = channel[std::clamp(slope, -kShadeSteps, kShadeSteps) + kShadeSteps];
        return quint16(c[(colour >> 10) & 31] << 10 | c[(colour >> 5) & 31] << 5 | c[colour & 31]);
    }
};

qint8 CellHeight(const uchar* block, int cx, int cy) {
    return qint8(block[4 + (cy * kBlockCells + cx) * 3 + 2]);
}

struct Renderer {
    const MapBlocks& blocks;
    const RadarColours& colours;
    const Statics* statics;
    bool shading;
    const ShadeTable& shade;
    WorldPicture& picture;

    // Height of the cell up and to the left of (cx, cy) in block (bx, by); the cell itself at the
    // map's top and left edges, so that they stay unshaded.
    qint8 UpperLeftHeight(int bx, int by, int cx, int cy, const uchar* block) const {
        int nbx = bx, nby = by, ncx = cx - 1, ncy = cy - 1;
        if (ncx < 0)
            --nbx, ncx = kBlockCells - 1;
        if (ncy < 0)
            --nby, ncy = kBlockCells - 1;
        if (nbx < 0 || nby < 0)
            return CellHeight(block, cx, cy);
        return CellHeight(nbx == bx && nby == by ? block : blocks.Block(nbx, nby), ncx, ncy);
    }

    void DrawBlock(int bx, int by, std::vector<quint32>& histogram) const {
        const uchar* block = blocks.Block(bx, by);
        int topHeight[64];
        int topColour[64];
        std::fill(std::begin(topHeight), std::end(topHeight), INT_MIN);
        if (statics) {
            int count = 0;
            const uchar* item = statics->Items(bx, by, count);
            for (int i = 0; i < count; ++i, item += Statics::kItemBytes) {
                const int colour = colours.Item(qFromLittleEndian<quint16>(item));
                const int cell = item[3] * kBlockCells + item[2];
                const int height = qint8(item[4]);
                // Later items at the same height lie on top, as the game draws them.
                if (colour >= 0 && height >= topHeight[cell])
                    topHeight[cell] = height, topColour[cell] = colour;
            }
        }
        for (int cy = 0; cy < kBlockCells; ++cy) {
            quint16* row = picture.pixels.data() + size_t(by * kBlockCells + cy) * size_t(picture.width) +
                           size_t(bx) * kBlockCells;
            for (int cx = 0; cx < kBlockCells; ++cx) {
                const int cell = cy * kBlockCells + cx;
                const uchar* land = block + 4 + cell * 3;
                quint16 colour = topHeight[cell] != INT_MIN ? quint16(topColour[cell])
                                                            : colours.Land(qFromLittleEndian<quint16>(land));
                if (shading)
                    colour = shade.Shade(colour, qint8(land[2]) - UpperLeftHeight(bx, by, cx, cy, block));
                row[cx] = colour;
                ++histogram[colour];
            }
        }
    }
};

} // namespace

bool RenderWorld(const MapBlocks& blocks, const RadarColours& colours, const Statics* statics,
                 const RenderOptions& options, const MapPackProgress& progress, int from, int to,
                 WorldPicture& picture) {
    const BlockSize size = blocks.Size();
    const int columns = size.columns;
    picture.width = columns * kBlockCells;
    picture.height = size.rows * kBlockCells;
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), 0);
    picture.histogram.assign(kColours15, 0);

    static const ShadeTable shade;
    const Renderer renderer{blocks, colours, statics, options.shading, shade, picture};
    const int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    std::atomic<int> done{0};
    std::vector<std::vector<quint32>> histograms(size_t(workers), std::vector<quint32>(kColours15, 0));
    auto work = [&](int part) {
        for (int bx = columns * part / workers; bx < columns * (part + 1) / workers; ++bx) {
            if (progress.Cancelled())
                return;
            for (int by = 0; by < size.rows; ++by)
                renderer.DrawBlock(bx, by, histograms[size_t(part)]);
            const int finished = done.fetch_add(1) + 1;
            if (part == 0)
                progress.Report(from + (to - from) * finished / std::max(columns, 1));
        }
    };
    std::vector<std::thread> threads;
    for (int part = 1; part < workers; ++part)
        threads.emplace_back(work, part);
    work(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<quint32>& counts : histograms)
        for (int c = 0; c < kColours15; ++c)
            picture.histogram[size_t(c)] += counts[size_t(c)];
    return !progress.Cancelled();
}
