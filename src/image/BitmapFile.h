#pragma once
#include "image/BitmapInfo.h"

#include <QString>

class Bitmap;
class QIODevice;

// What the headers of a ".bmp" file say, checked against each other and the file's size.
struct BitmapFileHeader {
    BitmapInfo info;
    qint64 pixelOffset = 0; // from the start of the file
    // Uncompressed: every pixel row, all inside the file. Run-length: the stream as far as the
    // file holds it, which may stop short of the end of the picture.
    qint64 pixelBytes = 0;
    QList<QRgb> palette;

    // Bits per pixel of the decoded picture: colour-mask pixels become 24-bit ones.
    int DecodedBitsPerPixel() const;
};

// Reads the file header, information header and colour table of a bitmap file and leaves the
// device at the first pixel byte. On failure `message` holds the text to show the user.
bool ReadBitmapFileHeader(QIODevice& file, BitmapFileHeader& header, QString& message);

// Reads the pixels that follow the header into `picture`, a zeroed picture of the header's
// size, DecodedBitsPerPixel and palette, as bottom-up uncompressed rows. A run-length stream
// that stops early leaves the rest of the picture at colour 0. False when the file ends early.
bool ReadBitmapPixels(QIODevice& file, const BitmapFileHeader& header, Bitmap& picture);
