#include "map/MapLayers.h"
#include "chat/ChannelMember.h"
#include <QPainter>
#include <cmath>

namespace {
// A step longer than this many view pixels is drawn dash-dot: the member moved fast or far.
constexpr double kSolidVectorLength = 75;
} // namespace

void MapLayers::DrawMarks(QPainter& painter) {
    for (const MapItem& item : items) {
        if (!item.hasMarker)
            continue;
        const QImage& label =
            sprites.Label(reinterpret_cast<const char*>(item.member) + 1, item.member->markerText,
                          item.fontName, item.foreground, item.shadow);
        painter.drawImage(
            (showDot ? item.marker + QPoint(5, -3) : item.marker + QPoint(0, -10)) - QPoint(1, 1), label);
        if (showDot)
            painter.drawImage(item.marker - QPoint(3, 3), sprites.Dot(item.foreground, item.shadow));
    }
}

void MapLayers::DrawTrails(QPainter& painter, int trailLength) {
    QPen dotted(Qt::white, 0, Qt::DotLine);
    QPen vector(Qt::white, 0, Qt::SolidLine);
    // Each run of trail segments goes out as one polyline: a call per member, not per segment.
    QPoint run[5];
    for (const MapItem& item : items) {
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
        if (item.pinnedX || item.pinnedY)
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
    for (const MapItem& item : items)
        if (!item.pinnedX && !item.pinnedY)
            painter.drawImage(item.point - QPoint(3, 3), sprites.Dot(item.foreground, item.shadow));
}

QPoint MapLayers::LabelTextOrigin(const MapItem& item, bool dot) const {
    QPoint origin = dot ? item.point + QPoint(5, -3) : item.point + QPoint(0, -10);
    // A pinned label is moved inwards, clear of its arrow, so that it can be read.
    if (item.pinnedX > 0)
        origin.setX(client.width() - (10 * int(item.caption.size()) + 20));
    else if (item.pinnedX < 0)
        origin.setX(12);
    if (item.pinnedY > 0)
        origin.setY(client.height() - 22);
    else if (item.pinnedY < 0)
        origin.setY(12);
    return origin;
}

void MapLayers::DrawLabels(QPainter& painter) {
    for (const MapItem& item : items) {
        const bool pinned = item.pinnedX || item.pinnedY;
        if (pinned)
            DrawEdgeArrow(painter, item);
        if (item.caption.isEmpty())
            continue;
        const QImage& label =
            sprites.Label(item.member, item.caption, item.fontName, item.foreground, item.shadow);
        painter.drawImage(LabelTextOrigin(item, showDot && !pinned) - QPoint(1, 1), label);
    }
}

void MapLayers::DrawEdgeArrow(QPainter& painter, const MapItem& item) {
    // A small triangle at the pinned point, pointing out of the view towards the member.
    const QPointF tip = item.point;
    const double angle = std::atan2(item.pinnedY, item.pinnedX);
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
