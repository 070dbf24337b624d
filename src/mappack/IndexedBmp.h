#pragma once
#include <QList>
#include <QRgb>
#include <functional>

class QIODevice;

// Writes an uncompressed 8-bit Windows bitmap with a 256-entry colour table (`palette` padded with
// black): file header,
// 40-byte information header, colour table, then the rows bottom-up, each padded to 4 bytes.
// `row(y, pixels)` fills picture row y (0 = top) with `width` palette indices. Returns false when
// the device fails or `cancelled` (optional) turns true; the caller then discards the device.
bool WriteIndexedBmp(QIODevice& out, int width, int height, const QList<QRgb>& palette,
                     const std::function<void(int y, uchar* pixels)>& row,
                     const std::function<bool()>& cancelled = {});
