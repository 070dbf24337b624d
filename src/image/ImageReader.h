#pragma once
#include "image/Dib.h"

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
class CImageImpl {
public:
    virtual ~CImageImpl() = default;
    virtual bool Read(const QString& fileName) = 0;
    const CDib& Picture() const { return m_picture; }

    // The reader for a file type, or none when that type has no reader.
    static std::unique_ptr<CImageImpl> ForType(int type);

protected:
    CDib m_picture;
};

// An image file read on construction. Width and height are 0 when it could not be read.
class CImage {
public:
    // The type from the extension after the last ".", compared without regard to case.
    static int FileType(const QString& fileName);

    explicit CImage(const QString& fileName) : CImage(fileName, FileType(fileName)) {}
    CImage(const QString& fileName, int type);

    bool IsValid() const { return m_valid; }
    int Width() const;
    int Height() const;
    QList<QRgb> Palette() const;
    QImage ToQImage() const;
    // Draws the picture in its own size with its top left corner at `origin`.
    void Draw(QPainter& painter, const QPoint& origin) const;

private:
    std::unique_ptr<CImageImpl> m_impl;
    bool m_valid = false;
};
