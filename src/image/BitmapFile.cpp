#include "image/BitmapFile.h"

#include "image/Bitmap.h"
#include "image/BitmapRle.h"

#include <QIODevice>
#include <QtEndian>

namespace {

constexpr qint64 kFileHeaderBytes = 14;
constexpr qint64 kCoreHeaderBytes = 12;
// Room for the largest information header in use (124 bytes) and a full colour table.
constexpr qint64 kMaxHeaderBlock = 4096;

const QString kReadErrorHeader = QStringLiteral("read error 1");
const QString kReadErrorData = QStringLiteral("Read error 1");
const QString kInvalidFile = QStringLiteral("Invalid bitmap file");

// The longest run-length stream worth reading: four bytes for every pixel and every line end,
// which even a stream of one-pixel runs and one-pixel skips stays within.
qint64 MaxStreamBytes(const BitmapInfo& info) {
    return 4 * (qint64(info.width) + 1) * info.height + 2;
}

// One file row of 16- or 32-bit colour-mask pixels into a 24-bit row (blue, green, red).
void ExpandMaskedRow(const BitmapInfo& info, const uchar* source, uchar* target) {
    for (int x = 0; x < info.width; ++x) {
        const quint32 pixel = info.bitsPerPixel == 16 ? qFromLittleEndian<quint16>(source + 2 * x)
                                                      : qFromLittleEndian<quint32>(source + 4 * x);
        target[3 * x] = info.blue.Value(pixel);
        target[3 * x + 1] = info.green.Value(pixel);
        target[3 * x + 2] = info.red.Value(pixel);
    }
}

} // namespace

int BitmapFileHeader::DecodedBitsPerPixel() const {
    return info.compression == BitmapCompression::BitFields ? 24 : info.bitsPerPixel;
}

bool ReadBitmapFileHeader(QIODevice& file, BitmapFileHeader& header, QString& message) {
    const qint64 start = file.pos();
    const QByteArray fileHeader = file.read(kFileHeaderBytes);
    if (fileHeader.size() < kFileHeaderBytes) {
        message = kReadErrorHeader;
        return false;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(fileHeader.constData());
    const qint64 offset = qFromLittleEndian<quint32>(bytes + 10);
    const qint64 blockSize = offset - kFileHeaderBytes;
    if (bytes[0] != 'B' || bytes[1] != 'M' || blockSize < kCoreHeaderBytes || blockSize > kMaxHeaderBlock) {
        message = kInvalidFile;
        return false;
    }
    const QByteArray block = file.read(blockSize);
    if (block.size() < blockSize) {
        message = kReadErrorData;
        return false;
    }
    const auto* blockData = reinterpret_cast<const uchar*>(block.constData());
    BitmapInfo info;
    if (!ParseBitmapInfo(blockData, block.size(), info)) {
        message = kInvalidFile;
        return false;
    }
    const qint64 available = file.size() - (start + offset);
    qint64 pixelBytes = info.FileRowBytes() * info.height;
    if (info.RunLength()) {
        pixelBytes = info.imageSizeField != 0 ? qint64(info.imageSizeField) : available;
        pixelBytes = qMin(qMin(pixelBytes, available), MaxStreamBytes(info));
    }
    if (available < pixelBytes || pixelBytes < 0) {
        message = kReadErrorData;
        return false;
    }
    header.info = info;
    header.pixelOffset = start + offset;
    header.pixelBytes = pixelBytes;
    header.palette = BitmapColourTable(blockData, info);
    return true;
}

bool ReadBitmapPixels(QIODevice& file, const BitmapFileHeader& header, Bitmap& picture) {
    const BitmapInfo& info = header.info;
    if (info.RunLength()) {
        const QByteArray stream = file.read(header.pixelBytes);
        DecodeRle(stream, picture);
        return stream.size() == header.pixelBytes;
    }
    const bool masked = info.compression == BitmapCompression::BitFields;
    QByteArray maskedRow(masked ? info.FileRowBytes() : 0, Qt::Uninitialized);
    for (int i = 0; i < info.height; ++i) {
        uchar* target = picture.Row(info.topDown ? info.height - 1 - i : i);
        char* into = masked ? maskedRow.data() : reinterpret_cast<char*>(target);
        if (file.read(into, info.FileRowBytes()) != info.FileRowBytes())
            return false;
        if (masked)
            ExpandMaskedRow(info, reinterpret_cast<const uchar*>(into), target);
    }
    return true;
}
