#include "image/Bitmap.h"

#include <QIODevice>
#include <QPainter>
#include <QtEndian>
#include <cstring>

namespace {

constexpr qsizetype kInfoHeaderBytes = 40;
constexpr qsizetype kFileHeaderBytes = 14;
// Room for the largest information header in use (124 bytes) and a full colour table.
constexpr qsizetype kMaxHeaderBlock = 4096;

const QString kReadErrorHeader = QStringLiteral("read error 1");
const QString kReadErrorData = QStringLiteral("Read error 1");
const QString kInvalidFile = QStringLiteral("Invalid bitmap file");
const QString kWriteError = QStringLiteral("write error");

quint32 U32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}
qint32 I32(const uchar* p) {
    return qFromLittleEndian<qint32>(p);
}
quint16 U16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}

// The information header and colour table of a packed bitmap, checked for consistency.
struct Layout {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    qsizetype tableOffset = 0;
    qsizetype colourEntries = 0;
    qsizetype imageSize = 0;

    qsizetype ImageOffset() const { return tableOffset + colourEntries * 4; }
};

bool SupportedBitsPerPixel(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

qsizetype MaxColourEntries(int bitsPerPixel) {
    return bitsPerPixel <= 8 ? qsizetype(1) << bitsPerPixel : 256;
}

bool SizeAllowed(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           width * height <= kMaxBitmapPixels;
}

// Parses `size` bytes holding at least the information header and the colour table. Only
// uncompressed bottom-up pictures are accepted: anything else would be drawn from the wrong bytes.
bool ParseLayout(const uchar* data, qsizetype size, Layout& layout) {
    if (size < kInfoHeaderBytes)
        return false;
    const quint32 headerSize = U32(data);
    const qint32 width = I32(data + 4);
    const qint32 height = I32(data + 8);
    const int bits = U16(data + 14);
    const quint32 compression = U32(data + 16);
    const quint32 sizeImage = U32(data + 20);
    const quint32 coloursUsed = U32(data + 32);
    if (headerSize < kInfoHeaderBytes || qsizetype(headerSize) > size || !SizeAllowed(width, height) ||
        !SupportedBitsPerPixel(bits) || compression != 0)
        return false;

    qsizetype entries = coloursUsed;
    if (coloursUsed == 0)
        entries = bits <= 8 ? qsizetype(1) << bits : 0;
    if (entries > MaxColourEntries(bits) || headerSize + entries * 4 > size)
        return false;

    const qsizetype rows = Bitmap::RowBytes(width, bits) * height;
    const qsizetype imageSize = sizeImage != 0 ? qsizetype(sizeImage) : rows;
    if (imageSize < rows)
        return false;

    layout = {width, height, bits, qsizetype(headerSize), entries, imageSize};
    return true;
}

QList<QRgb> ColourTable(const uchar* table, qsizetype entries) {
    QList<QRgb> palette;
    palette.reserve(entries);
    for (qsizetype i = 0; i < entries; ++i) {
        const uchar* entry = table + i * 4; // blue, green, red, reserved
        palette.append(qRgb(entry[2], entry[1], entry[0]));
    }
    return palette;
}

} // namespace

bool ReadBitmapFileHeader(QIODevice& file, BitmapFileHeader& header, QString& message) {
    const qint64 start = file.pos();
    const QByteArray fileHeader = file.read(kFileHeaderBytes);
    if (fileHeader.size() < kFileHeaderBytes) {
        message = kReadErrorHeader;
        return false;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(fileHeader.constData());
    const qint64 offset = U32(bytes + 10);
    const qint64 blockSize = offset - kFileHeaderBytes;
    if (bytes[0] != 'B' || bytes[1] != 'M' || blockSize < kInfoHeaderBytes || blockSize > kMaxHeaderBlock) {
        message = kInvalidFile;
        return false;
    }
    const QByteArray block = file.read(blockSize);
    if (block.size() < blockSize) {
        message = kReadErrorData;
        return false;
    }
    Layout layout;
    if (!ParseLayout(reinterpret_cast<const uchar*>(block.constData()), block.size(), layout)) {
        message = kInvalidFile;
        return false;
    }
    const qsizetype rowBytes = Bitmap::RowBytes(layout.width, layout.bitsPerPixel);
    if (file.size() - (start + offset) < rowBytes * layout.height) {
        message = kReadErrorData;
        return false;
    }
    header.width = layout.width;
    header.height = layout.height;
    header.bitsPerPixel = layout.bitsPerPixel;
    header.pixelOffset = start + offset;
    header.rowBytes = rowBytes;
    header.palette = ColourTable(reinterpret_cast<const uchar*>(block.constData()) + layout.tableOffset,
                                 layout.colourEntries);
    return true;
}

qsizetype Bitmap::RowBytes(int width, int bitsPerPixel) {
    return (qsizetype(width) * bitsPerPixel + 31) / 32 * 4;
}

bool Bitmap::Attach(const QByteArray& packed) {
    Empty();
    const auto* data = reinterpret_cast<const uchar*>(packed.constData());
    Layout layout;
    if (!ParseLayout(data, packed.size(), layout) || packed.size() - layout.ImageOffset() < layout.imageSize)
        return false;
    m_data = packed;
    m_imageOffset = layout.ImageOffset();
    m_imageSize = layout.imageSize;
    m_width = layout.width;
    m_height = layout.height;
    m_bitsPerPixel = layout.bitsPerPixel;
    m_palette = ColourTable(data + layout.tableOffset, layout.colourEntries);
    return true;
}

bool Bitmap::Create(int width, int height, int bitsPerPixel, const QList<QRgb>& palette) {
    Empty();
    const qsizetype entries = palette.size();
    const bool paletteFits = bitsPerPixel <= 8 ? entries > 0 : true;
    if (!SizeAllowed(width, height) || !SupportedBitsPerPixel(bitsPerPixel) || !paletteFits ||
        entries > MaxColourEntries(bitsPerPixel))
        return false;

    const qsizetype imageSize = RowBytes(width, bitsPerPixel) * height;
    QByteArray packed(kInfoHeaderBytes + entries * 4 + imageSize, '\0');
    auto* data = reinterpret_cast<uchar*>(packed.data());
    qToLittleEndian<quint32>(kInfoHeaderBytes, data);
    qToLittleEndian<qint32>(width, data + 4);
    qToLittleEndian<qint32>(height, data + 8);
    qToLittleEndian<quint16>(1, data + 12);
    qToLittleEndian<quint16>(bitsPerPixel, data + 14);
    qToLittleEndian<quint32>(imageSize, data + 20);
    qToLittleEndian<quint32>(entries, data + 32);
    for (qsizetype i = 0; i < entries; ++i) {
        uchar* entry = data + kInfoHeaderBytes + i * 4;
        entry[0] = qBlue(palette[i]);
        entry[1] = qGreen(palette[i]);
        entry[2] = qRed(palette[i]);
    }
    return Attach(packed);
}

bool Bitmap::Read(QIODevice& file, QString& message) {
    Empty();
    BitmapFileHeader header;
    if (!ReadBitmapFileHeader(file, header, message))
        return false;
    if (!Create(header.width, header.height, header.bitsPerPixel, header.palette)) {
        message = kInvalidFile;
        return false;
    }
    const qint64 rows = header.rowBytes * header.height;
    if (file.read(reinterpret_cast<char*>(Row(0)), rows) != rows) {
        Empty();
        message = kReadErrorData;
        return false;
    }
    return true;
}

bool Bitmap::Write(QIODevice& file, QString& message) const {
    const qsizetype packedSize = m_imageOffset + m_imageSize;
    QByteArray fileHeader(kFileHeaderBytes, '\0');
    auto* bytes = reinterpret_cast<uchar*>(fileHeader.data());
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(kFileHeaderBytes + packedSize, bytes + 2);
    qToLittleEndian<quint32>(kFileHeaderBytes + m_imageOffset, bytes + 10);
    if (IsEmpty() || file.write(fileHeader) != kFileHeaderBytes ||
        file.write(m_data.constData(), packedSize) != packedSize) {
        message = kWriteError;
        return false;
    }
    return true;
}

void Bitmap::Empty() {
    *this = Bitmap();
}

uchar* Bitmap::Row(int y) {
    return reinterpret_cast<uchar*>(m_data.data()) + m_imageOffset + y * RowBytes(m_width, m_bitsPerPixel);
}

const uchar* Bitmap::Row(int y) const {
    return reinterpret_cast<const uchar*>(m_data.constData()) + m_imageOffset +
           y * RowBytes(m_width, m_bitsPerPixel);
}

QImage Bitmap::ToQImage() const {
    if (IsEmpty())
        return {};
    QImage::Format format = QImage::Format_Indexed8;
    switch (m_bitsPerPixel) {
    case 1:
        format = QImage::Format_Mono;
        break;
    case 16:
        format = QImage::Format_RGB555;
        break;
    case 24:
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_RGB32;
        break;
    }
    QImage image(m_width, m_height, format);
    if (image.isNull())
        return {};
    if (m_bitsPerPixel <= 8) {
        // Pixels may index past a short colour table; those show black.
        QList<QRgb> colours = m_palette;
        colours.resize(qsizetype(1) << m_bitsPerPixel, qRgb(0, 0, 0));
        image.setColorTable(colours);
    }
    const qsizetype usedBytes = (qsizetype(m_width) * m_bitsPerPixel + 7) / 8;
    for (int y = 0; y < m_height; ++y) {
        const uchar* source = Row(m_height - 1 - y);
        uchar* target = image.scanLine(y);
        if (m_bitsPerPixel == 4) {
            for (int x = 0; x < m_width; ++x)
                target[x] = (x % 2 == 0 ? source[x / 2] >> 4 : source[x / 2]) & 0x0F;
        } else {
            std::memcpy(target, source, usedBytes);
        }
        if (m_bitsPerPixel == 32) {
            // The fourth byte of a pixel is reserved, not alpha.
            auto* pixels = reinterpret_cast<QRgb*>(target);
            for (int x = 0; x < m_width; ++x)
                pixels[x] |= 0xFF000000u;
        }
    }
    return image;
}

void Bitmap::Draw(QPainter& painter, const QRect& target) const {
    if (IsEmpty())
        return;
    painter.drawImage(target, ToQImage());
}
