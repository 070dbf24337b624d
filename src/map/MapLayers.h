#pragma once
#include "map/MapSprites.h"
#include <QPoint>
#include <QSize>
#include <vector>

class QPainter;
struct ChannelMember;

// One member as the layers draw it: the view points of its position, trail and quick mark.
struct MapItem {
    const ChannelMember* member = nullptr;
    QByteArray caption;
    QPoint point, previous, marker;
    QPoint trail[5];
    QRgb foreground = 0, shadow = 0;
    QByteArray fontName;
    int pinnedX = 0, pinnedY = 0; // -1 or 1 towards the edge the label is pinned to
    bool hasMarker = false;
};

// The member layers of a map view, each drawing every item: quick marks, trails and vectors,
// dots, labels. Labels and dots are sprites, blitted at whole pixels.
class MapLayers {
public:
    std::vector<MapItem> items;
    MapSprites sprites;
    bool showDot = true;
    QSize client;

    void DrawMarks(QPainter& painter);
    void DrawTrails(QPainter& painter, int trailLength);
    void DrawDots(QPainter& painter);
    void DrawLabels(QPainter& painter);

private:
    QPoint LabelTextOrigin(const MapItem& item, bool dot) const;
    static void DrawEdgeArrow(QPainter& painter, const MapItem& item);
};
