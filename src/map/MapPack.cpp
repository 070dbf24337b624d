#include "map/MapPack.h"
#include "common/AppSettings.h"
#include "image/BitmapFile.h"
#include <algorithm>

MapPack::MapPack(ProfileStore& store) : profile(store) {
    for (int i = 0; i < 4; ++i)
        names[i] = kMapPackFiles[i].Read(profile);
    CheckFullSize();
}

MapPack::~MapPack() = default;

void MapPack::SetFolder(const QString& folder) {
    for (int i = 0; i < 4; ++i) {
        names[i] = folder + '/' + QLatin1String(kMapPackFiles[i].fallback);
        kMapPackFiles[i].Write(profile, names[i]);
        steps[i].reset();
    }
    CheckFullSize();
}

void MapPack::CheckFullSize() {
    QFile file(names[0]);
    fullSize = file.open(QIODevice::ReadOnly);
}

MapPack::OpenResult MapPack::Open(int index, QString& message) {
    if (steps[index])
        return OpenResult::Opened;
    auto step = std::make_unique<Step>();
    step->file.setFileName(names[index]);
    if (!step->file.open(QIODevice::ReadOnly))
        return OpenResult::Missing;
    BitmapFileHeader header;
    if (!ReadBitmapFileHeader(step->file, header, message)) {
        message = QStringLiteral("%1: %2").arg(names[index], message);
        return OpenResult::Invalid;
    }
    const BitmapInfo& info = header.info;
    // The rows are read in place, so only uncompressed bottom-up 8-bit files will do.
    if (info.bitsPerPixel != 8 || info.compression != BitmapCompression::None || info.topDown ||
        info.width != StepWidth(index) || info.height != StepHeight(index) || header.palette.isEmpty()) {
        message =
            QStringLiteral("%1 is not a map of this step: it must be an uncompressed 8-bit bitmap of %2 x "
                           "%3 pixels.")
                .arg(names[index])
                .arg(StepWidth(index))
                .arg(StepHeight(index));
        return OpenResult::Invalid;
    }
    const qint64 size = header.pixelOffset + info.FileRowBytes() * info.height;
    const uchar* mapped = step->file.map(0, size);
    if (!mapped) {
        message = QStringLiteral("%1 could not be read: %2").arg(names[index], step->file.errorString());
        return OpenResult::Invalid;
    }
    step->pixels = mapped + header.pixelOffset;
    step->rowBytes = info.FileRowBytes();
    step->palette = header.palette;
    step->palette.resize(256, qRgb(0, 0, 0));
    steps[index] = std::move(step);
    return OpenResult::Opened;
}

bool MapPack::Extract(int index, QPoint origin, QImage& target) const {
    const Step* step = steps[index].get();
    if (!step || target.format() != QImage::Format_RGB32)
        return false;
    const int width = StepWidth(index), height = StepHeight(index);
    const int x0 = std::max(0, -origin.x());
    const int x1 = std::clamp(width - origin.x(), x0, target.width());
    const QRgb* palette = step->palette.constData();
    for (int y = 0; y < target.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        const int mapRow = origin.y() + y;
        if (mapRow < 0 || mapRow >= height || x0 >= x1) {
            std::fill(out, out + target.width(), qRgb(0, 0, 0));
            continue;
        }
        const uchar* row = step->pixels + qsizetype(height - 1 - mapRow) * step->rowBytes;
        std::fill(out, out + x0, qRgb(0, 0, 0));
        for (int x = x0; x < x1; ++x)
            out[x] = palette[row[origin.x() + x]];
        std::fill(out + x1, out + target.width(), qRgb(0, 0, 0));
    }
    return true;
}
