#pragma once
#include "image/BitmapInfo.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class QIODevice;
class QPainter;
class QRect;

// A device-independent bitmap: information header, colour table and bottom-up pixel rows,
// each row padded to a multiple of 4 bytes, held in one block of memory.
class Bitmap {
public:
    // Bytes of one pixel row.
    static qsizetype RowBytes(int width, int bitsPerPixel);

    // Takes a packed bitmap (header, colour table, rows). A QByteArray made with fromRawData
    // is used in place and never freed by this object. Fails on an inconsistent header.
    bool Attach(const QByteArray& packed);
    // A new picture with zeroed pixels; bits per pixel 1, 4, 8, 16, 24 or 32.
    bool Create(int width, int height, int bitsPerPixel, const QList<QRgb>& palette);
    // Reads a ".bmp" file of any common kind into bottom-up uncompressed rows. On failure
    // `message` holds the text to show; the object is then empty.
    bool Read(QIODevice& file, QString& message);
    bool Write(QIODevice& file, QString& message) const;
    void Empty();

    bool IsEmpty() const { return m_data.isEmpty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    int ColourEntries() const { return int(m_palette.size()); }
    qsizetype ImageSize() const { return m_imageSize; }
    // The colour table as true colours; empty when the picture has none.
    const QList<QRgb>& Palette() const { return m_palette; }

    // Pixel row y (0 to Height() - 1) in storage order: row 0 is the bottom row of the picture.
    uchar* Row(int y);
    const uchar* Row(int y) const;

    // A top-down copy for painting: Indexed8 or Mono with the colour table, else an RGB format.
    QImage ToQImage() const;
    // Stretches the whole picture into the target; does nothing when empty.
    void Draw(QPainter& painter, const QRect& target) const;

private:
    QByteArray m_data;
    qsizetype m_imageOffset = 0;
    qsizetype m_imageSize = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    QList<QRgb> m_palette;
};
