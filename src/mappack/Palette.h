#pragma once
#include <QList>
#include <QRgb>
#include <array>
#include <vector>

// A 5-bit channel as 8 bits, v * 255 / 31 (the game's own rule).
inline constexpr auto kExpand5 = [] {
    std::array<quint8, 32> table{};
    for (int v = 0; v < 32; ++v)
        table[size_t(v)] = quint8(v * 255 / 31);
    return table;
}();

// A 15-bit colour as 8-bit red, green and blue.
inline QRgb Expand15(quint16 colour) {
    return qRgb(kExpand5[(colour >> 10) & 31], kExpand5[(colour >> 5) & 31], kExpand5[colour & 31]);
}

// Up to `size` colours chosen by median cut from a histogram of 15-bit colours: the box of colours
// with the most pixels times the longest side is split at the median of that side until there are
// `size` boxes or none can be split; each box gives the mean of its pixels. A picture with at most
// `size` distinct colours keeps every one of them exactly.
QList<QRgb> MedianCutPalette(const std::vector<quint32>& histogram, int size = 256);

// Nearest palette entry (squared distance in RGB, lowest index on ties).
class PaletteMapper {
public:
    explicit PaletteMapper(const QList<QRgb>& palette);

    quint8 Index15(quint16 colour) const { return m_table15[colour]; }
    // Any 24-bit colour. Searches only the entries that can be nearest to some colour of the
    // 8 x 8 x 8 cube around it, listed when the cube is first met. Not thread-safe.
    quint8 Index(QRgb colour);

    const QList<QRgb>& Palette() const { return m_palette; }

private:
    quint8 Nearest(QRgb colour, const quint8* candidates, int count) const;
    void ListCandidates(int cube);

    QList<QRgb> m_palette;
    std::vector<quint8> m_table15;
    // Per cube (32 per channel) the start of its list in m_candidates, -1 until listed.
    std::vector<int> m_cubeStart;
    std::vector<quint16> m_cubeCount;
    std::vector<quint8> m_candidates;
};
