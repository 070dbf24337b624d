#include "map/ClothMap.h"

const QImage& ClothMapImage() {
    static const QImage image =
        QImage(QStringLiteral(":/map/clothmap.bmp")).convertToFormat(QImage::Format_RGB32);
    return image;
}
