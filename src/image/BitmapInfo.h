#pragma once
#include <QImage>
#include <QList>

// Limits for pictures from files: large enough for every map-pack step (6144 x 4096),
// small enough that a forged header cannot make us allocate absurd memory.
constexpr int kMaxBitmapSide = 16384;
constexpr qint64 kMaxBitmapPixels = qint64(8192) * 8192;

enum class BitmapCompression { None, Rle8, Rle4, BitFields };

// Where one colour channel sits in a 16- or 32-bit pixel.
struct ColourMask {
    quint32 mask = 0;
    int shift = 0;
    int bits = 0;

    // Contiguous masks only; an empty mask gives a channel that is always 0.
    static bool FromMask(quint32 mask, ColourMask& channel);
    // The channel of a pixel scaled to 0..255: narrow channels repeat their bits (31 of 5 bits
    // is 255), wide ones keep their top 8 bits.
    uchar Value(quint32 pixel) const;
};

// An information header of any of the kinds in use (OS/2 1.x core header of 12 bytes,
// Windows headers of 40 bytes and the longer V2 to V5 ones) and its colour table, checked
// against each other and against the block that holds them.
struct BitmapInfo {
    int width = 0;
    int height = 0;       // always positive
    bool topDown = false; // rows stored from the top (a negative height in a Windows header)
    int bitsPerPixel = 0;
    BitmapCompression compression = BitmapCompression::None;
    ColourMask red, green, blue;    // for BitFields
    quint32 imageSizeField = 0;     // the header's image size, 0 when not given
    qsizetype tableOffset = 0;      // from the start of the information header
    qsizetype colourEntries = 0;    // entries in the colour table
    qsizetype colourEntryBytes = 4; // 3 in OS/2 core headers

    bool RunLength() const {
        return compression == BitmapCompression::Rle8 || compression == BitmapCompression::Rle4;
    }
    qsizetype TableBytes() const { return colourEntries * colourEntryBytes; }
    qsizetype ImageOffset() const { return tableOffset + TableBytes(); }
    // Bytes of one uncompressed pixel row as stored in the file.
    qsizetype FileRowBytes() const;
};

bool BitmapSizeAllowed(qint64 width, qint64 height);

// Parses `size` bytes that start with an information header and hold its colour table.
bool ParseBitmapInfo(const uchar* data, qsizetype size, BitmapInfo& info);

// The colour table of a parsed header as true colours.
QList<QRgb> BitmapColourTable(const uchar* data, const BitmapInfo& info);
