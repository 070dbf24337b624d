#include "image/Bitmap.h"

#include "image/BitmapFile.h"

#include <QIODevice>
#include <QPainter>
#include <QtEndian>
#include <cstring>

namespace {

constexpr qsizetype kInfoHeaderBytes = 40;
constexpr qsizetype kFileHeaderBytes = 14;

const QString kReadErrorData = QStringLiteral("Read error 1");
const QString kInvalidFile = QStringLiteral("Invalid bitmap file");
const QString kWriteError = QStringLiteral("write error");

bool SupportedBitsPerPixel(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

qsizetype MaxColourEntries(int bitsPerPixel) {
    return bitsPerPixel <= 8 ? qsizetype(1) << bitsPerPixel : 256;
}

} // namespace

qsizetype Bitmap::RowBytes(int width, int bitsPerPixel) {
    return (qsizetype(width) * bitsPerPixel + 31) / 32 * 4;
}

bool Bitmap::Attach(const QByteArray& packed) {
    Empty();
    const auto* data = reinterpret_cast<const uchar*>(packed.constData());
    // Rows are used in place, so only what is already uncompressed and bottom-up will do.
    BitmapInfo info;
    if (!ParseBitmapInfo(data, packed.size(), info) || info.compression != BitmapCompression::None ||
        info.topDown || info.colourEntryBytes != 4)
        return false;
    const qsizetype rows = RowBytes(info.width, info.bitsPerPixel) * info.height;
    const qsizetype imageSize = info.imageSizeField != 0 ? qsizetype(info.imageSizeField) : rows;
    if (packed.size() - info.ImageOffset() < imageSize)
        return false;
    m_data = packed;
    m_imageOffset = info.ImageOffset();
    m_imageSize = imageSize;
    m_width = info.width;
    m_height = info.height;
    m_bitsPerPixel = info.bitsPerPixel;
    m_palette = BitmapColourTable(data, info);
    return true;
}

bool Bitmap::Create(int width, int height, int bitsPerPixel, const QList<QRgb>& palette) {
    Empty();
    const qsizetype entries = palette.size();
    const bool paletteFits = bitsPerPixel <= 8 ? entries > 0 : true;
    if (!BitmapSizeAllowed(width, height) || !SupportedBitsPerPixel(bitsPerPixel) || !paletteFits ||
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
    if (!Create(header.info.width, header.info.height, header.DecodedBitsPerPixel(), header.palette)) {
        message = kInvalidFile;
        return false;
    }
    if (!ReadBitmapPixels(file, header, *this)) {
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
