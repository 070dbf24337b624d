/*
 * Builds the web map's background tiles from a map pack folder. It reads up to four BMP pictures
 * of the world, one per divisor, and checks each picture's header size before decoding it. It cuts
 * each picture into PNG tiles of kTileSize pixels, stored under "DIVISOR-COLUMN-ROW", and records
 * which divisors made it. Load runs once, and Tile and Divisors then only read what it built.
 */
#include "MapTiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>

// The full world in pixels at divisor 1. Divisor 8 expects 768x512, which cuts into 3 columns by 2
// rows of 256-pixel tiles.
static constexpr int kWorldWidth = 6144;
static constexpr int kWorldHeight = 4096;

bool MapTiles::Load(const QString& folder, QString* error) {
    const QDir dir(folder);
    for (const auto& [divisor, file] :
         {std::pair{1, "vellum.bmp"}, {2, "vellum2.bmp"}, {4, "vellum4.bmp"}, {8, "vellum8.bmp"}}) {
        QImageReader reader(dir.filePath(QLatin1String(file)), "bmp");
        const QSize expected(kWorldWidth / divisor, kWorldHeight / divisor);
        // The reader takes the size from the file's header without decoding, so a wrong picture is
        // rejected early. A missing or unreadable file gives an invalid size and is skipped the
        // same way.
        if (reader.size() != expected) {
            qWarning("web map: %s is missing or not %dx%d, left out", qPrintable(reader.fileName()),
                     expected.width(), expected.height());
            continue;
        }
        const QImage image = reader.read();
        if (image.isNull()) {
            qWarning("web map: cannot read %s: %s", qPrintable(reader.fileName()),
                     qPrintable(reader.errorString()));
            continue;
        }
        // Every expected size divides evenly by 256, so all tiles are whole: 24x16=384 at divisor
        // 1, then 96, 24 and 6, for 510 tiles in all.
        for (int row = 0; row * kTileSize < image.height(); ++row) {
            for (int column = 0; column * kTileSize < image.width(); ++column) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.copy(column * kTileSize, row * kTileSize, kTileSize, kTileSize).save(&buffer, "PNG");
                tiles.insert(QByteArray::number(divisor) + '-' + QByteArray::number(column) + '-' +
                                 QByteArray::number(row),
                             png);
            }
        }
        // A divisor is listed only after all of its tiles are stored.
        divisors.append(divisor);
    }
    // Failure comes only when all four pictures were skipped; any one picture is enough.
    if (divisors.isEmpty()) {
        *error = QStringLiteral("no map pack picture in ") + folder;
        return false;
    }
    qInfo("web map: %lld map pack tiles", qlonglong(tiles.size()));
    return true;
}
