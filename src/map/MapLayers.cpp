#include "map/MapLayers.h"
#include "chat/ChannelMember.h"
#include <QPainter>
#include <cmath>

namespace {
// A step longer than this many view pixels is drawn dash-dot: the member moved fast or far.
constexpr double kSolidVectorLength = 75;
} // namespace

void MapLayers::DrawMarks(QPainter& painter) {
    for (const MapItem& item : scene.items) {
        if (!item.hasMarker)
            continue;
        // A flag on a pole whose foot stands on the marked point: never mistaken for a member.
        painter.drawImage(item.marker - MapSprites::kFlagFoot, sprites.Flag(item.foreground, item.shadow));
        if (item.markLabel >= 0)
            DrawLabel(painter, item.markLabel);
    }
}

void MapLayers::DrawTrails(QPainter& painter, int trailLength) {
    QPen dotted(Qt::white, 0, Qt::DotLine);
    QPen vector(Qt::white, 0, Qt::SolidLine);
    // Each run of trail segments goes out as one polyline: a call per member, not per segment.
    QPoint run[5];
    for (const MapItem& item : scene.items) {
        const ChannelMember& member = *item.member;
        dotted.setColor(item.foreground);
        painter.setPen(dotted);
        int points = 0;
        for (int i = 1; i <= trailLength; ++i) {
            if (i < trailLength && member.trail[i].x != 0 && member.trail[i].y != 0) {
                if (points == 0)
                    run[points++] = item.trail[i - 1];
                run[points++] = item.trail[i];
            } else if (points > 0) {
                painter.drawPolyline(run, points);
                points = 0;
            }
        }
        if (item.pinned)
            continue;
        const QPoint a = item.previous, b = item.point;
        if (a.x() <= 0 || a.y() <= 0 || b.x() <= 0 || b.y() <= 0)
            continue;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        vector.setColor(item.foreground);
        vector.setStyle(length <= kSolidVectorLength ? Qt::SolidLine : Qt::DashDotLine);
        painter.setPen(vector);
        painter.drawLine(a, b);
        if (length < 1)
            continue;
        // The arrowhead: two strokes of 6 pixels, 25 degrees off the line.
        const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
        vector.setStyle(Qt::SolidLine);
        painter.setPen(vector);
        const QLineF head[2] = {
            {QPointF(b), QPointF(b.x() - 6 * std::cos(angle - 0.44), b.y() - 6 * std::sin(angle - 0.44))},
            {QPointF(b), QPointF(b.x() - 6 * std::cos(angle + 0.44), b.y() - 6 * std::sin(angle + 0.44))}};
        painter.drawLines(head, 2);
    }
}

void MapLayers::DrawDots(QPainter& painter) {
    if (!showDot)
        return;
    for (const MapItem& item : scene.items)
        if (!item.pinned)
            painter.drawImage(item.point - QPoint(3, 3), sprites.Dot(item.foreground, item.shadow));
}

void MapLayers::DrawLabels(QPainter& painter) {
    for (const MapItem& item : scene.items) {
        if (item.pinned)
            DrawEdgeArrow(painter, item);
        if (item.label >= 0)
            DrawLabel(painter, item.label);
    }
}

void MapLayers::DrawLabel(QPainter& painter, int label) {
    const MapLabel& placed = scene.labels[label];
    if (placed.group >= 0)
        return;
    painter.drawImage(placed.rect.topLeft() - QPoint(1, 1), scene.labelSprites[label]);
    // " +N" is a sprite of its own, so a label whose group changes is not drawn again.
    if (placed.suffixShown) {
        const MapItem& item = scene.items[scene.labelItems[label]];
        painter.drawImage(placed.rect.topLeft() + QPoint(placed.size.width() - 1, -1),
                          sprites.Suffix(placed.grouped, item.fontName, item.foreground, item.shadow));
    }
}

void MapLayers::DrawEdgeArrow(QPainter& painter, const MapItem& item) {
    // A small triangle at the pinned point, pointing out of the view towards the member.
    const QPointF tip = item.point;
    const double angle = std::atan2(item.outwards.y(), item.outwards.x());
    const QPointF back(tip.x() - 10 * std::cos(angle), tip.y() - 10 * std::sin(angle));
    const QPointF across(5 * -std::sin(angle), 5 * std::cos(angle));
    const QPointF arrow[3] = {tip, back + across, back - across};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(item.shadow));
    painter.setBrush(QColor(item.foreground));
    painter.drawPolygon(arrow, 3);
    painter.restore();
}
