#include "map/LandmarkIconImages.h"
#include "landmarks/Landmark.h"
#include <QPainter>
#include <QPainterPath>

namespace {
// Draws a note's sheet: no icon name has a space in it.
const QString kNote = QStringLiteral("note sheet");

// Each icon is drawn on a 16 x 16 grid, scaled to the size asked for.
void DrawShape(QPainter& p, const QString& icon, const QColor& fill) {
    const QColor edge(30, 20, 10);
    p.setPen(QPen(edge, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    if (icon == QLatin1String("bank")) {
        // A columned hall.
        const QPointF roof[3] = {{1.5, 6}, {8, 1.5}, {14.5, 6}};
        p.drawPolygon(roof, 3);
        p.drawRect(QRectF(2, 12.5, 12, 2));
        for (double x : {3.0, 7.0, 11.0})
            p.drawRect(QRectF(x, 6, 2, 6.5));
    } else if (icon == QLatin1String("moongate")) {
        p.drawEllipse(QRectF(3.5, 1, 9, 14));
        p.setBrush(fill.lighter(150));
        p.drawEllipse(QRectF(6, 4, 4, 8));
    } else if (icon == QLatin1String("dungeon")) {
        // A rock with a dark arched mouth.
        p.drawRoundedRect(QRectF(1.5, 2, 13, 12.5), 3, 3);
        QPainterPath mouth;
        mouth.moveTo(5, 14.5);
        mouth.lineTo(5, 9);
        mouth.arcTo(QRectF(5, 6, 6, 6), 180, -180);
        mouth.lineTo(11, 14.5);
        p.setBrush(edge);
        p.drawPath(mouth);
    } else if (icon == QLatin1String("mine")) {
        // Crossed picks.
        p.setPen(QPen(edge, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.setPen(QPen(fill, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
    } else if (icon == QLatin1String("house")) {
        const QPointF outline[5] = {{2, 7.5}, {8, 1.5}, {14, 7.5}, {14, 14.5}, {2, 14.5}};
        p.drawPolygon(outline, 5);
        p.setBrush(edge);
        p.drawRect(QRectF(6.5, 10, 3, 4.5));
    } else if (icon == QLatin1String("shop")) {
        // A sack of coin.
        p.drawEllipse(QRectF(2, 5, 12, 10));
        const QPointF neck[4] = {{5.5, 2}, {10.5, 2}, {9, 5.5}, {7, 5.5}};
        p.drawPolygon(neck, 4);
    } else if (icon == QLatin1String("shrine")) {
        // An ankh.
        p.setPen(QPen(edge, 4, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 15));
        p.drawLine(QPointF(3, 9), QPointF(13, 9));
        p.setPen(QPen(fill, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 14.5));
        p.drawLine(QPointF(3.5, 9), QPointF(12.5, 9));
    } else if (icon == QLatin1String("healer")) {
        const QPointF cross[12] = {{6, 1.5}, {10, 1.5}, {10, 6},  {14.5, 6}, {14.5, 10}, {10, 10},
                                   {10, 14.5}, {6, 14.5}, {6, 10}, {1.5, 10}, {1.5, 6},  {6, 6}};
        p.drawPolygon(cross, 12);
    } else if (icon == QLatin1String("dock")) {
        // An anchor.
        QPainterPath anchor;
        anchor.moveTo(8, 4);
        anchor.lineTo(8, 14);
        anchor.moveTo(4, 6.5);
        anchor.lineTo(12, 6.5);
        anchor.moveTo(2.5, 9.5);
        anchor.quadTo(3, 14, 8, 14);
        anchor.quadTo(13, 14, 13.5, 9.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(edge, 3.6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(anchor);
        p.setPen(QPen(fill, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(anchor);
        p.setPen(QPen(edge, 1.2));
        p.setBrush(fill);
        p.drawEllipse(QRectF(6, 1, 4, 4));
    } else if (icon == QLatin1String("town")) {
        // A keep with battlements.
        const QPointF keep[12] = {{2, 14.5}, {2, 3},   {4.5, 3},   {4.5, 5}, {6.75, 5}, {6.75, 3},
                                  {9.25, 3}, {9.25, 5}, {11.5, 5}, {11.5, 3}, {14, 3},   {14, 14.5}};
        p.drawPolygon(keep, 12);
        p.setBrush(edge);
        p.drawRect(QRectF(6.5, 10, 3, 4.5));
    } else if (icon == QLatin1String("camp")) {
        const QPointF tent[3] = {{1.5, 14}, {8, 2}, {14.5, 14}};
        p.drawPolygon(tent, 3);
        const QPointF door[3] = {{6, 14}, {8, 8.5}, {10, 14}};
        p.setBrush(edge);
        p.drawPolygon(door, 3);
    } else if (icon == QLatin1String("gate")) {
        // A portcullis under an arch.
        QPainterPath arch;
        arch.moveTo(2, 14.5);
        arch.lineTo(2, 7);
        arch.arcTo(QRectF(2, 1.5, 12, 11), 180, -180);
        arch.lineTo(14, 14.5);
        arch.closeSubpath();
        p.drawPath(arch);
        p.setPen(QPen(edge, 1));
        for (double x : {5.0, 8.0, 11.0})
            p.drawLine(QPointF(x, 4), QPointF(x, 14.5));
        p.drawLine(QPointF(2, 9), QPointF(14, 9));
    } else {
        // The plain mark: a round pin with a light centre.
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.setPen(Qt::NoPen);
        p.setBrush(fill.lighter(170));
        p.drawEllipse(QRectF(6.5, 5.5, 2.5, 2.5));
    }
}

void DrawSheet(QPainter& p) {
    const QColor edge(60, 50, 30);
    const QPointF sheet[5] = {{3, 1.5}, {10, 1.5}, {13, 4.5}, {13, 14.5}, {3, 14.5}};
    p.setPen(QPen(edge, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(250, 244, 210));
    p.drawPolygon(sheet, 5);
    p.setPen(QPen(edge, 0.8));
    for (double y : {6.0, 8.5, 11.0})
        p.drawLine(QPointF(5, y), QPointF(11, y));
}
} // namespace

QString LandmarkIconImages::Title(const QString& icon) {
    if (icon.isEmpty())
        return QStringLiteral("Plain mark");
    return icon.at(0).toUpper() + icon.mid(1);
}

const QImage& LandmarkIconImages::Icon(const QString& icon, const QColor& colour, int size) {
    // Unknown names draw the plain mark.
    const qsizetype index = LandmarkIcons().indexOf(icon);
    return Cached(quint64(index + 2) << 48 | quint64(size & 0xffff) << 32 | colour.rgba(),
                  index >= 0 ? icon : QString(), colour, size);
}

const QImage& LandmarkIconImages::Note(int size) {
    return Cached(quint64(size & 0xffff) << 32, kNote, {}, size);
}

const QImage& LandmarkIconImages::Cached(quint64 key, const QString& icon, const QColor& colour, int size) {
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, Draw(icon, colour, size));
    return *it;
}

QImage LandmarkIconImages::Draw(const QString& icon, const QColor& colour, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    if (icon == kNote)
        DrawSheet(painter);
    else
        DrawShape(painter, icon, colour.isValid() ? colour : QColor(Qt::red));
    return image;
}
