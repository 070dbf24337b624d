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
    // The arrowhead: two strokes of 6 pixels, 25 degrees off the line.
    static const double headCos = 6 * std::cos(0.44), headSin = 6 * std::sin(0.44);
    QPen dotted(Qt::white, 0, Qt::DotLine);
    QPen solid(Qt::white, 0, Qt::SolidLine);
    QPen dashDot(Qt::white, 0, Qt::DashDotLine);
    // Each run of trail segments goes out as one polyline, and a short vector with its head as
    // one set of lines: a pen change costs more than the lines drawn with it.
    QPoint run[5];
    for (const MapItem& item : scene.items) {
        if (!item.onFacet)
            continue;
        const ChannelMember& member = *item.member;
        bool penSet = false;
        int points = 0;
        for (int i = 1; i <= trailLength; ++i) {
            if (i < trailLength && member.trail[i].x != 0 && member.trail[i].y != 0) {
                if (points == 0)
                    run[points++] = item.trail[i - 1];
                run[points++] = item.trail[i];
            } else if (points > 0) {
                if (!penSet) {
                    dotted.setColor(item.foreground);
                    painter.setPen(dotted);
                    penSet = true;
                }
                painter.drawPolyline(run, points);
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
        solid.setColor(item.foreground);
        if (length > kSolidVectorLength) {
            dashDot.setColor(item.foreground);
            painter.setPen(dashDot);
            painter.drawLine(a, b);
        }
        painter.setPen(solid);
        QLineF lines[3];
        int count = 0;
        if (length <= kSolidVectorLength)
            lines[count++] = QLineF(a, b);
        if (length >= 1) {
            // The direction back along the vector, turned 25 degrees either way.
            const double ux = dx / length, uy = dy / length;
            lines[count++] = QLineF(b, QPointF(b.x() - ux * headCos - uy * headSin, b.y() - uy * headCos + ux * headSin));
            lines[count++] = QLineF(b, QPointF(b.x() - ux * headCos + uy * headSin, b.y() - uy * headCos - ux * headSin));
        }
        painter.drawLines(lines, count);
    }
}

void MapLayers::DrawDots(QPainter& painter) {
    if (!showDot)
        return;
    for (const MapItem& item : scene.items)
        if (!item.pinned && item.onFacet)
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
