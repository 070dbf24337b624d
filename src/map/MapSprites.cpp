#include "map/MapSprites.h"
#include "common/WireText.h"
#include "map/MapRaster.h"
#include <QFontMetrics>
#include <QPainter>

QRgb WireColour(uint32_t colour) {
    return qRgb(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

QFont LabelFont(const QByteArray& fontName) {
    const bool overlay = fontName == "Overlay";
    QFont font(overlay ? QStringLiteral("Arial") : DecodeWireText(fontName));
    // Where the named font is not installed, a plain sans-serif face stands in, not any face.
    font.setStyleHint(QFont::SansSerif);
    // Cell heights of 14 and 16 pixels hold characters of about 11 and 13 pixels.
    font.setPixelSize(overlay ? 11 : 13);
    font.setWeight(QFont::Weight(600));
    return font;
}

const QImage& MapSprites::Label(const void* owner, const QByteArray& text, const QByteArray& fontName,
                                QRgb foreground, QRgb shadow) {
    CachedLabel& label = labels[owner];
    label.used = true;
    if (!label.image.isNull() && label.text == text && label.fontName == fontName &&
        label.foreground == foreground && label.shadow == shadow)
        return label.image;
    label.text = text;
    label.fontName = fontName;
    label.foreground = foreground;
    label.shadow = shadow;
    label.image = DrawText(DecodeWireText(text), fontName, foreground, shadow);
    return label.image;
}

const QImage& MapSprites::SuffixMask(int count, const QByteArray& fontName) {
    const std::pair key(count, fontName);
    auto it = suffixMasks.find(key);
    if (it != suffixMasks.end())
        return *it;
    QImage mask = DrawText(QStringLiteral(" +%1").arg(count), fontName, qRgb(0, 255, 0), qRgb(255, 0, 0));
    // Where the text's edge lies over its shadow the two shares must add up to the alpha
    // exactly, or a tinted pixel could be brighter than its alpha allows.
    for (int y = 0; y < mask.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            row[x] = qRgba(qAlpha(row[x]) - qGreen(row[x]), qGreen(row[x]), 0, qAlpha(row[x]));
    }
    return *suffixMasks.insert(key, mask);
}

QImage MapSprites::DrawText(const QString& shown, const QByteArray& fontName, QRgb foreground, QRgb shadow) {
    const QFont font = LabelFont(fontName);
    const QFontMetrics metrics(font);
    const QSize size(std::max(1, metrics.horizontalAdvance(shown) + 2), metrics.height() + 2);
    QImage image = MapRaster::NewSprite(size);
    QPainter painter(&image);
    painter.setFont(font);
    const int baseline = 1 + metrics.ascent();
    painter.setPen(QColor(shadow));
    painter.drawText(0, baseline + 1, shown);
    painter.drawText(2, baseline - 1, shown);
    painter.setPen(QColor(foreground));
    painter.drawText(1, baseline, shown);
    return image;
}

const QImage& MapSprites::Dot(QRgb foreground, QRgb shadow) {
    const quint64 key = (quint64(foreground) << 32) | shadow;
    auto it = dots.find(key);
    if (it != dots.end())
        return *it;
    QImage image = MapRaster::NewSprite({7, 7});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(foreground));
    painter.setBrush(QColor(shadow));
    painter.drawEllipse(QRectF(0.5, 0.5, 6, 6));
    painter.end();
    return *dots.insert(key, image);
}

const QImage& MapSprites::Flag(QRgb foreground, QRgb shadow) {
    const quint64 key = (quint64(foreground) << 32) | shadow;
    auto it = flags.find(key);
    if (it != flags.end())
        return *it;
    QImage image = MapRaster::NewSprite({12, 17});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(shadow), 1));
    painter.setBrush(QColor(foreground));
    const QPointF pennant[3] = {{1.5, 0.5}, {11.5, 4}, {1.5, 7.5}};
    painter.drawPolygon(pennant, 3);
    painter.setPen(QPen(QColor(shadow), 2));
    painter.drawLine(QPointF(1, 0), QPointF(1, 16));
    painter.end();
    return *flags.insert(key, image);
}

void MapSprites::Sweep() {
    // Suffix masks are few per font; a crowd of fonts and counts is not kept for ever.
    if (suffixMasks.size() > 1024)
        suffixMasks.clear();
    for (auto it = labels.begin(); it != labels.end();) {
        if (!it->used) {
            it = labels.erase(it);
        } else {
            it->used = false;
            ++it;
        }
    }
}
