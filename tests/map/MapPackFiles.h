#pragma once
// Writes map-pack files for tests: 8-bit bitmaps whose pixel at column x, row y (from the top)
// has palette index (x + y) % 256, and palette entry i is the colour (i, 255 - i, 7).
#include "image/Bitmap.h"
#include <QFile>
#include <QRgb>

inline QRgb PackColour(int x, int y) {
    const int i = (x + y) % 256;
    return qRgb(i, 255 - i, 7);
}

inline bool WritePackFile(const QString& path, int width, int height, qint64 truncateTo = -1) {
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.append(qRgb(i, 255 - i, 7));
    Bitmap bitmap;
    if (!bitmap.Create(width, height, 8, palette))
        return false;
    for (int y = 0; y < height; ++y) {
        uchar* row = bitmap.Row(height - 1 - y); // rows are stored bottom-up
        for (int x = 0; x < width; ++x)
            row[x] = uchar((x + y) % 256);
    }
    QFile file(path);
    QString message;
    if (!file.open(QIODevice::WriteOnly) || !bitmap.Write(file, message))
        return false;
    file.close();
    return truncateTo < 0 || file.resize(truncateTo);
}
