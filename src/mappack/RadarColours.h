#pragma once
#include <QString>
#include <vector>

// radarcol.mul: one 16-bit colour (bit 15 unused, then 5 bits each of red, green and blue) per land
// tile id (0x0000-0x3FFF), followed by one per static item id (item id + 0x4000).
class RadarColours {
public:
    static constexpr int kLandTiles = 0x4000;

    bool Open(const QString& path, QString& message);

    // 15-bit colours; an id without an entry gives black for land and "none" (-1) for items.
    quint16 Land(quint16 tile) const { return tile < kLandTiles ? m_colours[tile] : 0; }
    int Item(quint16 item) const {
        const size_t index = size_t(kLandTiles) + item;
        return index < m_colours.size() ? m_colours[index] : -1;
    }

private:
    std::vector<quint16> m_colours;
};
