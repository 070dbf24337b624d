#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

// The web map's background from a map pack folder (vellum.bmp, vellum2.bmp, vellum4.bmp,
// vellum8.bmp: 8-bit pictures of the world at 1, 2, 4 and 8 world units a pixel), cut once
// into PNG tiles of kTileSize pixels that are kept in memory. Steps whose file is missing or
// of the wrong size are left out.
class MapTiles {
public:
    static constexpr int kTileSize = 256;

    // Cuts the tiles; false with a message when no step could be read.
    bool Load(const QString& folder, QString* error);
    // Steps by their divisor (1, 2, 4, 8) that have tiles.
    QList<int> Divisors() const { return divisors; }
    // The PNG of a tile by its name "DIVISOR-COLUMN-ROW", empty when there is none.
    QByteArray Tile(const QByteArray& name) const { return tiles.value(name); }

private:
    QHash<QByteArray, QByteArray> tiles;
    QList<int> divisors;
};
