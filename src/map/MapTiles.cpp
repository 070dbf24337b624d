#include "map/MapTiles.h"
#include "map/MapPack.h"
#include "map/MapViewport.h"
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Tiles kept beyond twice those the last paint showed, about 1 MB each: a pan of a few hundred
// pixels finds its tiles still there, and a zoom back to the step before finds that step's.
constexpr qsizetype kSpareTiles = 8;
} // namespace

QRgb ParchmentTone(QRgb colour) {
    const int grey = qGray(colour);
    auto mix = [grey](int dark, int light) { return dark + (light - dark) * grey / 255; };
    return qRgb(mix(92, 238), mix(64, 222), mix(36, 178));
}

const QImage& MapTiles::Tile(int index, int column, int row, bool toned, int facet) {
    const quint64 key = (quint64(facet) << 48) | (quint64(toned) << 40) | (quint64(index) << 32) |
                        (quint64(column) << 16) | quint64(row);
    auto it = tiles.find(key);
    if (it == tiles.end()) {
        // The tiles of the paint under way have the newest stamps, so they are never the oldest.
        while (tiles.size() >= capacity) {
            auto oldest = std::min_element(tiles.begin(), tiles.end(),
                                           [](const Entry& a, const Entry& b) { return a.used < b.used; });
            tiles.erase(oldest);
        }
        QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
        pack.Extract(index, QPoint(column, row) * kTileSize, image, facet);
        if (toned) {
            static const auto tones = [] {
                std::array<QRgb, 256> table{};
                for (int grey = 0; grey < 256; ++grey)
                    table[grey] = ParchmentTone(qRgb(grey, grey, grey));
                return table;
            }();
            for (int y = 0; y < kTileSize; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < kTileSize; ++x)
                    line[x] = tones[qGray(line[x])];
            }
        }
        it = tiles.insert(key, Entry{std::move(image), 0});
    }
    it->used = ++clock;
    return it->image;
}

void MapTiles::Draw(QPainter& painter, const MapViewport& viewport, int index, bool toned, bool smooth,
                     int facet) {
    const double unit = 1 << index; // world units a pixel of this step covers
    const QRectF shown = viewport.VisibleWorld().intersected(
        QRectF(0, 0, MapPack::StepWidth(index, facet) * unit, MapPack::StepHeight(index, facet) * unit));
    if (shown.isEmpty())
        return;
    const double tileWorld = kTileSize * unit;
    const int left = int(shown.left() / tileWorld), right = int(std::ceil(shown.right() / tileWorld));
    const int top = int(shown.top() / tileWorld), bottom = int(std::ceil(shown.bottom() / tileWorld));
    const double scale = viewport.Scale();
    capacity = 2 * qsizetype(right - left) * (bottom - top) + kSpareTiles;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth && std::abs(scale * unit - 1) > 1e-9);
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column) {
            const QPointF corner = viewport.WorldToView(QPointF(column, row) * tileWorld);
            // Whole pixels at the step's own scale keep the blit a plain copy.
            const QRectF target(scale * unit == 1 ? QPointF(corner.toPoint()) : corner,
                                QSizeF(tileWorld, tileWorld) * scale);
            painter.drawImage(target, Tile(index, column, row, toned, facet));
        }
    painter.restore();
}
