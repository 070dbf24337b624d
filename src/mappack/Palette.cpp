#include "mappack/Palette.h"

#include "mappack/WorldRenderer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

int Channel(int colour, int axis) {
    return (colour >> (10 - 5 * axis)) & 31;
}

struct Box {
    int lo[3] = {31, 31, 31};
    int hi[3] = {0, 0, 0};
    quint64 pixels = 0;

    int LongestAxis() const {
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis])
                axis = a;
        return axis;
    }
    int Side(int axis) const { return hi[axis] - lo[axis]; }
    quint64 Priority() const { return pixels * quint64(Side(LongestAxis())); }

    template <typename Visit> void ForEach(Visit visit) const {
        for (int r = lo[0]; r <= hi[0]; ++r)
            for (int g = lo[1]; g <= hi[1]; ++g)
                for (int b = lo[2]; b <= hi[2]; ++b)
                    visit(r << 10 | g << 5 | b);
    }
};

// The smallest box around the used colours inside `bounds`.
Box Shrink(const Box& bounds, const std::vector<quint32>& histogram) {
    Box box;
    bounds.ForEach([&](int colour) {
        if (histogram[size_t(colour)] == 0)
            return;
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], Channel(colour, a));
            box.hi[a] = std::max(box.hi[a], Channel(colour, a));
        }
        box.pixels += histogram[size_t(colour)];
    });
    return box;
}

QRgb Mean(const Box& box, const std::vector<quint32>& histogram) {
    quint64 sum[3] = {0, 0, 0};
    box.ForEach([&](int colour) {
        const quint64 count = histogram[size_t(colour)];
        const QRgb rgb = Expand15(quint16(colour));
        sum[0] += count * quint64(qRed(rgb)), sum[1] += count * quint64(qGreen(rgb)),
            sum[2] += count * quint64(qBlue(rgb));
    });
    const quint64 n = box.pixels;
    return qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n));
}

} // namespace

QList<QRgb> MedianCutPalette(const std::vector<quint32>& histogram, int size) {
    Box all;
    all.lo[0] = all.lo[1] = all.lo[2] = 0;
    all.hi[0] = all.hi[1] = all.hi[2] = 31;
    std::vector<Box> boxes;
    if (const Box used = Shrink(all, histogram); used.pixels > 0)
        boxes.push_back(used);
    while (int(boxes.size()) < size) {
        const auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.Priority() < b.Priority();
        });
        if (widest == boxes.end() || widest->Priority() == 0)
            break;
        const int axis = widest->LongestAxis();
        std::vector<quint64> plane(32, 0);
        widest->ForEach(
            [&](int colour) { plane[size_t(Channel(colour, axis))] += histogram[size_t(colour)]; });
        // Split after the plane where half of the pixels are reached, keeping both halves non-empty.
        int split = widest->lo[axis];
        for (quint64 below = plane[size_t(split)];
             below * 2 < widest->pixels && split + 1 < widest->hi[axis];)
            below += plane[size_t(++split)];
        Box lower = *widest;
        Box upper = *widest;
        lower.hi[axis] = split;
        upper.lo[axis] = split + 1;
        *widest = Shrink(lower, histogram);
        boxes.push_back(Shrink(upper, histogram));
    }
    QList<QRgb> palette;
    for (const Box& box : boxes)
        palette.append(Mean(box, histogram));
    return palette;
}

PaletteMapper::PaletteMapper(const QList<QRgb>& palette)
    : m_palette(palette), m_table15(kColours15), m_cubeStart(kColours15, -1), m_cubeCount(kColours15, 0) {
    std::vector<quint8> all(size_t(m_palette.size()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = quint8(i);
    for (int colour = 0; colour < kColours15; ++colour)
        m_table15[size_t(colour)] = Nearest(Expand15(quint16(colour)), all.data(), int(all.size()));
}

quint8 PaletteMapper::Index(QRgb colour) {
    const int cube = (qRed(colour) >> 3) << 10 | (qGreen(colour) >> 3) << 5 | (qBlue(colour) >> 3);
    if (m_cubeStart[size_t(cube)] < 0)
        ListCandidates(cube);
    return Nearest(colour, m_candidates.data() + m_cubeStart[size_t(cube)], m_cubeCount[size_t(cube)]);
}

// An entry can be nearest to some colour of the cube only when its least distance to the cube is
// at most the smallest, over all entries, of the greatest distance from an entry to the cube.
void PaletteMapper::ListCandidates(int cube) {
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = Channel(cube, a) << 3;
        hi[a] = lo[a] + 7;
    }
    std::vector<int> least(size_t(m_palette.size()));
    int bound = INT_MAX;
    for (int i = 0; i < m_palette.size(); ++i) {
        const int value[3] = {qRed(m_palette[i]), qGreen(m_palette[i]), qBlue(m_palette[i])};
        int near = 0, far = 0;
        for (int a = 0; a < 3; ++a) {
            const int below = value[a] < lo[a] ? lo[a] - value[a] : value[a] > hi[a] ? value[a] - hi[a] : 0;
            const int farthest = std::max(std::abs(value[a] - lo[a]), std::abs(value[a] - hi[a]));
            near += below * below;
            far += farthest * farthest;
        }
        least[size_t(i)] = near;
        bound = std::min(bound, far);
    }
    m_cubeStart[size_t(cube)] = int(m_candidates.size());
    for (int i = 0; i < m_palette.size(); ++i)
        if (least[size_t(i)] <= bound)
            m_candidates.push_back(quint8(i));
    m_cubeCount[size_t(cube)] = quint16(int(m_candidates.size()) - m_cubeStart[size_t(cube)]);
}

quint8 PaletteMapper::Nearest(QRgb colour, const quint8* candidates, int count) const {
    int best = 0;
    int bestDistance = INT_MAX;
    for (int k = 0; k < count; ++k) {
        const QRgb entry = m_palette[candidates[k]];
        const int dr = qRed(colour) - qRed(entry);
        const int dg = qGreen(colour) - qGreen(entry);
        const int db = qBlue(colour) - qBlue(entry);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance)
            best = candidates[k], bestDistance = distance;
    }
    return quint8(best);
}
