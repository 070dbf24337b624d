#include "map/MapLayers.h"
#include "chat/ChannelMember.h"
#include <QPainter>
#include <cmath>

namespace {
// A step longer than this many view pixels is drawn dash-dot: the member moved fast or far.
constexpr double kSolidVectorLength = 75;
} // namespace

void MapLayers::RecordMarks(MapRaster::Layer& layer) {
    for (const MapItem& item : scene.items) {
        if (!item.hasMarker)
            continue;
        // A flag on a pole whose foot stands on the marked point: never mistaken for a member.
        layer.AddMask(sprites.FlagMask(), item.marker - MapSprites::kFlagFoot, item.foreground, item.shadow);
        if (item.markLabel >= 0)
            RecordLabel(layer, item.markLabel);
    }
}

void MapLayers::RecordTrails(MapRaster::Layer& layer, int trailLength) {
    // The arrowhead: two strokes of 6 pixels, 25 degrees off the line.
    static const double headCos = 6 * std::cos(0.44), headSin = 6 * std::sin(0.44);
    QPoint run[5];
    for (const MapItem& item : scene.items) {
        if (!item.onFacet)
            continue;
        const ChannelMember& member = *item.member;
        int points = 0;
        for (int i = 1; i <= trailLength; ++i) {
            if (i < trailLength && member.trail[i].x != 0 && member.trail[i].y != 0) {
                if (points == 0)
                    run[points++] = item.trail[i - 1];
                run[points++] = item.trail[i];
            } else if (points > 0) {
                layer.AddPolyline(run, points, item.foreground, MapRaster::Dash::Dot);
                points = 0;
            }
        }
        if (item.pinned)
            continue;
        const QPoint a = item.previous, b = item.point;
        if (a.x() <= 0 || a.y() <= 0 || b.x() <= 0 || b.y() <= 0)
            continue;
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::hypot(dx, dy);
        layer.AddLine(a, b, item.foreground,
                      length > kSolidVectorLength ? MapRaster::Dash::DashDot : MapRaster::Dash::Solid);
        if (length >= 1) {
            // The direction back along the vector, turned 25 degrees either way.
            const double ux = dx / length, uy = dy / length;
            const QPointF left(b.x() - ux * headCos - uy * headSin, b.y() - uy * headCos + ux * headSin);
            const QPointF right(b.x() - ux * headCos + uy * headSin, b.y() - uy * headCos - ux * headSin);
            layer.AddLine(b, left.toPoint(), item.foreground);
            layer.AddLine(b, right.toPoint(), item.foreground);
        }
    }
}

void MapLayers::RecordDots(MapRaster::Layer& layer) {
    if (!showDot)
        return;
    for (const MapItem& item : scene.items)
        if (!item.pinned && item.onFacet)
            layer.AddMask(sprites.DotMask(), item.point - QPoint(3, 3), item.foreground, item.shadow);
}

void MapLayers::RecordLabels(MapRaster::Layer& layer) {
    for (const MapItem& item : scene.items)
        if (item.label >= 0)
            RecordLabel(layer, item.label);
}

void MapLayers::RecordLabel(MapRaster::Layer& layer, int label) {
    const MapLabel& placed = scene.labels[label];
    if (placed.group >= 0)
        return;
    const MapItem& item = scene.items[scene.labelItems[label]];
    layer.AddMask(scene.labelMasks[label], placed.rect.topLeft() - QPoint(1, 1), item.foreground,
                  item.shadow);
    // " +N" is a mask of its own, so a label whose group changes is not drawn again.
    if (placed.suffixShown)
        layer.AddMask(sprites.SuffixMask(placed.grouped, *item.fontName),
                      placed.rect.topLeft() + QPoint(placed.size.width() - 1, -1), item.foreground,
                      item.shadow);
}

void MapLayers::DrawEdgeArrows(QPainter& painter) {
    for (const MapItem& item : scene.items)
        if (item.pinned)
            DrawEdgeArrow(painter, item);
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
