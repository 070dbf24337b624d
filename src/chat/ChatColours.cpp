#include "chat/ChatColours.h"
#include <algorithm>
#include <cmath>

namespace {

// Relative luminance of an sRGB colour.
double Luminance(const QColor& colour) {
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

constexpr double kReadableContrast = 4.5;

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::array<QColor, 16> ChatColours(ColourTable table, const QPalette& palette) {
    std::array<QColor, 16> colours;
    const QColor base = palette.color(QPalette::Base);
    const bool darkBase = Luminance(base) < 0.18; // below mid grey
    colours[0] = palette.color(QPalette::Text);
    for (int number = 1; number < 16; ++number) {
        QColor colour = MarkColour(number, table);
        if (darkBase) {
            // Raise the lightness alone: the hue and saturation stay.
            float hue, saturation, lightness, alpha;
            colour.getHslF(&hue, &saturation, &lightness, &alpha);
            while (ContrastRatio(colour, base) < kReadableContrast && lightness < 1) {
                lightness = std::min(1.0f, lightness + 0.02f);
                colour = QColor::fromHslF(hue, saturation, lightness, alpha);
            }
        }
        colours[number] = colour;
    }
    return colours;
}

QColor MentionBackground(const QPalette& palette) {
    // A fifth of the mention colour: a tint that keeps every chat colour readable.
    const QColor base = palette.color(QPalette::Base);
    const QColor mention = QColor::fromRgb(kMentionColour);
    constexpr double kTint = 0.2;
    return QColor::fromRgbF(float(base.redF() + (mention.redF() - base.redF()) * kTint),
                            float(base.greenF() + (mention.greenF() - base.greenF()) * kTint),
                            float(base.blueF() + (mention.blueF() - base.blueF()) * kTint));
}
