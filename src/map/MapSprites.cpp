/*
 * Draws member labels, the " +N" suffix, position dots and quick-mark flags into two-channel
 * images (red for the shadow, green for the foreground) that MapRaster::Mask turns into masks.
 * Labels are cached per owner pointer and redrawn only when their text or font differs. Suffix
 * masks are cached by count and font. Sweep runs after a paint has read the masks and drops the
 * labels that paint did not ask for.
 */
#include "map/MapSprites.h"
#include "common/WireText.h"
#include <QFontMetrics>
#include <QPainter>

// Takes the low three bytes as red, green and blue, so 0x00FF8040 gives qRgb(0x40, 0x80, 0xFF);
// the top byte is ignored.
QRgb WireColour(uint32_t colour) {
    return qRgb(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

QFont LabelFont(const QByteArray& fontName) {
    const bool overlay = fontName == "Overlay";
    // Only the exact name "Overlay" maps to Arial; any other name is decoded from wire text and
    // used as the family.
    QFont font(overlay ? QStringLiteral("Arial") : DecodeWireText(fontName));
    // Where the named font is not installed, a plain sans-serif face stands in, not any face.
    font.setStyleHint(QFont::SansSerif);
    // Cell heights of 14 and 16 pixels hold characters of about 11 and 13 pixels.
    font.setPixelSize(overlay ? 11 : 13);
    font.setWeight(QFont::Weight(600));
    return font;
}

MapSprites::MaskView MapSprites::Label(const void* owner, const QByteArray& text,
                                       const QByteArray& fontName) {
    // operator[] makes an empty entry for a new owner, and its mask has no bytes, so the check
    // below draws it the first time.
    CachedLabel& label = labels[owner];
    label.used = true;
    // The texts are mostly the very ones cached (a member's nick and font): equal without
    // reading them.
    auto same = [](const QByteArray& a, const QByteArray& b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    };
    if (label.mask.view.bytes && same(label.text, text) && same(label.fontName, fontName))
        return label.mask.view;
    label.text = text;
    label.fontName = fontName;
    label.mask = DrawText(DecodeWireText(text), fontName);
    return label.mask.view;
}

MapSprites::MaskView MapSprites::SuffixMask(int count, const QByteArray& fontName) {
    const std::pair key(count, fontName);
    auto it = suffixMasks.find(key);
    if (it == suffixMasks.end())
        it = suffixMasks.insert(key, DrawText(QStringLiteral(" +%1").arg(count), fontName));
    return it->view;
}

MapSprites::Mask MapSprites::DrawText(const QString& shown, const QByteArray& fontName) {
    const QFont font = LabelFont(fontName);
    const QFontMetrics metrics(font);
    // Two extra pixels each way leave room for the shadow offsets, and the width is at least 1 so
    // an empty text still gives a valid image.
    const QSize size(std::max(1, metrics.horizontalAdvance(shown) + 2), metrics.height() + 2);
    QImage twoTone(size, QImage::Format_ARGB32_Premultiplied);
    twoTone.fill(Qt::transparent);
    QPainter painter(&twoTone);
    painter.setFont(font);
    const int baseline = 1 + metrics.ascent();
    // Red, the shadow, goes one pixel left-and-down and right-and-up; green is drawn last at (1,
    // baseline), so it wins where they overlap.
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(0, baseline + 1, shown);
    painter.drawText(2, baseline - 1, shown);
    painter.setPen(QColor(0, 255, 0));
    painter.drawText(1, baseline, shown);
    painter.end();
    return Mask(MapRaster::Mask(twoTone));
}

MapSprites::Mask MapSprites::DrawDot() {
    QImage twoTone(7, 7, QImage::Format_ARGB32_Premultiplied);
    twoTone.fill(Qt::transparent);
    QPainter painter(&twoTone);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 255, 0));
    painter.setBrush(QColor(255, 0, 0));
    // The half-pixel inset keeps the one-pixel outline inside the 7 x 7 image.
    painter.drawEllipse(QRectF(0.5, 0.5, 6, 6));
    painter.end();
    return Mask(MapRaster::Mask(twoTone));
}

MapSprites::Mask MapSprites::DrawFlag() {
    QImage twoTone(12, 17, QImage::Format_ARGB32_Premultiplied);
    twoTone.fill(Qt::transparent);
    QPainter painter(&twoTone);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setBrush(QColor(0, 255, 0));
    const QPointF pennant[3] = {{1.5, 0.5}, {11.5, 4}, {1.5, 7.5}};
    painter.drawPolygon(pennant, 3);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawLine(QPointF(1, 0), QPointF(1, 16));
    painter.end();
    return Mask(MapRaster::Mask(twoTone));
}

void MapSprites::Sweep() {
    // Suffix masks are few per font; a crowd of fonts and counts is not kept for ever.
    if (suffixMasks.size() > 1024)
        suffixMasks.clear();
    // A label stays only if Label() was called for its owner since the last sweep; its flag is
    // reset so the next sweep can drop it.
    for (auto it = labels.begin(); it != labels.end();) {
        if (!it->used) {
            it = labels.erase(it);
        } else {
            it->used = false;
            ++it;
        }
    }
}
