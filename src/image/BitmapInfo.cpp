#include "image/BitmapInfo.h"

#include <QtEndian>
#include <bit>

namespace {

constexpr quint32 kCoreHeaderBytes = 12;
constexpr quint32 kInfoHeaderBytes = 40;
constexpr qsizetype kMaskBytes = 12; // red, green and blue masks

// Compression codes of the Windows headers.
enum : quint32 { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

quint32 U32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}
qint32 I32(const uchar* p) {
    return qFromLittleEndian<qint32>(p);
}
quint16 U16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}

qsizetype FullTable(int bitsPerPixel) {
    return bitsPerPixel <= 8 ? qsizetype(1) << bitsPerPixel : 0;
}

bool ParseCoreHeader(const uchar* data, BitmapInfo& info) {
    info.width = U16(data + 4);
    info.height = U16(data + 6);
    info.bitsPerPixel = U16(data + 10);
    info.tableOffset = kCoreHeaderBytes;
    info.colourEntries = FullTable(info.bitsPerPixel);
    info.colourEntryBytes = 3;
    const int bits = info.bitsPerPixel;
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

bool ParseMasks(const uchar* masks, BitmapInfo& info) {
    if (!ColourMask::FromMask(U32(masks), info.red) || !ColourMask::FromMask(U32(masks + 4), info.green) ||
        !ColourMask::FromMask(U32(masks + 8), info.blue))
        return false;
    const quint32 all = info.red.mask | info.green.mask | info.blue.mask;
    const bool overlap = (info.red.mask & info.green.mask) || (info.red.mask & info.blue.mask) ||
                         (info.green.mask & info.blue.mask);
    return !overlap && (info.bitsPerPixel >= 32 || all >> info.bitsPerPixel == 0);
}

bool CompressionFits(const BitmapInfo& info) {
    const int bits = info.bitsPerPixel;
    switch (info.compression) {
    case BitmapCompression::None:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BitmapCompression::Rle8:
        return bits == 8 && !info.topDown; // run-length rows are always stored bottom-up
    case BitmapCompression::Rle4:
        return bits == 4 && !info.topDown;
    case BitmapCompression::BitFields:
        return bits == 16 || bits == 32;
    }
    return false;
}

bool ParseWindowsHeader(const uchar* data, qsizetype size, quint32 headerSize, BitmapInfo& info) {
    const qint64 height = I32(data + 8);
    info.width = I32(data + 4);
    info.topDown = height < 0;
    info.height = int(qMin<qint64>(height < 0 ? -height : height, kMaxBitmapSide + 1));
    info.bitsPerPixel = U16(data + 14);
    info.imageSizeField = U32(data + 20);
    info.tableOffset = headerSize;
    switch (U32(data + 16)) {
    case kRgb:
        info.compression = BitmapCompression::None;
        break;
    case kRle8:
        info.compression = BitmapCompression::Rle8;
        break;
    case kRle4:
        info.compression = BitmapCompression::Rle4;
        break;
    case kBitFields:
        info.compression = BitmapCompression::BitFields;
        // A 40-byte header is followed by the masks; the longer ones hold them at the same place.
        if (headerSize == kInfoHeaderBytes)
            info.tableOffset += kMaskBytes;
        else if (headerSize < kInfoHeaderBytes + kMaskBytes)
            return false;
        if (info.tableOffset > size || !ParseMasks(data + kInfoHeaderBytes, info))
            return false;
        break;
    default:
        return false;
    }
    if (!CompressionFits(info))
        return false;
    const quint32 coloursUsed = U32(data + 32);
    const quint32 maxEntries = info.bitsPerPixel <= 8 ? FullTable(info.bitsPerPixel) : 256;
    if (coloursUsed > maxEntries)
        return false;
    info.colourEntries = coloursUsed != 0 ? coloursUsed : FullTable(info.bitsPerPixel);
    // The image size of uncompressed rows may include slack but never cuts them.
    return info.RunLength() || info.imageSizeField == 0 ||
           qint64(info.imageSizeField) >= qint64(info.FileRowBytes()) * info.height;
}

} // namespace

bool ColourMask::FromMask(quint32 mask, ColourMask& channel) {
    channel = {};
    if (mask == 0)
        return true;
    const int shift = std::countr_zero(mask);
    const quint32 field = mask >> shift;
    if ((field & (field + 1)) != 0) // holes in the mask
        return false;
    channel = {mask, shift, std::popcount(field)};
    return true;
}

uchar ColourMask::Value(quint32 pixel) const {
    if (bits == 0)
        return 0;
    const quint32 value = (pixel & mask) >> shift;
    if (bits >= 8)
        return uchar(value >> (bits - 8));
    quint32 scaled = value << (8 - bits);
    for (int filled = bits; filled < 8; filled *= 2)
        scaled |= scaled >> filled;
    return uchar(scaled);
}

qsizetype BitmapInfo::FileRowBytes() const {
    return (qsizetype(width) * bitsPerPixel + 31) / 32 * 4;
}

bool BitmapSizeAllowed(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           width * height <= kMaxBitmapPixels;
}

bool ParseBitmapInfo(const uchar* data, qsizetype size, BitmapInfo& info) {
    info = {};
    if (size < qsizetype(kCoreHeaderBytes))
        return false;
    const quint32 headerSize = U32(data);
    if (headerSize > quint32(size))
        return false;
    bool parsed = false;
    if (headerSize == kCoreHeaderBytes)
        parsed = ParseCoreHeader(data, info);
    else if (headerSize >= kInfoHeaderBytes)
        parsed = ParseWindowsHeader(data, size, headerSize, info);
    return parsed && BitmapSizeAllowed(info.width, info.height) && info.ImageOffset() <= size;
}

QList<QRgb> BitmapColourTable(const uchar* data, const BitmapInfo& info) {
    QList<QRgb> palette;
    palette.reserve(info.colourEntries);
    for (qsizetype i = 0; i < info.colourEntries; ++i) {
        const uchar* entry = data + info.tableOffset + i * info.colourEntryBytes; // blue, green, red
        palette.append(qRgb(entry[2], entry[1], entry[0]));
    }
    return palette;
}
