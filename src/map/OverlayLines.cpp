#include "map/OverlayLines.h"
#include "chat/ColourText.h"
#include "common/Clock.h"
#include <algorithm>

QStringList OverlayPieces(const QByteArray& text, int maxChars) {
    maxChars = std::max(maxChars, 1);
    QStringList pieces;
    QByteArray normalised = text;
    normalised.replace('\n', '\r');
    for (const QByteArray& part : normalised.split('\r')) {
        const QString line = ParseColourText(part).text;
        for (qsizetype at = 0; at < line.size();) {
            qsizetype length = std::min<qsizetype>(maxChars, line.size() - at);
            // Never between the two halves of a surrogate pair.
            if (at + length < line.size() && line.at(at + length).isLowSurrogate() && length > 1)
                --length;
            pieces.append(line.mid(at, length));
            at += length;
        }
    }
    return pieces;
}

void OverlayLines::Add(const QByteArray& text, int maxChars, int timeoutSeconds) {
    const int64_t expiry = clock.Milliseconds() + int64_t(timeoutSeconds) * 1000;
    for (QString& piece : OverlayPieces(text, maxChars))
        lines.push_front({std::move(piece), expiry});
    if (lines.size() > kMaxLines)
        lines.resize(kMaxLines);
}

bool OverlayLines::DropExpired() {
    const int64_t now = clock.Milliseconds();
    const size_t before = lines.size();
    std::erase_if(lines, [now](const OverlayLine& line) { return line.expiry < now; });
    return lines.size() != before;
}

std::optional<int64_t> OverlayLines::NextExpiryIn() const {
    if (lines.empty())
        return std::nullopt;
    const auto soonest = std::min_element(lines.begin(), lines.end(),
                                          [](const auto& a, const auto& b) { return a.expiry < b.expiry; });
    return std::max<int64_t>(soonest->expiry - clock.Milliseconds(), 0);
}
