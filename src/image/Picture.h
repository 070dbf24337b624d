#pragma once
#include "image/Bitmap.h"

#include <QString>
#include <memory>

class QPainter;
class QPoint;

enum ImageFileType {
    ImageTypeUnknown = -1,
    ImageTypeBmp = 0,
    ImageTypeJpeg = 1,
    ImageTypeGif = 2,
    ImageTypeXpm = 3,
    ImageTypePng = 4,
};

// Reads one kind of image file into a bitmap that keeps its size, depth, rows and palette.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    virtual bool Read(const QString& fileName) = 0;
    const Bitmap& Decoded() const { return m_picture; }

    // The reader for a file type, or none when that type has no reader.
    static std::unique_ptr<PictureDecoder> ForType(int type);

protected:
    Bitmap m_picture;
};

// An image file read on construction. Width and height are 0 when it could not be read.
class Picture {
public:
    // The type from the extension after the last ".", compared without regard to case.
    static int FileType(const QString& fileName);

    explicit Picture(const QString& fileName) : Picture(fileName, FileType(fileName)) {}
    Picture(const QString& fileName, int type);

    bool IsValid() const { return m_valid; }
    int Width() const;
    int Height() const;
    QList<QRgb> Palette() const;
    QImage ToQImage() const;
    // Draws the picture in its own size with its top left corner at `origin`.
    void Draw(QPainter& painter, const QPoint& origin) const;

private:
    std::unique_ptr<PictureDecoder> m_impl;
    bool m_valid = false;
};
