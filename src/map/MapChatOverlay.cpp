/*
 * Shows chat lines over a map view. AddOverlayText files a line with OverlayLines and repaints the
 * strip it needs, and the view's overlay hook calls Draw with the typed text's baseline. A
 * single-shot timer, set again after each add, paint and expiry, drops lines as they time out.
 */
#include "map/MapChatOverlay.h"
#include "common/AppSettings.h"
#include "map/MapSprites.h"
#include "map/MapView.h"
#include <QFontMetrics>
#include <QPainter>

namespace {
// The distance between overlay lines, from the overlay font's own metrics.
int LineStep() {
    return QFontMetrics(LabelFont("Overlay")).lineSpacing() + 5;
}
} // namespace

MapChatOverlay::MapChatOverlay(MapView& view, const AppSettings& settings, const Clock& clock)
    : QObject(&view), view(view), settings(settings), lines(clock) {
    expiryTimer.setSingleShot(true);
    connect(&expiryTimer, &QTimer::timeout, this, &MapChatOverlay::Expire);
    view.SetOverlayHook([this](QPainter& painter, int y) { Draw(painter, y); });
}

void MapChatOverlay::AddOverlayText(const QByteArray& text) {
    if (!settings.OverlayChat || text.isEmpty())
        return;
    lines.Add(text, view.OverlayArea().width() / 6, settings.OverlayTimeout);
    ScheduleExpiry();
    view.update(Area(lines.Lines().size()));
}

void MapChatOverlay::Draw(QPainter& painter, int y) {
    // Expired lines are dropped at paint time too, and the timer is set for the next one.
    if (lines.DropExpired())
        ScheduleExpiry();
    const QRect area = view.OverlayArea();
    const int x = area.left() + 3;
    painter.setFont(LabelFont("Overlay"));
    // Each line is drawn one step above the last, so the first of Lines() sits lowest; drawing
    // stops once a baseline passes the area's top.
    for (const OverlayLine& line : lines.Lines()) {
        if (y < area.top())
            break;
        // A dark edge keeps white text readable over the light cloth map.
        painter.setPen(Qt::black);
        painter.drawText(x + 1, y + 1, line.text);
        painter.setPen(Qt::white);
        painter.drawText(x, y, line.text);
        y -= LineStep();
    }
}

void MapChatOverlay::ScheduleExpiry() {
    if (const std::optional<int64_t> wait = lines.NextExpiryIn())
        expiryTimer.start(int(std::min<int64_t>(*wait + 1, 24 * 3600 * 1000)));
    else
        expiryTimer.stop();
}

void MapChatOverlay::Expire() {
    // The count is taken before dropping, so the repaint still covers the lines that vanish.
    const size_t shown = lines.Lines().size();
    if (lines.DropExpired())
        view.update(Area(shown));
    ScheduleExpiry();
}

QRect MapChatOverlay::Area(size_t count) const {
    const QRect area = view.OverlayArea();
    // The typed text's row and `count` lines above it, with room for the tallest glyphs.
    const int top = area.bottom() + 1 - (int(std::min<size_t>(count, 1000)) + 2) * LineStep();
    return QRect(0, std::max(top, 0), view.width(), view.height());
}
