#pragma once
#include "map/MapRaster.h"
#include "map/MapScene.h"
#include "map/MapSprites.h"
#include <QSize>

class QPainter;

// The member layers of a map view, each recording every item of the scene into the frame's
// raster: quick marks, trails and vectors, dots, labels. Labels, dots and flags are masks
// coloured in the member's colours, blended at whole pixels. The arrows of members pinned to the edge are drawn smooth, above it.
class MapLayers {
public:
    MapScene scene;
    MapSprites sprites;
    bool showDot = true;

    void RecordMarks(MapRaster::Layer& layer);
    void RecordTrails(MapRaster::Layer& layer, int trailLength);
    void RecordDots(MapRaster::Layer& layer);
    void RecordLabels(MapRaster::Layer& layer);
    void DrawEdgeArrows(QPainter& painter);

private:
    void RecordLabel(MapRaster::Layer& layer, int label);
    static void DrawEdgeArrow(QPainter& painter, const MapItem& item);
};
