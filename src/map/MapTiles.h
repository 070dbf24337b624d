#pragma once
#include <QHash>
#include <QImage>

class MapPack;
class MapViewport;
class QPainter;

// The map pack's steps cut into tiles of 512 x 512 pixels, each expanded through the palette
// into 32 bits once when first drawn and kept in a least-recently-used cache that holds twice
// the tiles of the last paint and a few more, so a paint only blits. Toned tiles show the map in the cloth map's parchment colours.
class MapTiles {
public:
    static constexpr int kTileSize = 512;

    explicit MapTiles(const MapPack& pack) : pack(pack) {}

    // Draws what the viewport shows of a facet's step `index` (opened), scaled to the viewport,
    // smoothly or (quicker, while zooming) not.
    void Draw(QPainter& painter, const MapViewport& viewport, int index, bool toned, bool smooth, int facet = 0);
    // Forgets every tile (the pack's files changed).
    void Clear() { tiles.clear(); }
    qsizetype Count() const { return tiles.size(); }

private:
    const QImage& Tile(int index, int column, int row, bool toned, int facet);

    struct Entry {
        QImage image;
        quint64 used = 0;
    };
    const MapPack& pack;
    QHash<quint64, Entry> tiles;
    quint64 clock = 0;
    qsizetype capacity = 0;
};

// A colour of the map in parchment tones: dark ink for dark land, pale vellum for light.
QRgb ParchmentTone(QRgb colour);
