#pragma once
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRgb>

// A member colour as it travels on the wire: red in the lowest byte.
QRgb WireColour(uint32_t colour);

// The font of map labels: "Overlay" is Arial of a 14-pixel cell, any other name that font
// with a 16-pixel cell; always weight 600.
QFont LabelFont(const QByteArray& fontName);

// Member labels and dots drawn once into small images and blended at whole pixels. Labels are
// colourless text masks (MapRaster::TextMask), coloured as they are blended: the text over a
// one-pixel shadow left-and-down and right-and-up of it. A label is drawn again only when its
// text or font changes.
class MapSprites {
public:
    // A label's text mask; its pixel (1, 1) is where the text starts.
    const QImage& Label(const void* owner, const QByteArray& text, const QByteArray& fontName);
    // The " +N" that follows a label others joined, as a text mask in the label's font; a few
    // serve every member.
    const QImage& SuffixMask(int count, const QByteArray& fontName);
    // The 7 x 7 circle of a position, outlined in the foreground and filled with the shadow colour.
    const QImage& Dot(QRgb foreground, QRgb shadow);
    // A quick mark's flag: a pole with a pennant in the foreground colour, edged in the shadow.
    const QImage& Flag(QRgb foreground, QRgb shadow);
    // The flag's pixel that stands on the marked point.
    static constexpr QPoint kFlagFoot{1, 15};
    // Drops the labels not asked for since the last sweep (and suffix masks past a bound).
    void Sweep();
    qsizetype LabelCount() const { return labels.size(); }

private:
    static QImage DrawText(const QString& text, const QByteArray& fontName);

    struct CachedLabel {
        QByteArray text, fontName;
        QImage image;
        bool used = false;
    };
    using Cache = QHash<const void*, CachedLabel>;
    Cache labels;
    QHash<quint64, QImage> dots, flags;
    QHash<std::pair<int, QByteArray>, QImage> suffixMasks;
};
