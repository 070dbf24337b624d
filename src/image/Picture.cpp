#include "image/Picture.h"

#include "image/JpegReader.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <iterator>

namespace {

// Far beyond any picture the program ships; stops a stray huge file being read into memory.
constexpr qint64 kMaxJpegFileBytes = qint64(64) << 20;

struct ExtensionType {
    const char* extension;
    int type;
};

// Sorted by extension for the bisection in FileType.
constexpr ExtensionType kExtensionTypes[] = {
    {"BMP", ImageTypeBmp}, {"GIF", ImageTypeGif}, {"JPG", ImageTypeJpeg},
    {"PNG", ImageTypePng}, {"XPM", ImageTypeXpm},
};

class BmpDecoder : public PictureDecoder {
public:
    bool Read(const QString& fileName) override {
        QFile file(fileName);
        QString message;
        return file.open(QIODevice::ReadOnly) && m_picture.Read(file, message);
    }
};

class JpegDecoder : public PictureDecoder {
public:
    bool Read(const QString& fileName) override {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJpegFileBytes)
            return false;
        return ReadJpeg(file.readAll(), m_picture);
    }
};

} // namespace

std::unique_ptr<PictureDecoder> PictureDecoder::ForType(int type) {
    switch (type) {
    case ImageTypeBmp:
        return std::make_unique<BmpDecoder>();
    case ImageTypeJpeg:
        return std::make_unique<JpegDecoder>();
    default:
        return nullptr;
    }
}

int Picture::FileType(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return ImageTypeUnknown;
    const QString extension = fileName.mid(dot + 1);
    const auto compare = [](const QString& a, const char* b) {
        return a.compare(QLatin1String(b), Qt::CaseInsensitive);
    };
    const auto found = std::lower_bound(
        std::begin(kExtensionTypes), std::end(kExtensionTypes), extension,
        [&](const ExtensionType& entry, const QString& text) { return compare(text, entry.extension) > 0; });
    if (found == std::end(kExtensionTypes) || compare(extension, found->extension) != 0)
        return ImageTypeUnknown;
    return found->type;
}

Picture::Picture(const QString& fileName, int type) : m_impl(PictureDecoder::ForType(type)) {
    m_valid = m_impl && m_impl->Read(fileName);
}

int Picture::Width() const {
    return m_impl ? m_impl->Decoded().Width() : 0;
}

int Picture::Height() const {
    return m_impl ? m_impl->Decoded().Height() : 0;
}

QList<QRgb> Picture::Palette() const {
    return m_impl ? m_impl->Decoded().Palette() : QList<QRgb>();
}

QImage Picture::ToQImage() const {
    return m_impl ? m_impl->Decoded().ToQImage() : QImage();
}

void Picture::Draw(QPainter& painter, const QPoint& origin) const {
    if (m_impl)
        m_impl->Decoded().Draw(painter, QRect(origin, QSize(Width(), Height())));
}
