#pragma once
#include "map/MapRaster.h"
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

// Member labels, dots and quick-mark flags drawn once into small colourless masks
// (MapRaster::Mask), coloured in the member's foreground and shadow colours as they are blended
// at whole pixels. A label is its text over a one-pixel shadow left-and-down and right-and-up of
// it, drawn again only when its text or font changes.
class MapSprites {
public:
    using MaskView = MapRaster::MaskView;
    // A label's mask; its pixel (1, 1) is where the text starts.
    MaskView Label(const void* owner, const QByteArray& text, const QByteArray& fontName);
    // The " +N" that follows a label others joined, as a mask in the label's font; a few serve
    // every member.
    MaskView SuffixMask(int count, const QByteArray& fontName);
    // The 7 x 7 circle of a position, outlined in the foreground and filled with the shadow colour.
    MaskView DotMask() const { return dot.view; }
    // A quick mark's flag: a pole with a pennant in the foreground colour, edged in the shadow.
    MaskView FlagMask() const { return flag.view; }
    // The flag's pixel that stands on the marked point.
    static constexpr QPoint kFlagFoot{1, 15};
    // Drops the labels not asked for since the last sweep (and suffix masks past a bound).
    void Sweep();
    qsizetype LabelCount() const { return labels.size(); }

private:
    // A mask's image and where its bytes are.
    struct Mask {
        Mask() = default;
        explicit Mask(QImage drawn) : image(std::move(drawn)), view(MapRaster::ViewOf(image)) {}
        QImage image;
        MaskView view;
    };
    static Mask DrawText(const QString& text, const QByteArray& fontName);
    static Mask DrawDot();
    static Mask DrawFlag();

    struct CachedLabel {
        QByteArray text, fontName;
        Mask mask;
        bool used = false;
    };
    QHash<const void*, CachedLabel> labels;
    const Mask dot = DrawDot(), flag = DrawFlag();
    QHash<std::pair<int, QByteArray>, Mask> suffixMasks;
};
