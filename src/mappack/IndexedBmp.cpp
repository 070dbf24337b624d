#include "mappack/IndexedBmp.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

namespace {
constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr int kPaletteEntries = 256;
// Rows are gathered into writes of about this size.
constexpr qsizetype kWriteBytes = 1 << 20;
} // namespace

bool WriteIndexedBmp(QIODevice& out, int width, int height, const QList<QRgb>& palette,
                     const std::function<void(int y, uchar* pixels)>& row,
                     const std::function<bool()>& cancelled) {
    const qsizetype stride = (qsizetype(width) + 3) / 4 * 4;
    const qint64 pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteEntries * 4;
    const qint64 imageBytes = stride * height;

    QByteArray head(pixelOffset, '\0');
    uchar* h = reinterpret_cast<uchar*>(head.data());
    h[0] = 'B', h[1] = 'M';
    qToLittleEndian<quint32>(quint32(pixelOffset + imageBytes), h + 2);
    qToLittleEndian<quint32>(quint32(pixelOffset), h + 10);
    uchar* info = h + kFileHeaderBytes;
    qToLittleEndian<quint32>(kInfoHeaderBytes, info);
    qToLittleEndian<qint32>(width, info + 4);
    qToLittleEndian<qint32>(height, info + 8); // positive: bottom-up
    qToLittleEndian<quint16>(1, info + 12);    // planes
    qToLittleEndian<quint16>(8, info + 14);    // bits per pixel
    qToLittleEndian<quint32>(quint32(imageBytes), info + 20);
    qToLittleEndian<quint32>(2835, info + 24); // 72 dots per inch
    qToLittleEndian<quint32>(2835, info + 28);
    qToLittleEndian<quint32>(kPaletteEntries, info + 32);
    uchar* table = info + kInfoHeaderBytes;
    for (int i = 0; i < kPaletteEntries && i < palette.size(); ++i) {
        table[4 * i] = uchar(qBlue(palette[i]));
        table[4 * i + 1] = uchar(qGreen(palette[i]));
        table[4 * i + 2] = uchar(qRed(palette[i]));
    }
    if (out.write(head) != head.size())
        return false;

    const int rowsPerWrite = int(qMax<qsizetype>(1, kWriteBytes / stride));
    QByteArray buffer(stride * rowsPerWrite, '\0');
    for (int written = 0; written < height;) {
        if (cancelled && cancelled())
            return false;
        const int rows = qMin(rowsPerWrite, height - written);
        for (int i = 0; i < rows; ++i)
            row(height - 1 - (written + i), reinterpret_cast<uchar*>(buffer.data()) + i * stride);
        if (out.write(buffer.constData(), stride * rows) != stride * rows)
            return false;
        written += rows;
    }
    return true;
}
